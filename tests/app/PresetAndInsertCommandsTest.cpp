/*
 * Drives a command target with preset, block-insert, library and snapshot commands and checks what
 * each one leaves behind. A test sets the model's grid, calls a command or a picker answer, then
 * reads the operations queued in the model, the recorded dialogs, the picker state or the page
 * log. Queued operations stay pending until the test ends them with finishAll or removes them by
 * hand, and the target hears of a finished or failed names refresh only when the test passes it
 * event 20. The fixture state is shared by all steps within a test, so the order of steps and the
 * clean-up between them matter.
 */
#include "app/CommandTestSupport.h"
#include "support/RecordingLauncher.h"

#include "core/DesktopLauncher.h"
#include "pages/SnapshotList.h"
#include "pages/library/OstraBlockLibraryManager.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int amp1 = 58, reverb1 = 66, delay1 = 70;

    // Starts each test on preset 511, unedited, with the amp selected. Grid cells are numbered row
    // * 6 + column, so the amp in cell 7 is selected as column 1, row 1, and the delay in cell 10
    // is column 4, row 1.
    class PresetAndInsertCommands : public CommandTargetFixture
    {
    protected:
        PresetAndInsertCommands()
        {
            model.fillBlockAvailability();
            // The blanks around the name are deliberate input: the Save a Copy question is later
            // expected to show plain "Lead".
            model.setGrid ({ { 7, amp1 }, { 4, reverb1 }, { 10, delay1 } }, 0, false, "  Lead  ", {}, 511);
            pages.select (1, 1, amp1);
            target.setPageActions (&pages);
            target.setManagerWindow (&manager);
            target.copyDeviceInformation();
        }

        // The launcher is a local object of one test body and is gone by now, so the static
        // pointer to it must be cleared before another test can use it.
        ~PresetAndInsertCommands() override { DesktopLauncher::setImplementationForTesting (nullptr); }

        // Runs as the initializer of the target member, when the base fixture already exists but
        // the constructor body has not run. It hands out addresses of library and snapshots, which
        // therefore have to be declared before target.
        CorvaCommandTarget::Services makeServices()
        {
            auto services = fakeServices();
            services.libraryManager = &library;
            services.snapshotList = &snapshots;
            return services;
        }

        // Calls the target directly with a bare command id. Commands that need an argument carry
        // it in the upper 16 bits: (3 << 16) | 2003 means command 2003 for entry 3.
        void perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target.perform (info);
        }

        PresetStateMachine& op (OperationId id) { return model.getOperation (id); }

        // Ends everything queued without telling the target. A test that needs the target's
        // follow-up must call handleDeviceEvent or handleFailedEnd itself.
        void finishAll()
        {
            // Statuses are set in a pass of their own, because removing operations inside this
            // loop would change the queue while it is being iterated.
            for (auto* operation : model.getOperationQueue())
                operation->setStatus (KelStateMachine::done);

            while (! model.getOperationQueue().isEmpty())
                model.removeEndedOperation (model.getOperationQueue().getFirst());
        }

        // Builds an entry whose data names the first block of the given type, so type and data
        // agree. The library takes ownership, and the returned id is what command 2002 expects in
        // its upper 16 bits.
        uint16_t addLibraryEntry (uint32_t effectType, bool channelOnly)
        {
            auto entry = std::make_unique<BlockRecord>();
            entry->effectType = effectType;
            entry->channelOnly = channelOnly ? 1 : 0;
            entry->name = "Entry";
            entry->setData (blockListStream ((uint16_t) firstBlockOfType (effectType), 12));
            return library.addBlock (std::move (entry));
        }

        // Searches upward from 37 and stops before 1024, where the ids used for shunts in these
        // tests begin. Returns 0 when no block has the type.
        static uint32_t firstBlockOfType (uint32_t effectType)
        {
            for (uint32_t blockId = 37; blockId < 1024; ++blockId)
                if (layoutTypeOfBlockId (blockId) == effectType)
                    return blockId;

            return 0;
        }

        FakeManagerWindow manager;
        OstraBlockLibraryManager library;
        SnapshotList snapshots;
        // Declared last so that it is built after the objects it points to and destroyed before
        // them.
        CorvaCommandTarget target { makeServices() };
    };
} // namespace

