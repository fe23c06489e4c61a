#include "device/DeviceManagerThread.h"

#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"
#include "core/EffectTypeInfo.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// The definition jobs: job 2 rebuilds the effect manager's whole store of parameter definitions from
// the unit (and the factory and legacy cabinet names), job 3 reads one parameter again.

namespace
{
    constexpr int firstEffectType = 1;
    constexpr int lastEffectType = 58;
    constexpr uint32_t shuntEffectType = 6;
    constexpr uint32_t unnamedEffectType = 27;
    constexpr uint32_t footControllerBlockId = 199;

    /** The cabinet banks job 2 reads into the store; the user bank and the scratchpad are job 5's. */
    constexpr int definitionJobCabinetBanks[] = { CabinetBanks::factory1, CabinetBanks::factory2, CabinetBanks::legacy };

    /** The first block of the effect type in the Ostra's block-type table. */
    std::optional<uint32_t> findFirstBlockOfType (int effectType)
    {
        for (const auto& pair : BlockTypeTable)
        {
            if (pair.blockId < 0)
                break;

            if (pair.effectType == effectType)
                return (uint32_t) pair.blockId;
        }

        return std::nullopt;
    }

    /** How far a pass over the effect types is, as the status line shows it: " (N of M)". */
    juce::String progressOfType (int effectType)
    {
        return " (" + juce::String (effectType - firstEffectType + 1) + " of " + juce::String (lastEffectType - firstEffectType + 1) + ")";
    }

    juce::String effectTypeName (int effectType)
    {
        juce::String name;
        getEffectTypeName (effectType, name);
        return name;
    }

    /** Whether the display kind of a definition is one whose values job 2 (withNumbers) or job 3 names. */
    bool showsNamedKind (const ParamDefinition& definition, bool withNumbers)
    {
        const auto kind = definition.getValueFormat();
        return kind == 1 || kind == 10 || kind == 11 || kind == 12 || (withNumbers && kind == 2);
    }

    struct ValueRange
    {
        int64_t first;
        int64_t last;
    };

    /**
        The values whose names are read: from the minimum to the maximum, both cut to whole numbers, at
        most maxValueNamesPerParameter of them. None for an empty range.
    */
    std::optional<ValueRange> getNamedValueRange (const ParamDefinition& definition)
    {
        if (! std::isfinite (definition.minValue) || ! std::isfinite (definition.maxValue))
            return std::nullopt;

        // Limits first: a float far beyond 32 bits does not fit an integer.
        constexpr double lowest = (double) std::numeric_limits<int32_t>::min();
        constexpr double highest = (double) std::numeric_limits<int32_t>::max();
        const auto first = (int64_t) std::trunc (juce::jlimit (lowest, highest, (double) definition.minValue));
        const auto last = (int64_t) std::trunc (juce::jlimit (lowest, highest, (double) definition.maxValue));

        if (first > last)
            return std::nullopt;

        return ValueRange { first, juce::jmin (last, first + (int64_t) DeviceManagerThread::maxValueNamesPerParameter - 1) };
    }

    /**
        Request 31 for every value of the range. The names are kept by position (value - minimum), so
        a value whose name could not be read is marked unread in its place and the names after it
        stay at their own values; only a reply that carries the value asked for is taken.
    */
    void readValueNames (DeviceManagerThread& thread, EffectManager& effects, uint32_t blockId, uint32_t paramId, ValueRange range)
    {
        ParamCodec parser;

        for (auto value = range.first; value <= range.last && ! thread.threadShouldExit(); ++value)
        {
            juce::MidiMessage reply;
            uint32_t replyBlock = 0;
            uint32_t replyParam = 0;
            juce::String text;

            const bool read = thread.sendRequest (ParamCodec::requestValueName, blockId, paramId, (uint32_t) (int32_t) value, nullptr, 0, &reply, true, true)
                              && parser.parseValueTextReply (reply, replyBlock, replyParam, text) == 0;

            if (! read && thread.threadShouldExit())
                break;

            effects.addParamValueText ((uint16_t) blockId, (uint16_t) paramId, read ? text : juce::String (NameListTexts::unread));
        }
    }
}

