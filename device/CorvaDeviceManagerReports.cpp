#include "device/CorvaDeviceManager.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/DeviceManagerThread.h"
#include "device/PresetCabBundleWorker.h"

// What the player is told when an operation ends without doing its work: the communication time-out,
// a unit that answers as another model, and an operation the player started that the unit's loss cut
// short (what was done, what was not, and what to check on the unit).

namespace
{
    /** Records what became of one slot (replacing what was known of it). */
    void mergeSlotOutcome (std::vector<std::pair<int, SlotOutcome>>& outcomes, int number, const SlotOutcome& outcome)
    {
        for (auto& [known, was] : outcomes)
        {
            if (known == number)
            {
                was = outcome;
                return;
            }
        }

        outcomes.push_back ({ number, outcome });
    }

    constexpr int userDumpBase = 2048;
    constexpr int scratchpadDumpBase = 3072;

    /** The operations the editor runs on its own (identification and start-up reads): their loss shows as the connection's. */
    bool isStartedByTheEditor (const CorvaDeviceManager& dm, const PresetStateMachine& op)
    {
        for (const auto id : { OperationId::queryDeviceVersion, OperationId::initialization, OperationId::queryDeviceName,
                               OperationId::libraryLoad, OperationId::libraryQueryBlock, OperationId::libraryQueryPreset,
                               OperationId::queryAllParamDefinitions, OperationId::queryParamDefinition,
                               OperationId::refreshPresetNames, OperationId::refreshCabinetNames })
            if (&op == &dm.getOperation (id))
                return true;

        return false;
    }

    /** Preset numbers as ranges: "100-101, 104". */
    juce::String describePresets (const juce::Array<int32_t>& presets, int start, int end)
    {
        juce::StringArray parts;

        for (int i = start; i < end;)
        {
            int j = i;

            while (j + 1 < end && presets[j + 1] == presets[j] + 1)
                ++j;

            parts.add (j > i ? juce::String (presets[i]) + "-" + juce::String (presets[j]) : juce::String (presets[i]));
            i = j + 1;
        }

        return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (", ");
    }

    /**
        What became of each slot a write operation was to write, grouped: "Written: 100-101.", then
        "As it was: 102, because ..." and "Unknown: 103, because ..." for each reason. The numbers
        are the job's (preset numbers, or the place names placeOf gives).
    */
    juce::String describeSlotOutcomes (const std::vector<std::pair<int, SlotOutcome>>& outcomes,
                                       const std::function<juce::String (const juce::Array<int32_t>&)>& describePlaces)
    {
        juce::Array<int32_t> written;
        std::vector<std::pair<juce::String, juce::Array<int32_t>>> groups; // "As it was" / "Unknown", with the reason

        for (const auto& [number, outcome] : outcomes)
        {
            if (outcome.isWritten())
            {
                written.add (number);
                continue;
            }

            const auto key = (outcome.kind == SlotOutcome::unknown ? juce::String ("Unknown: ") : juce::String ("As it was: ")) + "|" + outcome.because;
            const auto group = std::find_if (groups.begin(), groups.end(), [&key] (const auto& g)
                                             { return g.first == key; });

            if (group != groups.end())
                group->second.add (number);
            else
                groups.push_back ({ key, { number } });
        }

        juce::String text ("Written: " + describePlaces (written) + ".");

        for (const auto& [key, numbers] : groups)
        {
            const auto label = key.upToFirstOccurrenceOf ("|", false, false);
            const auto reason = key.fromFirstOccurrenceOf ("|", false, false);
            text << "\n"
                 << label << describePlaces (numbers) << (reason.isEmpty() ? juce::String() : ", because " + reason) << ".";
        }

        return text;
    }

    /** What a batch edit over presets did to each of them. */
    juce::String describeBatchProgress (const juce::Array<int32_t>& targets, std::vector<std::pair<int, SlotOutcome>> outcomes)
    {
        // A preset the job never looked at is as it was.
        for (const auto preset : targets)
            if (preset >= 0 && std::none_of (outcomes.begin(), outcomes.end(), [preset] (const auto& o)
                                             { return o.first == preset; }))
                outcomes.push_back ({ preset, SlotOutcome::leftAsItWas ("the batch edit stopped before it") });

        return "\n\n" + describeSlotOutcomes (outcomes, [] (const juce::Array<int32_t>& presets)
                                              { return describePresets (presets, 0, presets.size()); });
    }

    /** What a save or a write into one preset or cabinet slot did, slot by slot. */
    juce::String describeSingleWrites (const std::vector<std::pair<int, SlotOutcome>>& outcomes, bool cabinet)
    {
        if (outcomes.empty())
            return {};

        juce::StringArray lines;

        for (const auto& [number, outcome] : outcomes)
        {
            juce::String place ("Preset " + juce::String (number));

            // A cabinet's place by its dump number: the user bank's from 2048, the scratchpad's from 3072.
            if (cabinet)
            {
                getCabSlotLabel (number >= scratchpadDumpBase ? 4 : 2, number - (number >= scratchpadDumpBase ? scratchpadDumpBase : userDumpBase), place);
                place = "IR " + place;
            }

            lines.add (outcome.describe (place));
        }

        return "\n\n" + lines.joinIntoString ("\n");
    }

