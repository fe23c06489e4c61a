// The definitions manager is filled by the device manager's worker thread while the message thread
// reads it. Here one thread fills it as fast as it can while another reads it, for a second: every
// definition the reader sees must be whole (all its numbers from the same reply), every value record
// whole, and nothing may crash. Run under ThreadSanitizer (-DOSTRA_TSAN=ON) this also shows the
// absence of data races.
#include "layout/LayoutTestSupport.h"
#include "layout/OstraEffectManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    constexpr uint16_t reverbBlock = 66;
    constexpr uint16_t reverbTypeParam = 10;
    constexpr int numReverbParams = 73;
    constexpr int presetCount = 512;

    /** A definition whose numbers all follow from k, so that a reader can tell a torn one. */
    std::vector<uint8_t> payloadFor (uint32_t k)
    {
        const auto f = (float) (k % 100000);
        std::vector<uint8_t> bytes;
        putWord (bytes, 0);
        putWord (bytes, k % 100000);
        putFloat (bytes, f);
        putFloat (bytes, f + 1.0f);
        putFloat (bytes, f * 2.0f);
        putFloat (bytes, f * 3.0f);
        putWord (bytes, k & 1);
        putWord (bytes, 1);
        return bytes;
    }

    bool isWhole (const ParamDefinition& definition)
    {
        // A definition that only value texts have made so far holds no numbers at all.
        if (definition.info == 0 && definition.flags == 0 && definition.minValue == 0.0f && definition.maxValue == 0.0f
            && definition.scale == 0.0f && definition.fourthValue == 0.0f)
            return true;

        const auto f = definition.minValue;
        const bool namedMatchesFlags = (definition.flags == 1u) || (definition.flags == 0xFFFF8001u);

        return definition.info == (uint32_t) f && definition.maxValue == f + 1.0f && definition.scale == f * 2.0f
            && definition.fourthValue == f * 3.0f && namedMatchesFlags;
    }

    bool isWhole (const ParamValueRecord& record)
    {
        return record.blockId == reverbBlock && record.floatValue == (float) record.intValue
            && record.text == juce::String (record.intValue) && record.position == (uint16_t) (record.intValue & 0x7F);
    }

    using Clock = std::chrono::steady_clock;
}

TEST (EffectDefinitionsThreads, aReaderNeverSeesAHalfWrittenStoreWhileAWorkerFillsIt)
{
    OstraEffectManager manager;

    for (int preset = 0; preset < presetCount; ++preset)
        manager.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, "<EMPTY>");

    std::atomic<bool> stop { false };
    std::atomic<int> writes { 0 };
    int reads = 0;
    int tornDefinitions = 0;
    int tornValues = 0;
    int badListLengths = 0;

    std::thread worker ([&]
    {
        for (uint32_t i = 0; ! stop.load(); ++i)
        {
            const auto param = (uint16_t) (i % numReverbParams);
            const auto payload = payloadFor (i);
            manager.setParamDefinition (reverbBlock, param, payload.data(), payload.size());

            manager.addParamValueText (reverbBlock, reverbTypeParam, "TYPE " + juce::String (i));
            manager.addParamValueText (EffectManager::cabinetBlockId, 65523, "CAB " + juce::String (i));
            manager.addCabParamValue (65523, i);

            ParamValueRecord record;
            record.blockId = reverbBlock;
            record.paramId = param;
            record.intValue = (int32_t) (i % 100000);
            record.floatValue = (float) record.intValue;
            record.position = (uint16_t) (record.intValue & 0x7F);
            record.text = juce::String (record.intValue);
            manager.storeParamValue ((int) (i % 4), record);

            NameList::setName (manager, EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId,
                               (int) (i % presetCount), "Preset " + juce::String (i));

            // The worker's jobs empty lists and the whole store and refill them.
            if (i % 500 == 499)
                manager.clearValueLists (reverbBlock, reverbTypeParam);

            if (i % 4000 == 3999)
                manager.clearDefinitionList (11);

            if (i % 9000 == 8999)
                manager.replaceDefinitions (manager.getDefinitionsSnapshot());

            writes.fetch_add (1);
        }
    });

    // At least a second of overlap, and at least some hundreds of writes and reads however slowly
    // a loaded machine lets either thread run.
    const auto started = Clock::now();
    const auto overlapped = [&]
    {
        const auto elapsed = Clock::now() - started;
        return elapsed >= std::chrono::minutes (1) || (elapsed >= std::chrono::seconds (1) && writes.load() > 500 && reads > 500);
    };

    while (! overlapped())
    {
        const auto param = (uint16_t) (reads % numReverbParams);

        if (const auto definition = manager.findParamDef (reverbBlock + 1, param))
            tornDefinitions += isWhole (*definition) ? 0 : 1;

        ParamValueRecord record;

        for (int channel = 0; channel < EffectManager::numChannels; ++channel)
            if (manager.getParamValue (reverbBlock, param, channel, record))
                tornValues += isWhole (record) ? 0 : 1;

        if (const auto cabinets = manager.findParamDef (63, 65523))
            badListLengths += std::abs ((int) cabinets->values.size() - cabinets->valueTexts.size()) <= 1 ? 0 : 1;

        if (const auto presets = manager.findParamDef (1, 65535))
        {
            juce::String name;
            badListLengths += (presets->valueTexts.size() == presetCount && NameList::getName (*presets, reads % presetCount, name)) ? 0 : 1;
        }

        if (reads % 64 == 0)
        {
            for (const auto& type : manager.getDefinitionsSnapshot())
                for (const auto& definition : type.definitions)
                    if (type.effectType == 12)
                        tornDefinitions += isWhole (definition) ? 0 : 1;

            juce::String text;
            manager.getParamDisplayName (3, nullptr, text);
            manager.hasChangedDefinitions();
        }

        ++reads;
    }

    stop = true;
    worker.join();

    EXPECT_GT (writes.load(), 100);
    EXPECT_GT (reads, 100);
    EXPECT_EQ (tornDefinitions, 0);
    EXPECT_EQ (tornValues, 0);
    EXPECT_EQ (badListLengths, 0);
}
