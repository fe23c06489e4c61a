/*
 * Ties a control that moves along a travel to the readout showing its value. Keys, wheel, focus
 * and the readout's change messages arrive here and leave as event codes through sendEvent, while
 * the unit text, display range and modifier-editable flag flow the other way, into the readout.
 * The readout may be absent, so every method that reaches into it tests for null first, and
 * setReadout is where it is swapped.
 */
#include "widgets/knobs/KELValueReadoutControl.h"

#include "layout/ParamEvent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

namespace
{
    constexpr uint16_t highestPosition = 127;
    constexpr float largestRawValue = 65534.0f;
} // namespace

KELValueReadoutControl::KELValueReadoutControl() = default;

KELValueReadoutControl::~KELValueReadoutControl()
{
    // Going through setReadout unhooks the readout as broadcaster and child before it is
    // destroyed.
    setReadout (nullptr, false);
}

//==============================================================================
float KELValueReadoutControl::fractionOfPosition (uint16_t position) noexcept
{
    return (float) juce::jmin (position, highestPosition) / (float) highestPosition;
}

uint16_t KELValueReadoutControl::value16Of (float t, Steps rule) const
{
    const auto low = getDisplayMin();
    const auto high = getDisplayMax();

    // A range of 0 to 0 counts as no range, so t = 0.5 then gives the raw value 32767.
    if (valueKind != 1 || (low == 0.0f && high == 0.0f))
        return (uint16_t) (int) (t * largestRawValue);

    // Never past either end of the range: the value goes to the unit.
    const auto steps = juce::jmax (0.0f, high - low);
    float value = 0.0f;

    if (rule == Steps::nearest)
    {
        const auto step = juce::jlimit (0.0f, steps, std::round (steps * t));
        // With a negative minimum the index from 0 goes out, as the result is unsigned: -2 to 2 at
        // t = 0.5 gives 2, not 0.
        value = low < 0.0f ? step : low + step;
    }
    else
    {
        // Full travel lands on the last step, not past it.
        const auto span = (steps + 1.0f) * t;
        // At t = 1 a range of 0 to 3 reaches 4.5 here, and the upper limit brings it back to 3.
        value = low < 0.0f ? juce::jmin (steps, span + 0.5f) : juce::jmin (high, low + span + 0.5f);
    }

    return (uint16_t) juce::jlimit (0, 65535, (int) value);
}

void KELValueReadoutControl::setReadout (std::unique_ptr<VarnexReadout> newReadout, bool shown)
{
    if (readout != nullptr)
    {
        // The old readout is disconnected while it still exists; only then is it destroyed.
        readout->removeChangeListener (this);
        removeChildComponent (readout.get());
        readout.reset();
    }

    readout = std::move (newReadout);

    if (readout == nullptr)
        return;

    readout->addChangeListener (this);
    readout->setInputRestrictions (100, "0123456789.-");

    if (shown)
        addAndMakeVisible (*readout);
    else
        addChildComponent (*readout);
}

bool KELValueReadoutControl::openValueEntry()
{
    if (readout == nullptr || ! valueEntryEnabled)
        return false;

    // JUCE gives keyboard focus only to a component that is showing, so a hidden readout appears
    // before its editing begins.
    if (readout->hideWhenNotEditing)
        readout->setVisible (true);

    readout->beginEditing();
    return true;
}

//==============================================================================
void KELValueReadoutControl::closeValueEditor()
{
    if (readout == nullptr)
        return;

    readout->endEditing();
    readout->repaint();
}

bool KELValueReadoutControl::isValueEditorOpen() const
{
    return readout != nullptr && readout->isValueEditorOpen();
}

void KELValueReadoutControl::unitChanged()
{
    if (readout != nullptr)
    {
        readout->setUnitByName (getUnitText());
        readout->unitChanged(); // a unit text the readout does not know still makes it numeric
    }

    repaint();
}

void KELValueReadoutControl::displayRangeChanged()
{
    if (readout != nullptr)
        readout->takeNumericRange (displayRangeSet, getDisplayMin(), getDisplayMax());
}

void KELValueReadoutControl::modifierEditableChanged()
{
    if (readout != nullptr)
        readout->setModifierEditable (isModifierEditable());
}

//==============================================================================
void KELValueReadoutControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Messages from any broadcaster other than the current readout are ignored.
    if (readout == nullptr || source != static_cast<juce::ChangeBroadcaster*> (readout.get()))
        return;

    const auto code = readout->getEventCode();

    // The number is handed over before the event goes out, so a receiver that asks the fader for
    // its float value on valueEntered already gets the new one. Codes other than these two stop
    // here.
    if (code == ParamEvent::valueEntered)
        valueTyped (readout->getFloatValue());

    if (code == ParamEvent::select || code == ParamEvent::valueEntered)
        sendEvent (code);
}

void KELValueReadoutControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The readout hands its wheel on to the control: one wheel event steps once.
    if (e.eventTime != lastWheelTime)
        wheelMoved (e.eventTime);

    stepOnWheel (e, wheel, isEnabled());
    // JUCE's default handling offers the wheel event to the parent, so a scrolling parent still
    // receives it.
    juce::Component::mouseWheelMove (e, wheel);
}

// The order sets the priority: arrows, the modifier edit key, Return, then whatever a derived
// control adds. Returning false leaves the key for JUCE to offer to the parent, which also happens
// to Return when the readout cannot be opened.
bool KELValueReadoutControl::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        stepKeyPressed();
        sendEvent (stepEventCode (code == juce::KeyPress::upKey, key.getModifiers()));
        return true;
    }

    // A result holding false ends the search too; only an empty one lets the key go on.
    if (const auto used = handleModifierEditKey (key, false))
        return *used;

    if (code == juce::KeyPress::returnKey)
        return openValueEntry();

    return otherKeyPressed (key);
}

void KELValueReadoutControl::focusGained (FocusChangeType cause)
{
    // Focus given by a program call is not reported, since the player did not choose the control.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

std::unique_ptr<juce::AccessibilityHandler> KELValueReadoutControl::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider);
}
