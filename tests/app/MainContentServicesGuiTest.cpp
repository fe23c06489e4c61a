#include "ApplicationTestSupport.h"

#include "device/UndoManagerClient.h"
#include "librarian/VarnManageDialog.h"
#include "skin/EmbeddedSkins.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "widgets/readouts/MoxBubbleMessage.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    /** The space between the bubble's bounds and its box (the framework's distance from the target). */
    constexpr int bubbleMargin = 15;

    /** The block editor's notice while the unit's block definitions are read again. */
    const juce::String definitionsNotice ("Reading Block Definitions.\n\nThis occurs when saved definitions do not match those in the connected device.\n");

    class ServicesFixture : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            start();
        }

        juce::Component& page (Slot slot) { return *content().getPage (slot); }

        void showAll (std::initializer_list<Slot> slots)
        {
            for (auto slot : slots)
            {
                page (slot).setWantsKeyboardFocus (true);
                page (slot).setVisible (true);
            }
        }
    };
} // namespace

TEST_F (ServicesFixture, hidePopupsClosesThePanelsAndLeavesPreferencesAndChooserToTheirFlags)
{
    const Slot alwaysClosed[] = { Slot::picker, Slot::tuner, Slot::modifierDialog, Slot::sequencer, Slot::bundleExportDialog,
                                  Slot::bundleImportDialog, Slot::setlistDialog, Slot::managerDialog, Slot::folderBrowser,
                                  Slot::blockLibrarySaveDialog, Slot::footDevicesDialog, Slot::footConfigDialog,
                                  Slot::switchMidiDialog, Slot::layoutLinksDialog };

    const struct
    {
        bool alsoPreferences, alsoDeviceChooser;
    } cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };

    for (const auto& c : cases)
    {
        for (auto slot : alwaysClosed)
            showAll ({ slot });

        showAll ({ Slot::preferences, Slot::deviceChooser, Slot::quickBuild });

        EXPECT_TRUE (content().hidePopups (c.alsoPreferences, c.alsoDeviceChooser));

        for (auto slot : alwaysClosed)
        {
            EXPECT_FALSE (page (slot).isVisible()) << slot;
            EXPECT_FALSE (page (slot).getWantsKeyboardFocus()) << slot;
        }

        EXPECT_EQ (page (Slot::preferences).isVisible(), ! c.alsoPreferences);
        EXPECT_EQ (page (Slot::deviceChooser).isVisible(), ! c.alsoDeviceChooser);
        EXPECT_TRUE (page (Slot::quickBuild).isVisible()) << "a lower panel is closeDialogs' to close";
        EXPECT_TRUE (page (Slot::controlBar).isVisible());
        EXPECT_TRUE (page (Slot::blockGrid).isVisible());
    }
}

TEST_F (ServicesFixture, closeDialogsClosesTheLowerPanelsAndThePerformancePageOnlyWhenAsked)
{
    for (const bool alsoPerformancePanel : { false, true })
    {
        showAll ({ Slot::quickBuild, Slot::sceneManager, Slot::switchEditor, Slot::perPresetSwitchEditor, Slot::performControls, Slot::tuner });
        content().closeDialogs (alsoPerformancePanel);

        for (auto slot : { Slot::quickBuild, Slot::sceneManager, Slot::switchEditor, Slot::perPresetSwitchEditor })
            EXPECT_FALSE (page (slot).isVisible()) << slot;

        EXPECT_EQ (page (Slot::performControls).isVisible(), ! alsoPerformancePanel);
        EXPECT_TRUE (page (Slot::tuner).isVisible()) << "a pop-up is hidePopups' to close";
        page (Slot::tuner).setVisible (false);
    }
}

TEST_F (ServicesFixture, undoActsOnTheFocusedPanelThatKeepsAnUndoHistory)
{
    application->getMainWindow()->toFront (true);

    const auto focusInside = [this] (Slot slot) -> juce::Component&
    {
        auto* field = new juce::TextEditor();
        field->setBounds (5, 5, 100, 24);
        page (slot).addAndMakeVisible (field);
        field->grabKeyboardFocus();
        EXPECT_TRUE (runMessageLoopUntil ([field]
                                          { return field->hasKeyboardFocus (false); },
                                          30000))
            << slot;
        return *field;
    };

    const auto removeField = [this] (Slot slot, juce::Component& field)
    {
        page (slot).removeChildComponent (&field);
        delete &field;
    };

    // The focus in a child of the block editor: its history is the one.
    auto& inEditor = focusInside (Slot::blockEditor);
    EXPECT_EQ (content().findFocusedPanel(), dynamic_cast<UndoManagerClient*> (&page (Slot::blockEditor)));
    removeField (Slot::blockEditor, inEditor);

    // The focus on the grid: no panel of the list qualifies.
    page (Slot::blockGrid).setWantsKeyboardFocus (true);
    page (Slot::blockGrid).grabKeyboardFocus();
    EXPECT_EQ (content().findFocusedPanel(), nullptr);

    // A focused panel without a history (the tuner) gives none; the sequencer, showing and focused, gives its own.
    showAll ({ Slot::tuner, Slot::sequencer });
    auto& inTuner = focusInside (Slot::tuner);
    EXPECT_EQ (content().findFocusedPanel(), nullptr);
    removeField (Slot::tuner, inTuner);

    auto& inSequencer = focusInside (Slot::sequencer);
    EXPECT_EQ (content().findFocusedPanel(), dynamic_cast<UndoManagerClient*> (&page (Slot::sequencer)));
    removeField (Slot::sequencer, inSequencer);
}

