/*
 * Holds compile-time tables of what a unit's switches can be set to, and the lookups that pick the
 * right table for a firmware version. The tables build on each other by address: value names go
 * into parameters, parameters and display options into function records, those into categories,
 * and categories into one set per firmware range. Labels stand apart, in rows keyed by category
 * and function, and must follow the parameter order by hand. The switch lookups that take a device
 * manager need a known identity first, then turn the version into a table set. Channel counts go
 * from list position through block id to effect type.
 */
#include "device/PxSwitchTables.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "device/CorvaDeviceManager.h"

#include <array>
#include <cstddef>

namespace
{
    //==============================================================================
    // Value names. Shorter ranges point into the longer lists: value v of a range minimum..maximum is
    // named by entry v - minimum of the pointer, so one list serves every range that is a slice of it.

    constexpr const char* offOn[] = { "Off", "On" };
    // Value 0 reads "On" here, the reverse of offOn. The last parameter of channelSelectFirst
    // needs this order, so the two lists can't stand in for each other.
    constexpr const char* onOff[] = { "On", "Off" };
    constexpr const char* noneCurrentFirst[] = { "None", "Current", "First" };
    // Value 1 is "First" here but "Current" in noneCurrentFirst, so this is no slice of the longer
    // list and has to exist on its own.
    constexpr const char* noneFirst[] = { "None", "First" };
    constexpr const char* wrapOptions[] = { "Wrap", "No Wrap" };
    constexpr const char* momentaryToggle[] = { "Momentary", "Toggle" };
    constexpr const char* ampTargets[] = { "1", "2", "1 AND 2" };
    constexpr const char* outputTargets[] = { "Out 1", "Out 2", "Out 3", "All Outs" };
    // "0 dB" stands last, out of numeric order, so that the range 0..3 of ampLevelFirst can share
    // the list and end at "+2 dB". The range 0..4 of ampLevel and sceneLevel also reaches "0 dB",
    // as value 4. Sorting the list would give existing values other names.
    constexpr const char* levelSteps[] = { "-2 dB", "-1 dB", "+1 dB", "+2 dB", "0 dB" };
    constexpr const char* secondPressOptions[] = { "Off", "Smart Bypass", "Previous Channel" };
    // Ranges that start at 1 pass channelLetters + 1: value 1 of a range 1..3 takes entry 1 - 1 =
    // 0 of that pointer, which is "B". A value therefore names the same letter in a limit as in a
    // select or toggle.
    constexpr const char* channelLetters[] = { "A", "B", "C", "D", "E", "F" };
    // This list, viewNames and perPresetSwitchNames begin with the name of value 1, so they suit
    // ranges with minimum 1 without moving the pointer. controlSwitchNames is used from 0 instead,
    // where value 0 is "CS1".
    constexpr const char* layoutNames[] = { "Layout 1", "Layout 2", "Layout 3", "Layout 4", "Layout 5",
                                            "Layout 6", "Layout 7", "Layout 8", "Layout 9" };
    constexpr const char* viewNames[] = { "View 1", "View 2" };
    constexpr const char* controlSwitchNames[] = { "CS1", "CS2", "CS3", "CS4", "CS5", "CS6" };
    constexpr const char* perPresetSwitchNames[] = { "PP# 1", "PP# 2", "PP# 3", "PP# 4", "PP# 5", "PP# 6",
                                                     "PP# 7", "PP# 8", "PP# 9", "PP# 10", "PP# 11", "PP# 12",
                                                     "PP# 13", "PP# 14", "PP# 15", "PP# 16", "PP# 17", "PP# 18",
                                                     "PP# 19", "PP# 20", "PP# 21", "PP# 22", "PP# 23", "PP# 24" };

    /** Signed steps -10..10: below 0 their decimal text, 0 empty, above 0 with a plus sign. */
    constexpr const char* signedSteps[] = { "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "",
                                            "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10" };
    // Index of the empty middle entry of signedSteps, and the widest limit stepsUpTo can serve; it
    // has to change with the list. stepsUpTo (4) starts at entry 10 - 4 = 6, "-4". Value 3 of the
    // range -4..4 is entry 3 + 4 = 7 from there, so signedSteps[13], "+3".
    constexpr int largestStep = 10;

    /** The names of a signed-step range -limit..limit. */
    constexpr const char* const* stepsUpTo (int limit) noexcept { return signedSteps + (largestStep - limit); }

    /** Values named by their decimal text: entry v is "v". */
    constexpr const char* decimalNames[] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                             "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                             "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32" };

    /** The names of a range 1..n named by their numbers. */
    constexpr const char* const* numbersFromOne = decimalNames + 1;

    //==============================================================================
    // The block lists of the effect switches: the blocks a switch can pick, in the unit's order.

    constexpr size_t numChannelBlocks = 84;

    /** The channel block list of firmware 8.02 on. */
    constexpr std::array<const char*, numChannelBlocks> channelBlocksLatest {
        "Amp 1", "Amp 2", "Cab 1", "Cab 2", "Chorus 1", "Chorus 2",
        "Comp 1", "Comp 2", "Controllers", "Delay 1", "Delay 2", "Drive 1",
        "Drive 2", "Drive 3", "Enhance 1", "Enhance 2", "FB Rtn 1", "FB Rtn 2",
        "FB Send 1", "FB Send 2", "Filter 1", "Filter 2", "Filter 3", "Filter 4",
        "Flanger 1", "Flanger 2", "Formant 1", "Formant 2", "Gate 1", "Gate 2",
        "Gate 3", "Gate 4", "GEQ 1", "GEQ 2", "GEQ 3", "GEQ 4",
        "In 1", "In 2", "In 3", "In 4", "Looper", "Megatap 1",
        "Megatap 2", "Mixer 1", "Mixer 2", "Mixer 3", "Mixer 4", "MultCmp 1",
        "MultCmp 2", "MultDly 1", "MultDly 2", "MultPlx 1", "MultPlx 2", "Out 1",
        "Out 2", "Out 3", "PEQ 1", "PEQ 2", "PEQ 3", "PEQ 4",
        "Phaser 1", "Phaser 2", "Pitch 1", "Plex 1", "Reso 1", "Reso 2",
        "Reverb 1", "Reverb 2", "RingMod 1", "Rotary 1", "Rotary 2", "Synth 1",
        "Ten-Tap 1", "Ten-Tap 2", "TremPan 1", "TremPan 2", "Vol/Pan 1", "Vol/Pan 2",
        "Vol/Pan 3", "Vol/Pan 4", "Wah 1", "Wah 2", "X-Over 1", "X-Over 2"
    };

