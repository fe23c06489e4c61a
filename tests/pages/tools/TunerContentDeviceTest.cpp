/*
 * Drives the tuner page through the real engine against a simulated unit, and checks which
 * requests reach the unit, when they are repeated and what the page makes of the answers. The
 * fixture's tests call tick() mostly with made-up times, so holds run out without real waiting;
 * settle() then brings the answers back to the page, and received() reads the requests from the
 * unit's log. Clearing that log marks where a check begins. The last test needs no unit: it hands
 * readings straight to a tuner that has no services.
 */
#include "core/OstraGlobalConfiguration.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "device/TransactionReaper.h"
#include "pages/tools/TunerContent.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <limits>


namespace
{
    constexpr int waitMs = 30000;
    constexpr uint32_t liveReading = 25;
    constexpr uint32_t valueAndText = 26;
    constexpr uint32_t refreshPeriodMs = 100;

    /** The tuner talking to the simulated unit through the real engine; tick() is the heartbeat's step. */
    class TunerWithUnit : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp() returns only from that function, so without this
            // check the lines below would go on with an engine that may not exist.
            if (HasFatalFailure())
                return;

            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("tuner.settings"));
            // These are plain pointers to objects the fixtures own, so the engine and the
            // configuration must outlive every tuner made from them.
            services.engine = engine.get();
            services.configuration = configuration.get();
            makeTuner();
        }

        // Replaces the current tuner, and with it whatever that one still had pending or on hold.
        // The model byte belongs to the instance, so it is set again for each new tuner.
        void makeTuner()
        {
            tuner = std::make_unique<TunerContent> (services);
            tuner->setModelByte (SysExCodec::modelOstra);
        }

        void TearDown() override
        {
            // The tuner goes first, while the engine and configuration it points to still exist.
            // The count of waiting transactions must then reach zero before the base fixture takes
            // its part down.
            tuner.reset();
            EXPECT_TRUE (runMessageLoopUntil ([] { return TransactionReaper::getNumWaiting() == 0; }, waitMs));
            SimulatedUnitFixture::TearDown();
            configuration.reset();
        }

        void tick (uint32_t nowMs) { tuner->refreshFromDevice (nowMs, refreshPeriodMs); }

        /** The (block, parameter) pairs the unit received with this request id, in order. */
        std::vector<std::pair<uint32_t, uint32_t>> received (uint32_t requestId) const
        {
            std::vector<std::pair<uint32_t, uint32_t>> pairs;

            for (const auto& request : receivedRequests (requestId))
                pairs.emplace_back (request.a, request.b);

            return pairs;
        }

        /** Lets the unit's answers arrive and the tuner take them. */
        void settle()
        {
            // The unit has to finish first; only then can the pending count fall to zero. Answers
            // are taken by processPending(), so it runs inside the loop's condition, on each
            // check.
            ASSERT_TRUE (unit->waitUntilIdle (waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this] { tuner->processPending(); return tuner->getNumPending() == 0; }, waitMs));
        }

        /** Gives the tuner a parameter display holding a knob bound to (block, parameter). */
        void addDisplayWithKnob (uint16_t block, uint16_t parameter)
        {
            tuner->setParameterDisplay (std::make_unique<juce::Component>());
            auto knob = std::make_unique<KELRotaryKnob>();
            knob->blockId = block;
            knob->paramId = parameter;
            tuner->addControl (std::move (knob));
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        MoxComponentComm::Services services;
        std::unique_ptr<TunerContent> tuner;
    };

    // In the order the tuner asks for them: the comparisons below are between whole vectors, so a
    // changed order fails as well as a missing reading.
    const std::vector<std::pair<uint32_t, uint32_t>> theFiveReadings { { 35, 1 }, { 35, 2 }, { 35, 3 }, { 35, 4 }, { 1, 8 } };
} // namespace