    /**
        What a bundle import did to each place it was to write: written, as it was or unknown, each
        with why; empty when it was to write nothing.
    */
    juce::String describeBundleWrites (const PresetCabBundleData& record, const PresetCabBundleWorker::ImportWrites& writes, int presetOffset)
    {
        juce::StringArray written;
        std::vector<std::pair<juce::String, juce::StringArray>> others; // "As it was: " / "Unknown: ", with the reason

        const auto sort = [&] (const PresetCabBundleWorker::PlaceWrite& place, const juce::String& item)
        {
            if (! place.chosen)
                return;

            // A cabinet several slots share is one place.
            if (place.outcome.isWritten())
            {
                written.addIfNotAlreadyThere (item);
                return;
            }

            const auto key = (place.outcome.kind == SlotOutcome::unknown ? juce::String ("Unknown: ") : juce::String ("As it was: ")) + "|" + place.outcome.because;
            const auto group = std::find_if (others.begin(), others.end(), [&key] (const auto& g)
                                             { return g.first == key; });

            if (group != others.end())
                group->second.addIfNotAlreadyThere (item);
            else
                others.push_back ({ key, juce::StringArray (item) });
        };

        sort (writes.preset, "Preset \"" + record.name.trim() + "\" to " + juce::String::formatted ("%04d", (int) record.location + presetOffset));

        for (int i = 0; i < juce::jmin (record.cabs.size(), writes.cabs.size()); ++i)
        {
            const auto& cab = record.cabs.getReference (i);
            juce::String place;
            getCabSlotLabel (cab.bank, (int) cab.number, place);
            sort (writes.cabs[i], "IR \"" + cab.name.trim() + "\" to " + place);
        }

        if (written.isEmpty() && others.empty())
            return {};

        juce::String text ("Written: " + (written.isEmpty() ? juce::String ("none") : written.joinIntoString (", ")) + ".");

        for (const auto& [key, places] : others)
        {
            const auto reason = key.fromFirstOccurrenceOf ("|", false, false);
            text << "\n"
                 << key.upToFirstOccurrenceOf ("|", false, false) << places.joinIntoString (", ")
                 << (reason.isEmpty() ? juce::String() : ", because " + reason) << ".";
        }

        return text;
    }

    /** What the last bundle import did (while its job runs, what it knows so far); empty when there is none. */
    juce::String describeBundleImportWrites (const PresetCabBundleWorker* worker, int presetOffset)
    {
        if (worker == nullptr)
            return {};

        return describeBundleWrites (worker->getRecord(), worker->getImportWrites(), presetOffset);
    }
} // namespace

bool CorvaDeviceManager::tellsAbort (const PresetStateMachine& op) const
{
    return op.status == KelStateMachine::aborted && op.showProgress != 0 && ! isStartedByTheEditor (*this, op);
}

juce::String CorvaDeviceManager::describeWorkDone (const PresetStateMachine& op) const
{
    if (&op == &getOperation (OperationId::importPresetBundle))
    {
        const auto writes = describeBundleImportWrites (bundleWorker.get(), configuration != nullptr ? configuration->presetNumberOffset : 0);
        return writes.isEmpty() ? juce::String() : "\n\nThe import did not finish.\n" + writes;
    }

    if (&op == &getOperation (OperationId::batchSetParameter))
        return describeBatchProgress (op.batchTargets, op.slotOutcomes);

    if (&op == &getOperation (OperationId::pastePreset) || &op == &getOperation (OperationId::importUserCab))
        return describeSingleWrites (op.slotOutcomes, &op == &getOperation (OperationId::importUserCab));

    return {};
}

