/*
 * Repeats one write to a simulated unit, disturbing it at a different moment each time, and checks
 * that every target slot ends in one of two known states. runTrials drives it: an untouched run
 * gives the write's length and result, then each trial restarts the unit from the same prepared
 * state, runs the write while commands are sent, and compares what the stopped unit holds. The
 * tests supply the prepared state, the targets and two callbacks, for the write and for the
 * commands. Each write builds its own device model and answers with a Told whose heard entries
 * follow the order of the targets.
 */
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/DeviceOperationTable.h"
#include "files/CabIRProcessor.h"
#include "librarian/OstraVarnManageThread.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetDumps.h"

#include "device/PanelTrials.h"
#include "device/WritePathFaults.h"
#include "layout/ShippedLayouts.h"

#include <gtest/gtest.h>

#include <cmath>

// The timing trials of the writes beside Save, the batch edit, the librarian's SAVE and the bundle
// import (WritesUnderPanelTrialsDeviceTest): Save a Copy and the amp jobs under the front panel,
// Save under the panel and then an unplug, and the writes of whole images under an unplug, each
// against ostra-sim as its own process, at moments of the clock's choosing.

namespace
{
    using WritePathFaults::Heard;
    using WritePathFaults::SlotContents;
    using WritePathFaults::Target;
    using WritePathFaults::Told;

    constexpr int amp1 = 58;
    // The amp update test reads the amp's type from this parameter and starts its search at the id
    // after it, so the type itself is never altered.
    constexpr int typeParameter = 10;

    /** The trials' time-outs: short enough that an unplug costs little, long enough for a process on a busy machine. */
    constexpr uint32_t trialRequestTimeoutMs = 1000;
    // Used three times over: for the device model's threads, for the engine's multi-message sender
    // and as the librarian's transfer time-out. An unplugged unit never answers, so each wait that
    // is left runs to its full length.
    constexpr uint32_t trialDumpTimeoutMs = 1500;

    /** The device model with the trials' time-outs for its jobs. */
    class TrialDeviceModel : public OstraWithIdentity
    {
    public:
        using OstraWithIdentity::OstraWithIdentity;

