/*
 * Runs the batch job on the test's own thread against a simulated unit, then compares the requests
 * the unit received, in order, and the contents of its preset slots with what is expected. The
 * fixture puts the unit on preset 40 and picks a parameter of the reverb block. Because the job is
 * called directly, its log and slots can be read as soon as runJob returns. Faults and preset
 * changes therefore have to be armed before that call. The last test replays the job once for each
 * step of an undisturbed run, with a preset change injected at that step.
 */
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "device/DeviceManagerThread.h"
#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{
    /** The function-0x01 requests of the batch job, as the unit numbers them. */
    struct BatchRequests
    {
        static constexpr uint32_t setChannel = 22;
        static constexpr uint32_t getChannel = 23;
        static constexpr uint32_t selectScene = 36;
        // No expected sequence contains this request, since a changed preset is written straight
        // into its slot. The id is here to check that it is absent.
        static constexpr uint32_t savePreset = 38;
        static constexpr uint32_t changePreset = 39;
    };

    /** Runs job 31 on the test's thread, as its own thread would (the thread itself stays stopped). */
    class BatchThread : public DeviceManagerThread
    {
    public:
        using DeviceManagerThread::batchSetParameter;
        using DeviceManagerThread::DeviceManagerThread;

        /** What a start of the thread clears before its job runs. */
        void clearOutcome()
        {
            // One thread object runs the job many times in the last test, so the outcome of one
            // run must not be read as that of the next.
            jobFailed = false;
            jobFailureText = {};
            batchPresetsDone = 0;
            blockListValid = 0; // a new job's thread has not read the unit's preset yet
        }
    };

    /** Request id, a, b and value of one request, to compare sequences. */
    struct Sent
    {
        uint32_t requestId;
        uint32_t a;
        uint32_t b;
        // Holds raw bits. A float goes through ParamCodec::bitsOfFloat first, so 9.0f is compared
        // by its bit pattern and not by numeric equality.
        uint32_t value;

        bool operator== (const Sent& other) const
        {
            return requestId == other.requestId && a == other.a && b == other.b && value == other.value;
        }
    };

    // GoogleTest uses this to print readable requests when two sequences differ, instead of a dump
    // of bytes.
    std::ostream& operator<< (std::ostream& os, const Sent& s)
    {
        return os << "{" << s.requestId << ", " << s.a << ", " << s.b << ", " << s.value << "}";
    }

    constexpr uint32_t reverbBlock = 66;
    constexpr uint32_t allChannels = 0xFFFFFFFFu;

    /** Job 31 on the real engine against the simulated unit, on the unit's preset 40 in scene 4. */
    class BatchJobWithSimulatedUnit : public SimulatedUnitFixture
    {
    protected:
        BatchJobWithSimulatedUnit() : SimulatedUnitFixture (31) {}

        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp returns from that function alone, so without this
            // check the code below would go on with a unit or engine that may not exist.
            if (HasFatalFailure())
                return;

            state().setCurrentPreset (40);
            // Scenes count from 0 here, so 3 is scene 4. The selectScene request that ends a
            // successful job carries the same 3.
            state().setCurrentScene (3);

            DeviceManagerThread::Services services;
            services.engine = engine.get();
            services.presetImages = &TestPresetImages::get();
            DeviceInformation information;
            information.model = SysExCodec::modelOstra;
            thread = std::make_unique<BatchThread> (juce::String(), information, services);

            const auto blockState = SimulatedPresetState::makeBlockState (state(), reverbBlock);
            ASSERT_TRUE (blockState.has_value());
            numChannels = blockState->getNumChannels();
            // The tests set channel 1 alone and refuse the second channel selection, so a block
            // with a single channel could not serve them.
            ASSERT_GE (numChannels, 2u);

            paramId = findPlainParameter();
        }

        void TearDown() override
        {
            // The thread was given a raw pointer to the engine, so it has to go before the base
            // fixture takes down what it owns.
            thread.reset();
            SimulatedUnitFixture::TearDown();
        }

        SimulatedUnitState& state() { return unit->getState(); }

        /** Makes the unit refuse the nth request (from 0) with this id, with its error flag. */
        void refuse (uint32_t requestId, int nth)
        {
            SimulatedUnitPorts::FaultTarget target;
            target.requestId = requestId;
            target.skip = nth;
            // The target is set before the single refusal is armed. With setChannel and nth 1, the
            // first channel selection passes and the second is refused.
            unit->setFaultTarget (target);
            unit->refuseNextReplies (1, SimulatedDefinitions::errorUnknownValue);
        }

        static uint32_t findPlainParameter()
        {
            // Takes the first id that has a shape but no definition. If none is found, the failure
            // recorded below is not fatal, so the caller carries on with parameter 0.
            for (uint32_t id = 1; id < 20000; ++id)
                if (const auto shape = SimulatedParameters::findShape (reverbBlock, id); shape.has_value() && ! shape->hasDefinition)
                    return id;

            ADD_FAILURE() << "no plain parameter";
            return 0;
        }

        void runJob (const juce::Array<int32_t>& presets, uint32_t channel, float value)
        {
            // The ids are narrowed to 16 bits. Block 66 fits, and so does a parameter id from the
            // search, which stays below 20000.
            thread->setUpdateArguments (presets, channel, { (uint16_t) reverbBlock, (uint16_t) paramId, SimulatedParameters::requestSetValue, value });
            thread->batchSetParameter();
        }

        /** The requests of the job after its opening block-list and block-state questions. */
        std::vector<Sent> requestsAfterOpening() const
        {
            std::vector<Sent> sent;

            // The filter goes by id, so these two questions are dropped wherever they occur in the
            // log, not just at its start.
            for (const auto& r : receivedRequests())
                if (r.requestId != SimulatedPresetState::requestBlockList && r.requestId != SimulatedPresetState::requestBlockState)
                    sent.push_back ({ r.requestId, r.a, r.b, r.value });

            return sent;
        }

        /** What the job sends for one preset, setting the parameter in the given channels. */
        std::vector<Sent> expectedForPreset (uint32_t preset, std::vector<uint32_t> channels, float value) const
        {
            // One preset takes 3 requests plus 2 for each channel. Preset 5 with channels 0 and 1
            // gives changePreset, getChannel, two pairs of setChannel and value, and a closing
            // setChannel to 0, which makes 7. The closing one is expected even if channel 0 was
            // the last one set.
            std::vector<Sent> sent{ { BatchRequests::changePreset, 0, 0, preset },
                                    { BatchRequests::getChannel, reverbBlock, 0, 0 } };

            for (const auto channel : channels)
            {
                sent.push_back ({ BatchRequests::setChannel, reverbBlock, 0, channel });
                sent.push_back ({ SimulatedParameters::requestSetValue, reverbBlock, paramId, ParamCodec::bitsOfFloat (value) });
            }

            // The preset is then read and written straight into its slot: no request of this kind.
            sent.push_back ({ BatchRequests::setChannel, reverbBlock, 0, 0 });
            return sent;
        }

        std::vector<uint32_t> everyChannel() const
        {
            std::vector<uint32_t> channels;

            for (uint32_t c = 0; c < numChannels; ++c)
                channels.push_back (c);

            return channels;
        }

        static void append (std::vector<Sent>& to, const std::vector<Sent>& more) { to.insert (to.end(), more.begin(), more.end()); }

        ScopedOstraWireModel wireModel;
        std::unique_ptr<BatchThread> thread;
        uint32_t numChannels = 0;
        uint32_t paramId = 0;
    };
} // namespace

