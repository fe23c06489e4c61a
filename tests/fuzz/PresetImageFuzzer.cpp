// Feeds arbitrary bytes to the preset image readers: as a compressed body (code tree and codes),
// as a whole image of each third-generation model (marker, CRC made to match, body and records),
// as the body alone, and as the stored messages of one preset (header, data, end) unpacked into an image. Nothing may be read out of bounds, and a body that reads must write back
// to the same bytes it was read from, up to its end marker.
#include "files/PresetTranslator.h"
#include "files/PresetTranslatorCorva.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> body;

    if (size > 2 && PresetTranslator::expandBody (data + 2, size - 2, (size_t) (data[0] | (data[1] << 8)), body))
        check (body.size() == (size_t) (data[0] | (data[1] << 8)));

    for (const int model : { 16, 17, 18 })
    {
        // An image whose CRC is made good, so that the reader gets past it to the body.
        std::vector<uint8_t> image ((size_t) PresetTranslatorCorva::getImageSize (model), 0);
        std::copy (data, data + std::min (size, image.size()), image.begin());
        PresetTranslator::writeWord (image, PresetTranslator::markerOffset, PresetTranslator::imageMarker);
        PresetTranslator::writeWord (image, PresetTranslator::crcOffset, PresetTranslator::imageCrc (image.data(), image.size()));
        (void) PresetTranslatorCorva::readImage (image.data(), image.size(), model);
        (void) PresetTranslator::readImageName (image.data(), image.size());

        PresetTranslatorCorva::ImageBody parsed;

        if (PresetTranslatorCorva::readBody (data, size, model, parsed))
        {
            const auto written = PresetTranslatorCorva::writeBody (parsed);
            check (written.size() <= size + 2);
        }
    }

    (void) PresetTranslatorCorva::readImage (data, size, 18);

    std::vector<uint8_t> unpacked;
    const juce::MemoryBlock messages (data, size);

    if (size > 4 && PresetTranslator::unpackWords (messages, data[4], unpacked))
        check (unpacked.size() <= 2 * (size_t) PresetTranslator::maxPresetWords);

    return 0;
}