    /** "MultDly 2", which firmware before 8.02 does not offer. */
    constexpr size_t lateMultiDelayEntry = 50;

    /** Blocks that cannot be bypassed keep their place in the bypass list with an empty name. */
    constexpr size_t blocksWithoutBypass[] = { 8, 18, 19, 43, 44, 45, 46, 51, 52 };

    // Blanks the entries named in blocksWithoutBypass without closing the gaps, so a block has the
    // same value in the bypass and the channel parameters. The indices belong to the full 84-entry
    // list. On a list already shortened by withoutEntry, 51 and 52 would blank "MultPlx 2" and
    // "Out 1" instead of the two "MultPlx" entries.
    template <size_t size>
    constexpr std::array<const char*, size> withoutBypassBlocks (const std::array<const char*, size>& list)
    {
        // auto drops the const and the reference, so this is a copy that can be written to while
        // the source list stays as it is.
        auto result = list;

        for (const auto entry : blocksWithoutBypass)
            result[entry] = "";

        return result;
    }

    // Builds a list one entry shorter, in the same order, with the later entries moved down by
    // one. With removed = 50, "MultPlx 1" goes from 51 to 50 and "X-Over 2" from 83 to 82. removed
    // has to be below size: otherwise nothing is skipped and the last write falls outside result,
    // which stops the build when the call is a constant expression.
    template <size_t size>
    constexpr std::array<const char*, size - 1> withoutEntry (const std::array<const char*, size>& list, size_t removed)
    {
        std::array<const char*, size - 1> result {};

        // to advances only when an entry is kept, so after the skipped position it trails from by
        // one.
        for (size_t from = 0, to = 0; from < size; ++from)
            if (from != removed)
                result[to++] = list[from];

        return result;
    }

    constexpr auto bypassBlocksLatest = withoutBypassBlocks (channelBlocksLatest);
    constexpr auto channelBlocksEarlier = withoutEntry (channelBlocksLatest, lateMultiDelayEntry);
    // Blank first, shorten second: cutting the already blanked list moves the blanks down together
    // with their blocks. The "MultPlx" blanks end up at 50 and 51 here.
    constexpr auto bypassBlocksEarlier = withoutEntry (bypassBlocksLatest, lateMultiDelayEntry);

    // Highest value of a block parameter, 83 here and 82 for the earlier list. Taking it from the
    // array size keeps the range from running past the names when a list changes.
    constexpr int32_t lastBlockLatest = (int32_t) channelBlocksLatest.size() - 1;
    constexpr int32_t lastBlockEarlier = (int32_t) channelBlocksEarlier.size() - 1;

    //==============================================================================
    // Display options.

    constexpr const char* noOptions[] = { "--" };
    constexpr const char* functionCustom[] = { "Function", "Custom" };
    constexpr const char* nameNumberCustom[] = { "Name", "Number", "Custom" };
    // Shares its positions with incDecOptions except for entry 1, which is "Both #" here and
    // "Action" there.
    constexpr const char* toggleOptions[] = { "Destination Name", "Both #", "Destination #", "Current Name", "Current #", "Custom" };
    constexpr const char* incDecOptions[] = { "Destination Name", "Action", "Destination #", "Current Name", "Current #", "Custom" };
    // Lacks the two "Current" options, so "Custom" sits at position 3 here and at 5 in
    // incDecOptions. The bank and channel lists for firmware 1.00 shift in the same way, from 3 to
    // 2. An option position therefore has a meaning only together with the function record it
    // belongs to.
    constexpr const char* incDecOptionsFirst[] = { "Destination Name", "Action", "Destination #", "Custom" };

    constexpr const char* bankSelectOptions[] = { "Number", "Custom" };
    constexpr const char* bankToggleOptions[] = { "Both", "Destination", "Current", "Custom" };
    constexpr const char* bankIncDecOptions[] = { "Action", "Destination", "Current", "Custom" };
    constexpr const char* bankIncDecOptionsFirst[] = { "Action", "Destination", "Custom" };
    constexpr const char* presetInBankOptions[] = { "Name", "P#", "Number", "Custom" };
    constexpr const char* presetToggleInBankOptions[] = { "Destination Name", "Both P#", "Both #", "Destination #", "Current Name", "Current #", "Custom" };
    constexpr const char* bypassOptions[] = { "Long Name", "Short Name", "Long Name +Channel", "Short Name +Channel", "Custom" };
    // The short name comes first here, while bypassOptions has the long name first. Position 0 is
    // "Short Name +Channel" in this list and "Long Name" in that one.
    constexpr const char* channelSelectOptions[] = { "Short Name +Channel", "Long Name +Channel", "Custom" };
    constexpr const char* channelToggleOptions[] = { "Both Channels", "Destination Channel", "Current Channel", "Custom" };
    constexpr const char* channelIncDecOptions[] = { "Action", "Destination Channel", "Current Channel", "Custom" };
    constexpr const char* channelIncDecOptionsFirst[] = { "Action", "Destination Channel", "Custom" };
    constexpr const char* tapTempoOptions[] = { "Function", "BPM", "Custom" };
    // "Destination #" comes before "Destination Name", the other way round from incDecOptions, so
    // the two lists can't share positions.
    constexpr const char* layoutIncDecOptions[] = { "Action", "Destination #", "Destination Name", "Custom" };
    constexpr const char* viewSelectOptions[] = { "Destination", "Custom" };
    constexpr const char* viewIncDecOptions[] = { "Action", "Destination #", "Custom" };

    //==============================================================================
    // Parameters: { minimum, maximum, value names (nullptr: shown as numbers), default, flag }.

    using Param = PxSwitchParamDescriptor;

    // The order of the parameters is also the order of the labels in the label rows: entry 2 here
    // goes with "2nd Press = Prev. Bank". Parameters that older firmware lacks have to stand last,
    // because its shorter version is made by cutting the tail.
    constexpr Param bankSelect[] = { { 0, 51, nullptr, 0, 0 }, { 0, 2, noneCurrentFirst, 0, 0 }, { 0, 1, offOn, 0, 0 } };
    // The two targets have different defaults, 0 and 1, so a toggle left at its defaults still has
    // two banks to go between. The other toggles keep to this as well, with 1 and 2 where the
    // range starts at 1.
    constexpr Param bankToggle[] = { { 0, 51, nullptr, 0, 0 }, { 0, 51, nullptr, 1, 0 }, { 0, 2, noneCurrentFirst, 0, 0 } };
    // The default limits are the ends of the range, 0 and 51, so they leave the whole range in
    // reach. A step of 0 lies within -10..10 and has an empty name.
    constexpr Param bankIncDec[] = { { -10, 10, stepsUpTo (10), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 0, 51, nullptr, 0, 1 },
                                     { 0, 51, nullptr, 51, 1 }, { 0, 2, noneCurrentFirst, 0, 0 } };

