#pragma once

#include "device/BlockRecord.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    Reads ".blk" block files, versions 1 to 5, into a BlockRecord, and composes the message of each
    result code.

    Every field is read only where it lies wholly inside the bytes before the check byte, every
    length and count is checked against the bytes left before anything is allocated or looped over,
    and no byte outside the given ones is ever read, whatever the input. Stateless; any thread.
*/
class BlockFileReader
{
public:
    /** The result codes of reading a file (see getMessage for their texts). */
    enum Code
    {
        loaded = 0,
        cannotOpen = 1,
        invalidFormat = 2,
        incompatibleVersion = 3,
        badChecksum = 4,
        invalidEffectType = 5,
        invalidXyState = 6,
        deviceMismatch = 7,
        firmwareMismatch = 8,
        incompatibleEffectType = 9,
        invalidName = 10
    };

    /** A file larger than this is not a block file (code 2); a block's settings take a few kilobytes. */
    static constexpr int64_t maxFileBytes = 1 << 20;

    /** The newest file version; the editor writes it (and version 1 for second-generation models). */
    static constexpr int newestVersion = 5;

    /**
        Reads the file into record (head, name, auxiliary text, data blobs, channel data, values)
        without marking it modified. Returns the code: 2 for a missing file, a folder, an empty or
        oversized file or a body that does not match its version; 1 when the file cannot be opened;
        then as decode.
    */
    static int readFile (const juce::File& file, BlockRecord& record);

    /** Decodes a whole file's bytes into record: code 4 for a wrong check byte, 3 for a short file or an unknown version, else the version's reader. */
    static int decode (const void* data, size_t size, BlockRecord& record);

    /** The masked XOR (0 to 127) of the size bytes at data: what the last byte of a file holds for the bytes before it. */
    static uint8_t computeCheckByte (const void* data, size_t size) noexcept;

    /**
        Parse the body of one version into record (bytes is the whole file, check byte included).
        Return 0, or 2 when the bytes do not match the version's layout.
    */
    static int readVersion1 (BlockRecord& record, const uint8_t* bytes, size_t size);
    static int readVersion2 (BlockRecord& record, const uint8_t* bytes, size_t size);
    static int readVersion3 (BlockRecord& record, const uint8_t* bytes, size_t size);
    static int readVersion4 (BlockRecord& record, const uint8_t* bytes, size_t size);
    static int readVersion5 (BlockRecord& record, const uint8_t* bytes, size_t size);

    /**
        The message of a result code; for code 8 it names the model and firmware version the record
        was saved with.
    */
    static juce::String getMessage (int code, const BlockRecord& record);

private:
    static int readBody (BlockRecord& record, const uint8_t* bytes, size_t size, int version);

    BlockFileReader() = delete;
};
