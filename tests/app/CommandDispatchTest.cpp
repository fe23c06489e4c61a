/*
 * Performs application commands by number on a CorvaCommandTarget and checks what each one leads
 * to: an operation in the model's queue with its arguments filled in, a line in the fake pages'
 * log, or a recorded message box. The fixture puts four blocks on the grid, selects one and copies
 * the device information; the tests then read the shared model, pages and dialogs directly. No
 * unit runs the queued operations, so a test that loops over queueing commands has to end and
 * remove them itself. The later tests cover the ready flag, preset counts, settings and manager
 * tabs.
 */
#include "app/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
    constexpr int amp1 = 58, reverb1 = 66, mixer1 = 126, shunt = 1024;

    /** The command target over a device model without a unit, fake pages and a recording dialog service. */
    class CommandDispatch : public CommandTargetFixture
    {
    protected:
        // The last argument of setGrid() is the current scene, 3, which the scene copies and swaps
        // below carry in the low half of their argument. The selected cell holds amp1, so commands
        // that act on the selection must report block 58.
        CommandDispatch()
        {
            model.fillBlockAvailability();
            model.setGrid ({ { 7, amp1 }, { 4, reverb1 }, { 12, shunt }, { 13, mixer1 } }, 3);
            pages.select (1, 1, amp1);
            target.setPageActions (&pages);
            target.copyDeviceInformation();
        }

        // Calls the target directly instead of through a command manager, so neither the key
        // mappings nor a command's enabled state has a say.
        void perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target.perform (info);
        }

        // A reference to the live queue, so its size changes as operations are added and removed.
        const juce::Array<PresetStateMachine*>& queue() const { return model.getOperationQueue(); }

        // Reads the operation's own active flag rather than searching the queue.
        bool isQueued (OperationId id) { return model.getOperation (id).active != 0; }

        // Built after the inherited model, pages and dialogs that its services come from, and
        // destroyed before them.
        CorvaCommandTarget target { fakeServices() };
    };

    struct DispatchCase
    {
        // The low 16 bits are the command; the bits above hold its argument where it takes one,
        // such as 37 in (37 << 16) | 2000.
        int command;
        // Empty for a command that acts on the pages and queues nothing. It decides which of the
        // two fields below is read.
        std::optional<OperationId> queued;
        // Empty in rows without an operation, where calling it would throw std::bad_function_call.
        std::function<bool (const PresetStateMachine&)> arguments;
        const char* pageAction;
    };

    // For rows where reaching the right operation is the whole check.
    const auto any = [] (const PresetStateMachine&) { return true; };
} // namespace

