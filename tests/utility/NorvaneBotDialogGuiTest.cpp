#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/NorvaneBotLookAndFeel.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    /** The utility's panel in a real window of its size, with the utility's look, as the editor shows it. */
    struct UtilityWindowRig
    {
        UtilityWindowRig()
        {
            dialog->setLookAndFeel (&lookAndFeel);
            host.setSize (dialog->getWidth(), dialog->getHeight());
            host.addAndMakeVisible (*dialog);
            EXPECT_TRUE (runMessageLoopUntil ([this]
                                              { return dialog->isShowing(); },
                                              30000));
        }

        ~UtilityWindowRig()
        {
            dialog->setLookAndFeel (nullptr);
            host.removeChildComponent (dialog.get());
        }

        /** Shows the tab as the running window shows it: the chosen tab pressed, the other not. */
        void showTab (bool send)
        {
            dialog->setSendMode (send);
            dialog->btnTabSend->setToggleState (send, juce::dontSendNotification);
            dialog->btnTabRecv->setToggleState (! send, juce::dontSendNotification);
            EXPECT_TRUE (drainMessageQueue());
        }

        juce::Image snapshot() { return dialog->createComponentSnapshot (dialog->getLocalBounds()); }

        /** The release notes window, when one is open. */
        static juce::DialogWindow* findNotesWindow()
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (window->getName() == "Release Notes" && window->isShowing())
                        return window;

            return nullptr;
        }

        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
        NorvaneBotLookAndFeel lookAndFeel{ skin.get() };
        std::unique_ptr<NorvaneBotDialog> dialog = std::make_unique<NorvaneBotDialog> (nullptr, skin.get());
        WidgetTestHost host;
    };

    /** The share of the pixels of an area that have about this colour. */
    double shareOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int matching = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                matching += (std::abs (pixel.getRed() - colour.getRed()) < 8 && std::abs (pixel.getGreen() - colour.getGreen()) < 8 && std::abs (pixel.getBlue() - colour.getBlue()) < 8)
                                ? 1
                                : 0;
            }

        return (double) matching / (double) juce::jmax (1, area.getWidth() * area.getHeight());
    }
} // namespace

TEST (NorvaneBotDialogGui, bothTabsAreDrawnFromTheUtilitySkin)
{
    UtilityWindowRig rig;

    rig.showTab (true);
    const auto send = rig.snapshot();
    ASSERT_TRUE (saveScreenshot (send, "norvane-bot-send-mode.png").existsAsFile());

    // The background, the field and the band at the bottom are painted where the skin puts them.
    EXPECT_GT (shareOfColour (send, { 0, 60, 10, 300 }, juce::Colour (0xff444444)), 0.95);
    EXPECT_GT (shareOfColour (send, { 700, 120, 100, 40 }, juce::Colour (0xffd2d2d2)), 0.95);
    EXPECT_GT (shareOfColour (send, { 0, 414, 10, 10 }, juce::Colours::black), 0.9);

    // The robot and the steps are there: the field is not empty where they stand.
    EXPECT_LT (shareOfColour (send, { 40, 280, 140, 160 }, juce::Colour (0xff444444)), 0.6);
    EXPECT_LT (shareOfColour (send, { 236, 74, 32, 32 }, juce::Colour (0xffd2d2d2)), 0.5);

    rig.showTab (false);
    EXPECT_FALSE (rig.dialog->sendMode);
    const auto receive = rig.snapshot();
    ASSERT_TRUE (saveScreenshot (receive, "norvane-bot-receive-mode.png").existsAsFile());

    // The tabs swapped their looks: the Send tab's area differs between the two pictures.
    const auto tab = rig.dialog->btnTabSend->getBounds();
    EXPECT_GT (shareOfColour (send, tab.reduced (8, 2), juce::Colour (0xffd2d2d2)), 0.4);
    EXPECT_LT (shareOfColour (receive, tab.reduced (8, 2), juce::Colour (0xffd2d2d2)), 0.1);
}

TEST (NorvaneBotDialogGui, theVersionLabelOpensTheReleaseNotesBesideTheUtility)
{
    UtilityWindowRig rig;
    ASSERT_EQ (UtilityWindowRig::findNotesWindow(), nullptr);

    rig.host.clickOn (*rig.dialog->btnCopyright);
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return UtilityWindowRig::findNotesWindow() != nullptr; },
                                      30000));

    auto* notes = UtilityWindowRig::findNotesWindow();
    ASSERT_NE (rig.dialog->releaseNotesEditor, nullptr);
    EXPECT_TRUE (rig.dialog->releaseNotesEditor->isReadOnly());
    EXPECT_TRUE (rig.dialog->releaseNotesEditor->isMultiLine());
    EXPECT_TRUE (rig.dialog->releaseNotesEditor->getText().startsWith ("Norvane-Bot Release Notes"));
    EXPECT_EQ (rig.dialog->releaseNotesEditor->getWidth(), 800);
    EXPECT_EQ (rig.dialog->releaseNotesEditor->getHeight(), 500);
    EXPECT_TRUE (rig.dialog->isShowing());
    saveScreenshot (notes->createComponentSnapshot (notes->getLocalBounds()), "norvane-bot-release-notes.png");

    // Closed and opened again: a new window around the same notes.
    auto* editor = rig.dialog->releaseNotesEditor.get();
    notes->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return UtilityWindowRig::findNotesWindow() == nullptr; },
                                      30000));

    rig.dialog->showReleaseNotes();
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return UtilityWindowRig::findNotesWindow() != nullptr; },
                                      30000));
    EXPECT_EQ (rig.dialog->releaseNotesEditor.get(), editor);
    EXPECT_TRUE (rig.dialog->releaseNotesEditor->isShowing());

    UtilityWindowRig::findNotesWindow()->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return UtilityWindowRig::findNotesWindow() == nullptr; },
                                      30000));
}

TEST (NorvaneBotDialogGui, theHelpLinksShowTheirLettersWhole)
{
    UtilityWindowRig rig;
    rig.showTab (true);
    const auto picture = rig.snapshot();

    // The lowest row of each link's own blue, from the top of its button.
    const auto lowestInkRow = [&picture] (const juce::Component& link)
    {
        const auto area = link.getBounds().getIntersection (picture.getBounds());
        int lowest = -1;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto pixel = picture.getPixelAt (x, y); pixel.getBlue() > pixel.getRed() + 60 && pixel.getBlue() > 120)
                    lowest = y - link.getY();

        return lowest;
    };

    const auto& d = *rig.dialog;
    ASSERT_TRUE (d.btnManual != nullptr && d.btnVideo != nullptr && d.btnForum != nullptr && d.btnSupport != nullptr);

    // "Owner's Manual" and "Video Tutorials" stand on their baseline; the "y" of "Player Forum" and
    // the "p" of "Contact Support" reach well below it.
    const auto baseline = juce::jmax (lowestInkRow (*d.btnManual), lowestInkRow (*d.btnVideo));
    ASSERT_GT (baseline, 0);

    for (const auto* link : { d.btnForum.get(), d.btnSupport.get() })
    {
        EXPECT_GE (lowestInkRow (*link), baseline + 2) << link->getName() << " " << link->getBounds().toString();
    }

    saveScreenshot (picture.getClippedImage ({ 0, 70, 210, 140 }), "norvane-bot-help-balloon.png");
}
