/*
 * Compares the operations that a freshly built OstraDeviceManager returns, and the step names of
 * DeviceOperationTable, with two tables typed out below. The row test looks up each expected row
 * by its number, adds the first and last step that the rows leave out, and compares field by
 * field. Three copy operations have no exact name in the expected table, so a separate test checks
 * their wording by keyword. Further tests pin two enum values, the sharing of event codes, and the
 * gaps and end marker of the step names. Each test builds its own manager or reads static data, so
 * none depends on another having run.
 */
#include <gtest/gtest.h>

#include "device/DeviceOperationTable.h"
#include "device/OstraDeviceManager.h"

#include <map>
#include <set>
#include <vector>

namespace
{
    // The operations as the device manager must hold them, typed from the operation table by
    // their raw step codes, so that a slip in the implementation's table cannot hide here.
    enum Flags
    {
        normal, // progress display after 125 ms, wait cursor
        silent, // no progress display, no wait cursor
        noDelay // progress display at once
    };

    // One row of the expected table. It holds only what differs between operations; values that
    // are the same for all rows, such as the busy text, are written straight into the row test.
    struct ExpectedOperation
    {
        // Cast to OperationId for the lookup, so it has to equal the enumerator's value; the
        // position of the row in the vector plays no part.
        int index;
        const char* name; // nullptr: a copy name of the implementer's wording
        uint32_t beginEvent;
        uint32_t endEvent;
        // The steps between the opening step 0 and the closing step 1. Those two frame every
        // operation and are added by the test, so they must not be typed here.
        std::vector<uint32_t> innerSteps;
        // Zero-based position within innerSteps, not a step code. The position in the full step
        // list is one higher, because step 0 comes first there.
        int optionalInnerStep; // -1: every step is required
        Flags flags;
    };

    // In row 0 the optional position 1 picks step 5 out of { 4, 5, 6, 70 }; it is the only row
    // with an optional step. Rows 47, 50 and 54 have a null name and are covered by the test of
    // the copy operations. A new operation needs a row here and a change to both places that spell
    // out the count of 59.
    const std::vector<ExpectedOperation> expectedOperations = {
        // The unit's system information and name are read behind the grid, by "Initialization".
        { 0, "Query device version", 3, 4, { 4, 5, 6, 70 }, 1, normal },
        { 1, "Initialization", 7, 8, { 8, 7, 14, 15 }, -1, normal },
        { 2, "Query device name", 5, 6, { 7 }, -1, normal },
        { 3, "Library Load", 9, 10, { 9 }, -1, normal },
        { 4, "Library Query", 11, 12, { 52 }, -1, normal },
        { 5, "Library Query", 13, 14, { 52 }, -1, normal },
        { 6, "Query All Param Definitions", 15, 16, { 10, 13, 12, 71 }, -1, normal },
        { 7, "Query Param Definition", 17, 18, { 11 }, -1, silent },
        { 8, "Refresh Preset Names", 19, 20, { 12 }, -1, normal },
        { 9, "Refresh Cabinet Names", 21, 22, { 13 }, -1, normal },
        { 10, "Save Preset", 31, 32, { 16 }, -1, normal },
        { 11, "Change Preset", 23, 24, { 17 }, -1, normal },
        { 12, "Revert Preset", 25, 26, { 18 }, -1, normal },
        { 13, "Clear Preset", 27, 28, { 19 }, -1, normal },
        { 14, "Set Preset Name", 29, 30, { 20 }, -1, normal },
        { 15, "Change Scene", 47, 48, { 21 }, -1, normal },
        { 16, "Set Scene Name", 49, 50, { 22 }, -1, normal },
        { 17, "Copy Scene", 51, 52, { 23 }, -1, normal },
        { 18, "Swap Scenes", 53, 54, { 24 }, -1, normal },
        { 19, "File Snapshot", 33, 34, { 25 }, -1, normal },
        { 20, "File Export to Sysex", 35, 36, { 25 }, -1, normal },
        { 21, "Get Preset Data", 37, 38, { 25 }, -1, normal },
        { 22, "File Export to Templates", 39, 40, { 25 }, -1, normal },
        { 23, "Import Preset Bundle", 43, 44, { 27 }, -1, normal },
        { 24, "Export Preset Bundle", 45, 46, { 28 }, -1, normal },
        { 25, "Paste Preset", 41, 42, { 31, 34 }, -1, normal },
        { 26, "Import User Cab", 79, 80, { 32, 34 }, -1, noDelay },
        { 27, "Export User Cab", 81, 82, { 26 }, -1, noDelay },
        { 28, "Delete Block", 57, 58, { 2, 36, 37, 38, 3 }, -1, normal },
        { 29, "Insert Block", 59, 60, { 2, 36, 40, 41, 3 }, -1, normal },
        { 30, "Bypass Block", 61, 62, { 42 }, -1, silent },
        { 31, "Bypass all blocks in current scene", 61, 62, { 44 }, -1, normal },
        { 32, "Set bypass in all scenes", 61, 62, { 43 }, -1, normal },
        { 33, "Set Channel", 63, 64, { 45 }, -1, normal },
        { 34, "Set Channel in all scenes", 63, 64, { 46 }, -1, normal },
        { 35, "Copy Channel", 65, 66, { 47 }, -1, normal },
        { 36, "Move Block", 69, 70, { 36, 2, 49, 3 }, -1, normal },
        { 37, "Swap Blocks", 69, 70, { 50 }, -1, normal },
        { 38, "Reset Block", 71, 72, { 48 }, -1, silent },
        { 39, "Block Connect", 73, 74, { 51 }, -1, normal },
        { 40, "Set Tempo", 55, 56, { 35 }, -1, normal },
        { 41, "Block Copy", 75, 76, { 53 }, -1, normal },
        { 42, "Block Paste", 77, 78, { 54 }, -1, normal },
        { 43, "Channel Copy", 83, 84, { 55 }, -1, normal },
        { 44, "Channel Paste", 85, 86, { 56 }, -1, normal },
        { 45, "Channel Copy to All", 87, 88, { 57 }, -1, normal },
        { 46, "Clear Layout", 89, 90, { 58 }, -1, normal },
        { 47, nullptr, 91, 92, { 59 }, -1, normal },
        { 48, "Paste Layout", 93, 94, { 60 }, -1, normal },
        { 49, "Clear Switch", 95, 96, { 61 }, -1, normal },
        { 50, nullptr, 97, 98, { 62 }, -1, normal },
        { 51, "Paste Switch", 99, 100, { 63 }, -1, normal },
        { 52, "Swap Switch", 101, 102, { 64 }, -1, normal },
        { 53, "Clear Switch", 103, 104, { 65 }, -1, normal },
        { 54, nullptr, 105, 106, { 66 }, -1, normal },
        { 55, "Paste Switch", 107, 108, { 67 }, -1, normal },
        { 56, "Unlink All Global Blocks", 111, 112, { 68 }, -1, normal },
        { 57, "Batch set a block's parameter", 113, 114, { 29 }, -1, normal },
        { 58, "Listing preset and scene names", 115, 116, { 30 }, -1, normal },
    };

