#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KELSliderComponent;

/**
    The draggable thumb of a KELSliderComponent: an image button whose press centres it on the
    pointer through its owner, and whose drag steps move it along the owner's travel, each move
    reported by the owner as valueChanged.

    Made and owned by its fader (KELSliderComponent::createThumb). Message thread only.
*/
class KELSliderButton : public juce::DrawableButton,
                        public KELResizableComponent
{
public:
    KELSliderButton (KELSliderComponent* owner, bool vertical);
    ~KELSliderButton() override;

    bool isDragging() const noexcept { return dragging; }

    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;

    void applyScale (bool applyTransform) override;

private:
    void followPointer (const juce::MouseEvent& e);

    KELSliderComponent* owner = nullptr;
    bool vertical = true;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSliderButton)
};
