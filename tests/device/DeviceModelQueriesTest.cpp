/*
 * Checks the queries and requests of the device model with no unit attached. Polled data is put in
 * by hand through storePolledBlockList and storePolledBlockStates, and the answers are read back
 * from the manager. Requests are judged by the operation queue and by the fields of their
 * operation; no test waits for a queued operation to run. Questions to the player go to a
 * RecordingDialogService, which answers at once or holds the answer until the test releases it.
 */
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"

#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** The device model with the system information a test gives it, over its own settings and effect manager. */
    class TestedManager : public OstraDeviceManager
    {
    public:
        TestedManager (CorvaGlobalConfiguration& settings, EffectManager& effects)
            : OstraDeviceManager (servicesWith (settings, effects))
        {
        }

        // The menu test uses this to move between three-digit and four-digit preset numbers.
        void setNumberOfPresets (uint16_t count)
        {
            sysInfo.field4 = count;
            sysInfoValid = 1;
        }

        // The pointer is borrowed: requestInitialization replaces the thread, so fetch it again
        // afterwards.
        const DeviceManagerThread* getPollingThread() const noexcept { return pollingThread.get(); }

    private:
        // Static because it runs while the base class is being constructed, before this object is
        // complete.
        static Services servicesWith (CorvaGlobalConfiguration& settings, EffectManager& effects)
        {
            Services services;
            services.configuration = &settings;
            services.effectManager = &effects;
            return services;
        }
    };

    // Member order matters: the manager holds on to settings and effects, so it is built last and
    // destroyed first, and the folder outlives the settings file inside it.
    struct Fixture
    {
        TempFolder folder;
        OstraGlobalConfiguration settings { folder.getChildFile ("Ostra-Edit.settings") };
        OstraEffectManager effects;
        TestedManager manager { settings, effects };
    };

    // Each pair is a grid index and its content, a block id with its input mask; cells not named
    // stay empty.
    PresetBlockList presetWith (uint32_t number, bool edited, const juce::String& name,
                                std::initializer_list<std::pair<int, PresetBlockList::GridCell>> cells = {})
    {
        PresetBlockList list;
        list.setPresetNumber (number);
        list.setEditedFlag (edited ? 1 : 0);
        list.setPresetName (name);

        for (const auto& [cell, content] : cells)
            list.setCell (cell, content);

        return list;
    }

    BlockStateRecord stateOf (uint32_t blockId, uint32_t channel)
    {
        BlockStateRecord record;
        record.setBlockId (blockId);
        record.setChannel (channel);
        return record;
    }

    // Names are appended in order, so on a fresh effect manager a name's index is its preset
    // number.
    void addPresetNames (EffectManager& effects, const juce::StringArray& names)
    {
        for (const auto& name : names)
            effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
    }

    // Without a definition the array is empty, and StringArray gives an empty string for an index
    // out of range, so a check on a name fails instead of crashing.
    juce::StringArray presetNamesOf (const EffectManager& effects)
    {
        const auto list = effects.findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);
        return list.has_value() ? list->valueTexts : juce::StringArray();
    }
}

TEST (DeviceModelQueries, beforeTheFirstBlockListOnlyTheBlocksWithoutACellHaveAStateAndNoBlockAChannel)
{
    Fixture f;
    BlockStateRecord state;

    for (const uint32_t id : { 0u, 2u, 199u, 201u })
        EXPECT_TRUE (f.manager.getBlockState (id, state)) << id;

    for (const uint32_t id : { 1u, 58u, 66u, 1024u })
        EXPECT_FALSE (f.manager.getBlockState (id, state)) << id;

    uint32_t channel = 0;

    // 2 and 199 had a state above and still give no channel: before the first block list a state
    // is not enough.
    for (const uint32_t id : { 1u, 2u, 58u, 199u, 1024u })
        EXPECT_FALSE (f.manager.getBlockChannel (id, channel)) << id;

    // The 7 is a marker: without a block list the array must come back untouched, neither cleared
    // nor filled.
    juce::Array<uint32_t> cells { 7u };
    f.manager.getPresetBlocks (cells);
    EXPECT_EQ (cells, juce::Array<uint32_t> ({ 7u }));
}

