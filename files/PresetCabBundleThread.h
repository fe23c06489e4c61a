#pragma once

#include "device/DeviceManagerThread.h"
#include "device/PresetCabBundleWorker.h"
#include "files/CabIRProcessor.h"

#include <juce_core/juce_core.h>

struct ListReply;

/**
    "PresetCabBundleThread": the bundle worker. One job per start.

    Export: reads the current preset's block list and its dump (function 0x03), then walks the grid
    for Cab (effect type 11) and IR Player (55) blocks, reads each one's state and values and, per
    channel and cabinet slot, makes a CabEntry: bank, number, mute, name, and for the user and
    scratchpad banks the cabinet's dump (function 0x19) and its file name in the bundle. A cabinet
    several slots use is read once; later slots share the first entry's data.

    Import: points the cabinet slots (of the selected entries) of the record's preset at their new
    places in its image and writes that image (when importPreset is set) straight into its location,
    never through the edit buffer or a store, which would take whatever preset the front panel turned
    to; then makes it the unit's current preset, and stores each selected user or scratchpad
    cabinet's image in its slot.

    Unlike the unit's other job threads this one reports what it could not do: an export that could
    not read the preset or a cabinet it found, or an import whose preset or cabinet the unit did not
    take, ends failed with a text that says so; an import also keeps, for each place it was to write,
    whether it wrote it, was cut off while writing it or never began it. Every request waits through the communication engine
    like the other jobs' (sendAndWait); the status text is set under the base's status lock.

    The device manager creates it through the factory the application hands it, owns it and deletes
    it only after it has stopped. startExport and startImport: message thread; the record, the
    stored cabinets and the import's writes are read only while the thread is stopped.
*/
class PresetCabBundleThread : public DeviceManagerThread,
                              public PresetCabBundleWorker
{
public:
    static constexpr const char* threadName = "PresetCabBundleThread";

    /** The time-out of the dump requests (the preset and each cabinet). */
    static constexpr uint32_t dumpTimeoutMs = 10000;

    /** The cabinet number of a user (bank 2) or scratchpad (bank 4) slot in dump and upload messages. */
    static constexpr uint32_t userCabBase = 2048;
    static constexpr uint32_t scratchpadCabBase = 3072;

    PresetCabBundleThread (CorvaDeviceManager& owner, const DeviceInformation& deviceInformation, const Services& services);
    ~PresetCabBundleThread() override;

    /** The argument of readCabEntry: which values of a block's list describe one cabinet slot (-1: none). */
    struct CabSlotRequest
    {
        int32_t slotIndex = 0;
        int32_t muteIndex = -1;
        bool irMode = true;
        int32_t bankIndex = -1;
        int32_t numberIndex = 0;
    };

    //==============================================================================
    void startExport() override;
    void startImport (const PresetCabBundleData& record) override;
    bool isRunning() const override { return isThreadRunning(); }
    void getStatusText (juce::String& out) const override { DeviceManagerThread::getStatusText (out); }
    bool hasFailed() const override { return ! isThreadRunning() && jobFailed.load(); }
    juce::String getFailureText() const override;
    const PresetCabBundleData& getRecord() const override { return record; }
    const juce::Array<PresetCabBundleData::CabEntry>& getStoredCabs() const override { return storedCabs; }
    ImportWrites getImportWrites() const override;
    bool stopAndWait (int timeoutMs) override { return DeviceManagerThread::stopAndWait (timeoutMs); }
    void signalStop() override { signalThreadShouldExit(); }

    /**
        One cabinet slot's entry from a block's values, or nothing: a slot beyond the model's count,
        a bank without the name, a Kinecab slot on a unit without them. A cabinet an earlier entry
        already holds is shared with it; a user or scratchpad cabinet's dump is read from the unit.
        The job's own thread.
    */
    std::unique_ptr<PresetCabBundleData::CabEntry> readCabEntry (const juce::Array<uint32_t>& values, const CabSlotRequest& request);

    /**
        A stored cabinet dump (0x7A header, 0x7B data, 0x7C end, as the unit sends it) rebuilt for
        another cabinet number, with every check a reader makes (model, checksums, counts, the end's
        XOR); false, out untouched, when the dump is not whole. Any thread.
    */
    static bool retargetCabDump (const juce::MemoryBlock& dump, uint32_t number, uint8_t model, juce::MemoryBlock& out);

    /** The image a stored cabinet dump carries (its 32-bit words, little-endian); false when it is not whole. Any thread. */
    static bool readCabImage (const juce::MemoryBlock& dump, uint8_t model, juce::MemoryBlock& image);

private:
    void run() override;
    void runExport();
    void runImport();
    bool readCurrentPreset();
    void readCabBlocks();
    void readBlockSlots (uint32_t blockId, int effectType, bool kinecab);
    bool writePreset();
    bool pointCabSlots (juce::MemoryBlock& presetDump) const;
    bool writeCab (const PresetCabBundleData::CabEntry& cab, int index);

    /** What became of a place: the preset (index -1) or the record's cab at index. Under the writes lock. */
    void setPlace (int index, const SlotOutcome& outcome);
    SlotOutcome getPlace (int index) const;

    /** The slot writer's word on a slot, kept as the outcome of the place it is. */
    void noteSlot (int number, const SlotOutcome& outcome) override;
    bool readCabDump (uint32_t cabNumber, juce::MemoryBlock& out);
    void fail (const juce::String& text);
    bool stopping() const { return threadShouldExit(); }

    CorvaDeviceManager& deviceManager;
    PresetCabBundleData record;
    bool exportMode = false;
    bool kinecabSlots = false;
    bool reading = true;
    CabIRProcessor irProcessor;
    juce::Array<PresetCabBundleData::CabEntry> storedCabs;
    ImportWrites importWrites; // under writesLock
    juce::CriticalSection writesLock;
    juce::String failureText;
    juce::CriticalSection failureLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCabBundleThread)
};
