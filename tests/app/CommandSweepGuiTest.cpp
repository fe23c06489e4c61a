#include "app/CommandTestSupport.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingLauncher.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    /** The command target over the fakes, with a manager window and a launcher that starts nothing. */
    class CommandSweep : public CommandTargetFixture
    {
    protected:
        CommandSweep()
        {
            target.setPageActions (&pages);
            target.setManagerWindow (&window);
        }

        ~CommandSweep() override
        {
            if (auto* notes = target.getReleaseNotesWindow())
                delete notes;
        }

        void perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target.perform (info);
        }

        FakeManagerWindow window;
        RecordingLauncher launcher;
        DesktopLauncher::ScopedReplacement launcherReplacement { launcher };
        CorvaCommandTarget target { fakeServices() };
    };

} // namespace

TEST_F (CommandSweep, everyCommandActsOrSaysWhyAndNoneOnlySaysComingSoon)
{
    juce::Array<juce::CommandID> ids;
    target.getAllCommands (ids);
    ids.addArray ({ 2304, 2544 }); // no menu entry, invoked by the editor itself
    std::set<int> comingSoon;

    for (auto id : ids)
    {
        SCOPED_TRACE (id);
        dialogs.messageBoxes.clear();
        perform (id);

        for (const auto& box : dialogs.messageBoxes)
        {
            EXPECT_TRUE (box.title.isNotEmpty() && box.text.isNotEmpty()) << "a box that says why";

            if (box.text == "Coming soon.")
                comingSoon.insert (id);
        }
    }

    juce::String listed;

    for (auto id : comingSoon)
        listed << id << " ";

    // A window this version lacks says so by name ("... is not available in this version of Ostra-Edit.").
    EXPECT_TRUE (comingSoon.empty()) << listed;
}

TEST_F (CommandSweep, theReleaseNotesOpenInOneWindowThatKeepsItsText)
{
    perform (2302);
    auto* notes = target.getReleaseNotesWindow();
    ASSERT_NE (notes, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([notes]
                                      { return notes->isShowing(); },
                                      30000));
    EXPECT_EQ (notes->getName(), "Release Notes");
    EXPECT_EQ (notes->getContentComponent(), target.getReleaseNotesView());

    auto* text = target.getReleaseNotesText();
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->getText().startsWith ("Ostra-Edit ")) << text->getText().substring (0, 80);
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_EQ (text->getWidth(), 800);
    EXPECT_EQ (text->getHeight(), 500);

    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (saveScreenshot (notes->createComponentSnapshot (notes->getLocalBounds()), "release-notes.png").existsAsFile());

    // A second request brings the same window forward; the player's scrolling and the text stay.
    text->setText ("kept", false);
    perform (2302);
    EXPECT_EQ (target.getReleaseNotesWindow(), notes);
    EXPECT_EQ (target.getReleaseNotesText(), text);
    EXPECT_EQ (text->getText(), "kept");

    // Closed and opened again: a new window around the same view and text.
    delete notes;
    ASSERT_EQ (target.getReleaseNotesWindow(), nullptr);
    perform (2302);
    ASSERT_NE (target.getReleaseNotesWindow(), nullptr);
    EXPECT_EQ (target.getReleaseNotesText(), text);
    EXPECT_EQ (text->getText(), "kept");
}
