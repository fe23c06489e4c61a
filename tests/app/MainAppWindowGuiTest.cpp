/*
 * Runs the application against a simulated unit and checks how its main window behaves over time:
 * its size rules, the connection made by its heartbeat, its queue of window actions, pausing, the
 * claim on the unit's ports and the default keys. The fixture tests call start() and then pump the
 * message loop until a condition holds, so that the application's own timers and callbacks can run
 * meanwhile. Tests that queue work or toggle the pause first wait for the connection and then for
 * the end of the start-up work, which would otherwise mix with theirs. Results are read from the
 * window, from the services behind it and, for the preset change, from the simulated unit itself.
 */
#include "ApplicationTestSupport.h"

#include "app/DefaultCommandKeys.h"
#include "app/PageStandIn.h"
#include "files/PresetCabBundleImport.h"
#include "pages/controlbar/ControlUnitContent.h"
#include "utility/NorvaneBotDialog.h"

namespace
{
    // Upper limits for the waits below; a wait that runs out returns false, which the tests turn
    // into a failure.
    constexpr int connectTimeoutMs = 30000;
    constexpr int operationTimeoutMs = 60000;


    class MainWindowFixture : public ApplicationFixture
    {
    protected:
        // Needs start() to have run, since it dereferences the application's main window.
        MainAppWindow& window() { return *application->getMainWindow(); }

        bool waitForConnection()
        {
            return runMessageLoopUntil ([this] { return window().isConnectedToUnit(); }, connectTimeoutMs);
        }

        /**
            Waits until the connection's own version query and the initialisation of the accepted unit
            have run and the window actions that acceptance may start have ended.
        */
        bool waitUntilIdentified()
        {
            auto* manager = services().getDeviceManager();
            // References and not copies: the manager updates these operation objects while the
            // loop runs, and the condition below reads them afresh at each poll.
            const auto& identify = manager->getOperation (OperationId::queryDeviceVersion);
            const auto& initialise = manager->getOperation (OperationId::initialization);

            // All the conditions have to hold in the same poll. An empty queue alone would also be
            // found before anything was queued, and both operations can be done while follow-up
            // actions still wait.
            return runMessageLoopUntil ([&]
                                        {
                                            return identify.status == (uint32_t) KelStateMachine::done && initialise.status == (uint32_t) KelStateMachine::done
                                                   && manager->getOperationQueue().isEmpty() && window().getCurrentAction() == 0
                                                   && window().getPendingActions().isEmpty();
                                        },
                                        operationTimeoutMs);
        }
    };
} // namespace

TEST_F (MainWindowFixture, theWindowKeepsTheDesignAspectWithAQuarterAsItsMinimumAndAShot)
{
    start();
    auto& w = window();

    EXPECT_EQ (w.getTitleBarHeight(), application->getLookAndFeel().titleBarHeight);

    const auto* content = w.getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), MainContentComponent::designWidth);
    EXPECT_EQ (content->getHeight(), MainContentComponent::designHeight);
    EXPECT_EQ (w.getWidth(), w.getNormalWidth());
    EXPECT_EQ (w.getHeight(), w.getNormalHeight());

    auto* constrainer = w.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The cast cuts off the fraction: a normal width of 1290 would give 322.5 and so a minimum of
    // 322.
    EXPECT_EQ (constrainer->getMinimumWidth(), (int) (w.getNormalWidth() * 0.25));
    EXPECT_EQ (constrainer->getMinimumHeight(), (int) (w.getNormalHeight() * 0.25));
    // The ratio comes from the normal size of the whole window, not from the design size of its
    // content.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), (double) w.getNormalWidth() / (double) w.getNormalHeight());

    // Dragging to a smaller width keeps the aspect; the normal size comes back at the same corner.
    for (const auto width : { 700, 421, 100 })
    {
        // Only the last flag, for the right edge, is set, so the constrainer keeps the width and
        // derives the height from the ratio. With a design width of 1280 a quarter is about 320:
        // 700 and 421 pass, while 100 is held at the minimum.
        constrainer->setBoundsForComponent (&w, { w.getX(), w.getY(), width, w.getHeight() }, false, false, false, true);
        EXPECT_GE (w.getWidth(), constrainer->getMinimumWidth()) << width;
        // Bounds are whole pixels, so the ratio can only be met approximately. Half a pixel of
        // height in a window about 320 wide shifts it by roughly 0.003, well within the tolerance.
        EXPECT_NEAR ((double) w.getWidth() / w.getHeight(), constrainer->getFixedAspectRatio(), 0.01) << width;
    }

    const auto corner = w.getPosition();
    w.applyNormalSize();
    EXPECT_EQ (w.getPosition(), corner);
    EXPECT_EQ (w.getWidth(), w.getNormalWidth());
    EXPECT_EQ (w.getHeight(), w.getNormalHeight());

    // The size rules above need no unit; only the picture waits for a connected one.
    ASSERT_TRUE (waitForConnection());
    ASSERT_TRUE (waitForHeartbeats (w, 3));
    keepScreenshot (w.createComponentSnapshot (w.getLocalBounds()), "main-window-connected");
}

