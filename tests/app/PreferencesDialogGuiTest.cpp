/*
 * Drives the preferences dialog of a running editor, connected to a simulated unit, and checks
 * that what the player does there ends up in the settings, the captions and the device layer. The
 * fixture starts the editor, opens the dialog through the command target and hands out its pages,
 * whose widgets are looked up by name. Menus and folder choosers are answered by the fixture's
 * `dialogs` object, so a test plants the answer first, then clicks, then compares the setting.
 * Clicks travel through the message loop, which has to run before a result can be read. Tests that
 * use the controls first wait for the start-up reads to finish, because the dialog is held
 * disabled during them.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/PreferencePages.h"
#include "app/PreferencesDialog.h"
#include "comm/MidiProcessing.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    /** Counts the change messages a broadcaster sends. */
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        // Deliveries since the last reset; a test sets it back to zero before the action it wants
        // to measure.
        int count = 0;
    };

    class Preferences : public ApplicationFixture
    {
    protected:
        // The editor starts with the shipped skin because the tests look for the widgets and
        // captions that the pages build from it.
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            start (shippedEditorSkin());
        }

        CorvaCommandTarget& target() { return *services().getCommandTarget(); }
        OstraGlobalConfiguration& settings() { return *services().getSettings(); }

        // Opens the dialog, or shows it again when it was hidden. The same object comes back each
        // time, so a reference from an earlier call still holds after the dialog has been closed.
        PreferencesDialog& openDialog()
        {
            // The page slot is read straight after the command with no message loop in between, so
            // the command must have put the dialog there by the time it returns.
            target().invokeCommand (1400);
            auto* dialog = dynamic_cast<PreferencesDialog*> (content().getPage (Slot::preferences));
            jassert (dialog != nullptr);
            return *dialog;
        }

        // Finds a page by its title and, as a side effect, opens the dialog, so a hidden dialog
        // becomes visible again.
        PreferencesCategory& page (const char* title)
        {
            auto* found = openDialog().findPage (title);
            jassert (found != nullptr);
            return *found;
        }

        /** A real click on a button, delivered through the message loop. */
        static void click (juce::Button& button)
        {
            // triggerClick() only posts the click; the button's handler runs while the queue is
            // drained. Without the drain a caller would compare settings the click has not reached
            // yet.
            button.triggerClick();
            ASSERT_TRUE (drainMessageQueue());
        }

        /** A click on a painted push button: what the player's press reports to the page. */
        static void press (juce::Component& button)
        {
            // Widgets are handed out as plain components, so the cast checks that the name really
            // belongs to a painted button. A failed ASSERT leaves this helper only; the calling
            // test goes on with its next line.
            auto* painted = dynamic_cast<KELPaintedButton*> (&button);
            ASSERT_NE (painted, nullptr);
            painted->triggerClick();
            ASSERT_TRUE (drainMessageQueue());
        }

        // A valid firmware version serves as the sign of a connection, since it has to be read
        // from the unit first.
        void waitUntilConnected()
        {
            ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getDeviceManager()->isVersionValid(); }, 60000));
        }

        /** Connected, with the start-up reads done: the dialog's controls are no longer held disabled by them. */
        void waitUntilIdle()
        {
            // The connection comes first: before it, the operation queue may be empty simply
            // because no start-up read has been queued, and an empty queue would then prove
            // nothing.
            waitUntilConnected();
            auto* deviceManager = services().getDeviceManager();
            ASSERT_TRUE (runMessageLoopUntil ([deviceManager] { return deviceManager->getOperationQueue().isEmpty(); }, 60000));
        }
    };
} // namespace

