#include "files/PresetTranslatorCorva.h"

#include <algorithm>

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
    PresetTranslatorCorva translator { juce::String() };

    if (! translator.unpackWords (dump, model))
        return false;

    auto image = readImage (translator.image.data(), translator.image.size(), model);

    if (! image.has_value())
        return false;

    for (const auto& word : words)
    {
        auto* record = findRecord (image->body, word.blockId);

        if (record == nullptr || word.channel >= record->numChannels || word.paramId >= record->numParameters
            || record->values.size() != (size_t) record->numParameters * record->numChannels)
            return false;

        record->values[(size_t) word.channel * record->numParameters + word.paramId] = word.word;
    }

    auto bytes = writeImage (*image, model, true);

    if (bytes.empty())
        return false;

    translator.outputImage = std::move (bytes);
    translator.outputFormat = model;
    juce::MemoryBlock rebuilt;
    translator.packWords (rebuilt);

    if (rebuilt.isEmpty())
        return false;

    dump = std::move (rebuilt);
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
