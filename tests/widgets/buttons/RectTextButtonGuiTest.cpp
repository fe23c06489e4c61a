/*
 * Paints RectTextButton into images and reads the pixels back, to check which shapes, label and
 * images the button picks for its mouse and toggle state and how they are drawn. The tests put
 * flat colours into the button's slots, drive the mouse through WidgetTestHost where a state needs
 * it, then compare single pixels, pixel counts or inked rows. An image shows the state at the
 * moment it is taken, so the mouse has to be moved or pressed first. Two helper classes separate
 * asking for a repaint from the paint that follows. The screenshot test checks only that its sheet
 * was written.
 */
#include "widgets/buttons/RectTextButton.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

#include <gtest/gtest.h>

namespace
{
    using Slot = RectTextButton::Slot;
    using Part = RectTextButton::Part;

    // By default the shape covers the full 100 by 40 that the test buttons measure, so the pixel
    // read by shapeColourOf lies inside it. Fields not set here keep the defaults of
    // RectTextButton::Shape.
    RectTextButton::Shape filled (juce::Colour colour, bool hoverVariant = false, juce::Rectangle<float> area = { 0.0f, 0.0f, 100.0f, 40.0f })
    {
        RectTextButton::Shape shape;
        shape.rectangle = area;
        shape.colour = colour;
        shape.hoverVariant = hoverVariant;
        return shape;
    }

    // The rectangle starts at the button's origin and only its height can be chosen, because the
    // number of text lines depends on it. A test that needs another font size overwrites the 24,
    // as the line-fitting test does with 12.
    RectTextButton::Label labelled (const juce::String& text, juce::Colour colour, float height = 40.0f)
    {
        RectTextButton::Label label;
        label.text = text;
        label.colour = colour;
        label.fontHeight = 24.0f;
        label.rectangle = { 0.0f, 0.0f, 100.0f, height };
        return label;
    }

    /** The colour at the top-left corner of the button, where the test shapes lie and no text reaches. */
    juce::Colour shapeColourOf (RectTextButton& button)
    {
        return paintedImageOf (button).getPixelAt (2, 2);
    }

    // The tolerance of 40 lets slightly blended pixels count, while the white, red and blue that
    // meet in one test are still far enough apart not to be confused.
    int pixelsNear (const juce::Image& image, juce::Colour colour)
    {
        return countPixels (image, image.getBounds(), [colour] (juce::Colour c)
                            { return isNear (c, colour, 40); });
    }

    /** Pixels of a red shadow, however faint the blur has left them. */
    int reddishPixels (const juce::Image& image)
    {
        // Alpha and hue are tested separately. Blur lowers the alpha, but getPixelAt returns the
        // colour with the alpha divided out, so a faint red still has a red value near 255. White
        // text fails on its green. The floor of 20 drops pixels so thin that their colour is too
        // coarse to judge.
        return countPixels (image, image.getBounds(), [] (juce::Colour c)
                            { return c.getAlpha() > 20 && c.getRed() > 200 && c.getGreen() < 80; });
    }

