#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/VirtualMidiPorts.h"
#include "device/DeviceManagerThread.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    /**
        The simulated unit, plus the four requests of the batch job that it does not answer yet: 22
        (select a block's channel), 23 (a block's channel), 36 (select a scene) and 38 (save the
        preset). Those are answered here from the unit's state, as the unit answers them; everything
        else goes to the simulated unit. A test may make the unit refuse one of them.
    */
    class UnitWithPresetRequests
    {
    public:
        static constexpr uint32_t setChannel = 22;
        static constexpr uint32_t getChannel = 23;
        static constexpr uint32_t selectScene = 36;
        static constexpr uint32_t savePreset = 38;
        static constexpr uint32_t changePreset = 39;

        explicit UnitWithPresetRequests (int64_t seed)
            : state (seed),
              unit (state),
              pair (VirtualMidiPorts::publishInProcess ("Ostra X", "Ostra X"))
        {
            if (pair != nullptr)
                pair->setMessageHandler ([this] (const juce::MidiMessage& message)
                                         { handle (message); });
        }

        ~UnitWithPresetRequests()
        {
            if (pair != nullptr)
            {
                pair->setMessageHandler (nullptr);
                pair.reset();
            }
        }

        bool isPublished() const noexcept { return pair != nullptr; }

        /** Makes the unit refuse the nth request (from 0) with this id from now on. */
        void refuse (uint32_t requestId, int nth)
        {
            const juce::ScopedLock sl (lock);
            refusedId = requestId;
            refusedOccurrence = nth;
        }

        /** The function-0x01 requests received, in order. */
        std::vector<ParamMessageHalf> getRequests() const
        {
            const juce::ScopedLock sl (lock);
            return requests;
        }

        void clearRequests()
        {
            const juce::ScopedLock sl (lock);
            requests.clear();
        }

        SimulatedUnitState state;

    private:
        void handle (const juce::MidiMessage& message)
        {
            ParamMessageHalf request;

            if (! ParamCodec::parse (message, request))
                return;

            bool refused = false;

            {
                const juce::ScopedLock sl (lock);
                requests.push_back (request);

                if (request.requestId == refusedId)
                    refused = refusedOccurrence-- == 0;
            }

            std::vector<juce::MidiMessage> replies;

            if (refused)
                replies.push_back (makeReply (request, 0, SimulatedDefinitions::errorUnknownValue));
            else if (request.requestId == setChannel)
                replies.push_back (answerSetChannel (request));
            else if (request.requestId == getChannel)
                replies.push_back (makeReply (request, (uint32_t) state.getBlockState ((int) request.a).channel, 0));
            else if (request.requestId == selectScene)
                replies.push_back (answerSelectScene (request));
            else
                replies = unit.respond (message);

            for (const auto& reply : replies)
                pair->sendToHost (reply);
        }

        juce::MidiMessage answerSetChannel (const ParamMessageHalf& request)
        {
            auto block = state.getBlockState ((int) request.a);

            if (request.value >= (uint32_t) SimulatedUnitState::numChannels)
                return makeReply (request, 0, SimulatedDefinitions::errorUnknownValue);

            block.channel = (int) request.value;
            state.setBlockState ((int) request.a, block);
            return makeReply (request, request.value, 0);
        }

        juce::MidiMessage answerSelectScene (const ParamMessageHalf& request)
        {
            if (request.value >= (uint32_t) SimulatedUnitState::numScenes)
                return makeReply (request, 0, SimulatedDefinitions::errorUnknownValue);

            state.setCurrentScene ((int) request.value);
            return makeReply (request, request.value, 0);
        }

        static juce::MidiMessage makeReply (const ParamMessageHalf& request, uint32_t value, uint32_t flag)
        {
            ParamCodec codec (SimulatedUnitState::modelByte);
            auto& reply = codec.record.reply;
            reply.requestId = request.requestId;
            reply.a = request.a;
            reply.b = request.b;
            reply.value = value;
            reply.flag = flag;
            reply.length = 0;

            juce::MidiMessage out;
            codec.build (out, reply);
            return out;
        }

        SimulatedUnit unit;
        juce::CriticalSection lock;
        std::vector<ParamMessageHalf> requests;
        uint32_t refusedId = 0;
        int refusedOccurrence = -1;
        std::unique_ptr<VirtualPortPair> pair;
    };

    /** Runs job 31 on the test's thread, as its own thread would (the thread itself stays stopped). */
    class BatchThread : public DeviceManagerThread
    {
    public:
        using DeviceManagerThread::batchSetParameter;
        using DeviceManagerThread::DeviceManagerThread;
    };

    /** Request id, a, b and value of one request, to compare sequences. */
    struct Sent
    {
        uint32_t requestId;
        uint32_t a;
        uint32_t b;
        uint32_t value;

        bool operator== (const Sent& other) const
        {
            return requestId == other.requestId && a == other.a && b == other.b && value == other.value;
        }
    };

    std::ostream& operator<< (std::ostream& os, const Sent& s)
    {
        return os << "{" << s.requestId << ", " << s.a << ", " << s.b << ", " << s.value << "}";
    }

    constexpr uint32_t reverbBlock = 66;
    constexpr uint32_t allChannels = 0xFFFFFFFFu;

    class BatchJobWithSimulatedUnit : public testing::Test
    {
    protected:
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            unit = std::make_unique<UnitWithPresetRequests> (31);
            ASSERT_TRUE (unit->isPublished());

            unit->state.setCurrentPreset (40);
            unit->state.setCurrentScene (3);

            engine = std::make_unique<MidiProcessing>();
            ASSERT_TRUE (engine->openPorts ("Ostra X", "Ostra X", true));

            DeviceManagerThread::Services services;
            services.engine = engine.get();
            DeviceInformation information;
            information.model = SysExCodec::modelOstra;
            thread = std::make_unique<BatchThread> (juce::String(), information, services);

            const auto state = SimulatedPresetState::makeBlockState (unit->state, reverbBlock);
            ASSERT_TRUE (state.has_value());
            numChannels = state->getNumChannels();
            ASSERT_GE (numChannels, 2u);

            paramId = findPlainParameter();
        }

        void TearDown() override
        {
            thread.reset();
            engine.reset();
            unit.reset();
        }

        static uint32_t findPlainParameter()
        {
            for (uint32_t id = 1; id < 20000; ++id)
                if (const auto shape = SimulatedParameters::findShape (reverbBlock, id); shape.has_value() && ! shape->hasDefinition)
                    return id;

            ADD_FAILURE() << "no plain parameter";
            return 0;
        }

        void runJob (const juce::Array<int32_t>& presets, uint32_t channel, float value)
        {
            thread->setUpdateArguments (presets, channel, { (uint16_t) reverbBlock, (uint16_t) paramId, SimulatedParameters::requestSetValue, value });
            thread->batchSetParameter();
        }

        /** The requests of the job after its opening block-list and block-state questions. */
        std::vector<Sent> requestsAfterOpening() const
        {
            std::vector<Sent> sent;

            for (const auto& r : unit->getRequests())
                if (r.requestId != SimulatedPresetState::requestBlockList && r.requestId != SimulatedPresetState::requestBlockState)
                    sent.push_back ({ r.requestId, r.a, r.b, r.value });

            return sent;
        }

        /** What the job sends for one preset, setting the parameter in the given channels. */
        std::vector<Sent> expectedForPreset (uint32_t preset, std::vector<uint32_t> channels, float value) const
        {
            std::vector<Sent> sent{ { UnitWithPresetRequests::changePreset, 0, 0, preset },
                                    { UnitWithPresetRequests::getChannel, reverbBlock, 0, 0 } };

            for (const auto channel : channels)
            {
                sent.push_back ({ UnitWithPresetRequests::setChannel, reverbBlock, 0, channel });
                sent.push_back ({ SimulatedParameters::requestSetValue, reverbBlock, paramId, ParamCodec::bitsOfFloat (value) });
            }

            sent.push_back ({ UnitWithPresetRequests::setChannel, reverbBlock, 0, 0 });
            sent.push_back ({ UnitWithPresetRequests::savePreset, 0, 0, preset });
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

        std::unique_ptr<UnitWithPresetRequests> unit;
        std::unique_ptr<MidiProcessing> engine;
        std::unique_ptr<BatchThread> thread;
        uint32_t numChannels = 0;
        uint32_t paramId = 0;
    };
} // namespace

