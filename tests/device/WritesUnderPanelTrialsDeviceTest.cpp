/*
 * Runs four kinds of write against a simulated unit whose panel changes preset during the write,
 * and checks slots and reported results afterwards. Each fixture has one function that starts the
 * unit, builds the objects the write needs, runs it with or without the panel change, reads the
 * result and stops the unit. Its test calls that once undisturbed, to learn the length and the
 * contents to expect, then once for each offset from the same prepared state. The objects borrow
 * the engine's pointer, so the disconnect overrides destroy them before the base class
 * disconnects.
 */
#include "app/StoppableUnit.h"
#include "comm/MidiProcessing.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceManagerThread.h"
#include "device/DeviceOperationTable.h"
#include "device/OstraDeviceManager.h"
#include "files/PresetCabBundleFile.h"
#include "librarian/VarnManageThread.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/PanelTrials.h"
#include "device/SimulatedJobFixture.h"
#include "files/BundleImportTestSupport.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

/*
    Each write against ostra-sim as its own process while the player turns the unit's front panel
    to another preset at a moment of the clock's choosing: trials spread over the write's own
    length, from just before it starts to just after it ends. Where the change lands is left to the
    machine, so these check nothing about time, only the rule that holds at every moment: each
    slot ends holding what was written or what it held before, and a write that did not happen is
    never reported done without a word. The request-by-request walks of the same writes are in the
    in-process tests; these show the rule also holds with the real socket and scheduling between.
*/

namespace
{
    //==============================================================================
    /** Save of the player's edits through the device manager's operation and step runner. */
    class SaveTrials : public WritesUnderPanelTrials
    {
    protected:
        static constexpr int editedPreset = 5;

        // The manager holds a plain pointer to the engine, so it goes first. The other fixtures
        // keep the same order with their own objects.
        void disconnect() override
        {
            manager.reset();
            WritesUnderPanelTrials::disconnect();
        }

        /** Saves with the panel change at offsetMs (none when absent); the operation's status. */
        uint32_t save (const SimulatedUnitState& prepared, std::optional<double> offsetMs, SimulatedUnitState& after)
        {
            // The test expects exactly one box after a failed save, so boxes from earlier runs
            // must be gone.
            dialogs.messageBoxes.clear();

            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // by hand and the function leaves early.
            if (! start (prepared))
            {
                ADD_FAILURE() << "the unit did not start";
                return 0;
            }

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<OstraWithIdentity> (services);

            // A new manager has not polled the unit yet. This list tells it that preset 5 is the
            // current one and which name the edited contents carry.
            PresetBlockList list;
            list.setPresetNumber (editedPreset);
            list.setPresetName (prepared.getCurrentContents().name);
            manager->storePolledBlockList (list);

            // The reference belongs to the manager made above, and each call of save makes a new
            // one. It must not be kept beyond this run.
            auto& operation = manager->getOperation (OperationId::savePreset);
            const auto write = [&]
            {
                // The request is made inside the callback, so the offset is counted from about the
                // moment the player would press Save, and an early change can come before the
                // first request.
                manager->requestSavePreset (editedPreset);
                EXPECT_TRUE (runMessageLoopUntil ([&]
                                                  {
                                                      // One turn of the device model: take in the replies,
                                                      // hand on the event, let the operation step, then
                                                      // hand on what that step raised without waiting for
                                                      // the next turn. The wait ends when the operation is
                                                      // no longer active, whether it succeeded or not.
                                                      manager->processReplies();
                                                      manager->deliverPendingEvent();
                                                      manager->runHeadOperation();
                                                      manager->deliverPendingEvent();
                                                      return operation.active == 0;
                                                  },
                                                  operationTimeoutMs));
            };

            if (offsetMs.has_value())
                EXPECT_TRUE (runWithPanelChange (*offsetMs, write));
            else
                write();

            // Copied before the unit is stopped, because disconnect destroys the manager the
            // operation came from.
            const auto status = operation.status;
            EXPECT_TRUE (stop (after));
            return status;
        }

        std::unique_ptr<OstraWithIdentity> manager;
    };

    //==============================================================================
    /** Runs the batch edit's job on the test's thread, as its own thread would. */
    class BatchThread : public DeviceManagerThread
    {
    public:
        using DeviceManagerThread::batchSetParameter;
        using DeviceManagerThread::DeviceManagerThread;
    };

