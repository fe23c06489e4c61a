// Feeds arbitrary bytes to the stream splitter, the piece cutter and the pattern search, checking
// that they stay in bounds, end, and agree with simple reference behaviour.
#include "comm/SysExCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void fuzzStreamSplitter (uint8_t model, const uint8_t* data, size_t size)
    {
        SysExStreamSplitter splitter;
        check (SysExCodec::initStreamSplitter (splitter, data, size, model));

        uint32_t messages = 0;
        uint32_t lastPosition = 0;
        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            // Each message starts with the header, and the splitter always moves on.
            check (message.getSize() > static_cast<size_t> (splitter.headerLength));
            check (std::memcmp (message.getData(), splitter.header, static_cast<size_t> (splitter.headerLength)) == 0);
            check (splitter.readPosition > lastPosition && splitter.readPosition <= size);
            lastPosition = splitter.readPosition;
            ++messages;
            message.reset();
        }

        check (messages == splitter.messageCount);
    }

    void fuzzSplitMessages (uint8_t function, uint8_t model, const uint8_t* data, size_t size)
    {
        juce::OwnedArray<juce::MemoryBlock> pieces;
        SysExCodec::splitMessages (data, size, function, model, pieces);

        // The pieces are the data, cut: together they hold every byte once, none of them empty.
        size_t offset = 0;

        for (auto* piece : pieces)
        {
            check (piece->getSize() > 0 && offset + piece->getSize() <= size);
            check (std::memcmp (piece->getData(), data + offset, piece->getSize()) == 0);
            offset += piece->getSize();
        }

        check (offset == size);
    }

    void fuzzFindBytes (const uint8_t* data, size_t size)
    {
        if (size < 2)
            return;

        const auto patternLength = std::min<size_t> (1 + data[0] % 8, size - 1);
        const auto* pattern = data + 1;
        const auto* buffer = data + 1 + patternLength;
        const auto bufferLength = size - 1 - patternLength;

        const auto* naive = std::search (buffer, buffer + bufferLength, pattern, pattern + patternLength);
        const auto expected = naive == buffer + bufferLength ? -1 : static_cast<int> (naive - buffer);

        check (SysExCodec::findBytes (buffer, static_cast<int> (bufferLength), pattern,
                                      static_cast<int> (patternLength)) == expected);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    // The first byte reaches every model, wildcards included; the unit's own model is always tried too.
    const uint8_t model = data[0];
    const uint8_t function = data[1];
    const auto* stream = data + 2;
    const auto streamSize = size - 2;

    fuzzStreamSplitter (model, stream, streamSize);
    fuzzStreamSplitter (SysExCodec::modelOstra, stream, streamSize);
    fuzzSplitMessages (function, model, stream, streamSize);
    fuzzSplitMessages (function, SysExCodec::modelOstra, stream, streamSize);
    fuzzFindBytes (data, size);
    return 0;
}
