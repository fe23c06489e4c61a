/*
 * Holds constant rows that tie command ids to default keys, and turns a row into the text a menu
 * shows beside the command. getShortcutText drives the path: findKey scans a table for the
 * command, toKeyPress translates the row it finds, and JUCE formats the resulting key. The two
 * larger tables are assembled from the same macro runs, so an edit to a shared row reaches both.
 * Each scan relies on a closing row whose command id is 0.
 */
#include "core/KeyShortcutTables.h"

namespace
{
    // The function keys have consecutive codes, so each follows from F1: F5 is 0xF704 + 4 =
    // 0xF708.
    constexpr int32_t macReturn = 13;
    constexpr int32_t macBackspace = 127;
    constexpr int32_t macF1 = 0xF704;
    constexpr int32_t macF2 = 0xF705;
    constexpr int32_t macF5 = 0xF708;
    constexpr int32_t macF8 = 0xF70B;
    constexpr int32_t macF10 = 0xF70D;
    constexpr int32_t macF12 = 0xF70F;
    constexpr int32_t macPageUp = 0xF72C;
    constexpr int32_t macPageDown = 0xF72D;

    constexpr int32_t shift = CommandKeyRecord::shiftFlag;
    constexpr int32_t command = CommandKeyRecord::commandFlag;
    constexpr int32_t commandShift = command | shift;
    constexpr int32_t commandControlShift = command | CommandKeyRecord::controlFlag | shift;

    /** The macOS key codes that are not character codes, with the JUCE key code of the same key here. */
    int translatedSpecialKey (int32_t macKeyCode)
    {
        // A result of 0 tells toKeyPress to try the code as a character. A new non-character key
        // therefore needs a constant above and a case here: 0xF706, for instance, gives 0 and ends
        // up without a key.
        switch (macKeyCode)
        {
            case macReturn:    return juce::KeyPress::returnKey;
            case macBackspace: return juce::KeyPress::backspaceKey;
            case macF1:        return juce::KeyPress::F1Key;
            case macF2:        return juce::KeyPress::F2Key;
            case macF5:        return juce::KeyPress::F5Key;
            case macF8:        return juce::KeyPress::F8Key;
            case macF10:       return juce::KeyPress::F10Key;
            case macF12:       return juce::KeyPress::F12Key;
            case macPageUp:    return juce::KeyPress::pageUpKey;
            case macPageDown:  return juce::KeyPress::pageDownKey;
            default:           return 0;
        }
    }
} // namespace

namespace KeyShortcutTables
{
    // The main default keys, in three runs around the places where the browser pane's table holds
    // the three preset commands that have no menu name.
#define OSTRA_MAIN_KEYS_TO_IMPORT       \
    { 1000, 'S', commandControlShift }, \
    { 1001, 'I', commandControlShift }

// The last row of a run has no trailing comma because the tables write one after the macro's name.
// A row appended here needs a comma and a backslash on the row before it.
#define OSTRA_MAIN_KEYS_TO_CLEAR        \
    { 1002, 'X', commandControlShift }, \
    { 1100, macBackspace, commandShift }

// Commands may share a key: space stands for 1206 and 2209, command B for 1700 and 2200. Lookup
// goes by command id, so such rows do not hide each other.
#define OSTRA_MAIN_KEYS_FROM_REVERT    \
    { 1105, macF12, commandShift },    \
    { 1108, macF2, 0 },                \
    { 1118, 'S', command },            \
    { 1119, 'S', commandShift },       \
    { 1109, '1', command },            \
    { 1110, '2', command },            \
    { 1111, '3', command },            \
    { 1112, '4', command },            \
    { 1113, '5', command },            \
    { 1114, '6', command },            \
    { 1115, '7', command },            \
    { 1116, '8', command },            \
    { 1117, 'P', 0 },                  \
    { 1122, 'G', command },            \
    { 1123, macPageUp, command },      \
    { 1124, macPageDown, command },    \
    { 1218, macPageDown, 0 },          \
    { 1219, macPageUp, 0 },            \
    { 1200, 'X', command },            \
    { 1201, 'C', command },            \
    { 1202, 'V', command },            \
    { 1203, macBackspace, 0 },         \
    { 1208, 'I', command },            \
    { 1205, 'D', command },            \
    { 1206, ' ', 0 },                  \
    { 1215, ' ', shift },              \
    { 1214, ' ', commandShift },       \
    { 1207, 'X', 0 },                  \
    { 1700, 'B', command },            \
    { 1301, 'T', command },            \
    { 1302, 'M', command },            \
    { 1312, 'K', command },            \
    { 1400, 'P', command },            \
    { 1402, 'W', shift },              \
    { 1401, 'W', commandShift },       \
    { 1404, macF8, 0 },                \
    { 1500, 'G', commandShift },       \
    { 2209, ' ', 0 },                  \
    { 2207, 'F', 0 },                  \
    { 2208, 'U', 0 },                  \
    { 2200, 'B', command }

