/*
 * Runs the window's queued update, firmware and factory-preset actions in a started editor and
 * compares the boxes, stored settings, opened pages and quit requests with fixed expectations. The
 * check source and the desktop launcher are replaced for as long as the fixture lives, so answers
 * come from plain fields that a test sets and calls are recorded for it to read. Apart from the
 * About box test, each test brings up a unit with startWithUnitAt, queues an action and runs the
 * message loop until the window is idle or a held box is open. A check copies or reads the answer
 * fields at different moments, so a test sets them before it queues the action.
 */
#include "ApplicationTestSupport.h"
#include "NorvaneBotSessionSupport.h"

#include "core/DesktopLauncher.h"
#include "online/UpdateCheckSource.h"
#include "utility/NorvaneBotSettings.h"
#include "widgets/devicechooser/GenericDialogContent.h"
#include "widgets/buttons/KELToggleButton.h"

#include <cmath>
#include <vector>

namespace
{
    // Upper bound for a wait, not a delay: a wait ends as soon as its condition holds, so a
    // generous value costs nothing when a test passes.
    constexpr int operationTimeoutMs = 60000;

    /** Update checks that answer what the test sets and remember what they were given. */
    class FakeCheckSource : public UpdateCheckSource
    {
    public:
        // The result is fixed when the thread is made. Changing threadResult afterwards affects
        // later checks, not one that already exists.
        struct Thread : public KELAutoUpdateThread
        {
            explicit Thread (int32_t resultToGive) : result (resultToGive) {}
            // The stop belongs in this destructor because runCheck is virtual and reads result. If
            // it were left to the base class, a running thread could still call into a part of the
            // object that is already destroyed.
            ~Thread() override { stopAndWait(); }
            int32_t runCheck() override { return result; }
            int32_t result;
        };

        // The offer and the download answer are copied in at construction, while state and file
        // stay open to the test, which sets them and then sends the change message itself to play
        // the end of a download.
        struct ProgramCheck : public KELAutoUpdate
        {
            // The check is itself the component that the update dialog shows, so it gets a size
            // here for the dialog to be built around.
            ProgramCheck (int offer, bool starts) : offerResult (offer), downloadStarts (starts) { setSize (300, 120); }
            // Answered later, as the real check answers once its feed has come.
            void showOffer (juce::Component*, OfferCallback answered) override
            {
                // The safe pointer turns null when the component is deleted. An answer still in
                // the message queue at that time is then dropped without the callback being
                // called.
                juce::Component::SafePointer<ProgramCheck> self (this);
                juce::MessageManager::callAsync ([self, answered]
                                                 {
                                                     if (self != nullptr)
                                                         answered (self->offerResult);
                                                 });
            }

            // Answers inside the call, unlike showOffer. With false, the window learns that the
            // download did not start before this method has returned.
            void startDownload (StartCallback started) override { started (downloadStarts); }
            int getState() const override { return state; }
            juce::File getDownloadedFile() const override { return file; }
            int offerResult;
            bool downloadStarts;
            int state = notDownloaded;
            juce::File file;
        };

        // Holds a reference to the source and reads the result and feed at the moment it answers,
        // so a value set after the check was made still counts. The source has to outlive the
        // check.
        struct FirmwareCheck : public KELFirmwareUpdate
        {
            explicit FirmwareCheck (FakeCheckSource& sourceToUse) : source (sourceToUse) {}

            // A posted message cannot be relied on to arrive before the check goes, so the flag it
            // shares with the check is cleared here.
            ~FirmwareCheck() override { *alive = false; }

            void checkForUpdate (CheckCallback answered) override
            {
                // The direct path lets a test call one heartbeat by hand and look at the outcome
                // with no message loop in between. The return afterwards keeps the check from
                // answering twice, and nothing of this object is touched once the callback has
                // run.
                if (source.firmwareAnswersAtOnce)
                {
                    answered (source.firmwareResult, source.feed);
                    return;
                }

                // The shared flag is copied into the lambda so that it can be read after the check
                // is destroyed. Reading it through this would touch the very object whose
                // existence is in question.
                const auto stillHere = alive;
                juce::MessageManager::callAsync ([this, stillHere, answered]
                                                 {
                                                     if (*stillHere)
                                                         answered (source.firmwareResult, source.feed);
                                                 });
            }

            void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const override
            {
                // The minor number is padded to two digits: major 3 and minor 5 give "3.05", which
                // is how the offer's text names the version.
                text = juce::String::formatted ("%d.%02d", source.feed.latestMajor, source.feed.latestMinor);
                major = source.feed.latestMajor;
                minor = source.feed.latestMinor;
            }

            // The preset tests use pages on this host and on another one, and only an https page
            // on this host is expected to be offered.
            juce::URL getFeedAddress() const override { return juce::URL ("https://feeds.norvane.test/ostra/firmware.xml"); }

            FakeCheckSource& source;
            std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        };

        std::unique_ptr<KELAutoUpdateThread> createUpdateThread (juce::PropertySet*, ProgramVersion version, uint32_t unitMajor, uint32_t unitMinor) override
        {
            // One row per thread: the three parts of the program version, then the unit's major
            // and minor. Program 1.3.21 with a unit at 3.07 gives { 1, 3, 21, 3, 7 }. The thread
            // is handed back without being started.
            threadsMade.push_back ({ version.major, version.minor, version.revision, (int64_t) unitMajor, (int64_t) unitMinor });
            return std::make_unique<Thread> (threadResult);
        }

        std::unique_ptr<KELAutoUpdate> createProgramCheck (SkinManager*, ProgramVersion, juce::PropertySet*) override
        {
            // Checks are counted because the tests about repeated offers need to know whether a
            // new one was made, even when it shows no box.
            ++programChecksMade;
            return std::make_unique<ProgramCheck> (offerResult, downloadStarts);
        }

