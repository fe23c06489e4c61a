// Feeds arbitrary bytes to the encrypted installer container's reader with a fixed test key:
// nothing may crash or read out of bounds, and a refused container leaves no installer.
#include "FuzzCheck.h"
#include "online/InstallerContainer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A small fixed key keeps each run quick; the reader bounds the head whatever the key.
    static const juce::String key ("11,a0a1");

    juce::MemoryBlock installer;

    if (InstallerContainer::open (juce::MemoryBlock (data, size), key, installer))
        check (installer.getSize() <= size + InstallerContainer::maxHeadBytes);
    else
        check (installer.isEmpty());

    return 0;
}
