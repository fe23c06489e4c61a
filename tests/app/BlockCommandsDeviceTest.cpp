/*
 * Runs copy, cut, paste, channel and scene commands against a simulated unit and checks both the
 * editor's model and the unit's own state. A test prepares values on the unit, picks a cell
 * through the fake pages, performs a command by number and then ticks until the work has settled.
 * A command only queues its device operations, so checks placed before the first tick see what was
 * queued, and checks after it see what the unit did. The clipboards belong to the device manager,
 * which is how a copy reaches a later paste.
 */
#include "app/CommandTestSupport.h"

#include "comm/SysExTransfers.h"
#include "device/PolledUnitFixture.h"
#include "sim/SimulatedBlockData.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr int amp1 = 58, reverb1 = 66;
    // Cells are numbered down the columns, six rows to each: column * 6 + row. pages.select takes
    // the row first, so select (3, 5, 0) means cell 5 * 6 + 3 = 33.
    constexpr int ampCell = 1 * 6 + 1, reverbCell = 0 * 6 + 4;

    /**
        The command target over the real engine, the Ostra's device model and its polling thread,
        talking to the simulated unit: tick() is what the main window's heartbeat does.
    */
    class BlockCommands : public PolledUnitFixture<CommandModel>
    {
    protected:
        BlockCommands() : PolledUnitFixture (43, 30000) {}

        void SetUp() override
        {
            // The multi-part requests are built for the model byte the editor has found.
            savedModel = SysExCodec::currentModel.load();
            // The model byte is shared by the whole process, so TearDown puts the saved value back
            // for the tests that follow.
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            PolledUnitFixture::SetUp();

            // A fatal assertion in the base's SetUp leaves only that function; without this check
            // the code below would go on with a half-built fixture.
            if (HasFatalFailure())
                return;

            // Row 1: Amp 1 feeding Cab 1; Reverb 1 alone at row 4, column 0.
            auto preset = ampIntoCabPreset ("Commands");
            // The second member is the cell's input connections; 0 means that nothing feeds the
            // reverb.
            preset.grid[(size_t) reverbCell] = { reverb1, 0 };
            preset.variation = 5;
            unit->getState().setCurrentContents (preset);

            makeDeviceModel ("commands.settings");
            manager->fillBlockAvailability();
            ASSERT_NO_FATAL_FAILURE (startPolling());

            CorvaCommandTarget::Services commandServices;
            commandServices.deviceManager = manager.get();
            commandServices.configuration = configuration.get();
            commandServices.effectManager = &effects;
            target = std::make_unique<CorvaCommandTarget> (commandServices);
            target->setPageActions (&pages);
            manager->addChangeListener (target.get());

            // The tests read grid and channel counts from the editor's model at once, so SetUp
            // ends only when polling has delivered both.
            ASSERT_TRUE (tickUntil ([this] { return gridBlock (reverbCell) == reverb1 && stateOf (amp1).getNumChannels() > 0; }));
        }

        void TearDown() override
        {
            // TearDown also runs after a SetUp that gave up early, when either pointer can still
            // be null.
            if (manager != nullptr && target != nullptr)
                manager->removeChangeListener (target.get());

            // The target holds plain pointers to the manager and the configuration, so it goes
            // before the base class takes its own things down.
            target.reset();
            PolledUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        void tick() override { runHeartbeatTick (*manager, *polling, *configuration); }

        void perform (int commandId)
        {
            // Calls the target directly, without a command manager in between, so the command has
            // done its immediate part when this returns.
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target->perform (info);
        }

        uint16_t gridBlock (int cell) const { return manager->getPresetBlockList().getCell (cell).blockId; }

        // The result of getBlockState is not passed on. SetUp therefore looks at getNumChannels()
        // > 0 to tell that a state has really arrived.
        BlockStateRecord stateOf (uint32_t blockId) const
        {
            BlockStateRecord state;
            manager->getBlockState (blockId, state);
            return state;
        }

        // Reads the unit's own grid, whereas gridBlock reads the editor's copy, which follows only
        // as ticks are run.
        SimulatedUnitState::GridCell onUnit (int cell) { return unit->getState().getCurrentGrid()[(size_t) cell]; }

        uint8_t savedModel = 0;
        OstraEffectManager effects;
        FakePages pages;
        RecordingDialogService dialogs;
        // Declared after dialogs, so the replacement ends before the service it points to is
        // destroyed.
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::unique_ptr<CorvaCommandTarget> target;
    };
} // namespace