TEST_F (PresetAndInsertCommands, nextAndPreviousPresetWrapAroundTheModelsCount)
{
    // The current preset is 511, the last of 512, so the next one is 0 and not 512.
    perform (1123);
    EXPECT_EQ (op (OperationId::changePreset).number, 0u);
    finishAll();

    // Now the current preset is 0, so stepping back has to give 511 rather than go below zero.
    model.setGrid ({ { 7, amp1 } }, 0, false, "Lead", {}, 0);
    perform (1124);
    EXPECT_EQ (op (OperationId::changePreset).number, 511u);
}

TEST_F (PresetAndInsertCommands, thePickerWaitsForOneRefreshWhenTheNamesAreShort)
{
    perform (1117);

    EXPECT_FALSE (picker.shown);
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerChangePresetWaiting);
    EXPECT_NE (op (OperationId::refreshPresetNames).active, 0);

    // Event 20 reports the end of the names refresh. The test supplies no names in between, so the
    // picker has to open after this one refresh even with a short list, instead of asking again.
    target.handleDeviceEvent (20);

    EXPECT_TRUE (picker.shown);
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerChangePreset);
    EXPECT_TRUE (picker.manageShown);
    EXPECT_FALSE (picker.saveShown);
    EXPECT_EQ (picker.listMode, PresetPicker::listModeChoose);
    EXPECT_EQ (picker.currentItem, 511u);
}

TEST_F (PresetAndInsertCommands, aFailedRefreshOfTheNamesLeavesNothingWaitingForTheNextOne)
{
    // Both commands wait for the names before showing the picker, so both could leave a waiting
    // mode behind when the refresh fails.
    for (const int command : { 1117, 1119 }) // Change Preset, Save a Copy
    {
        SCOPED_TRACE (command);
        perform (command);
        ASSERT_NE (target.getPickerMode(), CorvaCommandTarget::pickerNone);
        EXPECT_FALSE (picker.shown);

        // The same event number arrives as a failure. The mode must fall back to none here, or the
        // end of any later refresh would open the picker.
        target.handleFailedEnd (20);
        EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerNone);
        // Removes the failed refresh from the queue so that the export below starts with a refresh
        // of its own.
        finishAll();

        // A later Export Preset List waits for its own refresh, and that refresh's end writes the list.
        dialogs.fileChoices.clear();
        perform (1304);
        ASSERT_TRUE (target.isPresetListExportPending());
        target.handleDeviceEvent (20);
        EXPECT_FALSE (picker.shown) << "the picker opened for a refresh it no longer waited for";
        ASSERT_EQ (dialogs.fileChoices.size(), 1u);
        EXPECT_EQ (dialogs.fileChoices[0].title, "Export Preset List");
        finishAll();
    }
}

TEST_F (PresetAndInsertCommands, savingACopyAsksWithTheNumberAndBothNames)
{
    // The mode decides what a confirmed answer means, so setting it directly replaces running the
    // command and waiting for names.
    target.setPickerMode (CorvaCommandTarget::pickerSaveCopy);
    picker.shown = true;

    // Answering No must queue no save and keep the picker open, so the player can choose another
    // slot.
    dialogs.okCancelAnswer = false;
    picker.answer (PresetPicker::resultConfirmed, { 5 });
    EXPECT_EQ (op (OperationId::savePreset).active, 0);
    EXPECT_TRUE (picker.shown);

    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Confirm Save To");
    // The number is padded to three digits, and a preset whose name is not known appears as
    // "[unnamed]".
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Are you sure you want to replace preset (005) \"[unnamed]\" with \"Lead\"?");
    EXPECT_EQ (dialogs.buttonTexts[0], std::make_pair (juce::String ("Yes"), juce::String ("No")));

    // Sets the mode again so that the second answer is taken as Save a Copy, whatever the declined
    // one left behind.
    target.setPickerMode (CorvaCommandTarget::pickerSaveCopy);
    dialogs.okCancelAnswer = true;
    picker.answer (PresetPicker::resultConfirmed, { 5 });
    EXPECT_EQ (op (OperationId::savePreset).number, 5u);
    EXPECT_FALSE (picker.shown);
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerNone);
}