// A packed jobArgument keeps the block or the current scene in its low half and the rest above it.
// Copying from scene 3 carries a mask of target scenes there: 0x10 is scene 4, 0xFF all eight,
// 0xF0 scenes 4 to 7. Swapping carries the other scene's index instead, 5 for command 1608.
TEST_F (CommandDispatch, everyCommandReachesItsOperationWithItsArgumentsOrItsPageAction)
{
    using Op = OperationId;
    // The copyChannel rows fit six ids per source channel, counted from 2414, with the source left
    // out of its own targets: 2434 is 3 * 6 + 2 further on, giving source 3 and target 2, while
    // 2414 itself is source 0 and target 1. The move packs three values above its id: 0x5307 holds
    // cell 7 in its low byte, loopCount 3 in the next four bits and number 5 in the top four. The
    // setChannel row needs 1ull, since its channel sits in the upper 32 bits.
    const DispatchCase cases[] = {
        { 1201, Op::blockCopy, [] (auto& o) { return o.blockId == 58; }, nullptr },
        { 1208, Op::resetBlock, [] (auto& o) { return o.blockId == 58; }, nullptr },
        { 1206, Op::bypassBlock, [] (auto& o) { return o.blockId == 58 && o.number == 2; }, nullptr },
        { 1214, Op::setBypassInAllScenes, [] (auto& o) { return o.jobArgument == 65536u + 58; }, nullptr },
        { 1215, Op::setBypassInAllScenes, [] (auto& o) { return o.jobArgument == 58; }, nullptr },
        { 1611, Op::bypassAllBlocks, [] (auto& o) { return o.jobArgument == 1; }, nullptr },
        { 1112, Op::changeScene, [] (auto& o) { return o.number == 3; }, nullptr },
        { (0x5307 << 16) | 2001, Op::moveBlock, [] (auto& o) { return o.gridPosition == 7 && o.loopCount == 3 && o.number == 5; }, nullptr },
        { 2484, Op::copyScene, [] (auto& o) { return o.jobArgument == ((0x10u << 16) | 3); }, nullptr },
        { 2488, Op::copyScene, [] (auto& o) { return o.jobArgument == ((0xFFu << 16) | 3); }, nullptr },
        { 2489, Op::copyScene, [] (auto& o) { return o.jobArgument == ((0xF0u << 16) | 3); }, nullptr },
        { 1608, Op::swapScenes, [] (auto& o) { return o.jobArgument == ((5u << 16) | 3); }, nullptr },
        { 2409, Op::setChannel, [] (auto& o) { return o.channelChanges.size() == 1 && o.channelChanges[0] == ((1ull << 32) | 58); }, nullptr },
        { 2491, Op::setChannelInAllScenes, [] (auto& o) { return o.jobArgument == (1u << 16) + 58; }, nullptr },
        { 2414, Op::copyChannel, [] (auto& o) { return o.copyBlock == 58 && o.copyFirst == 0 && o.copySecond == 1; }, nullptr },
        { 2420, Op::copyChannel, [] (auto& o) { return o.copyFirst == 1 && o.copySecond == 0; }, nullptr },
        { 2434, Op::copyChannel, [] (auto& o) { return o.copyFirst == 3 && o.copySecond == 2; }, nullptr },
        { 2448, Op::copyChannel, [] (auto& o) { return o.copyFirst == 5 && o.copySecond == 4; }, nullptr },
        { 2509, Op::channelCopy, [] (auto& o) { return o.blockId == 58 && o.channel == 0; }, nullptr },
        { 2511, Op::channelCopyToAll, [] (auto& o) { return o.jobArgument == 58; }, nullptr },
        { 1405, Op::queryAllParamDefinitions, [] (auto& o) { return o.jobArgument == 0xFFFFFFFFu; }, nullptr },
        { 1705, Op::libraryLoad, any, nullptr },
        { 1100, Op::clearPreset, any, nullptr },
        { 1000, Op::fileSnapshot, [] (auto& o) { return o.dumpBank == 0x7F && o.dumpSlot == 0x7F; }, nullptr },
        { 1002, Op::fileExportToSysex, [] (auto& o) { return o.dumpBank == 0x7F && o.dumpSlot == 0x7F; }, nullptr },
        { 1004, Op::fileExportToTemplates, any, nullptr },
        { 1005, Op::exportPresetBundle, any, nullptr },
        { (37 << 16) | 2000, std::nullopt, nullptr, "insert 37" },
        { 1203, std::nullopt, nullptr, "delete" },
        { 1205, std::nullopt, nullptr, "disconnect" },
        { 1218, std::nullopt, nullptr, "next page" },
        { 1219, std::nullopt, nullptr, "previous page" },
        { 1401, std::nullopt, nullptr, "full screen" },
        { 1404, std::nullopt, nullptr, "pause" },
        { 1407, std::nullopt, nullptr, "reopen output" },
        { 1701, std::nullopt, nullptr, "save to library 1" },
        { 1704, std::nullopt, nullptr, "library action 2" },
        { 2301, std::nullopt, nullptr, "about" },
        { 2512, std::nullopt, nullptr, "block info" },
        { 2520, std::nullopt, nullptr, "perform 4 preset" },
        { 2535, std::nullopt, nullptr, "perform 9 global" },
        { 2536, std::nullopt, nullptr, "hide popups" },
        { 1122, std::nullopt, nullptr, "edit field 0" },
        { 2401, std::nullopt, nullptr, "edit field 3" },
    };

    for (const auto& c : cases)
    {
        // Masks off the argument, so a failure names the plain command, 2000 rather than (37 <<
        // 16) | 2000.
        SCOPED_TRACE (c.command & 0xFFFF);
        pages.log.clear();

        perform (c.command);

        if (c.queued.has_value())
        {
            // Fatal, because getFirst() on an empty queue gives a null pointer and the checks
            // below would tell nothing useful.
            ASSERT_EQ (queue().size(), 1);
            EXPECT_EQ (queue().getFirst(), &model.getOperation (*c.queued));
            EXPECT_TRUE (c.arguments (model.getOperation (*c.queued)));
        }
        else
        {
            EXPECT_TRUE (queue().isEmpty());
            EXPECT_TRUE (pages.log.contains (c.pageAction)) << pages.log.joinIntoString ("; ");
        }

        // A command without a handler shows its notice here, so an empty list rules that out.
        EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());

        // An operation left waiting would spoil the next row's count, and a repeated one, as in
        // the three copyScene rows, would keep its old arguments. Each is marked done first and
        // then taken from the front, because removing inside a range loop would change the array
        // being walked.
        for (auto* operation : queue())
            operation->setStatus (KelStateMachine::done);

        while (! queue().isEmpty())
            model.removeEndedOperation (queue().getFirst());
    }
}

