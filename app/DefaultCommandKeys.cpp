#include "app/DefaultCommandKeys.h"

namespace
{
    constexpr int32_t macBackspace = 127;
    constexpr int32_t macF1 = 0xF704;
    constexpr int32_t macF2 = 0xF705;
    constexpr int32_t macF8 = 0xF70B;
    constexpr int32_t macF10 = 0xF70D;
    constexpr int32_t macF12 = 0xF70F;
    constexpr int32_t macPageUp = 0xF72C;
    constexpr int32_t macPageDown = 0xF72D;

    constexpr int32_t shift = CommandKeyRecord::shiftFlag;
    constexpr int32_t command = CommandKeyRecord::commandFlag;
    constexpr int32_t commandShift = command | shift;
    constexpr int32_t commandControlShift = command | CommandKeyRecord::controlFlag | shift;
}

namespace DefaultCommandKeys
{
    const CommandKeyRecord defaultCommandKeys[46] = {
        { 1000, 'S', commandControlShift },
        { 1001, 'I', commandControlShift },
        { 1002, 'X', commandControlShift },
        { 1100, macBackspace, commandShift },
        { 1105, macF12, commandShift },
        { 1108, macF2, 0 },
        { 1118, 'S', command },
        { 1119, 'S', commandShift },
        { 1109, '1', command },
        { 1110, '2', command },
        { 1111, '3', command },
        { 1112, '4', command },
        { 1113, '5', command },
        { 1114, '6', command },
        { 1115, '7', command },
        { 1116, '8', command },
        { 1117, 'P', 0 },
        { 1122, 'G', command },
        { 1123, macPageUp, command },
        { 1124, macPageDown, command },
        { 1218, macPageDown, 0 },
        { 1219, macPageUp, 0 },
        { 1200, 'X', command },
        { 1201, 'C', command },
        { 1202, 'V', command },
        { 1203, macBackspace, 0 },
        { 1208, 'I', command },
        { 1205, 'D', command },
        { 1206, ' ', 0 },
        { 1215, ' ', shift },
        { 1214, ' ', commandShift },
        { 1207, 'X', 0 },
        { 1700, 'B', command },
        { 1301, 'T', command },
        { 1302, 'M', command },
        { 1312, 'K', command },
        { 1400, 'P', command },
        { 1402, 'W', shift },
        { 1401, 'W', commandShift },
        { 1404, macF8, 0 },
        { 1500, 'G', commandShift },
        { 2209, ' ', 0 },
        { 2207, 'F', 0 },
        { 2208, 'U', 0 },
        { 2200, 'B', command },
        { 0, 0, 0 },
    };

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
        for (const auto* table : { defaultCommandKeys, extraCommandKeys })
            for (auto* record = table; record->commandId != 0; ++record)
                if (record->commandId == commandId)
                    return record;

        return nullptr;
    }
}
