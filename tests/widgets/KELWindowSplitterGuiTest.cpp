/*
 * Drives a window splitter through placing, dragging, double clicks, disabling and painting.
 * Pointer feeds mouse events into the host window's peer, the splitter moves itself inside its
 * window rectangle, and SplitterRecorder notes the change type and position when a change message
 * arrives. Change messages are asynchronous, so a test must call deliver before it reads the
 * recorded codes. Expected positions come from the free length, which is the area's length less
 * the splitter's own.
 */
#include "widgets/KELWindowSplitter.h"

#include "WidgetTestHost.h"
#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WindowSplitterBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using Codes = std::vector<int32_t>;

    /** Records the change code each change message carries, as the owning window reads it. */
    class SplitterRecorder : public juce::ChangeListener
    {
    public:
        // The recorder keeps a reference and unregisters in its destructor, so the splitter must
        // outlive it. The tests ensure this by declaring the recorder after the splitter.
        explicit SplitterRecorder (KELWindowSplitter& splitterToWatch)
            : splitter (splitterToWatch) { splitter.addChangeListener (this); }
        ~SplitterRecorder() override { splitter.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Type and position are read when the message is delivered, not when the change
            // happened. Changes made before a delivery can merge into one callback, which is why
            // the drag tests look at the last code and not at a full list.
            codes.push_back (splitter.getChangeType());
            positions.push_back (splitter.getPosition());
        }

        void deliver() { drainMessageQueue(); }

        Codes codes;
        std::vector<juce::Point<int>> positions;

    private:
        KELWindowSplitter& splitter;
    };

    /**
        Drives the pointer over a host window through its peer, with held buttons for drags and
        with click times close enough for a double click (the host's own helpers keep clicks
        apart and cannot drag).
    */
    class Pointer
    {
    public:
        explicit Pointer (WidgetTestHost& hostToDrive)
            : host (hostToDrive) {}

        // The gap of 1000 milliseconds keeps this event apart from any click before it.
        void moveTo (juce::Point<float> position) { send (position, {}, 1000); }
        void press (juce::Point<float> position)
        {
            // A move without buttons comes first, so the pointer is already over its target when
            // the button goes down, and the long gap stops the press from pairing with an earlier
            // click.
            send (position, {}, 1000);
            send (position, left, 10);
        }
        void dragTo (juce::Point<float> position) { send (position, left, 10); }
        // The release is sent at the last position, so letting go does not add a movement of its
        // own.
        void release() { send (last, {}, 10); }

        void doubleClick (juce::Point<float> position)
        {
            press (position);
            release();
            // The second press is sent directly because press() would put 1000 milliseconds before
            // it and make two single clicks. Here it follows the first press by 10 + 50 = 60
            // milliseconds.
            send (position, left, 50);
            release();
        }

    private:
        void send (juce::Point<float> position, juce::ModifierKeys buttons, int millisecondsLater)
        {
            // The system pointer is left where it is: moving it would make the X server report a
            // motion with no button held, which the framework takes for a release mid-drag.
            last = position;
            time += millisecondsLater;

            // A host that is not on the desktop has no peer, and then the event is dropped without
            // a failure.
            if (auto* peer = host.getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        }

        const juce::ModifierKeys left{ juce::ModifierKeys::leftButtonModifier };
        WidgetTestHost& host;
        juce::Point<float> last;
        // Well after anything the host has sent, so that times only ever grow.
        juce::int64 time = juce::Time::currentTimeMillis() + 100000000;
    };

    /** A vertical splitter 8 wide and 60 high in the area (100, 20, 208, 60) of the host. */
    std::unique_ptr<KELWindowSplitter> verticalSplitter()
    {
        auto splitter = std::make_unique<KELWindowSplitter>();
        // The free length is 208 - 8 = 200, so x can run from 100 to 300.
        splitter->setWindowRectangle ({ 100, 20, 208, 60 });
        splitter->setBounds (100, 20, 8, 60);
        return splitter;
    }

    juce::Point<float> centreOf (KELWindowSplitter& splitter, WidgetTestHost& host)
    {
        return host.centreOf (splitter);
    }
} // namespace