TEST_F (Preferences, theDialogOpensWithItsFiveCategoriesAndEveryPageBuiltFromTheSkin)
{
    waitUntilIdle();
    auto& dialog = openDialog();
    ASSERT_TRUE (dialog.isVisible());
    ASSERT_EQ (dialog.getNumCategories(), 5);

    // One category as the dialog should show it. The rows below must stand in the dialog's own
    // order, because the row index is also used to fetch the page and to work out where its label
    // lies.
    struct Page
    {
        const char* title;
        std::vector<const char*> widgets;
    };

    const Page pages[] = {
        { "General", { "labelPorts", "btnMidiIn", "MidiInCheck", "btnMidiOut", "MidiOutCheck", "btnKnobControl", "btnKnobRing",
                       "btnMouseWheel", "btnParameterRefresh", "btnResetPort", "labelParameterRefreshNotes" } },
        { "Workspace", { "snapshotsBrowse", "snapshotEditBox", "blockLibBrowse", "blockLibEditBox", "templatesBrowse",
                         "templatesEditBox", "settingsShow", "settingsEditBox", "settingsNotes" } },
        { "Refresh", { "presetNamesRefreshBtn", "cabNamesRefreshBtn", "blockDefsRefreshBtn", "presetNamesNotes" } },
        { "Options", { "checkCheckForUpdate", "checkShowTooltips", "checkSearchNumberAndName", "checkPromptVMLoad",
                       "checkPromptEdited", "checkDefaultAllBanks", "checkPromptPxMlm", "checkDefaultAmpIdeal",
                       "checkRefreshScratchpads", "checkReadPresetsAtStartup", "checkReadCabsAtStartup" } },
        { "Cabinet Import", { "btnIrProcessing", "btnIrOutput", "btnWavImport", "notesIrProcessing" } },
    };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (pages[i].title);
        auto* category = dialog.getPage (i);
        ASSERT_NE (category, nullptr);
        EXPECT_EQ (category->getCategoryName(), pages[i].title);
        EXPECT_EQ (category->getBounds(), PreferencesDialog::getPageBounds());
        // The labels stand in one column, 22 pixels apart and 18 high, which leaves a gap of 4.
        // For the fifth category, i = 4, the top is 298 + 88 = 386.
        EXPECT_EQ (dialog.getCategoryLabel (i)->getBounds(), juce::Rectangle<int> (233, 298 + 22 * i, 148, 18));

        for (const auto* name : pages[i].widgets)
            EXPECT_NE (category->findWidget (name), nullptr) << name;

        // The page is selected before its visibility is checked and its picture taken; the drain
        // below delivers what the selection posted, so that the picture shows the settled page.
        dialog.selectCategory (i);
        EXPECT_TRUE (category->isVisible());
        ASSERT_TRUE (drainMessageQueue());
        auto& window = *application->getMainWindow();
        keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), (juce::String ("Preferences-") + pages[i].title).toRawUTF8());
    }

    // The Options page shows the settings, its captions from the string table.
    auto* tooltips = dialog.findPage ("Options")->findWidgetAs<KELCheckBox> ("checkShowTooltips");
    ASSERT_NE (tooltips, nullptr);
    EXPECT_EQ (tooltips->getButtonText(), "Show tooltips when the mouse hovers over buttons.");
    EXPECT_EQ (tooltips->getToggleState(), settings().showTooltips);
    EXPECT_EQ (PreferencesCategory::getCaption (dialog.findPage ("General")->findWidgetAs<juce::Button> ("btnParameterRefresh")), "Fast (Default)");
}