        std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& information, const juce::String& name) override
        {
            // The base class still makes the thread. Only the time-outs differ, and they are set
            // before the caller gets the thread, so no request goes out with the defaults.
            auto thread = OstraWithIdentity::createDeviceManagerThread (information, name);
            thread->setRequestTimeout (trialRequestTimeoutMs);
            thread->setDumpTimeout (trialDumpTimeoutMs);
            return thread;
        }
    };

    class FaultTrials : public WritesUnderPanelTrials
    {
    protected:
        using Commands = std::vector<std::pair<double, juce::String>>;

        /** The unplug as the control socket asks for it. */
        static juce::String unplug() { return "fault vanish 0"; }
        static juce::String turnPanel() { return "preset " + juce::String (panelPreset); }

        /**
            Runs the write once untouched, then numTrials times with the commands made for each
            moment, each on the prepared unit: every target holds what the untouched write left or
            what it held, a done write wrote it, and one that is not done says of each target what
            it holds.
        */
        void runTrials (const SimulatedUnitState& prepared, const std::vector<Target>& targets, const std::function<Told()>& write,
                        const std::function<Commands (double offsetMs, double untouchedMs)>& commandsAt, bool changesTargets = true)
        {
            // Comparisons use this copy, made by throughStateFile, and not prepared itself, which
            // only serves to start the unit. That way both sides of each comparison are states
            // that were read back.
            SimulatedUnitState before, after;
            throughStateFile (prepared, before);

            // An ASSERT in here leaves runTrials only. A test that calls runTrials twice still
            // goes on to its second call.
            ASSERT_TRUE (start (prepared));
            dialogs.messageBoxes.clear();
            // Only the write is timed. Starting and stopping the unit stay outside, so the offsets
            // made from this length fall around the write itself.
            const auto startedAt = juce::Time::getMillisecondCounterHiRes();
            const auto untouched = write();
            const auto untouchedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
            ASSERT_TRUE (untouched.done) << untouched.words;
            ASSERT_TRUE (stop (after));

            // Both lists run parallel to targets: was[t] and meant[t] belong to targets[t].
            std::vector<SlotContents> was, meant;
            std::vector<int> presets;

            for (const auto& target : targets)
            {
                was.push_back (WritePathFaults::contentsOf (before, target));
                meant.push_back (WritePathFaults::contentsOf (after, target));
                // If the untouched write left a slot as it was, the two allowed outcomes would be
                // the same and the trials could not tell a write from none. A caller whose write
                // may change nothing passes false for changesTargets.
                ASSERT_TRUE (meant.back() != was.back() || ! changesTargets) << target.place;

                // The list holds preset numbers only, for expectOthersUntouched below. With
                // cabinet targets alone it stays empty, so no preset is exempt from that check.
                if (! target.cabinet)
                    presets.push_back (target.number);
            }

            for (const auto offset : offsetsOver (untouchedMs))
            {
                SCOPED_TRACE ("trial at " + std::to_string ((int) offset) + " ms into the write");
                ASSERT_TRUE (start (prepared));
                // tell joins the text of all boxes it finds, so boxes left from the trial before
                // would be taken for words about this one.
                dialogs.messageBoxes.clear();
                Told told;
                // The callback returns nothing, so the write's answer comes out through the
                // captured told.
                runWithCommands (commandsAt (offset, untouchedMs), [&]
                                 { told = write(); });
                ASSERT_TRUE (stop (after));

                for (size_t t = 0; t < targets.size(); ++t)
                {
                    SCOPED_TRACE (targets[t].place.toStdString());
                    const auto now = WritePathFaults::contentsOf (after, targets[t]);
                    // The answer can hold fewer entries than there are targets, as when a
                    // librarian job has no items. A missing entry counts as silence, which fails
                    // below unless the write was done.
                    const auto heard = t < told.heard.size() ? told.heard[t] : Heard::nothing;
                    // This holds whatever the write reported: a mixture of old and new contents
                    // fails even when the player was told of trouble.
                    EXPECT_TRUE (now == meant[t] || now == was[t]) << "the slot holds neither what was written nor what it held";

                    if (told.done)
                    {
                        // A done write needs no words, so the checks on what was heard are skipped
                        // for this target.
                        EXPECT_TRUE (now == meant[t]) << "done, but the slot does not hold what was written";
                        continue;
                    }

                    EXPECT_NE (heard, Heard::nothing) << "not done, and nothing said of the slot:\n"
                                                      << told.words;
                    // Each of these two lines is an "if heard, then it must be so". Suppose the
                    // player heard "written" but the slot holds the old contents: both halves of
                    // the first line are false and it fails. Heard::unknown passes both, as it
                    // promises neither state.
                    EXPECT_TRUE (heard != Heard::written || now == meant[t]) << told.words;
                    EXPECT_TRUE (heard != Heard::asItWas || now == was[t]) << told.words;
                }

                expectOthersUntouched (after, before, presets);
            }
        }

        /** What the player was shown of each target once an operation of the device model ended. */
        Told tell (const PresetStateMachine& operation, const std::vector<Target>& targets)
        {
            Told told;
            told.done = operation.status == KelStateMachine::done;

            // The words of all boxes are joined first, and each target is then looked up by its
            // place. A target's place must therefore be spelled as the messages spell it, such as
            // "Preset 20" or "IR U:0021".
            for (const auto& box : dialogs.messageBoxes)
                told.words << box.text << "\n";

            for (const auto& target : targets)
                told.heard.push_back (WritePathFaults::hearIn (told.words, target.place));

            return told;
        }

        // Call it only after start, as it takes the engine's pointer and sets a time-out on it.
        // The model borrows engine and effects and owns neither.
        std::unique_ptr<OstraWithIdentity> makeModel()
        {
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            engine->getMultiMessageSender().setDefaultTimeoutMs (trialDumpTimeoutMs);
            return std::make_unique<TrialDeviceModel> (services);
        }

        /** Ticks the device model as the main window does until the operation has ended. */
        static bool runOperation (CorvaDeviceManager& model, PresetStateMachine& operation)
        {
            return WritePathFaults::runOperation (model, operation);
        }

        /** Runs a librarian job to its end; what its items say. */
        Told runLibrarianJob (VarnManageThread& thread)
        {
            // The time-outs are set before the thread starts, so they hold from its first request.
            thread.setRequestTimeout (trialRequestTimeoutMs);
            thread.setTransferTimeout (trialDumpTimeoutMs);
            EXPECT_TRUE (thread.startThread());
            // The message loop keeps turning while the job runs, and operationTimeoutMs bounds the
            // wait. The items are read only after stopAndWait, when the job's thread no longer
            // changes them.
            EXPECT_TRUE (runMessageLoopUntil ([&thread]
                                              { return ! thread.isThreadRunning(); },
                                              operationTimeoutMs));
            EXPECT_TRUE (thread.stopAndWait());

            Told told;
            // A job without items is not done, and one unfinished item is enough to make the whole
            // job not done: items of true, false and true give false.
            told.done = thread.getNumJobItems() > 0;

            for (int i = 0; i < thread.getNumJobItems(); ++i)
            {
                const auto* item = thread.getJobItem (i);
                told.done = told.done && item->done;
                // What was heard comes from the item's outcome, not from a search of the words. An
                // outcome that is neither written nor unknown counts as a claim that the slot is
                // as it was, which runTrials then holds it to. Entries follow the order of the
                // items, so the items must be added in the order of the targets.
                told.heard.push_back (item->outcome.kind == SlotOutcome::written   ? Heard::written
                                      : item->outcome.kind == SlotOutcome::unknown ? Heard::unknown
                                                                                   : Heard::asItWas);
                told.words << item->outcome.describe (juce::String (item->number)) << "\n";
            }

            return told;
        }

        // The thread gets plain pointers to the engine, the model and the fixture's members. The
        // model must outlive the thread, which is why callers declare the model first.
        VarnManageThread::Services librarianServices (CorvaDeviceManager& model)
        {
            VarnManageThread::Services services;
            services.midi = engine.get();
            services.settings = &settings;
            services.deviceManager = &model;
            services.effectManager = &effects;
            services.layoutManager = &layouts;
            return services;
        }

        /** The unit on preset 5, its edit buffer holding the player's edits. */
        static void withEditsOfFive (SimulatedUnitState& prepared)
        {
            // The edits go into a copy, so the stored preset 5 keeps its old contents and a save
            // that never happened can be told from one that did.
            auto edited = prepared.getPreset (5);
            edited.name = "Edited Five";
            std::swap (edited.grid[0], edited.grid[1]);
            prepared.setCurrentPreset (5);
            prepared.setCurrentContents (edited);
        }

        /** Save, or Save a Copy into copyTarget, of preset 5's edits. */
        Told save (int target, const std::vector<Target>& targets)
        {
            auto model = makeModel();
            PresetBlockList list;
            // Nothing has polled the unit in this new model, so the list a poll would bring is put
            // in by hand: preset 5, its name and the flag that it has edits.
            list.setPresetNumber (5);
            list.setPresetName ("Edited Five");
            list.setEditedFlag (1);
            model->storePolledBlockList (list);

            if (target == 5)
                model->requestSavePreset (5);
            else
                model->requestSavePreset (target, 5, true);

            // Both requests run as the same savePreset operation, so one wait and one reading of
            // the result serve them both.
            auto& operation = model->getOperation (OperationId::savePreset);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (operation, targets);
        }

        static juce::MemoryBlock someImpulseResponse (const juce::String& name)
        {
            IrEntry entry;
            CabIRProcessor::resetEntry (entry);
            entry.kind = IrEntry::kindWav;
            entry.ok = true;
            entry.name = name;
            entry.channels = 1;
            entry.fileLength = 2500;
            entry.left.assign (65536, 0.0);

            // A decaying pattern of four steps, silent before sample 10 and from 2500 on. The
            // factor (i % 4) - 1.5 runs through -1.5, -0.5, 0.5 and 1.5, so no value goes beyond
            // 0.6. Sample 10 gives exp (-0.04) * 0.5 * 0.4, about 0.19.
            for (int i = 10; i < entry.fileLength; ++i)
                entry.left[(size_t) i] = std::exp (-i / 250.0) * ((i % 4) - 1.5) * 0.4;

            juce::MemoryBlock image;
            CabIRProcessor processor;
            EXPECT_TRUE (processor.convertIr (&entry, CabIRProcessor::modeMinPhase, CabIRProcessor::formatZenRes, image));
            return image;
        }

        // Declared before settings, whose initialiser asks it for the file.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings{ settingsFile.getFile() };
        OstraEffectManager effects;
        RegisteredLayoutManager layouts;
    };

    using SaveTrialsBesideTheStore = FaultTrials;
    using AmpJobTrials = FaultTrials;
    using ImageWriteTrials = FaultTrials;
} // namespace