//==============================================================================
TEST (KELWindowSplitter, aNewSplitterIsVerticalWithTheDefaultLook)
{
    KELWindowSplitter splitter;

    EXPECT_TRUE (splitter.isVertical());
    EXPECT_EQ (splitter.getWindowRectangle(), juce::Rectangle<int>());
    EXPECT_EQ (splitter.getCenterStripeWidth(), 5);
    EXPECT_EQ (splitter.getCenterDotWidth(), 5);
    EXPECT_EQ (splitter.getCenterDotHeight(), 5);
    EXPECT_EQ (splitter.getDefaultPosition(), 0.0);
    EXPECT_EQ (splitter.getBackgroundColour(), juce::Colour (0xff808080));
    EXPECT_EQ (splitter.getStripeColour(), juce::Colour (0xffffffff));
    EXPECT_EQ (splitter.getDotColour(), juce::Colour (0xff808080));
    EXPECT_EQ (splitter.getChangeType(), KELWindowSplitter::noChange);
}

TEST (KELWindowSplitter, placingAtAProportionRoundsToTheNearestPixelAndSendsNothingUnlessAsked)
{
    KELWindowSplitter splitter;
    SplitterRecorder recorder (splitter);
    splitter.setWindowRectangle ({ 100, 30, 508, 90 });
    // The y of 7 lies outside the area, which starts at 30, so finding it unchanged later shows
    // that placing a vertical splitter sets only its x.
    splitter.setBounds (0, 7, 8, 40);
    splitter.setDefaultPosition (0.5);

    struct Case
    {
        double proportion;
        int expectedX;
    };

    // The free length is 500; a proportion outside 0..1 means the default position.
    const Case cases[] = {
        { 0.3, 250 },
        { 0.0, 100 },
        { 1.0, 600 },
        { 0.001, 100 },
        { 0.003, 102 }, // 1.5 rounds to 2 (even)
        { 1.5, 350 },
        { -0.1, 350 },
        { std::nan (""), 350 },
    };

    for (const auto& c : cases)
    {
        // For 0.001 the offset is 0.5, which rounds to the even 0 and leaves x at 100. The
        // proportions 1.5, -0.1 and NaN are replaced by the default 0.5, giving 100 + 250 = 350.
        splitter.setPosition (c.proportion, false);
        EXPECT_EQ (splitter.getBounds(), juce::Rectangle<int> (c.expectedX, 7, 8, 40)) << c.proportion; // y and size unchanged
    }

    // Messages still in the queue would make the empty list meaningless, so they are delivered
    // before the check.
    recorder.deliver();
    EXPECT_TRUE (recorder.codes.empty());
    EXPECT_EQ (splitter.getChangeType(), KELWindowSplitter::noChange);

    // Halves go to the even neighbour: free length 5 at one half is 2.5, free length 7 is 3.5.
    splitter.setWindowRectangle ({ 0, 0, 13, 90 });
    splitter.setPosition (0.5, false);
    EXPECT_EQ (splitter.getX(), 2);
    splitter.setWindowRectangle ({ 0, 0, 15, 90 });
    splitter.setPosition (0.5, false);
    // Together the two cases rule out the simpler roundings: cutting off the fraction would give 3
    // here, and rounding halves up would give 3 above.
    EXPECT_EQ (splitter.getX(), 4);
}

TEST (KELWindowSplitter, aHorizontalSplitterMovesDownAndAnOutOfRangeProportionNotifiesAtTheDefault)
{
    KELWindowSplitter splitter;
    SplitterRecorder recorder (splitter);
    splitter.setVertical (false);
    splitter.setWindowRectangle ({ 9, 162, 1007, 479 });
    splitter.setBounds (9, 162, 1007, 5);
    splitter.setDefaultPosition (0.65);

    // The proportion is out of range, but a notification is asked for, so falling back to the
    // default must still send its message.
    splitter.setPosition (1.5, true);
    EXPECT_EQ (splitter.getBounds(), juce::Rectangle<int> (9, 162 + 308, 1007, 5)); // 0.65 * 474 = 308.1

    recorder.deliver();
    EXPECT_EQ (recorder.codes, (Codes{ KELWindowSplitter::atRest }));
}