    constexpr Param presetSelect[] = { { 0, 511, nullptr, 0, 0 }, { 0, 1, offOn, 0, 0 } };
    constexpr Param presetSelectInBank[] = { { 1, 12, numbersFromOne, 1, 0 }, { 0, 1, offOn, 0, 0 } };
    constexpr Param presetToggle[] = { { 0, 511, nullptr, 0, 0 }, { 0, 511, nullptr, 1, 0 } };
    constexpr Param presetToggleInBank[] = { { 1, 12, numbersFromOne, 1, 0 }, { 1, 12, numbersFromOne, 2, 0 } };
    constexpr Param presetIncDec[] = { { -10, 10, stepsUpTo (10), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 0, 511, nullptr, 0, 1 },
                                       { 0, 511, nullptr, 511, 1 } };

    constexpr Param sceneSelect[] = { { 1, 8, numbersFromOne, 1, 0 }, { 0, 1, offOn, 0, 0 } };
    constexpr Param sceneToggle[] = { { 1, 8, numbersFromOne, 1, 0 }, { 1, 8, numbersFromOne, 2, 0 } };
    // The argument of stepsUpTo has to equal the maximum of the range. With stepsUpTo (4), value
    // -4 is entry 0 and reads "-4"; with stepsUpTo (10) the same value would read "-10".
    constexpr Param sceneIncDec[] = { { -4, 4, stepsUpTo (4), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 8, numbersFromOne, 1, 1 },
                                      { 1, 8, numbersFromOne, 8, 1 } };

    // The range still covers the blanked blocks. Value 8, for example, is valid and has an empty
    // name, so code that offers choices has to look for empty names itself.
    constexpr Param bypassLatest[] = { { 0, lastBlockLatest, bypassBlocksLatest.data(), 0, 0 } };
    constexpr Param bypassEarlier[] = { { 0, lastBlockEarlier, bypassBlocksEarlier.data(), 0, 0 } };

    constexpr Param channelSelectLatest[] = { { 0, lastBlockLatest, channelBlocksLatest.data(), 0, 0 }, { 0, 5, channelLetters, 0, 0 },
                                              { 0, 2, secondPressOptions, 0, 0 } };
    constexpr Param channelSelectEarlier[] = { { 0, lastBlockEarlier, channelBlocksEarlier.data(), 0, 0 }, { 0, 5, channelLetters, 0, 0 },
                                               { 0, 2, secondPressOptions, 0, 0 } };
    // The last parameter has two values, 0 "On" and 1 "Off", where channelSelectEarlier has three
    // that begin with 0 "Off". The same number thus means something else in firmware 1.00, and its
    // label there is "Smart Bypass".
    constexpr Param channelSelectFirst[] = { { 0, lastBlockEarlier, channelBlocksEarlier.data(), 0, 0 }, { 0, 5, channelLetters, 0, 0 },
                                             { 0, 1, onOff, 0, 0 } };

    constexpr Param channelToggleLatest[] = { { 0, lastBlockLatest, channelBlocksLatest.data(), 0, 0 }, { 0, 5, channelLetters, 0, 0 },
                                              { 0, 5, channelLetters, 1, 0 } };
    constexpr Param channelToggleEarlier[] = { { 0, lastBlockEarlier, channelBlocksEarlier.data(), 0, 0 }, { 0, 5, channelLetters, 0, 0 },
                                               { 0, 5, channelLetters, 1, 0 } };

    // The limits of a channel step: lower "A".."E", upper "B".."D" (firmware 1.00: "A".."F" and "B".."E").
    constexpr Param channelIncDecLatest[] = { { 0, lastBlockLatest, channelBlocksLatest.data(), 0, 0 }, { -2, 2, stepsUpTo (2), 1, 0 },
                                              { 0, 1, wrapOptions, 0, 0 }, { 0, 4, channelLetters, 0, 1 }, { 1, 3, channelLetters + 1, 3, 1 } };
    constexpr Param channelIncDecEarlier[] = { { 0, lastBlockEarlier, channelBlocksEarlier.data(), 0, 0 }, { -2, 2, stepsUpTo (2), 1, 0 },
                                               { 0, 1, wrapOptions, 0, 0 }, { 0, 4, channelLetters, 0, 1 }, { 1, 3, channelLetters + 1, 3, 1 } };
    constexpr Param channelIncDecFirst[] = { { 0, lastBlockEarlier, channelBlocksEarlier.data(), 0, 0 }, { -2, 2, stepsUpTo (2), 1, 0 },
                                             { 0, 1, wrapOptions, 0, 0 }, { 0, 5, channelLetters, 0, 1 }, { 1, 4, channelLetters + 1, 4, 1 } };

    constexpr Param ampLevel[] = { { 0, 2, ampTargets, 0, 0 }, { 0, 4, levelSteps, 0, 0 } };
    constexpr Param ampLevelFirst[] = { { 0, 2, ampTargets, 0, 0 }, { 0, 3, levelSteps, 0, 0 } };
    constexpr Param revealHold[] = { { 0, 1, momentaryToggle, 0, 0 }, { 0, 1, offOn, 0, 0 } };
    constexpr Param sceneLevel[] = { { 0, 3, outputTargets, 0, 0 }, { 0, 4, levelSteps, 0, 0 } };

    // The unit's tables give these two defaults as 0, below their ranges; they are kept as the unit
    // has them, and the bounded value-name lookup answers no name for them.
    constexpr Param layoutSelect[] = { { 1, 9, layoutNames, 0, 0 }, { 1, 2, viewNames, 0, 0 } };
    constexpr Param masterLayout[] = { { 1, 2, viewNames, 1, 0 } };
    // The two limits have no name list and are shown as numbers: value 9 reads "9" here but
    // "Layout 9" in layoutSelect.
    constexpr Param layoutIncDec[] = { { -4, 4, stepsUpTo (4), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 9, nullptr, 1, 1 },
                                       { 1, 9, nullptr, 9, 1 }, { 1, 2, viewNames, 1, 0 } };