TEST_F (SaveTrialsBesideTheStore, aPanelChangeAtAnyMomentOfASaveACopyLeavesTheCopyWrittenOrAsItWasAndSaysWhich)
{
    SimulatedUnitState prepared;
    withEditsOfFive (prepared);
    const std::vector<Target> targets{ { false, 20, "Preset 20" } };
    runTrials (
        prepared, targets, [&]
        { return save (20, targets); },
        [] (double offset, double)
        { return Commands{ { offset, turnPanel() } }; });
}

TEST_F (SaveTrialsBesideTheStore, aPanelChangeAndThenAnUnplugAtAnyMomentOfASaveLeavesTheSlotSavedOrAsItWasAndSaysWhich)
{
    // The panel is turned, and a third of the save's length later the unit is unplugged.
    SimulatedUnitState prepared;
    withEditsOfFive (prepared);
    const std::vector<Target> targets{ { false, 5, "Preset 5" } };
    // With an untouched save of 300 ms and an offset of 60, the panel turns at 60 ms and the
    // unplug follows at 160 ms. In late trials the unplug can fall after the save has ended.
    runTrials (
        prepared, targets, [&]
        { return save (5, targets); },
        [] (double offset, double untouchedMs)
        { return Commands{ { offset, turnPanel() }, { offset + untouchedMs / 3, unplug() } }; });
}

