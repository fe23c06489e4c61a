/*
 * Tests the browser pane's list of entries and the folder-scan dialog that fills it. PaneFixture
 * builds a pane from a skin written as text, adds entries by hand and reads back the visible rows;
 * its dialog service records message boxes, menus and file choices and gives prepared answers.
 * Entries live in the pane and reach the rows through a refresh, which the tests trigger with
 * sortByColumn. The last tests run real scans on the worker thread, so they keep the message loop
 * going until the dialog enables OK.
 */
#include "librarian/BrowserChooserDlg.h"
#include "librarian/BrowserListComponent.h"

#include "core/OstraGlobalConfiguration.h"
#include "skin/StringTable.h"
#include "skin/StringTableEntries.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include "skin/TestSkinArchive.h"
#include "support/BrowserScanFiles.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    // Holds the sections for both the pane and the dialog, so one archive serves both groups of
    // tests. The list starts at 30, below the search strip, and is 660 high, which fills a pane of
    // 690.
    const char* const paneSkin =
        "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
        "<BrowserList>"
        "<Widget name=\"backgroundFill\" color=\"0xFFd5d5d5\"/>"
        "<Widget name=\"searchBackground\" height=\"30\" color=\"FFCBCBCB\"/>"
        "<Widget name=\"searchField\" bounds=\"14,3,184,24\" fontSize=\"15\" textRect=\"0,0,0,0\" textJustify=\"centredLeft\"/>"
        "<Widget name=\"list\" numbersFontSize=\"16\" namesFontSize=\"16\" viewportRect=\"0,30,200,660\" cellHeight=\"26\""
        " columnWidthSpacer=\"18\"/>"
        "</BrowserList>"
        "<BrowserDialog backgroudBounds=\"0,0,1280,932\" dlgBounds=\"389,348,502,235\" backgroundColor=\"7F000000\" dlgColor=\"FFD6D5D4\">"
        "<Widget name=\"labelTitle\" bounds=\"414,358,425,20\"/>"
        "<Widget name=\"labelDescription\" bounds=\"414,382,450,30\"/>"
        "<Widget name=\"checkRecursive\" bounds=\"414,416,100,20\" text=\"sub\"/>"
        "<Widget name=\"checkBankFiles\" bounds=\"648,416,100,20\" text=\"banks\"/>"
        "<Widget name=\"btnBrowse\" bounds=\"414,441,100,30\" labelText=\"Choose Folder\"/>"
        "<Widget name=\"labelDirectory\" bounds=\"522,444,344,24\"/>"
        "<Widget name=\"btnCancel\" bounds=\"696,484,80,30\" labelText=\"Cancel\"/>"
        "<Widget name=\"btnClose\" bounds=\"784,484,80,30\" labelText=\"OK\"/>"
        "<Widget name=\"progressLabel\" bounds=\"414,524,428,20\"/>"
        "<Widget name=\"progressBar\" positionX=\"414\" positionY=\"546\" width=\"452\" height=\"20\"/>"
        "</BrowserDialog></SKIN>";

    /** A pane built from the skin, with entries made in the test, and a recording dialog service. */
    struct PaneFixture
    {
        // The order of these members matters. The folder comes first because settings and strings
        // take their paths from it, the recording service comes before the replacement that refers
        // to it, and the pane comes after the settings and strings whose addresses it is given, so
        // it is destroyed before them.
        TempFolder folder;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        TestSkinArchive archive { juce::String (paneSkin) };
        OstraGlobalConfiguration settings { folder.getChildFile ("pane.settings") };
        StringTable strings { folder.getChildFile ("language") };
        BrowserListComponent pane { &settings, &strings };
        // Takes the place of the real Shift key: the pane asks isShiftHeld, and the answer is read
        // from here at that moment, so a test may change it at any time before the command.
        bool shift = false;
        // Numbers the entries from 0 in the order they are added, as a base for the "order added"
        // sort.
        uint32_t nextId = 0;

        PaneFixture()
        {
            strings.setLanguage (englishLanguageId);
            strings.setTables (StringKeyTable, StringTextTable);
            pane.buildFromSkin (&archive.getSkin());
            pane.setBounds (0, 0, 200, 690);
            // The lambda keeps a pointer to this fixture, so a fixture must not be copied or moved
            // once it is built.
            pane.isShiftHeld = [this] { return shift; };
        }

        BrowserEntry* add (const juce::String& name, size_t dataSize = 0, const juce::String& path = {})
        {
            // Puts the entry straight into the pane's current entries and does no refresh of its
            // own. Tests that look at rows therefore call sortByColumn after adding; the returned
            // pointer is for setting further fields.
            auto* entry = pane.getCurrentEntries()->add (new BrowserEntry());
            entry->name = name;
            entry->id = nextId++;
            entry->path = path;
            // The data is filled with zeros, since the tests that use it compare sizes and
            // positions rather than contents.
            entry->data.setSize (dataSize, true);
            return entry;
        }

        juce::StringArray shownNames() const
        {
            juce::StringArray names;

            // Cells without content are passed over, so the result holds just the rows on show.
            // Entries hidden by the search or the favourites filter don't appear here, though
            // getEntries may still hold them.
            for (int i = 0; i < pane.getList()->getNumCells(); ++i)
                if (auto* cell = pane.getList()->getCell (i); cell != nullptr && cell->hasContent())
                    names.add (cell->getItem().nameText);

            return names;
        }

        juce::StringArray shownNumbers() const
        {
            juce::StringArray numbers;

            for (int i = 0; i < pane.getList()->getNumCells(); ++i)
                if (auto* cell = pane.getList()->getCell (i); cell != nullptr && cell->hasContent())
                    numbers.add (cell->getItem().numberText);

            return numbers;
        }

        // Adds the rows to the selection and leaves what was selected before. A test that needs
        // exactly these rows calls selectEntries (0) first.
        void select (std::initializer_list<int> indices)
        {
            for (int i : indices)
                pane.getList()->setSelected (i, true, false, false);
        }
    };
} // namespace