TEST_F (BatchJobWithSimulatedUnit, everyListedPresetGetsTheValueInEveryChannelIsSavedAndTheUnitReturns)
{
    // Full copies of every slot, so that the check at the end also finds a write that landed in a
    // preset outside the list.
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
        before.push_back (state().getPreset (preset));

    runJob ({ 5, 7 }, allChannels, 9.0f);

    std::vector<Sent> expected;
    append (expected, expectedForPreset (5, everyChannel(), 9.0f));
    append (expected, expectedForPreset (7, everyChannel(), 9.0f));
    // The return to preset 40 and its scene comes once, after the last listed preset, and not
    // between 5 and 7.
    expected.push_back ({ BatchRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ BatchRequests::selectScene, 0, 1, 3 });

    EXPECT_EQ (requestsAfterOpening(), expected);
    EXPECT_EQ (state().getCurrentPreset(), 40);
    EXPECT_EQ (state().getCurrentScene(), 3);

    // Each listed preset keeps the value it was saved with; the preset the unit returned to does not hold it.
    for (const int preset : { 5, 7 })
        for (uint32_t channel = 0; channel < numChannels; ++channel)
            EXPECT_EQ (SimulatedUnitState::getPresetValue (state().getPreset (preset), (int) reverbBlock, (int) channel, (int) paramId), 9.0f)
                << preset << " " << channel;

    EXPECT_NE (state().getParameter ((int) reverbBlock, 0, (int) paramId), 9.0f);

    for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
        if (preset != 5 && preset != 7)
        {
            EXPECT_TRUE (state().getPreset (preset) == before[(size_t) preset]) << "preset " << preset << " is not one of the list";
        }

    juce::String status;
    thread->getStatusText (status);
    EXPECT_TRUE (status.isEmpty()) << "a stopped thread shows no status";
}

