/*
 * Runs GUI tests over the windows and pop-ups that hang off the main content: their listener
 * wiring, sizes, places, opening and closing. Each test starts the application through the
 * fixture, fetches a page by its slot and casts it to the type it expects. Commands go through the
 * command manager by number, and their effects are awaited by pumping the message loop until a
 * condition holds. Tests that depend on the unit's data begin with startWithUnit, while those that
 * look only at construction make do with start or construct.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/PageStandIn.h"
#include "app/PausedCommContent.h"
#include "app/PreferencesDialog.h"
#include "comm/MidiProcessing.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "device/PresetBlockList.h"
#include "files/PresetCabBundleImport.h"
#include "librarian/PickerWindow.h"
#include "librarian/VarnManageDialog.h"
#include "online/VarnChangeWindow.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include <algorithm>
#include <vector>

namespace
{
    // The limit for a single wait, not a fixed delay: a wait ends as soon as its condition holds.
    constexpr int waitMs = 30000;
    using Slot = MainContentComponent::PageSlot;

    /** The change-listener registrations of the last creation step, in their order. */
    const juce::StringArray fullWiring {
        "main window > control bar",
        "main window > block grid",
        "main window > block editor",
        "modifier dialog > block editor",
        "folder browser > manager",
        "preferences > block editor",
        "device manager > block editor",
        "device manager > control bar",
        "device manager > block grid",
        "device manager > preferences",
        "device manager > manager",
        "device manager > command target",
        "device manager > main window",
        "device chooser > command target",
    };

    // Adds shorthands to the fixture. The references are looked up afresh on each call and the
    // pointers behind them are not checked, so they may be used only between the start and the
    // shutdown of the application, with the expected page in its slot.
    class MainContentWindows : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }
        VarnChangeWindow& exchange() { return *dynamic_cast<VarnChangeWindow*> (content().getPage (Slot::exchangeWindow)); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (Slot::controlBar)); }

        /** Started with the program's skin, connected, with the start-up reads done and the commands ready. */
        void startWithUnit()
        {
            start (shippedEditorSkin());
            // The connection alone is not enough: the control bar must also hold valid state, or a
            // test could read its pages before the preset has reached them.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getEngine()->isConnected() && bar().isStateValid(); }, waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this] { return services().getCommandTarget()->isReady(); }, waitMs));
            // The start-up reads go on after the preset shows (the definitions read begins then): the
            // tests begin once they have ended.
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
            // The editor's reads have ended by now; this waits for the other side, so that no late
            // traffic falls into a test.
            ASSERT_TRUE (unit->waitUntilIdle (waitMs));
        }

        bool invoke (int commandId)
        {
            // The false asks for a synchronous call: the command has been carried out on return,
            // and the result tells whether a target took it. Windows may still need messages to
            // show, so callers pump the loop afterwards.
            return application->getCommandManager().invokeDirectly (commandId, false);
        }

        /** A key as a window's peer receives it: to the focused component, then up its parents. */
        static bool pressKey (juce::Component& window, const juce::KeyPress& key)
        {
            // A component that is not on the desktop has no peer. The result is then false, the
            // same as for a key that no component used.
            auto* peer = window.getPeer();
            return peer != nullptr && peer->handleKeyPress (key);
        }
    };
} // namespace

