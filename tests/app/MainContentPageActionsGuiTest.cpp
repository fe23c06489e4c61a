/*
 * Runs the application with the editor skin and checks the links between its command target, its
 * main window and its pages. Requests go in mostly through the command target, and the outcome is
 * read from page visibility, the window's width, a readout's open editor or the state of the
 * engine. Outcomes that arrive through the message loop are polled with a time limit, while the
 * rest are checked straight after the call. The loops that show a page hide it again, because a
 * page left open would change what later checks see.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/MainContentPageActions.h"
#include "comm/MidiProcessing.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "skin/EmbeddedSkins.h"
#include "pages/controlbar/ControlUnitContent.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    class PageActionsFixture : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();

            // The editor's own skin: the control bar's fields come from it.
            const auto editorSkin = EmbeddedSkins::getEditorSkinArchive();
            start (juce::MemoryBlock (editorSkin.data, editorSkin.size));
        }

        // These helpers dereference what they are given without a check, so they may be used only
        // once the application has started and while its window and pages exist.
        MainAppWindow& window() { return *application->getMainWindow(); }
        CorvaCommandTarget& target() { return *services().getCommandTarget(); }
        juce::Component& page (Slot slot) { return *content().getPage (slot); }
    };
} // namespace

TEST_F (PageActionsFixture, theCommandTargetSeesTheWindowsPagesWhileTheContentLives)
{
    struct Case
    {
        Slot slot;
        // A pointer to member lets one loop read a different flag of the state for each row.
        bool CommandState::*flag;
    };

    const Case cases[] = {
        { Slot::sequencer, &CommandState::sequencerVisible },
        { Slot::managerDialog, &CommandState::managerWindowVisible },
        { Slot::performControls, &CommandState::performancePanelVisible },
        { Slot::tuner, &CommandState::floatingPanelVisible },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (target().gatherState().*(c.flag)) << c.slot;
        page (c.slot).setVisible (true);
        EXPECT_TRUE (target().gatherState().*(c.flag)) << c.slot;
        // Hiding the page matters beyond this row: a tuner left showing would still raise
        // floatingPanelVisible when the check after the loop expects it to be false.
        page (c.slot).setVisible (false);
    }

    // The performance-controls panel shows without counting as a floating panel.
    page (Slot::performControls).setVisible (true);
    EXPECT_FALSE (target().gatherState().floatingPanelVisible);
    page (Slot::performControls).setVisible (false);

    // Once the window has gone the target asks nothing of the pages.
    auto* commandTarget = &target();
    // The pointer is taken before the shutdown and used before the reset, so the target is asked
    // while the application object still exists but its window has gone.
    application->shutdown();
    EXPECT_FALSE (commandTarget->gatherState().sequencerVisible);
    application.reset();
}

TEST_F (PageActionsFixture, windowCommandsReachTheWindowThroughTheCommandTarget)
{
    auto& w = window();
    // Read before any command runs, as the width that the first two rows are measured against.
    const auto normalWidth = w.getNormalWidth();

    struct Case
    {
        int commandId;
        std::function<bool()> happened;
        const char* what;
    };

    // The order counts: Normal Size proves something only after Full Screen has changed the width,
    // since its condition already holds in a window that was never enlarged.
    const Case cases[] = {
        { 1401, [&] { return w.getWidth() != normalWidth; }, "Full Screen fills the display" },
        { 1402, [&] { return w.getWidth() == normalWidth; }, "Normal Size goes back to the design size" },
        // The heartbeat takes the request on its next tick: either it still waits or it has been applied.
        { 1404, [&] { return w.isPauseToggleRequested() || services().getEngine()->isCommPaused(); }, "Pause Communications asks the heartbeat" },
    };

    for (const auto& c : cases)
    {
        target().invokeCommand (c.commandId);
        EXPECT_TRUE (runMessageLoopUntil (c.happened, 20000)) << c.what;
    }
}

TEST_F (PageActionsFixture, controlBarFieldsOpenTheirEditorsUnlessAPanelCoversTheBar)
{
    auto* bar = dynamic_cast<ControlUnitContent*> (&page (Slot::controlBar));
    ASSERT_NE (bar, nullptr);
    auto* actions = window().getPageActions();
    ASSERT_NE (actions, nullptr);

    using Field = CommandPageActions::ControlBarField;

    // A row names one field in three ways: the command that opens it, the value passed to
    // editControlBarField, and the name its readout is found by.
    const struct
    {
        int commandId;
        Field field;
        const char* name;
    } cases[] = {
        { 1108, Field::presetName, "editPresetName" },
        { 1122, Field::presetNumber, "editPresetNumber" },
        { 2402, Field::sceneNumber, "editSceneNumber" },
        { 2401, Field::sceneName, "editSceneName" },
    };

    for (const auto& c : cases)
    {
        auto* readout = bar->getReadout (c.name);
        ASSERT_NE (readout, nullptr) << c.name;

        // Under a floating panel nothing opens.
        page (Slot::tuner).setVisible (true);
        // The covered case calls editControlBarField directly, while the uncovered one below goes
        // through the command id, so both ways in are exercised.
        target().editControlBarField ((int) c.field);
        EXPECT_FALSE (readout->isValueEditorOpen()) << c.name;
        page (Slot::tuner).setVisible (false);

        target().invokeCommand (c.commandId);
        EXPECT_TRUE (readout->isValueEditorOpen()) << c.name;
        // Expected true in the presetName row only; an open editor on one of the other three
        // fields must not count.
        EXPECT_EQ (actions->isPresetNameBeingEdited(), c.field == Field::presetName) << c.name;
        // Closed before the next row, because a preset name still being edited would upset the
        // presetNumber row, which expects that flag to be false.
        readout->endEditing();
    }
}

TEST_F (PageActionsFixture, theDeviceChoosersResultsReachTheWindowsFlagAndClosingItEndsThem)
{
    auto* chooser = dynamic_cast<DeviceEnumerator*> (&page (Slot::deviceChooser));
    ASSERT_NE (chooser, nullptr);

    chooser->startChoosing ({}, {});
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return window().isDeviceChooserOpen(); },
                                      30000));

    // Closing the pop-ups without the chooser leaves it; with it, the chooser closes as cancelled.
    EXPECT_TRUE (content().hidePopups (false, false));
    // The second argument alone decides the chooser's fate: false leaves it showing and true
    // closes it, though hidePopups returns true both times.
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_TRUE (content().hidePopups (false, true));
    EXPECT_FALSE (chooser->isVisible());
    EXPECT_EQ (chooser->getResult(), (uint32_t) DeviceEnumerator::resultCancelled);
    // The window's flag is polled because it may change only after the chooser has hidden, once
    // messages have been delivered.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window().isDeviceChooserOpen(); },
                                      30000));

    // The ports are the editor's again.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getEngine()->isConnected(); },
                                      30000));
}
