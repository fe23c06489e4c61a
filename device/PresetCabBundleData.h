#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The record of one preset+cab bundle: one preset with the cabinets (impulse responses) its Cab and
    IR Player blocks use. The bundle worker fills one from the unit (export) and writes one to the
    unit (import); the device manager, the export and import dialogs and the bundle file's reader
    and writer each hold their own copy.

    A plain value; whoever shares one between threads guards it (the worker's belongs to it while
    its job runs).
*/
class PresetCabBundleData
{
public:
    /** One cabinet slot of the preset. */
    struct CabEntry
    {
        uint32_t cabId = 0;      // block id of the Cab or IR Player block that uses the cabinet
        uint32_t channel = 0;    // the block's channel, 0 for "A"
        uint32_t slotIndex = 0;  // the channel's cabinet slot (Cab 0-3, IR Player 0-1)
        int32_t bank = 0;        // 0 Factory 1, 1 Factory 2, 2 User, 3 Legacy, 4 Scratchpad; -1 a Kinecab slot
        uint32_t number = 0;     // within the bank (a Kinecab slot: the Kinecab cabinet's number)
        uint32_t muted = 0;      // the slot's mute parameter (Cab slots; 1: muted)
        juce::MemoryBlock irData; // the cabinet as the unit's messages (banks 2 and 4 only)
        uint8_t shared = 0;      // a copy of an earlier entry with the same bank and number
        juce::String name;
        juce::String file;       // the IR's entry in the bundle, "cabs/..." (banks 2 and 4 only)
        uint8_t selected = 0;    // set by the import dialog for a cabinet to import

        /** Whether the entry carries a user or scratchpad cabinet's data. */
        bool hasIr() const noexcept { return ! irData.isEmpty(); }
    };

    PresetCabBundleData() = default;
    PresetCabBundleData (const PresetCabBundleData&) = default;
    PresetCabBundleData& operator= (const PresetCabBundleData&) = default;
    PresetCabBundleData (PresetCabBundleData&&) noexcept = default;
    PresetCabBundleData& operator= (PresetCabBundleData&&) noexcept = default;
    ~PresetCabBundleData() = default;

    /**
        Back to a new record's state: version 1, no numbers, names, data or cabs. Moved in, not
        copied: the framework's copy of an empty memory block hands its copy function a null source.
    */
    void clear() { *this = PresetCabBundleData(); }

    /** The format version this system writes and reads. */
    static constexpr uint16_t currentVersion = 1;

    uint16_t version = currentVersion;
    uint16_t deviceId = 0;     // model byte of the unit the preset came from
    uint32_t deviceMajor = 0;  // that unit's firmware
    uint32_t deviceMinor = 0;

    uint32_t location = 0;     // where the preset was read from (export) or goes (import)
    juce::String name;
    juce::String file;         // the preset's entry in the bundle
    juce::MemoryBlock presetData; // the preset as the unit's messages, back to back
    uint8_t importPreset = 0;  // set by the import dialog when the preset is to be written

    juce::Array<CabEntry> cabs;

private:
    JUCE_LEAK_DETECTOR (PresetCabBundleData)
};