TEST_F (Preferences, theArrowKeysWalkTheCategoriesRoundAndEscapeAClickOutsideOrCloseHideIt)
{
    // There is no wait for the unit here: moving between categories and hiding the dialog have to
    // work while the start-up reads may still be running.
    auto& dialog = openDialog();
    dialog.selectCategory (0);

    // Up from the first category wraps to the last, 0 to 4; down wraps back, 4 to 0, and the next
    // down gives 1. That final 1 is what the reopened dialog is expected to remember further down.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (dialog.getSelectedCategory(), 4);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (dialog.getSelectedCategory(), 0);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (dialog.getSelectedCategory(), 1);
    // A key the dialog does not use must return false, as JUCE then offers it to the parent
    // components.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));

    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "handled while hidden too";

    // Reopened, it keeps its pages and the category chosen last.
    auto& again = openDialog();
    EXPECT_EQ (&again, &dialog);
    EXPECT_EQ (dialog.getNumCategories(), 5);
    EXPECT_EQ (dialog.getSelectedCategory(), 1);

    // A press on the title bar keeps it; a press on the dimmed editor beside the panel hides it.
    const auto pressAt = [&dialog] (juce::Point<int> where)
    {
        // The event is built by hand and given to mouseDown() directly, with the dialog as both
        // event and original component, so the point is in the dialog's own coordinates and no hit
        // test takes part.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(), juce::ModifierKeys::leftButtonModifier,
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &dialog, &dialog, juce::Time::getCurrentTime(), where.toFloat(),
                                      juce::Time::getCurrentTime(), 1, false);
        dialog.mouseDown (event);
    };
    pressAt ({ 300, 230 });
    EXPECT_TRUE (dialog.isVisible());
    // The category labels begin at x = 233, so x = 100 lies well to the left of the panel.
    pressAt ({ 100, 400 });
    EXPECT_FALSE (dialog.isVisible());

    // The press outside has hidden the dialog, so it is shown again before its close button is
    // tried; `dialog` still refers to the same object.
    openDialog();
    ASSERT_NE (dialog.getCloseButton(), nullptr);
    click (*dialog.getCloseButton());
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (Preferences, eachDropDownAndCheckBoxWritesItsSettingAndTheControlChangesReachTheBlockEditorOnce)
{
    waitUntilIdle();
    auto& dialog = openDialog();
    ChangeCounter relayed;
    dialog.addChangeListener (&relayed);

    // One drop-down and what choosing from it should do. `answer` is both the menu item picked and
    // the value expected in the setting, so the two numberings have to agree.
    struct DropDown
    {
        const char* page;
        const char* widget;
        int answer;
        std::function<int()> setting;
        const char* caption;
        // The change number the dialog should relay to its listeners, or 0 when the setting is to
        // be stored without any relay.
        int controlChange;
    };

    auto& s = settings();
    const DropDown dropDowns[] = {
        { "General", "btnKnobControl", 2, [&s] { return s.knobTracking; }, "Circular Knob Mode", 1 },
        { "General", "btnKnobRing", 1, [&s] { return s.knobContrast; }, "Low", 2 },
        { "General", "btnMouseWheel", 2, [&s] { return s.mouseScrolling; }, "Reverse mouse wheel/scroll action", 3 },
        { "General", "btnParameterRefresh", 3, [&s] { return s.globalRefreshRate; }, "Slow", 0 },
        { "Cabinet Import", "btnIrProcessing", 1, [&s] { return s.irProcessingMode; }, "None", 0 },
        { "Cabinet Import", "btnIrOutput", 1, [&s] { return s.irOutputFormat; }, "Normal", 0 },
        { "Cabinet Import", "btnWavImport", 2, [&s] { return s.wavImportFormat; }, "Right Only", 0 },
    };

    for (const auto& row : dropDowns)
    {
        SCOPED_TRACE (row.widget);
        auto* button = dialog.findPage (row.page)->findWidgetAs<juce::Button> (row.widget);
        ASSERT_NE (button, nullptr);
        // The count starts from zero in each row, so the check below sees this click alone:
        // exactly one message for a row with a control change, none for a row with 0.
        relayed.count = 0;
        // Planted before the click, because the menu opens and takes its answer while the click is
        // being delivered.
        dialogs.popupMenuAnswer = row.answer;
        click (*button);
        EXPECT_EQ (row.setting(), row.answer);
        EXPECT_EQ (PreferencesCategory::getCaption (button), row.caption);
        EXPECT_EQ (relayed.count, row.controlChange != 0 ? 1 : 0);

        if (row.controlChange != 0)
        {
            EXPECT_EQ (dialog.getPendingControlChange(), row.controlChange);
        }
    }

    // The refresh rate recomputes the polling periods (the heartbeat holds them at zero while a read
    // keeps the polling busy, and writes them from the rate again once it is done).
    EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.refreshPeriodMs.load() == 300u; }, 20000));
    EXPECT_EQ (s.refreshPeriodMs.load(), 300u);
    // Both periods follow from the rate 3 ("Slow") chosen in the table above: 300 for the fast one
    // and six times that, 1800, for the slow one.
    EXPECT_EQ (s.slowPeriodMs.load(), 1800u);

    // A dismissed menu changes nothing.
    dialogs.popupMenuAnswer = 0;
    // The answer 0 is what a JUCE popup menu gives when nothing is picked. The setting must
    // therefore still be the 2 written by the first row of the table.
    click (*dialog.findPage ("General")->findWidgetAs<juce::Button> ("btnKnobControl"));
    EXPECT_EQ (s.knobTracking, 2);

    // Two knob-mode changes before the message loop turns reach the block editor as one change.
    relayed.count = 0;
    // The pending change is a single value, not a list: the second call replaces 2 with 1, and
    // since no message is delivered in between, listeners hear once and find the 1.
    dialog.postControlChange (2);
    dialog.postControlChange (1);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (relayed.count, 1);
    EXPECT_EQ (dialog.getPendingControlChange(), 1);

    // Every check box shows and writes its flag.
    struct Box
    {
        const char* widget;
        // Points into the live settings object, so the loop can read the flag before the click and
        // again after it.
        bool* flag;
    };

    const Box boxes[] = {
        { "checkCheckForUpdate", &s.checkForUpdate }, { "checkSearchNumberAndName", &s.searchNumberAndName },
        { "checkPromptVMLoad", &s.promptManagerLoad }, { "checkPromptEdited", &s.promptEdited },
        { "checkDefaultAllBanks", &s.defaultAllBanks }, { "checkPromptPxMlm", &s.promptPxMlm },
        { "checkDefaultAmpIdeal", &s.defaultAmpIdeal }, { "checkRefreshScratchpads", &s.refreshScratchpads },
        { "checkReadPresetsAtStartup", &s.readPresetsAtStartup }, { "checkReadCabsAtStartup", &s.readCabsAtStartup },
        { "checkShowTooltips", &s.showTooltips },
    };

    for (const auto& row : boxes)
    {
        SCOPED_TRACE (row.widget);
        auto* box = dialog.findPage ("Options")->findWidgetAs<KELCheckBox> (row.widget);
        ASSERT_NE (box, nullptr);
        // Taken before the click so that the check is for a flip, whatever the default is. Each
        // box is clicked once, which leaves every flag in the table inverted after the loop, the
        // tooltip flag included.
        const bool before = *row.flag;
        EXPECT_EQ (box->getToggleState(), before);
        click (*box);
        EXPECT_EQ (*row.flag, ! before);
    }

    // The tooltip box applies itself: the tooltip window follows the setting.
    EXPECT_EQ (application->getTooltipWindow() != nullptr, s.showTooltips);
    // The counter is a local variable while the dialog lives on until the fixture is torn down, so
    // it has to be unregistered before it goes out of scope.
    dialog.removeChangeListener (&relayed);
}

