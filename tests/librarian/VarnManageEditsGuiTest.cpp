/*
 * Runs the librarian's edits on the preset tab against a simulated unit and checks them on the
 * tab's slots and, once saved, on the unit itself. SetUp wires the device manager, dialog and
 * window together, hands over the unit's names and prepares the image that stands for a cleared
 * preset. Edits that need a preset's data start a job, visible as the dialog's thread, so the
 * tests run the message loop until that thread is gone before they look at the outcome. Message
 * boxes, questions, file choosers and menus go to a recording service that answers them at once.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/SysExCodec.h"
#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "files/PresetTranslatorCorva.h"
#include "pages/library/BlockLibraryManager.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "librarian/LibrarianTestFiles.h"
#include "pages/GridTestSupport.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <functional>

using namespace LibrarianTestFiles;

namespace
{
    // An upper limit of two minutes, not a delay: the wait ends as soon as the job does.
    constexpr int jobTimeoutMs = 120000;
    const juce::String emptyName ("<EMPTY>");

    /** The enabled state of every item of a menu, by command id. */
    std::map<int, bool> enabledItems (const juce::PopupMenu& menu)
    {
        // The iterator stays on the menu's top level, and items with id 0, such as separators, are
        // skipped because they are no commands. If an id occurred twice, the later item would win.
        std::map<int, bool> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                items[it.getItem().itemID] = it.getItem().isEnabled;

        return items;
    }
} // namespace

/**
    The librarian's edits in a real window against the simulated unit: the memory list's commands,
    its popup menu, drops, renames, imports of files, and the two preset jobs, each change checked on
    the tab's slots and, after SAVE, on the unit.
*/
class VarnManageEditsGui : public SimulatedUnitFixture
{
protected:
    // Builds from the bottom up: globals, folder, manager, dialog, window, then the names and the
    // list's properties. The names have to be in the effect manager before rebuildTab, which makes
    // the cells that the loop after it changes.
    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        if (HasFatalFailure())
            return;

        DialogService::setImplementationForTesting (&dialogs);
        savedModel = SysExCodec::currentModel.load();
        SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;

        // The temporary file object supplies only a path; here it becomes a folder for the
        // settings, the block library and the files the tests write.
        ASSERT_TRUE (folder.getFile().createDirectory());
        configuration = std::make_unique<OstraGlobalConfiguration> (folder.getFile().getChildFile ("lib.settings"));
        library.setLibraryFolder (folder.getFile().getChildFile ("blocks"));

        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        services.effectManager = &effects;
        services.presetTranslator = &translator;
        manager = std::make_unique<OstraWithIdentity> (services);

        PageServices pageServices;
        pageServices.engine = engine.get();
        pageServices.effectManager = &effects;
        pageServices.deviceManager = manager.get();
        pageServices.configuration = configuration.get();
        pageServices.blockLibrary = &library;
        dialog = std::make_unique<OstraVarnManageDialog> (pageServices);
        VarnManageDialog::HostActions actions;
        // Captures the fixture, so the library has to outlive the dialog. Both the member order
        // and TearDown see to that.
        actions.storeInBlockLibrary = [this] (juce::OwnedArray<BlockRecord>& records) { library.addBlocksAndWrite (records); };
        dialog->setHostActions (std::move (actions));
        window = std::make_unique<GridWindow> (*dialog);
        // Shown without a listener and before any names are known; the rebuild below fills the
        // rows once the names are there.
        dialog->showTab (0, nullptr);

