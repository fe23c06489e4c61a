#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    One connection of the block grid: a curve from the right edge of a source cell (its output) to
    the left edge of a destination cell (its input), leaving and entering horizontally. A toggle
    button of radio group 4: a click selects it, a double click asks its listeners (the grid page)
    to remove the connection.

    The grid page makes the cables when it rebuilds from the unit's grid and deletes them all before
    the next rebuild. Message thread only; the disconnect request is guarded by the cable's lock.
*/
class CableComponent : public juce::Button,
                       public juce::ChangeBroadcaster,
                       public KELResizableComponent
{
public:
    struct Cell
    {
        int row = 0;
        int column = 0;
    };

    CableComponent();
    ~CableComponent() override;

    /** The look and ends; set by the grid page before setEndPoints. */
    Cell fromCell;
    Cell toCell;
    juce::Point<int> startPoint;
    juce::Point<int> endPoint;
    int endRadius = 0;
    juce::Colour cableColor;
    juce::Colour cableColorSelected;
    float cableThickness = 0.0f;

    /** Places the cable between two points of the page and builds its curve and its 8-pixel hit area. */
    void setEndPoints (int x1, int y1, int x2, int y2);

    /** 1 after a double click (never cleared: the rebuild that follows deletes the cable). */
    uint32_t getDisconnectRequest() const;

    const juce::Path& getPath() const noexcept { return path; }
    const juce::Path& getHitPath() const noexcept { return hitPath; }

    void mouseDown (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void applyScale (bool applyTransform) override;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Path path;
    juce::Path hitPath;
    uint32_t disconnectRequest = 0;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableComponent)
};