    /** The batch edit over two presets: a reverb parameter set in every channel, each preset stored. */
    class BatchTrials : public WritesUnderPanelTrials
    {
    protected:
        static constexpr int64_t unitSeed = 31; // its presets 5 and 7 hold a reverb
        static constexpr uint32_t reverbBlock = 66;
        static constexpr uint32_t allChannels = 0xFFFFFFFFu;

        void disconnect() override
        {
            thread.reset();
            WritesUnderPanelTrials::disconnect();
        }

        // Finds the lowest id that has a shape for the reverb block but no definition. The search
        // starts at 1, so 0 is free to mean that there is none, and runBatch checks for it.
        static uint32_t findPlainParameter()
        {
            for (uint32_t id = 1; id < 20000; ++id)
                if (const auto shape = SimulatedParameters::findShape (reverbBlock, id); shape.has_value() && ! shape->hasDefinition)
                    return id;

            return 0;
        }

        /** Runs the batch with the panel change at offsetMs (none when absent); how many presets it counted done. */
        int runBatch (const SimulatedUnitState& prepared, std::optional<double> offsetMs, SimulatedUnitState& after, bool& failed)
        {
            if (! start (prepared))
            {
                ADD_FAILURE() << "the unit did not start";
                return 0;
            }

            // No device model is involved here, so the services and the unit's model, which it
            // would otherwise supply, are filled in by hand.
            DeviceManagerThread::Services services;
            services.engine = engine.get();
            services.presetImages = &TestPresetImages::get();
            DeviceInformation information;
            information.model = SysExCodec::modelOstra;
            thread = std::make_unique<BatchThread> (juce::String(), information, services);

            const auto paramId = findPlainParameter();
            EXPECT_NE (paramId, 0u);
            const auto write = [&]
            {
                // The job takes no arguments of its own, so they must be stored first.
                // batchSetParameter is called directly and the thread is never started. It returns
                // when the batch has ended, so no wait is needed.
                thread->setUpdateArguments (targets, allChannels, { (uint16_t) reverbBlock, (uint16_t) paramId, SimulatedParameters::requestSetValue, 9.0f });
                thread->batchSetParameter();
            };

            if (offsetMs.has_value())
                EXPECT_TRUE (runWithPanelChange (*offsetMs, write));
            else
                write();

            // Both results are read while the thread object still exists, as disconnect destroys
            // it. failed is written only here, so after a unit that did not start it keeps the
            // caller's value.
            failed = thread->hasJobFailed();
            const auto done = (int) thread->getNumBatchPresetsDone();
            EXPECT_TRUE (stop (after));
            return done;
        }

        // The order matters to the test, which takes a count of done presets to mean the first
        // ones in this list.
        const juce::Array<int32_t> targets { 5, 7 };
        std::unique_ptr<BatchThread> thread;
    };

    //==============================================================================
    /** The librarian's write job: four presets into slots 490 to 493, two of them under new names. */
    class LibrarianTrials : public WritesUnderPanelTrials
    {
    protected:
        void disconnect() override
        {
            // The thread is still empty when no job was made. Otherwise it must have ended before
            // it is destroyed, and it goes before the manager because it holds the manager's
            // pointer.
            if (thread != nullptr)
            {
                EXPECT_TRUE (thread->stopAndWait());
            }

            thread.reset();
            manager.reset();
            WritesUnderPanelTrials::disconnect();
        }

        VarnManageThread& makeThread (int code)
        {
            // The manager is made once for each connection and shared by the jobs on it.
            // disconnect clears it, so the next connection gets one with the new engine.
            if (manager == nullptr)
            {
                CorvaDeviceManager::Services services;
                services.engine = engine.get();
                services.effectManager = &effects;
                manager = std::make_unique<OstraWithIdentity> (services);
            }

            // An earlier job must have ended before its thread is replaced. The reference returned
            // by the earlier call is dead from then on.
            if (thread != nullptr)
            {
                EXPECT_TRUE (thread->stopAndWait());
            }

            VarnManageThread::Services services;
            services.midi = engine.get();
            services.deviceManager = manager.get();
            services.effectManager = &effects;
            thread = std::make_unique<VarnManageThread> (manager->getDeviceInformation(), services);
            thread->setJobCode (code);
            return *thread;
        }

