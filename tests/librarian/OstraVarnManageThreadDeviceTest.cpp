/*
 * Runs the Ostra worker's amp soft reset against a simulated unit and judges it from the messages
 * the unit received and the presets it holds afterwards. The fixture builds the device model and
 * the worker, and each test adds job items, starts the worker and waits on the message loop. The
 * tests cover a full reset, a refused request, an empty job and a preset change at each request in
 * turn. The unit's log must be cleared before a run, because the helpers read all of it.
 */
#include "librarian/OstraVarnManageThread.h"

#include "comm/SysExCodec.h"
#include "core/OstraGlobalConfiguration.h"
#include "comm/SysExTransfers.h"
#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int jobTimeoutMs = 60000;

    /** The Ostra's librarian worker running its amp soft reset against the simulated unit. */
    class AmpSoftReset : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp returns only from there, so it has to be checked
            // for before engine is used.
            if (HasFatalFailure())
                return;

            // The model byte is shared by the whole process, so it is kept here and put back in
            // TearDown for the tests that follow.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            // Shown preset numbers start at 1, which is why the progress text calls slot 0 "Preset
            // 1".
            settings.presetNumberOffset = 1;
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithIdentity> (services);

            VarnManageThread::Services threadServices;
            threadServices.midi = engine.get();
            threadServices.settings = &settings;
            threadServices.deviceManager = manager.get();
            threadServices.effectManager = &effects;
            thread = std::make_unique<OstraVarnManageThread> (manager->getDeviceInformation(), threadServices);
            thread->setJobCode (VarnManageThread::jobModel);
        }

        void TearDown() override
        {
            // TearDown also runs after a SetUp that gave up early, when there is no worker yet.
            if (thread != nullptr)
            {
                EXPECT_TRUE (thread->stopAndWait());
            }

            // The worker goes before the manager it was given a pointer to, and both go before the
            // base class takes the engine down.
            thread.reset();
            manager.reset();
            SimulatedUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        // Clearing the log first limits the later checks to this run's messages. A failed ASSERT
        // leaves only this method, and the calling test carries on.
        void runToEnd()
        {
            unit->clearLog();
            ASSERT_TRUE (thread->startThread());
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, jobTimeoutMs));
        }

        /** The values of the received requests with this id, for the block (a) given. */
        juce::Array<uint32_t> valuesOf (uint32_t requestId, uint32_t block) const
        {
            juce::Array<uint32_t> values;

            for (const auto& request : receivedRequests (requestId))
                if (request.a == block)
                    values.add (request.value);

            return values;
        }

        /** The slots the unit was sent a preset image for, in order. */
        std::vector<int> slotsWritten() const
        {
            std::vector<int> slots;

            for (const auto& message : unit->getReceivedMessages())
            {
                PresetDumpHeader header;

                // Byte 5 is the function byte, and the size check keeps a shorter message from
                // being read past its end. Only image headers get through, so an image of many
                // messages counts once.
                if (message.getRawDataSize() > 5 && message.getRawData()[5] == SysExCodec::functionPresetHeader
                    && SysExCodec::parseFunction77 (message, header))
                    slots.push_back ((int) header.bank * 128 + (int) header.slot);
            }

            return slots;
        }

        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        std::unique_ptr<OstraVarnManageThread> thread;
        uint8_t savedModel = 0;
    };
} // namespace

TEST_F (AmpSoftReset, eachChannelOfBothAmpsIsResetTheAmpSwitchedBackAndThePresetStored)
{
    unit->getState().setCurrentPreset (0);
    // Read after the preset is loaded, since the channels belong to it, and before the job starts
    // switching them.
    const int channelBefore[] = { unit->getState().getBlockState (58).channel, unit->getState().getBlockState (59).channel };
    thread->addJobItem (0, 0);
    runToEnd();

    // The unit's amps report their channels; every one is switched to and reset, then the amp goes back.
    const auto resetsOfFirst = receivedRequests (OstraVarnManageThread::requestSoftReset);
    ASSERT_FALSE (resetsOfFirst.empty());
    // The number of channels is taken from the resets of AMP1 and then held against AMP2 and the
    // total. With four channels that is 4 + 4 = 8 resets, which leaves no room for a reset of
    // another block.
    const auto channels = (uint32_t) valuesOf (OstraVarnManageThread::requestSoftReset, 58).size();
    ASSERT_GE (channels, 1u);
    EXPECT_EQ ((uint32_t) valuesOf (OstraVarnManageThread::requestSoftReset, 59).size(), channels);
    EXPECT_EQ (resetsOfFirst.size(), (size_t) (2 * channels));

    for (const auto& reset : resetsOfFirst)
        EXPECT_EQ (reset.b, OstraVarnManageThread::softResetArgument);

    for (const uint32_t amp : { 58u, 59u })
    {
        const auto switches = valuesOf (ParamCodec::requestSetChannel, amp);
        // One switch per channel plus the one back: with four channels the values are 0, 1, 2, 3
        // and then the channel noted before the run.
        ASSERT_EQ ((uint32_t) switches.size(), channels + 1) << amp;

        for (uint32_t c = 0; c < channels; ++c)
            EXPECT_EQ (switches[(int) c], c);

        EXPECT_EQ (switches.getLast(), (uint32_t) channelBefore[amp - 58]); // back to the channel it was on
    }

    // The preset goes into its slot as an image, never by a store of whatever the edit buffer holds.
    EXPECT_TRUE (receivedRequests (ParamCodec::requestPresetSave).empty());
    EXPECT_EQ (slotsWritten(), std::vector<int> { 0 });
    EXPECT_TRUE (thread->getJobItem (0)->done);

    double fraction = 0.0;
    juce::String text;
    thread->getProgress (fraction, text);
    // The progress keeps the last step reported. Half of the only item is 0.5, and with four
    // channels 'A' + 4 - 1 makes the text end in D.
    EXPECT_DOUBLE_EQ (fraction, 0.5);
    EXPECT_EQ (text, juce::String::formatted ("Preset 1: Soft Reset of AMP2 channel %c", (char) ('A' + channels - 1)));
}