TEST_F (BatchJobWithSimulatedUnit, everyListedPresetGetsTheValueInEveryChannelIsSavedAndTheUnitReturns)
{
    runJob ({ 5, 7 }, allChannels, 9.0f);

    std::vector<Sent> expected;
    append (expected, expectedForPreset (5, everyChannel(), 9.0f));
    append (expected, expectedForPreset (7, everyChannel(), 9.0f));
    expected.push_back ({ UnitWithPresetRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ UnitWithPresetRequests::selectScene, 0, 1, 3 });

    EXPECT_EQ (requestsAfterOpening(), expected);
    EXPECT_EQ (unit->state.getCurrentPreset(), 40);
    EXPECT_EQ (unit->state.getCurrentScene(), 3);

    // Each listed preset keeps the value it was saved with; the preset the unit returned to does not hold it.
    for (const int preset : { 5, 7 })
        for (uint32_t channel = 0; channel < numChannels; ++channel)
            EXPECT_EQ (SimulatedUnitState::getPresetValue (unit->state.getPreset (preset), (int) reverbBlock, (int) channel, (int) paramId), 9.0f)
                << preset << " " << channel;

    EXPECT_NE (unit->state.getParameter ((int) reverbBlock, 0, (int) paramId), 9.0f);

    juce::String status;
    thread->getStatusText (status);
    EXPECT_TRUE (status.isEmpty()) << "a stopped thread shows no status";
}