        std::unique_ptr<KELFirmwareUpdate> createFirmwareCheck (uint8_t model, uint32_t major, uint32_t minor, const juce::String&, juce::PropertySet*) override
        {
            // The row is filled up with two zeros to the same five entries as a thread's row, so
            // model 18 with firmware 3.01 is recorded as { 18, 3, 1, 0, 0 }. The preset action
            // makes a firmware check as well and adds its own row.
            firmwareChecksMade.push_back ({ model, (int64_t) major, (int64_t) minor, 0, 0 });
            return std::make_unique<FirmwareCheck> (*this);
        }

        // The defaults keep the check that a connection queues by itself quiet: a thread result of
        // 0 leads to no program check and so to no box. A test that wants more sets these fields.
        int32_t threadResult = 0;
        int offerResult = KELAutoUpdate::noUpdate;
        bool downloadStarts = true;
        int firmwareResult = KELFirmwareUpdate::nothingNewer;
        bool firmwareAnswersAtOnce = false; // else later, as the real check answers once its feed has come
        FirmwareFeedInfo feed;

        std::vector<std::vector<int64_t>> threadsMade;
        int programChecksMade = 0;
        std::vector<std::vector<int64_t>> firmwareChecksMade;
    };

    // Stands in for the desktop: what would be opened is noted in order and nothing leaves the
    // test process.
    class RecordingLauncher : public DesktopLauncher
    {
    public:
        // The answer is false although the folder is noted. The end-of-download test still expects
        // one quit request, so quitting does not depend on this answer.
        bool openFolder (const juce::File& folder) override
        {
            folders.add (folder.getFullPathName());
            return false;
        }

        bool openWebPage (const juce::URL& address) override
        {
            // The address is kept with its query parameters, so a comparison covers the whole of
            // it.
            opened.add (address.toString (true));
            return true;
        }

        juce::StringArray opened;
        juce::StringArray folders;
    };

    // Searches depth first and returns the first match, or nullptr when there is none. A child is
    // tested before its own children, the parent passed in is not tested, and without a predicate
    // the type alone decides. The component found still belongs to its parent.
    template <typename ComponentType>
    ComponentType* findDescendant (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = nullptr)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && (matches == nullptr || matches (*found)))
                return found;

            if (auto* found = findDescendant<ComponentType> (*child, matches))
                return found;
        }

        return nullptr;
    }

    class NoticesFixture : public ApplicationFixture
    {
    protected:
        // Dereferences the main window, so it may be used only between the start and the shutdown
        // of the application. After shutdown getMainWindow() returns nullptr.
        MainAppWindow& window() { return *application->getMainWindow(); }

        /** Starts the editor and lets the unit report firmware major.minor. */
        void startWithUnitAt (int major, int minor)
        {
            // Set before the start, because the connection identifies the unit by itself and reads
            // the version then.
            unit->getState().setFirmwareVersion (major, minor);
            start();
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return window().isConnectedToUnit(); },
                                              30000));
            auto* manager = services().getDeviceManager();
            // Its active count is also 0 before the first identification has begun, so the wait
            // needs the reported minor version too. The minor alone is compared, which lets a
            // major with the beta bit pass through here unchanged.
            auto& identify = manager->getOperation (OperationId::queryDeviceVersion);
            // The connection queues the identification itself. Queueing it again here would identify
            // the unit a second time whenever the first had already ended, and each identification
            // clears the window's actions and queues its own update check.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return identify.active == 0 && manager->getFirmwareVersion().minor == (uint32_t) minor; },
                                              operationTimeoutMs));
            ASSERT_EQ (manager->getFirmwareVersion().minor, (uint32_t) minor);

            // The actions a test queues must not meet the start-up reads.
            ASSERT_TRUE (waitUntilStartUpReadsEnd (operationTimeoutMs));
        }

        /** Queues a window action and lets the heartbeat run until no action is current or waiting. */
        void runAction (uint32_t code)
        {
            // Suits actions whose boxes are answered at once. With holdAnswers set, the action
            // would stay current and the wait would run into its timeout, so those tests queue
            // their actions and wait for an open question instead.
            window().queueWindowAction (code);
            // Both conditions are needed: between two actions none is current although another
            // waits, and while the last one runs the queue is already empty.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return window().getCurrentAction() == 0 && window().getPendingActions().isEmpty(); }, operationTimeoutMs));
        }

        // The order of these four members matters. Members are destroyed in reverse, so each
        // replacement is undone before the object it points to goes away.
        FakeCheckSource checks;
        UpdateCheckSource::ScopedReplacement checkReplacement { checks };
        RecordingLauncher launcher;
        DesktopLauncher::ScopedReplacement launcherReplacement { launcher };
    };
} // namespace