TEST (DeviceModelQueries, aBlockInTwoCellsAnswersWithTheFirstCellsState)
{
    Fixture f;
    // Block 58 is in cells 20 and 7, listed out of order on purpose. The lower index wins, so cell
    // 7 takes channel 2 and cell 20 stays at 0.
    f.manager.storePolledBlockList (presetWith (3, false, "P", { { 20, { 58, 1 } }, { 7, { 58, 1 } }, { 30, { 1025, 0 } } }));
    f.manager.storePolledBlockStates ({ stateOf (58, 2), stateOf (2, 3) });

    BlockStateRecord state;
    ASSERT_TRUE (f.manager.getBlockState (58, state));
    EXPECT_EQ (state.getChannel(), 2u);
    EXPECT_EQ (f.manager.getBlockTableRecord (7).getChannel(), 2u);
    EXPECT_EQ (f.manager.getBlockTableRecord (20).getChannel(), 0u);

    uint32_t channel = 9;
    ASSERT_TRUE (f.manager.getBlockChannel (58, channel));
    EXPECT_EQ (channel, 2u);
    ASSERT_TRUE (f.manager.getBlockChannel (2, channel));
    EXPECT_EQ (channel, 3u);
    // 1025 is in the grid but no state was polled for it, and it answers with channel 0; 66 is in
    // no cell and is refused.
    ASSERT_TRUE (f.manager.getBlockChannel (1025, channel));
    EXPECT_EQ (channel, 0u);
    EXPECT_FALSE (f.manager.getBlockChannel (66, channel));
    EXPECT_FALSE (f.manager.getBlockState (66, state));

    juce::Array<uint32_t> cells;
    f.manager.getPresetBlocks (cells);
    // There is one entry for each cell, empty ones included, with the block id in the low 16 bits
    // and the input mask above: cell 7 gives 65536 + 58 = 65594.
    ASSERT_EQ (cells.size(), 84);
    EXPECT_EQ (cells[7], 58u | (1u << 16));
    EXPECT_EQ (cells[30], 1025u);
    EXPECT_EQ (cells[0], 0u);
}

TEST (DeviceModelQueries, gridInputsComeFromThePreviousColumnAndOutputsGoToTheNext)
{
    Fixture f;
    // Cells count down the columns, six to a column, so cell 12 is row 0 of column 2. Bit n of a
    // mask connects to row n of the column before: 0b000101 means rows 0 and 2 of column 1, cells
    // 6 and 8, which are listed although empty. Cells 18 and 21 are in column 3 with bit 0 set, so
    // both are outputs of cell 12.
    f.manager.storePolledBlockList (presetWith (0, false, "", {
        { 0, { 58, 0 } }, { 12, { 66, 0b000101 } }, { 18, { 70, 0b000001 } }, { 21, { 74, 0b000011 } }, { 78, { 46, 0b111111 } } }));

    juce::Array<int> inputs, outputs;
    f.manager.getBlockInputsOutputs (0, inputs, outputs);
    EXPECT_TRUE (inputs.isEmpty());

    inputs.clear();
    outputs.clear();
    f.manager.getBlockInputsOutputs (12, inputs, outputs);
    EXPECT_EQ (inputs, juce::Array<int> ({ 6, 8 }));
    EXPECT_EQ (outputs, juce::Array<int> ({ 18, 21 }));

    inputs.clear();
    outputs.clear();
    // Cell 78 starts the last column: its six mask bits give cells 72 to 77, and there is no next
    // column for outputs.
    f.manager.getBlockInputsOutputs (78, inputs, outputs);
    EXPECT_EQ (inputs.size(), 6);
    EXPECT_TRUE (outputs.isEmpty());

    inputs.clear();
    // 84 is one past the last cell and -1 is before the first; neither may add an input.
    f.manager.getBlockInputsOutputs (84, inputs, outputs);
    f.manager.getBlockInputsOutputs (-1, inputs, outputs);
    EXPECT_TRUE (inputs.isEmpty());
}

TEST (DeviceModelQueries, theFreeInstanceOfATypeIsTheFirstOneNotInTheGrid)
{
    Fixture f;
    f.manager.fillBlockAvailability();

    uint32_t blockId = 0;
    // With an empty grid the first instance of type 12, block 66, is free. Placing 66 moves the
    // answer to 67, and placing both leaves none.
    ASSERT_TRUE (f.manager.getBlockIdsOfType (12, blockId));
    EXPECT_EQ (blockId, 66u);

    f.manager.storePolledBlockList (presetWith (0, false, "", { { 3, { 66, 0 } } }));
    ASSERT_TRUE (f.manager.getBlockIdsOfType (12, blockId));
    EXPECT_EQ (blockId, 67u);

    // Reverb 3 and 4 are not on the unit.
    f.manager.storePolledBlockList (presetWith (0, false, "", { { 3, { 66, 0 } }, { 9, { 67, 0 } } }));
    EXPECT_FALSE (f.manager.getBlockIdsOfType (12, blockId));
}