TEST_F (BlockCommands, aBlockCopiedAndPastedOntoAnEmptyCellLandsInANewBlockWithTheSameValues)
{
    auto& state = unit->getState();
    auto values = SimulatedBlockData::getBlockValues (state, amp1);
    ASSERT_FALSE (values.empty());

    // Gives neighbouring values different numbers: 11, 48, 85 and so on, wrapping at 4096 (index
    // 110 gives 4081, index 111 gives 22). A shifted or partly pasted block would not compare
    // equal.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (uint16_t) ((i * 37 + 11) % 4096);

    SimulatedBlockData::setBlockValues (state, amp1, values);

    pages.select (1, 1, amp1);
    perform (1201);
    // A non-zero effect type marks a filled clipboard, so this wait ends with the copied data in
    // hand.
    ASSERT_TRUE (settle ([this] { return manager->getBlockClipboard().effectType != 0; }));
    EXPECT_EQ (manager->getBlockClipboard().blockId, amp1);

    // An empty cell has no type: a new amplifier is inserted there and the clipboard pasted into it.
    pages.select (3, 5, 0);
    perform (1202);
    ASSERT_TRUE (settle ([this] { return gridBlock (5 * 6 + 3) != 0; }));

    const auto newBlock = (int) onUnit (5 * 6 + 3).blockId;
    EXPECT_NE (newBlock, amp1);
    // The id must differ while the type agrees: the paste made a second amplifier and did not move
    // the first.
    EXPECT_EQ (layoutTypeOfBlockId ((uint32_t) newBlock), layoutTypeOfBlockId (amp1));
    EXPECT_EQ (SimulatedBlockData::getBlockValues (state, newBlock), values);
    EXPECT_TRUE (pages.log.contains ("select cell 3,5"));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (BlockCommands, aCutWhileACopyOfAnotherBlockWaitsDeletesNothing)
{
    pages.select (4, 0, reverb1);
    perform (1201); // waits in the queue: no tick yet

    pages.select (1, 1, amp1);
    perform (1200);

    // Checked before any tick: the cut must decide against deleting when it is performed, not
    // later.
    EXPECT_FALSE (pages.log.contains ("delete"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (onUnit (ampCell).blockId, amp1);
    EXPECT_EQ (manager->getBlockClipboard().blockId, reverb1);

    // With nothing waiting the cut copies the block and deletes it.
    perform (1200);
    EXPECT_TRUE (pages.log.contains ("delete"));
    ASSERT_TRUE (settle());
    EXPECT_EQ (manager->getBlockClipboard().blockId, amp1);
}

TEST_F (BlockCommands, aPasteWhileAnotherPasteWaitsInsertsNoEmptyBlock)
{
    pages.select (1, 1, amp1);
    perform (1201);
    ASSERT_TRUE (settle ([this] { return manager->getBlockClipboard().effectType != 0; }));

    perform (1202); // onto the amplifier itself: the paste waits in the queue
    ASSERT_NE (manager->getOperation (OperationId::blockPaste).active, 0);

    pages.select (4, 0, reverb1);
    perform (1202); // another type: it would need an insert

    // No tick has run since the command, so an insert would still show as active here.
    EXPECT_EQ (manager->getOperation (OperationId::insertBlock).active, 0);
    ASSERT_TRUE (settle());

    int amplifiers = 0;

    // Counts the amplifiers in the whole grid, since a wrong insert could land in any cell. Empty
    // cells have id 0 and are left out.
    for (const auto& cell : unit->getState().getCurrentGrid())
        amplifiers += layoutTypeOfBlockId (cell.blockId) == layoutTypeOfBlockId (amp1) && cell.blockId != 0 ? 1 : 0;

    EXPECT_EQ (amplifiers, 1);
    EXPECT_EQ (onUnit (reverbCell).blockId, reverb1);
}

TEST_F (BlockCommands, aPasteOntoAnEmptyCellWhoseInsertTheUnitRefusesPastesIntoNoBlock)
{
    constexpr int reverb2 = reverb1 + 1;
    ASSERT_EQ (layoutTypeOfBlockId (reverb2), layoutTypeOfBlockId (reverb1));

    auto& state = unit->getState();
    auto values = SimulatedBlockData::getBlockValues (state, reverb1);
    ASSERT_FALSE (values.empty());

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (uint16_t) ((i * 53 + 7) % 4096);

    SimulatedBlockData::setBlockValues (state, reverb1, values);
    const auto reverb2Before = SimulatedBlockData::getBlockValues (state, reverb2);
    // If Reverb 2 already held the copied values, the later check that it is unchanged could not
    // notice a wrong paste.
    ASSERT_NE (reverb2Before, values);

    pages.select (4, 0, reverb1);
    perform (1201);
    ASSERT_TRUE (settle ([this]
                         { return manager->getBlockClipboard().effectType != 0; }));

    // The unit has no processing left for a new block: it refuses the insert (result 7).
    state.setCpuOverride (99.0f);
    // Cleared after the copy, so the counts below cover only what the paste command sends.
    unit->clearLog();
    pages.select (3, 5, 0);
    perform (1202);
    // The paste is queued together with the insert it depends on, so it is already active before
    // the unit has refused anything.
    ASSERT_NE (manager->getOperation (OperationId::blockPaste).active, 0);
    ASSERT_TRUE (settle());

    EXPECT_EQ (manager->getOperation (OperationId::insertBlock).status, (uint32_t) KelStateMachine::failed);
    EXPECT_EQ (manager->getOperation (OperationId::blockPaste).status, (uint32_t) KelStateMachine::cancelled);
    EXPECT_EQ (onUnit (5 * 6 + 3).blockId, 0);
    EXPECT_EQ (SimulatedBlockData::getBlockValues (state, reverb2), reverb2Before);
    EXPECT_EQ (SimulatedBlockData::getBlockValues (state, reverb1), values);

    // Not a value of any block went to the unit.
    for (const auto function : { SysExCodec::functionListHeader, SysExCodec::functionListData, SysExCodec::functionListEnd })
        EXPECT_EQ (unit->countReceived (function), 0) << (int) function;

    // The player is told that the insert was refused and that the paste was therefore not done.
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.contains ("error 7")) << dialogs.asyncMessageBoxes[0].text;
    EXPECT_TRUE (dialogs.asyncMessageBoxes[1].text.contains ("\"Block Paste\" was not done")) << dialogs.asyncMessageBoxes[1].text;
}

TEST_F (BlockCommands, theChannelClipboardCarriesOneChannelToTheCurrentChannelOfABlock)
{
    auto& state = unit->getState();
    const auto shape = SimulatedBlockData::getBlockShape (reverb1);
    // The shape is the number of channels, then the values per channel. Channel C is used below,
    // so at least three channels are needed.
    ASSERT_GE (shape.first, 3);
    auto values = SimulatedBlockData::getBlockValues (state, reverb1);

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (uint16_t) (i < (size_t) shape.second ? 100 + i : 7); // channel A distinct, the rest 7

    SimulatedBlockData::setBlockValues (state, reverb1, values);
    const auto channelOf = [&] (int channel)
    {
        const auto all = SimulatedBlockData::getBlockValues (state, reverb1);
        // Values lie channel after channel: with 20 per channel, channel 2 would be values 40 to
        // 59.
        return std::vector<uint16_t> (all.begin() + channel * shape.second, all.begin() + (channel + 1) * shape.second);
    };

    pages.select (4, 0, reverb1);
    perform (2509);
    ASSERT_TRUE (settle ([this] { return manager->getChannelClipboard().effectType != 0; }));

    // The reverb goes to channel C on the unit; the paste lands there.
    state.setBlockState (reverb1, { false, 2 });
    // The editor learns of the switch only by polling, so the paste waits until its model shows
    // channel C too.
    ASSERT_TRUE (tickUntil ([this] { return stateOf (reverb1).getChannel() == 2; }));

    perform (2510);
    ASSERT_TRUE (settle());
    EXPECT_EQ (channelOf (2), channelOf (0));
    // Channel B still holds its sevens, which shows that the paste did not spread to other
    // channels.
    EXPECT_NE (channelOf (1), channelOf (0));

    // Onto another type the paste is refused with the mismatch warning.
    pages.select (1, 1, amp1);
    perform (2510);
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].text,
               "Unable to complete Paste the channel clipboard.\nThe clipboard does not match the selected block type.");
    EXPECT_EQ (manager->getOperation (OperationId::channelPaste).active, 0);
}