TEST_F (BatchJobWithSimulatedUnit, aChosenChannelIsTheOnlyOneSet)
{
    runJob ({ 12 }, 1, 4.0f);

    // The block ends on channel 0 although channel 1 was chosen: preset 12, getChannel, setChannel
    // 1, the value, setChannel 0, then the return.
    auto expected = expectedForPreset (12, { 1 }, 4.0f);
    expected.push_back ({ BatchRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ BatchRequests::selectScene, 0, 1, 3 });
    EXPECT_EQ (requestsAfterOpening(), expected);
}

TEST_F (BatchJobWithSimulatedUnit, aChangeTheUnitRefusesIsNoSuccessAndNothingIsSaved)
{
    // The unit answers a value that is no number with its error flag set.
    runJob ({ 5, 7 }, allChannels, std::numeric_limits<float>::quiet_NaN());

    const auto sent = requestsAfterOpening();
    // The four are changePreset, getChannel, setChannel and the refused value. Nothing follows
    // them: no second channel, no preset 7 and no return to preset 40.
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent.back().requestId, SimulatedParameters::requestSetValue);

    for (const auto& s : sent)
        EXPECT_NE (s.requestId, BatchRequests::savePreset) << s;

    // A slot is written with preset messages and not with a request, so the sequence above could
    // not show a write. It has to be counted separately.
    EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetHeader), 0) << "nothing is written into a slot";
}

TEST_F (BatchJobWithSimulatedUnit, aRefusedWriteStopsTheJobWithoutReturningTheUnit)
{
    const auto storedBefore = state().getPreset (5);
    unit->getUnit().refuseUploadMessage (3, 4);
    runJob ({ 5, 7 }, 0, 2.0f);

    // The first preset's requests up to the refused write, and nothing after it.
    EXPECT_EQ (requestsAfterOpening(), expectedForPreset (5, { 0 }, 2.0f));
    // Although the write had begun, the slot must still hold its old contents and not part of the
    // new ones.
    EXPECT_TRUE (state().getPreset (5) == storedBefore);
}

TEST_F (BatchJobWithSimulatedUnit, aRefusedChannelSelectionSetsNoValue)
{
    // Counting from 0, this is the selection of channel 1. By then channel 0 already has its
    // value, and nothing is sent after the refusal, not even the closing selection of channel 0.
    refuse (BatchRequests::setChannel, 1);
    runJob ({ 5 }, allChannels, 2.0f);

    const std::vector<Sent> expected{ { BatchRequests::changePreset, 0, 0, 5 },
                                      { BatchRequests::getChannel, reverbBlock, 0, 0 },
                                      { BatchRequests::setChannel, reverbBlock, 0, 0 },
                                      { SimulatedParameters::requestSetValue, reverbBlock, paramId, ParamCodec::bitsOfFloat (2.0f) },
                                      { BatchRequests::setChannel, reverbBlock, 0, 1 } };
    EXPECT_EQ (requestsAfterOpening(), expected);
}