TEST (DeviceModelQueries, aChangeAwayFromAnEditedPresetAsksFirstWhenTheSettingSaysSo)
{
    RecordingDialogService dialogs;
    // Declared after dialogs, so it does not outlive the recorder it refers to.
    DialogService::ScopedReplacement replacement (dialogs);
    Fixture f;
    auto& changePreset = f.manager.getOperation (OperationId::changePreset);
    f.manager.storePolledBlockList (presetWith (4, true, "Edited"));

    f.settings.promptEdited = true;
    // Answers are not held in this test, so the refusal has arrived by the time
    // requestChangePreset returns.
    dialogs.okCancelAnswer = false;
    f.manager.requestChangePreset (9, true);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "The current preset is edited.\nDo you want to change preset?");
    EXPECT_TRUE (f.manager.getOperationQueue().isEmpty());

    // With the setting off no second box opens, and the change is queued at once.
    f.settings.promptEdited = false;
    f.manager.requestChangePreset (9, true);
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    ASSERT_EQ (f.manager.getOperationQueue().size(), 1);
    EXPECT_EQ (changePreset.number, 9u);

    // A second request while the first is queued keeps the first one's preset.
    f.manager.requestChangePreset (11, false);
    EXPECT_EQ (changePreset.number, 9u);
}

TEST (DeviceModelQueries, aPresetChangeAskedAboutWaitsForTheAnswerAndIsNotAskedTwiceMeanwhile)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    dialogs.holdAnswers = true;
    Fixture f;
    auto& changePreset = f.manager.getOperation (OperationId::changePreset);
    f.settings.promptEdited = true;
    f.manager.storePolledBlockList (presetWith (4, true, "Edited"));

    f.manager.requestChangePreset (9, true);
    EXPECT_TRUE (f.manager.isAskingToLeaveEditedPreset());
    EXPECT_TRUE (f.manager.getOperationQueue().isEmpty());

    // Asked again (another click, a revert) while the player decides: nothing more is asked or queued.
    f.manager.requestChangePreset (11, true);
    f.manager.requestRevertPreset();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    EXPECT_TRUE (f.manager.getOperationQueue().isEmpty());

    // The answer is read when answerHeld delivers it, so it can be chosen after the question has
    // opened. The change queued is then the 9 first asked about, not the 11.
    dialogs.okCancelAnswer = true;
    dialogs.answerHeld();
    EXPECT_FALSE (f.manager.isAskingToLeaveEditedPreset());
    ASSERT_EQ (f.manager.getOperationQueue().size(), 1);
    EXPECT_EQ (changePreset.number, 9u);
}

TEST (DeviceModelQueries, aRevertAnsweredAfterTheUnitLeftThePresetOrAfterTheManagerWentDoesNothing)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    dialogs.holdAnswers = true;
    Fixture f;
    f.settings.promptEdited = true;

    // The unit's own panel changes the preset while the question shows: reverting would bring back the old one.
    f.manager.storePolledBlockList (presetWith (4, true, "Edited"));
    f.manager.requestRevertPreset();
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    f.manager.storePolledBlockList (presetWith (7, true, "Other"));
    // The held answer is a yes, the same one that lets the last revert below go ahead, so only the
    // change from preset 4 to 7 stops this one.
    dialogs.answerHeld();
    EXPECT_TRUE (f.manager.getOperationQueue().isEmpty());
    EXPECT_EQ (f.manager.getOperation (OperationId::revertPreset).active, 0);

    // A manager gone before the answer queues nothing and is not touched.
    auto gone = std::make_unique<TestedManager> (f.settings, f.effects);
    gone->storePolledBlockList (presetWith (4, true, "Edited"));
    gone->requestRevertPreset();
    // Dropped because the revert's question is still open, which is why the total below is two
    // boxes: one from each manager.
    gone->requestChangePreset (2, true);
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    gone.reset();
    dialogs.answerHeld();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 2u);

    // Answered in time on the same preset, the revert goes ahead.
    f.manager.requestRevertPreset();
    dialogs.answerHeld();
    ASSERT_EQ (f.manager.getOperationQueue().size(), 1);
    EXPECT_EQ (f.manager.getOperation (OperationId::revertPreset).number, 7u);
}