TEST_F (BlockCommands, copyingTheCurrentSceneToAllGivesEverySceneItsStates)
{
    auto& state = unit->getState();
    // Scene 0 gets a bypassed amplifier on channel B; both parts of that state must turn up in
    // scenes 1 to 7.
    state.setBlockStateInScene (amp1, 0, { true, 1 });
    ASSERT_TRUE (tickUntil ([this] { return stateOf (amp1).getChannel() == 1; }));

    perform (2488);
    ASSERT_TRUE (settle());

    for (int scene = 1; scene < 8; ++scene)
    {
        const auto inScene = state.getBlockStateInScene (amp1, scene);
        EXPECT_TRUE (inScene.bypassed) << scene;
        EXPECT_EQ (inScene.channel, 1) << scene;
    }
}

TEST_F (BlockCommands, nextChannelWrapsToTheFirstChannel)
{
    auto& state = unit->getState();
    const auto channels = (int) stateOf (amp1).getNumChannels();
    // With a single channel the last would also be the first, and the wrap would prove nothing.
    ASSERT_GT (channels, 1);
    // Starts on the last channel: with four channels that is 3, and the command must lead to 0,
    // not 4.
    state.setBlockState (amp1, { false, channels - 1 });
    ASSERT_TRUE (tickUntil ([this, channels] { return (int) stateOf (amp1).getChannel() == channels - 1; }));

    pages.select (1, 1, amp1);
    perform (1207);
    ASSERT_TRUE (settle());
    EXPECT_EQ (state.getBlockState (amp1).channel, 0);
}