TEST (BrowserListComponent, theSkinBuildsTheSearchFieldAndTheListAndTheColours)
{
    PaneFixture f;
    ASSERT_NE (f.pane.getList(), nullptr);
    ASSERT_NE (f.pane.getSearchField(), nullptr);
    EXPECT_EQ (f.pane.getList()->getName(), "BrowserListCtrl");
    EXPECT_EQ (f.pane.backgroundColour, juce::Colour (0xFFD5D5D5));
    EXPECT_EQ (f.pane.searchStripColour, juce::Colour (0xFFCBCBCB));
    EXPECT_EQ (f.pane.searchStripHeight, 30);
    EXPECT_EQ (f.pane.getList()->dragDescription, "Varn-Manage Browser");
    EXPECT_TRUE (f.pane.getList()->acceptedDescriptions.contains ("Varn-Manage Cell"));

    // The list follows the pane's width, from 200 to 420, and keeps 690 - 30 = 660 for its height.
    f.pane.setSize (420, 690);
    EXPECT_EQ (f.pane.getList()->getWidth(), 420);
    EXPECT_EQ (f.pane.getList()->getHeight(), 660);

    // Without a skin there is no list, so each of these commands has to cope with a null list and
    // no entries.
    BrowserListComponent bare (nullptr, nullptr);
    bare.buildFromSkin (nullptr);
    EXPECT_EQ (bare.getList(), nullptr);
    bare.sortByColumn (1);
    bare.setFavorite (2);
    bare.removeSelectedEntries();
    EXPECT_EQ (bare.countEntries (false), 0);
}