TEST_F (MainWindowFixture, theHeartbeatConnectsPumpsAnOperationToItsEndAndGivesThePagesTheirSteps)
{
    start();
    ASSERT_TRUE (waitForConnection());

    // The connection asks for the unit's identity itself (the device model talks in the unit's
    // model byte) and initialises an accepted unit; then the preset.
    auto* manager = services().getDeviceManager();
    auto& identify = manager->getOperation (OperationId::queryDeviceVersion);
    ASSERT_TRUE (waitUntilIdentified());
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    // The number is set after queueing but before the message loop runs again, so the heartbeat
    // finds it in place when it first pumps the operation.
    operation.number = 77;

    // A cleared active field only tells that the operation has ended; the status checked below
    // tells that it ended as done.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return operation.active == 0; }, operationTimeoutMs));
    EXPECT_EQ (identify.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    // Asked of the simulated unit and not of the editor's model, which proves that the change went
    // out through the ports.
    EXPECT_EQ (unit->getState().getCurrentPreset(), 77);
    // Ended operations leave the queue (the start-up follow-ups may have queued the library's load behind it).
    EXPECT_FALSE (manager->getOperationQueue().contains (&operation));

    // The pages are given their steps: the control bar shows the new preset.
    auto* controlBar = dynamic_cast<ControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    ASSERT_NE (controlBar, nullptr);
    // The control bar works on its own copy of the state and takes it in a later step, so it may
    // lag behind the ended operation. Validity is tested first, before the copy is read.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return controlBar->isStateValid() && controlBar->getStateCopy().getPresetNumber() == 77; }, operationTimeoutMs));
    // The bundle import dialog's step keeps its count of chosen locations and its Import button current.
    auto* bundleImport = dynamic_cast<PresetCabBundleImport*> (content().getPage (MainContentComponent::bundleImportDialog));
    ASSERT_NE (bundleImport, nullptr);
    PresetCabBundleData bundle;
    bundle.name = "Shared";
    bundleImport->setBundle (bundle);
    // Setting a bundle that has only a name leaves no location chosen. The choice made next
    // through the model is awaited, since the shown count follows with the dialog's step.
    EXPECT_EQ (bundleImport->getShownSelectionCount(), 0);
    bundleImport->getModel().useCurrent();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bundleImport->getShownSelectionCount() == 1; }, operationTimeoutMs));
    bundleImport->close();

    // The eight polling periods follow the refresh rate while nothing holds polling off.
    services().getSettings()->globalRefreshRate = 3;
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getSettings()->refreshPeriodMs == 300; },
                                      30000));
    // The wait watches one period only; the others are checked at once, so they must change
    // together with it. For a rate of 3 the expected values are 3 times 100, 33, 600 and 500.
    EXPECT_EQ (services().getSettings()->refreshPeriodMs, 300u);
    EXPECT_EQ (services().getSettings()->fastPeriodMs, 99u);
    EXPECT_EQ (services().getSettings()->slowPeriodMs, 1800u);
    EXPECT_EQ (services().getSettings()->bulkPeriodMs, 1500u);
}

