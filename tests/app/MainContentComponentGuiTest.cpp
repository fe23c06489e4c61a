/*
 * Checks the component that builds and lays out the editor's pages: which pages exist and in what
 * order, how they scale, which style values the skin supplies, and how the firmware utility opens
 * and closes. Tests that need the main window start the application, with the fixture skin or the
 * embedded editor skin; two others build the component by hand with a null argument to see how it
 * behaves unattached. The firmware utility runs in a modal window, so its test attaches a timer
 * that inspects and ends that window while the message loop is pumped.
 */
#include "ApplicationTestSupport.h"

#include "app/PageStandIn.h"

#include "comm/SysExCodec.h"
#include "skin/EmbeddedSkins.h"
#include "skin/OstraImageDepot.h"
#include "support/Screenshots.h"
#include "utility/NorvaneBotDialog.h"
#include "widgets/meters/KELProgressBar.h"

namespace
{
    // The returned block holds its own copy of the embedded archive.
    juce::MemoryBlock editorSkin()
    {
        const auto archive = EmbeddedSkins::getEditorSkinArchive();
        return { archive.data, archive.size };
    }


    /**
        Watches for the firmware utility's modal window: notes what it sees while the window is
        open, then closes it as the user's Escape key would.
    */
    class UtilityWindowCloser : private juce::Timer
    {
    public:
        // The watched content must outlive this object, which keeps a reference to it. The timer
        // calls back on the message thread, where the tests run too, so the fields below need no
        // lock.
        explicit UtilityWindowCloser (MainContentComponent& contentToWatch) : content (contentToWatch) { startTimer (30); }

        int windowsSeen = 0;
        int ticks = 0;
        juce::String title;
        juce::String sendFile;
        // These three start with the opposite of what the test expects, so a closer that never saw
        // a window cannot pass by its initial values.
        bool slotFilledWhileOpen = false;
        bool nativeTitleBar = true;
        bool resizable = true;

    private:
        void timerCallback() override
        {
            ++ticks;
            auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());

            if (modal == nullptr)
                return;

            // Counted once for a window, because the same tick also ends its modal state and the
            // next tick no longer finds it as the current modal component.
            ++windowsSeen;
            title = modal->getName();
            nativeTitleBar = modal->isUsingNativeTitleBar();
            resizable = modal->isResizable();
            slotFilledWhileOpen = content.getFirmwareUtility() != nullptr;

            if (auto* utility = content.getFirmwareUtility())
                sendFile = utility->sendFilePath;

            // A request while the utility is open is ignored.
            content.openFirmwareUtilityLater ("/ignored.syx");
            modal->exitModalState (0);
        }

        MainContentComponent& content;
    };

    /**
        Waits until the closer has closed a utility window and the slot is empty again, then until
        the messages posted meanwhile have been delivered and the closer has looked twice more: a
        second window those messages opened would have been seen by then.
    */
    bool waitUntilUtilityClosed (UtilityWindowCloser& closer, MainContentComponent& content)
    {
        // Looking for an empty slot alone would succeed at once, before the utility has opened;
        // the count shows that a window was really there.
        if (! runMessageLoopUntil ([&]
                                   { return closer.windowsSeen > 0 && content.getFirmwareUtility() == nullptr; },
                                   60000))
            return false;

        if (! drainMessageQueue())
            return false;

        const auto ticks = closer.ticks;
        return runMessageLoopUntil ([&]
                                    { return closer.ticks >= ticks + 2; },
                                    30000);
    }
} // namespace

