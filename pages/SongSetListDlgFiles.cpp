// The setlist and song dialog's two pane menus: the active setlist's clear, copy, paste, export and
// import, and the export, import and clearing of all songs. Exports and clears run on the worker;
// the tick writes an export's file once it has ended (SongSetListDlgRefresh.cpp).

#include "pages/SongSetListDlg.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/MenuCommandRecord.h"
#include "pages/SongSetListFile.h"
#include "widgets/KELLabelComponent.h"

namespace
{
    namespace Map = SongSetListMap;

    // Shorthand for the flag that each command row of the two tables carries, so every item starts
    // out enabled; Paste alone is switched off later, in setlistMenu.
    constexpr auto on = MenuCommandRecord::enabledFlag;

    constexpr MenuCommandRecord setlistMenuTable[] = {
        { 5020, "Clear Current Setlist", "", "Setlist", on },
        { MenuCommandRecord::separatorId },
        { 5021, "Copy", "", "Setlist", on },
        { 5022, "Paste", "", "Setlist", on },
        { MenuCommandRecord::separatorId },
        { 5023, "Export...", "", "Setlist", on },
        { 5024, "Export All...", "", "Setlist", on },
        { 5025, "Import...", "", "Setlist", on },
        { MenuCommandRecord::endOfTableId },
    };

    constexpr MenuCommandRecord songsMenuTable[] = {
        { 5018, "Export All Songs...", "", "Song", on },
        { 5019, "Import All Songs...", "", "Song", on },
        { MenuCommandRecord::separatorId },
        { 5017, "Clear All Songs", "", "Song", on },
        { MenuCommandRecord::endOfTableId },
    };

    // These constants repeat the ids in the tables by hand, and nothing ties the two together at
    // compile time. An id changed in a table must be changed here too, or the chosen item no
    // longer reaches its case.
    constexpr int clearSetlist = 5020, copySetlist = 5021, pasteSetlist = 5022, exportSetlist = 5023, exportAllSetlists = 5024,
                  importSetlistsCommand = 5025;
    constexpr int clearAllSongs = 5017, exportAllSongs = 5018, importAllSongs = 5019;

    // Returns void, so a void method can show the message and leave in one statement, as in
    // "return warn (...)" in the two imports.
    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, SongSetListDlg::title, text);
    }
} // namespace

//==============================================================================
void SongSetListDlg::setlistMenu()
{
    if (setlists.titleArrow == nullptr)
        return;

    juce::PopupMenu menu;
    KELPaintedDropDown::buildPopupMenu (&menu, setlistMenuTable, nullptr);

    // The table marks Paste as enabled, so its real state is set each time the menu opens. The
    // iterator hands out the menu's own items by reference, which makes the change stick.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == pasteSetlist)
            it.getItem().isEnabled = setlistClipboard.valid;

    menu.addSeparator();
    // The stored index counts from zero and the text from one: a copy taken from index 4 reads
    // "[Clipboard: Setlist 5]".
    menu.addSectionHeader (setlistClipboard.valid ? juce::String::formatted ("[Clipboard: Setlist %d]", setlistClipboard.sourceIndex + 1)
                                                  : juce::String ("[Clipboard empty]"));

    // A result that matches none of the command ids ends in the default case and does nothing, so
    // it needs no check here.
    runSetlistCommand (chooseFromMenu (menu, setlists.titleArrow.get()));
}

void SongSetListDlg::runSetlistCommand (int command)
{
    // Fixed before any dialog opens, so the confirmation and the worker's set-up refer to the
    // setlist that was current when the command began, even if currentSetlist changes in between.
    const auto setlist = currentSetlist;

    switch (command)
    {
        case clearSetlist:
            if (DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title,
                                                              "Are you sure you want to clear the current setlist?"))
                startWorkerOrSay (SongSetListThread::opClearSetlist, [setlist] (SongSetListThread& w) { w.setlist = setlist; });
            break;

        case copySetlist:
            // Copying takes the slot values the dialog already has, so no worker is started. No
            // command here resets the valid flag, so one copy can be pasted into several setlists
            // in turn.
            setlistClipboard.valid = true;
            setlistClipboard.sourceIndex = setlist;
            setlistClipboard.values = slotValues;
            break;

        case pasteSetlist:
            // Tested again because the greyed menu item guards only the menu, not a direct call.
            // The bounds 0 and slotsPerSetlist - 1 span the whole setlist.
            if (setlistClipboard.valid)
                writeSlots (setlistClipboard.values, 0, Map::slotsPerSetlist - 1);
            break;

        case exportSetlist:
        case exportAllSetlists:
            // One worker operation serves both commands and the target tells them apart. With
            // index 2 current, Export passes 2 and Export All passes -1.
            startWorkerOrSay (SongSetListThread::opExportSetlists, [target = command == exportSetlist ? setlist : -1] (SongSetListThread& w)
            {
                w.setlist = target;
            });
            break;

        case importSetlistsCommand:
            importSetlists();
            break;

        default:
            break;
    }
}

