/*
 * Paces the tuner page's requests to the unit and looks after its optional child components. Each
 * heartbeat enters through refreshFromDevice, which asks either for the live readings or for the
 * control values, then hands out the answers that have arrived. A reading's hold starts when its
 * request goes out and is released by onReply25, so a tick does not repeat a question that is
 * still open. Controls sit on the parameter display, so the display must be set before they are
 * added, and replacing it discards them.
 */
#include "pages/TunerContent.h"

#include "comm/MidiProcessing.h"
#include "device/ParamStateRecord.h"
#include "layout/KELEffectParam.h"
#include "widgets/MoxDropDownCtrl.h"

namespace
{
    const juce::Rectangle<int> wholeDesign { 0, 0, 1280, 932 };
} // namespace

TunerContent::TunerContent (const MoxComponentComm::Services& services)
    : juce::Component ("TunerContent"),
      MoxComponentComm (services)
{
    // Index i carries parameter id i + 1, so entries 0 to 3 hold ids 1 to 4. Entry numReadings,
    // the fifth, is the Global block's tuner state.
    for (int i = 0; i < numReadings; ++i)
    {
        readingHolds[(size_t) i].blockId = tunerBlockId;
        readingHolds[(size_t) i].paramId = (uint16_t) (i + 1);
    }

    readingHolds[numReadings].blockId = MoxComponentComm::globalBlockId;
    readingHolds[numReadings].paramId = tunerStateParamId;

    designRectangle = wholeDesign;
    setBounds (wholeDesign);
    setVisible (false);
}

TunerContent::~TunerContent()
{
    // The controls sit on the display: they go first, while it still exists.
    controls.clear();
    parameterDisplay.reset();
    pendingLabel.reset();
}

//==============================================================================
void TunerContent::refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (isVisible())
    {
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

    // Comes last, so a hold released by an answer handed out here takes effect on the next tick.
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

        if (control->valueKind == 1 && dynamic_cast<MoxDropDownCtrl*> (control) != nullptr)
            requestSubId27 (control->blockId, control->paramId);
        else
            requestValueAndText (control->blockId, control->paramId);

        control->editHold.start (nowMs);
    }

    // Done after the loop, so the hold tests above still run against the earlier seenValue.
    for (int i = 0; i < tracked.getNumEntries(); ++i)
        tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

    refreshTrackedBlocks();
    lastRefreshMs = nowMs;
}

void TunerContent::onReply25 (const ParamStateRecord& state)
{
    // Indexes 0 to 4 are written out, so a larger numReadings needs this list extended. The loop
    // does not stop at a match: if the extra reading repeats one of the five, a single answer
    // frees both holds.
    for (auto* reading : { &readingHolds[0], &readingHolds[1], &readingHolds[2], &readingHolds[3], &readingHolds[4], &extraReading })
        if (reading->blockId == state.blockId && reading->paramId == state.paramId)
            reading->hold.release();
}

//==============================================================================
void TunerContent::setParameterDisplay (std::unique_ptr<juce::Component> display)
{
    // The old controls are children of the old display and must go before it is destroyed. The new
    // display therefore starts empty, and its controls have to be added after this call.
    controls.clear();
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

    // A control that is no component, or one added while there is no display, gets no parent here
    // but is still owned and refreshed.
    if (auto* component = dynamic_cast<juce::Component*> (control.get()); component != nullptr && parameterDisplay != nullptr)
        parameterDisplay->addAndMakeVisible (component);

    getTrackedBlocks().findOrAdd (control->blockId);
    // The array takes over the pointer, so the returned reference is good only until the
    // destructor or setParameterDisplay clears the controls.
    return *controls.add (control.release());
}

void TunerContent::setPendingLabel (std::unique_ptr<juce::Label> label)
{
    // The assignment deletes the previous label, which also takes it off the page.
    pendingLabel = std::move (label);

    if (pendingLabel != nullptr)
        addAndMakeVisible (*pendingLabel);
}

void TunerContent::setExtraReading (bool shouldAsk, uint16_t blockId, uint16_t paramId) noexcept
{
    extraReadingWanted = shouldAsk;
    extraReading.blockId = blockId;
    extraReading.paramId = paramId;
    // Releasing the hold lets the new reading be asked for without waiting out the time started
    // for the previous one.
    extraReading.hold.release();
}

void TunerContent::paint (juce::Graphics& g)
{
    // The veil over the pages beneath; the readings and settings draw themselves.
    g.fillAll (juce::Colour (0x7F000000));
}