        bool runToEnd()
        {
            // When the thread does not start, the second half is not evaluated, so the failure
            // shows at once and not after the whole time-out.
            return thread->startThread() && runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, operationTimeoutMs);
        }

        /** The dumps of presets 0 to 3 as the unit gives them. */
        std::map<int, juce::MemoryBlock> readSources()
        {
            auto& job = makeThread (VarnManageThread::jobReadPresets);

            for (int n = 0; n < 4; ++n)
                job.addJobItem (n, n);

            EXPECT_TRUE (runToEnd());
            std::map<int, juce::MemoryBlock> dumps;

            // Only items that were read in full are kept, so a failed read shows as a smaller map,
            // which the test checks. The data is copied out because the job's items go with the
            // thread.
            for (int i = 0; i < job.getNumJobItems(); ++i)
                if (const auto* item = job.getJobItem (i); item->done)
                    dumps[item->number] = item->data;

            return dumps;
        }

        /** Writes the sources with the panel change at offsetMs (none when absent); the slots the job counted done. */
        std::vector<int> write (const SimulatedUnitState& prepared, const std::map<int, juce::MemoryBlock>& sources,
                                std::optional<double> offsetMs, SimulatedUnitState& after)
        {
            std::vector<int> done;

            if (! start (prepared))
            {
                ADD_FAILURE() << "the unit did not start";
                return done;
            }

            auto& job = makeThread (VarnManageThread::jobWritePresets);

            // Even items carry a new name and odd ones none: source 0 goes to slot 490 with 1 and
            // "Renamed 490", source 1 to slot 491 with 0 and an empty name. sources.at throws on a
            // missing source, so all four must have been read beforehand.
            for (int i = 0; i < 4; ++i)
                job.addJobItem (i, 490 + i, sources.at (i), i % 2 == 0 ? 1 : 0, i % 2 == 0 ? "Renamed " + juce::String (490 + i) : juce::String());

            const auto run = [&] { EXPECT_TRUE (runToEnd()); };

            if (offsetMs.has_value())
                EXPECT_TRUE (runWithPanelChange (*offsetMs, run));
            else
                run();

            // The slots are collected before stop, as job refers to a thread that disconnect
            // destroys.
            for (int i = 0; i < job.getNumJobItems(); ++i)
                if (job.getJobItem (i)->done)
                    done.push_back (job.getJobItem (i)->number);

            EXPECT_TRUE (stop (after));
            return done;
        }

