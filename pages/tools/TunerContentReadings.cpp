/*
 * Asks the unit for the tuner's live readings or for the values of its settings controls, and
 * turns the replies into label text and control values. refreshFromDevice runs on each heartbeat,
 * under the message manager lock, and the visibility of parameterDisplay decides which of the two
 * groups is asked. Sending a request starts a hold on that reading or control, so a later
 * heartbeat does not repeat a question that is still open; onReply25 releases the holds of the
 * readings. Replies for the controls end in valueReceived. showSettings switches groups by
 * building or clearing the controls before it changes the visibility.
 */
#include "pages/tools/TunerContent.h"

#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "device/ParamStateRecord.h"
#include "layout/KELEffectParam.h"
#include "pages/HostedControls.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <cmath>

// The tuner's readings and its settings controls: what it asks the unit on each heartbeat and how
// it shows the answers.

namespace
{
    /** The tuner layout (effect type 4) and the block of its items that name none. */
    constexpr int tunerLayoutType = 4;
    constexpr uint16_t settingsDefaultBlock = 3;

    constexpr const char* plainNames[12] = { "A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab" };
    // One row per note style, padded to two characters so that the label text keeps its length. At
    // index 4, rows 0 and 2 give C# and row 1 gives Db.
    constexpr const char* styledNames[3][12] = {
        { "A ", "Bb", "B ", "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab" },
        { "A ", "Bb", "B ", "C ", "Db", "D ", "Eb", "E ", "F ", "Gb", "G ", "Ab" },
        { "A ", "A#", "B ", "C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#" },
    };

    /** A note value's index 0..11 (0 = A): its whole part modulo 12, negative values counted down from A as well. */
    int noteIndexOf (float value) noexcept
    {
        if (! std::isfinite (value))
            return 0;

        // The clamp keeps the cast in range, and the cast drops the fraction: 14.7 becomes 14,
        // then 2. fmod keeps the sign, so -1 stays -1 until the added 12 turns it into 11.
        const auto whole = (int) std::fmod ((double) (int64_t) juce::jlimit (-1.0e9f, 1.0e9f, value), 12.0);
        return (whole + 12) % 12;
    }
} // namespace

//==============================================================================
void TunerContent::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible())
    {
        // Readings are asked while a display exists but is hidden. In the other branch the
        // unsigned difference stays right when the millisecond counter wraps, and a period of 0
        // switches the refresh of the controls off.
        if (parameterDisplay != nullptr && ! parameterDisplay->isVisible())
            requestReadings (nowMs);
        else if (refreshPeriodMs != 0 && nowMs - lastRefreshMs > refreshPeriodMs)
            refreshControls (nowMs);
    }

    if (pendingLabel != nullptr)
    {
        const auto* engine = getServices().engine;
        const int waiting = engine != nullptr ? engine->getNumQueuedTransactions() : 0;
        pendingLabel->setText (juce::String::formatted ("Pending: %d", waiting), juce::dontSendNotification);
    }

    processPending();
}

void TunerContent::requestReadings (uint32_t nowMs)
{
    for (auto& reading : readingHolds)
        askIfFree (reading, nowMs);

    if (extraReadingWanted)
        askIfFree (extraReading, nowMs);
}

void TunerContent::askIfFree (ReadingHold& reading, uint32_t nowMs)
{
    // Live readings do not move a block's change counter: a reading is free once its answer came or
    // its hold ran out, and also when its block reports a change.
    const bool free = reading.hold.endIfRunOut (nowMs) || getTrackedBlocks().isTimedHoldExpired (reading.blockId, reading.hold, nowMs);

    if (! free)
        return;

    // The hold starts with the request, so the next heartbeat finds the reading busy until its
    // reply, the end of its time or a change of its block.
    requestSubId25 (reading.blockId, reading.paramId);
    reading.hold.start (nowMs);
}

void TunerContent::refreshControls (uint32_t nowMs)
{
    auto& tracked = getTrackedBlocks();

    for (auto* control : controls)
    {
        if (control->paramId == KELEffectParam::noParamId || ! tracked.isHoldExpired (control, nowMs))
            continue;

        // A drop-down of value kind 1 is asked through sub-id 27 and answered in onReply27; the
        // other controls are asked for value and text together.
        if (control->valueKind == 1 && dynamic_cast<MoxDropDownCtrl*> (control) != nullptr)
            requestSubId27 (control->blockId, control->paramId);
        else
            requestValueAndText (control->blockId, control->paramId);

        control->editHold.start (nowMs);
    }

    // Several controls can share one block's entry, so the entries are marked as seen after the
    // loop has gone through the controls, not inside it.
    for (int i = 0; i < tracked.getNumEntries(); ++i)
        tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

    refreshTrackedBlocks();
    lastRefreshMs = nowMs;
}

