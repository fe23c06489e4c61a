/*
 * Passes presses and drags on the thumb to the owning fader, which does the positioning and sends
 * the events; the thumb itself keeps only the drag state.
 */
#include "widgets/knobs/KELSliderButton.h"

#include "layout/ParamEvent.h"
#include "widgets/knobs/KELSliderComponent.h"

KELSliderButton::KELSliderButton (KELSliderComponent* sliderOwner, bool isVertical)
    : juce::DrawableButton ("GridSlider", juce::DrawableButton::ImageStretched),
      owner (sliderOwner),
      vertical (isVertical)
{
}

KELSliderButton::~KELSliderButton() = default;

void KELSliderButton::mouseDown (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseDown (e);

    // The owner compares positions with its own rectangles, so the event is converted to its
    // coordinates first.
    if (isEnabled() && owner != nullptr)
        owner->handleClick (e.getEventRelativeTo (owner));
}

void KELSliderButton::followPointer (const juce::MouseEvent& e)
{
    if (owner == nullptr || ! owner->isEnabled() || owner->getThumb() == nullptr)
        return;

    const auto relative = e.getEventRelativeTo (owner).getPosition();

    // Drag steps that leave the thumb on the same pixel send nothing.
    if (owner->setPositionFromPixel (vertical ? relative.y : relative.x))
        owner->sendEvent (ParamEvent::valueChanged);
}

void KELSliderButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || owner == nullptr)
        return;

    // Set before the move is reported, so that an answer arriving meanwhile finds isDragging true
    // and leaves the thumb alone.
    dragging = true;
    juce::DrawableButton::mouseDrag (e);
    followPointer (e);
}

void KELSliderButton::mouseUp (const juce::MouseEvent& e)
{
    juce::DrawableButton::mouseUp (e);

    if (owner == nullptr || ! dragging)
        return;

    if (owner->isEnabled())
        followPointer (e);

    dragging = false;
}

void KELSliderButton::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
