// Feeds arbitrary bytes to the definitions manager as the payload of a definition reply: nothing may be
// read beyond the payload, only 32- and 36-byte payloads may be stored, and what is stored must be what
// the payload says.
#include "comm/ParamCodec.h"
#include "layout/OstraEffectManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    uint32_t wordAt (const uint8_t* payload, size_t word)
    {
        uint32_t bits = 0;

        for (int i = 0; i < 4; ++i)
            bits |= (uint32_t) payload[word * 4 + (size_t) i] << (8 * i);

        return bits;
    }

}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4096)
        return 0;

    const auto blockId = (uint16_t) (data[0] | (data[1] << 8));
    const auto paramId = (uint16_t) (data[2] | (data[3] << 8));

    // An exactly sized copy on the heap, so that a read past the payload is caught.
    const std::vector<uint8_t> payload (data + 4, data + size);
    const auto payloadSize = payload.size();

    const auto parsed = OstraEffectManager::parseDefinitionPayload (payload.data(), payloadSize);
    check (! parsed.has_value() || payloadSize == 32 || payloadSize == 36);

    OstraEffectManager manager;
    const bool stored = manager.setParamDefinition (blockId, paramId, payload.data(), payloadSize);
    check (! stored || parsed.has_value());
    check (stored || manager.getNumEffectTypeRecords() == 0);

    if (const auto definition = manager.findParamDef (blockId, paramId))
    {
        check (stored);
        check (definition->paramId == OstraEffectManager::foldGroupedParamId (blockId, paramId));
        check (std::isfinite (definition->minValue) && std::isfinite (definition->maxValue) && std::isfinite (definition->scale));
        check (definition->valueTexts.isEmpty() && definition->values.empty() && definition->changed);

        const size_t scaleWord = payloadSize == 36 ? 5 : 4;
        const bool modifierChannel = blockId >= 3 && blockId <= 34 && paramId == 17;
        check (definition->info == wordAt (payload.data(), 1));
        check (ParamCodec::bitsOfFloat (definition->minValue) == wordAt (payload.data(), 2));
        check (modifierChannel ? definition->maxValue == 4.0f : ParamCodec::bitsOfFloat (definition->maxValue) == wordAt (payload.data(), 3));
        check (ParamCodec::bitsOfFloat (definition->scale) == wordAt (payload.data(), scaleWord));
        check (ParamCodec::bitsOfFloat (definition->fourthValue) == wordAt (payload.data(), scaleWord + 1));

        const bool conditionSet = wordAt (payload.data(), scaleWord + 2) != 0;
        const auto flagsWord = wordAt (payload.data(), scaleWord + 3);
        check (definition->flags == (conditionSet ? (flagsWord | ParamDefinition::conditionFlags) : flagsWord));
    }

    // The lists never take more than their limit, whatever the unit sends.
    juce::String text;

    for (const auto byte : payload)
        text += (juce::juce_wchar) byte;

    manager.addParamValueText (blockId, paramId, text);
    manager.addCabParamValue (paramId, (uint32_t) payloadSize);

    if (const auto definition = manager.findParamDef (blockId, paramId))
        check (definition->valueTexts.size() <= EffectManager::maxListEntries);

    return 0;
}