TEST (KELWindowSplitter, anAreaNarrowerThanTheSplitterKeepsItAtTheAreasStart)
{
    WidgetTestHost host;
    Pointer pointer (host);
    KELWindowSplitter splitter;
    // The free length is 6 - 10 = -4. Used as it is, it would put the splitter at 96 for a
    // proportion of 1.0, so the area's start has to win over the far limit.
    splitter.setWindowRectangle ({ 100, 20, 6, 60 });
    splitter.setBounds (100, 20, 10, 60);
    host.addAndMakeVisible (splitter);

    for (const auto proportion : { 0.0, 0.5, 1.0 })
    {
        splitter.setPosition (proportion, false);
        EXPECT_EQ (splitter.getX(), 100) << proportion;
    }

    // Dragging either way leaves it where it is.
    pointer.press (centreOf (splitter, host));
    pointer.dragTo (centreOf (splitter, host) + juce::Point<float> (40.0f, 0.0f));
    EXPECT_EQ (splitter.getPosition(), juce::Point<int> (100, 20));
    pointer.dragTo (centreOf (splitter, host) - juce::Point<float> (60.0f, 0.0f));
    EXPECT_EQ (splitter.getPosition(), juce::Point<int> (100, 20));
    pointer.release();

    // The same for a horizontal splitter in a flat area.
    splitter.setVertical (false);
    // The splitter keeps its height of 60, so the free length downwards is 3 - 60 = -57 and the
    // area's y must win in the same way.
    splitter.setWindowRectangle ({ 100, 20, 200, 3 });
    splitter.setPosition (1.0, false);
    EXPECT_EQ (splitter.getY(), 20);
}

TEST (KELWindowSplitter, draggingKeepsTheGrabPointUnderThePointerWithinTheArea)
{
    WidgetTestHost host;
    Pointer pointer (host);
    const auto splitter = verticalSplitter();
    host.addAndMakeVisible (*splitter);
    SplitterRecorder recorder (*splitter);

    // Taken 2 pixels right of its left edge, 10 below its top.
    pointer.press ({ 102.0f, 30.0f });
    EXPECT_TRUE (splitter->isDragging());

    // The grab offset of 2 is taken off the pointer's x: 152 - 2 = 150. The pointer's change in y
    // has no effect on a vertical splitter.
    pointer.dragTo ({ 152.0f, 50.0f });
    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (150, 20, 8, 60)); // y stays at the area's y

    // Beyond the right edge it stops at area x + area width - width.
    pointer.dragTo ({ 450.0f, 200.0f });
    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (300, 20, 8, 60));

    // Beyond the left edge it stops at the area's x.
    pointer.dragTo ({ 20.0f, 10.0f });
    EXPECT_EQ (splitter->getPosition(), juce::Point<int> (100, 20));

    // After running past both ends the splitter must meet the pointer at the original offset, 182
    // - 2 = 180. An offset worked out afresh from a clamped position would have drifted.
    pointer.dragTo ({ 182.0f, 30.0f });
    EXPECT_EQ (splitter->getX(), 180);

    recorder.deliver();
    ASSERT_FALSE (recorder.codes.empty());
    EXPECT_EQ (recorder.codes.back(), KELWindowSplitter::dragging);

    pointer.release();
    EXPECT_FALSE (splitter->isDragging());
    recorder.deliver();
    // Letting go sends a message of its own, so a listener can tell a finished move from one still
    // under way.
    EXPECT_EQ (recorder.codes.back(), KELWindowSplitter::atRest);
    EXPECT_EQ (recorder.positions.back(), juce::Point<int> (180, 20));
}

