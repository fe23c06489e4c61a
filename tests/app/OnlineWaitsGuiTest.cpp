#include "ApplicationTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "online/KELAutoUpdate.h"
#include "online/OnlineSettings.h"
#include "online/OnlineTask.h"
#include "online/OnlineWaitWindow.h"
#include "online/OstraAutoUpdate.h"
#include "online/VarnChangeBusyOverlay.h"
#include "online/VarnChangeWindow.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedUnitState.h"
#include "support/LocalHttpServer.h"

// The editor as the program entry builds it, against the simulated unit, with its online services
// pointed at a local server that answers at about 200 bytes a second: no window waits for it.

namespace
{
    constexpr int waitMs = 60000;

    /** A reply that takes minutes at 200 bytes a second. */
    juce::MemoryBlock longReply()
    {
        juce::MemoryBlock reply (100000);
        reply.fillWith (' ');
        return reply;
    }

    class OnlineWaits : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }
        VarnChangeWindow& exchange() { return *dynamic_cast<VarnChangeWindow*> (content().getPage (MainContentComponent::exchangeWindow)); }

        /** The editor started with its online services at the local server and the time-out given, connected, its start-up reads done. */
        void startOnline (int timeoutMs)
        {
            ASSERT_TRUE (server.isRunning());
            construct (shippedEditorSkin());
            auto& user = services().getSettings()->getUserSettings();
            user.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
            user.setValue (OnlineSettings::timeoutKey, timeoutMs);
            application->initialise ({});

            // The start-up update check (on by default) is one of the start-up reads: it has to end by itself.
            ASSERT_TRUE (waitUntilStartUpReadsEnd (waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this] { return window().getUpdateThread() == nullptr; }, waitMs));
        }

        bool invoke (int commandId) { return application->getCommandManager().invokeDirectly (commandId, false); }

        /** A click in the middle of a grid cell, as the window system hands it to the main window. */
        void clickCell (int row, int column)
        {
            auto* cell = grid().getCell (row, column);
            ASSERT_NE (cell, nullptr);
            auto* peer = window().getPeer();
            ASSERT_NE (peer, nullptr);
            const auto at = window().getLocalPoint (cell, cell->getLocalBounds().getCentre().toFloat());

            // The window system hands a click only to the window that shows at that point.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->contains (at.roundToInt(), true); }, waitMs));

            for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time += 120);
        }

        bool noActionRuns() { return window().getCurrentAction() == 0 && window().getPendingActions().isEmpty(); }

        LocalHttpServer server;
        juce::int64 time = juce::Time::currentTimeMillis();
    };
} // namespace

TEST_F (OnlineWaits, varnChangeOpensAtOnceTheEditorTakesClicksWhileTheExchangeTricklesAndCancelEndsTheSearch)
{
    // An amp and a reverb in the first column, for the clicks.
    SimulatedUnitState::Preset preset;
    preset.name = "Waits";
    preset.grid[(size_t) (1 * 6 + 1)] = { 58, 0 };
    preset.grid[(size_t) (1 * 6 + 3)] = { 66, 0 };
    unit->getState().setPreset (0, preset);
    unit->getState().setCurrentPreset (0);

    server.setHandler ("/varn-edit/search2.php", [] (const LocalHttpServer::Request&)
                       { return LocalHttpServer::Response::trickling (longReply()); });

    // A long time-out: within the test only a cancel ends the search.
    startOnline (120000);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return grid().getCell (3, 1)->getBlockId() == 66; }, waitMs));
    auto& browser = exchange().getBrowser();

    // Tools > Varn-Change: the window opens while its first search still trickles in.
    ASSERT_TRUE (invoke (1310));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exchange().isShowing() && server.countRequests ("/varn-edit/search2.php") == 1; }, waitMs));
    EXPECT_TRUE (browser.isBusy());

    // The editor takes the player's clicks meanwhile (its window brought to the front, as a click on it does).
    window().toFront (true);

    for (const auto& [row, blockId] : { std::pair<int, int> { 3, 66 }, std::pair<int, int> { 1, 58 } })
    {
        clickCell (row, 1);
        EXPECT_TRUE (runMessageLoopUntil ([&, id = blockId] { return grid().getSelectedBlockId() == id; }, waitMs)) << row;
    }

    EXPECT_TRUE (browser.isBusy());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The browser says what it waits for, and its Cancel ends the search.
    auto* overlay = browser.getBusyOverlay();
    ASSERT_NE (overlay, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return overlay->isDimmed() && overlay->getCancelButton().isShowing(); }, waitMs));
    keepScreenshot (exchange().createComponentSnapshot (exchange().getLocalBounds()), "VarnChangeWaitingForTheExchange");
    overlay->getCancelButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! browser.isBusy() && ! overlay->isVisible(); }, waitMs));
    EXPECT_TRUE (exchange().isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([] { return OnlineTask::countRunningWorkers() == 0; }, waitMs));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());

    exchange().closeButtonPressed();
    EXPECT_FALSE (exchange().isVisible());
}

