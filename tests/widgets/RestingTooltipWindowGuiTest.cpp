/*
 * Checks when a tooltip window appears, changes and goes as the pointer moves over buttons in a
 * real desktop window. The fixture brings the host to the front and lets the tooltip watch the
 * open windows; each test then moves the pointer through the host. Showing and hiding depend on
 * timers and messages, so the tests pump the message loop until the expected state or a limit of
 * 30 seconds. Where nothing should happen they drain the queue and ask isWaiting, which tells a
 * pending tip from none at all.
 */
#include "widgets/RestingTooltipWindow.h"

#include "WidgetTestHost.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    /** Two buttons with tips and one without, in a real window, and a tooltip watching it. */
    class RestingTooltipWindowGui : public testing::Test
    {
    protected:
        RestingTooltipWindowGui() : tooltip (60)
        {
            first.setTooltip ("Save the preset");
            second.setTooltip ("Undo the last edit");
            first.setBounds (20, 20, 120, 40);
            second.setBounds (160, 20, 120, 40);
            plain.setBounds (300, 20, 120, 40);
            host.addAndMakeVisible (first);
            host.addAndMakeVisible (second);
            host.addAndMakeVisible (plain);

            // Tips show only while the editor is the application in front, as the framework's do.
            host.toFront (true);
            // The outcome is not asserted here because the fatal googletest assertions cannot be
            // used in a constructor. The first test checks the foreground state itself.
            runMessageLoopUntil ([]
                                 { return juce::Process::isForegroundProcess(); },
                                 30000);
            // This comes after the host is on the desktop, because the call picks up the windows
            // that exist at that moment.
            tooltip.watchDesktopWindows();
        }

        // The text is compared as well as the visibility, so a wait does not end early on a window
        // that still shows the tip of the previous button.
        bool tipShows (const juce::String& tip) const { return tooltip.isVisible() && tooltip.getTipShowing() == tip; }

        // Members are destroyed in reverse order, so the tooltip goes first, while the buttons and
        // the window it watches still exist.
        WidgetTestHost host;
        juce::TextButton first { "Save" }, second { "Undo" }, plain { "Plain" };
        RestingTooltipWindow tooltip;
    };
} // namespace

TEST_F (RestingTooltipWindowGui, aTipShowsOnceThePointerRestsAndGoesWhenThePointerLeaves)
{
    // Stopping here gives a clear cause at once, instead of a wait of 30 seconds for a tip that
    // cannot show in the background.
    ASSERT_TRUE (juce::Process::isForegroundProcess());
    EXPECT_TRUE (tooltip.isWatching (host));

    host.moveTo (host.centreOf (first));
    EXPECT_FALSE (tooltip.isVisible()) << "not before the delay";
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset"); },
                                      30000));
    EXPECT_TRUE (tooltip.isOnDesktop());
    // The tooltip is a desktop window of its own, so the button's centre is converted to screen
    // coordinates. The margin of 40 allows for a tip placed beside the pointer and not under it.
    EXPECT_TRUE (tooltip.getScreenBounds().expanded (40).contains (host.localPointToGlobal (host.centreOf (first)).roundToInt()))
        << "near the pointer";

    juce::Image picture (juce::Image::ARGB, tooltip.getWidth() + 20, tooltip.getHeight() + 20, true);
    {
        // The inner block ends the Graphics object before the picture is saved, so the drawing is
        // finished by then.
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::darkgrey);
        g.drawImageAt (paintedImageOf (tooltip), 10, 10);
    }
    EXPECT_TRUE (saveScreenshot (picture, "resting-tooltip.png").existsAsFile());

    // Onto a component without a tip, then out of the window: the tip goes.
    host.moveTo (host.centreOf (plain));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! tooltip.isVisible(); },
                                      30000));
    host.moveTo (host.centreOf (second));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Undo the last edit"); },
                                      30000));
    host.moveTo ({ -20.0f, -20.0f });
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! tooltip.isVisible(); },
                                      30000));
    EXPECT_TRUE (tooltip.getTipShowing().isEmpty());
    // A hidden tip must also leave the desktop; being invisible is not enough.
    EXPECT_FALSE (tooltip.isOnDesktop());
}