    // Pairs a raw step code with the exact text that describeStep must return for it.
    struct ExpectedStepName
    {
        uint32_t code;
        const char* name;
    };

    // Codes 4, 24, 33, 39 and 69 are left out on purpose: they have no name, and the test of the
    // step names expects the fallback text for them. Steps 4 and 24 are still used by operations 0
    // and 18, so a missing name does not mean an unused step.
    const std::vector<ExpectedStepName> expectedStepNames = {
        { 0, "begin communications" },
        { 1, "complete communications" },
        { 2, "loop_start" },
        { 3, "loop_end" },
        { 5, "query_device_model" },
        { 6, "query_device_version" },
        { 7, "query_device_name" },
        { 8, "query_sys_info" },
        { 9, "block_lib_read" },
        { 10, "get_param_info_all" },
        { 11, "get_param_info" },
        { 12, "get_patch_names" },
        { 13, "get_user_cabinets" },
        { 14, "get_scratch_cabinets" },
        { 15, "effects_pool" },
        { 16, "patch_save" },
        { 17, "patch_change" },
        { 18, "patch_revert" },
        { 19, "patch_clear" },
        { 20, "patch_name" },
        { 21, "scene_change" },
        { 22, "scene_name" },
        { 23, "scene_copy_to" },
        { 25, "patch_dump" },
        { 26, "cab_dump" },
        { 27, "bundle_import" },
        { 28, "bundle_export" },
        { 29, "patch_batch_set" },
        { 30, "patch_scene_names" },
        { 31, "preset_import" },
        { 32, "cabir_import" },
        { 34, "multimsg_timer_check" },
        { 35, "set_tempo" },
        { 36, "grid_set_position" },
        { 37, "effect_delete" },
        { 38, "effect_delete_repeat" },
        { 40, "effect_insert" },
        { 41, "effect_insert_repeat" },
        { 42, "effect_bypass" },
        { 43, "effect_bypass_all_scenes" },
        { 44, "effect_bypass_all" },
        { 45, "effect_set_channel" },
        { 46, "effect_set_channel_all_scenes" },
        { 47, "effect_channel_copy_to" },
        { 48, "effect_reset" },
        { 49, "effect_move" },
        { 50, "effect_swap" },
        { 51, "block_connect" },
        { 52, "block_copy_to_blocklib" },
        { 53, "block_copy_to_clipboard" },
        { 54, "block_paste_from_clipboard" },
        { 55, "channel_copy_to_clipboard" },
        { 56, "channel_paste_from_clipboard" },
        { 57, "channel_copy_to_all" },
        { 58, "px_clear_layout" },
        { 59, "px_copy_layout" },
        { 60, "px_paste_layout" },
        { 61, "px_clear_switch" },
        { 62, "px_copy_switch" },
        { 63, "px_paste_switch" },
        { 64, "px_swap_switch" },
        { 65, "pp_clear_switch" },
        { 66, "pp_copy_switch" },
        { 67, "pp_paste_switch" },
        { 68, "global_block_unlink_all" },
        { 70, "query_editor_refresh" },
        { 71, "clear_editor_refresh" },
    };