TEST_F (MainContentWindows, theLastStepWiresTheChangeListenersInTheirOrderAndTheWindowsTheCommandsOpen)
{
    // No wait for the unit: the registrations are made while the content is built, connected or
    // not.
    start (shippedEditorSkin());

    // The arrays are compared entry by entry, so a missing, additional or swapped registration
    // fails the test.
    EXPECT_EQ (content().getListenerWiring(), fullWiring);

    // What the commands open: the manager, the numbered picker, the exchange's browser; the bundle
    // import dialog is not built in this version, so a bundle file is refused with a message.
    const auto& targetServices = services().getCommandTarget()->getServices();
    // The cast gives null for an empty slot or a page of another type, and two nulls would compare
    // equal. The check for non-null that follows rules that out, as it does for the picker.
    EXPECT_EQ (targetServices.managerWindow, dynamic_cast<VarnManageDialog*> (content().getPage (Slot::managerDialog)));
    EXPECT_NE (targetServices.managerWindow, nullptr);
    EXPECT_EQ (targetServices.picker, dynamic_cast<PresetPicker*> (content().getPage (Slot::picker)));
    EXPECT_NE (targetServices.picker, nullptr);
    // The command target is handed the browser inside the window, not the window itself.
    EXPECT_EQ (targetServices.exchange, &exchange().getBrowser());
    // Here two nulls may match, so no check for non-null follows.
    EXPECT_EQ (targetServices.bundleImport, dynamic_cast<PresetCabBundleImport*> (content().getPage (Slot::bundleImportDialog)));

    // The folder-scan dialog's news reach the manager; the modifier dialog's and the preferences' the block editor.
    EXPECT_NE (dynamic_cast<juce::ChangeBroadcaster*> (content().getPage (Slot::folderBrowser)), nullptr);
    EXPECT_NE (dynamic_cast<ModifierDialog*> (content().getPage (Slot::modifierDialog)), nullptr);
    EXPECT_NE (dynamic_cast<PreferencesDialog*> (content().getPage (Slot::preferences)), nullptr);
    EXPECT_NE (dynamic_cast<AmpInfoPopup*> (content().getPage (Slot::ampInfoPopup)), nullptr);
    EXPECT_NE (dynamic_cast<PausedCommContent*> (content().getPage (Slot::pausedOverlay)), nullptr);

    // Closing the window takes every registration back while the device manager lives on.
    auto* deviceManager = services().getDeviceManager();
    // Both pointers are taken before the shutdown and used after it: the services live on until
    // the application object is reset, while the pages are already gone.
    auto* target = services().getCommandTarget();
    application->shutdown();
    EXPECT_EQ (target->getServices().exchange, nullptr);
    EXPECT_EQ (target->getServices().managerWindow, nullptr);
    EXPECT_EQ (target->getServices().picker, nullptr);
    // A synchronous change message calls each registered listener at once. A page that had been
    // destroyed without unregistering would be called here through a dangling pointer.
    deviceManager->sendSynchronousChangeMessage();
    application.reset();
}

TEST_F (MainContentWindows, aContentWithoutAMainWindowWiresOnlyWhatExistsAndUnwiresIt)
{
    construct();
    auto* deviceManager = services().getDeviceManager();

    {
        // The null stands for the absent main window. The inner scope destroys this content before
        // the device manager sends its message below.
        MainContentComponent loose (nullptr);
        juce::StringArray expected;

        // Leaves out entries with the main window on either side of the arrow. Of the 14 entries,
        // three name it as the source and one as the listener, so 10 remain, still in their order.
        for (const auto& name : fullWiring)
            if (! name.contains ("main window"))
                expected.add (name);

        EXPECT_EQ (loose.getListenerWiring(), expected);
    }

    // Gone with its pages: the device manager's events reach none of them.
    deviceManager->sendSynchronousChangeMessage();
}

TEST_F (MainContentWindows, theExchangeWindowIsBuiltHiddenAtItsBrowsersSizeWhichItKeeps)
{
    start (shippedEditorSkin());
    auto& window = exchange();
    auto& browser = window.getBrowser();

    EXPECT_EQ (window.getName(), "Varn-Change");
    EXPECT_FALSE (window.isVisible());
    // Without a parent it is a top-level window, not a child laid over the main content.
    EXPECT_EQ (window.getParentComponent(), nullptr);
    EXPECT_FALSE (window.isResizable());
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getContentComponent(), &browser);
    // A document window returns null for a title bar button it was not asked to have, so this one
    // offers closing only.
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);

    EXPECT_EQ (browser.getBackgroundBounds(), juce::Rectangle<int> (0, 0, 1024, 646));
    EXPECT_EQ (browser.getLocalBounds(), juce::Rectangle<int> (0, 0, 1024, 646));
    // Until it is opened the browser is idle as well as hidden: it takes no input and does not
    // follow the device. The test that opens the exchange checks the opposite of these three.
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (browser.isEnabled());
    EXPECT_FALSE (browser.isListeningToDevice());
    ASSERT_NE (browser.getSmallCloseButton(), nullptr);
    EXPECT_FALSE (browser.getSmallCloseButton()->isVisible());
    EXPECT_FALSE (browser.getSmallCloseButton()->isEnabled());

    // The picker is a child that covers the whole browser and waits hidden, so showing it needs no
    // further window.
    auto* picker = dynamic_cast<PickerWindow*> (browser.getPicker());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getParentComponent(), &browser);
    EXPECT_EQ (picker->getBounds(), juce::Rectangle<int> (0, 0, 1024, 646));
    EXPECT_FALSE (picker->isVisible());

    // The border includes the title bar, which the window draws itself. It is added to the
    // browser's 1024 x 646 rather than taken from it, so the browser keeps its full size.
    const auto border = window.getContentComponentBorder();
    const juce::Rectangle<int> size (0, 0, 1024 + border.getLeftAndRight(), 646 + border.getTopAndBottom());
    EXPECT_EQ (window.getLocalBounds(), size);

    // Neither enlarged nor shrunk.
    window.setBoundsConstrained ({ 20, 20, 1500, 900 });
    // The constrained call goes through the window's size limits, which a plain setBounds would
    // bypass. The requests for 1500 x 900 and for 400 x 300 must both end at the fixed size.
    EXPECT_EQ (window.getLocalBounds(), size);
    window.setBoundsConstrained ({ 20, 20, 400, 300 });
    EXPECT_EQ (window.getLocalBounds(), size);
}