TEST_F (NoticesFixture, theFirmwareCheckTellsWhatTheFeedFound)
{
    startWithUnitAt (3, 1);
    // The check under test does not compare the feed with the unit; firmwareResult alone decides.
    // That is why "nothing newer" can be told for a unit at 3.01 while the feed names 3.05.
    checks.feed.latestMajor = 3;
    checks.feed.latestMinor = 5;

    struct Case
    {
        int result;
        const char* expectedText; // nullptr: nothing is shown
    };

    const Case cases[] = {
        { KELFirmwareUpdate::nothingNewer, "No firmware updates available." },
        { KELFirmwareUpdate::manualUpdate, "The available firmware update must be installed manually.\n"
                                           "Please contact the Norvane support team at https://www.norvane.com/support to download the latest version." },
        { KELFirmwareUpdate::nothingToDo, nullptr },
        { KELFirmwareUpdate::serverUnreachable, "The update server could not be reached.\nPlease check the computer's internet connection and try again later." },
        { KELFirmwareUpdate::feedUnreadable, "The update server's answer could not be read.\nPlease try again later." },
    };

    for (const auto& c : cases)
    {
        // The recorded boxes add up over the whole test, so they are cleared for the count and the
        // index 0 below to refer to this case.
        dialogs.messageBoxes.clear();
        checks.firmwareResult = c.result;
        runAction (MainAppWindow::firmwareUpdateCheckAction);

        if (c.expectedText == nullptr)
        {
            // The quiet case must leave the loop body here, since the checks below read the first
            // box.
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << c.result;
            continue;
        }

        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.result;
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Firmware Update");
        EXPECT_EQ (dialogs.messageBoxes[0].text, c.expectedText);

        // A check that could not read its feed warns; one that read it informs.
        const bool failed = c.result == KELFirmwareUpdate::serverUnreachable || c.result == KELFirmwareUpdate::feedUnreadable;
        EXPECT_EQ (dialogs.messageBoxes[0].icon, failed ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon) << c.result;

        // The factory-preset check read the same feed: it says the same, not that there are no presets.
        if (failed)
        {
            // Without clearing, index 0 would still be the firmware box with the same text, and
            // the preset check could stay silent unnoticed.
            dialogs.messageBoxes.clear();
            runAction (MainAppWindow::factoryPresetCheckAction);
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.result;
            EXPECT_EQ (dialogs.messageBoxes[0].text, c.expectedText);
        }
    }

    // The check was told the unit's model byte and firmware.
    ASSERT_FALSE (checks.firmwareChecksMade.empty());
    // The last case is a failed one, so the newest row comes from the preset action. It shows that
    // this route passes the same unit data as the firmware action.
    EXPECT_EQ (checks.firmwareChecksMade.back(), (std::vector<int64_t> { 18, 3, 1, 0, 0 }));
}

TEST_F (NoticesFixture, anAcceptedFirmwareOfferOpensTheUtilityAndHoldsTheActionUntilItCloses)
{
    startWithUnitAt (3, 1);
    checks.feed.latestMajor = 3;
    checks.feed.latestMinor = 5;
    checks.firmwareResult = KELFirmwareUpdate::installableUpdate;
    auto& w = window();

    // Declined: nothing opens and the action ends with the check.
    dialogs.okCancelAnswer = false;
    runAction (MainAppWindow::firmwareUpdateCheckAction);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Firmware Update");
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Firmware update 3.05 is available.\nClick OK to open NorvaneBot and update the device.");
    // The utility is opened through an asynchronous update of the main content, so a pending
    // update is the sign that it was asked for.
    EXPECT_FALSE (content().isUpdatePending());

    // Accepted: the utility is asked for and action 3 stays current, later actions wait behind it.
    // (Answered within the tick here: the utility asked for would otherwise open before the test looks.)
    checks.firmwareAnswersAtOnce = true;
    dialogs.okCancelAnswer = true;
    // Both actions are queued before the heartbeat, so that the second one is already waiting when
    // the first is accepted.
    w.queueWindowAction (MainAppWindow::firmwareUpdateCheckAction);
    w.queueWindowAction (MainAppWindow::factoryPresetCheckAction);
    // One heartbeat called by hand, with no message loop, so the update posted by the OK cannot be
    // delivered before the lines below have looked at it.
    w.timerCallback();
    EXPECT_TRUE (content().isUpdatePending());
    EXPECT_EQ (w.getCurrentAction(), (uint32_t) MainAppWindow::firmwareUpdateCheckAction);
    const auto pending = w.getPendingActions();
    // With action 3 current, the queue holds just the preset check, whose code is 4.
    EXPECT_EQ (std::vector<uint32_t> (pending.begin(), pending.end()), (std::vector<uint32_t> { 4 }));

    // The utility (not opened in this test) is not open at the next tick: action 3 ends, 4 runs.
    content().cancelPendingUpdate();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty(); }, 30000));
    EXPECT_EQ (dialogs.messageBoxes.back().text, "No factory preset updates available.");
}

TEST_F (NoticesFixture, aNoticeKeepsItsCheckCurrentUntilItIsAnsweredAndAnAnswerAfterTheWindowHasGoneDoesNothing)
{
    startWithUnitAt (3, 2);
    auto& w = window();
    auto* settings = services().getSettings();
    // A copy, since the setting itself is expected to change later in the test.
    const auto storedMinor = settings->presetsVersionMinor;
    checks.feed.latestMajor = 3;
    checks.feed.latestMinor = 5;
    // The presets are for 3.02 and the unit is at exactly 3.02, which is new enough for the offer.
    checks.feed.factoryPresetPageAddress = "https://feeds.norvane.test/ostra/presets-3-02.html";
    checks.feed.factoryPresetMajor = 3;
    checks.feed.factoryPresetMinor = 2;
    checks.firmwareResult = KELFirmwareUpdate::nothingNewer;
    const auto checksBefore = checks.firmwareChecksMade.size();
    // From here a box stays open until answerHeld() is called, which makes the time between
    // question and answer visible to the test.
    dialogs.holdAnswers = true;

    // The order decides the test: the preset check becomes current and the firmware check has to
    // wait behind its open box.
    w.queueWindowAction (MainAppWindow::factoryPresetCheckAction);
    w.queueWindowAction (MainAppWindow::firmwareUpdateCheckAction);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialogs.openQuestions() == 1; },
                                      operationTimeoutMs));
    ASSERT_EQ (dialogs.threeButtonBoxes.size(), 1u);

    // The heartbeat goes on while the offer shows, and starts nothing more.
    for (int i = 0; i < 3; ++i)
        w.timerCallback();

    EXPECT_EQ (w.getCurrentAction(), (uint32_t) MainAppWindow::factoryPresetCheckAction);
    // The one additional check belongs to the preset action. If the waiting firmware action had
    // started too, the difference would be 2.
    EXPECT_EQ (checks.firmwareChecksMade.size(), checksBefore + 1);
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    // An open offer must not count as seen, so the stored version is still the old one.
    EXPECT_EQ (settings->presetsVersionMinor, storedMinor);

    // Ignored, later: the version is remembered then, and only then does the next check run.
    dialogs.threeButtonAnswer = 2;
    dialogs.answerHeld();
    // No message loop runs between the answer and this line, so the version has to be stored
    // within the answer's callback.
    EXPECT_EQ (settings->presetsVersionMinor, 2);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialogs.openQuestions() == 1 && ! dialogs.messageBoxes.empty(); },
                                      operationTimeoutMs));
    EXPECT_EQ (dialogs.messageBoxes.back().text, "No firmware updates available.");
    EXPECT_EQ (w.getCurrentAction(), (uint32_t) MainAppWindow::firmwareUpdateCheckAction);
    dialogs.answerHeld();
    // Likewise, the action ends within the callback and does not need a further heartbeat.
    EXPECT_EQ (w.getCurrentAction(), 0u);

    // An offer still showing when the window goes: its OK, given later, opens nothing.
    checks.firmwareResult = KELFirmwareUpdate::installableUpdate;
    w.queueWindowAction (MainAppWindow::firmwareUpdateCheckAction);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialogs.openQuestions() == 1 && ! dialogs.okCancelBoxes.empty(); },
                                      operationTimeoutMs));
    EXPECT_FALSE (content().isUpdatePending());

    // The window is destroyed while its question is still held. The answer given afterwards calls
    // back into code whose window no longer exists, and must neither reach it nor bring up a new
    // one.
    application->shutdown();
    dialogs.okCancelAnswer = true;
    dialogs.answerHeld();
    EXPECT_EQ (application->getMainWindow(), nullptr);
}