TEST_F (ServicesFixture, theManagerWindowsOwnCloseTellsItsListenerAndTheSaveDialogLosesItsListener)
{
    struct Recorder : public VarnManageDialog::Listener, public BlockLibrarySaveDlg::Listener
    {
        void managerWindowClosed() override { ++closed; }
        void managerTabChanged (int) override {}
        void saveDialogAccepted() override {}
        void saveDialogCancelled() override {}
        int closed = 0;
    } recorder;

    auto* manager = dynamic_cast<VarnManageDialog*> (&page (Slot::managerDialog));
    auto* saveDialog = dynamic_cast<BlockLibrarySaveDlg*> (&page (Slot::blockLibrarySaveDialog));
    ASSERT_NE (manager, nullptr);
    ASSERT_NE (saveDialog, nullptr);

    manager->showTab (1, &recorder);
    saveDialog->showForEntry (&recorder, 1, juce::Uuid(), "Crunch");
    ASSERT_TRUE (manager->isVisible());
    ASSERT_TRUE (saveDialog->isVisible());

    EXPECT_TRUE (content().hidePopups (false, false));
    EXPECT_FALSE (manager->isVisible());
    EXPECT_EQ (recorder.closed, 1);
    EXPECT_FALSE (saveDialog->isVisible());
    EXPECT_EQ (saveDialog->listener, nullptr);

    // Hidden panels are left alone: the listener hears one close only.
    EXPECT_TRUE (content().hidePopups (true, true));
    EXPECT_EQ (recorder.closed, 1);
}

TEST_F (ServicesFixture, theBubblePointsAtTheTopCentreWithItsFontScaledWithTheWindow)
{
    auto* bubble = dynamic_cast<MoxBubbleMessage*> (content().getBubble());
    ASSERT_NE (bubble, nullptr);
    auto& w = *application->getMainWindow();

    const auto fontHeightShown = [bubble]
    {
        return bubble->textLayout.getNumLines() > 0 && bubble->textLayout.getLine (0).runs.size() > 0
                 ? bubble->textLayout.getLine (0).runs[0]->font.getHeight()
                 : 0.0f;
    };

    // The fixture skin's bubble: 20 points on 0xffbbbbbb.
    content().showBubbleMessage ("Communications can only be paused from the Ostra-Edit home screen.", 0);
    EXPECT_FLOAT_EQ (fontHeightShown(), 20.0f);
    EXPECT_EQ (bubble->findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0xFFBBBBBB));
    EXPECT_NEAR (bubble->getBounds().getCentreX(), content().getWidth() / 2, 1);
    EXPECT_LE (bubble->getY(), 0);
    EXPECT_EQ (bubble->expiryTimeMs, 0);

    // At half the normal width the text is half its skin size.
    w.setContentComponentSize (MainContentComponent::designWidth / 2, MainContentComponent::designHeight / 2);
    ASSERT_EQ (content().getWidth(), MainContentComponent::designWidth / 2);
    content().showBubbleMessage ("half", 0);
    EXPECT_FLOAT_EQ (fontHeightShown(), 10.0f);
    EXPECT_NEAR (bubble->getBounds().getCentreX(), content().getWidth() / 2, 1);
}