TEST_F (MainContentWindows, theExchangeWindowTakesItsStoredPlaceButNotAStoredSize)
{
    start (shippedEditorSkin());
    auto* settings = services().getSettings();
    // Position first, then size. It must be set before the window below is constructed, because
    // nothing after the construction asks for the place to be restored.
    settings->varnChangeWindowState = "130 140 1800 1200";

    // A second window is built by hand, since the content's own was already created by start,
    // before this state was stored.
    VarnChangeWindow::Services windowServices;
    windowServices.browser.skinManager = services().getSkinManager();
    windowServices.browser.configuration = settings;
    VarnChangeWindow window (windowServices);

    const auto border = window.getContentComponentBorder();
    // From the stored text 130 and 140 are taken as the position, while 1800 and 1200 give way to
    // the browser's size plus the border.
    EXPECT_EQ (window.getWidth(), 1024 + border.getLeftAndRight());
    EXPECT_EQ (window.getHeight(), 646 + border.getTopAndBottom());
    EXPECT_EQ (window.getX(), 130);
    EXPECT_EQ (window.getY(), 140);
}

TEST_F (MainContentWindows, varnChangeOpensTheExchangeInItsWindowAndEscapeOrTheCloseButtonCloseIt)
{
    startWithUnit();
    auto& window = exchange();
    auto& browser = window.getBrowser();

    struct Closing
    {
        const char* what;
        std::function<void()> close;
    };

    // The actions capture the window by reference and run only when the loop calls them, once the
    // window is open and has a peer.
    const Closing closings[] = {
        { "Escape", [&] { ASSERT_TRUE (pressKey (window, juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "the close button", [&] { window.getCloseButton()->triggerClick(); } },
    };

    // The second pass also shows that the exchange can be opened again after it was closed.
    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.what);
        ASSERT_TRUE (invoke (1310));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing() && browser.isVisible(); }, waitMs));

        // The runners point the exchange at a closed port: the only box there may be, whenever its
        // search gives up, is the exchange's own warning, and none waits for the player.
        EXPECT_EQ (dialogs.messageBoxes.size(), dialogs.asyncMessageBoxes.size());

        for (const auto& box : dialogs.asyncMessageBoxes)
            EXPECT_EQ (box.title, "Varn-Change") << box.text;

        EXPECT_TRUE (browser.isEnabled());
        EXPECT_TRUE (browser.isListeningToDevice());
        // The list is filled on opening and emptied on closing. If closing left it alone and
        // opening appended, the second pass would find six entries instead of three.
        EXPECT_EQ (browser.getProductModels(), juce::Array<int> ({ 16, 17, 18 }));
        EXPECT_EQ (browser.getSelectedModel(), 18);

        // Focus and key presses both go through the native window, so the peer must exist before
        // either is tried.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return window.getPeer() != nullptr; }, waitMs));
        browser.grabKeyboardFocus();
        ASSERT_TRUE (deliverWindowSystemEvents()); // the window system's word on the focus
        ASSERT_TRUE (drainMessageQueue());
        keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "VarnChangeWindow");

        // A triggered click is posted as a message and not carried out at once, so the result is
        // awaited and not checked directly.
        closing.close();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! window.isVisible(); }, waitMs));
        EXPECT_FALSE (browser.isVisible());
        EXPECT_FALSE (browser.isListeningToDevice());
        EXPECT_TRUE (browser.getProductModels().isEmpty());
        // Closing stores the window's state, the same setting from which a newly built window
        // takes its place.
        EXPECT_TRUE (services().getSettings()->varnChangeWindowState.isNotEmpty());
    }
}