TEST_F (PresetAndInsertCommands, aCopySavesThePresetItAskedAboutEvenWhenTheUnitWasTurnedWhileTheQuestionWasOpen)
{
    // Asked about preset 511, edited; the unit turns to preset 9 on its panel before the player answers.
    model.setGrid ({ { 7, amp1 } }, 0, true, "Lead", {}, 511);
    target.setPickerMode (CorvaCommandTarget::pickerSaveCopy);
    picker.shown = true;
    // Keeps the question open until answerHeld, which leaves room to change the model between
    // asking and answering.
    dialogs.holdAnswers = true;
    dialogs.okCancelAnswer = true;
    picker.answer (PresetPicker::resultConfirmed, { 20 });
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);

    // Preset, name and edited flag all change here. Reading them only when the answer arrives
    // would give 9 and 0 below instead of 511 and 1.
    model.setGrid ({ { 4, reverb1 } }, 0, false, "Other", {}, 9);
    dialogs.answerHeld();

    // The save must find the preset that was asked about, with its edits: the unit now holding
    // another, it stores nothing and says so.
    const auto& save = op (OperationId::savePreset);
    ASSERT_NE (save.active, 0);
    EXPECT_EQ (save.number, 20u);
    EXPECT_EQ (save.expectedPreset, 511);
    EXPECT_EQ (save.expectedEdits, 1);
}

TEST_F (PresetAndInsertCommands, thePickersOtherAnswers)
{
    target.setPickerMode (CorvaCommandTarget::pickerChangePreset);
    picker.shown = true;
    picker.answer (PresetPicker::resultConfirmed, { 42 });
    EXPECT_EQ (op (OperationId::changePreset).number, 42u);
    EXPECT_FALSE (picker.shown);

    // Asking for a refresh or for the manager is decided by the result code alone, with no item
    // numbers passed.
    picker.answer (PresetPicker::resultRefreshRequested, {});
    EXPECT_NE (op (OperationId::refreshPresetNames).active, 0);

    picker.shown = true;
    picker.answer (PresetPicker::resultManageRequested, {});
    EXPECT_FALSE (picker.shown);
    EXPECT_EQ (manager.tabsShown, std::vector<int> { 0 });
}

TEST_F (PresetAndInsertCommands, saveAndSaveAllBlocksNeedWhatTheyWorkOn)
{
    // While the name is being edited, Save must queue nothing. Once editing ends, the same command
    // saves to the current preset, 511.
    pages.editingName = true;
    perform (1118);
    EXPECT_EQ (op (OperationId::savePreset).active, 0);

    pages.editingName = false;
    perform (1118);
    EXPECT_EQ (op (OperationId::savePreset).number, 511u);

    perform (1102);
    EXPECT_NE (op (OperationId::libraryQueryPreset).active, 0);
    // Clears the first query, so the later check for an inactive operation speaks only of the
    // command run with a blank name.
    finishAll();

    // A name made only of blanks counts as no name.
    model.setGrid ({ { 7, amp1 } }, 0, false, "   ");
    perform (1102);
    EXPECT_EQ (op (OperationId::libraryQueryPreset).active, 0);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Library");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "You must enter a valid preset name to run this command.");
}

