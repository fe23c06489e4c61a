#include "pages/GridTestSupport.h"

#include "device/PolledUnitFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Cell = SimulatedUnitState::GridCell;

    /**
        The grid page in a real window over the real engine, the device manager and its polling
        thread talking to the simulated unit. tick() is what the main window's heartbeat does: run the
        head operation, deliver the events, copy what the polling read into the model, refresh the page.
    */
    class GridWithSimulatedUnit : public PolledUnitFixture<>,
                                  protected GridHarness
    {
    protected:
        GridWithSimulatedUnit() : PolledUnitFixture (41) {}

        void SetUp() override
        {
            PolledUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            // Row 1: Amp 1 (58) feeding Cab 1 (62); Reverb 1 (66) alone at row 4, column 0.
            auto preset = ampIntoCabPreset ("Grid Test");
            preset.grid[(size_t) (0 * 6 + 4)] = { 66, 0 };
            unit->getState().setCurrentContents (preset);

            makeDeviceModel ("grid.settings");
            ASSERT_NO_FATAL_FAILURE (startPolling());

            ASSERT_TRUE (parts.skinLoaded);
            commands.manager = manager.get();
            page = parts.makePage (manager.get(), &commands);
            page->setConnected (true);
            window = std::make_unique<GridWindow> (*page);

            ASSERT_TRUE (tickUntil ([this] { return cell (1, 2).getBlockId() == 62 && page->getCables().size() == 1; }));
        }

        void TearDown() override
        {
            releasePage();
            PolledUnitFixture::TearDown();
        }

        void tick() override
        {
            runHeartbeatTick (*manager, *polling, *configuration);
            page->refreshTick();
        }

        /**
            The page's half of the heartbeat alone, with polling going on as a read queued before an
            operation began goes on: the model takes the polled grid but no answer, and runs no
            step of its operation, which therefore neither advances nor ends.
        */
        void tickPageWhilePolling()
        {
            configuration->blockListPeriodMs = 40;
            configuration->blockStatePeriodMs = 80;
            takePolledResults (*manager, *polling);
            page->refreshTick();
        }

        Cell onUnit (int row, int column) { return unit->getState().getCurrentGrid()[(size_t) (column * 6 + row)]; }

        /** Whether every tile shows the block the unit holds in its cell. */
        bool gridShowsTheUnits()
        {
            for (int row = 0; row < 6; ++row)
                for (int column = 0; column < 14; ++column)
                    if (cell (row, column).getBlockId() != onUnit (row, column).blockId)
                        return false;

            return true;
        }
    };
} // namespace