TEST_F (BatchJobWithSimulatedUnit, aChosenChannelIsTheOnlyOneSet)
{
    runJob ({ 12 }, 1, 4.0f);

    auto expected = expectedForPreset (12, { 1 }, 4.0f);
    expected.push_back ({ UnitWithPresetRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ UnitWithPresetRequests::selectScene, 0, 1, 3 });
    EXPECT_EQ (requestsAfterOpening(), expected);
}

TEST_F (BatchJobWithSimulatedUnit, aChangeTheUnitRefusesIsNoSuccessAndNothingIsSaved)
{
    // The unit answers a value that is no number with its error flag set.
    runJob ({ 5, 7 }, allChannels, std::numeric_limits<float>::quiet_NaN());

    const auto sent = requestsAfterOpening();
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent.back().requestId, SimulatedParameters::requestSetValue);

    for (const auto& s : sent)
        EXPECT_NE (s.requestId, UnitWithPresetRequests::savePreset) << s;
}

TEST_F (BatchJobWithSimulatedUnit, aRefusedSaveStopsTheJobWithoutReturningTheUnit)
{
    unit->refuse (UnitWithPresetRequests::savePreset, 0);
    runJob ({ 5, 7 }, 0, 2.0f);

    // The first preset's requests up to the refused save, and nothing after it.
    EXPECT_EQ (requestsAfterOpening(), expectedForPreset (5, { 0 }, 2.0f));
}

TEST_F (BatchJobWithSimulatedUnit, aRefusedChannelSelectionSetsNoValue)
{
    unit->refuse (UnitWithPresetRequests::setChannel, 1);
    runJob ({ 5 }, allChannels, 2.0f);

    const std::vector<Sent> expected{ { UnitWithPresetRequests::changePreset, 0, 0, 5 },
                                      { UnitWithPresetRequests::getChannel, reverbBlock, 0, 0 },
                                      { UnitWithPresetRequests::setChannel, reverbBlock, 0, 0 },
                                      { SimulatedParameters::requestSetValue, reverbBlock, paramId, ParamCodec::bitsOfFloat (2.0f) },
                                      { UnitWithPresetRequests::setChannel, reverbBlock, 0, 1 } };
    EXPECT_EQ (requestsAfterOpening(), expected);
}

TEST_F (BatchJobWithSimulatedUnit, anEmptyListOrAnImpossibleChannelSendsNoChange)
{
    runJob ({}, allChannels, 1.0f);
    EXPECT_TRUE (unit->getRequests().empty());

    // Channels are lettered A to F: a seventh channel is none of the block's.
    runJob ({ 5 }, 6, 1.0f);
    EXPECT_TRUE (requestsAfterOpening().empty());

    // A preset number below 0 is none of the unit's; the others are still changed.
    unit->clearRequests();
    runJob ({ -1, 5 }, 0, 1.0f);
    auto expected = expectedForPreset (5, { 0 }, 1.0f);
    expected.push_back ({ UnitWithPresetRequests::changePreset, 0, 0, 40 });
    expected.push_back ({ UnitWithPresetRequests::selectScene, 0, 1, 3 });
    EXPECT_EQ (requestsAfterOpening(), expected);
}