//==============================================================================
juce::String TunerContent::noteName (float noteValue, int style)
{
    const auto index = noteIndexOf (noteValue);

    // A negative style picks the unpadded names, 0 to 2 pick a row of styledNames, and a higher
    // one gives an empty text. The negative case has to be settled first, as the last line tests
    // the upper bound alone.
    if (style < 0)
        return plainNames[index];

    return style <= 2 ? juce::String (styledNames[style][index]) : juce::String();
}

void TunerContent::setLabelText (KELLabelComponent* label, const juce::String& text)
{
    if (label != nullptr)
        label->setText (text, juce::dontSendNotification);
}

void TunerContent::onReply25 (const ParamStateRecord& state)
{
    // An answer frees its reading before the hold runs out. The loop does not stop at a match,
    // because the extra reading may name the same parameter as one of the five others.
    for (auto* reading : { &readingHolds[0], &readingHolds[1], &readingHolds[2], &readingHolds[3], &readingHolds[4], &extraReading })
        if (reading->blockId == state.blockId && reading->paramId == state.paramId)
            reading->hold.release();

    const auto value = std::isfinite (state.value) ? state.value : 0.0f;

    if (state.blockId == tunerBlockId)
    {
        switch (state.paramId)
        {
            case 1:
                noteIndex = noteIndexOf (value);
                // Without an extra reading the note is named in the plain style. A new noteStyle
                // is stored at the end of this method and leaves the label alone, so it shows with
                // the next note reply.
                setLabelText (noteLabel.get(), noteName (value, extraReadingWanted ? noteStyle : -1));
                break;

            case 2:
                frequency = (double) value;
                setLabelText (frequencyLabel.get(), juce::String::formatted ("%0.1f Hz", frequency));
                break;

            case 3:
            {
                // The needle's old place has to be taken before cents changes, because
                // repaintScale is given the place it moves away from.
                const auto shownNeedle = getNeedleCents();
                cents = value;
                setLabelText (centsLabel.get(), juce::String::formatted ("%0.1f C", (double) cents));
                repaintScale (shownNeedle);
                break;
            }

            case 4:
                // Limited before the cast, since converting an out-of-range float to int is
                // undefined. The index counts from 0 and the label from 1: a value of 5 reads "6
                // String".
                stringIndex = (int) juce::jlimit (-1000.0f, 1000.0f, value);
                setLabelText (stringLabel.get(), juce::String::formatted ("%d String", stringIndex + 1));
                break;

            default:
                break;
        }
    }
    else if (state.blockId == MoxComponentComm::globalBlockId && state.paramId == tunerStateParamId)
    {
        offsetsActive = state.intValue;

        if (offsetsLabel != nullptr)
            offsetsLabel->setVisible (offsetsActive != 0);
    }

    if (extraReadingWanted && state.blockId == extraReading.blockId && state.paramId == extraReading.paramId)
        noteStyle = state.intValue;
}

juce::String TunerContent::getNoteText() const
{
    return noteLabel != nullptr ? noteLabel->getText() : juce::String();
}

juce::String TunerContent::getFrequencyText() const
{
    return frequencyLabel != nullptr ? frequencyLabel->getText() : juce::String();
}

juce::String TunerContent::getCentsText() const
{
    return centsLabel != nullptr ? centsLabel->getText() : juce::String();
}

juce::String TunerContent::getStringText() const
{
    return stringLabel != nullptr ? stringLabel->getText() : juce::String();
}

bool TunerContent::isOffsetsNoticeShown() const
{
    return offsetsLabel != nullptr && offsetsLabel->isVisible();
}

//==============================================================================
void TunerContent::showSettings (bool shouldShow)
{
    if (parameterDisplay == nullptr)
        return;

    // Controls are built before the display appears and removed before it hides. The button is set
    // without notification, so this does not come back as a click.
    if (! shouldShow)
        clearParameterControls();
    else
        buildSettingsControls();

    parameterDisplay->setVisible (shouldShow);

    if (settingsButton != nullptr)
        settingsButton->setToggleState (shouldShow, juce::dontSendNotification);
}

