// Feeds arbitrary bytes to the reader of the settings file's form (the framework's XML property
// form, which the language file shares): nothing may hang, crash or read out of bounds, and what
// is read must write and read back to the same values.
#include "core/XmlPropertiesFile.h"

#include <cstddef>
#include <cstdint>

namespace
{
    constexpr size_t maxBytes = 256 * 1024;

    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringPairArray values;
    const auto read = XmlPropertiesFile::readData (data, size, maxBytes, values);
    check (read.wasOk() || (values.size() == 0 && read.getErrorMessage().isNotEmpty()));

    if (read.failed())
        return 0;

    const auto written = XmlPropertiesFile::createData (values);
    juce::StringPairArray reread;
    check (XmlPropertiesFile::readData (written.getData(), written.getSize(), written.getSize(), reread).wasOk());
    check (reread == values);
    return 0;
}