TEST_F (OnlineWaits, theStartUpCheckEndsByItselfAndTheHelpChecksWorkAfterOneWasCancelledOrTimedOut)
{
    unit->getState().setFirmwareVersion (3, 1);

    // Both feeds trickle; a one-second time-out gives each check a deadline of a few seconds.
    server.setResponse ("/Ostra-Edit/ostra-edit.xml", LocalHttpServer::Response::trickling (longReply()));
    server.setResponse ("/rss/firmware/firmware.xml", LocalHttpServer::Response::trickling (longReply()));
    startOnline (1000);
    EXPECT_GE (server.countRequests ("/Ostra-Edit/ostra-edit.xml"), 1) << "the start-up check asked the feed";
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << "and, finding nothing in time, said nothing";

    // Help > Check for Editor Updates: a wait window offers Cancel, and the player takes it (a long
    // time-out meanwhile, so that only the Cancel ends this check).
    auto& user = services().getSettings()->getUserSettings();
    user.setValue (OnlineSettings::timeoutKey, 120000);
    ASSERT_TRUE (invoke (2300));
    OnlineWaitWindow* wait = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          auto* check = dynamic_cast<OstraAutoUpdate*> (window().getUpdateCheck());
                                          wait = check != nullptr ? check->getWaitWindow() : nullptr;
                                          return wait != nullptr && wait->getWindow() != nullptr && wait->getWindow()->isShowing();
                                      },
                                      waitMs));
    EXPECT_EQ (window().getCurrentAction(), (uint32_t) MainAppWindow::programUpdateCheckAction);
    keepScreenshot (wait->getWindow()->createComponentSnapshot (wait->getWindow()->getLocalBounds()), "update-check-waiting");
    wait->getCancelButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return noActionRuns(); }, waitMs));
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    // Help > Check for Firmware Updates against the trickle: the deadline ends it, and the player is told.
    user.setValue (OnlineSettings::timeoutKey, 1000);
    ASSERT_TRUE (invoke (2303));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return noActionRuns() && ! dialogs.messageBoxes.empty(); }, waitMs));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Firmware Update");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "The update server did not answer in time.\nPlease try again later.");

    // Once the server answers, both checks work as ever.
    server.setText ("/Ostra-Edit/ostra-edit.xml", "<feed><VERSION major=\"1\" minor=\"3\" revision=\"21\" compatibility=\"1\"/></feed>");
    server.setText ("/rss/firmware/firmware.xml", "<rss><PRODUCT modelID=\"18\"><VERSION major=\"3\" revision=\"1\" compatibility=\"1\"/></PRODUCT></rss>");

    ASSERT_TRUE (invoke (2300));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return noActionRuns() && dialogs.messageBoxes.size() == 2; }, waitMs));
    EXPECT_EQ (dialogs.messageBoxes[1].title, "Software Update");
    EXPECT_EQ (dialogs.messageBoxes[1].text, "No update available.");

    ASSERT_TRUE (invoke (2303));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return noActionRuns() && dialogs.messageBoxes.size() == 3; }, waitMs));
    EXPECT_EQ (dialogs.messageBoxes[2].title, "Firmware Update");
    EXPECT_EQ (dialogs.messageBoxes[2].text, "No firmware updates available.");
}

