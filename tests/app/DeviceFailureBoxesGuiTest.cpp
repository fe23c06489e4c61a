/*
 * Puts a block with id 58 on the simulated unit's grid, makes the unit refuse the request that
 * deletes it, and then deletes it through the grid page, so that the refusal runs through the
 * device manager's queue to a dialog. The outcome is read from three sides: the messages the unit
 * received, the boxes a replaced dialog service recorded, and the state of the operation and its
 * cell. Dialogs and preset must be in place before the application starts, and the fault is set
 * only when the start-up operations have left the queue.
 */
#include "ApplicationTestSupport.h"

#include "comm/ParamCodec.h"
#include "device/OstraDeviceManager.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedUnitState.h"

// What the player sees when the unit refuses a step: one box, shown without waiting, while the
// heartbeat goes on; the editor as the program entry builds it, against the simulated unit.

namespace
{
    /** Counts the boxes shown through the call that once waited for the player. */
    class WaitingDialogs : public RecordingDialogService
    {
    public:
        // Still records the box through the base class, and counts it separately, so the test can
        // tell this call from the one that fills asyncMessageBoxes.
        void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                             std::function<void()> onDismissed) override
        {
            RecordingDialogService::showMessageBox (icon, title, text, std::move (onDismissed));
            ++waitingBoxes;
        }

        int waitingBoxes = 0;
    };
} // namespace

TEST_F (ApplicationFixture, aStepTheUnitRefusesShowsOneBoxThatDoesNotHoldTheHeartbeat)
{
    WaitingDialogs waiting;
    // Declared after the service it is given, so it is destroyed first and never outlives it.
    DialogService::ScopedReplacement replacement { waiting };

    SimulatedUnitState::Preset preset;
    preset.name = "Refusals";
    // Index 1 * 6 + 1 = 7 is the cell the grid page addresses as getCell (1, 1).
    preset.grid[(size_t) (1 * 6 + 1)] = { 58, 0 };
    unit->getState().setCurrentContents (preset);

    start (shippedEditorSkin());
    auto* grid = dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid));
    ASSERT_NE (grid, nullptr);
    // An empty queue matters as much as the connection: reads left over from the start would
    // otherwise mix with the delete under test.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          return application->getMainWindow()->isConnectedToUnit()
                                                 && services().getDeviceManager()->getOperationQueue().isEmpty()
                                                 && grid->getCell (1, 1) != nullptr && grid->getCell (1, 1)->getBlockId() == 58;
                                      },
                                      60000));

    ASSERT_TRUE (unit->applyFaultCommand ("target id=" + juce::String ((int) ParamCodec::requestBlockDelete)).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("refuse 20").startsWith ("ok"));
    // Drops the start-up traffic, so the count of delete requests below covers only what follows.
    unit->clearLog();

    grid->selectCellWithBlockId (58, false);
    ASSERT_TRUE (grid->deleteSelectedBlock());

    auto& deleteBlock = services().getDeviceManager()->getOperation (OperationId::deleteBlock);
    // Waits for both, as the operation may end on an earlier turn of the loop than the one that
    // shows its box.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return deleteBlock.active == 0 && ! waiting.asyncMessageBoxes.empty(); },
                                      60000));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return grid->getCell (1, 1)->isEnabled(); },
                                      30000));

    int deletes = 0;

    // Messages that do not parse are passed over. A count of 1 shows that the refused request was
    // not sent a second time.
    for (const auto& message : unit->getReceivedMessages())
        if (ParamMessageHalf half; ParamCodec::parse (message, half) && half.requestId == (uint32_t) ParamCodec::requestBlockDelete)
            ++deletes;

    EXPECT_EQ (deletes, 1);
    EXPECT_EQ (waiting.waitingBoxes, 0);
    EXPECT_EQ (waiting.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (deleteBlock.status, (uint32_t) KelStateMachine::failed);
    EXPECT_TRUE (grid->getCell (1, 1)->isEnabled());
    // Compares with the unit's own grid rather than with 58, so the page has to agree with
    // whatever the unit holds after the refusal.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return grid->getCell (1, 1)->getBlockId() == unit->getState().getCurrentGrid()[(size_t) (1 * 6 + 1)].blockId; },
                                      30000));
}