// The model gives one object per operation id, so a second request could overwrite arguments that
// still wait. The mask for scene 4 from 2484 has to survive the request of 2481, leaving 0x100003.
TEST_F (CommandDispatch, aCommandGivenAgainWhileItsOperationWaitsKeepsTheFirstArguments)
{
    perform (2484);
    perform (2481);

    ASSERT_EQ (queue().size(), 1);
    EXPECT_EQ (model.getOperation (OperationId::copyScene).jobArgument, (0x10u << 16) | 3);
}

TEST_F (CommandDispatch, idsWithoutAHandlerShowComingSoonTitledWithTheCommandsName)
{
    struct Case
    {
        int command;
        juce::String title;
    };

    // 2419 lies between 2414 and 2420, which both copy channels, and still has to end in the
    // notice rather than in a copy.
    const Case cases[] = { { 9999, "" }, { 2419, "" }, { 999, "" }, { 2551, "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        // Cleared so that index 0 below is the box of this row.
        dialogs.asyncMessageBoxes.clear();
        perform (c.command);

        ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, "Coming soon.");
        EXPECT_EQ (dialogs.asyncMessageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);

        if (c.title.isNotEmpty())
            EXPECT_TRUE (dialogs.asyncMessageBoxes[0].title.startsWith (c.title)) << dialogs.asyncMessageBoxes[0].title;
        else
            EXPECT_TRUE (dialogs.asyncMessageBoxes[0].title.isEmpty());

        EXPECT_TRUE (queue().isEmpty());
    }

    // The Tuner has a handler now: its page, which this version lacks, is named in one sentence.
    dialogs.asyncMessageBoxes.clear();
    // The tuner's notice arrives in messageBoxes, a separate record from the asyncMessageBoxes
    // read above.
    dialogs.messageBoxes.clear();
    perform (1301);
    ASSERT_FALSE (dialogs.messageBoxes.empty());
    EXPECT_EQ (dialogs.messageBoxes.back().text, "The tuner is not available in this version of Ostra-Edit.");
    EXPECT_TRUE (queue().isEmpty());
}