TEST_F (RestingTooltipWindowGui, aClickPutsTheTipAwayUntilThePointerMovesAgain)
{
    host.moveTo (host.centreOf (first));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset"); },
                                      30000));

    host.pressOn (first);
    // No message loop is run between the press and this check, so the tip has to go while the
    // press itself is handled.
    EXPECT_FALSE (tooltip.isVisible());
    host.release();
    // Had the release started the delay again, its timer would be running (or done) once the release's messages are in.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (tooltip.isVisible()) << "the pointer has not moved since the click";
    EXPECT_FALSE (tooltip.isWaiting());

    // Three pixels keep the pointer on the same button, so movement alone, without leaving and
    // entering again, must bring the tip back.
    host.moveTo (host.centreOf (first) + juce::Point<float> (3.0f, 0.0f));
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset"); },
                                      30000));
}

TEST_F (RestingTooltipWindowGui, nothingRunsWhileThePointerRestsWithoutATipAndAShownTipGoesWithItsComponent)
{
    host.moveTo (host.centreOf (plain));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (tooltip.isVisible());
    // An invisible tooltip could still have its delay running, so this check is what shows that no
    // timer was started for a button without a tip.
    EXPECT_FALSE (tooltip.isWaiting());

    host.moveTo ({ -20.0f, -20.0f });
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (tooltip.isWaiting());

    // A shown tip is looked at now and then: its text changes, then its component hides.
    host.moveTo (host.centreOf (first));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset"); },
                                      30000));
    // The pointer stays still, so no mouse event announces the new text. The tooltip has to notice
    // it by looking again while it is shown.
    first.setTooltip ("Save the preset as a copy");
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset as a copy"); },
                                      30000));
    // Hiding the button sends no pointer movement from the test either, so the tip must go by the
    // same repeated look.
    first.setVisible (false);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! tooltip.isVisible(); },
                                      30000));
    EXPECT_FALSE (tooltip.isWaiting());
}

TEST_F (RestingTooltipWindowGui, aShownTipFollowsThePointerOntoAnotherAtOnceWhileANewOneWaitsItsDelay)
{
    host.moveTo (host.centreOf (first));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Save the preset"); },
                                      30000));

    // With a delay no test waits out, only a tip that needs none can show.
    tooltip.setMillisecondsBeforeTipAppears (600000);
    // The delay is now ten minutes against a wait of 30 seconds, so a tip that shows in time
    // cannot have gone through the delay.
    host.moveTo (host.centreOf (second));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tipShows ("Undo the last edit"); },
                                      30000));

    host.moveTo ({ -20.0f, -20.0f });
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! tooltip.isVisible(); },
                                      30000));
    // For a while after a tip has gone, the next one may still show at once. That time must run
    // out first, or the tip below would appear without its delay.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! tooltip.wouldFollowOn(); },
                                      30000));

    // The delay is longer than any test runs, so once it runs nothing but the pointer stops it.
    host.moveTo (host.centreOf (first));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (tooltip.isVisible());
    EXPECT_TRUE (tooltip.isWaiting()) << "the delay runs";

    // A small move inside the same button must neither cancel the delay nor show the tip early.
    // The check does not tell whether the delay starts over.
    host.moveTo (host.centreOf (first) + juce::Point<float> (4.0f, 2.0f));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (tooltip.isWaiting());
    EXPECT_FALSE (tooltip.isVisible());

    host.moveTo (host.centreOf (plain));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (tooltip.isWaiting()) << "nothing to wait for over a component without a tip";
}

TEST (RestingTooltipWindow, watchesWindowsMadeLaterAndLetsGoOfThemWhenItGoes)
{
    WidgetTestHost firstWindow;
    auto tooltip = std::make_unique<RestingTooltipWindow> (60);
    // The constructor already attaches to windows that are open, so no call to watchDesktopWindows
    // is needed for this one.
    EXPECT_TRUE (tooltip->isWatching (firstWindow));

    auto later = std::make_unique<WidgetTestHost>();
    // A window opened later is not noticed by itself; it is watched only after the next call to
    // watchDesktopWindows.
    EXPECT_FALSE (tooltip->isWatching (*later));
    tooltip->watchDesktopWindows();
    EXPECT_TRUE (tooltip->isWatching (*later));
    EXPECT_FALSE (tooltip->isWatching (*tooltip));

    // A window that goes first, then the tooltip: events on the window left reach nobody's tooltip.
    later.reset();
    // The second call has to cope with a watched window that no longer exists and with one it is
    // already watching.
    tooltip->watchDesktopWindows();
    tooltip.reset();
    // If the destroyed tooltip were still registered with this window, the move would call into
    // freed memory. Getting through it and draining the queue is the real check.
    firstWindow.moveTo ({ 100.0f, 100.0f });
    EXPECT_TRUE (drainMessageQueue());
}