        // The names the device model would have read from the unit.
        for (int i = 0; i < 512; ++i)
            effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, state().getPresetName (i));

        auto* list = dialog->getMemoryList();
        // The selections of several cells and the rename tests below depend on these two
        // properties, which are set here because no skin manager is passed in.
        list->multiSelection = true;
        list->renamable = true;
        dialog->rebuildTab (0);

        // What the tab rebuild of the window's layout adds: renamable cells, and the image a cleared preset is written with.
        for (int i = 0; i < list->getNumCells(); ++i)
        {
            // The item is copied, changed and handed back through setItem, so that the cell itself
            // takes up the change.
            auto item = list->getCell (i)->getItem();
            item.renamable = true;
            list->getCell (i)->setItem (item);
        }

        PresetTranslatorCorva blank ({});
        // convert runs only if the template could be set up. The 18 is the same number the import
        // test expects in byte 4 of translated data, so the blank image belongs to the model the
        // tab edits.
        ASSERT_TRUE (blank.initTemplate (18) && blank.convert (18));
        tab().emptyImage.reset();
        blank.packWords (tab().emptyImage);

        // The names as the cells show them, taken before any edit. They are the reference for
        // slots that must not change and for the sources of a paste.
        for (int i = 0; i < 512; ++i)
            original.add (nameOf (i));
    }

    void TearDown() override
    {
        // Taken down in reverse order of construction: window, dialog, manager, and then the base
        // fixture with the engine and unit that the manager uses.
        window.reset();
        dialog.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
        SysExCodec::currentModel = savedModel;
        DialogService::setImplementationForTesting (nullptr);
        folder.getFile().deleteRecursively();
    }

    // The state of whichever tab is current, so the result changes with showTab and rebuildTab.
    VarnManageListState& tab() { return dialog->getCurrentState(); }
    SimulatedUnitState& state() { return unit->getState(); }
    // Reads the cell on display, while flagsOf reads the slot behind it. Tests that check both
    // notice a list that was not refreshed after its slots changed.
    juce::String nameOf (int index) const { return dialog->getMemoryList()->getCell (index)->getItem().nameText; }
    uint32_t flagsOf (int index) { return tab().slots.getEntry (index)->flags; }
    // Passes at once if the command started no job, so it can follow commands that need no read.
    // False means the time ran out.
    bool waitForJobEnd() { return runMessageLoopUntil ([this] { return dialog->getThread() == nullptr; }, jobTimeoutMs); }

    // Clears the old selection first and then adds cells one by one. An empty list therefore
    // leaves nothing selected.
    void select (std::initializer_list<int> indices)
    {
        auto* list = dialog->getMemoryList();
        list->setSelected (-1, false, false, false);

        for (const auto i : indices)
            list->setSelected (i, true, false, false);
    }

    /** Runs a command on a selection and waits for the reads it may need. */
    void command (std::initializer_list<int> selection, int commandId)
    {
        // The ASSERT below ends only this helper on a timeout; the calling test carries on. Tests
        // that depend on the result have to check it themselves.
        select (selection);
        dialog->performListCommand (commandId);
        ASSERT_TRUE (waitForJobEnd());
    }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& data)
    {
        // Replaces a file that already has this name. The file's name matters to some callers,
        // because drops are ordered by it and imports look at its extension.
        const auto file = folder.getFile().getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    void keep (const char* name) { saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name); }

    RecordingDialogService dialogs;
    uint8_t savedModel = 0;
    juce::TemporaryFile folder;
    // The members from here to manager are used by the dialog through pointers, so they stay
    // declared above it.
    std::unique_ptr<OstraGlobalConfiguration> configuration;
    BlockLibraryManager library;
    OstraEffectManager effects;
    PresetTranslatorCorva translator { {} };
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<VarnManageDialog> dialog;
    std::unique_ptr<GridWindow> window;
    juce::StringArray original;
};