TEST_F (GridWithSimulatedUnit, insertConnectMoveARowAndDeleteChangeTheUnit)
{
    // Insert Delay 1 (70) at row 1, column 3.
    window->click (cell (1, 3));
    page->insertBlockAtSelection (70);
    ASSERT_TRUE (settle ([this] { return cell (1, 3).getBlockId() == 70; }));
    EXPECT_EQ (onUnit (1, 3).blockId, 70);
    EXPECT_TRUE (cell (1, 3).getToggleState()); // selected again after the rebuild

    // Connect the cab's output to the delay's input: both hold blocks, so no shunt.
    window->click (*page->getJack (1, 2, false));
    window->click (*page->getJack (1, 3, true));
    ASSERT_TRUE (settle ([this] { return page->getCables().size() == 2; }));
    EXPECT_EQ (onUnit (1, 3).inputMask, 1 << 1);

    // Connect the delay along row 1 to column 6: shunts fill columns 4 to 6 on the unit.
    window->click (*page->getJack (1, 3, false));
    window->click (*page->getJack (1, 6, true));
    ASSERT_TRUE (settle ([this] { return page->getCables().size() == 5; }));
    EXPECT_EQ (onUnit (1, 4), (Cell { 1024, 1 << 1 }));
    EXPECT_EQ (onUnit (1, 5), (Cell { 1025, 1 << 1 }));
    EXPECT_EQ (onUnit (1, 6), (Cell { 1026, 1 << 1 }));
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    // Move row 1 down to row 3 with its handle: the command queues "Move Block".
    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (1)), window->centreOf (*rows->getHandle (3)));
    ASSERT_EQ (commands.performed.size(), 1u);
    EXPECT_EQ (commands.performed[0], (0x7201 << 16) | GridUnitContent::moveCommand);
    ASSERT_TRUE (settle ([this] { return cell (3, 1).getBlockId() == 58; }));
    EXPECT_EQ (onUnit (3, 1).blockId, 58);
    EXPECT_EQ (onUnit (3, 3), (Cell { 70, 1 << 3 }));
    EXPECT_EQ (onUnit (1, 1).blockId, 0);
    EXPECT_EQ (page->getSelectedBlockId(), 70); // the block selected before the move

    // Delete the amp with Backspace.
    window->click (cell (3, 1));
    EXPECT_TRUE (window->press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_TRUE (settle ([this] { return cell (3, 1).getBlockId() == 0; }));
    EXPECT_EQ (onUnit (3, 1).blockId, 0);
    EXPECT_TRUE (cell (3, 1).getToggleState());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

/**
    How many steps of a row move the unit has taken when its grid reaches the page: the page sees
    the grid half moved between the two steps, or moved before the device model has taken the
    last step's answer.
*/
class GridRowMoveAnswerOrder : public GridWithSimulatedUnit,
                               public testing::WithParamInterface<int>
{
};

TEST_P (GridRowMoveAnswerOrder, theBlockSelectedBeforeARowMoveStaysSelectedWhenTheGridComesBeforeTheAnswer)
{
    const int stepsTaken = GetParam();
    const auto moveRequest = (uint32_t) ParamCodec::requestBlockMove;
    const auto movesReceived = [&]
    { return (int) receivedRequests (moveRequest).size(); };

    window->click (cell (1, 2));
    ASSERT_EQ (page->getSelectedBlockId(), 62);

    // Row 1 down to row 3 takes two steps, each moving it one row.
    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (1)), window->centreOf (*rows->getHandle (3)));
    ASSERT_EQ (commands.performed.size(), 1u);

    // The heartbeat runs until the unit has received that many steps; from then on only its page
    // half runs, with polling going on: the unit's grid reaches the page while the device model
    // has not taken the last answer, so the move has not ended.
    const int rowShown = 1 + stepsTaken;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (movesReceived() < stepsTaken)
                                              tick();
                                          else
                                              tickPageWhilePolling();

                                          // The move's preview shows the row moved too, but without its cable.
                                          return movesReceived() == stepsTaken && cell (rowShown, 2).getBlockId() == 62
                                              && page->getCables().size() == 1; },
                                      waitMs));
    EXPECT_NE (manager->getOperation (OperationId::moveBlock).active, 0);
    EXPECT_EQ (page->getSelectedBlockId(), 62);

    ASSERT_TRUE (settle ([this]
                         { return cell (3, 2).getBlockId() == 62 && gridShowsTheUnits(); }));
    EXPECT_EQ (manager->getOperation (OperationId::moveBlock).status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (movesReceived(), 2);
    EXPECT_EQ (onUnit (3, 2).blockId, 62);
    EXPECT_TRUE (cell (3, 2).getToggleState());
    EXPECT_EQ (page->getSelectedBlockId(), 62);

    // Still selected after a few more passes of the polling over the unchanged grid.
    const auto passes = polling->getNumPollingPasses();
    ASSERT_TRUE (tickUntil ([&]
                            { return polling->getNumPollingPasses() > passes + 3; }));
    EXPECT_EQ (page->getSelectedBlockId(), 62);
}

INSTANTIATE_TEST_SUITE_P (AfterEachStep, GridRowMoveAnswerOrder, testing::Values (1, 2));

TEST_F (GridWithSimulatedUnit, aChangeOnTheUnitsFrontPanelAppearsInTheGrid)
{
    auto& state = unit->getState();

    // A block inserted and connected on the unit.
    state.setGridCell (3 * 6 + 1, { 70, 1 << 1 });
    ASSERT_TRUE (tickUntil ([this] { return cell (1, 3).getBlockId() == 70 && page->getCables().size() == 2; }));

    // Bypassed on the unit: the tile follows without a rebuild.
    state.setBlockState (70, { true, 2 });
    ASSERT_TRUE (tickUntil ([this] { return ! cell (1, 3).isEngaged(); }));
    EXPECT_EQ (cell (1, 3).getChannel(), 2u);

    // Deleted on the unit.
    state.setGridCell (3 * 6 + 1, {});
    ASSERT_TRUE (tickUntil ([this] { return cell (1, 3).getBlockId() == 0 && page->getCables().size() == 1; }));
}

TEST_F (GridWithSimulatedUnit, aDoubleClickedCableIsDisconnectedOnTheUnit)
{
    auto* cable = page->getCables()[0];
    window->doubleClickAt (window->centreOf (*cable));
    ASSERT_TRUE (settle ([this] { return page->getCables().isEmpty(); }));
    EXPECT_EQ (onUnit (1, 2).inputMask, 0);
}