juce::String CorvaDeviceManager::describeAbort (const PresetStateMachine& op, const DeviceManagerThread* job) const
{
    // Never begun (it waited in the queue): nothing of it reached the unit.
    if (op.endStep == stepBeginCommunications && op.status != KelStateMachine::done)
    {
        auto text = "\"" + op.name + "\" was not done: the unit is not connected. Nothing of it was sent to the unit.";

        for (const auto id : { OperationId::fileSnapshot, OperationId::fileExportToSysex, OperationId::getPresetData,
                               OperationId::fileExportToTemplates, OperationId::exportUserCab, OperationId::exportPresetBundle })
            if (&op == &getOperation (id))
                return text + " Nothing was exported: no file was written.";

        // A write says so of each slot it was to write.
        if (&op == &getOperation (OperationId::savePreset) || &op == &getOperation (OperationId::pastePreset) || &op == &getOperation (OperationId::importUserCab))
            return text + describeSingleWrites (op.slotOutcomes, &op == &getOperation (OperationId::importUserCab));

        return text;
    }

    auto text = "\"" + op.name + "\" did not finish: the connection to the unit was lost.";

    // A write says what became of each slot it was to write, as far as its job knew.
    auto known = op.slotOutcomes;

    if (job != nullptr)
        for (const auto& report : job->getSlotReports())
            mergeSlotOutcome (known, report.number, report.outcome);

    if (&op == &getOperation (OperationId::batchSetParameter))
        return text + describeBatchProgress (op.batchTargets, known);

    if (&op == &getOperation (OperationId::savePreset) || &op == &getOperation (OperationId::pastePreset) || &op == &getOperation (OperationId::importUserCab))
        if (const auto slots = describeSingleWrites (known, &op == &getOperation (OperationId::importUserCab)); slots.isNotEmpty())
            return text + slots;

    for (const auto id : { OperationId::fileSnapshot, OperationId::fileExportToSysex, OperationId::getPresetData,
                           OperationId::fileExportToTemplates, OperationId::exportUserCab, OperationId::exportPresetBundle })
        if (&op == &getOperation (id))
            return text + "\n\nNothing was exported: no file was written.";

    if (&op == &getOperation (OperationId::importPresetBundle))
        if (const auto writes = describeBundleImportWrites (bundleWorker.get(), configuration != nullptr ? configuration->presetNumberOffset : 0); writes.isNotEmpty())
            return text + "\n\n" + writes;

    return text + "\n\nIt stopped at \"" + DeviceOperationTable::describeStep (op.endStep) + "\"; what it had not reached was not done. Check the unit before you go on.";
}

juce::String CorvaDeviceManager::describeDropped (const juce::Array<const PresetStateMachine*>& stopped) const
{
    juce::StringArray texts;

    for (const auto* op : stopped)
        if (op != nullptr && op->showProgress != 0 && ! isStartedByTheEditor (*this, *op))
            texts.add (describeAbort (*op, nullptr));

    return texts.joinIntoString ("\n\n");
}

void CorvaDeviceManager::reportEndedOperation (PresetStateMachine& op)
{
    JUCE_ASSERT_MESSAGE_THREAD

    takeJobProgress (op);

    // An operation the player started and the unit's loss cut short says what it did and did not do.
    if (tellsAbort (op))
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", describeAbort (op, jobThread.get()));

    // A job the ended operation left behind (it was aborted while the job ran) is never taken by the
    // next operation as its own: it is asked to stop and deleted once it has.
    if (jobThread != nullptr)
        retireThread (std::move (jobThread));
}

void CorvaDeviceManager::takeJobProgress (PresetStateMachine& op)
{
    if (jobThread == nullptr)
        return;

    if (&op == &getOperation (OperationId::batchSetParameter))
        op.batchPresetsDone = juce::jmax (op.batchPresetsDone, (int32_t) jobThread->getNumBatchPresetsDone());

    for (const auto& report : jobThread->getSlotReports())
        mergeSlotOutcome (op.slotOutcomes, report.number, report.outcome);
}

bool CorvaDeviceManager::releaseBundleJob (const PresetStateMachine& op)
{
    if (bundleJobOwner != &op)
        return true;

    if (bundleWorker != nullptr && bundleWorker->isRunning())
    {
        bundleWorker->signalStop();
        return false;
    }

    // Its result is never taken: the operation is dropped, and a later one starts a job of its own.
    bundleJobOwner = nullptr;
    return true;
}

//==============================================================================
juce::String CorvaDeviceManager::makeOtherModelText (const KelStateMachine& operation, uint8_t answered, uint8_t expected)
{
    const auto name = operation.name.isEmpty() ? juce::String ("<no user-readable name>") : operation.name;

    return "Wrong unit model:\n\nUnable to complete the following communication request: " + name + " : "
         + DeviceOperationTable::describeStep (operation.endStep) + "\n\nThe unit on the selected ports answered as the "
         + SysExCodec::describeModel (answered) + ", but the " + SysExCodec::describeModel (expected)
         + " was expected, so its answers were ignored. Please connect the "
         + SysExCodec::describeModel (expected) + " or select its ports in the Settings / Preferences dialog.";
}

juce::String CorvaDeviceManager::describeOperationFailure (const KelStateMachine& operation) const
{
    uint8_t answered = 0, expected = 0;

    if (engine != nullptr && engine->isAnsweringAsOtherModel (answered, expected))
        return makeOtherModelText (operation, answered, expected);

    return makeOperationTimeOutText (operation);
}

juce::String CorvaDeviceManager::makeOperationTimeOutText (const KelStateMachine& operation)
{
    const auto name = operation.name.isEmpty() ? juce::String ("<no user-readable name>") : operation.name;

    return "Communication time-out:\n\nUnable to complete the following communication request: " + name + " : "
         + DeviceOperationTable::describeStep (operation.endStep)
         + "\n\nPlease check the selected ports in the Settings / Preferences dialog and try again.";
}
