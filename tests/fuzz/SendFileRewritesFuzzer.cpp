// A file chosen for sending to the unit is outside data: whatever its bytes, the rewrites made before
// sending stay within them, keep the file's length (or drop whole fragments) and pass on only whole
// frames of the target model.

#include "comm/SysExCodec.h"
#include "utility/SendFileRewrites.h"

#include <cstddef>
#include <cstdint>

namespace
{
    /** Every message the stream splitter finds in the data is a whole frame of the Ostra. */
    bool allFramesHold (const juce::MemoryBlock& data)
    {
        SysExStreamSplitter splitter;
        SysExCodec::initStreamSplitter (splitter, data.getData(), data.getSize(), SysExCodec::modelAny);
        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            const auto* bytes = static_cast<const uint8_t*> (message.getData());
            const int length = (int) message.getSize();

            if (length < 8 || bytes[0] != 0xF0 || bytes[length - 1] != 0xF7 || bytes[4] != 0x12)
                return false;

            for (int i = 1; i < length - 1; ++i)
                if (bytes[i] >= 0x80)
                    return false;

            message.reset();
        }

        return true;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // An empty input may come as a null pointer, which the block must not copy from.
    const auto file = size > 0 ? juce::MemoryBlock (data, size) : juce::MemoryBlock();
    const int first = size > 0 ? data[0] * 4 : 0;

    juce::MemoryBlock renumbered;
    SendFileRewrites::retargetPresets (0x12, file, first, renumbered);

    if (renumbered.getSize() != file.getSize())
        __builtin_trap();

    auto preset = file;

    // (Empty blocks are not compared: the framework's comparison would pass null to memcmp.)
    if (! SendFileRewrites::pointPresetAtEditBuffer (preset) && ! file.isEmpty() && preset != file)
        __builtin_trap();

    if (preset.getSize() != file.getSize())
        __builtin_trap();

    juce::MemoryBlock retargeted;
    SendFileRewrites::retargetMessages (file, 0x12, retargeted);

    if (retargeted.getSize() > file.getSize() || ! allFramesHold (retargeted))
        __builtin_trap();

    return 0;
}