TEST (KELWindowSplitter, aHorizontalSplitterIsDraggedUpAndDownWithItsXForcedToTheArea)
{
    WidgetTestHost host;
    Pointer pointer (host);
    KELWindowSplitter splitter;
    splitter.setVertical (false);
    splitter.setWindowRectangle ({ 20, 40, 300, 200 });
    // The x starts 5 pixels off the area's x on purpose, so that the drag can be seen to pull it
    // back to 20.
    splitter.setBounds (25, 40, 300, 6);
    host.addAndMakeVisible (splitter);

    pointer.press ({ 100.0f, 42.0f });
    // The press was 2 below the top edge, so the new y is 142 - 2 = 140, and the sideways movement
    // is ignored.
    pointer.dragTo ({ 130.0f, 142.0f });
    EXPECT_EQ (splitter.getBounds(), juce::Rectangle<int> (20, 140, 300, 6));

    pointer.dragTo ({ 130.0f, 310.0f });
    EXPECT_EQ (splitter.getY(), 40 + 200 - 6);
    pointer.release();
}

TEST (KELWindowSplitter, theGrabPointHoldsWhileTheSplitterIsShownScaled)
{
    WidgetTestHost host;
    Pointer pointer (host);
    const auto splitter = verticalSplitter();
    host.addAndMakeVisible (*splitter);
    splitter->setScale (2.0);

    // Shown at twice its size about the host's origin: its left edge is at 200 on screen.
    pointer.press ({ 204.0f, 60.0f });
    // Without the conversion to design pixels the splitter would move by the full 40 and end at
    // 140.
    pointer.dragTo ({ 244.0f, 60.0f }); // 40 screen pixels are 20 design pixels
    EXPECT_EQ (splitter->getX(), 120);
    pointer.release();
}

TEST (KELWindowSplitter, aDoubleClickReturnsToTheDefaultPositionAndReportsRest)
{
    WidgetTestHost host;
    Pointer pointer (host);

    // Built from the skin: a bar 13 wide in a rectangle at x 100 that is 413 wide, default 0.25.
    const auto element = xmlOf ("<Widget windowBounds=\"100,20,413,60\" width=\"13\" height=\"60\" vertical=\"true\" "
                                "defaultPosition=\"0.25\" clrBackground=\"FFd5d5d5\"/>");
    const auto splitter = buildSplitterFromSkin (element.get());
    host.addAndMakeVisible (*splitter);
    // This puts it at 100 + 0.9 * 400 = 460, far from the default, so that the return to 200 is a
    // visible move.
    splitter->setPosition (0.9, false);
    SplitterRecorder recorder (*splitter);

    // The centre is worked out once, after the move, and both clicks land on that same point.
    pointer.doubleClick (centreOf (*splitter, host));
    recorder.deliver();

    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (200, 20, 13, 60)); // 100 + 0.25 * 400
    ASSERT_FALSE (recorder.codes.empty());
    EXPECT_EQ (recorder.codes.back(), KELWindowSplitter::atRest);
    EXPECT_FALSE (splitter->isDragging());
}