TEST_F (TunerWithUnit, theReadingsShowingAskForTheFiveReadingsAndTheSettingsForTheirControls)
{
    struct Case
    {
        const char* what;
        bool shown;
        bool hasDisplay;
        bool displayShown;
        std::vector<std::pair<uint32_t, uint32_t>> readings;
        std::vector<std::pair<uint32_t, uint32_t>> values;
    };

    // The parameter display decides between the two kinds of request: present but hidden, the five
    // readings are asked for; showing, only the values of its knobs, here (35, 7). A tuner without
    // any display asks for neither, even when it is visible itself.
    const Case cases[] = {
        { "hidden", false, true, false, {}, {} },
        { "readings", true, true, false, theFiveReadings, {} },
        { "settings", true, true, true, {}, { { 35, 7 } } },
        { "no display", true, false, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new tuner for each case, so that no hold or pending request of the case before
        // suppresses a request here.
        makeTuner();
        unit->clearLog();

        if (c.hasDisplay)
        {
            addDisplayWithKnob (35, 7);
            tuner->getParameterDisplay()->setVisible (c.displayShown);
        }

        tuner->setVisible (c.shown);
        tick (1000);
        settle();

        EXPECT_EQ (received (liveReading), c.readings);
        EXPECT_EQ (received (valueAndText), c.values);
    }
}

TEST_F (TunerWithUnit, aReadingIsAskedAgainOnlyAfterItsAnswerOrItsHold)
{
    // The display is never made visible here, and a new juce::Component starts hidden, so the
    // ticks ask for readings and not for the knob's value.
    addDisplayWithKnob (35, 7);
    tuner->setVisible (true);

    // Before their answers are handed out, the five holds keep the tuner to one request each
    // until they run out. (The unit holds its answers until the ticks are done.)
    unit->setAnswerDelay (600000);
    tick (1000);
    EXPECT_EQ (tuner->getNumPending(), 5);
    tick (1033);
    tick (1000 + TimedHold::defaultDurationMs);
    EXPECT_EQ (tuner->getNumPending(), 5);
    // A hold covers its whole duration: a reading asked at 1000 is still held at 1000 +
    // defaultDurationMs and free one millisecond later. The first five requests are still
    // unanswered, so the second round brings the count to ten.
    tick (1001 + TimedHold::defaultDurationMs);
    EXPECT_EQ (tuner->getNumPending(), 10);
    unit->setAnswerDelay (0);
    unit->sendWaitingRepliesNow();
    settle();

    // Answered, each reading is asked again on the next tick.
    unit->clearLog();
    tick (10000);
    settle();
    // Only 33 ms after the last tick, less than refreshPeriodMs: the answer alone frees a reading
    // to be asked again. Without the settle() in between, the holds would still stand.
    tick (10033);
    settle();
    auto twice = theFiveReadings;
    twice.insert (twice.end(), theFiveReadings.begin(), theFiveReadings.end());
    EXPECT_EQ (received (liveReading), twice);

    // The extra reading joins with its own hold.
    unit->clearLog();
    tuner->setExtraReading (true, 35, 5);
    tick (10066);
    settle();
    auto withExtra = theFiveReadings;
    withExtra.emplace_back (35, 5);
    EXPECT_EQ (received (liveReading), withExtra);
}

TEST_F (TunerWithUnit, thePendingLabelCountsTheEngineQueueWhetherShownOrNot)
{
    tuner->setPendingLabel (std::make_unique<juce::Label>());
    ASSERT_FALSE (tuner->isVisible());

    tick (1000);
    EXPECT_EQ (tuner->getPendingLabel()->getText(), "Pending: 0");
    unit->setAnswerDelay (600000);

    // Requests of another page wait behind each other in the engine, while the unit holds its
    // answer to the first until the label has been read.
    MoxComponentComm other (tuner->getServices());
    other.setModelByte (SysExCodec::modelOstra);

    for (uint32_t parameter = 1; parameter <= 4; ++parameter)
        other.requestSubId25 (35, parameter);

    tick (1033);
    const auto shown = tuner->getPendingLabel()->getText();
    EXPECT_TRUE (shown.startsWith ("Pending: ")) << shown;
    // The text after the prefix is read as a number, "Pending: 3" giving 3. The bound is below the
    // four requests made, so the check does not depend on how many have already left the queue.
    EXPECT_GE (shown.fromFirstOccurrenceOf ("Pending: ", false, false).getIntValue(), 2) << shown;
    unit->setAnswerDelay (0);
    unit->sendWaitingRepliesNow();
    // The answers belong to the other page, so that page has to process them; settle() would only
    // serve the tuner.
    ASSERT_TRUE (runMessageLoopUntil ([&] { other.processPending(); return other.getNumPending() == 0; }, waitMs));
    tick (1066);
    EXPECT_EQ (tuner->getPendingLabel()->getText(), "Pending: 0");
}

TEST_F (TunerWithUnit, openingAndClosingTellTheUnitToShowAndLeaveItsTunerAndTheReadingsFollowIt)
{
    TunerContent::Services full;
    full.comm = services;
    bool floatingPagesHidden = false;
    full.hideFloatingPages = [&] { floatingPagesHidden = true; };
    // This tuner lives until TearDown(), while the flag its callback sets ends with the test body,
    // so open() is called only within the body.
    tuner = std::make_unique<TunerContent> (full);
    tuner->setModelByte (SysExCodec::modelOstra);

    const auto displayPayloads = [this]
    {
        std::vector<int> payloads;

        // The size is tested first because bytes 4 and 5 are read next: the function, then the
        // payload that tells opening from closing.
        for (const auto& message : unit->getReceivedMessages())
            if (message.isSysEx() && message.getSysExDataSize() >= 6 && message.getSysExData()[4] == TunerContent::tunerDisplayFunction)
                payloads.push_back (message.getSysExData()[5]);

        return payloads;
    };

    unit->clearLog();
    tuner->open();
    EXPECT_TRUE (floatingPagesHidden);
    ASSERT_TRUE (tuner->isVisible());
    tick (1000);
    settle();
    EXPECT_EQ (displayPayloads(), std::vector<int> { TunerContent::openPayload });
    EXPECT_EQ (received (liveReading), theFiveReadings);

    // The unit reads E (seven semitones above A); the next ticks ask again and the cents move on.
    EXPECT_EQ (tuner->getNoteIndex(), 7);
    const auto firstCents = tuner->getCents();
    // Each pass ticks with the real clock and compares the cents, since a changed reading arrives
    // only some passes after it was asked for.
    EXPECT_TRUE (runMessageLoopUntil ([&] { tick (juce::Time::getMillisecondCounter()); return tuner->getCents() != firstCents; }, waitMs));

    // Opening again closes first; closing twice sends one close message.
    unit->clearLog();
    tuner->open();
    tuner->close();
    tuner->close();
    settle();
    EXPECT_EQ (displayPayloads(), (std::vector<int> { TunerContent::closePayload, TunerContent::openPayload, TunerContent::closePayload }));
    EXPECT_FALSE (tuner->isVisible());
}

TEST (TunerReadings, noteNamesNeedleAndArrowsFollowTheReadingsWithinTheirTables)
{
    struct NameCase
    {
        float note;
        int style;
        const char* expected;
    };

    // The note is cut towards zero and then wrapped into 0 to 11: 13 becomes 1 (Bb), 7.9 becomes 7
    // (E), and -13.5 becomes -13 and then 11 (Ab), where rounding down would give 10. A style past
    // the last table, such as 3, gives an empty name.
    const NameCase names[] = {
        { 0.0f, -1, "A" }, { 13.0f, -1, "Bb" }, { 1.0f, 2, "A#" }, { 1.0f, 1, "Bb" }, { 4.0f, 0, "C#" }, { 7.9f, 0, "E " },
        { 1.0f, 3, "" },   { -1.0f, -1, "Ab" }, { -12.0f, 2, "A " }, { -13.5f, 1, "Ab" },
    };

    for (const auto& c : names)
        EXPECT_EQ (TunerContent::noteName (c.note, c.style), juce::String (c.expected)) << c.note << " in style " << c.style;

    struct CentsCase
    {
        float cents;
        int needle;
        bool flatLit, sharpLit;
    };

    // The needle is cut towards zero and limited to -50 to 50, so 2.9 shows 2 and 75 shows 50.
    // Both arrows light while the reading is nearer to zero than 3; from 3 on, only the arrow of
    // its side does. Not-a-number needs its own answer, 0, because converting it to an integer is
    // undefined in C++.
    const CentsCase readings[] = {
        { 2.9f, 2, true, true }, { -2.0f, -2, true, true }, { -3.0f, -3, true, false }, { 3.0f, 3, false, true },
        { 75.0f, 50, false, true }, { -1.0e9f, -50, true, false }, { std::numeric_limits<float>::quiet_NaN(), 0, true, true },
    };

    MoxComponentComm::Services none;
    TunerContent tuner (none);

    for (const auto& c : readings)
    {
        ParamStateRecord state;
        state.blockId = TunerContent::tunerBlockId;
        state.paramId = 3;
        state.value = c.cents;
        tuner.onReply25 (state);
        EXPECT_EQ (tuner.getNeedleCents(), c.needle) << c.cents;
        EXPECT_EQ (tuner.isFlatArrowLit(), c.flatLit) << c.cents;
        EXPECT_EQ (tuner.isSharpArrowLit(), c.sharpLit) << c.cents;
    }
}
