#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    Converts one stored preset (its dump messages) of one model into a dump for another model of
    the generation, as the device model needs before it sends a preset of a sibling model to the
    unit. The preset translator of the preset and cab files implements it; the device model holds
    the shared one and guards every use with its translator lock (one thread at a time).
*/
class PresetDumpConverter
{
public:
    virtual ~PresetDumpConverter() = default;

    /** Replaces data by the converted dump; false, data untouched, when it is not a whole dump of sourceModel or cannot be converted. */
    virtual bool convertPresetDump (juce::MemoryBlock& data, uint8_t sourceModel, uint8_t targetModel) = 0;
};
