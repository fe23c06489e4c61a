/*
 * Holds what a widget shows about its parameter and carries the user's actions to the listening
 * page. Outgoing, a key or wheel handler picks an event code, sendParamEvent stores it under
 * eventLock and raises a change message, and the listener gets the binding back through
 * fromChangeSource and reads the code. Incoming, each setter stores the new state before it calls
 * a virtual hook, so an override that uses the getters sees the new state; setting an equal state
 * calls no hook.
 */
#include "layout/KELEffectParam.h"

#include "layout/ParamEvent.h"
#include "core/IdNameTables.h"
#include "core/RememberedCast.h"

KELEffectParam::KELEffectParam() = default;

void KELEffectParam::showValueNotRead()
{
    // Must be emptied before updateTooltip, which builds the title from it; the value part then
    // drops out.
    valueText = {};
    updateTooltip();
}

void KELEffectParam::beginEditGesture() noexcept
{
    // Message thread only: a plain counter; 0 stays "no gesture" when it wraps.
    static uint32_t lastGesture = 0;

    if (++lastGesture == 0)
        ++lastGesture;

    editGesture = lastGesture;
}

// A change message still pending dies with the broadcaster (its AsyncUpdater cancels it), so a page
// is never called back with a binding that no longer exists.
KELEffectParam::~KELEffectParam() = default;

//==============================================================================
void KELEffectParam::getSelectedText (juce::String& text) const
{
    text = {};
}

void KELEffectParam::closeValueEditor()
{
}

bool KELEffectParam::isValueEditorOpen() const
{
    return false;
}

KELEffectParam::ChosenValue KELEffectParam::getChosenValue() const
{
    return { false, (float) getValue16() };
}

void KELEffectParam::updateTooltip()
{
    if (auto* component = rememberedCast<juce::Component> (this))
        component->setTitle (buildHelpText());
}

juce::String KELEffectParam::buildHelpText() const
{
    // With no description, name "Gain", value text "5.0" and a modifiable parameter without an
    // enabled modifier, the result is "Gain: 5.0, Modifier Disabled".
    auto text = description.isEmpty() ? name : description;
    text = text.replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');

    if (valueText.isNotEmpty())
        text << ": " << valueText;

    if (modifiable)
        text << ", " << (modifierEnabled ? "Modifier Enabled" : "Modifier Disabled");

    return text;
}

void KELEffectParam::sendParamEvent (int32_t code, bool synchronous, int32_t argument)
{
    {
        // The inner scope releases the lock before the message goes out, so a synchronous listener
        // does not run with it held.
        const juce::ScopedLock lock (eventLock);
        eventCode = code;
        eventArg = argument;
    }

    if (synchronous)
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}

void KELEffectParam::stepOnWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, bool stepsAccepted)
{
    if (e.eventTime == lastWheelTime)
        return;

    // Stored before the checks below, so an event refused here is also spent and cannot step when
    // another component passes it on.
    lastWheelTime = e.eventTime;

    // With a reversed wheel, a deltaY of 0.2 steps down; in step mode 1 without the fine-drag keys
    // that sends stepDown.
    if (stepsAccepted && isWheelEnabled() && wheel.deltaY != 0.0f)
        sendParamEvent (stepEventCode (wheelStepsUp (wheel.deltaY), e.mods), false, 0);
}

bool KELEffectParam::stepOnArrowKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool large = key.getModifiers().isCommandDown();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        sendParamEvent (large ? ParamEvent::stepUpLarge : ParamEvent::stepUp, false, 0);
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        sendParamEvent (large ? ParamEvent::stepDownLarge : ParamEvent::stepDown, false, 0);
        return true;
    }

    return false;
}

std::optional<bool> KELEffectParam::handleModifierEditKey (const juce::KeyPress& key, bool synchronous)
{
    const auto character = key.getTextCharacter();
    const bool isM = key.getKeyCode() == 'M' || key.getKeyCode() == 'm' || character == 'M' || character == 'm';

    if (! isM || key.getModifiers().isCommandDown())
        return std::nullopt;

    // False means the key was recognised but the parameter takes no modifier, unlike the empty
    // answer above for other keys.
    if (! isModifiable())
        return false;

    sendParamEvent (ParamEvent::editModifier, synchronous, 0);
    return true;
}

//==============================================================================
KELEffectParam* KELEffectParam::fromChangeSource (juce::ChangeBroadcaster* source)
{
    // While a widget is being destroyed its binding part is already gone and the cast fails: the
    // page then ignores the message instead of reading a half-destroyed binding.
    auto* binding = dynamic_cast<KELEffectParam*> (source);

    // Accepts the binding only if its own broadcaster is the very object that sent the message.
    if (binding == nullptr || static_cast<juce::ChangeBroadcaster*> (binding) != source)
        return nullptr;

    return binding;
}

int32_t KELEffectParam::getEventCode() const
{
    const juce::ScopedLock lock (eventLock);
    return eventCode;
}

int32_t KELEffectParam::getEventArg() const
{
    const juce::ScopedLock lock (eventLock);
    return eventArg;
}

void KELEffectParam::setUnit (int32_t newUnitId)
{
    const auto newUnitText = lookupTextById (ParamUnitTable, newUnitId);
    // Stored outside the comparison, because two ids can share one text: the id then changes
    // without a unitChanged call.
    unitId = newUnitId;

    if (newUnitText != unitText)
    {
        unitText = newUnitText;
        unitChanged();
    }
}

void KELEffectParam::setName (const juce::String& newName)
{
    if (newName == name)
        return;

    name = newName;
    updateTooltip();
    nameChanged();
}

void KELEffectParam::setDescription (const juce::String& newDescription)
{
    if (newDescription == description)
        return;

    description = newDescription;
    updateTooltip();
}

void KELEffectParam::setModifierEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == modifierEnabled)
        return;

    modifierEnabled = shouldBeEnabled;
    modifierEnabledChanged();
}

void KELEffectParam::setModifiable (bool shouldBeModifiable)
{
    if (shouldBeModifiable == modifiable)
        return;

    modifiable = shouldBeModifiable;
    modifiableChanged();
}

void KELEffectParam::setModifierEditable (bool shouldBeEditable)
{
    if (shouldBeEditable == modifierEditable)
        return;

    modifierEditable = shouldBeEditable;
    modifierEditableChanged();
}

void KELEffectParam::setDisplayRange (float newMin, float newMax)
{
    // Has to stay above the early return, or setting an identical range would leave the flag set.
    displayRangeSet = false;

    // Both bounds start at 0, so a first call with 0 and 0 does not reach displayRangeChanged.
    if (newMin == displayMin && newMax == displayMax)
        return;

    displayMin = newMin;
    displayMax = newMax;
    displayRangeChanged();
}

void KELEffectParam::setOptionFlags (bool shouldWheelBeEnabled, bool shouldWheelBeAlternate)
{
    if (shouldWheelBeEnabled == wheelEnabled && shouldWheelBeAlternate == wheelAlternate)
        return;

    // Both flags are stored before the single call, so an override never sees one new and one old.
    wheelEnabled = shouldWheelBeEnabled;
    wheelAlternate = shouldWheelBeAlternate;
    optionFlagsChanged();
}