    // Copies into a standard vector so that EXPECT_EQ compares the contents and prints both lists
    // when they differ.
    std::vector<uint32_t> toVector (const juce::Array<uint32_t>& array)
    {
        return { array.begin(), array.end() };
    }
} // namespace

TEST (DeviceOperationTable, everyOperationOfTheDeviceManagerMatchesTheTableRowByRow)
{
    // Empty services are enough here, as the test only reads the operations and starts none of
    // them.
    OstraDeviceManager manager ({});

    // The loop below walks the expected rows, so a row lost from that table would simply go
    // untested without this count.
    ASSERT_EQ (expectedOperations.size(), 59u);

    for (const auto& expected : expectedOperations)
    {
        // Adds the operation number to each failure message of this pass; the checks below would
        // otherwise not tell which row failed.
        SCOPED_TRACE ("operation " + std::to_string (expected.index));
        const auto& operation = manager.getOperation ((OperationId)expected.index);

        // A null name means that the wording is free, so nothing is compared for that row.
        if (expected.name != nullptr)
        {
            EXPECT_EQ (operation.name, juce::String (expected.name));
        }

        EXPECT_EQ (operation.beginEvent, expected.beginEvent);
        EXPECT_EQ (operation.endEvent, expected.endEvent);

        // Frames the inner steps with 0 and 1. Row 2 with { 7 } becomes { 0, 7, 1 }, and row 0
        // becomes { 0, 4, 5, 6, 70, 1 }.
        std::vector<uint32_t> steps{ 0 };
        steps.insert (steps.end(), expected.innerSteps.begin(), expected.innerSteps.end());
        steps.push_back (1);
        EXPECT_EQ (toVector (operation.steps), steps);

        // The two arrays run in parallel, one required flag for each step. A mismatch ends the
        // whole test rather than just this row, since the flags could no longer be matched to
        // steps.
        ASSERT_EQ (operation.required.size(), operation.steps.size());

        for (int i = 0; i < operation.required.size(); ++i)
        {
            // The + 1 skips the opening step 0: in row 0 the optional position 1 becomes i == 2,
            // which is step 5. The test for >= 0 is needed because -1 + 1 is 0 and would otherwise
            // make the opening step optional in all the other rows.
            const bool optional = expected.optionalInnerStep >= 0 && i == expected.optionalInnerStep + 1;
            EXPECT_EQ (operation.required[i], optional ? 0 : 1) << "step " << i;
        }

        // A silent operation loses both the progress display and the wait cursor but keeps the
        // delay of 125; noDelay changes nothing but the delay, which becomes 0.
        EXPECT_EQ (operation.showProgress, expected.flags == silent ? 0 : 1);
        EXPECT_EQ (operation.showWaitCursor, expected.flags == silent ? 0 : 1);
        EXPECT_EQ (operation.progressDelayMs, expected.flags == noDelay ? 0u : 125u);
        EXPECT_EQ (operation.alertOnFailure, 1);
        // The reads the start makes behind the grid and the long reads of definitions and names leave
        // the grid's polling running; every other operation holds it.
        const bool readsBehindTheGrid = expected.index == (int) OperationId::initialization || expected.index == (int) OperationId::queryAllParamDefinitions
                                        || expected.index == (int) OperationId::refreshPresetNames
                                        || expected.index == (int) OperationId::refreshCabinetNames;
        EXPECT_EQ (operation.countsAsBusy, readsBehindTheGrid ? 0 : 1);
        EXPECT_EQ (operation.busyText, juce::String ("Please wait... Communicating"));
        // The last three fields change while an operation runs. They must be zero here, because
        // this manager has not begun any.
        EXPECT_EQ (operation.active, 0);
        EXPECT_EQ (operation.status, 0u);
        EXPECT_EQ (operation.cursor, 0);
    }
}