TEST_F (ServicesFixture, theBubbleKeepsItsShapeAtTheWindowsScaleAndFollowsTheWindowWhileItShows)
{
    auto* bubble = dynamic_cast<MoxBubbleMessage*> (content().getBubble());
    ASSERT_NE (bubble, nullptr);
    auto& w = *application->getMainWindow();
    const auto designWidth = MainContentComponent::designWidth;
    const auto designHeight = MainContentComponent::designHeight;

    // After the unit's own definitions read, whose end takes its notice down. Held until a click,
    // so that every size finds it on screen however long a busy machine takes over the three.
    ASSERT_TRUE (waitUntilStartUpReadsEnd());
    content().showBubbleMessage (definitionsNotice, 0);
    const auto fullScale = content().getScaleFactor();
    const auto fullText = juce::Point<double> ((double) bubble->textLayout.getWidth(), (double) bubble->textLayout.getHeight()) / fullScale;
    const auto fullLines = bubble->textLayout.getNumLines();

    const struct
    {
        const char* what;
        int width, height;
    } sizes[] = {
        { "half", designWidth / 2, designHeight / 2 },
        { "small", 480, 350 },
        { "wide and low", 1500, 500 },
        { "narrow and tall", 700, 1000 },
        { "the design", designWidth, designHeight },
    };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.what);

        // The window changes while the message shows: the bubble follows without being shown again.
        w.setContentComponentSize (size.width, size.height);
        ASSERT_EQ (content().getWidth(), size.width);
        const auto scale = content().getScaleFactor();
        const auto origin = content().getScaledOrigin();

        // The same lines, the text as much smaller or larger as the pages.
        EXPECT_TRUE (bubble->isVisible());
        EXPECT_EQ (bubble->textLayout.getNumLines(), fullLines);
        EXPECT_NEAR ((double) bubble->textLayout.getWidth(), fullText.x * scale, 1.0 + fullText.x * scale * 0.03);
        EXPECT_NEAR ((double) bubble->textLayout.getHeight(), fullText.y * scale, 1.0 + fullText.y * scale * 0.03);

        // It hangs below the top centre of the pages as drawn (its arrow reaching up to it), its
        // box inside them, whatever the window's shape.
        const auto pages = juce::Rectangle<int> (origin.x, origin.y, (int) std::ceil (designWidth * scale), (int) std::ceil (designHeight * scale));
        const auto box = bubble->getBounds().reduced (bubbleMargin);
        EXPECT_NEAR (bubble->getBounds().getCentreX(), size.width / 2, 1);
        EXPECT_LE (bubble->getY(), origin.y);
        EXPECT_GT (box.getY(), origin.y);
        EXPECT_TRUE (pages.contains (box)) << pages.toString() << " against " << box.toString();
    }
}

TEST_F (ServicesFixture, theBubbleUsesThePopTimeForMinusOneAndStaysForZero)
{
    // Held, it has no time to expire: a tick of its timer, however late, leaves it (no click comes).
    content().bubbleDisplayTimeMs = 50;
    content().showBubbleMessage ("held", 0);
    auto* held = dynamic_cast<MoxBubbleMessage*> (content().getBubble());
    ASSERT_NE (held, nullptr);
    EXPECT_TRUE (held->isVisible());
    EXPECT_EQ (held->expiryTimeMs, 0);
    EXPECT_TRUE (held->isTimerRunning());
    held->timerCallback();
    EXPECT_TRUE (held->isVisible());

    content().showBubbleMessage ("short", -1);
    EXPECT_EQ (content().getBubbleText(), "short");
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! content().getBubble()->isVisible(); }, 20000));
}

TEST_F (ServicesFixture, theFirmwareUtilityIsAskedForOnceWithTheLastPath)
{
    content().openFirmwareUtilityLater ("/tmp/a.syx");
    content().openFirmwareUtilityLater ("/tmp/b.syx");
    EXPECT_EQ (content().getPendingFirmwareFile(), "/tmp/b.syx");
    EXPECT_TRUE (content().isUpdatePending());
    content().cancelPendingUpdate();
}

TEST_F (ApplicationFixture, theBubbleAsThePlayerSeesIt)
{
    const auto editorSkin = EmbeddedSkins::getEditorSkinArchive();
    start (juce::MemoryBlock (editorSkin.data, editorSkin.size));
    auto& w = *application->getMainWindow();

    content().showBubbleMessage (MainAppWindow::pauseRefusedText, 0);
    ASSERT_TRUE (waitForPagesToCatchUp (w));
    const auto picture = w.createComponentSnapshot (w.getLocalBounds());
    keepScreenshot (picture, "main-window-bubble");

    // The skin's text colour on its background, at the top centre.
    const auto* bubble = content().getBubble();
    EXPECT_TRUE (bubble->isShowing());
    EXPECT_EQ (content().bubbleTextColour, 0xFF222222u);
}

TEST_F (ApplicationFixture, theDefinitionsNoticeAsThePlayerSeesItAtSmallAndOddSizes)
{
    const auto editorSkin = EmbeddedSkins::getEditorSkinArchive();
    start (juce::MemoryBlock (editorSkin.data, editorSkin.size));
    auto& w = *application->getMainWindow();
    const auto* bubble = content().getBubble();

    const struct
    {
        const char* picture;
        int width, height;
    } sizes[] = {
        { "main-window-definitions-notice-small", 640, 466 },
        { "main-window-definitions-notice-wide", 1400, 600 },
        { "main-window-definitions-notice-tall", 800, 900 },
    };

    // After the unit's own definitions read, whose end takes its notice down. Held until a click,
    // so that every size finds it on screen however long a busy machine takes over the three.
    ASSERT_TRUE (waitUntilStartUpReadsEnd());
    content().showBubbleMessage (definitionsNotice, 0);

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.picture);
        w.setContentComponentSize (size.width, size.height);
        ASSERT_TRUE (deliverWindowSystemEvents());
        ASSERT_TRUE (waitForPagesToCatchUp (w));
        keepScreenshot (w.createComponentSnapshot (w.getLocalBounds()), size.picture);

        EXPECT_TRUE (bubble->isShowing());
        EXPECT_TRUE (content().getLocalBounds().contains (bubble->getBounds().reduced (bubbleMargin)));
    }
}