TEST (BrowserListComponent, sortingOrdersTheEntriesForGood)
{
    TempFolder files;
    // Sets the modification time by hand, because files written one after another could share a
    // time. The times lie 1000 seconds apart, so a file system that stores coarse times still
    // keeps them in order.
    const auto makeFile = [&files] (const juce::String& name, juce::int64 millis)
    {
        auto file = files.getChildFile (name);
        file.replaceWithText ("x");
        file.setLastModificationTime (juce::Time (millis));
        return file.getFullPathName();
    };

    struct Case
    {
        int order;
        juce::StringArray expected;
    };

    // Order 1 ignores case and compares digits as numbers, so "Lead 2" comes before "lead 10".
    // Order 3 goes from the oldest file to the newest: Clean at 1000000 ms, then amp, lead 10 and
    // Lead 2. Order 4 gives the files in the sequence a, b, c, d. Orders 0 and 99 leave the
    // entries as they were added.
    const Case cases[] = {
        { 0, { "lead 10", "Lead 2", "amp", "Clean" } },
        { 1, { "amp", "Clean", "Lead 2", "lead 10" } },
        { 2, { "lead 10", "Lead 2", "amp", "Clean" } },
        { 3, { "Clean", "amp", "lead 10", "Lead 2" } },
        { 4, { "amp", "lead 10", "Lead 2", "Clean" } },
        { 99, { "lead 10", "Lead 2", "amp", "Clean" } },
    };

    for (const auto& c : cases)
    {
        // Sorting rearranges the entries themselves, so each case needs a fresh pane; otherwise
        // orders 0 and 99 would show what the case before them left behind.
        PaneFixture f;
        f.add ("lead 10", 0, makeFile ("b.syx", 3000000));
        f.add ("Lead 2", 0, makeFile ("c.syx", 4000000));
        f.add ("amp", 0, makeFile ("a.syx", 2000000));
        f.add ("Clean", 0, makeFile ("d.wav", 1000000));

        f.pane.sortByColumn (c.order);
        EXPECT_EQ (f.shownNames(), c.expected) << "order " << c.order;
    }

    // "Order added" restores the scan's order after any other; a file gone since sorts last.
    PaneFixture f;
    f.add ("one", 0, makeFile ("one.syx", 2000000));
    // This file is never created. JUCE reports time 0 for a file that doesn't exist, and a plain
    // comparison of times would put it first, not last.
    f.add ("gone", 0, files.getChildFile ("gone.syx").getFullPathName());
    f.add ("two", 0, makeFile ("two.syx", 1000000));
    f.pane.sortByColumn (3);
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "two", "one", "gone" }));
    f.pane.sortByColumn (2);
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "one", "gone", "two" }));
}

TEST (BrowserListComponent, theRefreshNumbersFiltersAndFillsWithZeros)
{
    struct Case
    {
        const char* search;
        bool favouritesOnly;
        juce::StringArray numbers;
    };

    // A row's number is its place in the whole list, not among the rows shown, and its width
    // follows the largest number shown. Searching "x" leaves 2, 5 and 9, so one digit is enough;
    // the favourites are 5 and 12, so 5 becomes "05". The search ignores case, and combined with
    // the favourites filter an entry must pass both: "X" leaves Box 5 but not Amp 12.
    const Case cases[] = {
        { "", false, { "01  ", "02  ", "03  ", "04  ", "05  ", "06  ", "07  ", "08  ", "09  ", "10  ", "11  ", "12  " } },
        { "x", false, { "2  ", "5  ", "9  " } },
        { "X", true, { "5  " } },
        { "none", false, {} },
        { "", true, { "05  ", "12  " } },
    };

    for (const auto& c : cases)
    {
        PaneFixture f;

        for (int i = 1; i <= 12; ++i)
        {
            // Entries 2, 5 and 9 are called Box and so contain an x; the Amp names don't. Entries
            // 5 and 12 are the favourites, which makes 5 the one entry in both groups.
            auto* e = f.add ((i == 2 || i == 5 || i == 9) ? "Box " + juce::String (i) : "Amp " + juce::String (i));
            e->favorite = i == 5 || i == 12;
        }

        f.pane.getSearchField()->setText (c.search);
        f.pane.showOnlyFavorites = c.favouritesOnly;
        // Order 0 changes no positions; it is called to refresh the rows after the search text and
        // the filter are set.
        f.pane.sortByColumn (0);
        EXPECT_EQ (f.shownNumbers(), c.numbers) << "search \"" << c.search << "\"";
    }
}

TEST (BrowserListComponent, favouritesToggleAndShowOnlyFavouritesHidesTheUnmarked)
{
    PaneFixture f;
    auto* a = f.add ("A");
    auto* b = f.add ("B");
    f.add ("C");
    a->favorite = true;
    f.pane.sortByColumn (0);

    f.select ({ 0, 1 });
    // The value 2 flips each selected entry by itself: A loses its mark while B gains one. They
    // are not both set to the same state.
    f.pane.setFavorite (2);
    EXPECT_FALSE (a->favorite);
    EXPECT_TRUE (b->favorite);
    EXPECT_TRUE (f.pane.getList()->getCell (1)->getItem().showIcon);

    f.pane.showOnlyFavorites = true;
    f.pane.sortByColumn (0);
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "B" }));

    // Clears the marks and also switches the filter off. With the filter still on, a list without
    // favourites would show nothing.
    f.pane.clearFavorites();
    EXPECT_FALSE (b->favorite);
    EXPECT_FALSE (f.pane.showOnlyFavorites);
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "A", "B", "C" }));
}

