/*
 * Runs the whole editor against a simulated unit and checks what the window and its pages show as
 * the unit is found, lost, found again, refused for its firmware or identified anew. A test
 * changes the unit (withdraw, republish, fault commands, firmware version) or tells the window
 * directly, then runs the message loop until the expected state is there, and only then checks the
 * details. pagesState() joins the flags of window, bar, grid and editor with the status text into
 * one line, so a single comparison covers them together. Faults and replacements that must hold
 * from the first connection are set before start(). Several tests loop over a table whose passes
 * share one application, unit and list of recorded message boxes, so the order of the rows
 * matters.
 */
#include "ApplicationTestSupport.h"

#include "app/MainWindowPageServices.h"
#include "app/PausedCommContent.h"
#include "app/PreferencesDialog.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "online/VarnChange.h"
#include "online/VarnChangeWindow.h"
#include "online/KELAutoUpdate.h"
#include "online/KELAutoUpdateThread.h"
#include "online/KELFirmwareUpdate.h"
#include "online/UpdateCheckSource.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    constexpr int waitMs = 30000;
    // The editor reports block 0 once it has forgotten its block, so this id, not being 0, tells
    // an open Global block from none.
    constexpr uint16_t globalBlock = 1;

    /** A program check whose offer the user takes and whose download goes on until the test closes its dialog. */
    class DownloadingCheckSource : public UpdateCheckSource
    {
    public:
        // Stands in for the real check: it accepts its own offer, says the download has started
        // and then reports no progress, so its dialog stays until the test ends it.
        struct ProgramCheck : public KELAutoUpdate
        {
            // A component starts at zero size, and a dialog fitted round it would have nothing to
            // show.
            ProgramCheck() { setSize (300, 120); }
            void showOffer (juce::Component*, OfferCallback answered) override
            {
                // The answer runs later from the message queue, when this component may already be
                // deleted; the safe pointer is null by then and the callback is not called.
                juce::Component::SafePointer<ProgramCheck> self (this);
                // Posted rather than called here, so that showOffer has returned before the answer
                // arrives, as it would with a user's click.
                juce::MessageManager::callAsync ([self, answered]
                                                 {
                                                     if (self != nullptr)
                                                         answered (updateWanted);
                                                 });
            }

            // Reports success at once and does nothing more; together with the fixed state below,
            // the download neither ends nor fails.
            void startDownload (StartCallback started) override { started (true); }
            int getState() const override { return notDownloaded; }
            juce::File getDownloadedFile() const override { return {}; }
        };

        // Only the program check is supplied; this factory and the firmware one return null
        // pointers.
        std::unique_ptr<KELAutoUpdateThread> createUpdateThread (juce::PropertySet*, ProgramVersion, uint32_t, uint32_t) override { return {}; }
        // The caller owns the new check, so the test reaches it through the window and not through
        // this source.
        std::unique_ptr<KELAutoUpdate> createProgramCheck (SkinManager*, ProgramVersion, juce::PropertySet*) override { return std::make_unique<ProgramCheck>(); }
        std::unique_ptr<KELFirmwareUpdate> createFirmwareCheck (uint8_t, uint32_t, uint32_t, const juce::String&, juce::PropertySet*) override { return {}; }
    };

    /** The editor with its real skin against the simulated unit, looked at through its home pages. */
    class ConnectionState : public ApplicationFixture
    {
    protected:
        // Needs start() to have run: until then application is null, which the looping tests use
        // to tell their first pass.
        MainAppWindow& window() { return *application->getMainWindow(); }
        // The page accessors dereference the result of the cast, so the page must exist and be of
        // the named type.
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        juce::Component& ampPopup() { return *content().getPage (MainContentComponent::ampInfoPopup); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }
        ModifierDialog& modifier() { return *dynamic_cast<ModifierDialog*> (content().getPage (MainContentComponent::modifierDialog)); }
        juce::Component& quickBuild() { return *content().getPage (MainContentComponent::quickBuild); }
        // The setup button is the page button of the Global block, so its toggle state shows
        // whether the bar follows the editor's block.
        bool setupLit() { return bar().getPaintedButton ("btnSetup")->getToggleState(); }
        juce::String status() { return bar().getLabel ("labelConnectedStatus")->getText(); }

        /** What the pages show of the connection, as one line. */
        juce::String pagesState()
        {
            // A connected editor gives "window on, bar on, grid on, editor on, Connected!". The
            // flags are kept apart because they can differ: with a dialog open the window may
            // still be on while its pages are off. The pop-up adds words only when visible, so an
            // expected line without them also demands that it is closed.
            return juce::String (window().isConnectedToUnit() ? "window on" : "window off")
                   + (bar().isConnected() ? ", bar on" : ", bar off") + (grid().isConnected() ? ", grid on" : ", grid off")
                   + (editor().isConnected() ? ", editor on" : ", editor off")
                   + ", " + status() + (ampPopup().isVisible() ? ", pop-up shown" : "");
        }

        bool waitForPages (const juce::String& expected)
        {
            // The whole line must match in one turn of the loop; parts that come right at
            // different times do not count until they hold together.
            return runMessageLoopUntil ([&] { return pagesState() == expected; }, waitMs);
        }

        bool waitForPreset()
        {
            // The pages go on before the unit's preset has been read, so a valid bar state needs a
            // wait of its own after waitForPages().
            return runMessageLoopUntil ([&] { return bar().isStateValid(); }, waitMs);
        }
    };
} // namespace