TEST (DeviceModelQueries, theRecentPresetMenuNumbersWithFourDigitsFromAThousandPresets)
{
    Fixture f;
    // The blanks after "One" must not reach the menu, where the text has to end in ": One".
    addPresetNames (f.effects, { "Zero", "One  ", "Two" });

    juce::PopupMenu empty;
    f.manager.getNumberedPresetNames (empty);
    juce::PopupMenu::MenuItemIterator emptyItems (empty);
    ASSERT_TRUE (emptyItems.next());
    EXPECT_EQ (emptyItems.getItem().text, "<Empty>");
    EXPECT_EQ (emptyItems.getItem().itemID, 2546);
    EXPECT_FALSE (emptyItems.getItem().isEnabled);

    // The preset added last comes first in the menu, so 2 is listed ahead of 1.
    f.manager.getRecentPresets().add (1);
    f.manager.getRecentPresets().add (2);

    for (const auto& [presets, firstText] : { std::make_pair (512, "002: Two"), std::make_pair (1000, "0002: Two") })
    {
        f.manager.setNumberOfPresets ((uint16_t) presets);
        juce::PopupMenu menu;
        f.manager.getNumberedPresetNames (menu);

        juce::StringArray texts;
        juce::Array<int> ids;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            texts.add (items.getItem().text);
            ids.add (items.getItem().itemID);
        }

        ASSERT_EQ (texts.size(), 4);
        EXPECT_EQ (texts[0], firstText);
        EXPECT_TRUE (texts[1].endsWith (": One"));
        // The preset number sits above the low 16 bits of the item id: preset 2 gives 131072 +
        // 2545 = 133617, and dividing by 65536 gives 2 back. "Clear" has the same id as the
        // disabled placeholder.
        EXPECT_EQ (ids[0], 2 * 65536 + 2545);
        EXPECT_EQ (ids[1], 1 * 65536 + 2545);
        EXPECT_EQ (texts[3], "Clear");
        EXPECT_EQ (ids[3], 2546);
    }
}

TEST (DeviceModelQueries, requestsFillTheirOperationOnlyWhenTheyQueueIt)
{
    Fixture f;
    auto& setChannel = f.manager.getOperation (OperationId::setChannel);

    // Neither 0 nor 1030 is accepted as a block id, so nothing is queued.
    f.manager.requestSetChannel (0, 1, false);
    f.manager.requestSetChannel (1030, 1, false);
    EXPECT_TRUE (f.manager.getOperationQueue().isEmpty());

    f.manager.requestSetChannel (58, 2, false);
    // Block 58 already has a change waiting, so this one is dropped and channel 2 stays. An entry
    // holds the channel in its upper 32 bits and the block id in the lower ones.
    f.manager.requestSetChannel (58, 3, false);
    ASSERT_EQ (setChannel.channelChanges.size(), 1);
    EXPECT_EQ (setChannel.channelChanges[0], ((uint64_t) 2 << 32) | 58u);

    f.manager.requestSetChannel (66, 1, true);
    // Here the channel starts at bit 16 instead: 65536 + 66 = 65602.
    EXPECT_EQ (f.manager.getOperation (OperationId::setChannelInAllScenes).jobArgument, (1u << 16) + 66u);

    juce::MemoryBlock nothing;
    // Empty and null data are refused without taking the operation, so the paste of real data
    // below can still be queued; the one after that finds it busy.
    EXPECT_FALSE (f.manager.requestPastePreset (1, 2, &nothing));
    EXPECT_FALSE (f.manager.requestPastePreset (1, 2, nullptr));
    juce::MemoryBlock data (100, true);
    // Bits above the low byte are dropped: 0x101 becomes bank 1 and 0x102 becomes slot 2.
    ASSERT_TRUE (f.manager.requestPastePreset (0x101, 0x102, &data));
    EXPECT_FALSE (f.manager.requestPastePreset (1, 2, &data));
    EXPECT_EQ (f.manager.getOperation (OperationId::pastePreset).dumpBank, 1);
    EXPECT_EQ (f.manager.getOperation (OperationId::pastePreset).dumpSlot, 2);

    // Each entry has the grid position in the low 16 bits and the block id above. The operation
    // begins with the first pair, 14 and 70, and its loopCount of 2 covers both.
    f.manager.requestInsertBlocks ({ 14u | (70u << 16), 15u | (74u << 16) });
    const auto& insert = f.manager.getOperation (OperationId::insertBlock);
    EXPECT_EQ (insert.loopCount, 2u);
    EXPECT_EQ (insert.gridPosition, 14u);
    EXPECT_EQ (insert.blockId, 70u);

    f.manager.requestRevertPreset();
    EXPECT_EQ (f.manager.getOperation (OperationId::revertPreset).active, 0);
}