TEST_F (GridWithSimulatedUnit, aDeleteTheUnitRefusesIsToldOnceWithoutWaitingAndTheGridTakesInputAgain)
{
    // The unit refuses the delete request (its error flag), whatever else it is asked.
    ASSERT_TRUE (unit->applyFaultCommand ("target id=" + juce::String ((int) ParamCodec::requestBlockDelete)).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("refuse 3").startsWith ("ok"));
    unit->clearLog();

    window->click (cell (1, 1));
    ASSERT_TRUE (page->deleteSelectedBlock());
    ASSERT_TRUE (settle ([this] { return cell (1, 1).isEnabled(); }));

    // Asked once and told once, without a box that waits inside the heartbeat.
    EXPECT_EQ (receivedRequests ((uint32_t) ParamCodec::requestBlockDelete).size(), 1u);
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.contains ("refused"));
    EXPECT_EQ (manager->getOperation (OperationId::deleteBlock).status, (uint32_t) KelStateMachine::failed);

    // The grid takes input again and shows what the unit holds.
    EXPECT_TRUE (page->getRowSelector()->isEnabled());
    EXPECT_TRUE (tickUntil ([this] { return gridShowsTheUnits(); }));
}

TEST_F (GridWithSimulatedUnit, aRowMoveTheUnitNeverAnswersLeavesTheGridTheUnitHas)
{
    // Every move request goes unanswered: the operation fails after its tries.
    ASSERT_TRUE (unit->applyFaultCommand ("target id=" + juce::String ((int) ParamCodec::requestBlockMove)).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("drop 10").startsWith ("ok"));

    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (1)), window->centreOf (*rows->getHandle (3)));
    ASSERT_EQ (commands.performed.size(), 1u);
    ASSERT_TRUE (settle());
    EXPECT_EQ (manager->getOperation (OperationId::moveBlock).status, (uint32_t) KelStateMachine::failed);

    // Amp and Cab show where the unit has them, with their cable, and the grid takes input.
    ASSERT_TRUE (tickUntil ([this] { return gridShowsTheUnits() && page->getCables().size() == 1; }));
    EXPECT_TRUE (cell (1, 1).isEnabled());
    EXPECT_TRUE (rows->isEnabled());
}

TEST_F (GridWithSimulatedUnit, aRowMoveThatChangesNothingKeepsEveryCable)
{
    // Rows 2 and 3 are empty: moving one onto the other changes nothing on the unit.
    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (2)), window->centreOf (*rows->getHandle (3)));
    ASSERT_EQ (commands.performed.size(), 1u);
    ASSERT_TRUE (settle());
    EXPECT_EQ (manager->getOperation (OperationId::moveBlock).status, (uint32_t) KelStateMachine::done);

    ASSERT_TRUE (tickUntil ([this] { return page->getCables().size() == 1; }));
    EXPECT_EQ (cell (1, 1).getBlockId(), 58);
    EXPECT_EQ (cell (1, 2).getBlockId(), 62);
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "grid-after-empty-row-move.png");
}

TEST_F (GridWithSimulatedUnit, aMovedBlocksCablesFollowItOrVanishAsTheUnitReports)
{
    // Whether every cable on the page joins two blocks, and the page shows exactly the unit's cables.
    const auto cablesAreTheUnits = [this]
    {
        int expected = 0;

        for (int column = 1; column < 14; ++column)
            for (int row = 0; row < 6; ++row)
                for (int from = 0; from < 6; ++from)
                    if ((onUnit (row, column).inputMask >> from) & 1)
                        ++expected;

        if (page->getCables().size() != expected)
            return false;

        for (const auto* cable : page->getCables())
            if (cell (cable->fromCell.row, cable->fromCell.column).getBlockId() == 0 || cell (cable->toCell.row, cable->toCell.column).getBlockId() == 0)
                return false;

        return true;
    };

    // The amp (row 1, column 1) feeds the cab (row 1, column 2). Dragged down its column to row 3,
    // it keeps feeding the cab: the cable follows it.
    window->drag (window->centreOf (cell (1, 1)), window->centreOf (cell (3, 1)));
    ASSERT_TRUE (settle ([this]
                         { return cell (3, 1).getBlockId() == 58 && cell (1, 1).getBlockId() == 0; }));
    ASSERT_TRUE (tickUntil ([&]
                            { return gridShowsTheUnits() && cablesAreTheUnits(); }));
    EXPECT_EQ (onUnit (1, 2).inputMask, 1 << 3);
    ASSERT_EQ (page->getCables().size(), 1);
    EXPECT_EQ (page->getCables()[0]->fromCell.row, 3);
    EXPECT_EQ (page->getCables()[0]->fromCell.column, 1);
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "grid-block-moved-down-its-column.png");

    // Dragged along its row into column 0, it no longer sits beside the cab: the cable vanishes,
    // and none is left drawn from the cell it left.
    window->drag (window->centreOf (cell (3, 1)), window->centreOf (cell (3, 0)));
    ASSERT_TRUE (settle ([this]
                         { return cell (3, 0).getBlockId() == 58 && cell (3, 1).getBlockId() == 0; }));
    ASSERT_TRUE (tickUntil ([&]
                            { return gridShowsTheUnits() && cablesAreTheUnits(); }));
    EXPECT_EQ (onUnit (1, 2).inputMask, 0);
    EXPECT_TRUE (page->getCables().isEmpty());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "grid-block-moved-along-its-row.png");
}
