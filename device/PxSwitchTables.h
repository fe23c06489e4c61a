#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class CorvaDeviceManager;

/*
    What each foot-controller switch category offers: the functions of the category, how a function's
    switch label may be displayed, and each parameter's range, value names, default and flag. The
    foot-controller editors build their menus and value fields from these records.

    The records are static and read-only, so any thread may read them. The categories are numbered
    0 to 13: none, bank, preset, scene, effect, utility, layout, control switch, looper, per-preset
    switch, view, setlist, song and song section.
*/

/**
    One parameter of a switch function: its range, its value names (or none: the value is shown as a
    number), its default and a flag the editors read.

    With value names there are maximum - minimum + 1 of them and value v is named by entry v - minimum.
    Some defaults lie outside their range (the unit's own tables hold them so), so a value must never
    index the names without the bound check that getValueName makes.
*/
struct PxSwitchParamDescriptor
{
    int32_t minimum;
    int32_t maximum;
    const char* const* valueNames;
    int32_t defaultValue;
    int32_t flag;

    /** Whether the value lies within minimum..maximum. */
    constexpr bool contains (int32_t value) const noexcept { return value >= minimum && value <= maximum; }

    /** The number of values in the range (0 for an empty range). */
    constexpr int64_t getNumValues() const noexcept { return maximum >= minimum ? (int64_t) maximum - minimum + 1 : 0; }

    /**
        The name of a value: true with its name when the parameter has value names and the value is in
        range; otherwise false with out emptied. Any thread.
    */
    bool getValueName (int32_t value, juce::String& out) const;

    /** The text a field shows for a value: its name where getValueName finds one, otherwise its decimal number. */
    juce::String getValueText (int32_t value) const;
};

/** One function of a switch category: its display options and its parameters (both may be empty). */
struct PxSwitchFunctionRecord
{
    uint64_t numDisplayOptions;
    const char* const* displayOptions;
    const PxSwitchParamDescriptor* params;
    uint64_t numParams;

    /** Display option index, or nullptr outside 0..numDisplayOptions - 1. */
    const char* getDisplayOption (int index) const noexcept
    {
        return index >= 0 && (uint64_t) index < numDisplayOptions ? displayOptions[index] : nullptr;
    }

    /** Parameter index, or nullptr outside 0..numParams - 1. */
    const PxSwitchParamDescriptor* getParam (int index) const noexcept
    {
        return index >= 0 && (uint64_t) index < numParams ? params + index : nullptr;
    }
};

/** One switch category: its id (equal to its index 0..13) and its functions with their names. */
struct PxSwitchCategory
{
    uint64_t categoryId;
    const PxSwitchFunctionRecord* const* functions;
    const char* const* functionNames;
    uint64_t functionCount;

    /** Function index, or nullptr outside 0..functionCount - 1. */
    const PxSwitchFunctionRecord* getFunction (int index) const noexcept
    {
        return index >= 0 && (uint64_t) index < functionCount ? functions[index] : nullptr;
    }

    /** The name of function index, or nullptr outside 0..functionCount - 1. */
    const char* getFunctionName (int index) const noexcept
    {
        return index >= 0 && (uint64_t) index < functionCount ? functionNames[index] : nullptr;
    }
};

/**
    The unit's switch tables by firmware. Four function catalogues (sets A to D) and three label tables
    (A to C) exist; which one serves depends on the firmware version, compared with the test-release
    bit of the major cleared. Pure functions over static tables: any thread.
*/
namespace PxSwitchTables
{
    constexpr int numCategories = 14;

    /** Parameter labels exist for functions 0..5 and parameter indices 0..5. */
    constexpr int numLabelledFunctions = 6;
    constexpr int numLabels = 6;

    /** The function catalogues and label tables, oldest firmware first. */
    enum class TableSet
    {
        a,
        b,
        c,
        d
    };

    /** Set A for firmware 1.00 exactly, B below 2.03, C from 2.03 to 8.01, D from 8.02 on. */
    TableSet getFunctionTableSet (uint32_t gateMajor, uint32_t minor) noexcept;

    /** Table A for firmware 1.00 exactly, B below 2.03, C from 2.03 on (there is no label table D). */
    TableSet getLabelTableSet (uint32_t gateMajor, uint32_t minor) noexcept;

    /** Entry category of a catalogue: nullptr for a category outside 0..13 or one the set lacks. */
    const PxSwitchCategory* getCategory (TableSet set, int category) noexcept;

    /**
        The label of parameter index of category.function in a label table (set D reads table C).
        Empties text; false for a category outside 0..13, a function outside 0..5 or an index outside
        0..5; otherwise true, with the label, empty where the table has none.
    */
    bool getParamLabel (TableSet set, int category, int function, int index, juce::String& text);

    /**
        getSwitchFunctionTable for a device manager: nullptr until its firmware version and system
        information have been read, otherwise the category of the set its firmware chooses. Message
        thread (the device manager writes its identity there).
    */
    const PxSwitchCategory* getSwitchFunctionTable (const CorvaDeviceManager& deviceManager, int category);

    /**
        getSwitchParamLabel for a device manager: text emptied, false until its firmware version and
        system information have been read, otherwise as getParamLabel with the table its firmware
        chooses. Message thread.
    */
    bool getSwitchParamLabel (const CorvaDeviceManager& deviceManager, int category, int function, int index,
                              juce::String& text);

    /**
        The channel count of the block an effect function's block value names: the value indexes the
        unit's list of switchable blocks (83 entries below firmware 8.02, 84 from 8.02 on, where block
        75 follows block 74). -1 for an index outside the list or an entry naming no block. Message
        thread.
    */
    int getEffectBlockChannelCount (const CorvaDeviceManager& deviceManager, int listIndex);
} // namespace PxSwitchTables