        // Members are destroyed from the last to the first: the thread, then the manager it points
        // to, then the effects both use.
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        std::unique_ptr<VarnManageThread> thread;
    };

    //==============================================================================
    /** Import of a preset and cabinet bundle into preset 37 and a user cabinet slot, through the import dialog. */
    class BundleTrials : public WritesUnderPanelTrials
    {
    protected:
        static constexpr int cabBlock = 62;
        static constexpr int bankParam = 0; // the Cab's first slot: bank, then number
        static constexpr int numberParam = 4;
        static constexpr int userBank = SimulatedCabinets::userBank;
        static constexpr int targetPreset = 37;

        void SetUp() override
        {
            // The current model is shared by the whole process and connect changes it. It is saved
            // here so that tests running later in the same process find the value they expect.
            savedModel = SysExCodec::currentModel.load();
            WritesUnderPanelTrials::SetUp();
        }

        void TearDown() override
        {
            // The base class tears down first, so whatever still runs during that time sees the
            // model it was started with. The old value comes back only afterwards.
            WritesUnderPanelTrials::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        void disconnect() override
        {
            // The dialog works on the manager, so it has to go before it.
            dialog.reset();
            manager.reset();
            WritesUnderPanelTrials::disconnect();
        }

        /** Starts the unit and makes the device model with its bundle worker, and the import dialog over it. */
        bool connect (const SimulatedUnitState& prepared)
        {
            if (! start (prepared))
                return false;

            // Set before the device model and the dialog are made, so that whatever they encode or
            // read from the start is for this unit's model.
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            manager = makeDeviceModelWithBundleWorker (*engine, effects, settings);
            dialog = makeImportDialog (*manager, settings, picker);
            return true;
        }

        bool runUntilEnded (PresetStateMachine& operation) { return runUntilOperationEnded (*manager, operation, operationTimeoutMs); }

        /** Imports the bundle with the panel change at offsetMs (none when absent); the operation's status. */
        uint32_t import (const SimulatedUnitState& prepared, const PresetCabBundleData& bundle, int targetCab,
                         std::optional<double> offsetMs, SimulatedUnitState& after)
        {
            // The test looks for a box after a failed import, and one left from an earlier run
            // would pass for it.
            dialogs.messageBoxes.clear();

            if (! connect (prepared))
            {
                ADD_FAILURE() << "the unit did not start";
                return 0;
            }

            auto& operation = manager->getOperation (OperationId::importPresetBundle);
            const auto write = [&]
            {
                dialog->setBundle (bundle);
                // The bundle must show exactly two rows, the preset and its cabinet, because the
                // key presses below address them by position.
                EXPECT_EQ (dialog->getModel().getNumRows(), 2);
                // Return on a row opens the picker and answer plays the player's choice. Row 0
                // gets the preset's number, and row 1 gets bank and slot in one number, userBank *
                // 1024 + targetCab.
                dialog->getModel().returnKeyPressed (0);
                picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
                dialog->getModel().returnKeyPressed (1);
                picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (userBank * 1024 + targetCab) });
                dialog->importClicked();
                // An import that never started would end the wait below at once and leave a status
                // that says nothing about this write.
                EXPECT_NE (operation.active, 0);
                EXPECT_TRUE (runUntilEnded (operation));
            };

            if (offsetMs.has_value())
                EXPECT_TRUE (runWithPanelChange (*offsetMs, write));
            else
                write();

            // As in the save, the status is taken before stop, while the manager is still there.
            const auto status = operation.status;
            EXPECT_TRUE (stop (after));
            return status;
        }

        // The file comes before the settings that are built on it. The dialog is declared after
        // the manager, settings and picker it refers to, so it is destroyed before them.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingNumberedPicker picker;
        std::unique_ptr<PresetCabBundleImport> dialog;
        uint8_t savedModel = 0;
    };
} // namespace

TEST_F (SaveTrials, aPanelChangeAtAnyMomentOfASaveLeavesTheSlotEditedOrAsItWasAndIsNeverDoneSilently)
{
    SimulatedUnitState prepared;
    auto edited = prepared.getPreset (editedPreset);
    edited.name = "Edited Five";
    // Two grid cells change places, so the edit differs in the preset's contents and not just in
    // its name.
    std::swap (edited.grid[0], edited.grid[1]);
    prepared.setCurrentPreset (editedPreset);
    prepared.setCurrentContents (edited);
    SimulatedUnitState before;
    throughStateFile (prepared, before);
    // If edits and stored preset were equal, each trial would pass whether or not the save
    // happened.
    ASSERT_TRUE (before.getCurrentContents() != before.getPreset (editedPreset));

    SimulatedUnitState after;
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (save (prepared, std::nullopt, after), (uint32_t) KelStateMachine::done);
    const auto untouchedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
    const auto written = after.getPreset (editedPreset);
    // The expected contents come from the untouched run, but they are first checked against the
    // edits, so a save that stores something else fails here and not unnoticed in all trials
    // alike.
    ASSERT_TRUE (written == before.getCurrentContents());

    for (const auto offset : offsetsOver (untouchedMs))
    {
        SCOPED_TRACE ("panel change " + std::to_string ((int) offset) + " ms into the save");
        // save starts the unit from prepared again, so no trial sees what the one before it left
        // behind.
        const auto status = save (prepared, offset, after);
        const auto slot = after.getPreset (editedPreset);
        // Checked before the status is looked at: a half-written slot is wrong however the save
        // was reported.
        EXPECT_TRUE (slot == written || slot == before.getPreset (editedPreset)) << "the slot holds neither the edits nor what it held";
        expectOthersUntouched (after, before, { editedPreset });

        if (status == KelStateMachine::done)
        {
            EXPECT_TRUE (slot == written) << "done, but the slot does not hold the edits";
            continue;
        }

        // An operation that has ended and is not done must have failed, and the player must have
        // seen one box with the save's own wording. A different status or a second box fails the
        // trial.
        EXPECT_EQ (status, (uint32_t) KelStateMachine::failed);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << "a save that did not store the edits says so";
        EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Save Preset Error: ")) << dialogs.messageBoxes[0].text;
    }
}

