#pragma once

#include "pages/grid/GridSliderButton.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    A strip of handles that move whole rows (the row selector, along the grid's left edge) or whole
    columns (the column selector, along its bottom edge). The strip finds the slot under a dragged
    handle, dims the handle of that slot, reports start, movement and end to its listeners and
    animates the handle home on release.

    Made from the skin widgets "rowSelector" and "columnSelector" by the grid page, which owns it.
    Message thread only.
*/
class GridSliderComponent : public juce::Component,
                            public KELResizableComponent
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void gridSliderDragStarted (GridSliderButton* handle) = 0;
        virtual void gridSliderDragMoved (GridSliderButton* handle) = 0;
        virtual void gridSliderDragEnded (GridSliderButton* handle) = 0;
    };

    GridSliderComponent (const juce::String& name, bool isRowStrip);
    ~GridSliderComponent() override;

    /**
        A strip from a skin widget: "bounds", "toolTip", "imageButton" (a drawable of the skin, copied
        twice for the normal and pressed handle) and "boundsBtn" (the handle's size). Null without an
        element or a skin.
    */
    static std::unique_ptr<GridSliderComponent> createFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                                const juce::String& name, bool isRowStrip);

    /** Stores the slots (in the strip's coordinates) and makes one handle per slot at its home place. */
    void setButtons (const juce::Array<juce::Rectangle<int>>& newSlots);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    bool isRow() const noexcept { return isRowStrip; }
    int getNumHandles() const noexcept { return handles.size(); }
    GridSliderButton* getHandle (int index) const noexcept { return handles[index]; }
    const juce::Array<juce::Rectangle<int>>& getSlots() const noexcept { return slots; }
    juce::Rectangle<int> getHandleBounds() const noexcept { return handleBounds; }

    /** Where a handle of that slot rests; (0, 0) for a slot the strip does not have. */
    juce::Point<int> getHomePosition (int slot) const;

    /** The first slot whose span along the strip holds the handle's leading or trailing edge; -1 for none. */
    int findSlotUnder (const GridSliderButton& handle) const;

    /** The handle's part of a drag; each tells the listeners. */
    void handleDragStarted (GridSliderButton& handle);
    void handleDragMoved (GridSliderButton& handle);
    void handleDragEnded (GridSliderButton& handle);

    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;

private:
    void setDimmedSlot (int slot);

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::Drawable> background;
    std::unique_ptr<juce::Drawable> handleImage;
    std::unique_ptr<juce::Drawable> handleDownImage;
    juce::Rectangle<int> handleBounds;
    bool isRowStrip = false;
    juce::String tooltip;
    juce::Array<juce::Rectangle<int>> slots;
    juce::OwnedArray<GridSliderButton> handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSliderComponent)
};