TEST_F (NoticesFixture, aUnitIdentifiedAgainWhileACheckNoticeShowsStartsNoSecondCheckUntilItIsAnswered)
{
    startWithUnitAt (3, 1);
    auto& w = window();
    auto* manager = services().getDeviceManager();
    // The connection's own check has to be over, its thread included, before the counts are taken.
    // Otherwise it would be mistaken for the one queued below.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty() && w.getUpdateThread() == nullptr; },
                                      operationTimeoutMs));
    const auto threadsBefore = checks.threadsMade.size();
    // Changed after the first check has ended, which used the quiet default. From now on a
    // background check leads to a program check and thus to a notice.
    checks.threadResult = KELAutoUpdateThread::updateAvailable;
    checks.offerResult = KELAutoUpdate::noUpdate;
    dialogs.holdAnswers = true;

    w.queueUpdateCheck();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialogs.openQuestions() == 1; },
                                      operationTimeoutMs));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "No update available.");

    // Identified again while the notice shows: the identification resets the actions and queues
    // its own check, which waits until the notice has been answered.
    auto& identify = manager->getOperation (OperationId::queryDeviceVersion);
    // Identifying the unit a second time by hand imitates a reconnection while the notice is open.
    ASSERT_TRUE (manager->queueOperation (&identify));
    // Any of the three signs will do: the check waits, is current, or has already made a thread. A
    // check that wrongly started and left the queue between two looks also ends the wait, and the
    // assertions below then report it. The 1 stands for the check queued by the test itself.
    const auto identificationCheckQueuedOrStarted = [&]
    {
        return w.getPendingActions().contains (MainAppWindow::backgroundUpdateCheckAction) || w.getCurrentAction() == MainAppWindow::backgroundUpdateCheckAction || checks.threadsMade.size() > threadsBefore + 1;
    };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return identify.active == 0 && identificationCheckQueuedOrStarted(); },
                                      operationTimeoutMs));
    // Five heartbeats give the window repeated chances to start the waiting check, so its staying
    // in the queue is more than a matter of timing.
    ASSERT_TRUE (waitForHeartbeats (w, 5));
    EXPECT_TRUE (w.getPendingActions().contains (MainAppWindow::backgroundUpdateCheckAction));
    // One program check and one additional thread, both from the check whose notice is still open.
    EXPECT_EQ (checks.programChecksMade, 1);
    EXPECT_EQ (checks.threadsMade.size(), threadsBefore + 1);
    EXPECT_EQ (dialogs.openQuestions(), 1u);

    // Answered: the waiting check runs and tells its own result.
    dialogs.answerHeld();
    // The second program check proves that the waiting action was kept and not lost when the
    // notice held it up. Its box is held as well, hence the open question.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return checks.programChecksMade == 2 && dialogs.openQuestions() == 1; },
                                      operationTimeoutMs));
    EXPECT_EQ (dialogs.messageBoxes.size(), 2u);
    dialogs.answerHeld();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty(); },
                                      operationTimeoutMs));
}