TEST_F (BatchTrials, aPanelChangeAtAnyMomentOfABatchEditLeavesEachSlotChangedOrAsItWasAndIsNeverDoneSilently)
{
    SimulatedUnitState prepared (unitSeed);
    // The unit stands on preset 40, which is not among the targets, so the batch has to work on
    // presets other than the one the player has up.
    prepared.setCurrentPreset (40);
    SimulatedUnitState before;
    throughStateFile (prepared, before);

    SimulatedUnitState after;
    // Starts as true so that the check after the untouched run proves the batch reported its
    // success.
    bool failed = true;
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (runBatch (prepared, std::nullopt, after, failed), targets.size());
    ASSERT_FALSE (failed);
    const auto untouchedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;

    std::map<int, Preset> written;

    for (const auto preset : targets)
    {
        written[preset] = after.getPreset (preset);
        // The batch must really change both presets. If the parameter already had the new value, a
        // skipped preset would look like a finished one.
        ASSERT_TRUE (written[preset] != before.getPreset (preset)) << preset;
    }

    for (const auto offset : offsetsOver (untouchedMs))
    {
        SCOPED_TRACE ("panel change " + std::to_string ((int) offset) + " ms into the batch");
        const auto done = runBatch (prepared, offset, after, failed);

        for (int i = 0; i < targets.size(); ++i)
        {
            const auto preset = targets[i];
            const auto slot = after.getPreset (preset);
            EXPECT_TRUE (slot == written[preset] || slot == before.getPreset (preset)) << "preset " << preset << " holds neither";

            // done is a count, not a list. With a count of 1, preset 5 must hold the change, while
            // preset 7 may hold either state, since the batch can be stopped after storing a
            // preset but before counting it.
            if (i < done)
            {
                EXPECT_TRUE (slot == written[preset]) << "preset " << preset << " counted as done";
            }
        }

        expectOthersUntouched (after, before, { targets[0], targets[1] });
        // A batch may fall short only if it also says that it failed. A count of 1 with failed
        // false is the silent loss this looks for.
        EXPECT_TRUE (failed || done == targets.size()) << "a batch cut short is no success";
    }
}

TEST_F (LibrarianTrials, aPanelChangeAtAnyMomentOfTheWriteJobLeavesEverySlotWrittenOrAsItWasAndDoneMeansWritten)
{
    SimulatedUnitState prepared;
    prepared.setCurrentPreset (40);
    SimulatedUnitState before;
    throughStateFile (prepared, before);

    // The sources are read on a connection of their own, which is stopped before the trials. write
    // starts a unit itself, and the panel changes must not reach this reading.
    ASSERT_TRUE (start (prepared));
    const auto sources = readSources();
    ASSERT_EQ (sources.size(), 4u);
    SimulatedUnitState after;
    ASSERT_TRUE (stop (after));

    // The clock starts after the sources are read, so their reading adds nothing to the span over
    // which the offsets are spread.
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto allDone = write (prepared, sources, std::nullopt, after);
    const auto untouchedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
    ASSERT_EQ (allDone.size(), 4u);

    std::map<int, Preset> written;

    for (const auto slot : allDone)
    {
        written[slot] = after.getPreset (slot);
        // Each slot must change in the untouched run, otherwise "written" and "as it was" could
        // not be told apart for it.
        ASSERT_TRUE (written[slot] != before.getPreset (slot)) << slot;
    }

    for (const auto offset : offsetsOver (untouchedMs))
    {
        SCOPED_TRACE ("panel change " + std::to_string ((int) offset) + " ms into the job");
        const auto done = write (prepared, sources, offset, after);

        // All four slots are checked in each trial, including those the job did not count as done.
        // These may hold either state, but nothing else.
        for (const auto& [number, preset] : written)
        {
            const auto slot = after.getPreset (number);
            EXPECT_TRUE (slot == preset || slot == before.getPreset (number)) << "slot " << number << " holds neither";

            // Done is a promise for that one slot, so a job cut short after two slots is held to
            // those two only.
            if (std::find (done.begin(), done.end(), number) != done.end())
            {
                EXPECT_TRUE (slot == preset) << "slot " << number << " marked done";
            }
        }

        // The four slots of the untouched run are the only ones allowed to differ, even in a trial
        // where fewer of them were written.
        expectOthersUntouched (after, before, allDone);
    }
}