TEST_F (OnlineWaits, checkForEditorUpdatesShowsItsWaitAndCancelAtOnceWhileTheStartUpCheckWaitsForASlowServer)
{
    // The program feed trickles and the time-out is long: the start-up check would wait minutes.
    server.setResponse ("/Ostra-Edit/ostra-edit.xml", LocalHttpServer::Response::trickling (longReply()));
    ASSERT_TRUE (server.isRunning());
    construct (shippedEditorSkin());
    auto& user = services().getSettings()->getUserSettings();
    user.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
    user.setValue (OnlineSettings::timeoutKey, 120000);
    application->initialise ({});

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return window().getUpdateThread() != nullptr && server.countRequests ("/Ostra-Edit/ostra-edit.xml") >= 1 && window().getCurrentAction() == MainAppWindow::backgroundUpdateCheckAction; },
                                      waitMs));

    // Help > Check for Editor Updates: the Help menu's first item, taken as the menu hands it to the commands.
    auto* controlBar = dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar));
    auto* menuBar = controlBar != nullptr ? controlBar->getMenuBar() : nullptr;
    ASSERT_NE (menuBar, nullptr);
    auto* menus = menuBar->getModel();
    ASSERT_EQ (menus->getMenuBarNames()[4], "Help");
    // The start-up reads of the unit still hold the commands back a moment; the item is there once they end.
    int itemId = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          const auto help = menus->getMenuForIndex (4, "Help");
                                          juce::PopupMenu::MenuItemIterator firstItem (help);
                                          itemId = firstItem.next() && firstItem.getItem().isEnabled ? firstItem.getItem().itemID : 0;
                                          return itemId != 0; },
                                      waitMs));
    ASSERT_EQ (itemId, 2300);
    ASSERT_EQ (window().getCurrentAction(), (uint32_t) MainAppWindow::backgroundUpdateCheckAction) << "the start-up check still waits";
    juce::ApplicationCommandTarget::InvocationInfo fromMenu (itemId);
    fromMenu.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (application->getCommandManager().invoke (fromMenu, false));
    ASSERT_TRUE (window().getPendingActions().contains (MainAppWindow::programUpdateCheckAction));

    // The start-up check gives way, and the player's check shows that it runs, with its Cancel.
    OnlineWaitWindow* wait = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          auto* check = dynamic_cast<OstraAutoUpdate*> (window().getUpdateCheck());
                                          wait = check != nullptr ? check->getWaitWindow() : nullptr;
                                          return wait != nullptr && wait->getWindow() != nullptr && wait->getWindow()->isShowing(); },
                                      waitMs))
        << "the player's check waited behind the start-up check";
    EXPECT_EQ (window().getCurrentAction(), (uint32_t) MainAppWindow::programUpdateCheckAction);
    EXPECT_EQ (window().getUpdateThread(), nullptr) << "the start-up check was stopped";
    keepScreenshot (wait->getWindow()->createComponentSnapshot (wait->getWindow()->getLocalBounds()), "update-check-asked-during-start-up-check");

    // Its Cancel ends it, and nothing else is asked or said.
    ASSERT_NE (wait->getCancelButton(), nullptr);
    clickThroughPeer (*wait->getCancelButton(), time);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return noActionRuns(); },
                                      waitMs));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return OnlineTask::countRunningWorkers() == 0; },
                                      waitMs));
}