TEST_F (VarnManageEditsGui, eachEditCommandChangesTheSlotsItShouldAndSaveWritesThemToTheUnit)
{
    using D = VarnManageDialog;
    // The flags are unsigned, so the enumerators are cast once here to compare without mixed
    // signs.
    const auto replaced = (uint32_t) SlotArray::replaced;
    const auto cleared = (uint32_t) SlotArray::cleared;

    // What one slot has to look like after a case. Flags of 0 mean that the slot carries no
    // pending change.
    struct Expect
    {
        int slot;
        juce::String name; // empty: the slot's own name
        uint32_t flags;
    };

    struct Case
    {
        const char* what;
        std::function<void()> run;
        std::vector<Expect> after;
        const char* message; // the start of the one message box shown, or nullptr for none
    };

    // The lambdas run later, in the loop. A cut marks its source as cleared, and a single
    // clipboard item fills each selected slot. Larger clipboards paste from one slot onwards:
    // three items at 510 would need 510 to 512, but the last slot is 511, so nothing is pasted,
    // while at 509 they just fit. Two items onto two selected slots are refused, because there has
    // to be one starting point.
    const Case cases[] = {
        { "copy two, paste at one", [&] { command ({ 3, 4 }, D::cmdCopy); command ({ 10 }, D::cmdPaste); },
          { { 3, {}, 0 }, { 4, {}, 0 }, { 10, original[3], replaced }, { 11, original[4], replaced } }, nullptr },
        { "cut one, paste onto two selected (asked first)", [&] { command ({ 5 }, D::cmdCut); command ({ 20, 21 }, D::cmdPaste); },
          { { 5, emptyName, cleared }, { 20, original[5], replaced }, { 21, original[5], replaced } }, nullptr },
        { "clear two", [&] { command ({ 7, 8 }, D::cmdClear); }, { { 7, emptyName, cleared }, { 8, emptyName, cleared } }, nullptr },
        { "clear, then revert", [&] { command ({ 9 }, D::cmdClear); command ({ 9 }, D::cmdRevert); }, { { 9, {}, 0 } }, nullptr },
        { "paste of three past the end", [&] { command ({ 0, 1, 2 }, D::cmdCopy); command ({ 510 }, D::cmdPaste); },
          { { 510, {}, 0 }, { 511, {}, 0 } }, "Unable to complete the paste operation." },
        { "paste of two onto two selected", [&] { command ({ 0, 1 }, D::cmdCopy); command ({ 40, 41 }, D::cmdPaste); },
          { { 40, {}, 0 }, { 41, {}, 0 } }, "Please select only one item" },
        { "paste of three onto the last three", [&] { command ({ 0, 1, 2 }, D::cmdCopy); command ({ 509 }, D::cmdPaste); },
          { { 509, original[0], replaced }, { 510, original[1], replaced }, { 511, original[2], replaced } }, nullptr },
    };

    for (const auto& c : cases)
    {
        // The cases share one dialog, so edits, clipboard and message boxes are reset before each.
        // The OK/Cancel boxes are left to collect, because they are searched after the loop.
        dialog->revertChanges (true, false);
        tab().clipboard.clear();
        dialogs.messageBoxes.clear();

        c.run();

        for (const auto& e : c.after)
        {
            EXPECT_EQ (nameOf (e.slot), e.name.isEmpty() ? original[e.slot] : e.name) << c.what << ", slot " << e.slot;
            EXPECT_EQ (flagsOf (e.slot), e.flags) << c.what << ", slot " << e.slot;
        }

        if (c.message == nullptr)
        {
            // The streamed text is evaluated only when the check fails, that is, when there is a
            // box; front() is never called on an empty list.
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << c.what << ": " << dialogs.messageBoxes.front().text;
        }
        else
        {
            EXPECT_EQ (dialogs.messageBoxes.size(), 1u) << c.what;

            // EXPECT does not stop the test, so the first box is read only if there is one.
            if (! dialogs.messageBoxes.empty())
            {
                EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith (c.message)) << c.what;
            }
        }
    }

    // The one-to-many paste asked first.
    EXPECT_TRUE (std::any_of (dialogs.okCancelBoxes.begin(), dialogs.okCancelBoxes.end(),
                              [] (const auto& box) { return box.text.startsWith ("Are you sure you want to paste the single clipboard item"); }));

    // Alphabetize: the four slots take their names' order.
    dialog->revertChanges (true, false);
    command ({ 30, 31, 32, 33 }, D::cmdAlphabetize);

    // Three comparisons of neighbours cover the four slots. Equal names are allowed, hence "at
    // most 0" rather than "below 0".
    for (int i = 30; i < 33; ++i)
        EXPECT_LE (SlotArray::compareNames (*tab().slots.getEntry (i), *tab().slots.getEntry (i + 1)), 0) << i;

    // SAVE of a copy, a cut and a clear, then the unit holds exactly that.
    dialog->revertChanges (true, false);
    // Copies of the presets, not references, because the save changes the unit. Twenty are enough:
    // the slots compared afterwards are 3 to 15.
    std::vector<SimulatedUnitState::Preset> before;

    for (int i = 0; i < 20; ++i)
        before.push_back (state().getPreset (i));

    command ({ 3 }, D::cmdCopy);
    command ({ 12 }, D::cmdPaste);
    command ({ 6 }, D::cmdCut);
    command ({ 14 }, D::cmdPaste);
    command ({ 13 }, D::cmdClear);
    // The commands leave the status text empty until updateSelectionText is called. It then says 1
    // item, because the last command selected slot 13 alone.
    EXPECT_EQ (dialog->getStatusBarLabel()->getText(), juce::String());
    dialog->updateSelectionText();
    EXPECT_EQ (dialog->getStatusBarLabel()->getText(), "1 item selected");
    keep ("VarnManageEdits-pending.png");

    dialog->saveChanges();
    ASSERT_TRUE (waitForJobEnd());
    // Saving takes the marks off the slots it has written, so none may be left once the job has
    // ended.
    EXPECT_FALSE (tab().slots.hasMarkedSlots());
    // Traced through: 12 holds the copy of 3, 14 holds what was cut from 6, and 6 and 13 are
    // blank. Slot 3 was only a source and 15 was not touched, so both are as before.
    EXPECT_TRUE (state().getPreset (12) == before[3]);
    EXPECT_TRUE (state().getPreset (14) == before[6]);
    EXPECT_TRUE (state().getPreset (6).blank);
    EXPECT_TRUE (state().getPreset (13).blank);
    EXPECT_TRUE (state().getPreset (3) == before[3]);
    EXPECT_TRUE (state().getPreset (15) == before[15]);
}

