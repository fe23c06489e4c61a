// The setlist and song dialog's two pane menus: the active setlist's clear, copy, paste, export and
// import, and the export, import and clearing of all songs. Exports and clears run on the worker;
// the tick writes an export's file once it has ended (SongSetListDlgRefresh.cpp).

#include "pages/setlists/SongSetListDlg.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/PopupMenuTables.h"
#include "pages/setlists/SongSetListFile.h"
#include "widgets/readouts/KELLabelComponent.h"

namespace
{
    namespace Map = SongSetListMap;

    constexpr auto on = MenuCommandRecord::enabledFlag;

    // The ids must agree with the constants below, because runSetlistCommand switches on them. As
    // in the songs table, the endOfTableId record marks the end for buildPopupMenu, which gets no
    // length.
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

    // runSongsCommand handles these ids. Exporting and clearing start a worker operation, the
    // latter after a question, while importing first has to ask for a file.
    constexpr MenuCommandRecord songsMenuTable[] = {
        { 5018, "Export All Songs...", "", "Song", on },
        { 5019, "Import All Songs...", "", "Song", on },
        { MenuCommandRecord::separatorId },
        { 5017, "Clear All Songs", "", "Song", on },
        { MenuCommandRecord::endOfTableId },
    };

    constexpr int clearSetlist = 5020, copySetlist = 5021, pasteSetlist = 5022, exportSetlist = 5023, exportAllSetlists = 5024,
                  importSetlistsCommand = 5025;
    constexpr int clearAllSongs = 5017, exportAllSongs = 5018, importAllSongs = 5019;

    // Shows a warning under the dialog's title. It returns nothing, so the file handlers below can
    // report a problem and leave in one return statement.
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
    PopupMenuTables::buildPopupMenu (&menu, setlistMenuTable, nullptr);

    // The iterator looks at the top level alone, which is enough here because this table has no
    // submenus. Paste stays disabled until a setlist has been copied.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == pasteSetlist)
            it.getItem().isEnabled = setlistClipboard.valid;

    menu.addSeparator();
    // sourceIndex counts from 0 and the text from 1, so a copy of setlist 0 is shown as "Setlist
    // 1". It tells the player where the entries came from and does not limit where they can be
    // pasted.
    menu.addSectionHeader (setlistClipboard.valid ? juce::String::formatted ("[Clipboard: Setlist %d]", setlistClipboard.sourceIndex + 1)
                                                  : juce::String ("[Clipboard empty]"));

    chooseFromMenu (menu, setlists.titleArrow.get(), [this] (int chosen) { runSetlistCommand (chosen); });
}

