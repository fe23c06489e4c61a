/*
 * Turns a switch's category or function parameter into its display text, and into the new value
 * after a step request. Both start by mapping the block and parameter id to the parameter that
 * holds the switch's category; the category found there in the state then selects the function
 * record, from the table set of the state's firmware version. Nothing is kept between calls, so a
 * changed category changes a function's text and range at once.
 */
#include "sim/SimulatedSwitchTexts.h"

#include "device/PxSwitchTables.h"

#include <iterator>
#include <utility>

namespace
{
    constexpr const char* categoryNames[] = { "--", "Bank", "Preset", "Scene", "Effect", "Utility", "Layout", "Control Switch",
                                              "Looper", "Per-Preset", "View", "Setlist", "Song", "Song Section" };

    /** For a category or function parameter: the category parameter of its switch, and whether it is the function. */
    std::optional<std::pair<uint32_t, bool>> switchParameter (uint32_t blockId, uint32_t paramId)
    {
        if (blockId == 200)
        {
            for (uint32_t first : { 0u, 216u })
            {
                if (paramId >= first && paramId < first + 24)
                    return std::make_pair (paramId, false);

                // Functions follow their categories in the same switch order: 245 lies in the
                // second run's function half, so its category is parameter 221.
                if (paramId >= first + 24 && paramId < first + 48)
                    return std::make_pair (paramId - 24, true);
            }
        }
        else if (blockId == 199 && paramId < 216)
        {
            return paramId < 108 ? std::make_pair (paramId, false) : std::make_pair (paramId - 108, true);
        }

        return std::nullopt;
    }

    const PxSwitchCategory* categoryOf (const SimulatedUnitState& state, int category)
    {
        // Clears bit 6, the beta mark, so a beta uses the tables of its plain version number.
        const auto major = (uint32_t) state.getFirmwareMajor() & ~0x40u;
        return PxSwitchTables::getCategory (PxSwitchTables::getFunctionTableSet (major, (uint32_t) state.getFirmwareMinor()), category);
    }
} // namespace

juce::String SimulatedSwitchTexts::getCategoryName (int category)
{
    return category >= 0 && category < (int) std::size (categoryNames) ? juce::String (categoryNames[category]) : juce::String (category);
}

std::optional<juce::String> SimulatedSwitchTexts::getText (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId)
{
    const auto found = switchParameter (blockId, paramId);

    if (! found.has_value())
        return std::nullopt;

    // In both cases found->first is the category parameter, so this one read serves the category
    // text and the function lookup.
    const auto category = (int) state.getParameter ((int) blockId, 0, (int) found->first);

    if (! found->second)
        return getCategoryName (category);

    const auto function = (int) state.getParameter ((int) blockId, 0, (int) paramId);

    if (const auto* record = categoryOf (state, category))
        if (const auto* name = record->getFunctionName (function))
            return juce::String (name);

    return juce::String (function);
}

int32_t SimulatedSwitchTexts::stepValue (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId, uint32_t requestId, int32_t value)
{
    // Request 13 gives -10, 12 gives 10, 11 gives -1 and any other id 1.
    const auto step = (requestId == 12 || requestId == 13 ? 10 : 1) * (requestId == 11 || requestId == 13 ? -1 : 1);
    auto lowest = -32768, highest = 32767;

    if (const auto found = switchParameter (blockId, paramId))
    {
        lowest = 0;
        highest = 13;

        if (found->second)
        {
            const auto* record = categoryOf (state, (int) state.getParameter ((int) blockId, 0, (int) found->first));
            // jmax keeps the range from inverting for a category without functions.
            highest = record != nullptr ? juce::jmax (0, (int) record->functionCount - 1) : 0;
        }
    }

    return juce::jlimit (lowest, highest, value + step);
}