TEST_F (PresetAndInsertCommands, managePresetsAsksOnlyAboutAnEditedPreset)
{
    // An unedited preset has nothing to lose: the manager opens at once, with no question and no
    // revert.
    perform (1302);
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (op (OperationId::revertPreset).active, 0);
    EXPECT_EQ (manager.tabsShown, std::vector<int> { 0 });

    model.setGrid ({ { 7, amp1 } }, 0, true, "Lead", {}, 9);
    // Answering No keeps the manager closed, so the count of shown tabs stays at 1. Answering Yes
    // reverts preset 9 and raises it to 2.
    dialogs.okCancelAnswer = false;
    perform (1302);
    EXPECT_EQ (manager.tabsShown.size(), 1u);

    dialogs.okCancelAnswer = true;
    perform (1302);
    EXPECT_EQ (op (OperationId::revertPreset).number, 9u);
    EXPECT_EQ (manager.tabsShown.size(), 2u);
    EXPECT_EQ (dialogs.okCancelBoxes.back().title, "Manage Presets");

    // The answer is still Yes, so it is the popups refusing to close that stops this command from
    // opening the manager.
    pages.popupsClose = false;
    perform (1303);
    EXPECT_EQ (manager.tabsShown.size(), 2u);
}

TEST_F (PresetAndInsertCommands, importingAPresetIntoAnEditedOneAsksOnlyWhenTheSettingSaysSo)
{
    model.setGrid ({ { 7, amp1 } }, 0, true);
    const juce::MemoryBlock data ("preset", 6);

    // With the setting off, the edited preset is replaced without a question, and the operation
    // carries the same bytes as were passed in.
    configuration.promptEdited = false;
    target.importPresetData (data);
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (op (OperationId::pastePreset).data, data);
    // The first paste must be gone before the declined import is checked for having queued none.
    finishAll();

    configuration.promptEdited = true;
    dialogs.okCancelAnswer = false;
    target.importPresetData (data);
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (op (OperationId::pastePreset).active, 0);

    target.importPresetData ({});
    EXPECT_EQ (op (OperationId::pastePreset).active, 0);
}

TEST_F (PresetAndInsertCommands, insertingABlockOrTheNextFreeShunt)
{
    // Shunts 1024 and 1025 are already in the grid, which makes 1026 the lowest free one.
    model.setGrid ({ { 7, amp1 }, { 0, 1024 }, { 1, 1025 } });

    struct Case
    {
        uint32_t blockId;
        const char* inserted; // nullptr: nothing
    };

    // Asking for any shunt, here 1024 or 1087, gives the next free one and not the id asked for.
    // Ordinary blocks are tested on both sides of their limits: 37 and 205 go in, 36 and 206 do
    // not, and neither does 0.
    const Case cases[] = { { 1024, "insert 1026" }, { 1087, "insert 1026" }, { 36, nullptr }, { 37, "insert 37" },
                           { 205, "insert 205" }, { 206, nullptr }, { 0, nullptr } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.blockId);
        pages.log.clear();
        target.insertBlock (c.blockId);

        if (c.inserted == nullptr)
            EXPECT_TRUE (pages.log.isEmpty());
        else
            EXPECT_EQ (pages.log, juce::StringArray (c.inserted));
    }

    pages.log.clear();
    // This command takes no block id and also inserts the next free shunt.
    perform (1209);
    EXPECT_EQ (pages.log, juce::StringArray ("insert 1026"));
}