TEST_F (VarnManageEditsGui, thePopupMenuListsTheTabsCommandsEnabledByTheSelection)
{
    using D = VarnManageDialog;
    select ({ 4 });
    auto items = enabledItems (dialog->buildListPopupMenu());
    // Counted before any lookup with [], which adds an entry for an id that is not there and so
    // would raise the size.
    EXPECT_EQ (items.size(), 13u);
    EXPECT_TRUE (items[D::cmdLoad]);
    EXPECT_TRUE (items[D::cmdImport]);
    EXPECT_TRUE (items[D::cmdRename]);
    EXPECT_FALSE (items[D::cmdAlphabetize]);
    EXPECT_FALSE (items[D::cmdPaste]);
    // count is used here because [] would give false both for a disabled command and for one the
    // menu does not have.
    EXPECT_EQ (items.count (D::cmdAuditionToScratchpad), 0u);

    select ({ 4, 5 });
    items = enabledItems (dialog->buildListPopupMenu());
    EXPECT_TRUE (items[D::cmdAlphabetize]);
    EXPECT_FALSE (items[D::cmdLoad]);
    EXPECT_FALSE (items[D::cmdImport]);
    EXPECT_FALSE (items[D::cmdRename]);

    select ({ 4, 6 });
    EXPECT_FALSE (enabledItems (dialog->buildListPopupMenu())[D::cmdAlphabetize]); // not contiguous

    // A preset changed in the window is not loaded.
    command ({ 3 }, D::cmdCopy);
    command ({ 4 }, D::cmdPaste);
    select ({ 4 });
    items = enabledItems (dialog->buildListPopupMenu());
    // The unit still has the old preset in this slot until SAVE, so loading it would not give what
    // the list shows.
    EXPECT_FALSE (items[D::cmdLoad]);
    // The same command was disabled at the start of the test; the copy has filled the clipboard
    // since.
    EXPECT_TRUE (items[D::cmdPaste]);

    // Shown, with the shortcut texts, and dismissed: nothing happens.
    dialogs.popupMenuAnswer = 0;
    // An answer of 0 is what a popup menu returns when it is dismissed without a choice.
    dialog->showListPopupMenu();
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);

    for (juce::PopupMenu::MenuItemIterator it (dialogs.popupMenus[0].menu); it.next();)
        if (it.getItem().itemID == D::cmdCopy)
        {
            EXPECT_TRUE (it.getItem().shortcutKeyDescription.isNotEmpty());
        }

    // The profiles tab shows no menu.
    dialog->rebuildTab (3);
    EXPECT_EQ (dialog->buildListPopupMenu().getNumItems(), 0);
    dialog->showListPopupMenu();
    // Still the one menu from before, so the empty menu was not opened.
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);
}

