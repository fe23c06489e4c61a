#include "skin/StringTableEntries.h"

#include <array>
#include <cstddef>
#include <utility>

namespace
{
    /** One string id with its key and English text, kept together so the two tables cannot drift apart. */
    struct StringTableRow
    {
        int32_t id;
        const char* key;
        const char* text;
    };

    constexpr StringTableRow rows[] =
    {
        { 0, "PROMPT_BYPASS_MODE_TITLE", "Bypass/Engage" },
        { 1, "PROMPT_BYPASS_MODE_MODIFIER", "A modifier attached to BYPASS MODE is preventing you from manually engaging or bypassing this block.\n\nTo toggle the block, use the assigned controller, then choose \"Refresh Preset (F5)\" from the Preset menu to update Ostra-Edit." },
        { 2, "PROMPT_PRESET_MODIFIED", "The preset has been modified. Would you like to save your changes?" },
        { 3, "PROMPT_GRID_MOVE", "Moving this block does not preserve its cables/connections.\nDo you want to continue?" },
        { 4, "PROMPT_REPLACE_PRESET_TITLE", "Confirm Save To" },
        { 5, "PROMPT_REPLACE_PRESET", "Are you sure you want to replace preset (<number>) \"<name>\" with \"<name2>\"?" },
        { 6, "PROMPT_YES", "Yes" },
        { 7, "PROMPT_NO", "No" },
        { 8, "PROMPT_OK", "OK" },
        { 9, "PROMPT_COMMUNICATION_LOST", "Communication lost." },
        { 10, "PROMPT_GLOBAL_BLOCK_DELETE_TITLE", "Confirm Library Delete" },
        { 11, "PROMPT_GLOBAL_BLOCK_DELETE", "Deleting the block entry from the library will also delete the library file from disk.\nDo you want to continue?" },
        { 12, "PROMPT_BLOCKLIB_TITLE", "Library" },
        { 13, "PROMPT_BLOCKLIB_ENTER_NAME", "Please enter a name for the Library entry." },
        { 14, "PROMPT_BLOCKLIB_SAVE_UNIQUE_NAME", "The name you provided is already in use for this block type.\nPlease enter a new name." },
        { 15, "PROMPT_BLOCKLIB_SAVE_OVERWRITE", "The name you provided is already in use for this block type.\nDo you want to overwrite the existing block entry?" },
        { 16, "PROMPT_BLOCKLIB_ERROR_LOGGED", "Errors were encountered while reading the Library entries.\n\nPlease see the file \"block_library.log\" in the Library directory for a listing of errors." },
        { 17, "PROMPT_TITLE_IMPORT_PRESET", "Import : Select a Preset from the Bank file" },
        { 18, "PROMPT_TITLE_DROPDOWN_LARGE_LIST", "Select an Item from the List" },
        { 19, "PROMPT_BTN_LABEL_FACTORY_CABS", "Factory Cabs" },
        { 20, "PROMPT_BTN_LABEL_USER_CABS", "User Cabs" },
        { 21, "PROMPT_BTN_LABEL_SCRATCHPAD_CABS", "Scratchpad Cabs" },
        { 22, "PROMPT_FILE_IMPORT_TITLE", "Import Preset" },
        { 23, "PROMPT_FILE_IMPORT_TEMPLATE_TITLE", "New from Template" },
        { 24, "PROMPT_FILE_IMPORT_CAB_IR_TITLE", "Import User Cab" },
        { 25, "PROMPT_FILE_IMPORT_WARN_SYSTEM_BANK", "Unable to import.\nThe selected file is a System Bank.\nPlease use Norvane-Bot to update the System Bank." },
        { 26, "PROMPT_FILE_IMPORT_WARN_CAB_IR", "Unable to import.\nThe selected file is a User Cab.\nPlease use Manage Cabs, found in the Tools menu of the main Ostra-Edit window." },
        { 27, "PROMPT_FILE_IMPORT_WARN_PRESET", "Unable to import.\nThe selected file is a Preset.\nPlease use Manage Presets, found in the Tools menu of the main Ostra-Edit window." },
        { 28, "PROMPT_FILE_IMPORT_WARN_INVALID", "Unable to import.\nThe selected file is not a valid preset file." },
        { 29, "PROMPT_FILE_IMPORT_WARN_WRONG_MODEL", "Unable to import.\nThe selected file contains data for the <KELMODEL> and is not compatible with this firmware." },
        { 30, "PROMPT_FILE_IMPORT_WARN_PATCH_BUNDLE", "You imported a Preset-Cab Bundle bundle.\n\nThe preset has been loaded into temporary memory so you can audition before deciding whether to save or not. The Cabs have been loaded in to one or more Scratchpads.\n\nIf you save the preset, you will also be prompted to select one or more regular locations in User Cab memory." },
        { 31, "PROMPT_FILE_IMPORT_WARN_USE_BROWSER", "Please use the Browser pane to import bank files or non-sysex related files." },
        { 32, "PROMPT_MULTI_FILE_IMPORT_NOT_CAB_IR", "Unable to import.\nOne or more selected files are not User Cabs." },
        { 33, "PROMPT_MULTI_FILE_IMPORT_NOT_PRESET", "Unable to import.\nOne or more selected files are not Presets." },
        { 34, "PROMPT_FILE_EXPORT_TITLE", "Export Preset" },
        { 35, "PROMPT_FILE_EXPORT_TEMPLATE_TITLE", "Save as Template" },
        { 36, "PROMPT_ERROR_DSP_OVERLOAD", "Unable to insert block.\nNot enough CPU available to place the specified effect." },
        { 37, "PROMPT_ERROR_FX_NOT_ROUTABLE", "Unable to insert block.\nSpecified effect is not a routable effect." },
        { 38, "TOOLTIP_SNAPSHOT_SAVED", "Snapshot saved." },
        { 39, "TOOLTIP_PRESET_SAVED", "Preset saved." },
        { 40, "TOOLTIP_PRESET_BUNDLE_IMPORTED", "Preset-Cab Bundle imported." },
        { 41, "PREFS_DESC_REFRESH_CABNAMES", "Select the Refresh button below to refresh User and Scratchpad Cab names from the Ostra." },
        { 42, "PREFS_DESC_REFRESH_PRESETNAMES", "Select the Refresh button below to refresh all preset names from the Ostra." },
        { 43, "PREFS_DESC_REFRESH_BLOCKDEFS", "Select the Refresh button below to refresh the Block Definitions and all Cab names from the Ostra." },
        { 44, "PREFS_TOOLTIP_REFRESHED_CABNAMES", "Cab names refreshed." },
        { 45, "PREFS_TOOLTIP_REFRESHED_PRESETNAMES", "Preset names refreshed." },
        { 46, "PREFS_TOOLTIP_REFRESHED_BLOCKDEFS", "Block Definition file refreshed." },
        { 47, "PROMPT_CHOOSE_DIR_SNAPSHOT", "Please choose the directory where Snapshots will be stored." },
        { 48, "PROMPT_CHOOSE_DIR_BLOCKLIB", "Please choose the directory where Library entries will be stored." },
        { 49, "PROMPT_CHOOSE_DIR_TEMPLATE", "Please choose the directory where Template Library entries will be stored." },
        { 50, "PROMPT_MANAGER_INITIAL_WARNING", "This tool allows you to cut/copy/paste, drag-and-drop, swap, import/export, clear, rename, audition and more.\n\nMaking backups with Norvane-Bot is recommended before working with critical data." },
        { 51, "PROMPT_MANAGER_WARN_PRESET_MOD", "Warning: if you launch Manage Presets your unsaved changes will be discarded.\n\nDo you wish to continue?" },
        { 52, "PROMPT_MANAGER_WARN_CLOSE", "Warning: your unsaved changes will be discarded.\n\nDo you want to close?" },
        { 53, "PROMPT_MANAGER_WARN_TOO_FEW_TARGETS", "Unable to complete the drop operation.\nThe number of dragged items is greater than the available target items." },
        { 54, "PROMPT_MANAGER_WARN_TARGET_OVERLAPS", "Unable to complete the drop operation.\nThe target overlaps with one or more dragged items." },
        { 55, "PROMPT_MANAGER_WARN_TARGET_CANT_DRAGDROP", "Unable to complete the drop operation.\nThe target contains one or more items that can not be queried." },
        { 56, "PROMPT_MANAGER_SAVE", "Are you sure you want to save the changes?\n\nWARNING!\nTo avoid data loss, do not operate the Ostra front panel or a connected foot controller/MIDI device during Manage save operations." },
        { 57, "PROMPT_MANAGER_NOTHING_TO_SAVE", "Nothing to save." },
        { 58, "PROMPT_MANAGER_WARN_CLIPBOARD_TOO_FEW_TARGETS", "Unable to complete the paste operation.\nThe number of items in the clipboard is greater than the available target items." },
        { 59, "PROMPT_MANAGER_WARN_PASTE_SEL_COUNT", "Please select only one item as the start of the Paste operation and try again." },
        { 60, "PROMPT_MANAGER_PASTE_ONE_TO_MANY", "Are you sure you want to paste the single clipboard item to each of the selected items?" },
        { 61, "PROMPT_MANAGER_WARN_CAB_RENAME", "Unable to rename User Cab.\nThe cabinet data is either EMPTY or has been marked for deletion." },
        { 62, "PROMPT_MANAGER_WARN_IMPORT", "Unable to import file.\nThe selected file format is not supported." },
        { 63, "PROMPT_MANAGER_WARN_WAIT_TIME", "Large Manage operations increase waiting times.\n\nDo you wish to continue?" },
        { 64, "PROMPT_MANAGER_WARN_UNDO_ALL", "Are you sure you want to undo all unsaved changes?" },
        { 65, "PROMPT_MANAGER_STOP_SAVE_OPERATION", "Manage save operation in progress.\nCanceling now will not undo any operations that have already been completed.\n\nDo you want to stop operations and close now?" },
        { 66, "PROMPT_MANAGER_STOP_QUERY_OPERATION", "Manage is querying the data necessary to complete the operation.\nNo changes are being made to the Ostra at this time.\n\nDo you want to stop operations and close now?" },
        { 67, "PROMPT_MANAGER_STOP_AMP_RESET_OPERATION", "Amp Reset operation in progress.\nDo you want to stop operations and close now?" },
        { 68, "PROMPT_MANAGER_STOP_PRESET_BLOCK_EXPORT", "Block export operation in progress.\nDo you want to stop operations and close now?" },
        { 69, "PROMPT_MANAGER_WARN_EXPORT", "There are unsaved modifications pending.\nAll modifications must be saved before exporting presets or cabs." },
        { 70, "PROMPT_MANAGER_WARN_PRESET_BUNDLE_VMPRESETS", "You are importing one or more Preset-Cab Bundles.\n\nManage Presets ignores bundled Cabs.\n\nTo import the Bundle's Preset data, please use the Manage Presets Browser.\n\nTo import complete bundles, please use the IMPORT button in the main Ostra-Edit Window." },
        { 71, "PROMPT_MANAGER_WARN_PRESET_BUNDLE_VMCABS", "You are importing one or more Preset-Cab Bundles.\n\nManage Cabs ignores bundled Presets.\n\nTo import the Bundle's Cab data, please use the Manage Cabs Browser.\n\nTo import complete bundles, please use the IMPORT button in the main Ostra-Edit Window." },
        { 72, "PREFS_DESC_PROMPT_SUPPRESSION", "De-select the checkboxes below to hide the associated prompts." },
        { 73, "PREFS_CHECK_MANAGER_LOAD", "Warn about making backups before Manage Presets or Cabs." },
        { 74, "PREFS_CHECK_MANAGER_WAIT_TIME", "Warn before Manage operations with more than 10 selected presets or cabs." },
        { 75, "PREFS_CHECK_MANAGER_RESYNC", "Warn before resynchronizing with the Ostra after Manage operations." },
        { 76, "PREFS_CHECK_SHOW_TOOLTIPS", "Show tooltips when the mouse hovers over buttons." },
        { 77, "PREFS_CHECK_EXPORT_STRIP_GLOBALS", "Unlink Global Blocks when exporting presets." },
        { 78, "PREFS_DESC_EXPORT_STRIP_GLOBALS", "When selected, Global Blocks will be unlinked from all Export functionality\nincluding \"Export Preset\", \"Save as Template\", and Manage Export." },
        { 79, "PREFS_CHECK_SNAPSHOT_STRIP_GLOBALS", "Unlink Global Blocks when taking preset snapshots." },
        { 80, "PREFS_CHECK_ALLOW_MORE_THAN_ONE", "Allow more than one application instance of Ostra-Edit to execute (requires restart)" },
        { 81, "PREFS_SEARCH_NUMBER_AND_NAME", "Search returns matches from number and name fields in picker windows." },
        { 82, "PREFS_CHECK_FOR_UPDATE", "Automatically check for a new version at startup." },
        { 83, "PREFS_CHECK_PROMPT_PRESET_BUNDLE_IMPORT", "Show the notice after importing a Preset-Cab Bundle." },
        { 84, "PREFS_CHECK_AUTO_PAUSE_ON_RESYNC", "Automatically pause communications while resynchronizing with the Ostra." },
        { 85, "PREFS_CHECK_PROMPT_EDITED", "Prompt on edited preset when changing or importing a preset from Ostra-Edit." },
        { 86, "PREFS_CHECK_DEFAULT_ALL_BANKS", "Default to <All Banks> when launching the Cabinet Picker." },
        { 87, "PREFS_CHECK_PROMPT_PX_MLM", "Warn when editing the PX Master Layout Menu." },
        { 88, "PREFS_DEFAULT_AMP_IDEAL", "Default the Amp block to \"Ideal\" upon initial view." },
        { 89, "PREFS_REFRESH_SCRATCHPADS", "Refresh the Scratchpad names each time the CAB block is selected." },
        { 90, "PREFS_READ_PRESETS_AT_STARTUP", "Read the Preset names at startup." },
        { 91, "PREFS_READ_CABS_AT_STARTUP", "Read the User Cab names at startup." },
        { 92, "TITLEBAR_MANAGE_PRESET", "Manage Presets" },
        { 93, "TITLEBAR_MANAGE_CABS", "Manage Cabs" },
        { 94, "TITLEBAR_PRESET_BUNDLE_SAVE_CAB", "Save Bundle Cab To" },
        { 95, "TITLEBAR_PRESET_BUNDLE_SAVE_PRESET", "Save Bundle Preset To" },
        { 96, "PROMPT_PAUSE_COMM_BLOCK1", "Communications paused.\nClick to resume..." },
        { 97, "PROMPT_PAUSE_COMM_BLOCK2", "The PAUSE function completely stops this editor from interacting with your connected Norvane product. This can be useful when troubleshooting, or to ensure the smoothest possible performance\nwhen testing a connected foot controller or MIDI device.\nAny changes you make remotely will be shown when you resume." },
        { 98, "PROMPT_PAUSE_COMM_WARN_MODE_DLG", "Communications can only be paused from the Ostra-Edit home screen." },
        { 99, "PROMPT_APP_EXIT_MANAGER_OPEN", "Please close Manage Presets/Cabs before exiting the application." },
        { 100, "BROWSER_PRESET_TITLEBAR", "BROWSE FOR PRESETS" },
        { 101, "BROWSER_PRESET_DESCR", "Choose a directory. Ostra-Edit will automatically scan it for Presets." },
        { 102, "BROWSER_CABS_TITLEBAR", "BROWSE FOR CABS" },
        { 103, "BROWSER_CABS_DESCR", "Choose a directory. Ostra-Edit will automatically scan it for User Cabs." },
        { 104, "BROWSER_CHECK_RECURSIVE", "Include sub-folders when scanning" },
        { 105, "BROWSER_CHECK_BANK_FILES", "Include bank files when scanning" },
        { 106, "BROWSER_TITLE_SAVE_BANK", "Save As Bank" },
        { 107, "BROWSER_WARN_BANK_SIZE", "Banks can contain up to 128 entries. Please delete from the browser all entries except those to be included in your bank." },
        { 108, "BROWSER_HELP_TITLE_PRESETS", "Preset Audition Help" },
        { 109, "BROWSER_HELP_TITLE_CABS", "Cab Audition Help" },
        { 110, "BROWSER_HELP_PRESETS", "Double clicking a preset in the browser pane automatically sends it to the Ostra for auditioning. Auditioned presets are sent to temporary memory. Nothing is stored when you audition.\n\nAuto-Audition allows you to single click or use the up/down arrows on your computer keyboard to make auditioning even easier -- especially with a guitar in your hands." },
        { 111, "BROWSER_HELP_CABS", "Double clicking a cab in the browser pane automatically sends it to the Ostra for auditioning. A cab is auditioned in a \"Scratchpad\" -- temporary memory designed exactly for this purpose.\n\n\"Audition To\" determines which Scratchpad will be used.\n\nAuto-Audition allows you to single click or use the up/down arrows on your computer keyboard to make auditioning even easier -- especially with a guitar in your hands." },
        { 112, "CPU_METER_WARNING_TITLE", "High CPU Level" },
        { 113, "CPU_METER_WARNING_DESCRIPTION", "CPU usage for this preset is approaching the limit of 90%. When CPU usage is high, your connected unit or this editor may become sluggish or even unpredictable. The CPU% meter itself may be slow to update until you reduce CPU levels.  See your owner's manual for more information on Preset CPU Limits." },
        { 114, "PROMPT_GRID_MOVE_ROW_COL_WARNING", "Moving Rows or columns moves blocks but does not preserve cables/connections.\nIt is recommended to turn down your speakers and check the preset after you perform a \"Move\" operation." },
        { 115, "PROMPT_PX_MLM_WARNING", "Layout 9 is the \"Master Layout Menu\" used to access other layouts.\nDo not edit this layout unless you understand what it is, how it works, and what you are changing." },
        { 116, "PROMPT_PX_SWITCHES_HELP", "Any layout can be used on the Ostra itself or on any connected VA-6 or DO-12 controller(s). Change \"Show As\" to show how a layout will work on the selected device. This is for reference only." },
        { 117, "PROMPT_PX_SHOWAS_HELP", "These options can be turned on to cause more foot controllers to follow along as you change layouts or views in the editor." },
        { 118, "PROMPT_BYPASS_MODIFIER_WARNING", "This block's Bypass parameter is currently controlled by a modifier. Scene bypass states will have no effect until this modifier is removed." },
    };

    constexpr std::size_t rowCount = std::size (rows);
    static_assert (rowCount == static_cast<std::size_t> (stringTableSize), "one row per string id");

    template <std::size_t... index>
    constexpr std::array<IdNameEntry, rowCount + 1> makeKeyEntries (std::index_sequence<index...>)
    {
        return { { { rows[index].id, rows[index].key }..., { IdNameEntry::endOfTable, nullptr } } };
    }

    template <std::size_t... index>
    constexpr std::array<IdNameEntry, rowCount + 1> makeTextEntries (std::index_sequence<index...>)
    {
        return { { { rows[index].id, rows[index].text }..., { IdNameEntry::endOfTable, nullptr } } };
    }

    constexpr auto keyEntries = makeKeyEntries (std::make_index_sequence<rowCount>());
    constexpr auto textEntries = makeTextEntries (std::make_index_sequence<rowCount>());

    constexpr IdNameEntry languageFileEntries[] =
    {
        { englishLanguageId, "english.laxml" },
        { IdNameEntry::endOfTable, nullptr }
    };
}

const IdNameEntry* const StringKeyTable = keyEntries.data();
const IdNameEntry* const StringTextTable = textEntries.data();
const IdNameEntry* const LanguageFileTable = languageFileEntries;