    constexpr Param controlSwitch[] = { { 0, 5, controlSwitchNames, 0, 0 } };
    constexpr Param perPresetSwitch[] = { { 1, 24, perPresetSwitchNames, 1, 0 } };

    constexpr Param viewSelect[] = { { 1, 2, viewNames, 1, 0 } };
    constexpr Param viewIncDec[] = { { -1, 1, stepsUpTo (1), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 2, nullptr, 1, 1 }, { 1, 2, nullptr, 2, 1 } };

    constexpr Param setlistSelect[] = { { 1, 4, numbersFromOne, 1, 0 }, { 0, 1, noneFirst, 0, 0 } };
    constexpr Param setlistToggle[] = { { 1, 4, numbersFromOne, 1, 0 }, { 1, 4, numbersFromOne, 2, 0 }, { 0, 1, noneFirst, 0, 0 } };
    constexpr Param setlistIncDec[] = { { -1, 1, stepsUpTo (1), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 4, numbersFromOne, 1, 0 },
                                        { 1, 4, numbersFromOne, 4, 1 }, { 0, 1, noneFirst, 0, 0 } };

    // 32 is the last entry of decimalNames. A longer range would need more names there first, or
    // lookups would read past the list.
    constexpr Param songSelect[] = { { 1, 32, numbersFromOne, 1, 0 } };
    constexpr Param songToggle[] = { { 1, 32, numbersFromOne, 1, 0 }, { 1, 32, numbersFromOne, 2, 0 } };
    constexpr Param songIncDec[] = { { -10, 10, stepsUpTo (10), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 32, numbersFromOne, 1, 0 },
                                     { 1, 32, numbersFromOne, 32, 1 } };

    constexpr Param sectionSelect[] = { { 1, 6, numbersFromOne, 1, 0 } };
    constexpr Param sectionToggle[] = { { 1, 6, numbersFromOne, 1, 0 }, { 1, 6, numbersFromOne, 2, 0 } };
    constexpr Param sectionIncDec[] = { { -1, 1, stepsUpTo (1), 1, 0 }, { 0, 1, wrapOptions, 0, 0 }, { 1, 6, numbersFromOne, 1, 0 },
                                        { 1, 6, numbersFromOne, 6, 1 } };

    //==============================================================================
    // Functions.

    template <size_t numOptions>
    constexpr PxSwitchFunctionRecord makeFunction (const char* const (&options)[numOptions]) noexcept
    {
        // Without parameters the pointer is null and the count 0, so readers have to go by the
        // count before they use the pointer.
        return { numOptions, options, nullptr, 0 };
    }

    // Taking the arrays by reference lets the compiler deduce their lengths, so the counts can't
    // disagree with the data. The record stores only pointers, so the arrays must have static
    // storage, as the namespace-scope ones here do. A record made from local arrays would point at
    // dead memory once they are gone.
    template <size_t numOptions, size_t numParams>
    constexpr PxSwitchFunctionRecord makeFunction (const char* const (&options)[numOptions], const Param (&params)[numParams]) noexcept
    {
        return { numOptions, options, params, numParams };
    }

    /** The same options and parameters with only the first numParams parameters: older firmware lacks the later ones. */
    template <size_t numOptions, size_t allParams>
    constexpr PxSwitchFunctionRecord makeFunction (const char* const (&options)[numOptions], const Param (&params)[allParams],
                                                   size_t numParams) noexcept
    {
        // The count is capped at the array length, so a numParams that is too large gives the full
        // list instead of a record that reaches past its end.
        return { numOptions, options, params, numParams < allParams ? numParams : allParams };
    }

    constexpr auto noFunction = makeFunction (noOptions);

    constexpr auto bankSelectFunction = makeFunction (bankSelectOptions, bankSelect);
    constexpr auto bankSelectFunctionFirst = makeFunction (bankSelectOptions, bankSelect, 2);
    constexpr auto bankToggleFunction = makeFunction (bankToggleOptions, bankToggle);
    constexpr auto bankIncDecFunction = makeFunction (bankIncDecOptions, bankIncDec);
    // Differs from bankIncDecFunction in the display options alone; the five parameters are the
    // same. The preset and scene step functions for firmware 1.00 are made in the same way.
    constexpr auto bankIncDecFunctionFirst = makeFunction (bankIncDecOptionsFirst, bankIncDec);

    constexpr auto presetSelectFunction = makeFunction (nameNumberCustom, presetSelect);
    constexpr auto presetSelectFunctionFirst = makeFunction (nameNumberCustom, presetSelect, 1);
    constexpr auto presetSelectInBankFunction = makeFunction (presetInBankOptions, presetSelectInBank);
    constexpr auto presetSelectInBankFunctionFirst = makeFunction (presetInBankOptions, presetSelectInBank, 1);
    constexpr auto presetToggleFunction = makeFunction (toggleOptions, presetToggle);
    constexpr auto presetToggleInBankFunction = makeFunction (presetToggleInBankOptions, presetToggleInBank);
    constexpr auto presetIncDecFunction = makeFunction (incDecOptions, presetIncDec);
    constexpr auto presetIncDecFunctionFirst = makeFunction (incDecOptionsFirst, presetIncDec);

    constexpr auto sceneSelectFunction = makeFunction (nameNumberCustom, sceneSelect);
    constexpr auto sceneSelectFunctionFirst = makeFunction (nameNumberCustom, sceneSelect, 1);
    constexpr auto sceneToggleFunction = makeFunction (toggleOptions, sceneToggle);
    constexpr auto sceneIncDecFunction = makeFunction (incDecOptions, sceneIncDec);
    constexpr auto sceneIncDecFunctionFirst = makeFunction (incDecOptionsFirst, sceneIncDec);

    constexpr auto bypassFunctionLatest = makeFunction (bypassOptions, bypassLatest);
    constexpr auto bypassFunctionEarlier = makeFunction (bypassOptions, bypassEarlier);
    constexpr auto channelSelectFunctionLatest = makeFunction (channelSelectOptions, channelSelectLatest);
    constexpr auto channelSelectFunctionEarlier = makeFunction (channelSelectOptions, channelSelectEarlier);
    constexpr auto channelSelectFunctionFirst = makeFunction (channelSelectOptions, channelSelectFirst);
    constexpr auto channelToggleFunctionLatest = makeFunction (channelToggleOptions, channelToggleLatest);
    constexpr auto channelToggleFunctionEarlier = makeFunction (channelToggleOptions, channelToggleEarlier);
    constexpr auto channelIncDecFunctionLatest = makeFunction (channelIncDecOptions, channelIncDecLatest);
    constexpr auto channelIncDecFunctionEarlier = makeFunction (channelIncDecOptions, channelIncDecEarlier);
    constexpr auto channelIncDecFunctionFirst = makeFunction (channelIncDecOptionsFirst, channelIncDecFirst);