TEST_F (MainWindowFixture, windowActionsRunOneAtATimeInTheOrderTheyCameAndAWaitingCodeIsNotQueuedTwice)
{
    start();
    auto& w = window();
    ASSERT_TRUE (waitForConnection());
    ASSERT_TRUE (waitUntilIdentified());

    w.queueWindowAction (MainAppWindow::queryAllParamDefinitionsAction);
    w.queueWindowAction (MainAppWindow::programUpdateCheckAction);
    w.queueWindowAction (MainAppWindow::programUpdateCheckAction);
    w.queueUpdateCheck();
    // Checked before the message loop runs again, so nothing has been started yet. The second
    // request for code 2 adds no entry, and queueUpdateCheck() adds code 5 at the end.
    EXPECT_EQ (w.getPendingActions(), (juce::Array<uint32_t> { 1, 2, 5 }));

    // Action 1 stays current until its operation's end event; the others wait behind it in order.
    bool sawActionOne = false;
    // Starts as true and can only be cleared while action 1 is current, so it proves nothing by
    // itself; sawActionOne shows that the comparison was made at all.
    bool othersWaited = true;

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (w.getCurrentAction() == 1)
                                          {
                                              sawActionOne = true;
                                              othersWaited = othersWaited && w.getPendingActions() == juce::Array<uint32_t> { 2, 5 };
                                          }

                                          // Both parts are needed: with no action current, others
                                          // may still be waiting for their turn.
                                          return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty();
                                      },
                                      operationTimeoutMs));

    EXPECT_TRUE (sawActionOne);
    EXPECT_TRUE (othersWaited);
    EXPECT_EQ (services().getDeviceManager()->getOperation (OperationId::queryAllParamDefinitions).status, (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (services().getEffectManager()->findParamDef (EffectManager::cabinetBlockId, EffectManager::cabinetNameParamIds[2]).has_value())
        << "the user cabinet names are read with the definitions";
}

TEST_F (MainWindowFixture, pausingIsRefusedWithTheBubbleWhileADialogIsOpenAndOtherwiseTogglesWithTheOverlay)
{
    start();
    auto& w = window();
    ASSERT_TRUE (waitForConnection());
    ASSERT_TRUE (waitUntilIdentified());
    auto* engine = services().getEngine();
    auto* overlay = content().getPage (MainContentComponent::pausedOverlay);
    ASSERT_NE (overlay, nullptr);

    for (const auto blocker : { MainContentComponent::tuner, MainContentComponent::deviceChooser, MainContentComponent::setlistDialog })
    {
        // Making the page visible is enough to block the pause; the dialog need not be opened by
        // its own command.
        content().getPage (blocker)->setVisible (true);
        // The request only raises a flag, which is taken up while the message loop runs. The flag
        // falls for a refusal too, so its fall marks the moment when the outcome can be checked.
        w.requestPauseToggle();
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! w.isPauseToggleRequested(); },
                                          30000))
            << blocker;
        EXPECT_FALSE (engine->isCommPaused()) << blocker;
        EXPECT_EQ (content().getBubbleText(), MainAppWindow::pauseRefusedText) << blocker;
        content().getPage (blocker)->setVisible (false);
    }

    // The firmware utility, open on the editor's ports, is not paused from under it either.
    content().openFirmwareUtilityLater ({});
    // The utility is opened from a later message, so the slot stays empty until the loop has run.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return content().getFirmwareUtility() != nullptr; },
                                      30000));
    w.requestPauseToggle();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! w.isPauseToggleRequested(); },
                                      30000));
    EXPECT_FALSE (engine->isCommPaused()) << "paused under the firmware utility";
    EXPECT_EQ (content().getBubbleText(), MainAppWindow::pauseRefusedText);

    if (auto* utilityWindow = content().getFirmwareUtility()->findParentComponentOfClass<juce::DialogWindow>())
        utilityWindow->exitModalState (0);

    // The slot empties when the modal window ends, but the editor's connection comes back
    // separately, so both are awaited.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return content().getFirmwareUtility() == nullptr && w.isConnectedToUnit(); },
                                      30000));
    // A toggle requested while the editor is still catching up after the utility could meet
    // unfinished start-up work.
    ASSERT_TRUE (waitUntilEditorSettled (*application));

    w.requestPauseToggle();
    // The engine's pause and the zeroed polling period are awaited together, since the second need
    // not follow in the same step.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return engine->isCommPaused() && services().getSettings()->refreshPeriodMs == 0; },
                                      30000));
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (w.getPortsChangedFlag(), 1);
    EXPECT_EQ (services().getSettings()->refreshPeriodMs, 0u);
    EXPECT_EQ (services().getSettings()->blockListPeriodMs, 0u);
    // A pause stops the polling but does not count as a lost connection.
    EXPECT_TRUE (w.isConnectedToUnit());

    // Back from the pause the unit is identified again and its start-up reads hold polling off until they end.
    w.requestPauseToggle();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isCommPaused() && services().getSettings()->blockListPeriodMs == 750; }, operationTimeoutMs));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (services().getSettings()->blockListPeriodMs, 750u);
}

