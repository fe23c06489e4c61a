#include "comm/MidiProcessing.h"
#include "comm/SysExTransfers.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    using Preset = SimulatedUnitState::Preset;

    constexpr int operationTimeoutMs = 60000;
    constexpr int editedPreset = 5;
    constexpr int panelPreset = 9; // the preset the player turns to on the unit

    /** The device model with its jobs' time-outs short, for a unit that loses answers. */
    class QuickOstra : public OstraWithIdentity
    {
    public:
        using OstraWithIdentity::OstraWithIdentity;

        std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& information, const juce::String& name) override
        {
            auto thread = OstraWithIdentity::createDeviceManagerThread (information, name);
            thread->setRequestTimeout (quickTimeoutMs);
            thread->setDumpTimeout (quickTimeoutMs);
            return thread;
        }

        static constexpr uint32_t quickTimeoutMs = 500;
    };

    /**
        Save of the player's edits through the real device manager, its step runner and job thread,
        against the simulated unit whose front panel is turned to another preset at a chosen request.
    */
    class SaveUnderPresetChange : public SimulatedUnitFixture
    {
    protected:
        void TearDown() override
        {
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        /**
            The unit on the edited preset, its edit buffer holding the player's edits, and a new device
            manager that knows it (its jobs with short time-outs when quick).
        */
        void prepare (bool quick = false)
        {
            manager.reset();
            dialogs.messageBoxes.clear();

            auto& state = unit->getState();

            if (before.empty())
            {
                for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                    before.push_back (state.getPreset (n));

                edited = before[(size_t) editedPreset];
                edited.name = "Edited Five";
                std::swap (edited.grid[0], edited.grid[1]);
                ASSERT_TRUE (edited != before[(size_t) editedPreset]);
                ASSERT_TRUE (edited != before[(size_t) panelPreset]);
            }

            for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                state.setPreset (n, before[(size_t) n]);

            state.setCurrentPreset (editedPreset);
            state.setCurrentContents (edited);

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = quick ? std::make_unique<QuickOstra> (services) : std::make_unique<OstraWithIdentity> (services);

            PresetBlockList list;
            list.setPresetNumber (editedPreset);
            list.setPresetName ("Edited Five");
            manager->storePolledBlockList (list);

            unit->clearLog();
        }

        /** Presses Save and ticks as the main window's timer does until the operation has ended. */
        PresetStateMachine& save()
        {
            manager->requestSavePreset (editedPreset);
            auto& operation = manager->getOperation (OperationId::savePreset);
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              {
                                                  manager->processReplies();
                                                  manager->deliverPendingEvent();
                                                  manager->runHeadOperation();
                                                  manager->deliverPendingEvent();
                                                  return operation.active == 0;
                                              },
                                              operationTimeoutMs));
            return operation;
        }

        ScopedOstraWireModel wireModel;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::vector<Preset> before;
        Preset edited;
    };
} // namespace

TEST_F (SaveUnderPresetChange, aPresetChangeAtAnyRequestOfASaveLeavesTheSlotEditedOrAsItWasAndIsNeverDoneSilently)
{
    prepare();
    ASSERT_FALSE (HasFatalFailure());
    auto& untouched = save();
    ASSERT_EQ (untouched.status, (uint32_t) KelStateMachine::done);
    ASSERT_TRUE (unit->getState().getPreset (editedPreset) == edited);
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    ASSERT_FALSE (steps.empty());

    int seenAsItWas = 0;
    int writesOvertaken = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        prepare();
        unit->changePresetOnRequest (step.target, panelPreset);

        const auto& operation = save();
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        const auto& state = unit->getState();
        const auto slot = state.getPreset (editedPreset);
        const bool written = slot == edited;
        EXPECT_TRUE (written || slot == before[(size_t) editedPreset]) << "the slot holds neither the edits nor what it held";

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n != editedPreset)
            {
                EXPECT_TRUE (state.getPreset (n) == before[(size_t) n]) << "preset " << n;
            }

        // A change as the edits go into the slot cannot reach them: the image names its slot.
        if (step.target.function == SysExCodec::functionPresetHeader || step.target.function == SysExCodec::functionPresetData || step.target.function == SysExCodec::functionPresetEnd)
        {
            ++writesOvertaken;
            EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done) << "a change during the slot's write stopped the save";
        }

        if (operation.status == KelStateMachine::done)
        {
            EXPECT_TRUE (written) << "done, but the slot does not hold the edits";
            EXPECT_TRUE (dialogs.messageBoxes.empty());
            continue;
        }

        EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << "a save that did not store the edits says so";
        EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Save Preset Error: ")) << dialogs.messageBoxes[0].text;

        if (dialogs.messageBoxes[0].text.contains (": as it was"))
            ++seenAsItWas;
    }

    // The changes before the edits were read are seen, and the player told the slot is as it was;
    // the write itself was among the requests the change arrived with.
    EXPECT_GE (seenAsItWas, 1);
    EXPECT_GE (writesOvertaken, 1);
}

TEST_F (SaveUnderPresetChange, onAUnitThatLosesATenthOfItsAnswersASaveAsksAgainForWhatWasLostAndNeverBlamesTheFrontPanel)
{
    // Every answer (each part of a dump, each acceptance of an uploaded message) is lost with one
    // chance in ten, drawn from the seeded generator: the same losses on every run.
    constexpr int saves = 12;
    int done = 0;
    engine->getMultiMessageSender().setDefaultTimeoutMs (QuickOstra::quickTimeoutMs);

    for (int i = 0; i < saves; ++i)
    {
        SCOPED_TRACE ("save " + std::to_string (i));
        prepare (true);
        ASSERT_FALSE (HasFatalFailure());
        unit->setFaultSeed (2000 + i);
        unit->setDropFraction (0.1);
        const auto& operation = save();
        unit->setDropFraction (0.0);
        ASSERT_TRUE (unit->waitUntilIdle (30000));

        const auto slot = unit->getState().getPreset (editedPreset);
        EXPECT_TRUE (slot == edited || slot == before[(size_t) editedPreset]) << "the slot holds neither the edits nor what it held";

        if (operation.status == KelStateMachine::done)
        {
            ++done;
            EXPECT_TRUE (slot == edited) << "done, but the slot does not hold the edits";
            continue;
        }

        // Nobody turned the front panel: a save that did not finish says what it met, never that.
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        const auto& text = dialogs.messageBoxes[0].text;
        EXPECT_FALSE (text.contains ("changed on the unit")) << text;
        EXPECT_TRUE (text.contains ("Preset 5: ")) << text;
    }

    EXPECT_GE (done, saves - 1) << "a lost part of a dump or a lost acceptance is asked for again";
}