TEST_F (NoticesFixture, factoryPresetsAreOfferedOncePerVersionForFirmwareThatIsNewEnough)
{
    startWithUnitAt (3, 2);
    auto* settings = services().getSettings();
    bool commandHeld = false;
    // The window asks this function for the key, so no key press has to be simulated. It reads the
    // local flag by reference and follows what each step sets.
    window().isCommandKeyHeld = [&] { return commandHeld; };

    checks.feed.factoryPresetPageAddress = "https://feeds.norvane.test/ostra/presets-3-02.html";
    checks.feed.factoryPresetMajor = 3;
    checks.feed.factoryPresetMinor = 2;

    // One press of the preset action, with what is expected afterwards.
    struct Step
    {
        const char* what;
        bool commandHeld;
        int answer;     // the three-button box's answer when it is shown
        bool offered;   // the three-button box is shown
        int storedMinor; // PRESETS_VERSION_MINOR afterwards
        // A running total, because the launcher's list is not cleared between the steps.
        int pagesOpened;
    };

    // The steps build on each other through the stored version and cannot be reordered. Ignoring
    // stores 2, so the same version is not offered again. Command resets it to 0 and brings the
    // offer back, and cancelling leaves it at 0, so the last step is offered without Command.
    // Getting the presets stores 2 again and opens the page.
    const Step steps[] = {
        { "first offer, ignored", false, 2, true, 2, 0 },
        { "the same version again", false, 1, false, 2, 0 },
        { "Command held brings it back; cancelled", true, 0, true, 0, 0 },
        { "offered again; get presets", false, 1, true, 2, 1 },
    };

    for (const auto& step : steps)
    {
        // Both lists are cleared, since a step expects a box in one of them and checks its number.
        dialogs.messageBoxes.clear();
        dialogs.threeButtonBoxes.clear();
        dialogs.threeButtonAnswer = step.answer;
        commandHeld = step.commandHeld;
        runAction (MainAppWindow::factoryPresetCheckAction);

        if (step.offered)
        {
            ASSERT_EQ (dialogs.threeButtonBoxes.size(), 1u) << step.what;
            const auto& box = dialogs.threeButtonBoxes[0];
            EXPECT_EQ (box.title, "Factory Presets Update");
            EXPECT_EQ (box.buttons, (juce::StringArray { "Get Presets", "Ignore", "Cancel" }));
            EXPECT_EQ (box.text, "Factory Presets for firmware 3.02 or greater are available for the installed firmware.\n\n"
                                 "Click GET PRESETS to go to the web page for instructions on downloading and installing.\n\n"
                                 "Click IGNORE to not be prompted for this factory preset version.\n\n"
                                 "Click CANCEL to close dialog.");
        }
        else
        {
            EXPECT_TRUE (dialogs.threeButtonBoxes.empty()) << step.what;
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << step.what;
            EXPECT_EQ (dialogs.messageBoxes[0].text, "No factory preset updates available.");
        }

        EXPECT_EQ (settings->presetsVersionMinor, step.storedMinor) << step.what;
        // After the last step the total is 1, so index 0 below is the one page that was opened.
        EXPECT_EQ (launcher.opened.size(), step.pagesOpened) << step.what;
    }

    EXPECT_EQ (launcher.opened[0], "https://feeds.norvane.test/ostra/presets-3-02.html");
}

TEST_F (NoticesFixture, factoryPresetsAreNotOfferedForOlderFirmwareOrFromAPageOffTheFeedsHost)
{
    startWithUnitAt (3, 1);
    checks.feed.factoryPresetMajor = 3;
    checks.feed.factoryPresetMinor = 2;

    // Each row has a single reason to be refused. The first has an acceptable page but a unit at
    // 3.01 for presets of 3.02; the others have a unit at 3.02 and an unacceptable page.
    const struct
    {
        const char* page;
        int unitMinor;
    } cases[] = {
        { "https://feeds.norvane.test/ostra/presets.html", 1 }, // unit older than the presets
        { "http://feeds.norvane.test/ostra/presets.html", 2 },  // not https
        { "https://elsewhere.test/presets.html", 2 },          // another host
        { "", 2 },                                             // no page
    };

    for (const auto& c : cases)
    {
        // Applies once, on the step from the first row to the second; after that the unit stays at
        // 3.02. Identifying again also resets the window's actions, so it is done before the
        // action is queued.
        if (c.unitMinor != (int) services().getDeviceManager()->getFirmwareVersion().minor)
        {
            // The new number reaches the device manager only through another identification, which
            // is why one is queued here.
            unit->getState().setFirmwareVersion (3, c.unitMinor);
            auto* manager = services().getDeviceManager();
            auto& identify = manager->getOperation (OperationId::queryDeviceVersion);
            ASSERT_TRUE (manager->queueOperation (&identify));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return identify.active == 0; }, operationTimeoutMs));
        }

        dialogs.messageBoxes.clear();
        checks.feed.factoryPresetPageAddress = c.page;
        runAction (MainAppWindow::factoryPresetCheckAction);
        // This list is never cleared in the test, so an offer in an earlier row would show here as
        // well.
        EXPECT_TRUE (dialogs.threeButtonBoxes.empty()) << c.page;
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.page;
        EXPECT_EQ (dialogs.messageBoxes[0].text, "No factory preset updates available.") << c.page;
    }

    EXPECT_TRUE (launcher.opened.isEmpty());
}

TEST_F (NoticesFixture, theProgramCheckTellsWhatItFoundAndClosesTheDialogOfADownloadThatDoesNotStart)
{
    startWithUnitAt (3, 1);

    checks.offerResult = KELAutoUpdate::noUpdate;
    runAction (MainAppWindow::programUpdateCheckAction);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Software Update");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "No update available.");

    checks.offerResult = KELAutoUpdate::installManually;
    runAction (MainAppWindow::programUpdateCheckAction);
    // The boxes are not cleared in this test, so the sizes are running counts and the newest
    // notice is at index 1.
    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_TRUE (dialogs.messageBoxes[1].text.startsWith ("The available update must be installed manually."));

    // The user wants it: the update dialog shows the check; a download that does not start closes it.
    checks.offerResult = KELAutoUpdate::updateWanted;
    checks.downloadStarts = true;
    // The action ends although the dialog stays open, so the wait inside returns and the dialog
    // can be examined.
    runAction (MainAppWindow::programUpdateCheckAction);
    auto* check = window().getUpdateCheck();
    ASSERT_NE (check, nullptr);
    // The dialog is found by walking up from the check, which also proves that the check is what
    // it contains.
    auto* dialog = check->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Ostra-Edit Update");
    EXPECT_TRUE (dialog->isVisible());
    // Leaving the modal state closes the dialog through a later message. The check is kept by the
    // window and outlives the dialog, so the wait may go on asking it for its parent.
    dialog->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return check->findParentComponentOfClass<juce::DialogWindow>() == nullptr; },
                                      30000));

    // Has to be set before the action runs, because the check copies the flag when it is made.
    checks.downloadStarts = false;
    runAction (MainAppWindow::programUpdateCheckAction);
    // Fetched anew, as the action has made another check and the former pointer must no longer be
    // used.
    check = window().getUpdateCheck();
    ASSERT_NE (check, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return check->findParentComponentOfClass<juce::DialogWindow>() == nullptr; },
                                      30000));
    // A download that does not start closes its dialog without a notice of its own, so the count
    // is still 2.
    EXPECT_EQ (dialogs.messageBoxes.size(), 2u);
}