TEST_F (PresetAndInsertCommands, aLibraryEntryPastesOntoItsOwnTypeOrIntoANewBlock)
{
    const auto reverbType = layoutTypeOfBlockId (reverb1);
    const auto wholeReverb = addLibraryEntry (reverbType, false);
    const auto reverbChannel = addLibraryEntry (reverbType, true);

    // Onto the reverb itself: pasted there, nothing inserted.
    pages.select (4, 0, reverb1);
    perform ((wholeReverb << 16) | 2002);
    EXPECT_EQ (op (OperationId::insertBlock).active, 0);
    EXPECT_EQ (op (OperationId::blockPaste).blockId, (uint32_t) reverb1);
    finishAll();

    // Onto the delay: the first reverb not in the grid is inserted at the delay's cell, then pasted.
    pages.select (4, 1, delay1);
    perform ((wholeReverb << 16) | 2002);
    uint32_t freeReverb = 0;
    // Asks the model for the free reverb before checking, so the expected id does not depend on a
    // fixed number.
    ASSERT_TRUE (model.getBlockIdsOfType ((int) reverbType, freeReverb));
    ASSERT_EQ (op (OperationId::insertBlock).inserts.size(), 1);
    // An insert packs the cell into the low 16 bits and the block id into the high 16. Column 4,
    // row 1 gives cell 1 * 6 + 4 = 10.
    EXPECT_EQ (op (OperationId::insertBlock).inserts[0], (uint32_t) (1 * 6 + 4) | (freeReverb << 16));
    EXPECT_EQ (op (OperationId::blockPaste).blockId, freeReverb);
    EXPECT_TRUE (pages.log.contains ("select cell 4,1"));

    // While that paste waits, another insert would leave an empty block: nothing is queued.
    op (OperationId::insertBlock).setStatus (KelStateMachine::done);
    model.removeEndedOperation (&op (OperationId::insertBlock));
    perform ((wholeReverb << 16) | 2002);
    EXPECT_EQ (op (OperationId::insertBlock).active, 0);
    finishAll();

    // A channel entry goes to the block's current channel.
    model.setGrid ({ { 7, amp1 }, { 4, reverb1 } }, 0, false, "Lead", { { reverb1, 2 } });
    pages.select (4, 0, reverb1);
    perform ((reverbChannel << 16) | 2002);
    EXPECT_EQ (op (OperationId::channelPaste).jobArgument, (2u << 16) + reverb1);
    finishAll();

    // No entry has id 999, so the command reports a missing object.
    perform ((999 << 16) | 2002);
    ASSERT_FALSE (dialogs.asyncMessageBoxes.empty());
    EXPECT_EQ (dialogs.asyncMessageBoxes.back().title, "Block Libary Insert");
    EXPECT_EQ (dialogs.asyncMessageBoxes.back().text, "Unable to complete Library Insert.\nLibrary object not found.");
}

TEST_F (PresetAndInsertCommands, snapshotsThatCannotBeOpenedLeaveTheList)
{
    // Neither file is created. Each insertion goes to the front, so "Gone" ends up at index 0 and
    // "Also gone" at index 1.
    snapshots.insertNewest ("Also gone", folder.getChildFile ("also.syx").getFullPathName());
    snapshots.insertNewest ("Gone", folder.getChildFile ("gone.syx").getFullPathName());

    // Opening entry 0 fails and removes just that entry, so "Also gone" moves up to index 0.
    perform ((0 << 16) | 2003);
    ASSERT_EQ (snapshots.size(), 1);
    EXPECT_EQ (snapshots.getEntry (0).label, "Also gone");

    // Index 5 is past the end of a list of one. There is no path to name, so the message stops
    // after its line break, and the list keeps its entry.
    perform ((5 << 16) | 2003);
    ASSERT_FALSE (dialogs.messageBoxes.empty());
    EXPECT_EQ (dialogs.messageBoxes.back().title, "Load Snapshot");
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Unable to locate snapshot file:\n");
    EXPECT_EQ (snapshots.size(), 1);
}