TEST_F (BatchJobWithSimulatedUnit, anEmptyListOrAnImpossibleChannelSendsNoChange)
{
    runJob ({}, allChannels, 1.0f);
    // This looks at the whole log: an empty list does not even bring the opening questions. The
    // impossible channel below is allowed to ask them, so that check leaves them out.
    EXPECT_TRUE (receivedRequests().empty());

    // Channels are lettered A to F: a seventh channel is none of the block's.
    runJob ({ 5 }, 6, 1.0f);
    EXPECT_TRUE (requestsAfterOpening().empty());

    // A preset number below 0 is none of the unit's; the others are still changed.
    unit->clearLog();
    runJob ({ -1, 5 }, 0, 1.0f);
    auto expected = expectedForPreset (5, { 0 }, 1.0f);
    expected.push_back ({ BatchRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ BatchRequests::selectScene, 0, 1, 3 });
    EXPECT_EQ (requestsAfterOpening(), expected);
}

TEST_F (BatchJobWithSimulatedUnit, aPresetChangeAtAnyRequestOfTheBatchLeavesEachSlotChangedOrAsItWasAndIsNeverDoneSilently)
{
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    const juce::Array<int32_t> targets { 5, 7 };
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
        before.push_back (state().getPreset (preset));

    // Brings slots, current preset, scene, outcome and log back to one starting point, so that
    // each run sends the same requests up to the injected change and the steps recorded from the
    // first run still match.
    const auto restore = [&]
    {
        for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
            state().setPreset (preset, before[(size_t) preset]);

        state().setCurrentPreset (40);
        state().setCurrentScene (3);
        thread->clearOutcome();
        unit->clearLog();
    };

    restore();
    // This undisturbed run supplies both references for the loop: the contents each target should
    // end with, and the list of requests at which to interrupt.
    runJob (targets, allChannels, 9.0f);
    ASSERT_FALSE (thread->hasJobFailed());
    ASSERT_EQ (thread->getNumBatchPresetsDone(), targets.size());

    std::map<int, SimulatedUnitState::Preset> written;

    for (const auto preset : targets)
    {
        written[preset] = state().getPreset (preset);
        // If the batch left a slot as it was, the old and new contents would be equal and the
        // either-or check below would prove nothing.
        ASSERT_TRUE (written[preset] != before[(size_t) preset]);
    }

    // Has to be read before the next restore(), which clears the log these steps are made from.
    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    // Keeps the loop below from passing after trying only a handful of steps, or none.
    ASSERT_GE (steps.size(), 20u);
    int stoppedByTheChange = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        restore();
        unit->changePresetOnRequest (step.target, panelPreset);
        runJob (targets, allChannels, 9.0f);
        // A change still armed after the run means that it never happened, and the step would only
        // have tested an undisturbed job.
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        const auto done = thread->getNumBatchPresetsDone();

        for (int i = 0; i < targets.size(); ++i)
        {
            const auto preset = targets[i];
            const auto slot = state().getPreset (preset);
            EXPECT_TRUE (slot == written[preset] || slot == before[(size_t) preset]) << "preset " << preset << " holds neither";

            // Presets are counted as done from the front of the list. With a count of 1, preset 5
            // must hold the new contents, while preset 7 may hold the old or the new ones, but
            // never a mixture.
            if (i < done)
            {
                EXPECT_TRUE (slot == written[preset]) << "preset " << preset << " counted as done";
            }
        }

        for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
            if (! targets.contains (preset))
            {
                EXPECT_TRUE (state().getPreset (preset) == before[(size_t) preset]) << "preset " << preset;
            }

        // A run may end without a failure only if both presets are done, and a failure must come
        // with a count below 2. A batch that was cut short therefore always shows.
        if (! thread->hasJobFailed())
        {
            EXPECT_EQ (done, targets.size());
            continue;
        }

        EXPECT_LT (done, targets.size());

        // A run may also fail with another text, which is accepted but not counted here.
        if (thread->getJobFailureText().contains ("on the unit while preset"))
            ++stoppedByTheChange;
    }

    EXPECT_GE (stoppedByTheChange, 2) << "a change among a preset's requests is seen before its write";
}
