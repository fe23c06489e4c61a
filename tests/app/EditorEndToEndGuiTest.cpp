#include "EditorEndToEndFixture.h"

// A player's session from start to quit: the editor as the program entry builds it, and ostra-sim
// as its own process, reached over its published ports and changed "on the unit" through its
// control socket. Each stage keeps a picture of the main window under the build folder.

//==============================================================================
TEST_F (EditorEndToEnd, aPlayersSessionFromStartToQuitAndBack)
{
    ASSERT_TRUE (startUnit());

    // Start: the window opens, finds the unit's ports and says so in its title bar, reads the
    // unit's names and definitions and shows its current preset.
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (application->getSingletons()->getDeviceManager()->getOperation (OperationId::queryAllParamDefinitions).status,
               (uint32_t) KelStateMachine::done)
        << "a first start, with nothing cached, reads every definition and the names";
    const auto definitionsCache = juce::File (application->getSingletons()->getSettings()->effectDefsDir).findChildFiles (juce::File::findFiles, false, "effectDefinitions_*.cache");
    EXPECT_EQ (definitionsCache.size(), 1) << "and keeps them for the next start";
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return gridShowsTheUnit(); },
                                      30000));
    keepPicture ("1-connected");

    // Change preset from the control bar: the unit changes, the bar and the grid follow.
    const auto firstPreset = presetOnUnit();
    ASSERT_GE (firstPreset, 0);
    const auto preset = (firstPreset + 1) % SimulatedUnitState::numPresets;
    click (*bar().getDrawableButton ("btnPresetUp"));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return presetOnUnit() == preset; },
                                      30000));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return bar().getReadout ("editPresetNumber")->getText() == juce::String::formatted ("%03d", preset) && gridShowsTheUnit(); },
                                      30000))
        << bar().getReadout ("editPresetNumber")->getText();
    ASSERT_TRUE (waitUntilSettled());
    keepPicture ("2-preset-changed");

    // Open a block from the grid: the first block whose page has a knob.
    KELRotaryKnob* knob = nullptr;
    openBlockWithAKnob (knob);
    ASSERT_NE (knob, nullptr) << "no block of the preset has a knob on its page";
    const auto blockId = knob->blockId;
    const auto paramId = knob->paramId;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return knobText (blockId, paramId).isNotEmpty(); },
                                      30000));
    const auto shown = [&] (float value) { return knobText (blockId, paramId) == SimulatedParameters::getDisplayText (blockId, paramId, value); };
    keepPicture ("3-block-open");

    // Turn the knob: the unit's value changes, and the knob shows the unit's answer.
    const auto valueBefore = parameterOnUnit (blockId, paramId);
    ASSERT_TRUE (valueBefore.has_value());
    const auto stepsBefore = undoStepsOfTheBlockPage();
    drag (*findKnob (blockId, paramId), { 0.0f, -60.0f });
    const auto dragSteps = undoStepsOfTheBlockPage() - stepsBefore;
    ASSERT_GE (dragSteps, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return parameterOnUnit (blockId, paramId) != valueBefore; }, 30000))
        << "block " << blockId << " parameter " << paramId;
    const auto turnedValue = steadyParameterOnUnit (blockId, paramId); // the drag's last value has reached the unit
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shown (*turnedValue); },
                                      30000))
        << knobText (blockId, paramId) << " / " << SimulatedParameters::getDisplayText (blockId, paramId, *turnedValue);
    keepPicture ("4-knob-turned");

    // Change the value on the unit's front panel: the open page follows.
    const auto shape = SimulatedParameters::findShape (blockId, paramId);
    ASSERT_TRUE (shape.has_value());
    const auto panelValue = *turnedValue > (shape->minValue + shape->maxValue) / 2 ? shape->minValue : shape->maxValue;
    ASSERT_TRUE (tellUnit ("param " + juce::String (blockId) + " " + juce::String (paramId) + " " + juce::String (panelValue)).startsWith ("ok"));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shown (panelValue); },
                                      30000))
        << knobText (blockId, paramId) << " / " << SimulatedParameters::getDisplayText (blockId, paramId, panelValue);
    keepPicture ("5-front-panel-followed");

    // Undo and redo the knob's turn: the unit goes back to the value before it, then forward again.
    // The commands run as the Block menu's Undo and Redo run them, the open menu holding the focus.
    for (int step = 0; step < dragSteps; ++step)
        ASSERT_TRUE (performFromMenuBar (undoCommand));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return parameterOnUnit (blockId, paramId) == valueBefore; }, 30000))
        << parameterOnUnit (blockId, paramId).value_or (-1.0f) << " / " << *valueBefore;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shown (*valueBefore); },
                                      30000))
        << knobText (blockId, paramId);
    keepPicture ("6-undone");
    for (int step = 0; step < dragSteps; ++step)
        ASSERT_TRUE (performFromMenuBar (redoCommand));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return parameterOnUnit (blockId, paramId) == turnedValue; }, 30000))
        << parameterOnUnit (blockId, paramId).value_or (-1.0f) << " / " << *turnedValue << " (before " << *valueBefore << ", panel " << panelValue
        << ", block " << blockId << " parameter " << paramId << ")";
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shown (*turnedValue); },
                                      30000))
        << knobText (blockId, paramId);
    keepPicture ("6-redone");
    ASSERT_TRUE (waitUntilSettled());

    // Insert a block into an empty cell right of a block, and connect the two with a cable.
    int newRow = -1, newColumn = -1;
    uint16_t newBlock = 0;
    findCellAndBlockToInsert (newRow, newColumn, newBlock);
    ASSERT_GE (newRow, 0) << "no empty cell beside a block";
    ASSERT_NE (newBlock, 0);
    click (*grid().getCell (newRow, newColumn));
    ASSERT_TRUE (perform (newBlock * 65536 + insertCommand)); // the Insert menu's item for the block
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return cellOnUnit (newRow, newColumn).first == newBlock && grid().getCell (newRow, newColumn)->getBlockId() == newBlock; },
                                      30000));
    ASSERT_TRUE (waitUntilSettled());
    click (*grid().getJack (newRow, newColumn - 1, false));
    click (*grid().getJack (newRow, newColumn, true));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return (cellOnUnit (newRow, newColumn).second & (1 << newRow)) != 0; },
                                      30000))
        << cellOnUnit (newRow, newColumn).second;
    ASSERT_TRUE (waitUntilSettled());
    keepPicture ("7-block-inserted-and-connected");

    // Save the preset with its key: the unit stores it; loading the preset again on the unit keeps the new block.
    ASSERT_TRUE (isEditedOnUnit());
    ASSERT_TRUE (pressKey (juce::KeyPress ('S', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! isEditedOnUnit(); },
                                      30000));
    ASSERT_TRUE (tellUnit ("preset " + juce::String (preset)).startsWith ("ok"));
    EXPECT_EQ (cellOnUnit (newRow, newColumn), std::make_pair ((int) newBlock, 1 << newRow));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return gridShowsTheUnit(); },
                                      30000));
    ASSERT_TRUE (waitUntilSettled());
    keepPicture ("8-saved");

    // Quit with the window moved, start again: it opens where it was left, and connects again.
    window().setTopLeftPosition (140, 90);
    ASSERT_TRUE (deliverWindowSystemEvents()); // the window system's word on the move
    ASSERT_TRUE (drainMessageQueue());
    const auto placeLeft = window().getBounds();
    quitEditor();

    ASSERT_TRUE (startEditor());
    EXPECT_EQ (window().getBounds(), placeLeft);
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (application->getSingletons()->getDeviceManager()->getOperation (OperationId::queryAllParamDefinitions).queuedAtMs, 0u)
        << "a second start takes the definitions the first one kept and reads none of them again";
    keepPicture ("9-restarted");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (EditorEndToEnd, aMisbehavingUnitNeverFreezesTheEditorWhichShowsTheLossAndComesBack)
{
    const auto faults = folders.getRoot().getChildFile ("faults.txt");
    ASSERT_TRUE (startUnit ({ "--fault-file", faults.getFullPathName() }));
    ASSERT_TRUE (startEditor());

    // Late, lost, garbled and corrupt replies while the editor works: its message loop keeps turning.
    ASSERT_TRUE (faults.replaceWithText ("fractions 0.2 0.2 0.2 1500\ngarble 3\nlate 2 4000\n"));
    {
        LoopWatch watch;
        EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch.getTicks() >= 100; }, 30000));
    }
    EXPECT_TRUE (window().isConnectedToUnit());
    keepPicture ("F1-faulty-replies");

    // The unit is unplugged mid-session: the title bar says so and the editor keeps turning.
    killUnit();
    ASSERT_TRUE (waitForConnection (false));
    {
        LoopWatch watch;
        EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch.getTicks() >= 50; }, 30000));
    }
    keepPicture ("F2-unit-gone");

    // Plugged back: the editor finds it again by itself.
    ASSERT_TRUE (faults.replaceWithText ("clear\n"));
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (waitForConnection (true));
    keepPicture ("F3-unit-back");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}