void DeviceManagerThread::readAllDefinitions()
{
    auto* effects = services.effectManager;

    if (effects == nullptr)
        return;

    effects->clearAllDefinitions();

    for (int effectType = firstEffectType; effectType <= lastEffectType && ! threadShouldExit(); ++effectType)
    {
        const auto block = findFirstBlockOfType (effectType);

        if (! block.has_value())
            continue;

        setStatusText ("Reading Block Definition for " + effectTypeName (effectType) + progressOfType (effectType));

        uint32_t count = 0;

        if (*block == footControllerBlockId)
        {
            if (const auto* record = getEffectTypeRecord ((int) layoutTypeOfBlockId (*block)))
                count = (uint32_t) juce::jmax (0, record->paramCount);
        }
        else
        {
            BlockStateRecord state;

            if (requestBlockState (*block, state))
                count = state.getNumParameters();
        }

        // The count comes from the unit; ids beyond what a request can carry would be asked in vain.
        count = juce::jmin (count, maxDefinitionParameters);

        for (uint32_t paramId = 0; paramId < count && ! threadShouldExit(); ++paramId)
        {
            if (! wantsParamDefinition (effectType, (int32_t) paramId))
                continue;

            if (sendRequest (ParamCodec::requestParamDefinition, *block, paramId, 0))
            {
                const auto& reply = codec.record.reply;
                effects->setParamDefinition ((uint16_t) reply.a, (uint16_t) reply.b, reply.payload, (size_t) reply.length);
            }
        }
    }

    for (int effectType = firstEffectType; effectType <= lastEffectType && ! threadShouldExit(); ++effectType)
    {
        const auto block = findFirstBlockOfType (effectType);

        if (! block.has_value())
            continue;

        setStatusText ("Reading Block Definition Strings for " + effectTypeName (effectType) + progressOfType (effectType));

        const auto layoutType = layoutTypeOfBlockId (*block);

        if (layoutType < (uint32_t) firstEffectType || layoutType > (uint32_t) lastEffectType
            || layoutType == shuntEffectType || layoutType == unnamedEffectType)
            continue;

        const auto* record = getEffectTypeRecord ((int) layoutType);
        const int count = record != nullptr ? record->paramCount : 0;

        for (int paramId = 0; paramId < count && ! threadShouldExit(); ++paramId)
        {
            if (! wantsParamDefinition (effectType, paramId))
                continue;

            const auto definition = effects->findParamDef ((uint16_t) *block, (uint16_t) paramId);

            if (! definition.has_value() || ! showsNamedKind (*definition, true) || ! definition->hasNamedValues())
                continue;

            if (const auto range = getNamedValueRange (*definition))
                readValueNames (*this, *effects, *block, (uint32_t) paramId, *range);
        }
    }

    // The cabinet names are read even after an exit request: each read then stops at once.
    for (const auto bank : definitionJobCabinetBanks)
    {
        cabinetNames.clearQuick();
        readCabinetNames (bank);

        storeCabinetNames (*effects, bank);
    }
}

void DeviceManagerThread::storeCabinetNames (EffectManager& effects, int bank)
{
    const auto paramId = CabinetBanks::getNameListParamId (bank);

    for (const auto& cabinet : cabinetNames)
    {
        effects.addParamValueText (EffectManager::cabinetBlockId, paramId, cabinet.name);
        effects.addCabParamValue (paramId, cabinet.value);
    }

    // A read cut short (the unit unplugged, the job stopped) leaves every slot it did not reach
    // marked unread: the list keeps its length, and nobody takes a missing cabinet for an absent one.
    const auto* record = CabinetBanks::find (bank);

    if (record == nullptr || ! threadShouldExit())
        return;

    for (int slot = cabinetNames.size(); slot < record->numSlots; ++slot)
    {
        effects.addParamValueText (EffectManager::cabinetBlockId, paramId, NameListTexts::unread);
        effects.addCabParamValue (paramId, CabinetBanks::unknownValue);
    }
}

void DeviceManagerThread::readParamDefinition()
{
    const auto blockId = (uint16_t) (jobArgument & 0xFFFF);
    const auto paramId = (uint16_t) (jobArgument >> 16);
    auto* effects = services.effectManager;

    if (effects != nullptr)
        effects->clearValueLists (blockId, paramId);

    setStatusText ({});

    if (threadShouldExit())
        return;

    if (sendRequest (ParamCodec::requestParamDefinition, blockId, paramId, 0) && effects != nullptr)
    {
        const auto& reply = codec.record.reply;
        effects->setParamDefinition ((uint16_t) reply.a, (uint16_t) reply.b, reply.payload, (size_t) reply.length);
    }

    if (threadShouldExit() || effects == nullptr)
        return;

    const auto definition = effects->findParamDef (blockId, paramId);

    if (! definition.has_value() || ! showsNamedKind (*definition, false) || ! definition->hasNamedValues())
        return;

    if (const auto range = getNamedValueRange (*definition))
        readValueNames (*this, *effects, blockId, paramId, *range);
}