// The tool windows are desktop windows of their own. Left where the window system puts a new
// window, they opened in the screen's corner over the main window's menu bar, whose menus then
// could not be reached; they open centred on the main window, clear of it.
TEST_F (MainContentWindows, toolWindowsOpenCentredOnTheMainWindowAndLeaveItsMenuBarInReach)
{
    startWithUnit();
    auto* leveling = dynamic_cast<PresetLevelingWindow*> (content().getPage (Slot::levelingWindow));
    ASSERT_NE (leveling, nullptr);
    auto* menuBar = bar().getMenuBar();
    ASSERT_NE (menuBar, nullptr);

    const struct
    {
        const char* what;
        int command;
        // The common base class lets one loop check, photograph and close both windows.
        juce::DocumentWindow* toolWindow;
    } windows[] = {
        { "Preset Leveling", 2515, leveling },
        { "Varn-Change", 1310, &exchange() },
    };

    // Each window is closed and seen to be gone before the next opens, so that it cannot cover the
    // menu bar during the next window's probes.
    for (const auto& tool : windows)
    {
        SCOPED_TRACE (tool.what);
        ASSERT_TRUE (invoke (tool.command));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return tool.toolWindow->isShowing() && tool.toolWindow->getPeer() != nullptr; },
                                          waitMs));
        ASSERT_TRUE (deliverWindowSystemEvents());

        // Both centres are in screen coordinates. One pixel of difference is allowed for rounding:
        // a tool 601 wide over a main window 1000 wide at 0 has its centre at 499 if its left edge
        // is rounded down to 199, against 500.
        const auto mainCentre = window().getScreenBounds().getCentre();
        const auto toolCentre = tool.toolWindow->getScreenBounds().getCentre();
        EXPECT_LE (std::abs (toolCentre.x - mainCentre.x), 1) << tool.toolWindow->getScreenBounds().toString() << " on " << window().getScreenBounds().toString();
        EXPECT_LE (std::abs (toolCentre.y - mainCentre.y), 1) << tool.toolWindow->getScreenBounds().toString() << " on " << window().getScreenBounds().toString();

        // Whatever lies topmost on the screen across the menu bar is the menu bar.
        for (const auto across : { 0.05f, 0.25f, 0.5f, 0.75f, 0.95f })
        {
            // Probes at half the bar's height: on a bar 1000 wide the points lie at 50, 250, 500,
            // 750 and 950. The conversion to screen coordinates takes any scaling of the page into
            // account.
            const auto at = menuBar->localPointToGlobal (juce::Point<int> (juce::roundToInt ((float) menuBar->getWidth() * across), menuBar->getHeight() / 2));
            // Searches all of the application's desktop windows from the front, so a tool window
            // lying over the bar would be found in its stead. Null means that nothing is there,
            // which fails the check below with its own wording.
            auto* found = juce::Desktop::getInstance().findComponentAt (at);
            auto* bubble = content().getBubble();

            // The message bubble goes at the next click wherever it is clicked.
            if (bubble != nullptr && found != nullptr && (found == bubble || bubble->isParentOf (found)))
                continue;

            EXPECT_TRUE (found == menuBar || menuBar->isParentOf (found))
                << "at " << at.toString() << ": " << (found != nullptr ? found->getName() + " of " + found->getTopLevelComponent()->getName() : juce::String ("nothing"));
        }

        keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), (juce::String ("ToolWindowOver-") + tool.what).toRawUTF8());
        keepScreenshot (tool.toolWindow->createComponentSnapshot (tool.toolWindow->getLocalBounds()), (juce::String ("ToolWindow-") + tool.what).toRawUTF8());
        tool.toolWindow->closeButtonPressed();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! tool.toolWindow->isVisible(); },
                                          waitMs));
    }
}