TEST_F (AmpJobTrials, aPanelChangeAtAnyMomentOfTheAmpResetLeavesEveryPresetResetOrAsItWas)
{
    SimulatedUnitState prepared;
    prepared.setCurrentPreset (40);
    // The bare numbers match how runLibrarianJob describes its items, and their order is the order
    // in which the items are added below.
    const std::vector<Target> targets{ { false, 3, "3" }, { false, 4, "4" } };

    // The closing false allows a reset that leaves a preset equal to what it held. The trials
    // still catch contents that are neither.
    runTrials (
        prepared, targets,
        [&]
        {
            auto model = makeModel();
            auto thread = std::make_unique<OstraVarnManageThread> (model->getDeviceInformation(), librarianServices (*model));
            thread->setJobCode (VarnManageThread::jobModel);
            thread->addJobItem (0, 3);
            thread->addJobItem (1, 4);
            return runLibrarianJob (*thread);
        },
        [] (double offset, double)
        { return Commands{ { offset, turnPanel() } }; },
        false);
}

TEST_F (AmpJobTrials, aPanelChangeAtAnyMomentOfTheAmpUpdateLeavesThePresetUpdatedOrAsItWas)
{
    // The layouts must be loaded first, since the search below asks them which controls the amp's
    // page shows, and the job gets the same layout manager.
    ShippedLayouts::load (layouts);
    SimulatedUnitState prepared;
    prepared.setCurrentPreset (5);
    const auto type = prepared.getParameter (amp1, 0, typeParameter);

    // A parameter away from its default on every channel of AMP 1: the update resets it.
    for (int p = typeParameter + 1; p < 400; ++p)
    {
        const auto definition = SimulatedDefinitions::findDefinition (amp1, (uint32_t) p);

        // A parameter without a definition, or with a range below 1, is passed over: the value
        // must be able to stand clearly apart from the default.
        if (! definition.has_value() || definition->maxValue - definition->minValue < 1.0f)
            continue;

        bool onPage = false;

        for (const auto* control : VarnManageThread::findAmpPageControls (layouts, amp1, (int) type, 12, 0))
            onPage = onPage || (control->hasParameter && control->parameterId == p);

        // The value lies three tenths up the range, then is rounded as the unit rounds it. A range
        // of 0 to 10 gives 3, and if the default is 3 as well the parameter is skipped by the next
        // check.
        const auto value = SimulatedParameters::quantise (amp1, (uint32_t) p, definition->minValue + 0.3f * (definition->maxValue - definition->minValue));

        if (onPage || std::abs (value - SimulatedParameters::quantise (amp1, (uint32_t) p, definition->defaultValue)) < 0.01f)
            continue;

        for (int c = 0; c < SimulatedUnitState::numChannels; ++c)
            prepared.setParameter (amp1, c, p, value);

        break;
    }

    // The changed buffer is stored in preset 5 before the unit moves to preset 40, so the job
    // finds the odd value in the slot and not just in the edit buffer.
    prepared.savePreset (5);
    prepared.setCurrentPreset (40);
    const std::vector<Target> targets{ { false, 5, "5" } };

    runTrials (
        prepared, targets,
        [&]
        {
            auto model = makeModel();
            auto thread = std::make_unique<VarnManageThread> (model->getDeviceInformation(), librarianServices (*model));
            thread->setJobCode (VarnManageThread::jobUpdateAmpChannels);
            thread->addJobItem (0, 5);
            return runLibrarianJob (*thread);
        },
        [] (double offset, double)
        { return Commands{ { offset, turnPanel() } }; });
}