TEST (KELWindowSplitter, aDisabledSplitterIgnoresPressesAndShowsNoResizeCursor)
{
    WidgetTestHost host;
    Pointer pointer (host);
    const auto splitter = verticalSplitter();
    host.addAndMakeVisible (*splitter);
    SplitterRecorder recorder (*splitter);

    // The pointer has to be over the splitter before the cursor is checked, because away from it
    // the normal cursor shows, as the end of this test confirms.
    pointer.moveTo (centreOf (*splitter, host));
    EXPECT_TRUE (splitter->getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);

    splitter->setVertical (false);
    EXPECT_TRUE (splitter->getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    splitter->setResizeCursorShown (false);
    EXPECT_TRUE (splitter->getMouseCursor() == juce::MouseCursor::NormalCursor);
    // Both settings are put back so that the normal cursor checked next can only come from the
    // disabled host.
    splitter->setResizeCursorShown (true);
    splitter->setVertical (true);

    // The parent is disabled, not the splitter itself. A JUCE component counts as disabled when
    // its parent is.
    host.setEnabled (false);
    EXPECT_TRUE (splitter->getMouseCursor() == juce::MouseCursor::NormalCursor);

    pointer.press (centreOf (*splitter, host));
    pointer.dragTo (centreOf (*splitter, host) + juce::Point<float> (50.0f, 0.0f));
    pointer.release();
    recorder.deliver();

    EXPECT_EQ (splitter->getX(), 100);
    // The release must stay silent too: a drag that never began may not report that it came to
    // rest.
    EXPECT_TRUE (recorder.codes.empty());

    host.setEnabled (true);
    // The host is enabled again first, so the normal cursor is now due to the pointer's place
    // alone.
    pointer.moveTo ({ 470.0f, 310.0f });
    EXPECT_TRUE (splitter->getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST (KELWindowSplitter, paintsBackgroundStripeAndDot)
{
    KELWindowSplitter splitter;
    splitter.setBounds (0, 0, 21, 60);
    splitter.setColours (juce::Colours::blue, juce::Colours::white, juce::Colours::red);
    splitter.setCenterStripeWidth (6);
    splitter.setCenterDotSize (8, 8);

    auto image = paintedImageOf (splitter);
    EXPECT_EQ (image.getPixelAt (2, 5), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (7, 5), juce::Colours::white); // stripe 10 - 3 = 7 .. 12
    EXPECT_EQ (image.getPixelAt (12, 5), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (13, 5), juce::Colours::blue);
    // The dot is painted over the stripe, since this point lies inside the stripe and would
    // otherwise be white.
    EXPECT_TRUE (isNear (image.getPixelAt (10, 30), juce::Colours::red, 4)); // dot at (6, 26), 8 by 8

    // A horizontal one has its stripe across.
    splitter.setVertical (false);
    splitter.setBounds (0, 0, 60, 21);
    image = paintedImageOf (splitter);
    // The stripe now takes rows 7 to 12 instead of columns, so row 8 is inside it and row 2 is
    // above it.
    EXPECT_EQ (image.getPixelAt (5, 8), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (5, 2), juce::Colours::blue);

    // A stripe at least as wide as the splitter covers it all.
    splitter.setCenterStripeWidth (21);
    // The dot is removed because its red pixels would otherwise break the count of white ones.
    splitter.setCenterDotSize (0, 0);
    image = paintedImageOf (splitter);
    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c)
                            { return c == juce::Colours::white; }),
               60 * 21);
}

TEST (KELWindowSplitter, screenshotOfTheSkinnedSplitters)
{
    WidgetTestHost host;
    ScreenshotSheet sheet;

    const auto librarian = buildSplitterFromSkin (xmlOf ("<Widget width=\"13\" height=\"0\" vertical=\"true\" centerStripeWidth=\"11\" "
                                                         "centerDotWidth=\"6\" centerDotHeight=\"6\" clrBackground=\"FFd5d5d5\" "
                                                         "clrCenterStripe=\"FFFFFFFF\" clrCenterDot=\"FFd5d5d5\" defaultPosition=\"0.28\"/>")
                                                      .get());
    // The element gives a height of 0, so the splitter needs a size before there is anything to
    // paint.
    librarian->setSize (13, 120);
    sheet.add ("librarian, vertical", paintedImageOf (*librarian));

    const auto exchange = buildSplitterFromSkin (xmlOf ("<Widget windowBounds=\"9,162,1007,479\" width=\"200\" height=\"9\" vertical=\"false\" "
                                                        "centerStripeWidth=\"3\" centerDotWidth=\"8\" centerDotHeight=\"8\" "
                                                        "clrBackground=\"ff22313a\" clrCenterStripe=\"ff00ccff\" clrCenterDot=\"ffffbc00\" "
                                                        "defaultPosition=\"0.65\"/>")
                                                     .get());
    // This element gives both a width and a height, so the splitter is painted at the size it was
    // built with.
    sheet.add ("exchange, horizontal", paintedImageOf (*exchange));

    KELWindowSplitter plain;
    plain.setSize (15, 120);
    sheet.add ("defaults", paintedImageOf (plain));

    // Only the existence of the file is tested; the looks are left for a person to judge.
    EXPECT_TRUE (sheet.save ("KELWindowSplitter-looks.png").existsAsFile());
}
