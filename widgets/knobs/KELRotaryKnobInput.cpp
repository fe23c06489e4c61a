#include "widgets/knobs/KELRotaryKnob.h"

#include "layout/ParamEvent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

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

void KELRotaryKnob::wheelMoved (juce::Time eventTime)
{
    if (! wheelGestureOpen || (eventTime - lastWheelTime).inMilliseconds() > wheelGestureGapMs)
        beginEditGesture();

    wheelGestureOpen = true;
}

void KELRotaryKnob::stepKeyPressed()
{
    editGesture = 0;
    wheelGestureOpen = false;
}

bool KELRotaryKnob::otherKeyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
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