TEST (DeviceModelQueries, aSavedNameEntersTheListOnlyWhenTheSaveHasSucceeded)
{
    Fixture f;
    addPresetNames (f.effects, { "A", "B", "C" });
    f.manager.storePolledBlockList (presetWith (0, true, "New Name"));
    auto& save = f.manager.getOperation (OperationId::savePreset);

    f.manager.requestSavePreset (2);
    EXPECT_EQ (save.number, 2u);
    EXPECT_EQ (presetNamesOf (f.effects)[2], "C");

    // The test sets the end status itself instead of running the save; removeEndedOperation then
    // acts on it, and after a failure entry 2 must still read "C".
    save.setStatus (KelStateMachine::failed);
    ASSERT_TRUE (f.manager.removeEndedOperation (&save));
    EXPECT_EQ (presetNamesOf (f.effects)[2], "C");

    f.manager.requestSavePreset (1);
    EXPECT_EQ (presetNamesOf (f.effects)[1], "B");
    save.setStatus (KelStateMachine::done);
    // The name is written when the ended operation is removed, not when the save is requested:
    // entry 1 read "B" until now.
    ASSERT_TRUE (f.manager.removeEndedOperation (&save));
    // Trimming lets the check hold whether or not the name is stored with padding.
    EXPECT_EQ (presetNamesOf (f.effects)[1].trim(), "New Name");
    EXPECT_EQ (presetNamesOf (f.effects)[2], "C");
}

TEST (DeviceModelQueries, theEditedCurrentNameStandsAtItsOwnNumberInThePresetList)
{
    Fixture f;
    // One entry to be trimmed, one empty, and one holding the marker for a name not yet read.
    addPresetNames (f.effects, { " A ", "", NameListTexts::unread });

    juce::StringArray names;
    f.manager.getPresetNameList (names, true);
    EXPECT_EQ (names, juce::StringArray ({ "A", "<EMPTY>", "<UNREAD>" }));

    f.manager.storePolledBlockList (presetWith (1, true, "Edit"));
    // The array still holds the previous result, so the exact match also shows that the call
    // replaces the content and does not append.
    f.manager.getPresetNameList (names, true);
    EXPECT_EQ (names, juce::StringArray ({ "A", "Edit", "<UNREAD>" }));
    f.manager.getPresetNameList (names, false);
    EXPECT_EQ (names[1], "<EMPTY>");

    // Number 5 lies beyond the three names, so indices 3 and 4 are filled with "<UNREAD>" to put
    // the edited name at index 5.
    f.manager.storePolledBlockList (presetWith (5, true, "Far"));
    f.manager.getPresetNameList (names, true);
    EXPECT_EQ (names, juce::StringArray ({ "A", "<EMPTY>", "<UNREAD>", "<UNREAD>", "<UNREAD>", "Far" }));

    // An unedited preset does not extend the list, even at the same number.
    f.manager.storePolledBlockList (presetWith (5, false, "Far"));
    f.manager.getPresetNameList (names, true);
    EXPECT_EQ (names.size(), 3);
}

TEST (DeviceModelQueries, initializationIsQueuedOnceButReplacesThePollingThreadEveryTime)
{
    Fixture f;

    f.manager.requestInitialization();
    EXPECT_TRUE (f.manager.isInitRequested());
    ASSERT_EQ (f.manager.getOperationQueue().size(), 1);
    // Valid only until the next requestInitialization. Comparing it with the later pointer would
    // prove nothing, as a new thread may get the same address.
    const auto* first = f.manager.getPollingThread();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getThreadName(), "PollingThread");
    EXPECT_EQ (first->getJobCode(), (uint32_t) DeviceManagerThread::jobPollDevice);

    // Lowered by hand to show that a request made while the operation is queued does not raise it
    // again.
    f.manager.setInitRequested (false);
    f.manager.requestInitialization();
    EXPECT_FALSE (f.manager.isInitRequested());
    EXPECT_EQ (f.manager.getOperationQueue().size(), 1);
    ASSERT_NE (f.manager.getPollingThread(), nullptr);
    EXPECT_EQ (f.manager.getPollingThread()->getJobCode(), (uint32_t) DeviceManagerThread::jobPollDevice);
}
