// Feeds arbitrary bytes to the global-scale file reader: nothing may be read beyond the data, no
// value list may grow past its bound, and whatever is read writes back to a document that reads
// again to the same values.
#include "FuzzCheck.h"
#include "pages/editor/GlobalScaleFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringArray values;

    if (GlobalScaleFile::parse (data, size, values).failed())
    {
        check (values.isEmpty());
        return 0;
    }

    check (values.size() <= GlobalScaleFile::maxValues);

    for (const auto& value : values)
        (void) GlobalScaleFile::getLeadingInteger (value);

    const auto text = GlobalScaleFile::createDocumentText ({ 18, 12, 0 }, values);
    const auto utf8 = text.toUTF8();
    juce::StringArray again;
    check (GlobalScaleFile::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, again).wasOk());
    check (again == values);
    return 0;
}