void SongSetListDlg::songsMenu()
{
    if (songs.titleArrow == nullptr)
        return;

    juce::PopupMenu menu;
    KELPaintedDropDown::buildPopupMenu (&menu, songsMenuTable, nullptr);
    runSongsCommand (chooseFromMenu (menu, songs.titleArrow.get()));
}

void SongSetListDlg::runSongsCommand (int command)
{
    switch (command)
    {
        case exportAllSongs:
            // Songs need no target index, so the empty braces hand over no set-up step.
            startWorkerOrSay (SongSetListThread::opExportSongs, {});
            break;

        case clearAllSongs:
            if (DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title,
                                                              "Are you sure you want to clear all songs?"))
                startWorkerOrSay (SongSetListThread::opClearAllSongs, {});
            break;

        case importAllSongs:
            importSongs();
            break;

        default:
            break;
    }
}

//==============================================================================
std::optional<juce::File> SongSetListDlg::chooseImportFile (const juce::String& chooserTitle, const char* pattern)
{
    // Settings may be missing: the search then starts from an empty path, and nothing is
    // remembered afterwards.
    auto* settings = services.pages.configuration;
    juce::String folder = settings != nullptr ? settings->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    // Stored before the chooser opens, so the folder that existingFolderOrDocuments settled on is
    // kept even when the user cancels.
    if (settings != nullptr)
        settings->mruDirImport = folder;

    auto chosen = DialogService::getInstance().chooseFileToOpen (chooserTitle, juce::File (folder), pattern);

    // Only a completed choice moves the remembered folder to that of the file. An ordinary
    // directory's full path has no trailing separator, so one is added.
    if (chosen.has_value() && settings != nullptr)
        settings->mruDirImport = chosen->getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

    return chosen;
}

// Runs as a chain of choose, read, ask and start, where each step can end the import. The worker
// starts last, so leaving early overwrites nothing.
void SongSetListDlg::importSetlists()
{
    const auto chosen = chooseImportFile ("Import Setlists", SongSetListFile::setlistFilePattern);

    if (! chosen.has_value())
        return;

    // Emptied before the existence test, so a file that has vanished leaves no records from an
    // earlier import behind.
    setlistFileRecords.clear();

    if (! chosen->existsAsFile())
        return;

    // A file that gives no setlist would only ask to overwrite nothing: the player is told why instead.
    const auto read = SongSetListFile::readSetlists (*chosen, setlistFileRecords);

    if (read.failed())
        return warn (read.getErrorMessage());

    const auto count = (int) setlistFileRecords.size();

    if (count == 0)
        return warn ("The file holds no setlists.");

    // A single record goes to the current setlist, so the question names that one; for more, it
    // gives their number.
    const auto question = count == 1 ? juce::String ("You are about to overwrite the current setlist.\nDo you want to continue?")
                                     : juce::String::formatted ("You are about to overwrite %d setlists.\nDo you want to continue?", count);

    if (! DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, question))
        return;

    // With one record the target is the current index; with three it is -1 and the records go over
    // as a group. The lambda carries its own copy of them, so clearing setlistFileRecords for a
    // later import cannot disturb it.
    startWorkerOrSay (SongSetListThread::opImportSetlists, [target = count == 1 ? currentSetlist : -1, records = setlistFileRecords] (SongSetListThread& w)
    {
        w.setlist = target;
        w.setlists = records;
    });
}

// Follows the same chain as importSetlists, but has no special case for a single record, since
// songs are not aimed at a current one.
void SongSetListDlg::importSongs()
{
    const auto chosen = chooseImportFile ("Import Songs", SongSetListFile::songFilePattern);

    if (! chosen.has_value())
        return;

    songFileRecords.clear();

    if (! chosen->existsAsFile())
        return;

    const auto read = SongSetListFile::readSongs (*chosen, songFileRecords);

    if (read.failed())
        return warn (read.getErrorMessage());

    if (songFileRecords.empty())
        return warn ("The file holds no songs.");

    const auto question = juce::String::formatted ("You are about to overwrite %d songs.\nDo you want to continue?", (int) songFileRecords.size());

    if (! DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, question))
        return;

    // Only the records are handed over, again as the lambda's own copy.
    startWorkerOrSay (SongSetListThread::opImportSongs, [records = songFileRecords] (SongSetListThread& w) { w.songs = records; });
}
