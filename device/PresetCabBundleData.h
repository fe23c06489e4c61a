#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The record of one preset+cab bundle: the input of a bundle import and the output of a bundle
    export. The device manager owns one for the life of the program; the bundle reader fills one
    from a ".kelBundle" file's map and entries.

    A plain value; whoever shares one between threads guards it.
*/
class PresetCabBundleData
{
public:
    /** One cab of the bundle: where it goes and its data (a cab file's bytes). */
    struct CabEntry
    {
        int32_t cabId = 0;
        int32_t channel = 0;
        int32_t slotIndex = 0;
        int32_t bank = 0;
        int32_t number = 0;
        uint32_t muted = 0; // the slot's mute parameter (1: muted)
        juce::String name;
        juce::String file;
        juce::MemoryBlock data;
    };

    PresetCabBundleData() = default;
    PresetCabBundleData (const PresetCabBundleData&) = default;
    PresetCabBundleData& operator= (const PresetCabBundleData&) = default;
    ~PresetCabBundleData() = default;

    /** Back to a new record's state: version 1, no numbers, names, data or cabs. */
    void clear() { *this = PresetCabBundleData(); }

    uint16_t version = 1;
    uint16_t deviceId = 0;
    uint32_t firmwareMajor = 0;
    uint32_t firmwareMinor = 0;

    int32_t presetLocation = 0;
    juce::String presetName;
    juce::String presetFile;
    juce::MemoryBlock presetData;

    juce::Array<CabEntry> cabs;

private:
    JUCE_LEAK_DETECTOR (PresetCabBundleData)
};