    /** The first and last rows that hold any ink. */
    juce::Range<int> inkRows (const juce::Image& image)
    {
        // Here -1 means that no inked row has been found yet, which cannot be mistaken for a row
        // because those start at 0.
        int first = -1, last = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            if (maxAlpha (image, { 0, y, image.getWidth(), 1 }) > 0)
            {
                // The first row is set once while the last keeps moving, so blank rows between two
                // lines of text stay inside the range.
                if (first < 0)
                    first = y;

                last = y;
            }

        // A juce::Range leaves out its end, hence the added 1: ink in rows 5 to 16 gives the range
        // 5 to 17 with a length of 12. A blank image gives an empty range.
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    /** A button that counts its paints, to see whether a change asked for one. */
    class CountingButton : public RectTextButton
    {
    public:
        CountingButton()
            : RectTextButton ("counting") {}

        // A test notes this value before a change and waits until it is exceeded, so it is never
        // reset.
        int paints = 0;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override
        {
            ++paints;
            RectTextButton::paintButton (g, highlighted, down);
        }
    };

    /**
        Counts the repaints a component asks for, as they reach the framework, and paints it as
        usual: what a change asked for, whenever the window gets round to painting.
    */
    class RepaintRequests : public juce::CachedComponentImage
    {
    public:
        // Only a reference is kept, so the component has to live as long as this object. That
        // holds when the component owns it through setCachedComponentImage.
        explicit RepaintRequests (juce::Component& componentToWatch)
            : component (componentToWatch) {}

        // Once a cached image is installed, JUCE calls this instead of painting the component
        // itself, so without this call the button would stay blank and its paint count would not
        // rise. Passing false keeps the component's own alpha in force.
        void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
        // Returning true lets JUCE pass the request on towards the window. False would end it
        // here, and the repaint test would wait in vain for a paint. The count is at least 1 after
        // the increment, so the comparison yields true.
        bool invalidateAll() override { return ++count > 0; }
        // A request for part of the component counts as one, whatever the size of its area.
        bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
        void releaseResources() override {}

        int count = 0;

    private:
        juce::Component& component;
    };
} // namespace

//==============================================================================
TEST (RectTextButton, shapesGoToTheAppearanceOfTheirStateAndOtherStatesAreIgnored)
{
    RectTextButton button ("b");

    struct Case
    {
        int32_t state;
        bool hover;
        std::optional<Slot> expected;
    };

    // State 1 leads to the same slot with or without the hover flag, because over has no hover
    // variant. States outside 0 to 2 lead to no slot.
    const Case cases[] = {
        { 0, false, Slot::normal },
        { 0, true, Slot::normalHover },
        { 1, false, Slot::over },
        { 1, true, Slot::over },
        { 2, false, Slot::pressed },
        { 2, true, Slot::pressedHover },
        { 3, false, std::nullopt },
        { -1, true, std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (RectTextButton::slotForState (c.state, c.hover), c.expected) << c.state << c.hover;
        // This also runs for the states 3 and -1, which addShape has to drop. The counts below
        // would reveal a shape that was filed somewhere regardless.
        button.addShape (c.state, filled (juce::Colours::red, c.hover));
    }

    // In slot order: normal, normalHover, over, pressed, pressedHover. Of the eight shapes six are
    // kept, and over holds two because both rows with state 1 end there.
    const size_t expectedCounts[] = { 1, 1, 2, 1, 1 };

    for (int slot = 0; slot < Slot::numSlots; ++slot)
        EXPECT_EQ (button.getAppearance ((Slot) slot).shapes.size(), expectedCounts[slot]) << slot;
}

TEST (RectTextButton, theAppearanceIsChosenPerPartFromStateAndToggleState)
{
    RectTextButton button ("b");
    // Each part goes into a different slot, so that one state can give three different answers.
    // When the toggle is on and hovered, the image is found in pressedHover, the shape in over,
    // and the label in neither, so it falls back to pressed.
    button.setLabel (Slot::normalHover, labelled ("hover", juce::Colours::white));
    button.addShape (1, filled (juce::Colours::green));
    button.addImage (Slot::pressedHover, std::make_unique<juce::DrawableRectangle>(), { 0.0f, 0.0f, 4.0f, 4.0f }, 1.0f);

    struct Case
    {
        bool toggleable, on, isOver, isDown;
        Slot shapes, label, images;
    };

    // Without toggling, a slot is chosen even if it holds nothing for that part: the label row
    // expects over although only normalHover has a label. For a toggle that is off, holding the
    // mouse down gives the same slots as hovering.
    const Case cases[] = {
        // Not toggleable: the state alone.
        { false, false, false, false, Slot::normal, Slot::normal, Slot::normal },
        { false, false, true, false, Slot::over, Slot::over, Slot::over },
        { false, false, true, true, Slot::pressed, Slot::pressed, Slot::pressed },
        // Toggleable and off: the hover appearance where it has the part, else over where that has it, else normal.
        { true, false, false, false, Slot::normal, Slot::normal, Slot::normal },
        { true, false, true, false, Slot::over, Slot::normalHover, Slot::normal },
        { true, false, true, true, Slot::over, Slot::normalHover, Slot::normal },
        // Toggleable and on: likewise from pressed.
        { true, true, false, false, Slot::pressed, Slot::pressed, Slot::pressed },
        { true, true, true, false, Slot::over, Slot::pressed, Slot::pressedHover },
    };

    for (const auto& c : cases)
    {
        button.setToggleable (c.toggleable);
        button.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (button.chooseSlot (Part::shapes, c.isOver, c.isDown), c.shapes);
        EXPECT_EQ (button.chooseSlot (Part::label, c.isOver, c.isDown), c.label);
        EXPECT_EQ (button.chooseSlot (Part::images, c.isOver, c.isDown), c.images);
    }
}

TEST (RectTextButton, aPushButtonWithShapesOnlyInNormalDrawsNothingUnderTheMouseOrPressed)
{
    WidgetTestHost host;
    RectTextButton button ("push");
    button.setBounds (20, 20, 100, 40);
    // Only state 0 gets a shape. As the button is no toggle, chooseSlot names over and then
    // pressed without falling back to normal, which is why the image is blank in both.
    button.addShape (0, filled (juce::Colours::red));
    host.addAndMakeVisible (button);

    EXPECT_EQ (shapeColourOf (button), juce::Colours::red);

    host.moveTo (host.centreOf (button));
    // Stops the test if the mouse did not reach the button, since the pixel check after it would
    // then say nothing about hovering.
    ASSERT_TRUE (button.isOver());
    EXPECT_EQ (maxAlpha (paintedImageOf (button), button.getLocalBounds()), 0);

    host.pressOn (button);
    ASSERT_TRUE (button.isDown());
    EXPECT_EQ (maxAlpha (paintedImageOf (button), button.getLocalBounds()), 0);
    // Ends the press that pressOn began, so the button is not destroyed while it is held down.
    host.release();
}

TEST (RectTextButton, aToggleShowsOverShapesWhenHoveredAndPressedShapesWhenOn)
{
    WidgetTestHost host;
    RectTextButton button ("toggle");
    button.setBounds (20, 20, 100, 40);
    // JUCE treats a button whose clicks flip its state as toggleable, so no call to setToggleable
    // is needed for the toggle rules to apply.
    button.setClickingTogglesState (true);
    button.addShape (0, filled (juce::Colours::red));
    button.addShape (1, filled (juce::Colours::lime));
    button.addShape (2, filled (juce::Colours::blue));
    host.addAndMakeVisible (button);

    int clicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };

    // Off and hovered: normalHover has no shapes, so the lime of over is chosen before the red of
    // normal.
    host.moveTo (host.centreOf (button));
    EXPECT_EQ (shapeColourOf (button), juce::Colours::lime);

    host.clickOn (button);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (shapeColourOf (button), juce::Colours::lime); // on, but hovered

    // The button spans 20 to 120 across and 20 to 60 down, so this point is outside it and ends
    // the hover. While the mouse stayed, over would keep hiding the blue of the on state.
    host.moveTo ({ 400.0f, 300.0f });
    EXPECT_EQ (shapeColourOf (button), juce::Colours::blue);

    host.clickOn (button);
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (button.getToggleState());
    host.moveTo ({ 400.0f, 300.0f });
    EXPECT_EQ (shapeColourOf (button), juce::Colours::red);
}

TEST (RectTextButton, aToggleThatIsOnWithoutHoverOrOverShapesShowsItsPressedShapesWhenHovered)
{
    WidgetTestHost host;
    RectTextButton button ("toggle");
    button.setBounds (20, 20, 100, 40);
    button.setClickingTogglesState (true);
    button.addShape (0, filled (juce::Colours::red));
    button.addShape (2, filled (juce::Colours::blue));
    // Turned on without a click, so the toggle is already on when the mouse first arrives.
    button.setToggleState (true, juce::dontSendNotification);
    host.addAndMakeVisible (button);

    // Neither pressedHover nor over has a shape here, so the search ends at pressed, which is
    // blue.
    host.moveTo (host.centreOf (button));
    ASSERT_TRUE (button.isOver());
    EXPECT_EQ (shapeColourOf (button), juce::Colours::blue);

    // A hover shape of the on state wins once there is one.
    button.addShape (2, filled (juce::Colours::yellow, true));
    // The mouse has not moved. The same hover now finds a shape in pressedHover, which is asked
    // before over and pressed.
    EXPECT_EQ (shapeColourOf (button), juce::Colours::yellow);
}

TEST (RectTextButton, eachShapeTypeDrawsItsFigureAndAShapeWithoutColourIsSkipped)
{
    // Used only after the loop, for the shape without colour.
    RectTextButton button ("shapes");
    button.setBounds (0, 0, 100, 40);
    // Spans 10 to 90 across and 10 to 30 down, leaving a bare border of the button where a pixel
    // can be checked for being empty.
    const juce::Rectangle<float> area (10.0f, 10.0f, 80.0f, 20.0f);

    struct Case
    {
        int32_t type;
        // The first pixel must be drawn and the second must be clear. A negative x in the first
        // means that no drawn pixel is expected.
        juce::Point<int> inked, empty;
    };

    // The pixels are chosen to tell the figures apart. An outline inks the left edge at (10, 20)
    // and leaves the centre (50, 20) clear, while a fill inks the centre.
    const Case cases[] = {
        { RectTextButton::filledRectangle, { 50, 20 }, { 5, 20 } },
        { RectTextButton::outlinedRectangle, { 10, 20 }, { 50, 20 } },
        { RectTextButton::cornerPathRectangle, { 89, 10 }, { 10, 10 } }, // only the top-left corner is rounded
        { RectTextButton::filledEllipse, { 50, 20 }, { 11, 11 } },
        { RectTextButton::outlinedEllipse, { 10, 20 }, { 50, 20 } },
        { RectTextButton::filledTriangle, { 86, 11 }, { 12, 28 } }, // top-right inked, bottom-left empty
        { RectTextButton::strokedPath, { 50, 20 }, { 50, 14 } },
        { 9, { -1, -1 }, { 50, 20 } }, // no such type: nothing
    };

    for (const auto& c : cases)
    {
        // A new button for each case, because addShape adds to the shapes already there and
        // earlier figures would show through.
        RectTextButton one ("one");
        one.setBounds (0, 0, 100, 40);

        auto shape = filled (juce::Colours::red, false, area);
        // The settings below are the same for each case, so the type alone decides which figure
        // appears.
        shape.type = c.type;
        shape.lineThickness = 2.0f;
        shape.cornerSizeX = shape.cornerSizeY = 8.0f;
        shape.roundTopLeft = true;
        shape.path.startNewSubPath (0.0f, 0.0f);
        shape.path.lineTo (80.0f, 0.0f);
        // Moves the line from (0, 0)-(80, 0) to (10, 20)-(90, 20). At a thickness of 2 it covers
        // 19 to 21 down, so (50, 20) is inked and (50, 14) is clear.
        shape.pathTransform = juce::AffineTransform::translation (10.0f, 20.0f);
        one.addShape (0, shape);

        const auto image = paintedImageOf (one);

        if (c.inked.x >= 0)
        {
            // The limit is well below 255 because anti-aliasing may cover an edge pixel only in
            // part.
            EXPECT_GT (image.getPixelAt (c.inked.x, c.inked.y).getAlpha(), 100) << c.type;
        }

        EXPECT_EQ (image.getPixelAt (c.empty.x, c.empty.y).getAlpha(), 0) << c.type;
    }

    // Colour 0 is not drawn, whatever the gradient.
    auto invisible = filled (juce::Colour(), false, area);
    invisible.gradient = true;
    // Red ends would be plain to see if the gradient were drawn, so a blank image shows that the
    // fill colour alone decides whether the shape is skipped.
    invisible.gradientStartColour = juce::Colours::red;
    invisible.gradientEndColour = juce::Colours::red;
    button.addShape (0, invisible);
    EXPECT_EQ (maxAlpha (paintedImageOf (button), button.getLocalBounds()), 0);
}

TEST (RectTextButton, aGradientsColoursTakeTheShapesOpacity)
{
    RectTextButton button ("gradient");
    button.setBounds (0, 0, 100, 40);

    // The fill colour must differ from 0 or the shape would be skipped, even though the gradient
    // supplies the colours.
    auto shape = filled (juce::Colours::black);
    shape.gradient = true;
    shape.gradientStart = { 0.0f, 0.0f };
    shape.gradientStartColour = juce::Colours::white;
    shape.gradientEnd = { 100.0f, 0.0f };
    shape.gradientEndColour = juce::Colours::white.withAlpha ((juce::uint8) 128);
    // The opacity multiplies the alpha of both ends: 255 * 0.5 gives about 128 on the left and 128
    // * 0.5 gives 64 on the right.
    shape.opacity = 0.5f;
    button.addShape (0, shape);

    const auto image = paintedImageOf (button);
    // Pixels 0 and 99 lie just inside the ends of the gradient. The tolerance of 2 absorbs that
    // small distance and the rounding.
    EXPECT_NEAR (image.getPixelAt (0, 20).getAlpha(), 128, 2);
    EXPECT_NEAR (image.getPixelAt (99, 20).getAlpha(), 64, 2);

    // A solid fill takes it too.
    RectTextButton solid ("solid");
    solid.setBounds (0, 0, 100, 40);
    auto plain = filled (juce::Colours::white);
    plain.opacity = 0.5f;
    solid.addShape (0, plain);
    EXPECT_NEAR (paintedImageOf (solid).getPixelAt (50, 20).getAlpha(), 128, 2);
}

TEST (RectTextButton, aLabelIsFittedIntoAsManyLinesAsItsHeightHoldsAndAtLeastOne)
{
    // The text has to be wider than the label at font height 12. If it fitted on one line, a
    // taller label would not gain any rows.
    const juce::String text = "Several words that never fit on one line";

    // Each call paints a new button that is 60 high, so that even the tallest label is not cut off
    // at its lower edge.
    const auto rowsFor = [&text] (float labelHeight)
    {
        RectTextButton button ("lines");
        button.setBounds (0, 0, 100, 60);
        auto label = labelled (text, juce::Colours::white, labelHeight);
        label.fontHeight = 12.0f;
        button.setLabel (Slot::normal, label);
        return inkRows (paintedImageOf (button));
    };

    // 20 high: the text area is 18, one line of 12.
    const auto oneLine = rowsFor (20.0f);
    EXPECT_GT (oneLine.getLength(), 0);
    // One row more than the font height leaves room for anti-aliased edges, while a second line
    // would go well past it.
    EXPECT_LE (oneLine.getLength(), 13);

    // 60 high: the text area is 58, four lines.
    EXPECT_GT (rowsFor (60.0f).getLength(), 26);

    // Too small for the margins: nothing is drawn and nothing breaks.
    EXPECT_TRUE (rowsFor (2.0f).isEmpty());
}

TEST (RectTextButton, aDisabledButtonDrawsItsLabelAtHalfItsAlphaAndFadesAsAWhole)
{
    WidgetTestHost host;
    RectTextButton button ("fading");
    button.setBounds (20, 20, 100, 40);
    // The button has no shapes, so the highest alpha in the image comes from the text alone.
    button.setLabel (Slot::normal, labelled ("HH", juce::Colours::white));
    host.addAndMakeVisible (button);

    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
    // The starting value for the sum further down: some pixel of the letters has to be fully
    // covered, or 255 would not be reached.
    EXPECT_EQ (maxAlpha (paintedImageOf (button), button.getLocalBounds()), 255);

    // Disabling a parent disables the button too.
    host.setEnabled (false);
    // Read straight after setEnabled without running the message loop, so the fade has to be in
    // place once that call returns.
    EXPECT_FLOAT_EQ (button.getAlpha(), 0.6f);

    // The label at half its alpha, the whole at 0.6: 255 * 0.5 * 0.6.
    EXPECT_NEAR (maxAlpha (paintedImageOf (button), button.getLocalBounds()), 77, 3);

    host.setEnabled (true);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
}

TEST (RectTextButton, theMasterLabelIsDrawnOverEveryStateAndNamesTheButton)
{
    WidgetTestHost host;
    RectTextButton button ("master");
    button.setBounds (20, 20, 100, 40);
    button.addShape (0, filled (juce::Colours::blue));
    // Over gets the same blue but no label, so any red seen under the mouse can come only from the
    // master label.
    button.addShape (1, filled (juce::Colours::blue));
    button.setLabel (Slot::normal, labelled ("Normal", juce::Colours::white));
    host.addAndMakeVisible (button);

    // The image is dropped; what counts is the name and title the button has after a paint. It was
    // constructed as "master", so the label's text has to replace that name.
    paintedImageOf (button);
    // The qualified call reads the name held by juce::Component itself, bypassing any override in
    // a derived class.
    EXPECT_EQ (button.juce::Component::getName(), "Normal");
    EXPECT_EQ (button.getTitle(), "Normal");

    auto master = labelled ("MM", juce::Colours::red);
    master.fontHeight = 30.0f;
    button.setMasterLabel (master);

    const auto idle = paintedImageOf (button);
    // A minimum rather than an exact number, since the shape of the letters depends on the font in
    // use.
    EXPECT_GT (pixelsNear (idle, juce::Colours::red), 30);
    EXPECT_EQ (button.juce::Component::getName(), "MM");
    EXPECT_EQ (button.getTitle(), "MM");

    host.moveTo (host.centreOf (button));
    EXPECT_GT (pixelsNear (paintedImageOf (button), juce::Colours::red), 30);
}

TEST (RectTextButton, aLabelWithADropShadowCastsItAtItsOffsetEvenUnblurred)
{
    RectTextButton button ("shadow");
    button.setBounds (0, 0, 100, 40);

    auto label = labelled ("HH", juce::Colours::white);
    label.dropShadow = true;
    label.shadow.colour = juce::Colours::red;
    label.shadow.offset = { 3, 3 };

    // Radius 0 covers the shadow without blur and 3 the blurred one; both have to leave red beside
    // the white letters.
    for (const auto radius : { 0, 3 })
    {
        label.shadow.radius = radius;
        // Replaces the label of the previous turn, so the two shadows are not painted together.
        button.setLabel (Slot::normal, label);
        const auto image = paintedImageOf (button);
        EXPECT_GT (pixelsNear (image, juce::Colours::white), 20) << radius;
        EXPECT_GT (reddishPixels (image), 10) << radius;
    }

    // A text area of one pixel is too small for the blur and still casts its shadow safely.
    label.rectangle = { 0.0f, 0.0f, 11.0f, 3.0f };
    button.setLabel (Slot::normal, label);
    paintedImageOf (button);
}

TEST (RectTextButton, changingALabelTextRepaintsOnlyWhenTheTextDiffers)
{
    WidgetTestHost host;
    CountingButton button;
    button.setBounds (20, 20, 100, 40);
    button.setLabel (Slot::normal, labelled ("A", juce::Colours::white));
    button.setMasterLabel (labelled ("M", juce::Colours::white));
    host.addAndMakeVisible (button);

    // The window's own paints (exposure) come whenever the window system sends them, so the
    // test counts what the button asks for rather than when the window paints.
    auto* requests = new RepaintRequests (button);
    // The button takes ownership and deletes the object with itself, so the raw pointer can be
    // read for as long as the button lives.
    button.setCachedComponentImage (requests);
    ASSERT_TRUE (drainMessageQueue());

    // Read after the queue has been drained, so requests from setting up the button are not
    // mistaken for answers to the calls below.
    const auto before = requests->count;
    button.setLabelText (Slot::normal, "A");
    button.setMasterLabelText ("M");
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (requests->count, before) << "the same texts ask for no repaint";

    // Noted before the text changes, so that a paint triggered by the change is sure to exceed it.
    const auto settled = button.paints;
    button.setLabelText (Slot::normal, "B");
    // The request is counted while setLabelText runs, so no message loop is needed here. A changed
    // text must ask exactly once.
    EXPECT_EQ (requests->count, before + 1);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return button.paints > settled; },
                                      30000))
        << "and the window paints it";

    const auto afterLabel = button.paints;
    button.setMasterLabelText ("N");
    // The count runs on from before: one request for the label and one for the master label.
    EXPECT_EQ (requests->count, before + 2);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return button.paints > afterLabel; },
                                      30000));
}