TEST_F (VarnManageEditsGui, dropsInsideTheListAndFilesFromTheDesktopImportOrRefuseAsAWhole)
{
    auto* list = dialog->getMemoryList();

    // Slots 3 and 4 dropped onto themselves: nothing.
    list->dragSourceIsThisList = true;
    // These fields are what a drag would have left behind; setting them directly lets the drop
    // handler run without mouse events.
    list->draggedIndices = { 3, 4 };
    list->dropTargetIndex = 3;
    dialog->handleListDrop (KelScrollableListCtrl::droppedInsert);
    // The target equals the first dragged slot, so no change is pending and no read was started.
    EXPECT_EQ (tab().pending, 0);
    EXPECT_EQ (dialog->getThread(), nullptr);

    // Onto 4: a move of 3 and 4 to 4 and 5, read first.
    list->dropTargetIndex = 4;
    dialog->handleListDrop (KelScrollableListCtrl::droppedInsert);
    ASSERT_TRUE (waitForJobEnd());
    // Source 3, 4 and target 4, 5 overlap at slot 4. Both presets are read before anything is
    // replaced, so the old 4 survives and moves to 5. Slot 3 is left empty, because it is in the
    // source but not in the target.
    EXPECT_EQ (nameOf (4), original[3]);
    EXPECT_EQ (nameOf (5), original[4]);
    EXPECT_EQ (nameOf (3), emptyName);

    // Files b.syx and a.syx dropped on slot 100: a goes to 100, b to 101.
    dialog->revertChanges (true, false);
    // Listed in the wrong order on purpose: the files are placed by name, so a.syx takes the
    // target slot and b.syx the one after it.
    list->droppedFiles = { writeFile ("b.syx", presetFile ("Bee")).getFullPathName(), writeFile ("a.syx", presetFile ("Ay")).getFullPathName() };
    list->dropTargetIndex = 100;
    dialog->importDroppedFiles();
    // Checked without waiting, because the data comes from the files and no job on the unit is
    // needed.
    EXPECT_EQ (nameOf (100), "Ay");
    EXPECT_EQ (nameOf (101), "Bee");
    EXPECT_EQ (flagsOf (100), (uint32_t) SlotArray::replaced);
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    // One damaged file among them: none is imported, and the message says why.
    dialog->revertChanges (true, false);
    list->droppedFiles = { writeFile ("c.syx", presetFile ("Sea")).getFullPathName(), writeFile ("d.syx", damaged (presetFile ("Dee"))).getFullPathName() };
    dialog->importDroppedFiles();
    // The sound file c.syx would have gone to this slot, so its old name shows that the damaged
    // second file stopped both.
    EXPECT_EQ (nameOf (100), original[100]);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Unable to import.\nThe selected file is not a valid preset file.");

    // Three files onto the last slot do not fit.
    dialogs.messageBoxes.clear();
    list->droppedFiles.add (writeFile ("e.syx", presetFile ("E")).getFullPathName());
    // Slot 511 has room for one file and there are three. The damaged d.syx is still among them,
    // yet the message is about the drop, so the lack of room is reported before the contents are.
    list->dropTargetIndex = 511;
    dialog->importDroppedFiles();
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Unable to complete the drop operation."));
    EXPECT_FALSE (tab().slots.hasMarkedSlots());
}