TEST_F (PresetAndInsertCommands, theSnapshotsFolderIsMadeAndOpenedWithoutAShell)
{
    RecordingLauncher launcher;
    DesktopLauncher::setImplementationForTesting (&launcher);
    // Two levels deep, so the command has to create a parent folder as well.
    const auto snapshotFolder = folder.getChildFile ("Snapshots").getChildFile ("Ostra");
    configuration.snapshotsDir = snapshotFolder.getFullPathName();

    perform (1900);

    EXPECT_TRUE (snapshotFolder.isDirectory());
    ASSERT_EQ (launcher.opened.size(), 1);
    EXPECT_EQ (launcher.opened[0], snapshotFolder);

    // An ordinary file stands where a parent folder is needed, so the directory cannot be created.
    // The command must report this and launch nothing, leaving the count at 1.
    const auto blocker = folder.getChildFile ("file");
    blocker.replaceWithText ("x");
    configuration.snapshotsDir = blocker.getChildFile ("Snapshots").getFullPathName();
    perform (1900);
    ASSERT_FALSE (dialogs.asyncMessageBoxes.empty());
    EXPECT_EQ (dialogs.asyncMessageBoxes.back().title, "Show Snapshots");
    EXPECT_TRUE (dialogs.asyncMessageBoxes.back().text.startsWith ("Unable to open Snapshots directory: "));
    EXPECT_EQ (launcher.opened.size(), 1);
}

TEST_F (PresetAndInsertCommands, aChannelPasteQueuedBehindABlockPasteLeavesTheBlockPastesData)
{
    const auto reverbType = layoutTypeOfBlockId (reverb1);
    auto& blockClipboard = model.getBlockClipboard();
    blockClipboard.effectType = reverbType;
    // The two clipboards get lists of different lengths, 20 and 5, so a record overwritten by the
    // other paste would show up as unequal data.
    blockClipboard.setData (blockListStream ((uint16_t) reverb1, 20));
    auto& channelClipboard = model.getChannelClipboard();
    channelClipboard.effectType = reverbType;
    channelClipboard.channelOnly = 1;
    channelClipboard.setData (blockListStream ((uint16_t) reverb1, 5));

    pages.select (4, 0, reverb1);
    // With a null record the paste takes its data from the block clipboard, as the comparison
    // below confirms.
    ASSERT_TRUE (model.requestPasteBlock ((uint32_t) reverb1, nullptr)); // Paste, as command 1202 queues it
    ASSERT_NE (op (OperationId::blockPaste).active, 0);
    perform (2510); // Paste Clipboard to Current Channel, while the block paste still waits
    ASSERT_NE (op (OperationId::channelPaste).active, 0);

    // Each queued paste writes its own data.
    EXPECT_EQ (model.getPasteRecord().dataBlobs.getReference (0), blockClipboard.dataBlobs.getReference (0));
    EXPECT_EQ (model.getChannelPasteRecord().dataBlobs.getReference (0), channelClipboard.dataBlobs.getReference (0));

    // A library entry recalled now is refused while a paste of its kind waits, and changes neither.
    const auto entry = addLibraryEntry (reverbType, false);
    perform ((entry << 16) | 2002);
    EXPECT_EQ (model.getPasteRecord().dataBlobs.getReference (0), blockClipboard.dataBlobs.getReference (0));
}