TEST (RectTextButton, screenshotOfSkinnedButtons)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    ScreenshotSheet sheet;

    // The parsed element lives only until the end of this statement, so the builder must have read
    // what it needs by then. Shapes without a btnState are filed under all three states, which
    // puts the outline and the arrow into each look of the tab.
    const auto tab = buildShapeButtonFromSkin (&archive.getSkin(), xmlOf (R"(
        <Widget name="tab" bounds="0,0,160,36" isToggle="true">
          <shape btnState="buttonNormal" type="rect_fill" bounds="0,0,160,36" color="ff22313a" radius="6"/>
          <shape btnState="buttonOver" type="rect_fill" bounds="0,0,160,36" color="ff2f4452" radius="6"/>
          <shape btnState="buttonDown" type="rect_fill" bounds="0,0,160,36" color="ff00ccff" radius="6"/>
          <shape type="rect_line" bounds="1,1,158,34" color="ffffbc00" radius="6" lineThickness="2"/>
          <shape type="down_arrow" bounds="136,14,12,8" color="fff5f5f5"/>
          <label btnState="buttonNormal" text="Presets" color="fff5f5f5" fontSize="16" textJustify="centred" bounds="0,0,130,36"/>
          <label btnState="buttonOver" text="Presets" color="ffffbc00" fontSize="16" textJustify="centred" bounds="0,0,130,36"/>
          <label btnState="buttonDown" text="Presets" color="ff101010" fontSize="16" textJustify="centred" bounds="0,0,130,36"
                 useDropshadow="true" dropshadowColor="80ffffff" dropshadowOffset="1,1" dropshadowRadius="2"/>
        </Widget>)")
                                                                       .get());
    host.addAndMakeVisible (*tab);

    sheet.add ("normal", paintedImageOf (*tab));
    host.moveTo (host.centreOf (*tab));
    sheet.add ("mouse over", paintedImageOf (*tab));
    // The toggle is still off, and a hovered toggle that is off uses over whether or not it is
    // held down, so this picture comes from the same slot as the one before.
    host.pressOn (*tab);
    sheet.add ("pressed", paintedImageOf (*tab));
    // Completes the click and so turns the toggle on. The mouse then has to leave, because
    // hovering would choose over again.
    host.release();
    host.moveTo ({ 400.0f, 300.0f });
    sheet.add ("on (toggled)", paintedImageOf (*tab));
    host.setEnabled (false);
    sheet.add ("on, disabled", paintedImageOf (*tab));
    host.setEnabled (true);

    // This button is never added to the host, so the mouse does not affect it and it is painted in
    // its normal state.
    const auto round = buildShapeButtonFromSkin (&archive.getSkin(), xmlOf (R"(
        <Widget name="browse" bounds="0,0,160,36">
          <shape type="ellipse_fill" bounds="2,2,32,32" color="ff00674c"/>
          <shape type="ellipse_line" bounds="2,2,32,32" color="fff5f5f5" lineThickness="2"/>
          <shape type="rect_path" bounds="40,8,116,20" color="ff113a2f"/>
          <image image="svg/box.svg" imageBounds="8,12,20,12" opacityNormal="0.8"/>
          <master_label text="Browse..." color="fff5f5f5" fontSize="15" bounds="40,0,120,36"/>
        </Widget>)")
                                                                         .get());
    sheet.add ("ellipses, path, image, master", paintedImageOf (*round));

    EXPECT_TRUE (sheet.save ("RectTextButton-looks.png").existsAsFile());
}