    constexpr auto tunerFunction = makeFunction (functionCustom);
    constexpr auto tapTempoFunction = makeFunction (tapTempoOptions);
    constexpr auto ampLevelFunction = makeFunction (functionCustom, ampLevel);
    constexpr auto ampLevelFunctionFirst = makeFunction (functionCustom, ampLevelFirst);
    constexpr auto revealHoldFunction = makeFunction (functionCustom, revealHold);
    constexpr auto sceneLevelFunction = makeFunction (functionCustom, sceneLevel);

    constexpr auto layoutSelectFunction = makeFunction (nameNumberCustom, layoutSelect);
    constexpr auto masterLayoutFunction = makeFunction (functionCustom, masterLayout);
    constexpr auto layoutIncDecFunction = makeFunction (layoutIncDecOptions, layoutIncDec);

    constexpr auto controlSwitchFunction = makeFunction (functionCustom, controlSwitch);
    constexpr auto looperFunction = makeFunction (functionCustom);
    // The reverse of the looper and tuner functions: it has a parameter but no real display
    // choice, only the "--" entry.
    constexpr auto perPresetSwitchFunction = makeFunction (noOptions, perPresetSwitch);

    constexpr auto viewSelectFunction = makeFunction (viewSelectOptions, viewSelect);
    constexpr auto viewIncDecFunction = makeFunction (viewIncDecOptions, viewIncDec);

    constexpr auto setlistSelectFunction = makeFunction (nameNumberCustom, setlistSelect);
    constexpr auto setlistToggleFunction = makeFunction (toggleOptions, setlistToggle);
    constexpr auto setlistIncDecFunction = makeFunction (incDecOptions, setlistIncDec);
    constexpr auto songSelectFunction = makeFunction (nameNumberCustom, songSelect);
    constexpr auto songToggleFunction = makeFunction (toggleOptions, songToggle);
    constexpr auto songIncDecFunction = makeFunction (incDecOptions, songIncDec);
    constexpr auto sectionSelectFunction = makeFunction (nameNumberCustom, sectionSelect);
    constexpr auto sectionToggleFunction = makeFunction (toggleOptions, sectionToggle);
    constexpr auto sectionIncDecFunction = makeFunction (incDecOptions, sectionIncDec);

    //==============================================================================
    // Categories: the function records and names of each, per firmware where they differ.

    using FunctionList = const PxSwitchFunctionRecord*;

    /** Older firmware may offer only the first functions of a category, so there may be more names than functions. */
    template <size_t numFunctions, size_t numNames>
    constexpr PxSwitchCategory makeCategory (uint64_t id, const FunctionList (&functions)[numFunctions],
                                             const char* const (&names)[numNames]) noexcept
    {
        // Only too few names are an error. The category stores the number of functions and not of
        // names, so that number bounds both lists: in firmware 1.00 the utility category has four
        // functions but five names, and the fifth must not be offered.
        static_assert (numNames >= numFunctions, "every function has a name");
        return { id, functions, names, numFunctions };
    }

    constexpr const char* noneNames[] = { "--" };
    // Category 0 has one function with the option "--" and no parameters, so it can be walked like
    // the other categories and needs no null case.
    constexpr FunctionList noneFunctions[] = { &noFunction };

    constexpr const char* bankNames[] = { "Select", "Toggle", "Inc / Dec" };
    // The position in this array is the function number that the label rows use, and it has to
    // match the position in bankNames. Reordering one of the three alone would show a function
    // under the wrong name or with the wrong labels. The same holds for the other categories.
    constexpr FunctionList bankFunctions[] = { &bankSelectFunction, &bankToggleFunction, &bankIncDecFunction };
    constexpr FunctionList bankFunctionsFirst[] = { &bankSelectFunctionFirst, &bankToggleFunction, &bankIncDecFunctionFirst };

    constexpr const char* presetNames[] = { "Select by #", "Select in Bank", "Toggle by #", "Toggle in Bank", "Inc / Dec" };
    constexpr FunctionList presetFunctions[] = { &presetSelectFunction, &presetSelectInBankFunction, &presetToggleFunction,
                                                 &presetToggleInBankFunction, &presetIncDecFunction };
    constexpr FunctionList presetFunctionsFirst[] = { &presetSelectFunctionFirst, &presetSelectInBankFunctionFirst, &presetToggleFunction,
                                                      &presetToggleInBankFunction, &presetIncDecFunctionFirst };

    constexpr const char* sceneNames[] = { "Select", "Toggle", "Inc / Dec" };
    constexpr FunctionList sceneFunctions[] = { &sceneSelectFunction, &sceneToggleFunction, &sceneIncDecFunction };
    constexpr FunctionList sceneFunctionsFirst[] = { &sceneSelectFunctionFirst, &sceneToggleFunction, &sceneIncDecFunctionFirst };

    constexpr const char* effectNames[] = { "Bypass", "Chan Select", "Chan Toggle", "Chan Inc / Dec" };
    constexpr FunctionList effectFunctionsLatest[] = { &bypassFunctionLatest, &channelSelectFunctionLatest, &channelToggleFunctionLatest,
                                                       &channelIncDecFunctionLatest };
    constexpr FunctionList effectFunctionsEarlier[] = { &bypassFunctionEarlier, &channelSelectFunctionEarlier, &channelToggleFunctionEarlier,
                                                        &channelIncDecFunctionEarlier };
    // Bypass and channel toggle are the same in firmware 1.00 as up to 8.01, so their records are
    // used again. Select and step differ in parameters, and step in its options too, so they have
    // records of their own.
    constexpr FunctionList effectFunctionsFirst[] = { &bypassFunctionEarlier, &channelSelectFunctionFirst, &channelToggleFunctionEarlier,
                                                      &channelIncDecFunctionFirst };

    // Firmware 1.00 has no "Scene Level+Save", the last of these.
    constexpr const char* utilityNames[] = { "Tuner", "Tap Tempo", "Amp Level+Save", "Reveal Hold", "Scene Level+Save" };
    constexpr FunctionList utilityFunctions[] = { &tunerFunction, &tapTempoFunction, &ampLevelFunction, &revealHoldFunction, &sceneLevelFunction };
    constexpr FunctionList utilityFunctionsFirst[] = { &tunerFunction, &tapTempoFunction, &ampLevelFunctionFirst, &revealHoldFunction };