TEST_F (VarnManageEditsGui, aRenameIsReadFirstMarkedAndSavedUnderItsNewName)
{
    select ({ 7, 8 });
    EXPECT_FALSE (dialog->beginRename()); // two cells: nothing

    select ({ 7 });
    EXPECT_TRUE (dialog->beginRename());
    auto* cell = dialog->getMemoryList()->getCell (7);
    EXPECT_TRUE (cell->isRenameEditorOpen());

    // Puts the new name into the cell's item, in place of typing it into the open editor, and
    // leaves it to commitRename to take it from there.
    auto item = cell->getItem();
    item.nameText = "Renamed Tone";
    cell->setItem (item);
    dialog->commitRename();
    ASSERT_TRUE (waitForJobEnd()); // the slot's data is read for the save
    // Masked, so that the check does not depend on other flags the slot may carry.
    EXPECT_EQ (flagsOf (7) & SlotArray::renamed, (uint32_t) SlotArray::renamed);
    EXPECT_FALSE (tab().slots.getEntry (7)->data.isEmpty());

    dialog->saveChanges();
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (state().getPresetName (7), "Renamed Tone");
}

TEST_F (VarnManageEditsGui, aSaveThatWroteEverySlotSaysSo)
{
    // Two renames, read first as every rename is.
    for (const auto& [index, name] : { std::pair<int, const char*>{ 11, "First Light" }, std::pair<int, const char*>{ 12, "Second Wind" } })
    {
        select ({ index });
        ASSERT_TRUE (dialog->beginRename());
        auto* cell = dialog->getMemoryList()->getCell (index);
        auto item = cell->getItem();
        item.nameText = name;
        cell->setItem (item);
        dialog->commitRename();
        // Each rename starts its own read, which has to end before the next one begins.
        ASSERT_TRUE (waitForJobEnd());
    }

    // SAVE, clicked in the window; the question it asks is answered OK.
    auto* save = dialog->getSaveButton();
    ASSERT_NE (save, nullptr);
    // The button is pressed with a click in the window rather than by calling saveChanges, so it
    // has to be on screen.
    ASSERT_TRUE (save->isShowing());
    // Leaves just the boxes the save brings up, so that the count below is exact.
    dialogs.messageBoxes.clear();
    window->click (*save);
    // The save may not have started when click returns, and waiting for the end of a job would
    // then pass at once because there is no thread yet. So this first waits for a thread or a
    // message box to appear.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->getThread() != nullptr || ! dialogs.messageBoxes.empty(); },
                                      jobTimeoutMs));
    ASSERT_TRUE (waitForJobEnd());
    // Delivers what is still queued after the thread has gone, so that the closing message is
    // recorded before it is counted.
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_EQ (state().getPresetName (11), "First Light");
    EXPECT_EQ (state().getPresetName (12), "Second Wind");
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Manage Presets");
    // Slots 11 and 12 were renamed, hence 2 of 2; a slot that could not be written would lower the
    // first number.
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Written: 2 of 2 slots.\n\nEvery change is now stored on the unit.");
    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "ManagePresetsAfterSave.png");
}