TEST_F (Preferences, theFolderFieldsTakeAChosenFolderRefuseOneThatCannotBeWrittenAndANewLibraryFolderReloadsTheLibrary)
{
    waitUntilIdle();
    auto& workspace = page ("Workspace");
    auto& s = settings();
    const auto chosen = folders.getRoot().getChildFile ("Chosen Snapshots");
    // The folder has to exist before it is offered, as the page refuses one that is not there.
    ASSERT_TRUE (chosen.createDirectory().wasOk());

    dialogs.folderChoiceAnswer = chosen;
    press (*workspace.findWidget ("snapshotsBrowse"));
    EXPECT_EQ (s.snapshotsDir, chosen.getFullPathName());
    EXPECT_EQ (workspace.findWidgetAs<juce::TextEditor> ("snapshotEditBox")->getText(), chosen.getFullPathName());
    ASSERT_FALSE (dialogs.folderChoices.empty());
    EXPECT_EQ (dialogs.folderChoices.back().title, "Please choose the directory where Snapshots will be stored.");

    // A folder that is not there (or cannot be written) is refused with a box; the setting stays.
    const auto before = s.templatesDir;
    // Emptied so that the single box expected below can only come from this refusal.
    dialogs.messageBoxes.clear();
    dialogs.folderChoiceAnswer = folders.getRoot().getChildFile ("not there");
    press (*workspace.findWidget ("templatesBrowse"));
    EXPECT_EQ (s.templatesDir, before);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("cannot be written"));

    // A cancelled chooser changes nothing.
    dialogs.folderChoiceAnswer.reset();
    // An empty answer, unlike a path that does not exist, stands for a chooser closed without a
    // choice.
    press (*workspace.findWidget ("templatesBrowse"));
    EXPECT_EQ (s.templatesDir, before);

    // A new library folder has the library read again from it.
    auto* deviceManager = services().getDeviceManager();
    auto& load = deviceManager->getOperation (OperationId::libraryLoad);
    const auto library = folders.getRoot().getChildFile ("Other Library");
    ASSERT_TRUE (library.createDirectory().wasOk());
    dialogs.folderChoiceAnswer = library;
    press (*workspace.findWidget ("blockLibBrowse"));
    EXPECT_EQ (s.blocksDefsDir, library.getFullPathName());
    // The press has already run the message loop, so the load may be waiting in the queue or be
    // under way. Any one of the three signs is enough; testing a single one would make the result
    // depend on timing.
    EXPECT_TRUE (load.active != 0 || deviceManager->getOperationQueue().contains (&load) || load.queuedAtMs != 0);

    // The settings folder cannot be chosen, only shown; its field cannot be typed into.
    EXPECT_TRUE (workspace.findWidgetAs<juce::TextEditor> ("settingsEditBox")->isReadOnly());
    EXPECT_EQ (workspace.findWidgetAs<juce::TextEditor> ("settingsEditBox")->getText(), s.effectDefsDir);
}