TEST_F (PresetAndInsertCommands, aLibraryEntryWhoseDataIsNotOneListOfItsOwnTypeIsRefusedAndSendsNothing)
{
    const auto reverbType = layoutTypeOfBlockId (reverb1);
    constexpr uint16_t chorus1 = 78;
    // Guards the cases below: they prove nothing unless the chorus and the reverb are of different
    // types.
    ASSERT_NE (layoutTypeOfBlockId (chorus1), reverbType);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    // Starts with a valid list for the right block, so only a check that reads on past the first
    // list can refuse it.
    auto twoLists = blockListStream ((uint16_t) reverb1, 8);
    twoLists.append (blockListStream (chorus1, 3).getData(), blockListStream (chorus1, 3).getSize());

    const Case cases[] = {
        { "a second list for another block", twoLists },
        { "another type's list", blockListStream (chorus1, 8) },
        { "another model's list", blockListStream ((uint16_t) reverb1, 8, 16) },
        { "no data", {} },
    };

    // The selected block matches the type each record claims, so a refusal can only come from the
    // record's data.
    pages.select (4, 0, reverb1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, because exactly one message per case is expected.
        dialogs.asyncMessageBoxes.clear();
        auto record = std::make_unique<BlockRecord>();
        record->effectType = reverbType;
        record->name = juce::String ("Bad ") + c.name;
        record->setData (c.data);
        const auto entry = library.addBlock (std::move (record));

        perform ((entry << 16) | 2002);
        EXPECT_EQ (op (OperationId::blockPaste).active, 0);
        EXPECT_EQ (op (OperationId::insertBlock).active, 0);
        ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
        EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.startsWith ("Unable to complete Library Insert."));
    }
}

TEST_F (PresetAndInsertCommands, presetNumbersFollowTheUnitsNumberingOffset)
{
    // The offset changes only what is displayed: preset 7 is still answered as 7 but shown as 008.
    configuration.presetNumberOffset = 1;

    target.setPickerMode (CorvaCommandTarget::pickerSaveCopy);
    dialogs.okCancelAnswer = false;
    picker.answer (PresetPicker::resultConfirmed, { 7 });
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.contains ("preset (008)"));

    // The picker and the exported list number the presets as the unit does (every name known: the
    // edited current preset is the last).
    model.setGrid ({ { 7, amp1 } }, 0, true, "Lead", {}, 511);
    // Drops the Save a Copy mode, so the next command starts from a picker that is waiting for
    // nothing.
    target.setPickerMode (CorvaCommandTarget::pickerNone);
    perform (1117);
    ASSERT_TRUE (picker.shown);
    ASSERT_EQ (picker.items.size(), 512);
    // With offset 1, presets 0 to 511 are shown as 001 to 512.
    EXPECT_EQ (picker.items.getFirst().numberText.trim(), "001");
    EXPECT_EQ (picker.items.getLast().numberText.trim(), "512");

    const auto out = folder.getChildFile ("names.txt");
    dialogs.fileChoiceAnswer = out;
    perform (1304);
    // Trimming matters for the count: a line break at the end of the file would otherwise add an
    // empty 513th line.
    const auto lines = juce::StringArray::fromLines (out.loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 512);
    EXPECT_TRUE (lines[0].startsWith ("001")) << lines[0];
    EXPECT_TRUE (lines[511].startsWith ("512")) << lines[511];
}

TEST_F (PresetAndInsertCommands, theExchangeWithoutItsWindowSaysSoInsteadOfHandingTheCommandOn)
{
    model.setGrid ({ { 7, amp1 } }, 0, true, "Lead", {}, 511); // every name known: nothing to wait for
    target.copyDeviceInformation();

    // Cleared so that the single message counted below belongs to this command.
    dialogs.asyncMessageBoxes.clear();
    perform (1310);
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, "Coming soon.");
}

TEST_F (PresetAndInsertCommands, withoutAPickerNothingWaitsForItsAnswerAndALaterListExportIsWritten)
{
    target.setPicker (nullptr);

    // Save a Copy with the names still short: it waits for the names, then has no picker to show.
    perform (1119);
    EXPECT_NE (op (OperationId::refreshPresetNames).active, 0);
    // Takes the finished refresh out of the queue before its end is reported, so the export later
    // queues a new one.
    finishAll();
    target.handleDeviceEvent (20);
    // With no picker there will never be an answer to reset the mode, so it has to return to none
    // here. If it stayed set, the next event 20 could be taken for the picker's and not the
    // export's.
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerNone);

    // Export Preset List: its own follow-up, not the picker's, at the end of the names' refresh.
    perform (1304);
    finishAll();
    target.handleDeviceEvent (20);
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Preset List");
}