void TunerContent::buildSettingsControls()
{
    clearParameterControls();
    getTrackedBlocks().clear();

    HostedControls::Build spec;
    spec.effectType = tunerLayoutType;
    spec.defaultBlock = settingsDefaultBlock;
    spec.picker = tunerServices.picker;
    spec.scale = (float) getScaleFactor();

    if (auto* device = tunerServices.comm.deviceManager)
        spec.firmware = { (int32_t) device->getGateMajor(), (int32_t) device->getFirmwareVersion().minor };

    HostedControls built (*parameterDisplay, *this, *this);
    built.build (tunerServices.layoutManager, tunerServices.controlManager, spec);
    int order = 1;

    for (auto* control : built.releaseAll())
    {
        // The list takes over what releaseAll hands out. The focus order starts at 1, as 0 means
        // no explicit order in JUCE.
        controls.add (control);

        if (auto* component = dynamic_cast<juce::Component*> (control))
            component->setExplicitFocusOrder (order++);
    }

    // Zero makes the last refresh look long past, so the new controls need not wait a full period
    // for their first values.
    lastRefreshMs = 0;
}

void TunerContent::clearParameterControls()
{
    // Each control is cut loose from its editor, from this listener and from the display before
    // the list lets go of it.
    for (auto* control : controls)
    {
        control->closeValueEditor();
        control->removeChangeListener (this);

        if (auto* component = dynamic_cast<juce::Component*> (control); component != nullptr && parameterDisplay != nullptr)
            parameterDisplay->removeChildComponent (component);
    }

    controls.clear();
}

void TunerContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    if (binding == nullptr || ! binding->isBound() || ! controls.contains (binding))
        return;

    // A control of no parameter of its own stands for the whole block: read every control again.
    if (binding->paramId == 0)
        for (int i = 0; i < getTrackedBlocks().getNumEntries(); ++i)
            getTrackedBlocks().getEntry (i).hold.release();

    if (const auto change = HostedControls::changeFor (*binding, getServices().effectManager))
        setParameter (change->request, change->flags, nullptr);
}

void TunerContent::onParameterState (const ParamStateRecord& state)
{
    valueReceived (state);
}

void TunerContent::onReply27 (const ParamStateRecord& state)
{
    valueReceived (state);
}

void TunerContent::valueReceived (const ParamStateRecord& state)
{
    // Matches on paramId alone and stops at the first control found, so the controls on this page
    // need distinct parameter ids.
    for (auto* control : controls)
    {
        if (control->paramId == state.paramId)
        {
            HostedControls::showAnswer (*control, state);
            return;
        }
    }
}

//==============================================================================
void TunerContent::setParameterDisplay (std::unique_ptr<juce::Component> display)
{
    // The old controls are children of the old display, so they are taken off while it still
    // exists. The new one starts hidden, which keeps the page on readings until showSettings opens
    // it.
    clearParameterControls();
    parameterDisplay = std::move (display);

    if (parameterDisplay != nullptr)
    {
        parameterDisplay->setVisible (false);
        addChildComponent (*parameterDisplay);
    }
}

KELEffectParam& TunerContent::addControl (std::unique_ptr<KELEffectParam> control)
{
    jassert (control != nullptr); // a control the factory could not make is not added

    if (auto* component = dynamic_cast<juce::Component*> (control.get()); component != nullptr && parameterDisplay != nullptr)
        parameterDisplay->addAndMakeVisible (component);

    // The block is entered while the unique_ptr still holds the control; after release() that
    // pointer is null.
    getTrackedBlocks().findOrAdd (control->blockId);
    return *controls.add (control.release());
}

void TunerContent::setPendingLabel (std::unique_ptr<juce::Label> label)
{
    pendingLabel = std::move (label);

    if (pendingLabel != nullptr)
        addAndMakeVisible (*pendingLabel);
}

void TunerContent::setExtraReading (bool shouldAsk, uint16_t blockId, uint16_t paramId) noexcept
{
    extraReadingWanted = shouldAsk;
    extraReading.blockId = blockId;
    extraReading.paramId = paramId;
    // A hold left from the parameter asked before must not delay the new one.
    extraReading.hold.release();
}