TEST_F (ApplicationFixture, thePagesAreBuiltInTheirOrderAndOnlyTheHomePagesShow)
{
    start();

    // Compared as a whole, so an added, dropped or moved entry fails here. The list has 31
    // entries, and the last test of this group checks that same number.
    const std::vector<juce::String> expected {
        "MoxBubbleMessage", "OstraControlUnitContent", "OstraEffectEditorContent", "GridUnitContent", "QuickBuildPanel",
        "SceneManagerPanel", "OstraPxSwitchEditor", "PPSwitchEditor", "PerformCtrlsPanel", "AmpInfoPopup",
        "PreferencesDialog", "TunerContent", "OstraVarnManageDialog", "BrowserChooserDlg", "PausedCommContent",
        "SequencerDialog", "BlockLibrarySaveDlg", "CorvaDeviceEnumerator", "PxDevicesDlg", "PxConfigDlg", "PxCsMidiDlg",
        "PxLayoutLinksDlg", "PresetCabBundleExport", "PresetCabBundleImport", "SongSetListDlg", "ModifierDialog",
        "PickerWindow", "KELProgressBar", "VarnChangeWindow", "PresetLevelingWindow", "wiring"
    };
    const auto& order = content().getCreationOrder();
    EXPECT_EQ ((std::vector<juce::String> { order.begin(), order.end() }), expected);

    for (int slot = 0; slot < MainContentComponent::numPageSlots; ++slot)
    {
        auto* page = content().getPage ((MainContentComponent::PageSlot) slot);
        ASSERT_NE (page, nullptr) << slot;

        // These two are windows of their own and therefore have no parent; the other slots hold
        // direct children of the content.
        const bool isWindow = slot == MainContentComponent::exchangeWindow || slot == MainContentComponent::levelingWindow;
        EXPECT_EQ (page->getParentComponent(), isWindow ? nullptr : &content()) << page->getName();
        // Relies on the order of the slot values: the pages shown at the start come first, up to
        // and including blockEditor.
        EXPECT_EQ (page->isVisible(), slot <= MainContentComponent::blockEditor) << page->getName();
    }

    // Only the pages whose own code comes later are still held by stand-ins, in their own steps.
    juce::StringArray standIns;

    for (int slot = 0; slot < MainContentComponent::numPageSlots; ++slot)
    {
        auto* page = content().getPage ((MainContentComponent::PageSlot) slot);

        if (dynamic_cast<PageStandIn*> (page) != nullptr || dynamic_cast<WindowStandIn*> (page) != nullptr)
            standIns.add (page->getName());
    }

    standIns.sort (false);
    EXPECT_EQ (standIns, juce::StringArray())
        << standIns.joinIntoString (", ");

    // Each child is added in front of the earlier ones: the picker, built last, is in front of every page.
    EXPECT_EQ (content().getIndexOfChildComponent (content().getPage (MainContentComponent::picker)),
               content().getIndexOfChildComponent (content().getProgressBar()) - 1);
    // The device manager holds a pointer to the content's own bar, so it has to be cleared when
    // the content goes; the test of closing the window checks this.
    EXPECT_EQ (services().getDeviceManager()->getProgressBar(), content().getProgressBar());
    EXPECT_FALSE (content().getProgressBar()->isVisible());
    EXPECT_EQ (content().getFirmwareUtility(), nullptr);
}

TEST_F (ApplicationFixture, resizingScalesEveryPageAndPlacesTheProgressBarRoundingHalvesToEven)
{
    start();

    struct Case
    {
        int contentWidth;
        juce::Rectangle<int> progressBar;
    };

    const Case cases[] = {
        { 640, { 80, 454, 480, 10 } },
        { 800, { 100, 568, 600, 12 } }, // 0.625: 567.5 and 12.5 go to the even neighbours
        { 1280, { 160, 908, 960, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contentWidth);
        // The integer division cuts the height: 800 gives 582 instead of 582.5. The factor is
        // expected from the width alone, here 800 / 1280 = 0.625, so the lost half pixel must not
        // affect it.
        content().setSize (c.contentWidth, c.contentWidth * 932 / 1280);

        const auto factor = c.contentWidth / 1280.0;
        EXPECT_DOUBLE_EQ (content().getScaleFactor(), factor);
        // Unlike the pages below, the bar is given scaled bounds: 160, 908, 960, 20 at full size
        // becomes 80, 454, 480, 10 at half size.
        EXPECT_EQ (content().getProgressBar()->getBounds(), c.progressBar);

        auto* controlBar = content().getPage (MainContentComponent::controlBar);
        // Pages keep their full-size bounds at any content size and are shrunk by a transform, so
        // their own layout can go on working in design coordinates.
        EXPECT_EQ (controlBar->getBounds(), juce::Rectangle<int> (0, 0, 1280, 147));
        EXPECT_EQ (controlBar->getBoundsInParent(), juce::Rectangle<int> (0, 0, 1280, 147).transformedBy (juce::AffineTransform::scale ((float) factor)));
        auto* editor = content().getPage (MainContentComponent::blockEditor);
        // Starting at 518 with a height of 414, the editor ends exactly at the design height of
        // 932.
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 518, 1280, 414));
    }
}

