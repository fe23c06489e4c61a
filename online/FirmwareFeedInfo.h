#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What the maker's firmware feed reported to a firmware check (KELFirmwareUpdate::checkForUpdate):
    the latest firmware and the factory presets offered for it. A plain value; the main window keeps
    the last one. Any thread, one at a time.
*/
struct FirmwareFeedInfo
{
    /** The latest firmware's version, 0.0 when the feed gave none. */
    int32_t latestMajor = 0;
    int32_t latestMinor = 0;

    /** Where the firmware image can be fetched; empty when none. */
    juce::String firmwareAddress;

    /** The web page that explains how to get the factory presets; empty when the feed offers none. */
    juce::String factoryPresetPageAddress;

    /** The oldest firmware the factory presets are made for. */
    int32_t factoryPresetMajor = 0;
    int32_t factoryPresetMinor = 0;
};