TEST_F (CommandDispatch, sceneSwapsFollowTheModelAndItsFirmware)
{
    struct Case
    {
        uint8_t model;
        uint32_t major, minor;
        const char* notice; // nullptr: swapped
        // Kept apart from the notice, since model 5 neither swaps nor shows anything.
        bool swapped;
    };

    // The major number decides before the minor: 2.00 passes the 1.07 limit of model 17 although
    // its minor is lower, and 7.99 fails the 8.00 limit of model 16 although its minor is higher.
    const Case cases[] = {
        { 18, 12, 0, nullptr, true },
        { 17, 1, 6, "Scene swapping is available in firmware 1.07 or greater.", false },
        { 17, 1, 7, nullptr, true },
        { 17, 2, 0, nullptr, true },
        { 16, 7, 99, "Scene swapping is available in firmware 8.00 or greater.", false },
        { 16, 8, 0, nullptr, true },
        { 5, 20, 0, nullptr, false },
    };

    for (const auto& c : cases)
    {
        // The cast keeps a uint8_t from being printed as a character.
        SCOPED_TRACE ((int) c.model);
        model.setModel (c.model);
        model.setFirmware (c.major, c.minor);
        dialogs.asyncMessageBoxes.clear();

        // The test makes no copyDeviceInformation() call after changing the model, so the outcome
        // must not depend on one.
        perform (1603);

        EXPECT_EQ (isQueued (OperationId::swapScenes), c.swapped);

        if (c.notice != nullptr)
        {
            ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, c.notice);
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Ostra-Edit");
            EXPECT_EQ (dialogs.asyncMessageBoxes[0].icon, juce::MessageBoxIconType::NoIcon);
        }
        else
        {
            EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());
        }

        // Runs for rows that queued nothing as well. A swap left active would satisfy isQueued()
        // in a later row that expects none.
        model.getOperation (OperationId::swapScenes).setStatus (KelStateMachine::done);
        model.removeEndedOperation (&model.getOperation (OperationId::swapScenes));
    }
}

// The mask covers the scenes after the current one. From scene 7 it would be empty, so nothing is
// queued; from scene 0 it is 0xFE, scenes 1 to 7.
TEST_F (CommandDispatch, copyToEndFromTheLastSceneQueuesNothing)
{
    model.setGrid ({ { 7, amp1 } }, 7);
    perform (2489);
    EXPECT_TRUE (queue().isEmpty());

    model.setGrid ({ { 7, amp1 } }, 0);
    perform (2489);
    EXPECT_EQ (model.getOperation (OperationId::copyScene).jobArgument, (0xFEu << 16) | 0);
}