TEST_F (VarnManageEditsGui, importTakesPresetsOfTheUnitAndItsSiblingsAndRefusesOtherModelsDamagedAndOversizedFiles)
{
    struct Case
    {
        const char* file;
        juce::MemoryBlock data;
        juce::String name;    // the slot's name once imported; empty: refused
        const char* message;  // the refusal's text (its start)
    };

    // The second argument of presetFile is the model the file claims to come from: 16 is accepted
    // and translated, 20 is refused by name. The huge file is 3 MB of zeros and is turned down for
    // its size, not its contents. The bundle holds an ordinary preset, so it is the extension that
    // decides there.
    const Case cases[] = {
        { "ostra.syx", presetFile ("Clean Room"), "Clean Room", nullptr },
        { "trio.syx", presetFile ("Trio Tone", 16), "Trio Tone", nullptr },
        { "rudd.syx", presetFile ("Rudd Tone", 20), {}, "Unable to import.\nThe selected file contains data for the Rudd and" },
        { "broken.syx", damaged (presetFile ("Broken")), {}, "Unable to import.\nThe selected file is not a valid preset file." },
        { "huge.syx", juce::MemoryBlock (3 * 1024 * 1024, true), {}, "Unable to import file.\nThe selected file is too large" },
        { "cab.syx", irFile ("Brit"), {}, "Unable to import.\nThe selected file is a User Cab." },
        { "both.kelBundle", presetFile ("Bundle"), {}, "You are importing one or more Preset+Cab Bundles." },
    };

    for (const auto& c : cases)
    {
        dialog->revertChanges (true, false);
        dialogs.messageBoxes.clear();
        const auto file = writeFile (c.file, c.data);
        // The recording service returns this file when the import command opens the file chooser.
        dialogs.fileChoiceAnswer = file;
        select ({ 20 });
        dialog->performListCommand (VarnManageDialog::cmdImport);

        if (c.name.isNotEmpty())
        {
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << c.file << ": " << dialogs.messageBoxes.front().text;
            EXPECT_EQ (nameOf (20), c.name) << c.file;
            EXPECT_EQ (flagsOf (20), (uint32_t) SlotArray::replaced) << c.file;
            const auto& data = tab().slots.getEntry (20)->data;
            // Makes sure the byte read below exists before the data is indexed.
            ASSERT_GT (data.getSize(), 6u);
            // The file trio.syx was made for model 16, so finding 18 here shows that the stored
            // data was converted and not just copied.
            EXPECT_EQ (static_cast<const uint8_t*> (data.getData())[4], 18) << c.file; // translated to the Ostra's own
            // The folder of the chosen file is remembered for the next import, not the file
            // itself.
            EXPECT_EQ (configuration->mruDirImport, folder.getFile().getFullPathName());
        }
        else
        {
            // A refused file must leave the slot as it was: same name, no mark, and a single
            // message to say why.
            EXPECT_EQ (nameOf (20), original[20]) << c.file;
            EXPECT_FALSE (tab().slots.hasMarkedSlots()) << c.file;
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.file;
            EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith (c.message)) << c.file << ": " << dialogs.messageBoxes[0].text;
            EXPECT_EQ (dialogs.messageBoxes[0].title, "Manage Presets");
        }
    }

    EXPECT_EQ (dialogs.fileChoices.back().patterns, "*.syx");
    EXPECT_EQ (dialogs.fileChoices.back().title, "Import Preset");

    // An imported preset is written by SAVE and reads back from the unit under its name.
    dialog->revertChanges (true, false);
    dialogs.fileChoiceAnswer = writeFile ("trio2.syx", presetFile ("From The Trio", 16));
    select ({ 21 });
    dialog->performListCommand (VarnManageDialog::cmdImport);
    dialog->saveChanges();
    // The import itself needed no job; this waits for the one that writes the slot to the unit.
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (state().getPresetName (21), "From The Trio");
    EXPECT_FALSE (tab().slots.hasMarkedSlots());
}