TEST_F (Preferences, aPageShowsOneMenuOrChooserAtATimeTakesALaterAnswerAndIgnoresOneThatComesAfterItHasGone)
{
    waitUntilIdle();
    auto& s = settings();
    auto* general = dynamic_cast<PrefsGeneralContent*> (&page ("General"));
    ASSERT_NE (general, nullptr);
    auto* knob = general->findWidgetAs<juce::Button> ("btnKnobControl");
    ASSERT_NE (knob, nullptr);
    // Picks a mode other than the current one so that a change can be seen: 1 becomes 2, and 2
    // becomes 1.
    const auto otherMode = s.knobTracking == 1 ? 2 : 1;
    // From here on menus and choosers stay open until answerHeld() is called, which lets the test
    // act while one is showing.
    dialogs.holdAnswers = true;

    knob->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialogs.popupMenus.size() == 1; },
                                      10000));

    // While the menu shows, the page opens no second menu.
    general->buttonClicked (knob);
    // Both calls go straight to the page without the message loop, so a second menu would already
    // be counted on the next line.
    general->chooseInputPort();
    EXPECT_EQ (dialogs.popupMenus.size(), 1u);

    // Chosen later: the setting and the caption follow, and the page may ask again.
    dialogs.popupMenuAnswer = otherMode;
    dialogs.answerHeld();
    EXPECT_EQ (s.knobTracking, otherMode);
    EXPECT_EQ (PreferencesCategory::getCaption (knob), otherMode == 2 ? "Circular Knob Mode" : "Linear Knob Mode");
    // The same call that was ignored while the menu was showing now opens one, which proves that
    // the answer released the page.
    general->chooseInputPort();
    EXPECT_EQ (dialogs.popupMenus.size(), 2u);
    // The second menu is dismissed so that the folder chooser's answer is the one still
    // outstanding at shutdown.
    dialogs.popupMenuAnswer = 0;
    dialogs.answerHeld();

    // A folder chooser still open when the preferences go with the main window: its answer changes nothing.
    const auto snapshotsBefore = s.snapshotsDir;
    const auto chosen = folders.getRoot().getChildFile ("Chosen Later");
    ASSERT_TRUE (chosen.createDirectory().wasOk());
    dynamic_cast<KELPaintedButton*> (page ("Workspace").findWidget ("snapshotsBrowse"))->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialogs.folderChoices.size() == 1; },
                                      10000));

    // Shutdown takes the page away while its chooser still waits. The answer given afterwards
    // reaches a callback whose page is gone, and it must neither touch that page nor write the
    // setting.
    application->shutdown();
    dialogs.folderChoiceAnswer = chosen;
    dialogs.answerHeld();
    // Reads the settings after shutdown(), so this check relies on the settings object outliving
    // the main window.
    EXPECT_EQ (s.snapshotsDir, snapshotsBefore);
}