    constexpr const char* layoutNamesOfFunctions[] = { "Select", "Master Layout", "Inc / Dec" };
    constexpr FunctionList layoutFunctions[] = { &layoutSelectFunction, &masterLayoutFunction, &layoutIncDecFunction };

    constexpr const char* controlSwitchNamesOfFunctions[] = { "Momentary", "Latching" };
    // The two functions differ only in their names, so they share one record. This works because
    // an entry is a pointer; the looper list points at one record six times.
    constexpr FunctionList controlSwitchFunctions[] = { &controlSwitchFunction, &controlSwitchFunction };

    constexpr const char* looperNames[] = { "Record", "Play/Stop", "Reverse", "Once", "Undo/Erase", "Half Speed" };
    constexpr FunctionList looperFunctions[] = { &looperFunction, &looperFunction, &looperFunction,
                                                 &looperFunction, &looperFunction, &looperFunction };

    constexpr const char* perPresetNames[] = { "Placeholder" };
    constexpr FunctionList perPresetFunctions[] = { &perPresetSwitchFunction };

    constexpr const char* viewNamesOfFunctions[] = { "Select", "Inc / Dec" };
    constexpr FunctionList viewFunctions[] = { &viewSelectFunction, &viewIncDecFunction };

    constexpr const char* setlistNames[] = { "Select", "Toggle", "Inc / Dec" };
    constexpr FunctionList setlistFunctions[] = { &setlistSelectFunction, &setlistToggleFunction, &setlistIncDecFunction };

    constexpr const char* songNames[] = { "Select in Set", "Toggle in Set", "Inc / Dec in Set" };
    constexpr FunctionList songFunctions[] = { &songSelectFunction, &songToggleFunction, &songIncDecFunction };

    constexpr const char* sectionNames[] = { "Select", "Toggle", "Inc / Dec" };
    constexpr FunctionList sectionFunctions[] = { &sectionSelectFunction, &sectionToggleFunction, &sectionIncDecFunction };

    // The first argument repeats the position the category has in the sets below. getCategory
    // picks by position and doesn't look at this id, so the two have to be kept equal by hand.
    constexpr auto noneCategory = makeCategory (0, noneFunctions, noneNames);
    constexpr auto bankCategory = makeCategory (1, bankFunctions, bankNames);
    constexpr auto bankCategoryFirst = makeCategory (1, bankFunctionsFirst, bankNames);
    constexpr auto presetCategory = makeCategory (2, presetFunctions, presetNames);
    constexpr auto presetCategoryFirst = makeCategory (2, presetFunctionsFirst, presetNames);
    constexpr auto sceneCategory = makeCategory (3, sceneFunctions, sceneNames);
    constexpr auto sceneCategoryFirst = makeCategory (3, sceneFunctionsFirst, sceneNames);
    constexpr auto effectCategoryLatest = makeCategory (4, effectFunctionsLatest, effectNames);
    constexpr auto effectCategoryEarlier = makeCategory (4, effectFunctionsEarlier, effectNames);
    constexpr auto effectCategoryFirst = makeCategory (4, effectFunctionsFirst, effectNames);
    constexpr auto utilityCategory = makeCategory (5, utilityFunctions, utilityNames);
    constexpr auto utilityCategoryFirst = makeCategory (5, utilityFunctionsFirst, utilityNames);
    constexpr auto layoutCategory = makeCategory (6, layoutFunctions, layoutNamesOfFunctions);
    constexpr auto controlSwitchCategory = makeCategory (7, controlSwitchFunctions, controlSwitchNamesOfFunctions);
    constexpr auto looperCategory = makeCategory (8, looperFunctions, looperNames);
    constexpr auto perPresetCategory = makeCategory (9, perPresetFunctions, perPresetNames);
    constexpr auto viewCategory = makeCategory (10, viewFunctions, viewNamesOfFunctions);
    constexpr auto setlistCategory = makeCategory (11, setlistFunctions, setlistNames);
    constexpr auto songCategory = makeCategory (12, songFunctions, songNames);
    constexpr auto sectionCategory = makeCategory (13, sectionFunctions, sectionNames);

    using CategorySet = std::array<const PxSwitchCategory*, PxSwitchTables::numCategories>;

    /** Firmware 1.00. */
    constexpr CategorySet setA { &noneCategory, &bankCategoryFirst, &presetCategoryFirst, &sceneCategoryFirst, &effectCategoryFirst,
                                 &utilityCategoryFirst, &layoutCategory, &controlSwitchCategory, &looperCategory, &perPresetCategory,
                                 &viewCategory, nullptr, nullptr, nullptr };

    /** Below 2.03: no setlists, songs or song sections. */
    constexpr CategorySet setB { &noneCategory, &bankCategory, &presetCategory, &sceneCategory, &effectCategoryEarlier,
                                 &utilityCategory, &layoutCategory, &controlSwitchCategory, &looperCategory, &perPresetCategory,
                                 &viewCategory, nullptr, nullptr, nullptr };

    /** 2.03 to 8.01. */
    constexpr CategorySet setC { &noneCategory, &bankCategory, &presetCategory, &sceneCategory, &effectCategoryEarlier,
                                 &utilityCategory, &layoutCategory, &controlSwitchCategory, &looperCategory, &perPresetCategory,
                                 &viewCategory, &setlistCategory, &songCategory, &sectionCategory };

    /** 8.02 on: the block lists offer "MultDly 2". */
    constexpr CategorySet setD { &noneCategory, &bankCategory, &presetCategory, &sceneCategory, &effectCategoryLatest,
                                 &utilityCategory, &layoutCategory, &controlSwitchCategory, &looperCategory, &perPresetCategory,
                                 &viewCategory, &setlistCategory, &songCategory, &sectionCategory };

    //==============================================================================
    // Parameter labels: a row gives the labels of category.function for each function from first to
    // last; a function without a row has none.

    struct LabelRow
    {
        // Same number as the id given to makeCategory, and so the position in the sets.
        int category;
        // Both ends are included. { 2, 0, 1, ... } covers functions 0 and 1 of category 2, and a
        // row for a single function gives its number twice.
        int firstFunction;
        int lastFunction;
        // In parameter order. Places a row doesn't fill are null by aggregate initialization,
        // which getParamLabel reports as empty text.
        std::array<const char*, PxSwitchTables::numLabels> labels;
    };