// Each step starts from what the one before left: "back" can only republish a unit that
// "unplugged" withdrew, and it must pass the same checks as the first connection.
TEST_F (ConnectionState, theUnitFoundLostAndBackReachesEveryPageOnceAndIsIdentifiedAgain)
{
    start (shippedEditorSkin());
    // These casts are asserted first because the accessors use them unchecked; a page of another
    // type then fails here with a clear message.
    ASSERT_NE (dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)), nullptr);
    ASSERT_NE (dynamic_cast<AmpInfoPopup*> (content().getPage (MainContentComponent::ampInfoPopup)), nullptr);
    ASSERT_NE (dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)), nullptr);
    ASSERT_NE (dynamic_cast<ModifierDialog*> (content().getPage (MainContentComponent::modifierDialog)), nullptr);

    auto* manager = services().getDeviceManager();
    const auto connectedState = juce::String ("window on, bar on, grid on, editor on, Connected!");
    const auto lostState = juce::String ("window off, bar off, grid off, editor off, Disconnected!");

    struct Step
    {
        // Added to the failure messages, since the same checks run for several steps.
        const char* what;
        std::function<void()> act;
        juce::String expected;
    };

    const Step steps[] = {
        { "found", [] {}, connectedState },
        { "unplugged", [this]
          {
              // The unit goes while the Global block is open with its modifier dialog and the quick-build panel.
              ampPopup().setVisible (true);
              quickBuild().setVisible (true);
              editor().showModifierDialog (globalBlock, 1, {});
              // Inside a lambda a failed ASSERT returns from the lambda only. The unit would then
              // not be withdrawn, and the wait for the lost state below would fail too.
              ASSERT_TRUE (modifier().isVisible());
              unit->withdraw();
          },
          lostState },
        { "back", [this] { unit->republish(); }, connectedState },
    };

    for (const auto& step : steps)
    {
        step.act();
        ASSERT_TRUE (waitForPages (step.expected)) << step.what << ": " << pagesState();

        // The branch follows the expected state and not the step, so "found" and "back" share one
        // set of checks.
        if (step.expected == connectedState)
        {
            // The connection asks who the unit is; an accepted Ostra is initialised and its preset shown.
            ASSERT_TRUE (waitForPreset()) << step.what << ": state " << (int) bar().isStateValid() << ", enabled " << (int) bar().areControlsEnabled()
                                          << ", last event " << (int) manager->getLastEvent (nullptr, nullptr) << ", queued " << manager->getOperationQueue().size();
            EXPECT_TRUE (manager->isVersionValid()) << step.what;
            const auto& initialise = manager->getOperation (OperationId::initialization);
            // Waited for and not checked once, as a preset on show does not itself say that the
            // initialisation has ended.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return initialise.status == (uint32_t) KelStateMachine::done; }, waitMs)) << step.what;
            EXPECT_TRUE (bar().getLabel ("labelConnectedDevice")->getText().contains ("FW:")) << step.what;
            // The readout pads to three digits: preset 7 must read "007".
            EXPECT_EQ (bar().getReadout ("editPresetNumber")->getText(), juce::String::formatted ("%03d", unit->getState().getCurrentPreset()));
            // The block editor shows the block the grid asks for, and the bar lights the page button of the
            // Global block. (The first connection reads the definitions after the preset shows, and their
            // start empties the grid's selection and with it the editor: they end first. Later ones take
            // them from the cache.)
            if (&step == &steps[0])
            {
                // The loop variable is a reference into the table, so comparing addresses picks
                // out the first pass.
                ASSERT_TRUE (waitUntilStartUpReadsEnd()) << step.what;
            }

            // The block id must be right as soon as this returns, while the lit button and the
            // page's controls may come later and are waited for.
            MainWindowPageServices (window(), content()).showBlockInEditor (globalBlock, true);
            EXPECT_EQ (editor().getBlockId(), globalBlock) << step.what;
            EXPECT_TRUE (runMessageLoopUntil ([this] { return setupLit() && editor().getNumPageControls() > 0; }, waitMs)) << step.what << ": block " << editor().getBlockId() << ", setup " << (int) setupLit() << ", controls "
                << editor().getNumPageControls() << ", action " << window().getCurrentAction() << ", queued " << manager->getOperationQueue().size();
            keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-connected");
        }
        else
        {
            // Nothing is waited for in this branch: by the time the pages read as lost, the
            // preset, the controls and the open panels must already be dealt with.
            EXPECT_FALSE (bar().isStateValid()) << step.what;
            EXPECT_FALSE (manager->isPresetValid()) << step.what;
            EXPECT_FALSE (bar().areControlsEnabled()) << step.what;
            EXPECT_EQ (bar().getLabel ("labelConnectedDevice")->getText(), "") << step.what;
            EXPECT_FALSE (ampPopup().isVisible()) << step.what;
            EXPECT_FALSE (modifier().isVisible()) << step.what;
            EXPECT_FALSE (quickBuild().isVisible()) << step.what;

            // The block editor forgot the block and its page; no page button stays lit.
            EXPECT_EQ (editor().getBlockId(), 0) << step.what;
            EXPECT_EQ (editor().getNumPageControls(), 0) << step.what;
            EXPECT_FALSE (setupLit()) << step.what;
            keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "connection-disconnected");

            // While no unit is there, what loss closes stays open when opened again: it is closed once per loss.
            ampPopup().setVisible (true);
            // Several heartbeats pass with no unit, so a loss handled again on each of them would
            // close the pop-up and show here.
            ASSERT_TRUE (waitForHeartbeats (window(), 4)) << step.what;
            EXPECT_TRUE (ampPopup().isVisible()) << step.what;
            // Left open, it would add ", pop-up shown" to the state line, and the next step's wait
            // for the connected line could not match.
            ampPopup().setVisible (false);
        }
    }

    // Losing the unit and finding it again is shown by the pages alone, without a message box.
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (ConnectionState, aUnitLostDuringTheFirstReadsLeavesTheBarWithoutInputUntilItIsBack)
{
    // The reads the loss cuts short end as failed after the pages went off; the bar must not take
    // input again for a unit that is not there.
    start (shippedEditorSkin());
    // The loss must fall within the definition reads, so the test waits for that action to be
    // under way before it withdraws the unit.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return window().getCurrentAction() == MainAppWindow::queryAllParamDefinitionsAction; }, waitMs));

    auto* manager = services().getDeviceManager();
    unit->withdraw();
    ASSERT_TRUE (waitForPages ("window off, bar off, grid off, editor off, Disconnected!")) << pagesState();
    // An empty queue and no current action mean that the interrupted reads have ended. Checking
    // the bar earlier would miss controls switched on by their end.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->getOperationQueue().isEmpty() && window().getCurrentAction() == 0; }, waitMs));
    ASSERT_TRUE (waitForHeartbeats (window(), 4));
    EXPECT_FALSE (bar().areControlsEnabled());

    unit->republish();
    ASSERT_TRUE (waitForPages ("window on, bar on, grid on, editor on, Connected!")) << pagesState();
    // Shows that the controls were held back for the loss only and return with the preset.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return bar().isStateValid() && bar().areControlsEnabled(); }, waitMs));
}