TEST_F (Preferences, theRefreshPageAsksTheUnitAgainAndTheDialogIsDisabledWhileTheUnitsDataIsReloaded)
{
    waitUntilIdle();
    auto& dialog = openDialog();
    auto* deviceManager = services().getDeviceManager();
    auto* refresh = dialog.findPage ("Refresh");
    ASSERT_NE (refresh, nullptr);

    // "Refresh" under Cab Names asks the unit for its cabinet names again, the user bank included.
    auto& cabNames = deviceManager->getOperation (OperationId::refreshCabinetNames);
    // Kept for comparison, since the start-up reads may already have left a time here; a non-zero
    // value alone would not show that this click queued anything.
    const auto queuedBefore = cabNames.queuedAtMs;
    press (*refresh->findWidget ("cabNamesRefreshBtn"));
    // Queued by the click (and maybe already under way once the click's message has been delivered).
    EXPECT_NE (cabNames.queuedAtMs, queuedBefore);
    EXPECT_EQ (cabNames.jobArgument, 0xFFFFFFFFu);

    // When the unit has answered, the bubble beside the button says so.
    auto* cache = dynamic_cast<PrefsCacheContent*> (refresh);
    ASSERT_NE (cache, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([cache] { return cache->getBubbleText() == "Cab names refreshed."; }, 60000));
    EXPECT_EQ (cache->getBubbleTextColour(), juce::Colour (0xff222222));
    EXPECT_EQ (cache->getBubblePopTime(), 2000);
    // The queue has to run empty again before events are posted by hand below, or the begin or end
    // of a real operation could switch the controls between two steps.
    ASSERT_TRUE (runMessageLoopUntil ([deviceManager] { return deviceManager->getOperationQueue().isEmpty(); }, 60000));

    // The begin and end of the operations that reload the unit's data, as the device manager tells them.
    const auto labelsEnabled = [&dialog]
    {
        // True only when all the labels are enabled; the first disabled one settles the answer.
        for (int i = 0; i < dialog.getNumCategories(); ++i)
            if (! dialog.getCategoryLabel (i)->isEnabled())
                return false;

        return true;
    };

    struct Step
    {
        uint32_t event;
        bool enabled;
    };

    // The order matters, because each step starts from the state the last one left: 19 disables,
    // 20 enables, 21 disables again, 1 enables, and 2 finds the dialog enabled and must leave it
    // so.
    for (const auto& step : { Step { 19, false }, Step { 20, true }, Step { 21, false }, Step { 1, true }, Step { 2, true } })
    {
        SCOPED_TRACE (step.event);
        // Posted and delivered by hand, one event at a time, so the state can be checked after
        // each without running the message loop.
        deviceManager->postEvent (step.event, 0, 0);
        deviceManager->deliverPendingEvent();
        EXPECT_EQ (labelsEnabled(), step.enabled);
        EXPECT_EQ (dialog.findPage ("General")->findWidget ("btnKnobControl")->isEnabled(), step.enabled);
    }
}

TEST_F (Preferences, choosingAPortReopensItOnTheSimulatedUnitAndTheMarkFollowsWhetherItIsOpen)
{
    waitUntilIdle();
    auto& general = page ("General");
    auto* engine = services().getEngine();
    auto* inputMark = general.findWidget ("MidiInCheck");
    ASSERT_NE (inputMark, nullptr);
    EXPECT_TRUE (inputMark->isVisible());

    // "<< none >>" closes the input; the mark goes.
    dialogs.popupMenuAnswer = -1;
    click (*general.findWidgetAs<juce::Button> ("btnMidiIn"));
    // The setting changes with the click itself, while the port closes later, which is why the
    // closing is waited for and the name is not.
    EXPECT_EQ (settings().midiIn, "<< none >>");
    ASSERT_TRUE (runMessageLoopUntil ([engine]
                                      { return ! engine->isInputOpen(); },
                                      30000));
    EXPECT_FALSE (inputMark->isVisible());

    // The unit's own port opens it again and the editor finds the unit on it.
    MidiDeviceList inputs;
    engine->getInputDevices (inputs);
    // Stays -1 when no input name contains "Ostra", and the assertion after the loop then stops
    // the test before the value is used as an index.
    int ostra = -1;

    for (int i = 0; i < inputs.size(); ++i)
        if (inputs.getReference (i).name.contains ("Ostra"))
            ostra = i;

    ASSERT_GE (ostra, 0);
    // Menu items count from 1 because 0 means dismissed, so the device at index 0 is chosen with
    // the answer 1.
    dialogs.popupMenuAnswer = ostra + 1;
    click (*general.findWidgetAs<juce::Button> ("btnMidiIn"));
    EXPECT_EQ (settings().midiIn, inputs.getReference (ostra).name);
    ASSERT_TRUE (runMessageLoopUntil ([engine]
                                      { return engine->isInputOpen() && engine->isOutputOpen(); },
                                      30000));
    EXPECT_TRUE (inputMark->isVisible());
    EXPECT_EQ (PreferencesCategory::getCaption (general.findWidgetAs<juce::Button> ("btnMidiIn")), inputs.getReference (ostra).name);

    // "Use Default Ports" goes back to the model's names.
    settings().midiOut = "something else";
    // The output name was spoiled just above so that the button has something to put right; the
    // input may already carry the default name.
    press (*general.findWidget ("btnResetPort"));
    EXPECT_EQ (settings().midiIn, settings().defaultInputPortName);
    EXPECT_EQ (settings().midiOut, settings().defaultOutputPortName);
}