TEST_F (ApplicationFixture, withoutAWindowThatAdoptedItTheContentScalesByOne)
{
    construct();
    MainContentComponent loose (nullptr);
    // Half the design size, which gives a factor of 0.5 inside the main window; here the bar keeps
    // its full-size place even though it lies outside these bounds.
    loose.setSize (640, 466);

    EXPECT_DOUBLE_EQ (loose.getScaleFactor(), 1.0);
    EXPECT_EQ (loose.getProgressBar()->getBounds(), juce::Rectangle<int> (160, 908, 960, 20));
    EXPECT_TRUE (loose.getPage (MainContentComponent::controlBar)->getTransform().isIdentity());
}

TEST_F (ApplicationFixture, theEditorSkinFillsTheBubbleStyleAndTheSharedMenuResources)
{
    start (editorSkin());
    // Stops the test if starting with this skin brought up a message, as the values below would
    // then mean little.
    ASSERT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (application->getLoadedLayoutFiles(), juce::StringArray ("__block_layout.xml", "__amp_layout.xml", "__amp_layout_v06p00.xml"));
    EXPECT_FALSE (services().getEffectLayoutManager()->getEffectLayouts().empty());

    EXPECT_FLOAT_EQ (content().bubbleFontHeight, 20.0f);
    EXPECT_EQ (content().bubbleTextColour, 0xFF222222u);
    EXPECT_EQ (content().bubbleBackgroundColour, 0xFFBBBBBBu);
    EXPECT_EQ (content().bubbleDisplayTimeMs, 3000);
    EXPECT_EQ (content().bubbleFont.getTypefaceName(), "Ostra Text");

    auto& depot = *services().getImageDepot();
    EXPECT_EQ (depot.colourFilterItemWidth, 100);
    EXPECT_EQ (depot.colourFilterItemHeight, 20);
    ASSERT_EQ (depot.colourFilterItems.size(), 7);
    EXPECT_EQ (depot.colourFilterItems[0]->text, "None");
    // "None" has a fully transparent swatch, while the colours that follow are opaque.
    EXPECT_EQ (depot.colourFilterItems[0]->swatchColour, 0u);
    EXPECT_EQ (depot.colourFilterItems[4]->text, "Green");
    EXPECT_EQ (depot.colourFilterItems[4]->swatchColour, 0xFFD7F184u);
    EXPECT_FLOAT_EQ (depot.colourFilterItems[6]->fontHeight, 14.0f);
    EXPECT_EQ (depot.colourFilterItems[6]->textColour, 0xFF060606u);
    EXPECT_EQ (depot.cabPickerIconWidth, 14);
    EXPECT_NE (depot.cabIconStandard, nullptr);
    EXPECT_NE (depot.cabIconHighResolution, nullptr);
    EXPECT_NE (depot.cabIconFullResolution, nullptr);

    // The cabinet pickers take a cabinet's resolution icon from the control manager.
    const auto* icons = services().getControlManager() != nullptr ? services().getControlManager()->stateDrawables : nullptr;
    ASSERT_NE (icons, nullptr);
    // Compared by address: the control manager uses the depot's own drawables and not copies, so
    // the depot must keep them alive as long as they are drawn from there. The index is the
    // resolution, from standard at 0 to full at 2.
    EXPECT_EQ (icons->states[0], depot.cabIconStandard.get());
    EXPECT_EQ (icons->states[1], depot.cabIconHighResolution.get());
    EXPECT_EQ (icons->states[2], depot.cabIconFullResolution.get());
    EXPECT_NE (depot.blockLibraryMenuBlockImage, nullptr);
    EXPECT_NE (depot.blockLibraryMenuChannelImage, nullptr);
}

TEST_F (ApplicationFixture, aSkinWithoutTheBubbleTimeAndColourGivesZeroAndTransparency)
{
    start(); // the fixture skin's bubble section has only a font size and a background colour

    EXPECT_FLOAT_EQ (content().bubbleFontHeight, 20.0f);
    // A value missing from the skin becomes zero; it does not fall back to the 2000 ms and opaque
    // black of a content built without an application.
    EXPECT_EQ (content().bubbleDisplayTimeMs, 0);
    EXPECT_EQ (content().bubbleTextColour, 0u);
    EXPECT_EQ (content().bubbleBackgroundColour, 0xFFBBBBBBu);
    EXPECT_EQ (services().getImageDepot()->colourFilterItems.size(), 0);
}

TEST_F (ApplicationFixture, closingTheWindowUnhooksEveryListenerItsContentAdded)
{
    start();
    // Fetched before the shutdown and used after it, which works because the manager lives until
    // the application object is reset at the end.
    auto* deviceManager = services().getDeviceManager();

    application->shutdown();

    // The pages are gone while the device manager lives on: an event now must reach none of them.
    EXPECT_EQ (deviceManager->getProgressBar(), nullptr);
    // Sent synchronously, so a listener left behind by a destroyed page would be called right here
    // and not at some later time.
    deviceManager->sendSynchronousChangeMessage();
    application.reset();
}