TEST_F (ConnectionState, anIdentificationOvertakenByANewOneNeitherLetsThePortsGoNorLeavesTheUnitUnknown)
{
    // The identification asks for the unit's version; the reads that follow it behind the grid ask
    // for its system information. The first answer to that is lost, so they wait for it (and would
    // ask again) while the unit is identified anew: what they read for is forgotten. The new
    // identification goes before them, and what it finds is the identity.
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };

    const Case cases[] = {
        { "followed again after the firmware utility", [this] { window().followUnitAgain(); } },
        { "lost and found again on its open ports", [this] { window().setConnectionState (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The counts below must be of this case alone: a system information query left from the
        // case before would end the first wait at once.
        unit->clearLog();
        // Both faults are in place before the unit is followed, so that they already hold when the
        // query they are meant for is sent.
        ASSERT_TRUE (unit->applyFaultCommand ("target fn=0x47").startsWith ("ok"));
        ASSERT_TRUE (unit->applyFaultCommand ("drop 1").startsWith ("ok"));

        // The first case starts the application; the second reuses it and begins a new
        // identification instead.
        if (application == nullptr)
            start (shippedEditorSkin());
        else
            window().followUnitAgain();

        auto* manager = services().getDeviceManager();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return unit->countReceived (SysExCodec::functionSysInfo) > 0; }, waitMs));
        // The version is known but the system information is still owed, which is the moment at
        // which a new identification overtakes the reads.
        ASSERT_TRUE (manager->isVersionValid());
        // Counts before the act, against which the order of the new queries is judged.
        const auto versionQueries = unit->countReceived (SysExCodec::functionFirmwareVersion);
        const auto sysInfoQueries = unit->countReceived (SysExCodec::functionSysInfo);

        c.act();

        // The unit is asked who it is before the outdated reads ask it anything again.
        int sysInfoQueriesBefore = -1;
        // Samples the system information count in the very turn in which the version count is
        // first seen to move. With counts of 1 and 1 before the act, a version count of 2 must
        // come with a system information count still at 1; a 2 there means the old reads went on
        // first.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              if (unit->countReceived (SysExCodec::functionFirmwareVersion) == versionQueries)
                                                  return false;

                                              sysInfoQueriesBefore = unit->countReceived (SysExCodec::functionSysInfo);
                                              return true; },
                                          waitMs));
        EXPECT_EQ (sysInfoQueriesBefore, sysInfoQueries) << "the reads begun for the unit known before went on first";

        // The version may still be valid from before the act, so this wait alone does not prove a
        // new identification; the version query count below does.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->isVersionValid() && bar().isStateValid(); }, waitMs))
            << pagesState() << ", ports '" << services().getSettings()->midiIn << "', boxes " << (int) dialogs.messageBoxes.size()
            << (dialogs.messageBoxes.empty() ? juce::String() : ": " + dialogs.messageBoxes.back().title);
        EXPECT_GT (unit->countReceived (SysExCodec::functionFirmwareVersion), versionQueries) << "the unit was not asked again";
        // A refused unit has its port names emptied in the settings, so a name still there shows
        // that the overtaken identification was not taken for a refusal.
        EXPECT_EQ (services().getSettings()->midiIn, SimulatedUnitPorts::defaultPortName);
        EXPECT_TRUE (waitForPages ("window on, bar on, grid on, editor on, Connected!")) << pagesState();
        // The streamed text is evaluated only when the expectation fails, and then the list has a
        // box, so front() is valid. The wait above can fail with no box and so tests for that
        // itself.
        EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().title << ": " << dialogs.messageBoxes.front().text;

        // The next case starts from a settled editor: the reads behind the grid have ended.
        EXPECT_TRUE (runMessageLoopUntil ([manager]
                                          { return manager->getOperationQueue().isEmpty(); },
                                          waitMs));
        // Removes the faults of this case, so that none of them reaches the next one.
        unit->applyFaultCommand ("clear");
    }
}

