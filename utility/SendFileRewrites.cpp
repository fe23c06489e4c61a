#include "utility/SendFileRewrites.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"

namespace
{
    constexpr int smallestFrame = 8;   // F0 00 01 74, model, function, checksum, F7
    constexpr int smallestHeader = 10; // ... bank, slot, checksum, F7

    bool hasMakerHeader (const uint8_t* bytes, int size, int at)
    {
        return at + 6 <= size && bytes[at] == 0xF0 && bytes[at + 1] == 0x00 && bytes[at + 2] == 0x01 && bytes[at + 3] == 0x74;
    }

    /** The index of the F7 that ends the message starting at start, or -1 when it is cut short or runs into the next. */
    int findMessageEnd (const uint8_t* bytes, int size, int start)
    {
        for (int i = start + 1; i < size; ++i)
        {
            if (bytes[i] == 0xF7)
                return i;

            if (bytes[i] == 0xF0)
                return -1;
        }

        return -1;
    }

    /** A whole frame: F0 first, F7 last, room for a checksum, and only 7-bit bytes between. */
    bool isWholeFrame (const uint8_t* bytes, int length)
    {
        if (length < smallestFrame || bytes[0] != 0xF0 || bytes[length - 1] != 0xF7)
            return false;

        for (int i = 1; i < length - 1; ++i)
            if (bytes[i] >= 0x80)
                return false;

        return true;
    }

    void rewriteChecksum (uint8_t* bytes, int start, int end)
    {
        bytes[end - 1] = SysExCodec::checksum (bytes + start, end - 1 - start);
    }
} // namespace

namespace SendFileRewrites
{
    void retargetPresets (uint8_t model, const juce::MemoryBlock& source, int firstPreset, juce::MemoryBlock& target)
    {
        // An empty source is not copied (the framework's copy would pass null to memcpy).
        if (&source == &target || source.isEmpty())
        {
            target.reset();
            return;
        }

        target = source;

        if (target.isEmpty())
            return;

        auto* bytes = static_cast<uint8_t*> (target.getData());
        const int size = (int) target.getSize();
        const uint8_t pattern[] = { 0xF0, 0x00, 0x01, 0x74, model, SysExCodec::functionPresetHeader };
        int position = 0;
        int preset = juce::jmax (0, firstPreset);

        while (position < size)
        {
            const int found = SysExCodec::findBytes (bytes + position, size - position, pattern, (int) sizeof (pattern));

            if (found < 0)
                break;

            const int start = position + found;
            const int end = findMessageEnd (bytes, size, start);

            // Only a whole header with room for its bank and slot is renumbered, in place.
            if (end >= start + smallestHeader - 1)
            {
                bytes[start + 6] = (uint8_t) ((preset / 128) & 0x7F);
                bytes[start + 7] = (uint8_t) ((preset % 128) & 0x7F);
                rewriteChecksum (bytes, start, end);
            }

            ++preset;
            position = start + (int) sizeof (pattern);
        }
    }

    bool pointPresetAtEditBuffer (juce::MemoryBlock& data)
    {
        auto* bytes = static_cast<uint8_t*> (data.getData());
        const int size = (int) data.getSize();

        for (int start = 0; start < size; ++start)
        {
            if (! hasMakerHeader (bytes, size, start) || bytes[start + 5] != SysExCodec::functionPresetHeader)
                continue;

            const int end = findMessageEnd (bytes, size, start);

            if (end < start + smallestHeader - 1)
                return false;

            bytes[start + 6] = 0x7F;
            rewriteChecksum (bytes, start, end);
            return true;
        }

        return false;
    }

    void retargetMessages (const juce::MemoryBlock& data, uint8_t model, juce::MemoryBlock& out)
    {
        SysExStreamSplitter splitter;
        SysExCodec::initStreamSplitter (splitter, data.getData(), data.getSize(), SysExCodec::modelAny);
        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            auto* bytes = static_cast<uint8_t*> (message.getData());
            const int length = (int) message.getSize();

            if (isWholeFrame (bytes, length))
            {
                if (bytes[4] != model)
                {
                    bytes[4] = model;
                    rewriteChecksum (bytes, 0, length - 1);
                }

                out.append (bytes, (size_t) length);
            }

            message.reset();
        }
    }
} // namespace SendFileRewrites
