#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Questions about block ids that many parts of the editor ask. None of these functions keeps
    state and the tables they read are constant, so any thread may call them.

    Block ids whose value AND 0xFFC0 is 1024 (1024 to 1087) are shunts, the grid's pass-through cells.
*/

/** True for the shunt ids 1024 to 1087. */
constexpr bool isShuntBlockId (uint32_t blockId) noexcept
{
    return (blockId & 0xFFC0u) == 1024u;
}

/**
    The effect type of a block id by the first block-type table (the Varnex Trio's, types 0 to 60,
    which also knows blocks 202 to 209): 6 (shunt) for any id above 1023; otherwise the type of the
    id's low 16 bits; 0 for an id the table does not hold.
*/
uint32_t effectTypeOfBlockId (uint32_t blockId) noexcept;

/**
    The effect type of a block id in the Ostra's own numbering (BlockTypeTable, types 0 to 58),
    which the effect-type records and layouts use: 6 for any id above 1023, 0 for an id the table
    does not hold (202 to 1023 included).
*/
uint32_t layoutTypeOfBlockId (uint32_t blockId) noexcept;

/**
    Whether the parameter is the bypass parameter of the block's effect type (layoutTypeOfBlockId,
    EffectTypeInfo), which the unit takes as a whole number. False for block 0 and shunts.
*/
bool isBypassParam (uint32_t blockId, uint32_t paramId) noexcept;

/** Replaces out with the block's display name ("Shunt" for a shunt); empty for an unknown id. */
void getBlockIdName (uint32_t blockId, juce::String& out);

/** Replaces out with the block's short name for menus and status texts ("Shunt" for a shunt); empty for an unknown id. */
void getBlockIdShortName (uint32_t blockId, juce::String& out);

/**
    Replaces out with the display name of an effect type from the effect-type records. Leaves out
    unchanged for a type that has no name (27) and for any type outside 0..58.
*/
void getEffectTypeName (int effectType, juce::String& out);

/**
    Whether the block id is a block of the unit with that model byte: the one table of the Ostra's
    blocks, which the simulated unit uses too. Only the Ostra (model 18) is known: there, block 2 and
    every block id from 37 to 198 whose instance (its distance from the first id of its effect type
    in BlockTypeTable) is below its type's instance count in EffectTypeInfo. The global block, the
    modifiers, the tuner and the foot-controller and performance blocks (199-201) are the unit's own
    settings rather than blocks of a preset, and are not counted.
*/
bool isBlockIdAvailable (uint32_t blockId, uint8_t model) noexcept;

/**
    Whether the block is one of the unit's (isBlockIdAvailable) with more than one channel, so that
    its page shows the channel selector: the Looper, the feedback blocks and the MIDI block have one.
*/
bool hasBlockChannels (uint32_t blockId, uint8_t model) noexcept;

/**
    Whether the block commands (copy, paste, reset, library) apply to the block id. False for any
    model but 18, for block 0, block 2 and the shunts, and for the mixers, analysers, feedback
    sends and the MIDI block (126-129, 174-177, 182-185, 190).
*/
bool isBlockCommandEnabled (uint32_t blockId, uint8_t model) noexcept;

/**
    Replaces out with a cabinet slot's label: the bank prefix ("F1:", "F2:", "U:", "L:", "S:" for
    bank kinds 0 to 4, nothing for another kind) followed by the slot number + 1 as "%04d".
*/
void getCabSlotLabel (int bankKind, int slotNumber, juce::String& out);

/**
    Reads a scene number 1..8 from the digits of a text ("Scene 3" gives index 2) and sets index to
    the number - 1. Returns false, leaving index unchanged, when the text has no digits or the
    number is outside 1..8.
*/
bool parseSceneIndex (const juce::String& text, int& index);

/**
    The id of the first parameter unit (in the unit table's order, after its empty entry) whose
    text occurs in the given text, or 0 when none does. "msec" finds "sec" (3) before "ms" (4).
*/
int findUnitIdInText (const juce::String& text);