    // The runs give 2 + 2 + 41 rows, and the end row makes 46. When rows are added, the size must
    // grow here and in the header, or the array does not compile.
    const CommandKeyRecord mainDefaultKeys[46] = {
        OSTRA_MAIN_KEYS_TO_IMPORT,
        OSTRA_MAIN_KEYS_TO_CLEAR,
        OSTRA_MAIN_KEYS_FROM_REVERT,
        { 0, 0, 0 },
    };

    const CommandKeyRecord browserMenuKeys[49] = {
        OSTRA_MAIN_KEYS_TO_IMPORT,
        { 1006, 'A', commandControlShift },
        OSTRA_MAIN_KEYS_TO_CLEAR,
        { 1101, 'I', commandShift },
        { 1104, macF5, 0 },
        OSTRA_MAIN_KEYS_FROM_REVERT,
        { 0, 0, 0 },
    };

#undef OSTRA_MAIN_KEYS_TO_IMPORT
#undef OSTRA_MAIN_KEYS_TO_CLEAR
#undef OSTRA_MAIN_KEYS_FROM_REVERT

    const CommandKeyRecord librarianListKeys[11] = {
        { 2105, 'X', command },
        { 2103, 'C', command },
        { 2104, 'V', command },
        { 2101, macF2, 0 },
        { 2107, 'I', command },
        { 2108, 'E', command },
        { 2100, 'A', command },
        { 2106, macReturn, 0 },
        { 2109, 'Z', command },
        { 2102, macBackspace, 0 },
        { 0, 0, 0 },
    };

    std::optional<juce::KeyPress> toKeyPress (const CommandKeyRecord& record)
    {
        int keyCode = translatedSpecialKey (record.keyCode);

        if (keyCode == 0)
        {
            // Letters count only in upper case, so a row written with 'a' instead of 'A' would get
            // no key.
            const bool isCharacter = record.keyCode == ' ' || (record.keyCode >= '0' && record.keyCode <= '9')
                                  || (record.keyCode >= 'A' && record.keyCode <= 'Z');

            if (! isCharacter)
                return std::nullopt;

            keyCode = record.keyCode;
        }

        int modifiers = 0;

        if ((record.modifierFlags & CommandKeyRecord::shiftFlag) != 0)
            modifiers |= juce::ModifierKeys::shiftModifier;

        // JUCE's command modifier is Ctrl itself outside macOS. Mapping control to Ctrl as well
        // would merge command 1000 (S with flags 8 + 2 + 1 = 11) with 1119 (S with flags 8 + 1 =
        // 9).
        if ((record.modifierFlags & CommandKeyRecord::controlFlag) != 0)
            modifiers |= juce::ModifierKeys::altModifier;

        if ((record.modifierFlags & CommandKeyRecord::commandFlag) != 0)
            modifiers |= juce::ModifierKeys::commandModifier;

        return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
    }

    const CommandKeyRecord* findKey (const CommandKeyRecord* table, int commandId)
    {
        if (table == nullptr)
            return nullptr;

        // The end test comes before the comparison, so asking for command 0 gives nullptr. The
        // returned pointer points into the table itself.
        for (auto* record = table; record->commandId != 0; ++record)
            if (record->commandId == commandId)
                return record;

        return nullptr;
    }

    juce::String getShortcutText (const CommandKeyRecord* table, int commandId)
    {
        // A command without a row and a row without a translatable key both end in the empty text
        // below.
        if (const auto* record = findKey (table, commandId))
            if (const auto key = toKeyPress (*record))
                return key->getTextDescriptionWithIcons();

        return {};
    }
} // namespace KeyShortcutTables
