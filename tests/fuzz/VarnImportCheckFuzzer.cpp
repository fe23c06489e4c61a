// A file the player imports into a slot of the librarian is outside data: whatever its bytes and
// name, the import check must stay within them and end with one of its verdicts.

#include "librarian/VarnImportCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The first byte chooses the tab, whether several files are imported, and the file's extension.
    static const char* const paths[] = { "/in/file.syx", "/in/file.kelBundle", "/in/file.ir", "/in/file.wav" };
    const int tab = data[0] & 0x03;
    const bool multi = (data[0] & 0x04) != 0;
    const auto* path = paths[(data[0] >> 3) & 0x03];

    for (const uint8_t unit : { uint8_t{ 18 }, uint8_t{ 16 }, uint8_t{ 5 } })
    {
        const auto result = VarnImportCheck::check (path, data + 1, size - 1, tab, unit, multi);

        if (result.verdict < VarnImportCheck::accepted || result.verdict > VarnImportCheck::refusedUnsupported)
            __builtin_trap();

        if (juce::String (VarnImportCheck::getMessage (result.verdict, tab).text).isEmpty() && ! result.isAccepted())
            __builtin_trap();
    }

    VarnImportCheck::modelByteOf (data, size);
    return 0;
}
