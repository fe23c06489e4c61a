#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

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

    /**
        Whether two preset images of the model (the 16-bit words a dump carries, little-endian) hold
        the same preset but for one parameter of one block: everything the images hold is compared
        except that parameter's value in each channel of the block, which go to wordsA and wordsB,
        one a channel. When imageA holds no record of the block (its values were not stored with that
        preset), wordsA is empty and imageB's record of the block is left out as a whole. False when
        either is not an image of the model that can be read or imageB has no such parameter. Reads
        only its arguments: any thread, and no translator lock is needed for it. A converter that
        cannot read images says false.
    */
    virtual bool sameButForParameter (const juce::MemoryBlock& /*imageA*/, const juce::MemoryBlock& /*imageB*/, uint8_t /*model*/,
                                      uint16_t /*blockId*/, uint16_t /*paramId*/, std::vector<uint16_t>& /*wordsA*/,
                                      std::vector<uint16_t>& /*wordsB*/) const
    {
        return false;
    }
};
