#include "ApplicationTestSupport.h"

#include "device/UndoManagerClient.h"
#include "librarian/VarnManageDialog.h"
#include "skin/EmbeddedSkins.h"
#include "pages/BlockLibrarySaveDlg.h"
#include "widgets/MoxBubbleMessage.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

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
        EXPECT_TRUE (runMessageLoopUntil ([field] { return field->hasKeyboardFocus (false); }, 2000)) << slot;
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

TEST_F (ServicesFixture, theBubbleUsesThePopTimeForMinusOneAndStaysForZero)
{
    content().showBubbleMessage ("held", 0);
    EXPECT_TRUE (content().getBubble()->isVisible());
    runMessageLoopFor (300);
    EXPECT_TRUE (content().getBubble()->isVisible());

    content().bubbleDisplayTimeMs = 50;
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
    runMessageLoopFor (200);
    const auto picture = w.createComponentSnapshot (w.getLocalBounds());
    keepScreenshot (picture, "main-window-bubble");

    // The skin's text colour on its background, at the top centre.
    const auto* bubble = content().getBubble();
    EXPECT_TRUE (bubble->isShowing());
    EXPECT_EQ (content().bubbleTextColour, 0xFF222222u);
}