TEST_F (ConnectionState, aUnitWithFirmwareOlderThanThreeIsRefusedWithItsPortsLetGoAndThreeIsAccepted)
{
    struct Row
    {
        int major, minor;
        bool accepted;
    };

    // The two rows lie on either side of the limit: 2.99 just below it and 3.0 on it. The refused
    // one comes first, because the second row also shows that picking the ports again is enough to
    // connect.
    const Row rows[] = { { 2, 99, false }, { 3, 0, true } };

    for (const auto& row : rows)
    {
        // The boxes are kept across rows, and the accepted row expects none, so the refusal's box
        // must go first.
        dialogs.messageBoxes.clear();
        // Set before the ports are opened or picked again, so that the identification which
        // follows reads this version.
        unit->getState().setFirmwareVersion (row.major, row.minor);

        if (application == nullptr)
            start (shippedEditorSkin());
        else
        {
            // The refused unit's ports were let go: the player picks them again.
            services().getSettings()->midiIn = SimulatedUnitPorts::defaultPortName;
            services().getSettings()->midiOut = SimulatedUnitPorts::defaultPortName;
        }

        if (row.accepted)
        {
            ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().isStateValid(); }, waitMs)) << row.major;
            EXPECT_TRUE (dialogs.messageBoxes.empty());
            continue;
        }

        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! dialogs.messageBoxes.empty(); }, waitMs)) << row.major;
        const auto& box = dialogs.messageBoxes.front();
        EXPECT_EQ (box.title, "Incompatible Firmware Version");
        EXPECT_TRUE (box.text.startsWith ("Ostra-Edit version 1.03.21 requires ")) << box.text;
        // The words between the two checked pieces, which name the firmware required, are left
        // open.
        EXPECT_TRUE (box.text.contains (" or later.\nPlease update the connected device.")) << box.text;
        EXPECT_TRUE (services().getSettings()->midiIn.isEmpty());
        // The box may be recorded before the window has gone off, hence a second wait.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! window().isConnectedToUnit(); }, waitMs));
        // Three more attempts at the ports show that the refused unit is not taken up again by
        // itself.
        ASSERT_TRUE (waitForPortAttempts (window(), 3));
        EXPECT_FALSE (window().isConnectedToUnit());
        EXPECT_FALSE (bar().isStateValid());
    }
}

