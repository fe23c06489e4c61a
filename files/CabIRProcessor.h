#pragma once

#include <juce_core/juce_core.h>

/**
    Works on cabinet impulse-response images: the unit's format of a cabinet, whose first 32 bytes
    hold its name. So far it names an image (describeIr); importing and converting audio files come
    with the cabinet import.

    A plain object; each user holds its own. Any thread, one at a time per object.
*/
class CabIRProcessor
{
public:
    CabIRProcessor() = default;

    /** The bytes of an image that hold its name (byte 31 is not part of it). */
    static constexpr int nameLength = 31;

    /**
        Writes the name into bytes 0 to 30 of the image: its first 31 characters, one byte each (the
        low 8 bits of the character code), padded with blanks. Byte 31 and the rest are left as they
        are. Does nothing for a null image or one shorter than 32 bytes.
    */
    void describeIr (juce::MemoryBlock* image, const juce::String& name) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabIRProcessor)
};
