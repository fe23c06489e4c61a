/*
 * Lets the user drag a row or column handle along its strip and then glides it back to its place.
 * The mouse methods form one sequence guarded by dragging: the press tells the owner strip, moves
 * update currentSlot and report it, and the release ends the drag. startSlot stays the home slot
 * throughout.
 */
#include "pages/grid/GridSliderButton.h"

#include "pages/grid/GridSliderComponent.h"

GridSliderButton::GridSliderButton (GridSliderComponent& ownerStrip, int slot, bool isRow)
    : juce::DrawableButton ("GridSlider", juce::DrawableButton::ImageStretched),
      owner (&ownerStrip),
      startSlot (slot),
      currentSlot (slot),
      isRowHandle (isRow)
{
}

GridSliderButton::~GridSliderButton() = default;

void GridSliderButton::setTargetDimmed (bool shouldBeDimmed)
{
    if (targetDimmed == shouldBeDimmed)
        return;

    targetDimmed = shouldBeDimmed;
    setAlpha (shouldBeDimmed ? 153.0f / 255.0f : 1.0f);
}

void GridSliderButton::mouseDown (const juce::MouseEvent& event)
{
    juce::DrawableButton::mouseDown (event);

    // A second press during a drag is ignored, so the owner gets one start per drag.
    if (dragging || ! isEnabled() || owner == nullptr)
        return;

    owner->handleDragStarted (*this);
    dragger.startDraggingComponent (this, event);
    dragging = true;
}

void GridSliderButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::DrawableButton::mouseDrag (event);

    if (! dragging || owner == nullptr)
        return;

    // No constrainer is passed, so the position is limited below: a 40-pixel handle in a 300-pixel
    // strip stays within 0 to 260. The inner jmax keeps the range valid when the handle is longer
    // than the strip.
    dragger.dragComponent (this, event, nullptr);

    // The handle moves along its strip only, and stays inside it.
    if (isRowHandle)
        setTopLeftPosition (0, juce::jlimit (0, juce::jmax (0, owner->getHeight() - getHeight()), getY()));
    else
        setTopLeftPosition (juce::jlimit (0, juce::jmax (0, owner->getWidth() - getWidth()), getX()), 0);

    const auto slot = owner->findSlotUnder (*this);

    // Where no slot is found, the last one found stays current.
    if (slot >= 0)
        currentSlot = slot;

    owner->handleDragMoved (*this);
}

void GridSliderButton::mouseUp (const juce::MouseEvent& event)
{
    juce::DrawableButton::mouseUp (event);

    if (! dragging)
        return;

    if (owner == nullptr)
    {
        dragging = false;
        return;
    }

    // Called before the reset below, while currentSlot still holds the slot of the drop.
    owner->handleDragEnded (*this);

    const auto home = owner->getHomePosition (startSlot);
    // Returns the handle to its home slot in 100 milliseconds, wherever it was dropped.
    juce::Desktop::getInstance().getAnimator().animateComponent (this, { home.x, home.y, getWidth(), getHeight() }, 1.0f, 100, false, 1.0, 1.0);

    currentSlot = startSlot;
    dragging = false;
}

void GridSliderButton::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
