#pragma once

#include "utility/nbDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A SysEx function byte the firmware utility counts in files, with its count. */
struct nbFunctionCount
{
    uint8_t function = 0;
    int32_t count = 0;
};

/**
    Tells what a SysEx file is for the firmware utility (the kinds of nbFileKind), from the number
    of its messages of each counted function byte.

    The file is outside data: whatever its bytes, it is only read within them, in time and memory
    in proportion to its size, and a file the utility cannot use gives kind 0, 1 (with the text to
    show) or 2 (with the text to show). Keeps no state; any thread.
*/
namespace nbFileClassification
{
    /** Files above this size are refused before any message is looked at. */
    constexpr size_t maxFileBytes = 64u * 1024u * 1024u;

    /** More cab messages than this in one file are refused. */
    constexpr int32_t maxCabsPerFile = 1024;

    /** What the classification needs to know of the device and the unit it talks to. */
    struct Context
    {
        uint8_t deviceModel = 0;                        ///< the connected unit's model byte (names the unit in the texts)
        const DeviceChoiceList* servedModels = nullptr; ///< the models the device serves (the model check)
        bool kinecabAccepted = false;                   ///< the unit's firmware takes Kinecab data
    };

    /** The texts of the refusals. */
    juce::String notSupportedText();
    juce::String tooManyCabsText (const juce::String& deviceName);
    juce::String kinecabRefusedText (const juce::String& deviceName);
    juce::String otherModelText (const juce::String& fileModelName, const juce::String& deviceName);
    juce::String tooLargeText (const juce::String& deviceName);

    /** The name of a model byte as the player knows it; empty for a byte no model has. */
    juce::String modelName (uint8_t model);

    /**
        Classifies size bytes of a file. counters holds the function bytes to count (their counts
        are set here); text is emptied first and holds the refusal text for kinds 1 and 2.
    */
    int classify (const void* bytes, size_t size, std::vector<nbFunctionCount>& counters, const Context& context,
                  juce::String& text);
} // namespace nbFileClassification