TEST_F (NoticesFixture, theBackgroundCheckRunsOnItsThreadAndOnlyAnUpdateLeadsToTheProgramCheck)
{
    startWithUnitAt (0x40 | 3, 7); // beta firmware: the check is given the major without the beta bit
    auto& w = window();

    // The accepted unit queued the check itself ("CHECK_FOR_UPDATE" is on by default), once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty() && w.getUpdateThread() == nullptr
                                                   && services().getDeviceManager()->getOperationQueue().isEmpty(); },
                                      operationTimeoutMs));
    ASSERT_EQ (checks.threadsMade.size(), 1u);
    // The first three numbers are the program's own version and the last two the unit's. The unit
    // reported 0x40 | 3, which is 67, and the check received 3.
    EXPECT_EQ (checks.threadsMade[0], (std::vector<int64_t> { 1, 3, 21, 3, 7 }));

    checks.threadResult = 0;
    runAction (MainAppWindow::backgroundUpdateCheckAction);
    EXPECT_EQ (w.getUpdateThread(), nullptr);
    // A thread result of 0 ends the matter silently: the thread was made and released, but no
    // program check followed.
    EXPECT_EQ (checks.programChecksMade, 0);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    ASSERT_EQ (checks.threadsMade.size(), 2u);
    EXPECT_EQ (checks.threadsMade[1], (std::vector<int64_t> { 1, 3, 21, 3, 7 }));

    checks.threadResult = KELAutoUpdateThread::updateAvailable;
    checks.offerResult = KELAutoUpdate::noUpdate;
    // Queued twice on purpose. The code 5 may stand in the queue once, or the player would get two
    // notices.
    w.queueUpdateCheck();
    w.queueUpdateCheck();
    EXPECT_EQ (w.getPendingActions(), (juce::Array<uint32_t> { 5 }));
    // No action is current before the first heartbeat either, so the count of program checks is
    // what shows that the action has run.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return checks.programChecksMade == 1 && w.getCurrentAction() == 0; }, operationTimeoutMs));
    EXPECT_EQ (w.getUpdateThread(), nullptr);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "No update available.");
}

// Every connection queues the background check, each return from Norvane-Bot among them. An offer
// the player turned down stays turned down for the rest of the run; their own check still asks.
TEST_F (NoticesFixture, anOfferThePlayerTurnedDownIsNotMadeAgainWhenNorvaneBotCloses)
{
    {
        // The utility's own firmware check has its own tests: it stays quiet here.
        juce::InterProcessLock lock ("Prefs Lock");
        NorvaneBotSettings utilitySettings;
        utilitySettings.setStorageParameters (NorvaneBotDialog::makeSettingsOptions (&lock));
        ASSERT_NE (utilitySettings.getUserSettings(), nullptr);
        utilitySettings.getUserSettings()->setValue ("FIRMWARE_UPDATE_SKIP_CHECK", true);
        // Written out now, since the utility reads the stored settings later through an object of
        // its own.
        ASSERT_TRUE (utilitySettings.saveIfNeeded());
    }

    checks.threadResult = KELAutoUpdateThread::updateAvailable;
    checks.offerResult = 2; // the offer's Cancel
    // The answers above are set before the start, because the check under test is the one that the
    // connection itself queues.
    startWithUnitAt (3, 1);
    auto& w = window();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return checks.programChecksMade == 1 && w.getCurrentAction() == 0 && w.getPendingActions().isEmpty(); },
                                      operationTimeoutMs))
        << "the connection's own check offered the update";

    // Both ways of closing run one after the other in the same editor, so the refusal has to last
    // over two returns and not just over the first.
    for (const auto& [closedBy, closer] : { std::pair<const char*, NorvaneBotSession::Closer>{ "its close button", NorvaneBotSession::closeWithItsButton },
                                            std::pair<const char*, NorvaneBotSession::Closer>{ "Escape", NorvaneBotSession::closeWithEscape } })
    {
        SCOPED_TRACE (closedBy);
        auto& identify = services().getDeviceManager()->getOperation (OperationId::queryDeviceVersion);
        // Remembered before the utility opens. The operation is inactive now too, so a changed end
        // time is what shows that a new identification has taken place.
        const auto lastIdentified = identify.endedAtMs;
        // Made before the key is pressed, so that the script is already there when the utility
        // opens. It goes through its steps and then closes the utility in the way given.
        NorvaneBotSession::Script script (content(), { NorvaneBotSession::connected() }, operationTimeoutMs, closer);
        // The key is sent again on each look until the window takes it, because there may be no
        // peer yet or the key may not be accepted at first.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          {
                                              auto* peer = window().getPeer();
                                              return peer != nullptr && peer->handleKeyPress (juce::KeyPress (juce::KeyPress::F10Key)); },
                                          operationTimeoutMs));
        // Four times the usual limit, as this one wait covers opening the utility, connecting and
        // closing again.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return script.hasClosed(); },
                                          4 * operationTimeoutMs));
        ASSERT_TRUE (script.failedStep.isEmpty()) << script.failedStep;

        // The editor identifies the unit again, which queues the check, and settles.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return identify.active == 0 && identify.endedAtMs != lastIdentified && window().isConnectedToUnit(); },
                                          operationTimeoutMs));
        ASSERT_TRUE (waitUntilStartUpReadsEnd (operationTimeoutMs));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return w.getCurrentAction() == 0 && w.getPendingActions().isEmpty() && w.getUpdateThread() == nullptr; },
                                          operationTimeoutMs));
        // The thread still reports an available update, so a count of 1 means that the window held
        // the offer back and not that there was none.
        EXPECT_EQ (checks.programChecksMade, 1) << "the update was offered again";
    }

    // Asked for by the player, the check still runs.
    runAction (MainAppWindow::programUpdateCheckAction);
    // The earlier refusal applies to the automatic check. The player's own request makes a second
    // one.
    EXPECT_EQ (checks.programChecksMade, 2);
}

