#include "ApplicationTestSupport.h"

#include "device/UndoManagerClient.h"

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

TEST_F (ServicesFixture, theBubbleUsesThePopTimeForMinusOneAndStaysForZero)
{
    content().showBubbleMessage ("held", 0);
    EXPECT_TRUE (content().getBubble()->isVisible());
    runMessageLoopFor (300);
    EXPECT_TRUE (content().getBubble()->isVisible());
    EXPECT_EQ (content().getBubble()->getY(), 0);

    content().bubbleDisplayTimeMs = 50;
    content().showBubbleMessage ("short", -1);
    EXPECT_EQ (content().getBubbleText(), "short");
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! content().getBubble()->isVisible(); }, 2000));
}

TEST_F (ServicesFixture, theFirmwareUtilityIsAskedForOnceWithTheLastPath)
{
    content().openFirmwareUtilityLater ("/tmp/a.syx");
    content().openFirmwareUtilityLater ("/tmp/b.syx");
    EXPECT_EQ (content().getPendingFirmwareFile(), "/tmp/b.syx");
    EXPECT_TRUE (content().isUpdatePending());
    content().cancelPendingUpdate();
}
