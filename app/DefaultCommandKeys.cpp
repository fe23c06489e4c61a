/*
 * Holds the further default shortcuts and looks up a command's default key across both tables, the
 * main one first.
 */
#include "app/DefaultCommandKeys.h"

namespace
{
    // Mac function keys have consecutive codes, so F10 is 0xF704 + 9 = 0xF70D.
    constexpr int32_t macF1 = 0xF704;
    constexpr int32_t macF2 = 0xF705;
    constexpr int32_t macF10 = 0xF70D;

    constexpr int32_t command = CommandKeyRecord::commandFlag;
    constexpr int32_t commandShift = command | CommandKeyRecord::shiftFlag;
}

namespace DefaultCommandKeys
{
    const CommandKeyRecord extraCommandKeys[16] = {
        { 2408, 'A', 0 },
        { 2409, 'B', 0 },
        { 2410, 'C', 0 },
        { 2411, 'D', 0 },
        { 2412, 'E', 0 },
        { 2413, 'F', 0 },
        { 1209, 'U', command },
        { 2515, 'L', command },
        { 1303, 'M', commandShift },
        { 2405, 'Q', 0 },
        { 2542, 'Z', command },
        { 2543, 'Y', command },
        { 2512, macF1, 0 },
        { 2401, macF2, command },
        { 1300, macF10, 0 },
        { 0, 0, 0 },
    };

    std::optional<juce::KeyPress> toKeyPress (const CommandKeyRecord& record)
    {
        return KeyShortcutTables::toKeyPress (record);
    }

    const CommandKeyRecord* findDefaultKey (int commandId)
    {
        // Each table must end with a record of command 0, or this loop would run past its end.
        // Looking up command 0 itself therefore gives nullptr.
        for (const auto* table : { defaultCommandKeys, extraCommandKeys })
            for (auto* record = table; record->commandId != 0; ++record)
                if (record->commandId == commandId)
                    return record;

        return nullptr;
    }
}
