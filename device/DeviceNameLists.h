#pragma once

#include "layout/EffectManager.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    The unit's name lists as the editor keeps them: the cabinet banks with their names and sizes, how a
    cabinet is numbered in a list, and the texts that stand for an empty or an unread entry. Constant
    tables and pure functions; any thread.
*/

/** One cabinet bank of the unit. */
struct CabinetBank
{
    const char* longName;
    const char* shortName;

    /** How many slots the unit is asked about when the bank's names are read. */
    int numSlots;
};

namespace CabinetBanks
{
    constexpr int factory1 = 0;
    constexpr int factory2 = 1;
    constexpr int user = 2;
    constexpr int legacy = 3;
    constexpr int scratchpad = 4;
    constexpr int numBanks = 5;

    /** A cabinet's id in a name list is bank x idStride + index (the scratchpad's are 4096 + index). */
    constexpr uint32_t idStride = 1024;

    /** The value of a cabinet whose entry is missing, and the mapping of a status code the unit did not explain. */
    constexpr uint32_t unknownValue = 255;

    /** The banks in bank order. */
    inline constexpr CabinetBank banks[numBanks] = {
        { "Factory 1", "F1", 1024 },
        { "Factory 2", "F2", 1024 },
        { "User", "U", 1024 },
        { "Legacy", "L", 189 },
        { "Scratchpad", "S", 16 },
    };

    /** The bank's record, or nullptr for a bank outside 0..4. */
    constexpr const CabinetBank* find (int bank) noexcept
    {
        return (bank >= 0 && bank < numBanks) ? &banks[bank] : nullptr;
    }

    /** Whether the bank's names live in the effect manager (banks 0 to 3) rather than in the device model. */
    constexpr bool isKeptByEffectManager (int bank) noexcept
    {
        return bank >= factory1 && bank <= legacy;
    }

    /** The pseudo parameter of the cabinet block under which banks 0 to 3 keep their names; 0 for another bank. */
    constexpr uint16_t getNameListParamId (int bank) noexcept
    {
        return isKeptByEffectManager (bank) ? EffectManager::cabinetNameParamIds[bank] : (uint16_t) 0;
    }

    /** The id of a cabinet in a name list. */
    constexpr uint32_t getCabinetId (int bank, int index) noexcept
    {
        return (uint32_t) bank * idStride + (uint32_t) index;
    }
} // namespace CabinetBanks

namespace NameListTexts
{
    /** How an entry whose name is blank is shown. */
    inline constexpr const char* empty = "<EMPTY>";

    /**
        The entry of a slot whose name could not be read. It keeps the slot's place, so the names after it
        stay at their own numbers, and it is never taken for an empty slot, so nothing is written over a
        slot whose contents are unknown.
    */
    inline constexpr const char* unread = "<UNREAD>";

    /** A name as lists show it: trimmed, and "<EMPTY>" when that leaves nothing. */
    inline juce::String shown (const juce::String& name)
    {
        const auto trimmed = name.trim();
        return trimmed.isEmpty() ? juce::String (empty) : trimmed;
    }

    /** Whether a name marks a free slot: shown as "<EMPTY>", or the unit's own "EMPTY". */
    inline bool marksEmptySlot (const juce::String& name)
    {
        const auto text = shown (name);
        return text == "EMPTY" || text == empty;
    }
} // namespace NameListTexts