TEST_F (ImageWriteTrials, anUnplugAtAnyMomentOfAPresetPastedIntoASlotLeavesItPastedOrAsItWasAndSaysWhich)
{
    SimulatedUnitState prepared;
    const SimulatedUnitState other (2);
    juce::MemoryBlock data;

    // The dump's messages are joined into one block, addressed to 2 and 44. That is slot 2 * 128 +
    // 44 = 300, the target below.
    for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (other, other.getPreset (40)), 2, 44))
        data.append (message.getRawData(), (size_t) message.getRawDataSize());

    const std::vector<Target> targets{ { false, 300, "Preset 300" } };
    runTrials (
        prepared, targets,
        [&]
        {
            auto model = makeModel();
            EXPECT_TRUE (model->requestPastePreset (2, 44, &data));
            auto& operation = model->getOperation (OperationId::pastePreset);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (operation, targets);
        },
        [] (double offset, double)
        { return Commands{ { offset, unplug() } }; });
}

TEST_F (ImageWriteTrials, anUnplugAtAnyMomentOfACabinetImportOrTheLibrariansCabinetSaveLeavesTheSlotWrittenOrAsItWas)
{
    SimulatedUnitState prepared;
    const auto image = someImpulseResponse ("Trial Cab");

    // Import User Cab through the device model, into user slot 21.
    const std::vector<Target> imported{ { true, 20, "IR U:0021" } };
    // The target counts from 0 and the shown name from 1, so 20 appears as 0021. prepared is not
    // changed by the trials, so the second set starts from the same unit.
    runTrials (
        prepared, imported,
        [&]
        {
            auto model = makeModel();
            EXPECT_TRUE (model->importUserCab (CabinetBanks::user, 20, image));
            auto& operation = model->getOperation (OperationId::importUserCab);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (operation, imported);
        },
        [] (double offset, double)
        { return Commands{ { offset, unplug() } }; });

    // The librarian's SAVE of a cabinet into user slot 31.
    const std::vector<Target> saved{ { true, 30, "U:0031" } };
    runTrials (
        prepared, saved,
        [&]
        {
            auto model = makeModel();
            auto thread = std::make_unique<VarnManageThread> (model->getDeviceInformation(), librarianServices (*model));
            thread->setJobCode (VarnManageThread::jobWriteCabs);
            // The librarian takes bank and slot as one number, bank * 1024 + slot. A bank numbered
            // 2, for instance, would make slot 30 into 2078.
            thread->addJobItem (0, CabinetBanks::user * 1024 + 30, image, 0, {});
            return runLibrarianJob (*thread);
        },
        [] (double offset, double)
        { return Commands{ { offset, unplug() } }; });
}
