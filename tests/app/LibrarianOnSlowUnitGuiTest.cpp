#include "ApplicationTestSupport.h"

#include "comm/ParamCodec.h"
#include "comm/SysExTransfers.h"
#include "librarian/VarnManageThread.h"
#include "sim/SimulatedUnitState.h"

#include <map>

// The librarian's write job on a unit that answers late, while the editor behind it keeps showing
// the unit: the whole editor as the program entry builds it, against the simulated unit.

namespace
{
    constexpr int firstSource = 10, firstTarget = 300, numPresets = 4;

    /** What the unit received while the job wrote: the job's own requests, and the others sent between them. */
    struct Traffic
    {
        int jobRequests = 0;
        int othersBetween = 0;

        /** The others by kind ("fn 0x01 id 27", say), for a failure's message. */
        std::map<juce::String, int> others;

        juce::String describeOthers() const
        {
            juce::StringArray kinds;

            for (const auto& [kind, count] : others)
                kinds.add (kind + ": " + juce::String (count));

            return kinds.joinIntoString (", ");
        }
    };

    juce::String kindOf (const juce::MidiMessage& message)
    {
        if (message.getRawDataSize() <= 5)
            return "short";

        ParamMessageHalf half;
        auto kind = "fn 0x" + juce::String::toHexString ((int) message.getRawData()[5]);
        return ParamCodec::parse (message, half) ? kind + " id " + juce::String (half.requestId) : kind;
    }

    bool isJobRequest (const juce::MidiMessage& message)
    {
        if (message.getRawDataSize() <= 5)
            return false;

        const auto function = message.getRawData()[5];

        if (function == SysExCodec::functionPresetHeader || function == SysExCodec::functionPresetData || function == SysExCodec::functionPresetEnd)
            return true;

        // The job reads each written slot's name back.
        ParamMessageHalf half;
        return ParamCodec::parse (message, half) && half.requestId == (uint32_t) VarnManageThread::requestReadPresetName && (int) half.value >= firstTarget && (int) half.value < firstTarget + numPresets;
    }

    Traffic countTraffic (const std::vector<juce::MidiMessage>& received)
    {
        Traffic traffic;
        int othersSinceJob = 0;

        for (const auto& message : received)
        {
            if (isJobRequest (message))
            {
                ++traffic.jobRequests;
                traffic.othersBetween += othersSinceJob;
                othersSinceJob = 0;
            }
            else if (traffic.jobRequests > 0)
            {
                ++othersSinceJob;
                ++traffic.others[kindOf (message)];
            }
        }

        return traffic;
    }

    class LibrarianOnSlowUnit : public ApplicationFixture
    {
    protected:
        void TearDown() override
        {
            if (job != nullptr)
            {
                EXPECT_TRUE (job->stopAndWait());
            }

            job.reset();
            ApplicationFixture::TearDown();
        }

        VarnManageThread& makeJob (int code)
        {
            if (job != nullptr)
            {
                EXPECT_TRUE (job->stopAndWait());
            }

            VarnManageThread::Services jobServices;
            jobServices.midi = services().getEngine();
            jobServices.settings = services().getSettings();
            jobServices.deviceManager = services().getDeviceManager();
            jobServices.effectManager = services().getEffectManager();
            job = std::make_unique<VarnManageThread> (services().getDeviceManager()->getDeviceInformation(), jobServices);
            job->setJobCode (code);
            return *job;
        }

        std::unique_ptr<VarnManageThread> job;
    };
} // namespace

TEST_F (LibrarianOnSlowUnit, aWriteJobGoesOnWhileTheWindowBehindItKeepsReadingFromAUnitThatAnswersLate)
{
    auto& state = unit->getState();
    std::map<int, SimulatedUnitState::Preset> sources;

    for (int i = 0; i < numPresets; ++i)
    {
        auto preset = state.getPreset (firstSource + i);
        preset.name = "Source " + juce::String (i);
        state.setPreset (firstSource + i, preset);
        sources[firstTarget + i] = state.getPreset (firstSource + i);
    }

    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd());

    auto& reader = makeJob (VarnManageThread::jobReadPresets);

    for (int i = 0; i < numPresets; ++i)
        reader.addJobItem (firstSource + i, firstSource + i);

    ASSERT_TRUE (reader.startThread());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! reader.isThreadRunning(); },
                                      60000));
    std::vector<juce::MemoryBlock> dumps;

    for (int i = 0; i < numPresets; ++i)
    {
        ASSERT_TRUE (reader.getJobItem (i)->done) << i;
        dumps.push_back (reader.getJobItem (i)->data);
    }

    // Every answer comes late; the window goes on asking what it shows, as it does at rest.
    unit->setAnswerDelay (60);
    ASSERT_TRUE (waitForHeartbeats (*application->getMainWindow(), 10));
    unit->clearLog();

    auto& writer = makeJob (VarnManageThread::jobWritePresets);

    for (int i = 0; i < numPresets; ++i)
        writer.addJobItem (firstTarget + i, firstTarget + i, dumps[(size_t) i], 0, {});

    ASSERT_TRUE (writer.startThread());

    // Each of the job's requests lets at most the request then in flight go before it (and, on a
    // busy machine, one more): the job keeps going at the unit's own pace. A job that others keep
    // overtaking is not waited for to its end.
    Traffic traffic;
    const auto overtaken = [&]
    { return traffic.othersBetween > 3 * traffic.jobRequests + 20; };
    uint32_t lastCount = 0;

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          const auto now = juce::Time::getMillisecondCounter();

                                          if (now - lastCount >= 50 || ! writer.isThreadRunning())
                                          {
                                              traffic = countTraffic (unit->getReceivedMessages());
                                              lastCount = now;
                                          }

                                          return ! writer.isThreadRunning() || overtaken(); },
                                      600000));

    EXPECT_FALSE (writer.isThreadRunning()) << "the job sent " << traffic.jobRequests << " requests while " << traffic.othersBetween << " others went before them ("
                                            << traffic.describeOthers() << ")";
    ASSERT_TRUE (job->stopAndWait());
    traffic = countTraffic (unit->getReceivedMessages());

    // Every message of each preset's image, and its name read back.
    int expectedRequests = 0;

    for (const auto& dump : dumps)
        for (size_t i = 0; i < dump.getSize(); ++i)
            expectedRequests += static_cast<const uint8_t*> (dump.getData())[i] == 0xF0 ? 1 : 0;

    EXPECT_EQ (traffic.jobRequests, expectedRequests + numPresets);
    EXPECT_LE (traffic.othersBetween, 2 * traffic.jobRequests) << traffic.describeOthers();
    EXPECT_FALSE (writer.unitLost());

    for (int i = 0; i < numPresets; ++i)
    {
        EXPECT_TRUE (writer.getJobItem (i)->done) << firstTarget + i;
        EXPECT_TRUE (state.getPreset (firstTarget + i) == sources[firstTarget + i]) << firstTarget + i;
    }
}
