#include "widgets/knobs/KELRotaryKnob.h"

#include "layout/ParamEvent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

// The mouse, wheel, key and focus handling of the knob.

namespace
{
    constexpr float normalDragFactor = 1.5f;
    constexpr float fineDragFactor = 0.1f;
    constexpr float pixelsPerFactorRadian = 180.0f;
    constexpr int centreDeadZoneSquared = 26; // within 5 pixels of the centre the pointer points up
    constexpr juce::int64 wheelGestureGapMs = 500;  // a longer pause between wheel movements starts another turn
}

void KELRotaryKnob::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // On Linux the pop-up button is the right button alone: Ctrl is the command key, which starts a fine drag.
    if (e.mods.isRightButtonDown())
    {
        sendEvent (menuClickEditsModifier && isModifiable() ? ParamEvent::editModifier : ParamEvent::contextMenu);
        return;
    }

    const int clicks = e.getNumberOfClicks();

    if (nameLabel != nullptr && e.eventComponent == nameLabel.get())
    {
        sendEvent (clicks >= 2 ? ParamEvent::doubleClick : ParamEvent::select);
        return;
    }

    const auto position = e.getEventRelativeTo (this).getPosition();
    const bool onTop = (float) position.x >= topArea.getX() && (float) position.y >= topArea.getY()
                    && (float) position.x < topArea.getRight() && (float) position.y < topArea.getBottom();

    if (onTop && clicks < 2)
    {
        // One drag, press to release, is one gesture: the page records it as one undo step.
        beginEditGesture();
        wheelGestureOpen = false;
        dragging = true;
        lastMousePosition = position;
        lastAngle = angle;
        return;
    }

    if (clicks >= 2)
    {
        if (plainDoubleClickKeys.matches (e.mods))
            sendEvent (ParamEvent::doubleClick);
        else
            openValueEntry();
    }
}

void KELRotaryKnob::mouseDrag (const juce::MouseEvent& e)
{
    const float factor = getFineDragKeys().matches (e.mods) ? fineDragFactor : normalDragFactor;

    auto mode = dragMode;

    if (modeSwapKeys.matches (e.mods))
        mode = mode == circularDrag ? linearDrag : (mode == linearDrag ? circularDrag : mode);

    if (! isEnabled() || ! isModifierEditable() || ! dragging)
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    float target = 0.0f;

    if (mode == linearDrag)
    {
        const auto pixels = (position.x - lastMousePosition.x) + (lastMousePosition.y - position.y);
        target = lastAngle + factor * (float) pixels / pixelsPerFactorRadian;
    }
    else if (mode == circularDrag)
    {
        const int dx = position.x - getWidth() / 2;
        const int dy = position.y - getHeight() / 2;

        if (dx * dx + dy * dy >= centreDeadZoneSquared)
        {
            constexpr auto pi = juce::MathConstants<float>::pi;
            target = std::atan2 ((float) dx, (float) -dy);

            if (target < 0.0f)
                target += 2.0f * pi;

            // Measured from the last angle the short way round, so that crossing the bottom
            // holds the pointer at the nearer end instead of throwing it to the far one.
            if (std::abs (target - lastAngle) > pi)
                target += target >= lastAngle ? -2.0f * pi : 2.0f * pi;
        }
    }

    target = juce::jlimit (minAngle, maxAngle, target);

    if (target == angle)
        return;

    setAngle (target);
    lastMousePosition = position;
    lastAngle = angle;
    sendEvent (ParamEvent::valueChanged);
    repaint();
}

void KELRotaryKnob::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    showReportHeldBack();
}

void KELRotaryKnob::sendStep (bool up, juce::ModifierKeys keys)
{
    sendEvent (stepEventCode (up, keys));
}

void KELRotaryKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventTime != lastWheelTime)
    {
        // Wheel movements that follow each other closely are one turn of the wheel, one gesture.
        if (! wheelGestureOpen || (e.eventTime - lastWheelTime).inMilliseconds() > wheelGestureGapMs)
            beginEditGesture();

        wheelGestureOpen = true;
        lastWheelTime = e.eventTime;

        // A purely sideways scroll names no direction and steps nothing.
        if (isEnabled() && isWheelEnabled() && wheel.deltaY != 0.0f)
            sendStep (wheelStepsUp (wheel.deltaY), e.mods);
    }

    juce::Component::mouseWheelMove (e, wheel);
}

bool KELRotaryKnob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Each key press is an edit of its own, not part of an earlier drag or wheel turn.
        editGesture = 0;
        wheelGestureOpen = false;
        sendStep (code == juce::KeyPress::upKey, key.getModifiers());
        return true;
    }

    if (const auto used = handleModifierEditKey (key, false))
        return *used;

    if (code == juce::KeyPress::returnKey)
    {
        if (valueReadout == nullptr || ! valueEntryEnabled)
            return false;

        openValueEntry();
        return true;
    }

    const auto character = key.getTextCharacter();

    if (code == 'G' || code == 'g' || character == 'G' || character == 'g')
    {
        if (globalMixButton == nullptr)
            return false;

        globalMixButton->triggerClick();
        return true;
    }

    return false;
}

void KELRotaryKnob::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

void KELRotaryKnob::openValueEntry()
{
    if (valueReadout == nullptr || ! valueEntryEnabled)
        return;

    if (valueReadout->hideWhenNotEditing)
        valueReadout->setVisible (true);

    valueReadout->beginEditing();
}