TEST (BrowserListComponent, theBrowserCommandsSelectCountAndClear)
{
    PaneFixture f;

    for (auto name : { "A", "B", "C", "D" })
        f.add (name);

    f.pane.sortByColumn (0);
    EXPECT_EQ (f.pane.countEntries (false), 4);

    f.select ({ 1 });
    // The value -1 inverts the selection, so row 1 becomes rows 0, 2 and 3. Below, 0 selects none
    // and 1 selects all four.
    f.pane.selectEntries (-1);
    EXPECT_EQ (f.pane.getList()->getSelectedIndices(), juce::Array<int> ({ 0, 2, 3 }));
    EXPECT_EQ (f.pane.countEntries (true), 3);
    f.pane.selectEntries (0);
    EXPECT_EQ (f.pane.countEntries (true), 0);
    f.pane.selectEntries (1);
    EXPECT_EQ (f.pane.countEntries (true), 4);

    f.pane.selectEntries (0);
    f.select ({ 0, 2 });
    // With false just the selected entries go, here A and C, and the numbering closes up to 1 and
    // 2. With true, further down, everything goes whatever is selected.
    f.pane.clearEntries (false);
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "B", "D" }));
    EXPECT_EQ (f.shownNumbers(), juce::StringArray ({ "1  ", "2  " }));

    // Removing keeps the others' ids: "order added" still knows them.
    f.pane.sortByColumn (1);
    // D now stands at index 1 but still has id 3 from when it was added fourth. Code that needs an
    // entry's place must not take it from the id.
    EXPECT_EQ ((int) f.pane.getEntries (0)[1]->id, 3);

    f.pane.clearEntries (true);
    EXPECT_EQ (f.pane.countEntries (false), 0);
    EXPECT_TRUE (f.pane.getEntries (0).isEmpty());
}

TEST (BrowserListComponent, saveAsBankWritesTheEntriesBackToBackUpTo128UnlessShiftIsHeld)
{
    TempFolder out;

    {
        PaneFixture f;
        f.add ("A", 1000);
        f.add ("B", 0);
        f.add ("C", 500);
        f.pane.sortByColumn (0);
        f.pane.getSearchField()->setText ("A"); // hidden entries are written too
        f.pane.sortByColumn (0);
        // The chosen name has no extension, so ".syx" is added. The size is 1000 + 0 + 500 = 1500:
        // an entry without data adds nothing and doesn't stop the save.
        f.dialogs.fileChoiceAnswer = out.getChildFile ("bank");
        f.pane.saveAsBank();
        EXPECT_EQ (out.getChildFile ("bank.syx").getSize(), 1500);
        // The folder of the chosen file is remembered in the settings, not the file's own path.
        EXPECT_EQ (f.settings.mruDirectory, out.getFolder().getFullPathName());
        EXPECT_EQ (f.dialogs.fileChoices.back().title, "Save As Bank");

        // An extension in capitals counts as present, so no second one is appended.
        f.dialogs.fileChoiceAnswer = out.getChildFile ("Other.SYX");
        f.pane.saveAsBank();
        EXPECT_TRUE (out.getChildFile ("Other.SYX").existsAsFile());
        EXPECT_FALSE (out.getChildFile ("Other.SYX.syx").existsAsFile());
    }

    struct Case
    {
        int count;
        bool shift;
        bool written;
    };

    // The limit itself is allowed: 128 entries are written, and 129 are refused unless Shift is
    // held.
    for (const auto& c : { Case { 128, false, true }, Case { 129, false, false }, Case { 129, true, true } })
    {
        PaneFixture f;
        f.shift = c.shift;

        for (int i = 0; i < c.count; ++i)
            f.add ("P" + juce::String (i), 10);

        // The "s" keeps the two cases with 129 entries apart. With one shared name, a file left by
        // one could be taken for the result of the other.
        const auto target = out.getChildFile ("n" + juce::String (c.count) + (c.shift ? "s" : "") + ".syx");
        f.dialogs.fileChoiceAnswer = target;
        f.pane.saveAsBank();
        EXPECT_EQ (target.existsAsFile(), c.written) << c.count;
        // A refusal shows exactly one message box, and a successful save shows none.
        EXPECT_EQ (f.dialogs.messageBoxes.size(), c.written ? 0u : 1u);

        if (! c.written)
            EXPECT_EQ (f.dialogs.messageBoxes[0].title, "Ostra-Edit");
        else
            EXPECT_EQ (target.getSize(), c.count * 10);
    }
}