TEST_F (ConnectionState, aUnitLostWhileTheUpdateDialogIsOpenEmptiesThePagesAndTheWindowFollowsWhenTheDialogCloses)
{
    // Declared before the replacement that refers to it: locals are destroyed in reverse order, so
    // the source outlives its use.
    DownloadingCheckSource checks;
    UpdateCheckSource::ScopedReplacement replacement { checks };
    start (shippedEditorSkin());
    ASSERT_TRUE (waitForPages ("window on, bar on, grid on, editor on, Connected!"));

    window().checkSoftwareUpdate();
    auto* check = window().getUpdateCheck();
    ASSERT_NE (check, nullptr);
    // The unit must be lost with the dialog really on screen, so its check has to be showing
    // first.
    ASSERT_TRUE (runMessageLoopUntil ([check] { return check->isShowing(); }, waitMs));

    unit->withdraw();
    // With the dialog open only the pages and the status text follow the loss; the window's own
    // flag stays on.
    ASSERT_TRUE (waitForPages ("window on, bar off, grid off, editor off, Disconnected!")) << pagesState();
    ASSERT_TRUE (waitForHeartbeats (window(), 4));
    // Further heartbeats must not change that flag while the dialog is still open.
    EXPECT_TRUE (window().isConnectedToUnit());

    auto* dialog = check->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    // The download never ends by itself, so the test closes the dialog, and only then may the
    // window follow the loss.
    dialog->exitModalState (0);
    EXPECT_TRUE (waitForPages ("window off, bar off, grid off, editor off, Disconnected!")) << pagesState();
}