TEST_F (BundleTrials, aPanelChangeAtAnyMomentOfAnImportLeavesTheSlotImportedOrAsItWasAndIsNeverDoneSilently)
{
    // The unit's preset 3 holds one cabinet block on a user cabinet; exported, then imported into
    // preset 37 and another user slot.
    SimulatedUnitState prepared;
    int sourceCab = 0;

    // An empty result means that the slot holds no cabinet, so this stops at the first user slot
    // with one. The prepared unit must have at least one, or the loop would not end.
    while (userCabinetWords (prepared, sourceCab).empty())
        ++sourceCab;

    // Far enough from the source to be a different slot: a source of 0 gives target 600. The
    // imported cabinet can then be compared with the source, which stays where it is.
    const int targetCab = sourceCab + 600;
    prepared.setCurrentPreset (3);

    // The grid is emptied first so that the cabinet block set next is the only block, and the
    // bundle has one cabinet to offer. That gives the two rows import counts on.
    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        prepared.setGridCell (cell, {});

    prepared.setGridCell (0, { (uint16_t) cabBlock, 0 });
    prepared.setParameter (cabBlock, 0, bankParam, (float) userBank);
    prepared.setParameter (cabBlock, 0, numberParam, (float) sourceCab);
    SimulatedUnitState before;
    throughStateFile (prepared, before);

    // This first connection only makes the export. It is stopped below, and import connects anew
    // for each run.
    ASSERT_TRUE (connect (prepared));
    auto& exportOperation = manager->getOperation (OperationId::exportPresetBundle);
    ASSERT_TRUE (manager->queueOperation (&exportOperation));
    ASSERT_TRUE (runUntilEnded (exportOperation));
    ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);
    // The bundle goes through a real file and back, so the trials import what a player's file
    // would give, not the record in memory. The temporary file is deleted when the test ends.
    const juce::TemporaryFile file (".kelBundle");
    ASSERT_TRUE (PresetCabBundleFile::writeBundle (manager->getBundleRecord(), file.getFile()).wasOk());
    PresetCabBundleData bundle;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());
    SimulatedUnitState after;
    ASSERT_TRUE (stop (after));

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (import (prepared, bundle, targetCab, std::nullopt, after), (uint32_t) KelStateMachine::done);
    const auto untouchedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
    const auto imported = after.getPreset (targetPreset);
    // The import must visibly change preset 37, or the trials could not tell an import from none.
    ASSERT_TRUE (imported != before.getPreset (targetPreset));
    // Both expected states are taken from the unit before the import: the target slot's own
    // contents, and the source cabinet that the import should put there.
    const auto cabBefore = userCabinetWords (before, targetCab);
    const auto cabImported = userCabinetWords (before, sourceCab);

    for (const auto offset : offsetsOver (untouchedMs))
    {
        SCOPED_TRACE ("panel change " + std::to_string ((int) offset) + " ms into the import");
        const auto status = import (prepared, bundle, targetCab, offset, after);
        const auto slot = after.getPreset (targetPreset);
        EXPECT_TRUE (slot == imported || slot == before.getPreset (targetPreset)) << "the slot holds neither";
        expectOthersUntouched (after, before, { targetPreset });

        // The cabinet is judged apart from the preset, as the import stores two things and can be
        // cut off between them. A failed import may leave the new cabinet beside the old preset,
        // but not a mixture within either.
        const auto cabNow = userCabinetWords (after, targetCab);
        EXPECT_TRUE (cabNow == cabBefore || cabNow == cabImported);

        if (status == KelStateMachine::done)
        {
            EXPECT_TRUE (slot == imported) << "done, but the slot does not hold the bundle's preset";
            continue;
        }

        EXPECT_EQ (status, (uint32_t) KelStateMachine::failed);
        // An import that failed must have shown at least one box. Unlike the save's test, neither
        // the number of boxes nor their wording is fixed here.
        EXPECT_FALSE (dialogs.messageBoxes.empty()) << "an import that did not store the preset says so";
    }
}