TEST (BrowserListComponent, saveAsBankReadsAPresetListedFromItsFileWholeAndNeverWritesOneThatChanged)
{
    TempFolder out;
    PaneFixture f;
    const auto preset = BrowserScanFiles::realSizePresetDump ("Listed");
    const auto file = out.getChildFile ("Listed.syx");
    ASSERT_TRUE (BrowserScanFiles::write (file, preset));

    f.add ("A", 100);
    // The entry is added with no data of its own. With readOnUse set, saving has to fetch the
    // bytes from the file at this path.
    auto* listed = f.add ("Listed", 0, file.getFullPathName());
    listed->type = BrowserEntry::preset;
    listed->readOnUse = true;
    f.pane.sortByColumn (0);

    const auto bank = out.getChildFile ("bank.syx");
    f.dialogs.fileChoiceAnswer = bank;
    f.pane.saveAsBank();
    EXPECT_TRUE (f.dialogs.messageBoxes.empty());
    ASSERT_EQ (bank.getSize(), (juce::int64) (100 + preset.getSize()));
    juce::MemoryBlock written;
    ASSERT_TRUE (bank.loadFileAsData (written));
    // The first 100 bytes belong to A, so the preset must start at offset 100 and match the file
    // byte for byte.
    EXPECT_TRUE (juce::MemoryBlock (static_cast<const char*> (written.getData()) + 100, preset.getSize()) == preset);

    // Cut short since it was listed: no bank, and the player is told which file.
    ASSERT_TRUE (BrowserScanFiles::write (file, juce::MemoryBlock (preset.getData(), preset.getSize() - 40)));
    // A new target name is needed because bank.syx exists from the first save and would hide
    // whether the refused save wrote anything.
    const auto second = out.getChildFile ("second.syx");
    f.dialogs.fileChoiceAnswer = second;
    f.pane.saveAsBank();
    EXPECT_FALSE (second.existsAsFile());
    ASSERT_EQ (f.dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (f.dialogs.messageBoxes[0].text.contains (file.getFullPathName()));
}

TEST (BrowserListComponent, draggingCellsInsertsThemBeforeOrAfterTheTarget)
{
    struct Case
    {
        int position;
        juce::Array<int> dragged;
        int target;
        juce::StringArray expected;
    };

    // Position 2 inserts after the target, 1 before it, and 0 moves nothing. In the first case A
    // and B are taken out, which leaves C and D, and go in again after C: C, A, B, D. In the last
    // case the target is one of the dragged cells and the order stays as it was.
    const Case cases[] = {
        { 2, { 0, 1 }, 2, { "C", "A", "B", "D" } },
        { 1, { 3 }, 0, { "D", "A", "B", "C" } },
        { 0, { 0, 1 }, 2, { "A", "B", "C", "D" } },
        { 2, { 0, 1 }, 1, { "A", "B", "C", "D" } },
    };

    for (const auto& c : cases)
    {
        PaneFixture f;

        for (auto name : { "A", "B", "C", "D" })
            f.add (name);

        f.pane.sortByColumn (0);
        auto& list = *f.pane.getList();
        // These fields are what the drop handler reads, so setting them by hand replaces a drag
        // with the mouse. They must be in place before the event is posted.
        list.dragSourceIsThisList = true;
        list.draggedIndices = c.dragged;
        list.dropTargetIndex = c.target;
        list.dropArgument = c.position;
        list.postEvent (KelScrollableListCtrl::droppedInsert);
        EXPECT_TRUE (runMessageLoopUntil ([&f, &c]
                                          { return f.shownNames() == c.expected; },
                                          30000));
        // Repeats the comparison so that a failure prints the names found; the wait above can
        // report no more than false.
        EXPECT_EQ (f.shownNames(), c.expected) << "position " << c.position;
    }

    // A drag from the memory list is refused with a message.
    PaneFixture f;
    f.add ("A");
    f.pane.sortByColumn (0);
    // With this flag false the drop counts as coming from another list.
    f.pane.getList()->dragSourceIsThisList = false;
    f.pane.getList()->postEvent (KelScrollableListCtrl::droppedCopy);
    ASSERT_TRUE (runMessageLoopUntil ([&f]
                                      { return ! f.dialogs.asyncMessageBoxes.empty(); },
                                      30000));
    EXPECT_EQ (f.dialogs.asyncMessageBoxes[0].text, "Dragging from the memory locations to the Browser is not currently supported.");
}

TEST (BrowserListComponent, theRightClickMenuFollowsTheSelectionAndRunsItsCommand)
{
    PaneFixture f;
    f.add ("A");
    f.add ("B");
    f.pane.sortByColumn (0);
    f.select ({ 1 });

    // The recording service returns this as the menu command picked. With B selected, command 2215
    // removes B and leaves A.
    f.dialogs.popupMenuAnswer = 2215;
    f.pane.showPopupMenu();
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "A" }));

    // The recorded menu was built before its command ran, when B was still selected, so its items
    // are enabled even though nothing is selected by now.
    juce::PopupMenu::MenuItemIterator items (f.dialogs.popupMenus.back().menu);
    juce::StringArray enabled;

    while (items.next())
        if (! items.getItem().isSeparator)
            enabled.add (items.getItem().text + (items.getItem().isEnabled ? "+" : "-"));

    EXPECT_EQ (enabled, juce::StringArray ({ "Mark selected as Favorite(s)+", "Unmark selected as Favorite(s)+",
                                             "Toggle Mark/Unmark Favorites+", "Audition+", "Clear selected entries+",
                                             "Show in folder+" }));

    // For this kind the menu has no items. The answer 0 is what a JUCE popup menu returns when it
    // is dismissed without a choice.
    f.pane.kind = 3;
    f.dialogs.popupMenuAnswer = 0;
    f.pane.showPopupMenu();
    EXPECT_EQ (f.dialogs.popupMenus.back().menu.getNumItems(), 0);

    // Backspace with nothing selected is left to the parent.
    f.pane.kind = 0;
    // Back to kind 0, where the selected entry has been removed. Returning false from keyPressed
    // is how a JUCE component passes the key on.
    f.pane.sortByColumn (0);
    EXPECT_FALSE (f.pane.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
}