    constexpr const char* incDecLabel = "Increment/Decrement";

    /** Table C; table B is this without categories 11 to 13. */
    constexpr LabelRow labelsLatest[] = {
        { 1, 0, 0, { "Bank", "Preset Load", "2nd Press = Prev. Bank" } },
        { 1, 1, 1, { "Primary Bank", "Secondary Bank", "Preset Load" } },
        { 1, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit", "Preset Load" } },
        { 2, 0, 1, { "Preset", "2nd Press = Prev. Preset" } },
        { 2, 2, 3, { "Primary Preset", "Secondary Preset" } },
        { 2, 4, 4, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
        { 3, 0, 0, { "Scene", "2nd Press = Prev. Scene" } },
        { 3, 1, 1, { "Primary Scene", "Secondary Scene" } },
        { 3, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
        { 4, 0, 0, { "Effect" } },
        { 4, 1, 1, { "Effect", "Channel Select", "2nd Press" } },
        { 4, 2, 2, { "Effect", "Primary Channel", "Secondary Channel" } },
        { 4, 3, 3, { "Effect", incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
        { 5, 2, 2, { "Target Amp Block(s)", incDecLabel } },
        { 5, 3, 3, { "Mode", "Sticky Function" } },
        { 5, 4, 4, { "Target Output Block(s)", incDecLabel } },
        { 6, 0, 0, { "Layout", "View" } },
        { 6, 1, 1, { "View" } },
        { 6, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit", "View" } },
        { 7, 0, 1, { "Control Switch" } },
        { 9, 0, 0, { "Per-Preset Switch" } },
        { 10, 0, 0, { "View" } },
        { 10, 1, 1, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
        { 11, 0, 0, { "Setlist", "Song Load" } },
        { 11, 1, 1, { "Primary Setlist", "Secondary Setlist", "Song Load" } },
        { 11, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit", "Song Load" } },
        { 12, 0, 0, { "Song" } },
        { 12, 1, 1, { "Primary Song", "Secondary Song" } },
        { 12, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
        { 13, 0, 0, { "Song Section" } },
        { 13, 1, 1, { "Primary Section", "Secondary Section" } },
        { 13, 2, 2, { incDecLabel, "Wrap", "Lower Limit", "Upper Limit" } },
    };

    /** Table A: the rows where firmware 1.00 differs from table B; every other row is table B's. */
    constexpr LabelRow labelsFirstChanges[] = {
        { 1, 0, 0, { "Bank", "Preset Load" } },
        { 2, 0, 1, { "Preset" } },
        { 3, 0, 0, { "Scene" } },
        { 4, 1, 1, { "Effect", "Channel Select", "Smart Bypass" } },
        { 5, 4, 4, { "Target Block(s)", incDecLabel, "", "", "Layout", "View" } },
    };

    /** The last category of label table B (and A). */
    constexpr int lastCategoryBefore203 = 10;

    // Searches from the top and returns the first row of the category whose range includes the
    // function. The rows within a table don't overlap, so their order has no effect. The result
    // points into the given table; null means only that this table has no labels for the function.
    template <size_t numRows>
    const LabelRow* findLabelRow (const LabelRow (&rows)[numRows], int category, int function) noexcept
    {
        for (const auto& row : rows)
            if (row.category == category && function >= row.firstFunction && function <= row.lastFunction)
                return &row;

        return nullptr;
    }

    //==============================================================================
    constexpr uint32_t firstFirmwareMajor = 1;
    // The minor is a whole number: 2.03 is major 2, minor 3. Firmware 2.10 would have minor 10 and
    // count as later.
    constexpr uint32_t setlistsMajor = 2;
    constexpr uint32_t setlistsMinor = 3;
    constexpr uint32_t lateMultiDelayMajor = 8;
    constexpr uint32_t lateMultiDelayMinor = 2;

    // The minor counts only when the majors are equal. 3.00 is thus at least 2.03 although its
    // minor is smaller, while 2.02 is not.
    constexpr bool isAtLeast (uint32_t major, uint32_t minor, uint32_t wantedMajor, uint32_t wantedMinor) noexcept
    {
        return major > wantedMajor || (major == wantedMajor && minor >= wantedMinor);
    }

    // Matches 1.00 alone. 1.01 already gets table set B.
    constexpr bool isFirstFirmware (uint32_t major, uint32_t minor) noexcept
    {
        return major == firstFirmwareMajor && minor == 0;
    }

    // Has to pass before a category is cast to size_t and used as an index, as operator[] of
    // std::array isn't required to check its range and -1 would turn into a huge index.
    bool isKnownCategory (int category) noexcept
    {
        return category >= 0 && category < PxSwitchTables::numCategories;
    }
} // namespace

//==============================================================================
bool PxSwitchParamDescriptor::getValueName (int32_t value, juce::String& out) const
{
    // Cleared before the checks, so that a caller who ignores a false result sees empty text and
    // not a name from an earlier call.
    out.clear();

    // A missing name list is no error; it marks a parameter shown as numbers. The range test
    // protects the index below: the default 0 of layoutSelect, whose minimum is 1, would otherwise
    // ask for entry -1.
    if (valueNames == nullptr || ! contains (value))
        return false;

    // Widening to 64 bits before the subtraction keeps the difference from overflowing when value
    // and minimum lie far apart. For a step of -3 in the range -4..4 the index is -3 + 4 = 1, the
    // second entry of stepsUpTo (4), "-3".
    out = valueNames[(int64_t) value - minimum];
    return true;
}

// Falls back to the decimal text when the parameter has no names or the value lies outside its
// range. An empty name still counts as a name: a step of 0 or a blanked bypass block gives empty
// text, not the number.
juce::String PxSwitchParamDescriptor::getValueText (int32_t value) const
{
    juce::String name;

    if (getValueName (value, name))
        return name;

    return juce::String (value);
}

//==============================================================================
PxSwitchTables::TableSet PxSwitchTables::getFunctionTableSet (uint32_t gateMajor, uint32_t minor) noexcept
{
    // The order of the tests matters. 1.00 is also below 2.03, so it has to be caught here or it
    // would get set B.
    if (isFirstFirmware (gateMajor, minor))
        return TableSet::a;

    if (! isAtLeast (gateMajor, minor, setlistsMajor, setlistsMinor))
        return TableSet::b;

    // At this point the version is at least 2.03. 8.01 ends here with set C, and 8.02 goes on to
    // set D.
    if (! isAtLeast (gateMajor, minor, lateMultiDelayMajor, lateMultiDelayMinor))
        return TableSet::c;

    return TableSet::d;
}

// Sets C and D differ only in the block lists, which are value names and not labels, so D uses the
// labels of C.
PxSwitchTables::TableSet PxSwitchTables::getLabelTableSet (uint32_t gateMajor, uint32_t minor) noexcept
{
    const auto set = getFunctionTableSet (gateMajor, minor);
    return set == TableSet::d ? TableSet::c : set;
}

// The result points into the static tables: the caller doesn't own it, and it stays valid while
// the program runs. Null has two causes, a number outside the known range or a category the set
// lacks, such as 11 in sets A and B.
const PxSwitchCategory* PxSwitchTables::getCategory (TableSet set, int category) noexcept
{
    if (! isKnownCategory (category))
        return nullptr;

    const auto index = (size_t) category;

    switch (set)
    {
        case TableSet::a:
            return setA[index];
        case TableSet::b:
            return setB[index];
        case TableSet::c:
            return setC[index];
        case TableSet::d:
            return setD[index];
    }

    // Reached only with a set value that none of the cases takes.
    return nullptr;
}

// Tells a bad request from a missing label: false means a number is out of range, while true with
// empty text means the place is valid but has no label. Category 8 has no rows, so it gives true
// and empty text. The function is checked against the fixed numLabelledFunctions, not against the
// functions the set really offers.
bool PxSwitchTables::getParamLabel (TableSet set, int category, int function, int index, juce::String& text)
{
    text.clear();

    if (! isKnownCategory (category) || function < 0 || function >= numLabelledFunctions || index < 0 || index >= numLabels)
        return false;

    const LabelRow* row = nullptr;

    // Set A is stored as differences, and its row replaces the shared one as a whole, not label by
    // label. Function 0 of category 1 therefore has no third label in firmware 1.00; "2nd Press =
    // Prev. Bank" doesn't come through from the shared row.
    if (set == TableSet::a)
        row = findLabelRow (labelsFirstChanges, category, function);

    // Set A gets here without a row when it has no change for this function. Sets A and B have to
    // stop at category 10 because the shared table also holds the rows of 11 to 13; for those the
    // row stays null and the text empty.
    if (row == nullptr && ((set != TableSet::a && set != TableSet::b) || category <= lastCategoryBefore203))
        row = findLabelRow (labelsLatest, category, function);

    // A row that was found can still lack this label: category 4, function 0 has only "Effect" at
    // index 0, so index 1 leaves the text empty.
    if (row != nullptr && row->labels[(size_t) index] != nullptr)
        text = row->labels[(size_t) index];

    return true;
}

// The version can choose a set only once the identity is known, so until then the answer is null.
// That is also the answer for a category the firmware lacks, so a caller who needs to tell the two
// apart has to ask the device manager.
const PxSwitchCategory* PxSwitchTables::getSwitchFunctionTable (const CorvaDeviceManager& deviceManager, int category)
{
    if (! deviceManager.isIdentityKnown())
        return nullptr;

    return getCategory (getFunctionTableSet (deviceManager.getGateMajor(), deviceManager.getFirmwareVersion().minor), category);
}

// Chooses by getLabelTableSet, so firmware from 8.02 on reads the labels of set C. The text is
// cleared here too, because an unknown identity returns before getParamLabel could do it.
bool PxSwitchTables::getSwitchParamLabel (const CorvaDeviceManager& deviceManager, int category, int function, int index,
                                          juce::String& text)
{
    text.clear();

    if (! deviceManager.isIdentityKnown())
        return false;

    return getParamLabel (getLabelTableSet (deviceManager.getGateMajor(), deviceManager.getFirmwareVersion().minor),
                          category, function, index, text);
}

int PxSwitchTables::getEffectBlockChannelCount (const CorvaDeviceManager& deviceManager, int listIndex)
{
    /** The blocks of the list from firmware 8.02 on; before, block 75 (index 50) is absent. */
    static constexpr uint16_t effectBlocks[] = { 58, 59, 62, 63, 78, 79, 46, 47, 2, 70, 71, 118, 119, 120, 122, 123, 186, 187, 182, 183, 114,
                                                 115, 116, 117, 82, 83, 98, 99, 146, 147, 148, 149, 50, 51, 52, 53, 37, 38, 39, 40, 166, 138,
                                                 139, 126, 127, 128, 129, 154, 155, 74, 75, 191, 192, 42, 43, 44, 54, 55, 56, 57, 90, 91, 110,
                                                 178, 162, 163, 66, 67, 150, 86, 87, 130, 158, 159, 106, 107, 102, 103, 104, 105, 94, 95, 142, 143 };
    // Same position as lateMultiDelayEntry. This id list and channelBlocksLatest both have 84
    // entries and both lose entry 50 before 8.02, so a change to the order or length of one has to
    // be made in the other.
    constexpr int block75Index = 50;

    const auto& version = deviceManager.getFirmwareVersion();
    // Masks off bit 6 before the comparison, so a major of 0x48 counts as 8. Left in, it would
    // make the major 72 and choose the new list whatever the minor is.
    const auto major = version.major & ~0x40u;
    // The same 8.02 limit as lateMultiDelayMajor and lateMultiDelayMinor, written out again, so
    // both places have to change together.
    const bool newList = major > 8 || (major == 8 && version.minor >= 2);
    const int size = newList ? (int) std::size (effectBlocks) : (int) std::size (effectBlocks) - 1;

    // Testing against the size for this firmware also keeps listIndex + 1 below inside the array:
    // before 8.02 the highest position is 82, which reads entry 83.
    if (listIndex < 0 || listIndex >= size)
        return -1;

    // Before 8.02, position 49 still reads id 74, but position 50 reads entry 51, id 191, and so
    // steps over id 75.
    const auto blockId = effectBlocks[newList || listIndex < block75Index ? listIndex : listIndex + 1];

    if (blockId == 0)
        return -1;

    // Ids with any of bits 10-15 set are shunts (type 6); a type the table lacks counts as 0.
    int type = 6;

    if (blockId < 1024)
    {
        type = (int) effectTypeOfBlockId (blockId);

        if (type >= 59)
            type = 0;
    }

    const auto* record = getEffectTypeRecord (type);
    // A type without a record gives 0, since -1 is kept for a bad position. For the same reason
    // jmax raises a negative count to 0.
    return record != nullptr ? juce::jmax (0, (int) record->channelCount) : 0;
}