TEST_F (ConnectionState, thePreferencesThePauseAndTheExchangeWindowFollowTheUnitFoundLostAndBack)
{
    start (shippedEditorSkin());
    auto* preferences = dynamic_cast<PreferencesDialog*> (content().getPage (MainContentComponent::preferences));
    auto* overlay = dynamic_cast<PausedCommContent*> (content().getPage (MainContentComponent::pausedOverlay));
    auto* exchange = dynamic_cast<VarnChangeWindow*> (content().getPage (MainContentComponent::exchangeWindow));
    ASSERT_NE (preferences, nullptr);
    ASSERT_NE (overlay, nullptr);
    ASSERT_NE (exchange, nullptr);
    // The overlay resumes communication through a command, so it must hold the application's own
    // command manager for that command to arrive.
    EXPECT_EQ (overlay->getCommandManager(), &application->getCommandManager());

    // The exchange opened for the unit: its search is for the unit's model until it is reset.
    auto& browser = exchange->getBrowser();
    DeviceInformation openedFor;
    // Any model but 0 would do for the check: the browser reports 0 after a reset, so 18 turning
    // into 0 shows that the search was started afresh.
    openedFor.model = 18;
    auto* engine = services().getEngine();

    const auto connectedState = juce::String ("window on, bar on, grid on, editor on, Connected!");
    const auto lostState = juce::String ("window off, bar off, grid off, editor off, Disconnected!");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::String expected;
        // Kept apart from the state line, which says nothing of the preferences page.
        bool portsShown;
    };

    // The last step loses the unit and yet expects the connected state: its ports stay open, so
    // the editor finds it again without help.
    const Step steps[] = {
        { "found", [] {}, connectedState, true },
        { "unplugged while a download goes to the unit", [&]
          {
              // The search, the visible window and the busy flag give the loss something to undo;
              // without them the checks after this step would hold even if the loss did nothing.
              browser.startSearch (openedFor, 0);
              exchange->setVisible (true);
              exchange->setBusy (true);
              unit->withdraw();
          },
          lostState, false },
        { "back", [this] { unit->republish(); }, connectedState, true },
        { "lost while paused, its ports still open", [&]
          {
              browser.startSearch (openedFor, 0);
              window().requestPauseToggle();
              // The pause must have reached both the overlay and the engine, or the loss would not
              // fall within it.
              ASSERT_TRUE (runMessageLoopUntil ([&] { return overlay->isVisible() && engine->isCommPaused(); }, waitMs));
              // The loss the heartbeat would see if the unit stopped answering: the pause ends with it.
              window().setConnectionState (false);
              // Checked at once, because the unit is soon found again and the wait in the loop
              // sees only the connected state. It also ensures that this wait is met by a new
              // connection and not by the old one.
              EXPECT_FALSE (bar().isConnected());
          },
          connectedState, true },
    };

    for (const auto& step : steps)
    {
        step.act();
        ASSERT_TRUE (waitForPages (step.expected)) << step.what << ": " << pagesState();

        EXPECT_EQ (preferences->isInputIndicatorShown(), step.portsShown) << step.what;
        EXPECT_EQ (preferences->isOutputIndicatorShown(), step.portsShown) << step.what;
        EXPECT_EQ (preferences->isRefreshPageEnabled(), step.portsShown) << step.what;
        // Compared with the window and not with a fixed value, so the same line serves the steps
        // with and without a unit.
        EXPECT_EQ (exchange->isConnected(), window().isConnectedToUnit()) << step.what;
        EXPECT_FALSE (exchange->isVisible()) << step.what;
        EXPECT_FALSE (exchange->isBusy()) << step.what;
        // Every loss started the search again from its defaults and closed the browser.
        EXPECT_EQ (browser.getSelectedModel(), 0) << step.what;
        EXPECT_FALSE (browser.isListeningToDevice()) << step.what;
    }

    // The overlay's command resumed communication: the overlay went and the engine talks again.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! overlay->isVisible() && ! engine->isCommPaused(); }, waitMs));
    // The connection made after the pause must also read the preset again, not just switch the
    // pages on.
    EXPECT_TRUE (waitForPreset());
}