TEST (BrowserListComponent, anAuditionAsksTheListenerOnlyForAnExistingFile)
{
    TempFolder files;
    files.getChildFile ("here.syx").replaceWithText ("x");

    // Counts the audition requests. It is declared before the fixture, so it outlives the pane
    // that holds a pointer to it.
    struct Listener : BrowserListComponent::Listener
    {
        bool browserSelectionChanged() override { ++calls; return true; }
        int calls = 0;
    } listener;

    PaneFixture f;
    f.pane.listener = &listener;
    f.add ("gone", 0, files.getChildFile ("gone.syx").getFullPathName());
    f.add ("here", 0, files.getChildFile ("here.syx").getFullPathName());
    f.add ("folder", 0, files.getFolder().getFullPathName());
    f.pane.sortByColumn (0);

    for (int i = 0; i < 3; ++i)
    {
        // select adds to the selection, so it is emptied first; otherwise the later rounds would
        // have several rows selected.
        f.pane.selectEntries (0);
        f.select ({ i });
        f.pane.auditionSelected();
    }

    // Of the three rows just "here" gets through: "gone" has no file, and "folder" exists but is a
    // directory, so a test for mere existence would not be enough.
    EXPECT_EQ (listener.calls, 1);
}

//==============================================================================
TEST (BrowserChooserDlg, aScanOfDroppedFoldersShowsItsCountAndOkHandsTheEntriesToThePane)
{
    PaneFixture f;
    BrowserChooserDlg dialog (&f.strings, &f.settings, &f.archive.getSkin());
    f.pane.chooser = &dialog;
    f.pane.deviceInfo.model = 18;

    TempFolder files;
    BrowserScanFiles::write (files.getChildFile ("a/One.syx"), BrowserScanFiles::presetDump ("One"));
    BrowserScanFiles::write (files.getChildFile ("b/Two.syx"), BrowserScanFiles::presetDump ("Two"));
    f.add ("Kept");

    // The folders are given with b first, and this order has to last: the label shows b, and the
    // entries come out as Two before One, not sorted by folder or name.
    dialog.open (f.pane.deviceInfo, 0, { files.getChildFile ("b").getFullPathName(), files.getChildFile ("a").getFullPathName() }, true,
                 true);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitleLabel()->getText(), "BROWSE FOR PRESETS");
    EXPECT_EQ (dialog.getDirectoryLabel()->getText(), files.getChildFile ("b").getFullPathName());
    // OK stays disabled while the scan runs, which is why the wait below can use it as the sign
    // that the results are complete.
    EXPECT_FALSE (dialog.getOkButton()->isEnabled());

    ASSERT_TRUE (runMessageLoopUntil ([&dialog]
                                      { return dialog.getOkButton()->isEnabled(); },
                                      30000));
    EXPECT_EQ (dialog.getProgressLabel()->getText(), "2 Presets Found");
    EXPECT_EQ (dialog.getProgressBar()->getProgressText(), "Scan Complete.");

    dialog.acceptResults();
    EXPECT_EQ (dialog.getState(), (int) BrowserChooserDlg::closedWithOk);
    EXPECT_FALSE (dialog.isVisible());
    // Must follow acceptResults. The pane appends the found entries after "Kept" and the dialog's
    // own list ends up empty, so a second call would find nothing to add again.
    f.pane.addScanResults();
    EXPECT_EQ (f.shownNames(), juce::StringArray ({ "Kept", "Two", "One" }));
    EXPECT_TRUE (dialog.getFoundEntries().isEmpty());
}