TEST_F (AmpSoftReset, aResetTheUnitRefusesLeavesThatPresetUnstoredAndTheNextOneGoesOn)
{
    // AMP1's second channel is refused in the first preset only.
    SimulatedUnitPorts::FaultTarget target;
    target.requestId = OstraVarnManageThread::requestSoftReset;
    target.a = 58;
    // Lets AMP1's first reset pass and picks the second. As just one reply is refused, the same
    // request in the next preset is answered normally.
    target.skip = 1;
    unit->setFaultTarget (target);
    unit->refuseNextReplies (1);

    thread->addJobItem (0, 3);
    thread->addJobItem (1, 4);
    runToEnd();

    EXPECT_FALSE (thread->getJobItem (0)->done);
    EXPECT_TRUE (thread->getJobItem (1)->done);

    // Only the second preset was stored; in the first, every channel was still tried and AMP2 left alone.
    EXPECT_EQ (slotsWritten(), std::vector<int> { 4 });
    const auto resetsOfFirst = valuesOf (OstraVarnManageThread::requestSoftReset, 58).size();
    // AMP1 is reset in both presets and AMP2 in the second alone: with four channels that is 8
    // against 4.
    EXPECT_EQ (valuesOf (OstraVarnManageThread::requestSoftReset, 59).size() * 2, resetsOfFirst);
}

TEST_F (AmpSoftReset, anEmptyJobListAsksTheUnitNothing)
{
    // runToEnd clears the log before starting, so any request found afterwards would come from the
    // job itself.
    runToEnd();
    EXPECT_TRUE (receivedRequests().empty());
}

TEST_F (AmpSoftReset, aPresetChangeAtAnyRequestOfTheResetLeavesEverySlotAsItWasOrResetAndDoneMeansStored)
{
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    std::vector<SimulatedUnitState::Preset> before;

    // Every preset is kept, indexed by its number, both to restore the unit between runs and to
    // show that no other slot changed.
    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (unit->getState().getPreset (n));

    // Brings unit and worker back to the same start and runs the job once, with a preset change
    // armed if a step is given. The presets are restored before preset 0 is loaded, so that it
    // loads the restored contents, and the change is armed before the worker starts, so that even
    // the first request can trigger it.
    const auto reset = [&] (const RequestStep* step)
    {
        if (thread->isThreadRunning())
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            unit->getState().setPreset (n, before[(size_t) n]);

        unit->getState().setCurrentPreset (0);
        thread->clearJobItems();
        thread->addJobItem (0, 3);
        unit->clearLog();

        if (step != nullptr)
            unit->changePresetOnRequest (step->target, panelPreset);

        ASSERT_TRUE (thread->startThread());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, jobTimeoutMs));
    };

    // The undisturbed run supplies the reference: the slot's contents after a proper reset, and
    // the list of requests at which the later runs are disturbed.
    reset (nullptr);
    ASSERT_TRUE (thread->getJobItem (0)->done);
    const auto stored = unit->getState().getPreset (3);
    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    // Guards against a short or empty list, with which the loop below would check little or
    // nothing.
    ASSERT_GE (steps.size(), 10u);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        reset (&step);
        // An armed change is used up when its request arrives. One left over means this run was
        // never disturbed and proves nothing.
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        const auto slot = unit->getState().getPreset (3);
        EXPECT_TRUE (slot == stored || slot == before[3]) << "the slot holds another preset";

        // The rule runs one way only: a done item must be stored, while an item not marked done
        // may have left either allowed state.
        if (thread->getJobItem (0)->done)
        {
            EXPECT_TRUE (slot == stored) << "marked done";
        }

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n != 3)
            {
                EXPECT_TRUE (unit->getState().getPreset (n) == before[(size_t) n]) << "preset " << n;
            }
    }
}