void SongSetListDlg::runSetlistCommand (int command)
{
    // Taken once, when the command is chosen. The clear question and the worker use this copy, so
    // the setlist cleared is the one that was shown at that time.
    const auto setlist = currentSetlist;

    switch (command)
    {
        case clearSetlist:
            confirm (juce::MessageBoxIconType::QuestionIcon, "Are you sure you want to clear the current setlist?", [this, setlist]
                     { startWorkerOrSay (SongSetListThread::opClearSetlist, [setlist] (SongSetListThread& w) { w.setlist = setlist; }); });
            break;

        case copySetlist:
            // The dialog already holds the slot values, so a copy needs neither the unit nor the
            // worker and is ready at once. The array is copied by value; later edits of the
            // setlist do not reach the clipboard.
            setlistClipboard.valid = true;
            setlistClipboard.sourceIndex = setlist;
            setlistClipboard.values = slotValues;
            break;

        case pasteSetlist:
            // Writes every slot of the setlist that is current now, which need not be the one
            // copied. The values go out directly through writeSlots, without a question and
            // without the worker.
            if (setlistClipboard.valid)
                writeSlots (setlistClipboard.values, 0, Map::slotsPerSetlist - 1);
            break;

        case exportSetlist:
        case exportAllSetlists:
            // One operation serves both commands: w.setlist is the index of the setlist to export,
            // or -1 for all of them.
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
    PopupMenuTables::buildPopupMenu (&menu, songsMenuTable, nullptr);
    chooseFromMenu (menu, songs.titleArrow.get(), [this] (int chosen) { runSongsCommand (chosen); });
}

void SongSetListDlg::runSongsCommand (int command)
{
    switch (command)
    {
        case exportAllSongs:
            // There is no song to name, so fill is left empty and no job field is set here.
            startWorkerOrSay (SongSetListThread::opExportSongs, {});
            break;

        case clearAllSongs:
            confirm (juce::MessageBoxIconType::QuestionIcon, "Are you sure you want to clear all songs?", [this] { startWorkerOrSay (SongSetListThread::opClearAllSongs, {}); });
            break;

        case importAllSongs:
            importSongs();
            break;

        default:
            break;
    }
}

//==============================================================================
void SongSetListDlg::chooseImportFile (const juce::String& chooserTitle, const char* pattern, std::function<void (const juce::File&)> onChosen)
{
    // The configuration is optional. Without one the folder starts out empty,
    // existingFolderOrDocuments supplies the folder to open in, and nothing is remembered for the
    // next import.
    auto* settings = services.pages.configuration;
    juce::String folder = settings != nullptr ? settings->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    if (settings != nullptr)
        settings->mruDirImport = folder;

    DialogService::getInstance().chooseFileToOpen (chooserTitle, juce::File (folder), pattern,
                                                   [safeThis = juce::Component::SafePointer<SongSetListDlg> (this),
                                                    onChosen = std::move (onChosen)] (std::optional<juce::File> chosen)
                                                   {
                                                       // The chooser answers through a callback, by which
                                                       // time the dialog may be gone. An empty optional
                                                       // means that no file was chosen; the remembered
                                                       // folder then stays as it was.
                                                       if (safeThis == nullptr || ! chosen.has_value())
                                                           return;

                                                       // The configuration is fetched anew through the
                                                       // dialog instead of capturing the pointer from
                                                       // above. The folder is stored before the file is
                                                       // read, so the next import opens there even if this
                                                       // file turns out to be unusable.
                                                       if (auto* chosenSettings = safeThis->services.pages.configuration)
                                                           chosenSettings->mruDirImport = chosen->getParentDirectory().getFullPathName()
                                                                                        + juce::File::getSeparatorString();

                                                       onChosen (*chosen);
                                                   });
}

void SongSetListDlg::importSetlists()
{
    chooseImportFile ("Import Setlists", SongSetListFile::setlistFilePattern, [this] (const juce::File& chosen) { setlistFileChosen (chosen); });
}

void SongSetListDlg::setlistFileChosen (const juce::File& chosen)
{
    // Cleared before any check, so that a file which is missing or cannot be read does not leave
    // the records of an earlier import behind.
    setlistFileRecords.clear();

    if (! chosen.existsAsFile())
        return;

    // A file that gives no setlist would only ask to overwrite nothing: the player is told why instead.
    const auto read = SongSetListFile::readSetlists (chosen, setlistFileRecords);

    if (read.failed())
        return warn (read.getErrorMessage());

    // The count decides where the records go. A single setlist replaces the current one, whatever
    // place it had when exported; several are imported with -1 as the target instead of one
    // setlist's index.
    const auto count = (int) setlistFileRecords.size();

    if (count == 0)
        return warn ("The file holds no setlists.");

    const auto question = count == 1 ? juce::String ("You are about to overwrite the current setlist.\nDo you want to continue?")
                                     : juce::String::formatted ("You are about to overwrite %d setlists.\nDo you want to continue?", count);

    // What is written is what the player was asked about: the setlist shown then, and the records read then.
    confirm (juce::MessageBoxIconType::InfoIcon, question, [this, target = count == 1 ? currentSetlist : -1, records = setlistFileRecords]
             {
                 // The worker starts after the player's OK and gets its own copy of the records.
                 // If it is busy, startWorkerOrSay tells the player, and the file has to be chosen
                 // again.
                 startWorkerOrSay (SongSetListThread::opImportSetlists, [target, records] (SongSetListThread& w)
                 {
                     w.setlist = target;
                     w.setlists = records;
                 });
             });
}

void SongSetListDlg::importSongs()
{
    chooseImportFile ("Import Songs", SongSetListFile::songFilePattern, [this] (const juce::File& chosen) { songFileChosen (chosen); });
}

void SongSetListDlg::songFileChosen (const juce::File& chosen)
{
    // Follows the steps of setlistFileChosen: forget the earlier records, read the file, report a
    // failure or an empty result, and only then ask. Nothing is sent to the unit before the
    // answer.
    songFileRecords.clear();

    if (! chosen.existsAsFile())
        return;

    const auto read = SongSetListFile::readSongs (chosen, songFileRecords);

    if (read.failed())
        return warn (read.getErrorMessage());

    if (songFileRecords.empty())
        return warn ("The file holds no songs.");

    const auto question = juce::String::formatted ("You are about to overwrite %d songs.\nDo you want to continue?", (int) songFileRecords.size());

    // The lambda holds a copy of the records, so the job does not depend on songFileRecords
    // staying unchanged while the question is open.
    confirm (juce::MessageBoxIconType::InfoIcon, question, [this, records = songFileRecords]
             { startWorkerOrSay (SongSetListThread::opImportSongs, [records] (SongSetListThread& w) { w.songs = records; }); });
}