TEST (BrowserChooserDlg, openingWithoutPathsWaitsForAFolderAndCancelWhileIdleResets)
{
    PaneFixture f;
    BrowserChooserDlg dialog (&f.strings, &f.settings, &f.archive.getSkin());

    dialog.open ({}, 1, {}, false, false);
    // The title follows the second argument of open: 0 gave the title for presets above, 1 gives
    // the one for cabs, and 3 gives an empty title.
    EXPECT_EQ (dialog.getTitleLabel()->getText(), "BROWSE FOR CABS");
    EXPECT_TRUE (dialog.getBrowseButton()->isEnabled());
    EXPECT_FALSE (dialog.getOkButton()->isEnabled());
    EXPECT_TRUE (dialog.getProgressLabel()->getText().isEmpty());
    EXPECT_FALSE (dialog.getRecursiveCheckBox()->getToggleState());

    // A cancelled folder chooser leaves the dialog as it was.
    dialog.chooseFolder();
    EXPECT_EQ (f.dialogs.folderChoices.size(), 1u);
    EXPECT_FALSE (dialog.isScanning());

    dialog.open ({}, 3, {}, true, false);
    EXPECT_TRUE (dialog.getTitleLabel()->getText().isEmpty());

    // With no scan running, Escape closes the dialog and resets its state. The result true means
    // the key was used up and doesn't travel on to a parent.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getState(), (int) BrowserChooserDlg::resetOrCancelled);
}

TEST (BrowserChooserDlg, cancellingARunningScanNeverWaitsAndKeepsWhatWasFound)
{
    PaneFixture f;
    BrowserChooserDlg dialog (&f.strings, &f.settings, &f.archive.getSkin());
    TempFolder files;

    // So many files make it likely that the scan is still under way when the cancel comes right
    // after open.
    for (int i = 0; i < 2000; ++i)
        BrowserScanFiles::write (files.getChildFile ("f" + juce::String (i) + ".ir"), BrowserScanFiles::irFile ("IR"));

    // The cancel only asks the worker to stop; the dialog sees the scan end on a later tick.
    dialog.open ({}, 1, { files.getFolder().getFullPathName() }, true, false);
    dialog.cancelOrReset();

    ASSERT_TRUE (runMessageLoopUntil ([&dialog]
                                      { return ! dialog.isScanning() && dialog.getOkButton()->isEnabled(); },
                                      60000));
    EXPECT_TRUE (dialog.wasScanCancelled());
    EXPECT_EQ (dialog.getProgressBar()->getProgressText(), "Scan Canceled.");
    // How many files were read before the worker stopped depends on timing, so no more than an
    // upper limit can be checked here.
    EXPECT_LE (dialog.getFoundEntries().size(), 2000);

    // Idle again: a new scan starts at once (no lock left held).
    dialog.startScan ({ files.getFolder().getFullPathName() });
    ASSERT_TRUE (runMessageLoopUntil ([&dialog]
                                      { return ! dialog.isScanning() && dialog.getOkButton()->isEnabled(); },
                                      30000));
    EXPECT_EQ (dialog.getProgressBar()->getProgressText(), "Scan Complete.");
}