// The levelling window's amp knobs: each caption on one line within its place above the knob, and
// on a preset that uses neither amp both knobs stay out of reach, however often the unit answers
// for them (a knob enables itself on every value it is shown).
TEST_F (MainContentWindows, theLevelingWindowsAmpKnobsAreCaptionedClearOfThemAndOutOfReachOnAPresetWithoutAmps)
{
    startWithUnit();
    auto* leveling = dynamic_cast<PresetLevelingWindow*> (content().getPage (Slot::levelingWindow));
    ASSERT_NE (leveling, nullptr);
    ASSERT_TRUE (invoke (2515));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return leveling->isShowing(); },
                                      waitMs));

    auto& panel = leveling->getPanel();
    std::vector<KELRotaryKnob*> ampKnobs;

    // The amp knobs are found by exclusion: every rotary knob on the panel that belongs to neither
    // output block. A knob added for some other block would be counted too and stop the test at
    // the size check.
    for (auto* control : panel.getControls().getControls())
        if (auto* knob = dynamic_cast<KELRotaryKnob*> (control); knob != nullptr && knob->blockId != LevelingPanel::output1Block && knob->blockId != LevelingPanel::output2Block)
            ampKnobs.push_back (knob);

    ASSERT_EQ (ampKnobs.size(), 2u);

    PresetBlockList list;
    ASSERT_TRUE (services().getDeviceManager()->copyPresetBlockList (list));

    // Checks the test's own premise: if a cell of the preset held one of these amp blocks, its
    // knob could rightly be enabled and the checks below would mean nothing.
    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
        for (auto* knob : ampKnobs)
            ASSERT_NE (list.getCell (cell).blockId, knob->blockId) << "the unit's preset uses amp block " << knob->blockId;

    // A value text shows that an answer has reached the knob. Checked any earlier, a knob could be
    // disabled merely because no value had come to enable it.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return std::all_of (ampKnobs.begin(), ampKnobs.end(), [] (KELRotaryKnob* knob)
                                                            { return knob->valueText.isNotEmpty(); }); },
                                      waitMs))
        << "the unit answers for the amps";
    // Lets messages still queued by those answers take effect before the enabled state is read.
    ASSERT_TRUE (drainMessageQueue());

    for (auto* knob : ampKnobs)
    {
        SCOPED_TRACE (knob->blockId);
        EXPECT_FALSE (knob->isEnabled());

        auto* caption = knob->getNameLabel();
        ASSERT_NE (caption, nullptr);
        EXPECT_FALSE (caption->getText().containsChar ('\n')) << caption->getText();
        // The text is measured in the caption's own font: a text 80 pixels wide in a label of 70
        // fails, as it would be squeezed or cut.
        EXPECT_LE (caption->getFont().getStringWidthFloat (caption->getText()), (float) caption->getWidth()) << caption->getText();
        EXPECT_LE (caption->getFont().getHeight(), (float) caption->getHeight()) << caption->getText();
    }

    keepScreenshot (leveling->createComponentSnapshot (leveling->getLocalBounds()), "PresetLevelingWindow-amps-not-used");
    leveling->closeButtonPressed();
}

TEST_F (MainContentWindows, theAmpPopupOpensFromItsLauncherWithTheUnitsAmpsAndEscapeClosesIt)
{
    startWithUnit();
    auto* popup = dynamic_cast<AmpInfoPopup*> (content().getPage (Slot::ampInfoPopup));
    ASSERT_NE (popup, nullptr);
    // The place is fixed when the popup is built, before it is first shown: it spans 452 to 985
    // across and 140 to 240 down in its parent.
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (452, 140, 533, 100));

    bar().toggleAmpInfoPopup();
    // Showing and filling are awaited together, as the popup may be on screen before its amp line
    // has its text.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return popup->isShowing() && popup->getLine (1, 0)->getText().startsWith ("Amp 1"); }, waitMs))
        << popup->isShowing() << " " << popup->getLine (1, 0)->getText();
    EXPECT_TRUE (popup->getLine (2, 3)->getText().startsWith ("Amp 2")) << popup->getLine (2, 3)->getText();
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "AmpInfoPopup");

    // The key is handed straight to the popup, so the test does not depend on keyboard focus. The
    // true result means the popup used the key; its hiding is awaited separately.
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! popup->isVisible(); }, waitMs));
}
