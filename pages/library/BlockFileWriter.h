#pragma once

#include "device/BlockRecord.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    Encodes a BlockRecord as a ".blk" block file and makes the names of new block files. Stateless;
    any thread. The library writes the files (BlockLibraryManager::writeBlockFiles).
*/
class BlockFileWriter
{
public:
    /** Whether deviceId is a second-generation model (3, 5, 6, 7, 8 or 10), whose records are written as version 1. */
    static bool isSecondGenerationModel (uint16_t deviceId) noexcept;

    /**
        The whole file of a record, check byte included: version 1 for second-generation models,
        else version 5. Texts are stored one byte per character (codes above 255 as "?"), which is
        how the reader takes them back. Version-1 channel records are exactly 68 bytes: longer
        channel data is cut, shorter data padded with zeros.
    */
    static juce::MemoryBlock encode (const BlockRecord& record);

    /**
        The sub-folder of an effect type's files: its display name with " / " turned into "-"
        ("Tremolo-Panner"); empty for the types whose files go into the library folder itself
        (0, 1, 3, 4, 5, 6, 27 and unknown types).
    */
    static juce::String getEffectTypeFolderName (uint32_t effectType);

    /**
        A record's sub-folder made one legal folder name inside the library folder: the characters
        "#@,;:<>*^|? and both slashes removed, white space trimmed, at most 1024 characters; a name
        of dots only gives the empty name (the library folder itself).
    */
    static juce::String makeLegalFolderName (const juce::String& folder);

    /**
        A record's file name without suffix and extension: its name trimmed, "unnamed" when empty,
        made a legal file name (the framework's rule: "#@,;:<>*^|? and both slashes removed, at
        most 128 characters).
    */
    static juce::String makeBaseFileName (const juce::String& name);

    /** The time suffix of a writing pass: "_%Y%m%d_%H%M%S" of the given local time. */
    static juce::String formatTimeSuffix (juce::Time time);

private:
    BlockFileWriter() = delete;
};
