// Feeds arbitrary bytes to the reader of the settings file's form (the framework's XML property
// form, which the language file shares): nothing may hang, crash or read out of bounds, and what
// is read must write, within the same limit, and read back to the same values.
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

    // What is written fits the limit it is read with and reads back, less any value left out to fit.
    juce::StringArray leftOut;
    const auto written = XmlPropertiesFile::createData (values, maxBytes, &leftOut);
    check (written.getSize() <= maxBytes);
    juce::StringPairArray reread;
    check (XmlPropertiesFile::readData (written.getData(), written.getSize(), maxBytes, reread).wasOk());

    for (const auto& key : leftOut)
        values.remove (juce::StringRef (key));

    check (reread == values);
    return 0;
}