TEST_F (CommandDispatch, theReadyFlagFollowsTheStartsAndEndsOfTheOperationsThatHoldCommandsBack)
{
    struct Case
    {
        uint32_t code;
        // Equal values mean that the event must leave the flag alone. deviceInUse appears with
        // both, so it may neither raise nor clear it. communicationTimeOut raises it, so commands
        // come back even when an operation's own end event does not arrive.
        bool before, after;
    };

    // The reads behind the grid at the start and the read of every preset's name (which stops for
    // the player's operations) hold nothing back.
    const Case cases[] = {
        { DeviceEvent::queryDeviceVersionBegin, true, false },
        { DeviceEvent::initializationBegin, true, true },
        { DeviceEvent::refreshPresetNamesBegin, true, true },
        { DeviceEvent::pastePresetBegin, true, false },
        { DeviceEvent::importUserCabBegin, true, false },
        { DeviceEvent::listPresetAndSceneNamesBegin, true, false },
        { DeviceEvent::communicationTimeOut, false, true },
        { DeviceEvent::queryDeviceVersionEnd, false, true },
        { DeviceEvent::initializationEnd, false, true },
        { DeviceEvent::queryAllParamDefinitionsEnd, false, true },
        { DeviceEvent::refreshPresetNamesEnd, false, true },
        { DeviceEvent::refreshCabinetNamesEnd, false, true },
        { DeviceEvent::pastePresetEnd, false, true },
        { DeviceEvent::batchSetParameterEnd, false, true },
        { DeviceEvent::listPresetAndSceneNamesEnd, false, true },
        { DeviceEvent::deviceInUse, false, false },
        { DeviceEvent::deviceInUse, true, true },
        { DeviceEvent::setSceneNameEnd, false, false },
        { DeviceEvent::bypassBlockBegin, true, true },
        { DeviceEvent::blockPasteBegin, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        target.setReady (c.before);
        // The event takes the listener path: it is posted, then delivered while the target is
        // registered, instead of being passed straight to handleDeviceEvent().
        model.postEvent (c.code, 1, 0);
        model.addChangeListener (&target);
        model.deliverPendingEvent();
        model.removeChangeListener (&target);
        EXPECT_EQ (target.isReady(), c.after);
    }
}

TEST_F (CommandDispatch, theVersionEventCopiesTheDeviceInformation)
{
    // Set before the event, because the copy is taken when the event is handled. The copy made by
    // the fixture is older than these values.
    model.setFirmware (1, 9);
    model.setModel (17);
    target.handleDeviceEvent (DeviceEvent::queryDeviceVersionEnd);

    EXPECT_TRUE (target.getDeviceInfoCopy().valid);
    EXPECT_EQ (target.getDeviceInfoCopy().model, 17);
    EXPECT_EQ (target.getDeviceInfoCopy().firmwareMinor, 9u);
    EXPECT_EQ (CorvaCommandTarget::getModelPresetCount (target.getDeviceInfoCopy()), 512u);
}

TEST_F (CommandDispatch, presetCountsOfTheModels)
{
    struct Case
    {
        uint8_t model;
        uint32_t major, minor, reported, count;
    };

    // Model 6 goes from 512 to 768 presets at firmware 15.04. The count reported by the unit comes
    // back unchanged for model 20 (300) and model 16 (1024), but model 16 falls back to 512 when 0
    // is reported, and model 18 stays at 512 even when told 9.
    const Case cases[] = {
        { 3, 0, 0, 0, 384 },   { 5, 0, 0, 0, 128 },    { 10, 0, 0, 0, 128 }, { 6, 15, 3, 0, 512 },  { 6, 15, 4, 0, 768 },
        { 7, 16, 0, 0, 768 },  { 8, 0, 0, 0, 512 },    { 18, 0, 0, 9, 512 }, { 16, 0, 0, 0, 512 },  { 16, 0, 0, 1024, 1024 },
        { 20, 0, 0, 300, 300 },
    };

    for (const auto& c : cases)
    {
        CorvaCommandTarget::DeviceInfoCopy info;
        info.model = c.model;
        info.firmwareMajor = c.major;
        info.firmwareMinor = c.minor;
        info.presetCount = c.reported;
        EXPECT_EQ (CorvaCommandTarget::getModelPresetCount (info), c.count) << (int) c.model;
    }
}

TEST_F (CommandDispatch, theSettingsCommandsSetTheirModes)
{
    // All three run before the checks, so a command that wrote into another's setting would show.
    perform (2226);
    perform (2228);
    perform (2234);

    EXPECT_EQ (configuration.irProcessingMode, 2);
    EXPECT_EQ (configuration.irOutputFormat, 1);
    EXPECT_EQ (configuration.wavImportFormat, 3);
}

TEST_F (CommandDispatch, theManagerTabsQueueTheirRefreshAndRememberWhatToOpen)
{
    // The pending value is one above the tab's index, 2 for tab 1, which leaves 0 to mean that
    // nothing waits to be opened.
    target.managerTabChanged (1);
    EXPECT_EQ (target.getPendingManagerTab(), 2);
    EXPECT_EQ (model.getOperation (OperationId::refreshCabinetNames).jobArgument, 0xFFFFFFFFu);

    target.managerTabChanged (3);
    EXPECT_TRUE (isQueued (OperationId::libraryLoad));

    target.managerWindowClosed();
    EXPECT_EQ (target.getPendingManagerTab(), 0);
}
