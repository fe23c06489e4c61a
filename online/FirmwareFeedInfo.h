#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One file inside a zipped firmware download, as the firmware feed lists it. */
struct FirmwareZipAsset
{
    juce::String fileName, name, description, releaseNotes;
};

/**
    What the maker's firmware feed reported to a firmware check (KELFirmwareUpdate::checkForUpdate):
    the latest firmware for the unit's model and the factory presets offered for it. A plain value;
    a new record has empty texts, zero numbers, clear flags and no zip assets. The main window keeps
    the last one. Any thread, one at a time.
*/
struct FirmwareFeedInfo
{
    /** The model byte of the product entry that matched; 0 when none did. */
    uint16_t model = 0;
    juce::String productName;

    /** The latest firmware's version, 0.0 when the feed gave none. */
    int32_t latestMajor = 0;
    int32_t latestMinor = 0;

    bool endOfLife = false;
    bool compatible = false;
    bool encrypted = false;

    /** Where the firmware image can be fetched; empty when none. */
    juce::String firmwareAddress;

    /** The firmware file's byte count and SHA-256 digest when the feed gives them (-1 and empty otherwise). */
    int64_t firmwareSize = -1;
    juce::String firmwareSha256;

    bool isZip = false;
    std::vector<FirmwareZipAsset> zipAssets;

    /** Whether the feed named a page about newer factory presets. */
    bool factoryPresetsAvailable = false;

    /** The web page that explains how to get the factory presets; empty when the feed offers none. */
    juce::String factoryPresetPageAddress;

    /** The oldest firmware the factory presets are made for. */
    int32_t factoryPresetMajor = 0;
    int32_t factoryPresetMinor = 0;

    juce::String releaseNotes;
    juce::String endOfLifeNotes;
};
