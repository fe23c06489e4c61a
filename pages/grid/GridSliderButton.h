#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GridSliderComponent;

/**
    One handle of a row or column selector: dragged along its strip to move its row or column.
    It knows its own slot and, while dragged, the slot under it; the strip reports the drag to its
    listeners and sends the handle home on release.

    Owned by its strip. Message thread only.
*/
class GridSliderButton : public juce::DrawableButton,
                         public KELResizableComponent
{
public:
    GridSliderButton (GridSliderComponent& ownerStrip, int slot, bool isRowHandle);
    ~GridSliderButton() override;

    int getStartSlot() const noexcept { return startSlot; }
    int getCurrentSlot() const noexcept { return currentSlot; }
    bool isRow() const noexcept { return isRowHandle; }
    bool isDragging() const noexcept { return dragging; }

    /** Dims the handle to 40 % (it sits in the slot the dragged handle is over) or shows it fully. */
    void setTargetDimmed (bool shouldBeDimmed);
    bool isTargetDimmed() const noexcept { return targetDimmed; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void applyScale (bool applyTransform) override;

private:
    GridSliderComponent* owner = nullptr;
    int startSlot = 0;
    int currentSlot = 0;
    bool isRowHandle = false;
    bool dragging = false;
    bool targetDimmed = false;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSliderButton)
};