TEST_F (VarnManageEditsGui, thePresetJobsRefuseWhileEditsArePendingAndOtherwiseRunOnTheSelectedPresets)
{
    using D = VarnManageDialog;

    // Pending edits: both refused with their information.
    command ({ 9 }, D::cmdClear);
    // The pending change is on slot 9 and the selection on slot 3, so an edit anywhere in the tab
    // blocks these jobs, not just one on the selected preset.
    command ({ 3 }, D::cmdResetAmpBlocks);
    command ({ 3 }, D::cmdSaveAllBlocks);
    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("The \"Resets Amp Blocks\" operation can not be run."));
    EXPECT_TRUE (dialogs.messageBoxes[1].text.startsWith ("The operation can not be run."));
    EXPECT_EQ (dialogs.messageBoxes[1].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[1].icon, juce::MessageBoxIconType::InfoIcon);

    // Without edits, the block export runs and its blocks land in the library folder.
    dialog->revertChanges (true, false);
    dialogs.messageBoxes.clear();
    command ({ 3 }, D::cmdSaveAllBlocks);
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
    juce::Array<juce::File> files;
    // Searches the subfolders as well, because the export may sort its files into them.
    library.getLibraryFolder().findChildFiles (files, juce::File::findFiles, true, "*.blk");
    EXPECT_GE (files.size(), 2); // the controllers and the performance block at least
    // The files alone are not enough: the library's list in memory has to know the new blocks too.
    EXPECT_FALSE (library.entries.isEmpty());

    // A unit whose firmware resets its amps itself (9.02 on) gets the soft reset: the preset's mark
    // goes and nothing failed. (The channel update of older firmware has its own device test.)
    command ({ 4 }, D::cmdResetAmpBlocks);
    // The helper has already waited, but its ASSERT cannot end this test; this one does if the job
    // is still running.
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_FALSE (tab().slots.hasMarkedSlots());
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
    keep ("VarnManageEdits-after-jobs.png");
}

TEST_F (VarnManageEditsGui, theKeysRunTheSameCommandsAndLargeOperationsAskFirst)
{
    // This local hides the fixture's command() helper, so the test selects and presses keys itself
    // and has to wait for jobs where they occur. The modifier is Command on macOS and Ctrl
    // elsewhere.
    const auto command = juce::ModifierKeys::commandModifier;
    select ({ 3 });
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('c', command, 0)));
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_EQ (tab().clipboard.size(), 1);

    select ({ 50 });
    // An upper-case V here and a lower-case c above: the shortcuts have to work with either.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('V', command, 0)));
    // No wait is needed, as the copy has already read the data into the clipboard.
    EXPECT_EQ (flagsOf (50), (uint32_t) SlotArray::replaced);

    select ({ 51 });
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (flagsOf (51), (uint32_t) SlotArray::cleared);
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('z', command, 0)));
    // Plain undo applies to the selected slot 51 alone; the paste on slot 50 stays pending.
    EXPECT_EQ (flagsOf (51), 0u);
    EXPECT_EQ (flagsOf (50), (uint32_t) SlotArray::replaced);

    // Export is refused while an edit is pending.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('e', command, 0)));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("There are unsaved modifications pending."));

    dialogs.okCancelBoxes.clear();
    // With Shift added, undo covers the whole tab and therefore asks first. The recorded answer
    // lets it go on, and the mark on slot 50 goes too.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('Z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier), 0)));
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Are you sure you want to undo all unsaved changes?");
    EXPECT_FALSE (tab().slots.hasMarkedSlots());

    // Without a selection the keys that need one do nothing.
    select ({});
    // False tells the caller that the key was not used, so it can be passed on to other
    // components.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('c', command, 0)));

    // A copy of eleven slots asks first; Cancel reads and copies nothing.
    dialogs.okCancelBoxes.clear();
    dialogs.okCancelAnswer = false;
    tab().clipboard.clear();
    // Eleven slots, one more than can be copied without a question. The Cancel set above has to
    // stop the command before a read starts.
    select ({ 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70 });
    dialog->performListCommand (VarnManageDialog::cmdCopy);
    EXPECT_EQ (dialog->getThread(), nullptr);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.startsWith ("Large Manage operations increase waiting times."));
    EXPECT_TRUE (tab().clipboard.isEmpty());

    // Ten do not.
    dialogs.okCancelBoxes.clear();
    // Exactly ten. The answer is still Cancel, so if the question came up the clipboard would stay
    // empty and the last check would fail as well.
    select ({ 60, 61, 62, 63, 64, 65, 66, 67, 68, 69 });
    dialog->performListCommand (VarnManageDialog::cmdCopy);
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (tab().clipboard.size(), 10);
}