TEST_F (ApplicationFixture, theFirmwareUtilityOpensOnceForSeveralRequestsOnTheEditorsPortsWithTheLastFile)
{
    start();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getEngine()->isConnected(); },
                                      30000));
    // Plants a model byte that differs from the unit's 18, so the return to 18 awaited further
    // down shows that the unit was identified anew.
    SysExCodec::currentModel.store (3);

    // The utility reads the file it is handed: the last one requested is a real file.
    const juce::TemporaryFile firmwareFile (".syx");
    // The length is given explicitly because the data contains a zero byte, at which a string
    // would end.
    ASSERT_TRUE (firmwareFile.getFile().replaceWithData ("\xF0\x00\xF7", 3));
    const auto lastPath = firmwareFile.getFile().getFullPathName();

    // Both requests are made before the message loop runs: the second replaces the remembered
    // file, and only one window opens for the two.
    content().openFirmwareUtilityLater ("/first.syx");
    content().openFirmwareUtilityLater (lastPath);

    auto closer = std::make_unique<UtilityWindowCloser> (content());
    ASSERT_TRUE (waitUntilUtilityClosed (*closer, content()));

    EXPECT_EQ (closer->windowsSeen, 1);
    EXPECT_EQ (closer->title, "Norvane-Bot");
    EXPECT_FALSE (closer->nativeTitleBar);
    EXPECT_FALSE (closer->resizable);
    EXPECT_TRUE (closer->slotFilledWhileOpen);
    EXPECT_EQ (closer->sendFile, lastPath);
    // Destroyed before the utility opens again; its timer would otherwise compete with the second
    // closer for the new window.
    closer.reset();
    EXPECT_EQ (content().getFirmwareUtility(), nullptr);
    EXPECT_TRUE (content().getPendingFirmwareFile().isEmpty());
    // The ports come back and the unit is identified again.
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return SysExCodec::currentModel.load() == 18; },
                                      30000));
    EXPECT_TRUE (services().getEngine()->isConnected());

    // The commands stay off while the unit is initialised after its identification.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return services().getCommandTarget()->isReady(); },
                                      60000));

    // Command 1300 opens it again, with a new panel and no file.
    services().getCommandTarget()->invokeDirectly (1300, false);
    // The closer can be attached after the command, because the command only asks for the window
    // and the message loop has to run before it opens.
    UtilityWindowCloser secondCloser (content());
    ASSERT_TRUE (waitUntilUtilityClosed (secondCloser, content()));
    EXPECT_EQ (secondCloser.windowsSeen, 1);
    EXPECT_TRUE (secondCloser.sendFile.isEmpty());
}

TEST_F (ApplicationFixture, theMainWindowWithTheEditorSkin)
{
    start (editorSkin());
    auto* window = application->getMainWindow();
    ASSERT_NE (window, nullptr);
    // Without this wait the picture could show pages that have not yet taken over the unit's
    // state.
    ASSERT_TRUE (waitForPagesToCatchUp (*window));

    const auto picture = window->createComponentSnapshot (window->getLocalBounds());
    keepScreenshot (picture, "MainWindow");

    EXPECT_EQ (picture.getPixelAt (640, 400), juce::Colour (0xFF191919)); // the block grid's field, not the bare background
}

TEST (MainContentComponent, withoutAnApplicationItIsStillBuiltWithTheDefaultBubbleStyle)
{
    // A container still running would supply its skin values, and the defaults below would not be
    // seen.
    ASSERT_EQ (OstraSingletonContainer::getRunning(), nullptr);

    MainContentComponent content (nullptr);

    EXPECT_FLOAT_EQ (content.bubbleFontHeight, 12.0f);
    EXPECT_EQ (content.bubbleTextColour, 0xFF000000u);
    EXPECT_EQ (content.bubbleBackgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ (content.bubbleDisplayTimeMs, 2000);
    // The pages are built in full even without services behind them.
    EXPECT_EQ (content.getCreationOrder().size(), 31);
    EXPECT_NE (content.getPage (MainContentComponent::setlistDialog), nullptr);

    // Until the message loop runs, a request only remembers the file.
    content.openFirmwareUtilityLater ("/x.syx");
    EXPECT_EQ (content.getPendingFirmwareFile(), "/x.syx");
}