//==============================================================================
TEST_F (NoticesFixture, theFactoryPresetNoticeAsThePlayerSeesIt)
{
    startWithUnitAt (3, 2);
    checks.feed.factoryPresetPageAddress = "https://feeds.norvane.test/ostra/presets.html";
    checks.feed.factoryPresetMajor = 3;
    checks.feed.factoryPresetMinor = 2;

    // The framework's own boxes this time, answered by a click on "Ignore".
    JuceDialogService realBoxes;
    // Goes over the recording dialogs for this test alone and is undone at its end, before
    // realBoxes is destroyed.
    DialogService::ScopedReplacement shown (realBoxes);
    bool sawBox = false;

    // The box shows when the action runs: a timer looks for it until it shows, however late that is.
    struct BoxAnswerer : public juce::Timer
    {
        std::function<bool()> answer;
        void timerCallback() override
        {
            // Stops after the first successful answer, so a box is answered once.
            if (answer())
                stopTimer();
        }
    } answerer;

    answerer.answer = [&]
    {
        auto* box = juce::Component::getCurrentlyModalComponent();

        // False keeps the timer going until a modal box exists.
        if (box == nullptr)
            return false;

        sawBox = true;
        // Taken before the click, while the box is still on screen.
        keepScreenshot (box->createComponentSnapshot (box->getLocalBounds()), "factory-preset-notice");

        // The button is found by its text, since the framework builds the box. If it is missing,
        // the box is closed with 0, so the wait ends early and the stored version then fails the
        // test.
        if (auto* ignore = findDescendant<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Ignore"; }))
            ignore->triggerClick();
        else
            box->exitModalState (0);

        return true;
    };
    // Started before the action is queued. The box appears while the test is inside its message
    // loop, so it has to be answered from there.
    answerer.startTimer (100);

    window().queueWindowAction (MainAppWindow::factoryPresetCheckAction);
    // Without sawBox the wait would end at once, as no action is current before the first
    // heartbeat.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sawBox && window().getCurrentAction() == 0; }, operationTimeoutMs));
    EXPECT_EQ (services().getSettings()->presetsVersionMajor, 3);
    EXPECT_EQ (services().getSettings()->presetsVersionMinor, 2);
    EXPECT_TRUE (launcher.opened.isEmpty());
}

TEST_F (NoticesFixture, theAboutBoxShowsTheVersionWithoutWaitingAndClosesWithItsButtonOrEscape)
{
    // The editor's own skin, for its dialog look.
    const auto editorSkin = EmbeddedSkins::getEditorSkinArchive();
    // The bytes are copied into a memory block, and no unit is prepared because the box does not
    // depend on one.
    start (juce::MemoryBlock (editorSkin.data, editorSkin.size));
    EXPECT_TRUE (application->getLookAndFeel().dialogSkin.isLoaded);
    EXPECT_EQ (MainAppWindow::getAboutBoxTitle(), "About Ostra-Edit");

    // A fixed date makes the year in the text independent of the day the test runs. Months count
    // from 0 here, but only the year is examined.
    const auto text = MainAppWindow::getAboutBoxText (juce::Time (2031, 5, 1, 12, 0));
    EXPECT_TRUE (text.startsWith ("Ostra-Edit\nVersion 1.03.21\n")) << text;
    EXPECT_TRUE (text.contains ("-2031 Norvane")) << text;

    struct Case
    {
        const char* what;
        std::function<void (juce::DialogWindow&)> close;
    };

    // Three ways to close the same box. The last two go through the window's peer, as real key
    // presses and title bar clicks do.
    const Case cases[] = {
        { "its Close button", [] (juce::DialogWindow& box)
          {
              auto* close = findDescendant<KELToggleButton> (box);
              ASSERT_NE (close, nullptr);
              close->toggle();
          } },
        { "Escape", [] (juce::DialogWindow& box)
          { EXPECT_TRUE (box.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "the window's title bar", [] (juce::DialogWindow& box)
          { box.getPeer()->handleUserClosingWindow(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Shown, the box returns at once: no loop runs for it, and the editor's heartbeat goes on.
        window().showAboutBox();
        auto* box = window().getAboutBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box);
        EXPECT_EQ (box->getName(), "About Ostra-Edit");
        // The peer must exist before the closing functions use it.
        ASSERT_TRUE (runMessageLoopUntil ([box]
                                          { return box->isShowing() && box->getPeer() != nullptr; },
                                          30000));

        // Asked for again while open, the same box comes to the front.
        window().showAboutBox();
        EXPECT_EQ (window().getAboutBox(), box);

        // The look of the box and its link do not depend on how it is closed, so they are examined
        // once, in the first round.
        if (&c == &cases[0])
        {
            if (auto* aboutContent = findDescendant<GenericDialogContent> (*box))
                keepScreenshot (aboutContent->createComponentSnapshot (aboutContent->getLocalBounds()), "about-box");

            // The Close button reads as one that can be pressed: its word stands out from its picture
            // as plainly as body text does (a contrast of at least 4.5 to 1), not dimmed like a
            // button that is off.
            auto* close = findDescendant<KELToggleButton> (*box);
            ASSERT_NE (close, nullptr);
            EXPECT_TRUE (close->isEnabled());
            ASSERT_TRUE (close->offImage.isValid());
            const auto& picture = close->offImage;
            double red = 0, green = 0, blue = 0, pixels = 0;

            // Averages the picture's colour over pixels that are more than about half opaque.
            // Transparent edges and corners would otherwise pull the mean away from what lies
            // behind the word.
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    if (const auto pixel = picture.getPixelAt (x, y); pixel.getAlpha() > 0x80)
                    {
                        red += (double) pixel.getFloatRed();
                        green += (double) pixel.getFloatGreen();
                        blue += (double) pixel.getFloatBlue();
                        ++pixels;
                    }

            // Guards the divisions below, which would have no meaning for a fully transparent
            // picture.
            ASSERT_GT (pixels, 0.0);
            // Relative luminance from red, green and blue in the range 0 to 1. The weights add up
            // to 1, so black gives 0 and white gives 1.
            const auto luminance = [] (double r, double g, double b)
            {
                // Undoes the display gamma first, because the weights apply to linear light. Very
                // dark values lie on the straight part of the curve.
                const auto linear = [] (double v)
                { return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
                return 0.2126 * linear (r) + 0.7152 * linear (g) + 0.0722 * linear (b);
            };
            const auto word = close->labels[0].normalColour;
            const auto wordLight = luminance ((double) word.getFloatRed(), (double) word.getFloatGreen(), (double) word.getFloatBlue());
            const auto pictureLight = luminance (red / pixels, green / pixels, blue / pixels);
            // Lighter over darker, so a light word on a dark picture and the reverse are treated
            // alike. Equal colours give 1, and black against white gives 1.05 / 0.05 = 21. A white
            // word on a picture of luminance 0.18 gives 1.05 / 0.23, about 4.57, and just passes.
            const auto contrast = (juce::jmax (wordLight, pictureLight) + 0.05) / (juce::jmin (wordLight, pictureLight) + 0.05);
            EXPECT_GE (contrast, 4.5) << word.toDisplayString (false);

            // The link goes through the launcher.
            auto* link = findDescendant<juce::HyperlinkButton> (*box);
            ASSERT_NE (link, nullptr);
            // The click is delivered by a later message, hence the wait for the launcher.
            link->triggerClick();
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return ! launcher.opened.isEmpty(); },
                                              30000));
            // Comparing the whole list also shows that the click opened one page and no more.
            EXPECT_EQ (launcher.opened, juce::StringArray{ MainAppWindow::productPageAddress });
        }

        // The box is deleted when it closes, so the raw pointer cannot tell whether it is gone.
        // This one becomes null.
        const juce::Component::SafePointer<juce::Component> shown (box);
        c.close (*box);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return shown == nullptr && window().getAboutBox() == nullptr; },
                                          30000));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // A box still open when the editor quits goes with the main window.
    window().showAboutBox();
    const juce::Component::SafePointer<juce::Component> open (window().getAboutBox());
    ASSERT_NE (open, nullptr);
    application->shutdown();
    // No message loop runs after the shutdown, so the box has to be deleted within it and not by a
    // message that would come later.
    EXPECT_EQ (open, nullptr);
    application.reset();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (NoticesFixture, theEndOfAProgramDownloadShowsTheFileInItsFolderAndQuitsOrSaysWhyNot)
{
    startWithUnitAt (3, 1);
    checks.offerResult = KELAutoUpdate::updateWanted;

    TempFolder folder;
    const auto downloaded = folder.getChildFile ("Ostra-Edit-1.04.00.deb");
    // A real file, because the outcome depends on whether the download exists: the "file gone"
    // case names a file in the same folder that is never created.
    ASSERT_TRUE (downloaded.replaceWithText ("package"));

    struct Case
    {
        const char* what;
        int state;
        juce::File file;
        const char* text; // nullptr: nothing is shown
        // The folders expected to be opened; an empty list means none.
        juce::StringArray folders;
        int quits;
    };

    // The failures explain themselves in a box and keep the editor running. A finished download
    // asks to quit in both cases, but the folder is shown only when the file is there.
    const Case cases[] = {
        { "cancelled", KELAutoUpdate::cancelled, {}, "Update canceled.", {}, 0 },
        { "failed", KELAutoUpdate::downloadError, {}, "Download error.", {}, 0 },
        { "file gone", KELAutoUpdate::downloaded, folder.getChildFile ("gone.deb"), nullptr, {}, 1 },
        // The new version is shown in its folder, never run by the editor.
        { "downloaded", KELAutoUpdate::downloaded, downloaded, nullptr, { folder.getFolder().getFullPathName() }, 1 },
    };

    for (const auto& c : cases)
    {
        dialogs.messageBoxes.clear();
        launcher.folders.clear();
        // The counter runs on over the cases, so each one measures its own difference.
        const auto quitsBefore = application->quitRequests;

        // Called directly instead of being queued. The offer is answered by a later message, so
        // the dialog has to be waited for before the download can end.
        window().checkSoftwareUpdate();
        // The concrete type is needed to set the state and the file, which the interface only lets
        // be read.
        auto* check = dynamic_cast<FakeCheckSource::ProgramCheck*> (window().getUpdateCheck());
        ASSERT_NE (check, nullptr) << c.what;
        ASSERT_TRUE (runMessageLoopUntil ([check] { return check->findParentComponentOfClass<juce::DialogWindow>() != nullptr; }, operationTimeoutMs))
            << c.what;
        // State and file come first, because the listeners read them during the message below.
        check->state = c.state;
        check->file = c.file;
        // Calls the listeners before it returns, so the end of the download has been handled by
        // the next line, except for what was posted.
        check->sendSynchronousChangeMessage();

        if (c.text != nullptr)
        {
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return ! dialogs.messageBoxes.empty(); },
                                              30000))
                << c.what;
            EXPECT_EQ (dialogs.messageBoxes[0].title, "Software Update") << c.what;
            EXPECT_EQ (dialogs.messageBoxes[0].text, c.text) << c.what;
        }
        else
        {
            // A box is shown from a message posted at the end of the download.
            ASSERT_TRUE (drainMessageQueue()) << c.what;
            // With the queue drained, a box that was on its way would have been recorded by now.
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << c.what;
        }

        EXPECT_EQ (launcher.folders, c.folders) << c.what;
        EXPECT_EQ (application->quitRequests - quitsBefore, c.quits) << c.what;

        // The dialog may already have closed with the download, so it is ended only if the check
        // still sits in one.
        if (auto* dialog = check->findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);

        // Lets the closing finish, so the next case does not start while this dialog is still
        // being taken down.
        ASSERT_TRUE (drainMessageQueue()) << c.what;
    }
}
