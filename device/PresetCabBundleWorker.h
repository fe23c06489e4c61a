#pragma once

#include "device/DeviceInformation.h"
#include "device/PresetCabBundleData.h"
#include "device/SlotOutcome.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class CorvaDeviceManager;

/**
    The worker that moves a preset+cab bundle between the unit and a bundle record, as the device
    manager drives it: its export job reads the current preset and the cabinets its Cab and IR
    Player blocks use into the record, its import job writes a record's preset and chosen cabinets
    to the unit. The preset and cab files implement it (a thread of its own); the application hands
    the device manager a factory for it.

    The device manager creates it on its first bundle step, owns it, starts one job at a time on
    the message thread, polls isRunning and the status text from its timer, and reads the results
    only once the job has ended.
*/
class PresetCabBundleWorker
{
public:
    virtual ~PresetCabBundleWorker() = default;

    /** Starts the export job (the record cleared, then filled); nothing while a job runs. Message thread. */
    virtual void startExport() = 0;

    /** Starts the import job with a copy of the record; nothing while a job runs. Message thread. */
    virtual void startImport (const PresetCabBundleData& record) = 0;

    /** Whether a job runs. Any thread. */
    virtual bool isRunning() const = 0;

    /** The running job's status text. Any thread. */
    virtual void getStatusText (juce::String& out) const = 0;

    /**
        Whether the last job failed to do its work: the export could not read the preset or a
        cabinet it found, the import could not write the preset or one of the chosen cabinets, or
        the job was stopped. False while a job runs.
    */
    virtual bool hasFailed() const = 0;

    /** Why the last job failed, for the warning the owner shows; empty when it did not. */
    virtual juce::String getFailureText() const = 0;

    /** The record the last job filled or wrote; only while no job runs. */
    virtual const PresetCabBundleData& getRecord() const = 0;

    /**
        The cabinets the last import stored, for the owner's name lists: bank, number and name, with
        the cabinet's kind value (the unit's code for its image type) in muted. Only while no job runs.
    */
    virtual const juce::Array<PresetCabBundleData::CabEntry>& getStoredCabs() const = 0;

    /** What an import did to one place it was to write: whether it was to write it, and what became of it. */
    struct PlaceWrite
    {
        /** False for a place not chosen, or a cabinet of a bank the unit does not store. */
        bool chosen = false;

        SlotOutcome outcome = SlotOutcome::leftAsItWas ("the import stopped before it");
    };

    /** What an import did to the preset's slot and, in the order of its record's cabs, to each cabinet's. */
    struct ImportWrites
    {
        PlaceWrite preset;
        juce::Array<PlaceWrite> cabs;
    };

    /**
        What the last import did to each place it was to write (nothing after an export); while it runs,
        what it knows so far: a job cut short still says what became of each place. Any thread.
    */
    virtual ImportWrites getImportWrites() const = 0;

    /** Asks the job to end and waits up to timeoutMs for it; false when it has not ended (then it must not be deleted). */
    virtual bool stopAndWait (int timeoutMs) = 0;

    /** Asks the job to end without waiting. Any thread. */
    virtual void signalStop() = 0;

    /** What the device manager is handed to make its worker: the unit described, the manager that owns it. */
    using Factory = std::function<std::unique_ptr<PresetCabBundleWorker> (CorvaDeviceManager&, const DeviceInformation&)>;
};