TEST_F (OnlineWaits, theInstallerDownloadShowsItsProgressOnlyOnceThePlayerHasPickedAFolder)
{
    // No feed at start: the start-up check finds nothing and offers nothing.
    startOnline (120000);

    // Then a newer version, whose installer comes slowly enough to be watched and cancelled.
    const auto base = server.getBaseAddress();
    const auto installer = longReply();
    server.setText ("/Ostra-Edit/ostra-edit.xml",
                    "<feed><VERSION major=\"9\" minor=\"0\" revision=\"0\" compatibility=\"1\"><URL mac=\"" + base + "dl/Ostra-Edit-Setup\" win=\"" + base
                        + "dl/Ostra-Edit-Setup\" macExtension=\".dmg\" winExtension=\".exe\" size=\"" + juce::String ((juce::int64) installer.getSize())
                        + "\"/></VERSION><RELEASENOTES url=\"" + base + "notes.txt\"/></feed>");
    server.setText ("/notes.txt", "Ostra-Edit 9.00.00");
    server.setResponse ("/dl/Ostra-Edit-Setup", LocalHttpServer::Response::trickling (installer));

    const auto progressWindowShows = []
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (dialog->getName() == "Ostra-Edit Update" && dialog->isShowing())
                    return true;

        return false;
    };

    // Help > Check for Editor Updates, and OK in the offer.
    TempFolder folder;
    dialogs.holdAnswers = true;
    dialogs.folderChoiceAnswer = folder.getFolder();
    ASSERT_TRUE (invoke (2300));
    OstraAutoUpdate* check = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          check = dynamic_cast<OstraAutoUpdate*> (window().getUpdateCheck());
                                          return check != nullptr && check->getOfferWindow() != nullptr && check->getOfferWindow()->isShowing();
                                      },
                                      waitMs));
    ASSERT_NE (check->getOkayButton(), nullptr);
    check->getOkayButton()->triggerClick();

    // The player is asked where to save it and takes time to answer: no progress window meanwhile.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialogs.openQuestions() == 1; }, waitMs));
    ASSERT_EQ (dialogs.folderChoices.size(), 1u);
    EXPECT_EQ (dialogs.folderChoices[0].title, "Save installer to...");
    ASSERT_TRUE (waitForHeartbeats (window(), 3));
    EXPECT_FALSE (progressWindowShows());
    EXPECT_EQ (check->findParentComponentOfClass<juce::DialogWindow>(), nullptr);
    EXPECT_EQ (server.countRequests ("/dl/Ostra-Edit-Setup"), 0);

    // A folder is picked: the download starts, and its progress shows.
    dialogs.holdAnswers = false;
    dialogs.answerHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return progressWindowShows() && server.countRequests ("/dl/Ostra-Edit-Setup") == 1; }, waitMs));
    auto* progress = check->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (progress, nullptr);
    ASSERT_NE (check->getProgressLabel(), nullptr);
    EXPECT_EQ (check->getProgressLabel()->getText(), "Downloading update...");
    keepScreenshot (progress->createComponentSnapshot (progress->getLocalBounds()), "update-download-started");

    // Its Cancel stops the download and says so.
    ASSERT_NE (check->getProgressCancelButton(), nullptr);
    check->getProgressCancelButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! progressWindowShows() && ! dialogs.messageBoxes.empty(); }, waitMs));
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Update canceled.");
    EXPECT_FALSE (folder.getChildFile ("Ostra-Edit-Setup.dmg").exists());
}

TEST_F (OnlineWaits, anExchangeThatAnswersWithAnErrorAndAnUpdateServerThatCannotBeReachedAreSaidAsErrors)
{
    LocalHttpServer::Response refused;
    refused.status = 501;
    server.setResponse ("/varn-edit/search2.php", refused);
    startOnline (5000);

    // Tools > Varn-Change: the search fails, the page stays empty, and the player is told why.
    ASSERT_TRUE (invoke (1310));
    auto& browser = exchange().getBrowser();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exchange().isShowing() && ! browser.isBusy() && ! dialogs.asyncMessageBoxes.empty(); }, waitMs));
    EXPECT_GE (server.countRequests ("/varn-edit/search2.php"), 1);
    EXPECT_EQ (browser.getTotal (0), 0);
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Varn-Change");
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].text, "The exchange answered with an error (HTTP 501).\nPlease try again later.");
    keepScreenshot (exchange().createComponentSnapshot (exchange().getLocalBounds()), "VarnChangeSearchRefused");
    exchange().closeButtonPressed();

    // Help > Check for Editor Updates with nothing listening at the service address, then with a server that refuses the feed.
    int closedPort = 0;
    {
        LocalHttpServer gone;
        closedPort = gone.getPort();
    }

    struct Case
    {
        const char* what;
        juce::String address;
        const char* said;
    };

    const Case cases[] = {
        { "nothing listening", "http://127.0.0.1:" + juce::String (closedPort) + "/",
          "The update server could not be reached.\nPlease check the computer's internet connection and try again later." },
        { "an error status", server.getBaseAddress(), "The update server's answer could not be read.\nPlease try again later." },
    };

    server.setResponse ("/Ostra-Edit/ostra-edit.xml", refused);
    auto& user = services().getSettings()->getUserSettings();

    for (const auto& c : cases)
    {
        dialogs.messageBoxes.clear();
        user.setValue (OnlineSettings::serviceAddressKey, c.address);
        ASSERT_TRUE (invoke (2300)) << c.what;
        ASSERT_TRUE (runMessageLoopUntil ([this] { return noActionRuns() && ! dialogs.messageBoxes.empty(); }, waitMs)) << c.what;
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon) << c.what;
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Software Update") << c.what;
        EXPECT_EQ (dialogs.messageBoxes[0].text, c.said) << c.what;
    }
}
