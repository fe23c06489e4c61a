/*
 * Runs a whole application object against a simulated unit and checks what a player, the settings
 * file and the unit would see from start-up to shutdown. A test either calls start(), or calls
 * construct(), changes settings or services, and then calls initialise(), so that start-up meets
 * the changed state. Message boxes go to a recorder that answers at once unless holdAnswers is
 * set, and quit requests are only counted, so a test can look at the application after it has
 * asked to end. Tests that build several applications run shutdown() and reset the pointer before
 * the next construct(). Results that arrive through the message loop, such as the connection, are
 * waited for with runMessageLoopUntil().
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaApplication.h"
#include "app/CorvaCommandTarget.h"
#include "app/DesktopPointerPoll.h"
#include "core/SingleInstanceLock.h"
#include "librarian/PickerWindow.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "librarian/VarnManageDialog.h"
#include "sim/SimulatedFrontPanel.h"
#include "layout/LayoutNames.h"
#include "widgets/buttons/KELDrawableButton.h"

namespace
{
    // The expected load order, not just the set of names: the tests compare it as a vector, so a
    // file left out, loaded twice or loaded out of turn fails as well.
    const std::vector<juce::String> allLayoutFiles { "__block_layout.xml", "__amp_layout.xml", "__amp_layout_v06p00.xml" };

    // Copies the array in its own order, so that EXPECT_EQ compares length and order against a
    // plain vector literal.
    std::vector<juce::String> toVector (const juce::StringArray& array)
    {
        return { array.begin(), array.end() };
    }
} // namespace

//==============================================================================
TEST_F (ApplicationFixture, startUpRegistersTheNamesLoadsTheLayoutsInOrderAndOpensTheMainWindow)
{
    // start() is enough here because the test changes no setting before start-up. What follows
    // checks the finished state of one ordinary start, from the registries to the open ports.
    start();

    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (toVector (application->getLoadedLayoutFiles()), allLayoutFiles);

    auto& layouts = *services().getEffectLayoutManager();
    // The registry sizes are pinned, so a name added to or dropped from a registry has to be
    // matched here. SEQUENCER_DIALOG answers 14 in a registry of 14 names, so an id is not a
    // zero-based position, which would end at 13.
    EXPECT_EQ (layouts.getEffectTypeRegistry().size(), 58);
    EXPECT_EQ (layouts.getBlockIdRegistry().size(), 203);
    EXPECT_EQ (layouts.getLayoutKindRegistry().size(), 14);
    EXPECT_EQ (layouts.getBlockIdRegistry().findId ("ID_FBRETURN4"), 189);
    EXPECT_EQ (layouts.getLayoutKindRegistry().findId ("SEQUENCER_DIALOG"), 14);

    // The skin is in force, with its menu-bar place.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &application->getLookAndFeel());
    EXPECT_EQ (application->getLookAndFeel().menuBarSkin.width, 400);

    // The served model, the library's units and folder.
    ASSERT_EQ (services().getDeviceManager()->getCandidates().size(), 1);
    // The size is checked with ASSERT_EQ just before, so an empty list ends the test there instead
    // of being indexed. The same holds for index 3 of the four compatible devices below.
    EXPECT_EQ (services().getDeviceManager()->getCandidates()[0].model, 18);
    EXPECT_EQ (services().getDeviceManager()->getCandidates()[0].firmwareMajor, 3);
    auto* library = services().getBlockLibraryManager();
    ASSERT_EQ (library->compatibleDevices.size(), 4);
    EXPECT_EQ (library->compatibleDevices[3].deviceId, 16u);
    EXPECT_EQ (library->compatibleDevices[3].needsTranslation, 1);
    const juce::File blocks (services().getSettings()->blocksDefsDir);
    // The default library folder must exist after start-up and lie under the fixture's own root,
    // so that a test run does not work in a library elsewhere on the machine. The library manager
    // must also have taken over the same folder the settings name.
    EXPECT_TRUE (blocks.isDirectory());
    EXPECT_TRUE (blocks.isAChildOf (folders.getRoot()));
    EXPECT_EQ (library->getLibraryFolder(), blocks);

    // The strings answer from the built-in table.
    juce::String text;
    // getString() fills the string passed to it. Text 99 is the sentence a refused quit shows,
    // which the quitting tests below expect word for word.
    services().getStringStore()->getString (99, text);
    EXPECT_EQ (text, "Please close Manage Presets/Cabs before exiting the application.");

    // The main window, its content at the design size and scale 1.0, and the unit's ports.
    auto* window = application->getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (content().getWidth(), 1280);
    EXPECT_EQ (content().getHeight(), 932);
    EXPECT_DOUBLE_EQ (content().getScaleFactor(), 1.0);
    EXPECT_EQ (services().getCommandTarget()->getMainContent(), &content());
    // The connection is made while the message loop runs, so it is not expected right after
    // start(). Quit requests are counted only after this wait, which covers the time of connecting
    // too.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getEngine()->isConnected(); },
                                      30000));
    EXPECT_EQ (application->quitRequests, 0);
}

// Each value gets an application of its own, because the tooltip window is looked for right after
// initialise(). The round with false comes second, so a window surviving from the first round
// would be noticed.
TEST_F (ApplicationFixture, theTooltipWindowExistsExactlyWhenTheSettingIsOn)
{
    for (const bool showTooltips : { true, false })
    {
        SCOPED_TRACE (showTooltips);
        construct();
        services().getSettings()->showTooltips = showTooltips;
        // The changed setting goes to the file as well as the object, so it holds even if start-up
        // loads the settings again. The other tests that change a setting for start-up to act on
        // do the same.
        ASSERT_TRUE (services().getSettings()->save().wasOk());

        application->initialise ({});

        EXPECT_EQ (application->getTooltipWindow() != nullptr, showTooltips);

        application->shutdown();
        application.reset();
    }
}

TEST_F (ApplicationFixture, atRestNothingAsksTheWindowSystemWhereThePointerIs)
{
    construct();
    services().getSettings()->showTooltips = true;
    ASSERT_TRUE (services().getSettings()->save().wasOk());
    application->initialise ({});

    auto* window = application->getMainWindow();
    auto* tooltips = application->getTooltipWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (tooltips, nullptr);

    // The editor's text fields would keep the desktop's pointer poll going (the fixture skin makes
    // none: one stands in for them); the heartbeat rests it, and the tooltip hears the main
    // window's pointer events instead of asking.
    juce::TextEditor field;
    // The poll must be seen running first. Otherwise the wait below could succeed on a poll that
    // never started and would say nothing about the heartbeat resting it.
    ASSERT_TRUE (DesktopPointerPoll::isRunning());
    // Both halves are asked in one condition: the poll may only count as rested while the tooltip
    // already watches the main window, since a resting poll with no watcher would leave the
    // tooltip without pointer news.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return tooltips->isWatching (*window) && ! DesktopPointerPoll::isRunning(); },
                                      30000));
    // A pointer event (a window appearing under the pointer) starts it again: the next heartbeat rests it.
    ASSERT_TRUE (deliverWindowSystemEvents());
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return ! DesktopPointerPoll::isRunning(); },
                                      30000));

    application->shutdown();
    application.reset();
}

TEST_F (ApplicationFixture, aLayoutFileThatFailsItsHeaderIsReportedOnceAndTheNextIsStillLoaded)
{
    // The two amp layouts differ in the version of their header: 2 is refused and gives the one
    // box, 1 is accepted. The accepted file comes after the refused one in load order, so its
    // place in the loaded list shows that loading went on past the failure.
    start (makeFixtureSkin ({ { "__amp_layout.xml", "<CONFIG name=\"Ostra-Edit\" version=\"2\"/>" },
                              { "__amp_layout_v06p00.xml", "<CONFIG name=\"Ostra-Edit\" version=\"1\"/>" },
                              { "__block_layout.xml", "" } }));

    EXPECT_EQ (toVector (application->getLoadedLayoutFiles()), std::vector<juce::String> { "__amp_layout_v06p00.xml" });
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "There was an error while trying to load the effect layouts: __amp_layout.xml: Invalid application version.");
    EXPECT_NE (application->getMainWindow(), nullptr);
}

TEST_F (ApplicationFixture, aLibraryFolderThatCannotBeMadeGivesOneBoxAndStartUpGoesOn)
{
    // A plain file stands where the library's parent folder should be, so making "blocks" beneath
    // it fails whatever rights the test runs with. Taking away write permission would not stop an
    // administrator.
    const auto blocker = folders.getRoot().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the library's parent should be"));

    construct();
    services().getSettings()->blocksDefsDir = blocker.getChildFile ("blocks").getFullPathName() + "/";
    ASSERT_TRUE (services().getSettings()->save().wasOk());
    application->initialise ({});

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Library");
    // Only the beginning and the end of the text are fixed here; what stands between them is left
    // open, as it can differ with the folder and the system.
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Unable to create Library directory: "));
    EXPECT_TRUE (dialogs.messageBoxes[0].text.endsWith ("\nPlease correct the Library path in the Preferences::Workspace."));
    EXPECT_NE (application->getMainWindow(), nullptr);
}

TEST_F (ApplicationFixture, anExistingLibraryFolderGivesNoBox)
{
    const auto existing = folders.getRoot().getChildFile ("My Blocks");
    ASSERT_TRUE (existing.createDirectory().wasOk());

    construct();
    // The stored path ends in a slash, while the folder it is compared with below was built
    // without one. juce::File drops a trailing separator, so the two compare equal.
    services().getSettings()->blocksDefsDir = existing.getFullPathName() + "/";
    ASSERT_TRUE (services().getSettings()->save().wasOk());
    application->initialise ({});

    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (services().getBlockLibraryManager()->getLibraryFolder(), existing);
}

//==============================================================================
TEST_F (ApplicationFixture, aFatalResourceFailureShowsOneBoxQuitsWithoutAWindowAndStillSavesTheSettings)
{
    struct Case
    {
        const char* name;
        // Files to replace in the fixture skin, keyed by name. An empty map leaves the skin as the
        // fixture makes it, which the case without a skin manager relies on to fail for that
        // reason alone.
        std::map<juce::String, juce::String> members;
        bool withoutSkinManager;
    };

    const Case cases[] = {
        { "no component file", { { "__components.xml", "" } }, false },
        { "root is not SKIN", { { "__components.xml", "<SKINNY skinEngineVersion=\"2.0\" skin=\"r.zip\"/>" } }, false },
        { "wrong engine version", { { "__components.xml", "<SKIN skinEngineVersion=\"1.0\" skin=\"r.zip\"/>" } }, false },
        { "not XML", { { "__components.xml", "<SKIN skinEngineVersion=\"2.0\"" } }, false },
        { "no skin manager", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messageBoxes.clear();
        // The recorder and the factory belong to the fixture and outlive each application. Without
        // clearing them, the second case would count two boxes instead of one, and a slot once
        // marked missing would stay missing.
        factory.missing.clear();

        if (c.withoutSkinManager)
            factory.missing.push_back (OstraSingletonContainer::Slot::skinManager);

        construct (makeFixtureSkin (c.members));
        // Changed in memory only and not saved here, so the value read back at the end of the case
        // can be 2 only if the failed run still wrote its settings.
        services().getSettings()->knobTracking = 2;
        // The path is copied now because the settings object goes away with the application, and
        // the file is read again after that.
        const auto settingsFile = services().getSettings()->getSettingsFile();
        application->initialise ({});

        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
        EXPECT_EQ (dialogs.messageBoxes[0].text, "Unable to load application resources.");
        EXPECT_EQ (application->getMainWindow(), nullptr);
        EXPECT_EQ (application->quitRequests, 1);
        EXPECT_TRUE (application->getLoadedLayoutFiles().isEmpty());

        application->shutdown();
        application.reset();

        OstraGlobalConfiguration reread (settingsFile);
        reread.load();
        EXPECT_EQ (reread.knobTracking, 2);
        // Removes the file so that the next case cannot pass on the 2 this one saved.
        settingsFile.deleteFile();
    }
}

//==============================================================================
TEST_F (ApplicationFixture, quittingIsRefusedWhileTheManagerIsOpenAndOtherwiseStoresTheWindowAndRecentPresets)
{
    struct Case
    {
        const char* name;
        bool managerOpen;
        // Listed with the most recent preset first, the order in which they are expected in the
        // stored text.
        std::vector<int32_t> recentPresets;
        bool quits;
        const char* storedRecentPresets;
    };

    const Case cases[] = {
        { "manager open", true, { 12, 7 }, false, "untouched" },
        { "two recent presets", false, { 12, 7 }, true, "12,7," },
        { "no recent presets", false, {}, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messageBoxes.clear();
        start();

        auto& settings = *services().getSettings();
        // A marker that no quit would store. It tells "nothing was written" from "an empty list
        // was written": the refused quit leaves the word in place, while the accepted quit without
        // recent presets replaces it with an empty string.
        settings.mainWindowState = "untouched";
        settings.presetMru = "untouched";

        auto& recent = services().getDeviceManager()->getRecentPresets();
        recent.clear();

        // Added from the back because the list puts its newest entry in front: for { 12, 7 } the
        // loop adds 7, then 12, and the quit stores "12,7,". Adding them forwards would give
        // "7,12,".
        for (auto it = c.recentPresets.rbegin(); it != c.recentPresets.rend(); ++it)
            recent.add (*it);

        // These pages are opened so that an accepted quit has something to hide. A refused quit
        // must leave them showing, so the player can carry on where they were.
        content().getPage (MainContentComponent::switchEditor)->setVisible (true);
        content().getPage (MainContentComponent::tuner)->setVisible (true);
        content().getPage (MainContentComponent::exchangeWindow)->setVisible (true);
        content().getPage (MainContentComponent::managerDialog)->setVisible (c.managerOpen);

        application->systemRequestedQuit();

        EXPECT_EQ (application->quitRequests, c.quits ? 1 : 0);
        // Communication with the unit may pause only once the quit is accepted. Pausing it before
        // the check for the open manager would leave a running editor cut off from its unit.
        EXPECT_EQ (services().getEngine()->isCommPaused(), c.quits);
        EXPECT_EQ (settings.presetMru, c.storedRecentPresets);

        if (c.quits)
        {
            EXPECT_TRUE (dialogs.messageBoxes.empty());
            // The window can still be asked here, because systemRequestedQuit() only requests the
            // end and shutdown() deletes the window later. Its state therefore has to be stored at
            // the request.
            EXPECT_EQ (settings.mainWindowState, application->getMainWindow()->getWindowStateAsString());
            EXPECT_EQ (settings.blockListPeriodMs, 0u);
            EXPECT_FALSE (content().getPage (MainContentComponent::switchEditor)->isVisible());
            EXPECT_FALSE (content().getPage (MainContentComponent::tuner)->isVisible());
            EXPECT_FALSE (content().getPage (MainContentComponent::exchangeWindow)->isVisible());
            EXPECT_TRUE (content().getPage (MainContentComponent::blockGrid)->isVisible());
        }
        else
        {
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
            EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
            EXPECT_EQ (dialogs.messageBoxes[0].text, "Please close Manage Presets/Cabs before exiting the application.");
            EXPECT_EQ (settings.mainWindowState, "untouched");
            EXPECT_TRUE (content().getPage (MainContentComponent::switchEditor)->isVisible());
            EXPECT_TRUE (content().getPage (MainContentComponent::tuner)->isVisible());
        }

        application->shutdown();
        application.reset();
    }
}

TEST_F (ApplicationFixture, quittingDuringAFailedStartUpQuitsAtOnceWithoutABox)
{
    // initialise() is not called, so the quit arrives before start-up has opened a main window. It
    // must go through without depending on one.
    construct();
    application->systemRequestedQuit();

    EXPECT_EQ (application->quitRequests, 1);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (ApplicationFixture, aBoxThatMustBeReadBeforeTheEditorEndsHoldsTheQuitUntilThePlayerDismissesIt)
{
    // With this set, a box stays open until answerHeld() is called. In the tests that leave it off
    // the answer comes at once, so they cannot tell whether the quit waited for the box or merely
    // followed it.
    dialogs.holdAnswers = true;

    // A skin that does not load: the quit follows the box.
    construct (makeFixtureSkin ({ { "__components.xml", "" } }));
    application->initialise ({});
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Unable to load application resources.");
    EXPECT_EQ (application->quitRequests, 0);
    dialogs.answerHeld();
    EXPECT_EQ (application->quitRequests, 1);
    application->shutdown();
    application.reset();

    // Settings that cannot be saved at the quit (a folder that is not empty stands where the file goes):
    // the player is told while the editor still runs, and the quit follows the box, once.
    dialogs.messageBoxes.clear();
    start();
    const auto settingsFile = services().getSettings()->getSettingsFile();
    ASSERT_TRUE (settingsFile.deleteFile());
    // File::create() also makes missing parent folders, so this one call leaves a folder with the
    // settings file's name and something in it. A plain file can neither replace it nor be written
    // there.
    ASSERT_TRUE (settingsFile.getChildFile ("keeps the folder").create().wasOk());

    application->systemRequestedQuit();
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("The settings could not be saved: ")) << dialogs.messageBoxes[0].text;
    EXPECT_EQ (application->quitRequests, 0);

    // A second request while the box is still open must neither stack another box nor slip past
    // the first. The count stays at 0 here and goes to 1, not 2, when the single box is answered.
    application->systemRequestedQuit();
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (application->quitRequests, 0);

    dialogs.answerHeld();
    EXPECT_EQ (application->quitRequests, 1);

    // A box answered after the application has gone does nothing.
    application->systemRequestedQuit();
    // The settings still cannot be saved, so this request opens a new question. It is left open
    // while the application is destroyed, and the answer given afterwards must not reach the
    // deleted object.
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    application->shutdown();
    application.reset();
    dialogs.answerHeld();
    EXPECT_TRUE (settingsFile.deleteRecursively());
}

TEST_F (ApplicationFixture, shutdownDeletesTheWindowClosesThePortsAndSavesTheSettings)
{
    start();
    // Waits for the connection first, so that a closed port after shutdown() means it was closed
    // and not that it had never been opened.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getEngine()->isConnected(); },
                                      30000));
    services().getSettings()->presetMru = "3,";
    const auto settingsFile = services().getSettings()->getSettingsFile();

    // The application pointer is kept and not reset, because the engine is still asked for its
    // state afterwards. shutdown() ends the window and the connection but leaves the services
    // standing.
    application->shutdown();

    EXPECT_EQ (application->getMainWindow(), nullptr);
    EXPECT_FALSE (services().getEngine()->isConnected());
    OstraGlobalConfiguration reread (settingsFile);
    reread.load();
    EXPECT_EQ (reread.presetMru, "3,");
}

TEST_F (ApplicationFixture, theRecentPresetsComeBackInTheOrderTheyWereStoredAndBadPiecesAreSkipped)
{
    struct Case
    {
        const char* stored;
        std::vector<int32_t> expected;
    };

    // In the third row only 5 and 0 survive: the empty piece, the negative number, the letter, the
    // number too big for 32 bits and 32768 are dropped one by one without ending the reading. Zero
    // is a valid preset number and must not be mistaken for a failed conversion. In the last row
    // the repeated 1 stands once, in its first place.
    const Case cases[] = {
        { "12,7,", { 12, 7 } },
        { "", {} },
        { "5,,-3,x,99999999999,32768,0,", { 5, 0 } },
        { "1,2,1,", { 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Each case fills a new list, since entries left from the case before would show up among
        // the expected numbers.
        MostRecentPresetList list (10);
        MainAppWindow::restoreRecentPresets (c.stored, list);
        EXPECT_EQ (list.getNumbers(), c.expected);
    }
}

TEST_F (ApplicationFixture, theApplicationAnswersItsNameVersionAndInstanceRule)
{
    construct();

    EXPECT_EQ (application->getApplicationName(), "Ostra-Edit");
    EXPECT_EQ (application->getApplicationVersion(), "1.03.21");
    // Both running pointers are already valid after construct(), before initialise(), so code that
    // runs early in start-up can use them.
    EXPECT_EQ (CorvaApplication::getRunning(), application.get());
    EXPECT_EQ (OstraSingletonContainer::getRunning(), &services());
    EXPECT_FALSE (application->moreThanOneInstanceAllowed());
    // The rule is read from the settings at each question: changing the flag in memory changes the
    // next answer, with no save or restart between.
    services().getSettings()->allowMoreThanOne = true;
    EXPECT_TRUE (application->moreThanOneInstanceAllowed());

    // The text handed over by the other start does not appear in the box; the message is the same
    // whatever it was started with.
    application->anotherInstanceStarted ("--whatever");
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Another instance of Ostra-Edit was trying to start.\nOnly one instance can execute at a time.");
}

TEST_F (ApplicationFixture, theTitleBarsOwnButtonsAreTheWidgetsSkinnedButtons)
{
    start (shippedEditorSkin());

    auto& lookAndFeel = application->getLookAndFeel();
    // The cast gives null both for a missing button and for one of another class, so this single
    // check covers the two. The shipped skin is used because the button has to come from the skin.
    EXPECT_NE (dynamic_cast<KELDrawableButton*> (lookAndFeel.pauseButton.get()), nullptr);
}

TEST_F (ApplicationFixture, theManagerWindowClosesWithItsButtonOrEscapeAndThenTheEditorQuits)
{
    start();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return application->getMainWindow()->isConnectedToUnit(); }, 60000));
    auto& commands = *services().getCommandTarget();
    auto* manager = dynamic_cast<VarnManageDialog*> (content().getPage (MainContentComponent::managerDialog));
    ASSERT_NE (manager, nullptr);

    // Both rounds use the same application, unlike the loops above, because the introductory box
    // appears only at the first opening. The first round therefore sees two boxes, the
    // introduction and the refusal, and the second only the refusal.
    for (const bool byEscape : { false, true })
    {
        SCOPED_TRACE (byEscape ? "Escape" : "Close button");
        dialogs.messageBoxes.clear();
        commands.invokeCommand (1302); // Manage Presets
        ASSERT_TRUE (runMessageLoopUntil ([manager]
                                          { return manager->isVisible(); },
                                          30000));
        keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "manager-window-open");

        // While it is open the editor refuses to quit.
        application->systemRequestedQuit();
        EXPECT_EQ (application->quitRequests, 0);

        // The first opening also says what the window is for (once only).
        ASSERT_EQ (dialogs.messageBoxes.size(), byEscape ? 1u : 2u);

        if (! byEscape)
        {
            EXPECT_TRUE (dialogs.messageBoxes.front().text.startsWith ("This tool allows you to"));
        }

        EXPECT_EQ (dialogs.messageBoxes.back().text, "Please close Manage Presets/Cabs before exiting the application.");

        // The key press is handed straight to the dialog, so the test does not depend on the
        // window having the keyboard focus; true means the dialog used the key. triggerClick()
        // posts the click instead of running it, which is one reason the closing is waited for.
        if (byEscape)
            EXPECT_TRUE (manager->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            manager->getCloseButton()->triggerClick();

        ASSERT_TRUE (runMessageLoopUntil ([manager]
                                          { return ! manager->isVisible(); },
                                          30000));
    }

    // Closed: the quit goes through.
    application->systemRequestedQuit();
    EXPECT_EQ (application->quitRequests, 1);
}

TEST_F (ApplicationFixture, aSecondStartOfTheSameUserOnlyTellsTheRunningEditor)
{
    // Only the unique path is wanted here: the lock uses it as its runtime folder, so this test
    // cannot meet an editor really running on the machine.
    juce::TemporaryFile runtime;
    SingleInstanceLock running ("Ostra-Edit", runtime.getFile());
    std::vector<juce::String> notices;
    running.onNotice = [&notices] (const juce::String& text) { notices.push_back (text); };
    ASSERT_TRUE (running.acquire());

    // The second start: the framework's test finds this user's editor, leaves its notice and stops.
    construct();
    // Has to come before the instance questions and initialise(). From here on
    // moreThanOneInstanceAllowed() answers true although the setting was not touched, which leaves
    // the decision to foundRunningInstance().
    application->useInstanceLock (runtime.getFile());
    EXPECT_TRUE (application->moreThanOneInstanceAllowed()); // the framework's machine-wide lock is never taken
    EXPECT_TRUE (application->foundRunningInstance());
    application->initialise ({});
    EXPECT_EQ (application->getMainWindow(), nullptr);
    EXPECT_EQ (application->quitRequests, 1);
    EXPECT_TRUE (runMessageLoopUntil ([&notices]
                                      { return notices.size() == 1; },
                                      30000));
    application->shutdown();
    application.reset();

    // Another user's editor (another runtime folder) starts, and hears a later start of its own user.
    juce::TemporaryFile otherRuntime;
    // The first lock is still held at this point. That this start finds no running instance shows
    // that the runtime folder decides, not the application name, which both share.
    construct();
    application->useInstanceLock (otherRuntime.getFile());
    EXPECT_TRUE (application->moreThanOneInstanceAllowed());
    EXPECT_FALSE (application->foundRunningInstance());
    application->initialise ({});
    EXPECT_NE (application->getMainWindow(), nullptr);

    dialogs.messageBoxes.clear();
    SingleInstanceLock laterStart ("Ostra-Edit", otherRuntime.getFile());
    // The later start must fail to get the lock before it sends its notice, as a real second
    // process would. The notice then reaches the running application through the message loop,
    // hence the wait.
    ASSERT_FALSE (laterStart.acquire());
    ASSERT_TRUE (laterStart.sendNotice ({}));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Another instance of Ostra-Edit was trying to start.\nOnly one instance can execute at a time.");

    // While the player has not closed the box, more starts add no box; once closed, the next start shows one again.
    dialogs.messageBoxes.clear();
    dialogs.holdAnswers = true;

    for (int start = 0; start < 3; ++start)
        application->anotherInstanceStarted ({});

    // The recorder keeps answered boxes in messageBoxes, while openQuestions() counts only those
    // still waiting. Three starts give one of each; after the answer, the next start brings the
    // total to 2.
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    dialogs.answerHeld();
    application->anotherInstanceStarted ({});
    EXPECT_EQ (dialogs.messageBoxes.size(), 2u);
    dialogs.answerHeld();
    dialogs.holdAnswers = false;

    // The paths have become folders with content, which the plain delete in TemporaryFile's own
    // clean-up would not remove.
    runtime.getFile().deleteRecursively();
    otherRuntime.getFile().deleteRecursively();
}

TEST_F (ApplicationFixture, saveACopyShowsTheNumberedPickerWithTheUnitsPresets)
{
    // The target slot is one the unit holds without a name: the question calls it unnamed.
    unit->getState().setPresetName (40, {});
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd());

    // The unit numbers its presets from 1 (its global parameter 83); the editor reads that.
    ASSERT_TRUE (SimulatedFrontPanel (unit->getState()).setParameter (1, 83, 1.0f));
    // The change was made on the unit's side, so the editor learns of it only by reading. Opening
    // the picker before that would number the presets from 0.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getSettings()->presetNumberOffset == 1; }, 60000));

    auto* picker = dynamic_cast<PickerWindow*> (content().getPage (MainContentComponent::picker));
    ASSERT_NE (picker, nullptr);
    ASSERT_TRUE (services().getCommandTarget()->invokeDirectly (1119, false)); // Save a Copy...
    ASSERT_TRUE (runMessageLoopUntil ([picker] { return picker->isVisible(); }, 60000));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "save-a-copy-picker");

    // The picker shows for the copy's target, each preset numbered as the unit numbers it.
    EXPECT_EQ (services().getCommandTarget()->getPickerMode(), CorvaCommandTarget::pickerSaveCopy);
    // Entries are held by the editor's number, counted from 0, and shown with the offset of 1
    // added: entry 0 reads "001" and entry 511 reads "512". Entry 5 is therefore compared with the
    // unit's slot 5, whatever number it shows.
    ASSERT_EQ (picker->getEntries().size(), 512u);
    EXPECT_EQ (picker->getEntries().front().numberText.trim(), "001");
    EXPECT_EQ (picker->getEntries().back().numberText.trim(), "512");
    EXPECT_EQ (picker->getEntries()[5].nameText.trim(), unit->getState().getPresetName (5).trim());
    EXPECT_EQ (picker->getJumpButton (0)->getLabelText(), "001");
    EXPECT_EQ (picker->getJumpButton (4)->getLabelText(), "512");
    EXPECT_TRUE (picker->getSaveButton()->isVisible());
    EXPECT_FALSE (picker->getManageButton()->isVisible());

    // Choosing number 41 (the unit's 41, the editor's 40) and Save store the current preset there.
    const auto currentName = unit->getState().getPresetName (unit->getState().getCurrentPreset()).trim();
    ASSERT_TRUE (runMessageLoopUntil ([picker]
                                      { return picker->isPastChoiceGuard(); },
                                      30000));
    // The list is asked for the editor's number 40, not the displayed 41. The question to the
    // player must then name it as "041", as the picker does.
    ASSERT_TRUE (picker->getList()->selectItemById (40, true));
    picker->saveSelection();
    // Slot 40 was emptied of its name before the start, so finding the current preset's name there
    // shows that the save reached the unit. The name was read beforehand to have a fixed value to
    // compare with.
    ASSERT_TRUE (runMessageLoopUntil ([this, &currentName] { return unit->getState().getPresetName (40).trim() == currentName; }, 60000));
    ASSERT_FALSE (dialogs.okCancelBoxes.empty());
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.contains ("041")) << dialogs.okCancelBoxes.back().text;
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.contains ("(041) \"[unnamed]\" with")) << dialogs.okCancelBoxes.back().text;
    EXPECT_TRUE (runMessageLoopUntil ([picker] { return ! picker->isVisible(); }, 60000));
}

TEST_F (ApplicationFixture, keyPShowsThePresetListAndAChoiceChangesTheUnitsPreset)
{
    start (shippedEditorSkin());
    // Being connected is not enough: operations queued during start-up may still be running. The
    // list is opened once the queue is empty too, so they do not mix with the preset change.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          return application->getMainWindow()->isConnectedToUnit()
                                                 && services().getDeviceManager()->getOperationQueue().isEmpty();
                                      },
                                      60000));

    auto* picker = dynamic_cast<PickerWindow*> (content().getPage (MainContentComponent::picker));
    ASSERT_NE (picker, nullptr);
    ASSERT_TRUE (services().getCommandTarget()->invokeDirectly (1117, false)); // key P
    ASSERT_TRUE (runMessageLoopUntil ([picker] { return picker->isVisible(); }, 60000));
    EXPECT_TRUE (picker->getManageButton()->isVisible());
    EXPECT_FALSE (picker->getSaveButton()->isVisible());
    // The numbering offset is left alone in this test, so the first preset reads "000" where the
    // copy test, with an offset of 1, reads "001".
    EXPECT_EQ (picker->getEntries().front().numberText.trim(), "000");
    EXPECT_EQ (picker->getJumpButton (1)->getLabelText(), "128");
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "preset-list-picker");

    ASSERT_TRUE (runMessageLoopUntil ([picker]
                                      { return picker->isPastChoiceGuard(); },
                                      30000));
    ASSERT_TRUE (picker->getList()->selectItemById (9, true));
    picker->chooseSelection (KelScrollableListCtrl::cellChosen);
    // The unit's own state is asked, not the editor's, so the choice counts only when the change
    // has arrived there.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return unit->getState().getCurrentPreset() == 9; }, 60000));
    EXPECT_TRUE (runMessageLoopUntil ([picker] { return ! picker->isVisible(); }, 60000));
}