// The other tests reach operations by casting plain numbers to OperationId, so an enumerator
// inserted or removed in the middle would shift them silently. Fixing one value in the middle and
// the last one, 58, shows such a shift.
TEST (DeviceOperationTable, changePresetIsOperationEleven)
{
    OstraDeviceManager manager ({});
    EXPECT_EQ ((int)OperationId::changePreset, 11);
    EXPECT_EQ (manager.getOperation (OperationId::changePreset).name, juce::String ("Change Preset"));
    EXPECT_EQ ((int)OperationId::listPresetAndSceneNames, 58);
}

// Covers the rows whose name is null in the expected table. The wording may change as long as the
// keywords keep the three names apart.
TEST (DeviceOperationTable, theThreeCopyOperationsSayWhatTheyCopy)
{
    OstraDeviceManager manager ({});
    const auto layout = manager.getOperation ((OperationId)47).name;
    const auto layoutSwitch = manager.getOperation ((OperationId)50).name;
    const auto presetSwitch = manager.getOperation ((OperationId)54).name;

    for (const auto& name : { layout, layoutSwitch, presetSwitch })
        EXPECT_TRUE (name.containsIgnoreCase ("copy")) << name;

    EXPECT_TRUE (layout.containsIgnoreCase ("layout"));
    // Without this, the name of operation 47 could also pass for that of operation 50, which
    // copies a single switch of a layout.
    EXPECT_FALSE (layout.containsIgnoreCase ("switch"));
    EXPECT_TRUE (layoutSwitch.containsIgnoreCase ("layout") && layoutSwitch.containsIgnoreCase ("switch"));
    EXPECT_TRUE (presetSwitch.containsIgnoreCase ("preset") && presetSwitch.containsIgnoreCase ("switch"));
}

// Begin and end codes go into one pool, so a begin code that equals another operation's end code
// is found as well.
TEST (DeviceOperationTable, eventCodesAreUniqueExceptTheThreeSharedPairs)
{
    OstraDeviceManager manager ({});
    // A multiset keeps duplicates, which is what lets count() tell how many operations use a code.
    std::multiset<uint32_t> codes;

    for (int index = 0; index < 59; ++index)
    {
        const auto& operation = manager.getOperation ((OperationId)index);
        codes.insert (operation.beginEvent);
        codes.insert (operation.endEvent);
    }

    // Maps a shared code to its number of users: operations 30 to 32 share 61 and 62, operations
    // 33 and 34 share 63 and 64, and operations 36 and 37 share 69 and 70.
    const std::map<uint32_t, size_t> shared = { { 61, 3 }, { 62, 3 }, { 63, 2 }, { 64, 2 }, { 69, 2 }, { 70, 2 } };

    // The set visits each code once, so a shared code is not reported again for each of its users.
    for (auto code : std::set<uint32_t> (codes.begin(), codes.end()))
    {
        const auto found = shared.find (code);
        EXPECT_EQ (codes.count (code), found == shared.end() ? 1u : found->second) << "event " << code;
    }
}

TEST (DeviceOperationTable, everyNamedStepHasItsNameAndTheOthersShowTheirCode)
{
    for (const auto& expected : expectedStepNames)
        EXPECT_EQ (DeviceOperationTable::describeStep (expected.code), juce::String (expected.name)) << expected.code;

    EXPECT_EQ (expectedStepNames.size(), 67u);

    // The first five codes are gaps inside the named range; 72 and 1000 lie beyond the last named
    // code, 71.
    for (uint32_t code : { 4u, 24u, 33u, 39u, 69u, 72u, 1000u })
    {
        // findStepName reports an unnamed code as null, while describeStep turns the same code
        // into a text that can be shown.
        EXPECT_EQ (DeviceOperationTable::findStepName (code), nullptr) << code;
        EXPECT_EQ (DeviceOperationTable::describeStep (code), juce::String (code) + " <no user-readable text>");
    }

    // Spells out the whole text once, so that the expected format does not rest on the joined
    // string above alone.
    EXPECT_EQ (DeviceOperationTable::describeStep (4), juce::String ("4 <no user-readable text>"));
}

TEST (DeviceOperationTable, theStepNameTableHoldsSixtySevenEntriesAndEndsWithMinusOne)
{
    const auto& table = DeviceOperationTable::stepNames;
    // 67 named steps and the end marker. It has to be an ASSERT because back() below needs a table
    // that is not empty.
    ASSERT_EQ (table.size(), 68u);
    // The code is unsigned, so the marker is stored as the largest 32-bit value and reads as -1
    // only after the cast.
    EXPECT_EQ ((int32_t)table.back().code, -1);
    EXPECT_STREQ (table.back().text, "");

    // Stops before the last entry, which is the marker itself. A marker any earlier would hide the
    // entries after it from a search that stops there.
    for (size_t i = 0; i + 1 < table.size(); ++i)
        EXPECT_NE (table[i].code, DeviceOperationTable::stepNameTableEnd);
}