TEST (MainAppWindowPorts, theChooserCountsThePortsThatNameTheUnit)
{
    // Names are matched by the part "Ostra" with its case respected: "Ostra 2" counts, while "Midi
    // Through", "ostra" and "OSTRA" do not.
    EXPECT_EQ (MainAppWindow::countUnitPorts ({ "Ostra" }), 1);
    EXPECT_EQ (MainAppWindow::countUnitPorts ({ "Ostra", "Ostra 2", "Midi Through" }), 2);
    EXPECT_EQ (MainAppWindow::countUnitPorts ({ "ostra", "OSTRA" }), 0);
}

TEST_F (MainWindowFixture, oneListedUnitOpensNoDeviceChooser)
{
    start();
    EXPECT_FALSE (content().getPage (MainContentComponent::deviceChooser)->isVisible());
}

TEST_F (MainWindowFixture, twoListedUnitsOpenTheDeviceChooser)
{
    // Published before start(), because the chooser is expected to be open as soon as start()
    // returns.
    auto second = SimulatedUnitPorts::publishInProcess (6, "Ostra 2", "Ostra 2");
    ASSERT_NE (second, nullptr);
    start();
    EXPECT_TRUE (content().getPage (MainContentComponent::deviceChooser)->isVisible());
    // The application is ended by hand here because second is a local object: it goes at the end
    // of this body, before the fixture is torn down, and its ports would otherwise vanish under a
    // running application.
    application->shutdown();
    application.reset();
}

TEST_F (MainWindowFixture, portsReopenedByTheWindowAreClaimedForThisProgramAgain)
{
    start();
    ASSERT_TRUE (waitForConnection());
    auto& w = window();
    auto* holder = services().getDeviceLockHolder();
    auto* engine = services().getEngine();
    ASSERT_NE (holder, nullptr);

    juce::String inputName, outputName;
    engine->getInputName (true, inputName);
    engine->getOutputName (true, outputName);
    // The lock's name is built from the model byte and both port names, so it is the same again
    // only if the same pair of ports is open.
    const auto expectedLock = DeviceLock::makeLockName (OstraDeviceManager::ostraModelByte, inputName, outputName);

    ASSERT_NE (holder->lock, nullptr) << "the heartbeat's first opening claims the unit";
    EXPECT_EQ (holder->lock->getName(), expectedLock);

    // "Midi Open" lets the unit go while it reopens the input, then claims it again.
    services().getSettings()->midiIn = inputName;
    // The wanted input is the port already in use, so the lock claimed after the reopening must
    // carry the same name as before.
    w.openMidiInput();
    ASSERT_NE (holder->lock, nullptr);
    EXPECT_EQ (holder->lock->getName(), expectedLock);
    EXPECT_TRUE (engine->isThreadRunning());

    // With no ports wanted the engine stops and nothing is held.
    w.resetMidiPorts();
    // The holder itself stays; only the lock in it is released.
    EXPECT_EQ (holder->lock, nullptr);
    EXPECT_FALSE (engine->isThreadRunning());
}

TEST_F (MainWindowFixture, theWindowRegistersTheCommandsAndTheirDefaultKeys)
{
    start();
    auto& commands = application->getCommandManager();
    EXPECT_EQ (commands.getFirstCommandTarget (0), services().getCommandTarget());
    EXPECT_NE (commands.getCommandForID (2301), nullptr) << "About...";

    // Every main default key that translates to this platform reaches its command from the window.
    int checked = 0;

    // The table has no stored length; a record with command id 0 ends it.
    for (const auto* record = DefaultCommandKeys::defaultCommandKeys; record->commandId != 0; ++record)
    {
        const auto key = DefaultCommandKeys::toKeyPress (*record);

        // Passed over are keys with no counterpart on this platform and commands that are not
        // registered.
        if (! key.has_value() || commands.getCommandForID (record->commandId) == nullptr)
            continue;

        EXPECT_TRUE (commands.getKeyMappings()->getKeyPressesAssignedToCommand (record->commandId).contains (*key)) << record->commandId;
        ++checked;
    }

    // Guards against a pass in which the loop skipped every record.
    EXPECT_GT (checked, 0);
}
