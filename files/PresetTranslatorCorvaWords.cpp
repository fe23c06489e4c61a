#include "files/PresetTranslatorCorva.h"

#include <algorithm>
#include <cstddef>

// Single parameter values inside a preset image, for the writes that put a preset straight into its
// slot: the value words a block's record holds, written into an image the editor has, or compared
// between an image the unit sent and the slot's own.

namespace
{
    using Corva = PresetTranslatorCorva;

    Corva::BlockRecord* findRecord (Corva::ImageBody& body, uint16_t blockId)
    {
        const auto found = std::find_if (body.records.begin(), body.records.end(), [blockId] (const auto& record) { return record.blockId == blockId; });
        return found != body.records.end() ? &*found : nullptr;
    }

    /** The record's values with the parameter's word of every channel taken out (into words) and set to 0. */
    bool takeParameter (Corva::BlockRecord& record, uint16_t paramId, std::vector<uint16_t>& words)
    {
        if (paramId >= record.numParameters || record.values.size() != (size_t) record.numParameters * record.numChannels)
            return false;

        words.clear();

        for (size_t channel = 0; channel < record.numChannels; ++channel)
        {
            auto& value = record.values[channel * record.numParameters + paramId];
            words.push_back (value);
            value = 0;
        }

        return true;
    }
} // namespace

bool PresetTranslatorCorva::setParameterWords (juce::MemoryBlock& dump, uint8_t model, const std::vector<ParameterWord>& words)
{
    // The words are written where they lie and nothing else is written again: a preset goes back
    // to the unit with every byte the editor does not understand (header fields, padding, what
    // follows the records) exactly as it came.
    PresetTranslatorCorva translator { juce::String() };
    const auto imageSize = (size_t) getImageSize (model);

    if (imageSize == 0 || ! translator.unpackWords (dump, model) || translator.image.size() < imageSize)
        return false;

    const auto original = translator.image;

    // The messages are built again around the new words; that is only sound for a dump the pack
    // code writes byte for byte as it stands.
    translator.outputImage = original;
    translator.outputFormat = model;
    juce::MemoryBlock again;
    translator.packWords (again);

    if (again != dump)
        return false;

    auto expected = readImage (original.data(), original.size(), model);
    std::vector<uint8_t> body;

    if (! expected.has_value() || ! readImageBody (original.data(), imageSize, body))
        return false;

    for (const auto& word : words)
    {
        const auto offset = findValueOffset (*expected, model, word);

        if (! offset.has_value() || *offset + 2 > body.size())
            return false;

        auto& record = *findRecord (expected->body, word.blockId);
        record.values[(size_t) word.channel * record.numParameters + word.paramId] = word.word;
        writeWord (body, *offset, word.word);
    }

    auto patched = original;

    if (! storeBody (patched, imageSize, body))
        return false;

    writeWord (patched, crcOffset, imageCrc (patched.data(), imageSize));

    // Proof before anything leaves: the image reads back as the old one with just these values new.
    std::vector<uint8_t> bodyAgain;
    const auto reread = readImage (patched.data(), patched.size(), model);

    if (! readImageBody (patched.data(), imageSize, bodyAgain) || bodyAgain != body || ! reread.has_value()
        || reread->dataVersion != expected->dataVersion || reread->name != expected->name || ! (reread->body == expected->body))
        return false;

    translator.outputImage = patched;
    translator.outputFormat = model;
    juce::MemoryBlock rebuilt;
    translator.packWords (rebuilt);
    std::vector<uint8_t> carried;

    if (rebuilt.getSize() != dump.getSize() || ! PresetTranslator::unpackWords (rebuilt, model, carried) || carried != patched)
        return false;

    dump = std::move (rebuilt);
    return true;
}

std::optional<size_t> PresetTranslatorCorva::findValueOffset (const Image& image, int model, const ParameterWord& word)
{
    // The records lie one after the other behind the grid, as readBody walks them.
    auto position = (size_t) 4 + (size_t) bodyBlockBytes + 4 * (size_t) getNumGridCells (model);

    for (const auto& record : image.body.records)
    {
        const auto numValues = (size_t) record.numParameters * record.numChannels;

        if (record.values.size() != numValues)
            return std::nullopt;

        const auto valuesStart = position + 2 * (size_t) (1 + blockRecordHeaderWords + 2);

        if (record.blockId == word.blockId)
        {
            if (word.channel >= record.numChannels || word.paramId >= record.numParameters)
                return std::nullopt;

            return valuesStart + 2 * ((size_t) word.channel * record.numParameters + word.paramId);
        }

        position = valuesStart + 2 * numValues;
    }

    return std::nullopt;
}

bool PresetTranslatorCorva::storeBody (std::vector<uint8_t>& image, size_t imageSize, const std::vector<uint8_t>& body)
{
    const auto room = imageSize - (size_t) bodyOffset;
    const auto storedLength = (size_t) readWord (image.data(), imageSize, compressedLengthOffset);

    if (body.size() != (size_t) readWord (image.data(), imageSize, bodyLengthOffset) || body.size() > room)
        return false;

    if (storedLength == 0)
    {
        std::copy (body.begin(), body.end(), image.begin() + bodyOffset);
        return true;
    }

    // A compressed body is coded again; the bytes past its stream (padding) keep what they held,
    // and those of the old stream the new one no longer covers are cleared, as nothing reads them.
    const auto stored = compressBody (body.data(), body.size());

    if (stored.empty() || stored.size() > room || stored.size() > 0xFFFF || storedLength > room)
        return false;

    std::fill (image.begin() + bodyOffset, image.begin() + bodyOffset + (std::ptrdiff_t) storedLength, uint8_t (0));
    std::copy (stored.begin(), stored.end(), image.begin() + bodyOffset);
    writeWord (image, compressedLengthOffset, (uint16_t) stored.size());
    return true;
}

bool PresetTranslatorCorva::compareButForParameter (const uint8_t* imageA, size_t sizeA, const uint8_t* imageB, size_t sizeB, int model,
                                                    uint16_t blockId, uint16_t paramId, std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB)
{
    auto a = readImage (imageA, sizeA, model);
    auto b = readImage (imageB, sizeB, model);

    if (! a.has_value() || ! b.has_value())
        return false;

    auto* recordA = findRecord (a->body, blockId);
    auto* recordB = findRecord (b->body, blockId);
    std::vector<uint16_t> takenA, takenB;

    if (recordB == nullptr || ! takeParameter (*recordB, paramId, takenB))
        return false;

    if (recordA == nullptr)
    {
        // The block's values were not stored with the first preset: the second may hold a record
        // of it (the values a change gave it) and must otherwise be the same.
        b->body.records.erase (b->body.records.begin() + (recordB - b->body.records.data()));
    }
    else if (! takeParameter (*recordA, paramId, takenA))
    {
        return false;
    }

    if (a->dataVersion != b->dataVersion || a->name != b->name || ! (a->body == b->body))
        return false;

    wordsA = std::move (takenA);
    wordsB = std::move (takenB);
    return true;
}
