/*
 * Checks the KELCheckBox itself by its geometry, its colours and the pixels it paints. Most tests
 * fill a CheckBoxDesc, create the box from it, ask getTickAndTextBounds where the parts lie and
 * then sample a snapshot taken over white. Strongly different colours for fill, text, tick and
 * outline let a single pixel tell which part was drawn there. Focus and clicks are tried in a
 * WidgetTestHost, and the last test also saves its pictures on one sheet.
 */
#include "widgets/buttons/KELCheckBox.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
    // Shared by the snapshots and by the pixel tests that look for anything painted, so both must
    // use this one value.
    const auto background = juce::Colours::white;

    // Each part gets its own colour so that a sampled pixel identifies it. No disabled tick colour
    // or opacity is set here, which leaves those to their defaults.
    CheckBoxDesc descWith (bool square, bool left, juce::String text = "Scan subfolders")
    {
        CheckBoxDesc desc;
        desc.bounds = { 0, 0, 160, 24 };
        desc.text = text;
        desc.fontSize = 14;
        desc.squareTickBox = square;
        desc.leftTickBox = left;
        desc.buttonColor = juce::Colours::blue;
        desc.textColor = juce::Colours::black;
        desc.tickColor = juce::Colours::red;
        desc.focusedOutlineColor = juce::Colours::magenta;
        return desc;
    }

    /** The check box painted over a white background, as its dialog would show it. */
    juce::Image snapshotOf (juce::Component& component)
    {
        // The snapshot of a component can be transparent where nothing was painted. Drawing it
        // onto an opaque white image turns those places, and half-transparent ones, into definite
        // colours that can be compared.
        juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), 0, 0);
        return image;
    }

    // Walks the size of the first image only, so both must be equally large, as two snapshots of
    // one box that was not resized are.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Turns a point of the tick's 9 by 9 design square into the nearest pixel of the real box. For
    // a box at 2, 5 with side 14, the point 5, 4 gives 2 + 7.78 and 5 + 6.22, so pixel 10, 11.
    juce::Point<int> pointOf (juce::Rectangle<float> box, float designX, float designY)
    {
        return { juce::roundToInt (box.getX() + designX * box.getWidth() / 9.0f),
                 juce::roundToInt (box.getY() + designY * box.getHeight() / 9.0f) };
    }

    /** Remembers what the check box asked the look-and-feel to draw as its round tick box. */
    struct RecordingLookAndFeel : juce::LookAndFeel_V4
    {
        // Records the arguments and then draws as usual, so the painted result stays that of
        // LookAndFeel_V4.
        void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                          bool ticked, bool isEnabled, bool highlighted, bool down) override
        {
            area = { x, y, w, h };
            state = { ticked, isEnabled, highlighted, down };
            juce::LookAndFeel_V4::drawTickBox (g, component, x, y, w, h, ticked, isEnabled, highlighted, down);
        }

        juce::Rectangle<float> area;
        // In the order ticked, enabled, highlighted, down; all false until something has been
        // painted.
        std::array<bool, 4> state {};
    };

}

//==============================================================================
TEST (KELCheckBox, theTickBoxAndTextAreaFollowTheSideAndTheKindOfBox)
{
    // The box is centred vertically and sits 2 from the right edge when on that side. A square box
    // has y = (24 - 14) / 2 = 5 and x = 160 - 14 - 2 = 144; a round one has side 14 * 1.1 = 15.4,
    // so y = 4.3 and x = 142.6. With the box at the right the text starts at 0.
    struct Case
    {
        bool square, left;
        juce::Rectangle<float> tickBox;
        int textX;
    };

    // Font size 14 in a 160 by 24 check box; the round box is 1.1 times larger.
    const Case cases[] = {
        { true, true, { 2.0f, 5.0f, 14.0f, 14.0f }, 22 },
        { false, true, { 4.0f, 4.3f, 15.4f, 15.4f }, 20 },
        { true, false, { 144.0f, 5.0f, 14.0f, 14.0f }, 0 },
        { false, false, { 142.6f, 4.3f, 15.4f, 15.4f }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto desc = descWith (c.square, c.left);
        auto checkBox = KELCheckBox::create (desc);

        juce::Rectangle<float> tickBox;
        juce::Rectangle<int> textArea;
        checkBox->getTickAndTextBounds (tickBox, textArea);

        // The text area is as wide as the text plus three spaces, rounded up to a whole pixel. It
        // is measured here with the same font instead of being written as a number, because text
        // widths depend on the font in use.
        const auto textWidth = (int) std::ceil (desc.font.withHeight (14.0f).getStringWidthFloat ("Scan subfolders   "));
        // The factor 1.1 is not exact in floating point, so the box is compared with a small
        // tolerance while the whole-number text area is compared exactly.
        EXPECT_NEAR (tickBox.getX(), c.tickBox.getX(), 0.001f);
        EXPECT_NEAR (tickBox.getY(), c.tickBox.getY(), 0.001f);
        EXPECT_NEAR (tickBox.getWidth(), c.tickBox.getWidth(), 0.001f);
        EXPECT_EQ (textArea, juce::Rectangle<int> (c.textX, 0, textWidth, 24));
    }
}

TEST (KELCheckBox, aDescriptionWithoutWidthIsAsWideAsTheTickBoxAndTheText)
{
    auto desc = descWith (true, true);
    // A width of 0 asks for the width to be worked out; position and height are still taken as
    // given.
    desc.bounds = { 7, 8, 0, 24 };
    auto checkBox = KELCheckBox::create (desc);

    const auto textWidth = (int) std::ceil (desc.font.withHeight (14.0f).getStringWidthFloat ("Scan subfolders   "));
    // Only the side of the tick box, 14, is added to the text's width; the three spaces included
    // in the measurement provide the room between and after them.
    EXPECT_EQ (checkBox->getBounds(), juce::Rectangle<int> (7, 8, 14 + textWidth, 24));
}

TEST (KELCheckBox, createGivesTheComponentItsColoursTooltipAndFocus)
{
    auto desc = descWith (true, true);
    desc.toolTip = "Also scan the folders inside";
    auto checkBox = KELCheckBox::create (desc);

    EXPECT_EQ (checkBox->getButtonText(), "Scan subfolders");
    EXPECT_EQ (checkBox->getTooltip(), "Also scan the folders inside");
    EXPECT_TRUE (checkBox->getWantsKeyboardFocus());
    EXPECT_EQ (checkBox->findColour (juce::ToggleButton::textColourId), juce::Colours::black);
    EXPECT_EQ (checkBox->findColour (juce::ToggleButton::tickColourId), juce::Colours::red);
    // The description names no colour for the disabled tick, and the component still receives this
    // grey.
    EXPECT_EQ (checkBox->findColour (juce::ToggleButton::tickDisabledColourId), juce::Colour (0xFF555555));
    EXPECT_EQ (checkBox->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::magenta);
    EXPECT_EQ (checkBox->findColour (juce::TextButton::buttonColourId), juce::Colours::blue);
}

TEST (KELCheckBox, withoutTickColourASquareBoxDrawsItsTickInTheTextColour)
{
    TestSkinArchive skin;
    // The box is filled white and the text colour is red, so the sampled pixel is white without a
    // tick and red with one. The large font makes the stroke wide enough for the pixel to be fully
    // covered.
    const auto element = xmlOf ("<Widget bounds=\"0,0,120,40\" text=\"Keep\" fontSize=\"36\" textColor=\"ffff0000\""
                                " squareTickBox=\"1\" leftTickBox=\"1\" buttonColor=\"ffffffff\"/>");
    CheckBoxDesc desc;
    // Reads the element into the description first; the component is then created from that
    // description alone.
    KELCheckBox::createFromLayout (&skin.getSkin(), element.get(), desc);
    auto checkBox = KELCheckBox::create (desc);

    juce::Rectangle<float> tickBox;
    juce::Rectangle<int> textArea;
    checkBox->getTickAndTextBounds (tickBox, textArea);

    // Halfway along the tick's long stroke, from (3, 7) to (7, 1) of its 9 by 9 design square.
    const auto onTheTick = pointOf (tickBox, 5.0f, 4.0f);
    EXPECT_EQ (snapshotOf (*checkBox).getPixelAt (onTheTick.x, onTheTick.y), juce::Colours::white) << "no tick while off";

    checkBox->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (snapshotOf (*checkBox).getPixelAt (onTheTick.x, onTheTick.y), juce::Colours::red);

    // The box stays ticked, so the change from red to grey comes from disabling it and not from
    // losing the tick.
    checkBox->setEnabled (false);
    EXPECT_EQ (snapshotOf (*checkBox).getPixelAt (onTheTick.x, onTheTick.y), juce::Colour (0xFF555555))
        << "the disabled tick colour";
}

TEST (KELCheckBox, aDisabledSquareBoxIsFadedAndThinWhateverTheMouseDoes)
{
    auto desc = descWith (true, true);
    desc.fontSize = 20;
    desc.bounds = { 0, 0, 160, 30 };
    auto checkBox = KELCheckBox::create (desc);

    juce::Rectangle<float> tickBox;
    juce::Rectangle<int> textArea;
    checkBox->getTickAndTextBounds (tickBox, textArea);
    const auto centre = tickBox.getCentre().roundToInt();

    const auto enabledNormal = snapshotOf (*checkBox);
    // The box is not ticked, so its centre shows the plain fill.
    EXPECT_EQ (enabledNormal.getPixelAt (centre.x, centre.y), juce::Colours::blue);

    checkBox->setState (juce::Button::buttonOver);
    EXPECT_FALSE (sameImages (snapshotOf (*checkBox), enabledNormal)) << "the outline thickens under the mouse";

    checkBox->setEnabled (false);
    // Puts the state back from the hover above, so that the picture used as the baseline is a
    // disabled box without any mouse state.
    checkBox->setState (juce::Button::buttonNormal);
    const auto disabledNormal = snapshotOf (*checkBox);

    // The fill at alpha 0x99 over the white background.
    const auto fill = disabledNormal.getPixelAt (centre.x, centre.y);
    // Alpha 0x99 is 153 / 255 = 0.6. Red and green of the blue fill are 0, so 0.4 * 255 = 102 =
    // 0x66 of the white shows through; blue is full in both and stays 0xFF.
    EXPECT_NEAR (fill.getRed(), 0x66, 1);
    EXPECT_NEAR (fill.getGreen(), 0x66, 1);
    EXPECT_NEAR (fill.getBlue(), 0xFF, 1);

    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        checkBox->setState (state);
        EXPECT_TRUE (sameImages (snapshotOf (*checkBox), disabledNormal)) << "state " << (int) state;
    }
}

TEST (KELCheckBox, theRoundBoxIsTheLookAndFeelsTickBoxInTheTickBoxArea)
{
    RecordingLookAndFeel lookAndFeel;
    auto checkBox = KELCheckBox::create (descWith (false, true));
    checkBox->setLookAndFeel (&lookAndFeel);
    checkBox->setToggleState (true, juce::dontSendNotification);
    checkBox->setState (juce::Button::buttonDown);
    // The picture is not needed: painting is what makes the check box call drawTickBox, and
    // without it the recorder would still hold its empty area and false flags.
    snapshotOf (*checkBox);

    juce::Rectangle<float> tickBox;
    juce::Rectangle<int> textArea;
    checkBox->getTickAndTextBounds (tickBox, textArea);
    EXPECT_EQ (lookAndFeel.area, tickBox);
    // A pressed box counts as highlighted as well as down, so all four flags are expected to be
    // true.
    EXPECT_EQ (lookAndFeel.state, (std::array<bool, 4> { true, true, true, true }));

    // Detaches the recorder, a local of this test, before the two objects are destroyed.
    checkBox->setLookAndFeel (nullptr);
}

TEST (KELCheckBox, aFocusedCheckBoxOutlinesItsWholeBoundsAndAClickToggles)
{
    WidgetTestHost host;
    auto checkBox = KELCheckBox::create (descWith (true, false));
    checkBox->setTopLeftPosition (10, 8);
    host.addAndMakeVisible (*checkBox);

    // Samples the left and right edges at half the height of 24 and the top edge at half the width
    // of 160. An outline drawn only around the text or the tick box would miss at least one of
    // these points.
    const auto edgesAreOutlined = [&checkBox]
    {
        const auto image = snapshotOf (*checkBox);
        const auto last = image.getWidth() - 1;
        return image.getPixelAt (0, 12) == juce::Colours::magenta && image.getPixelAt (last, 12) == juce::Colours::magenta
            && image.getPixelAt (80, 0) == juce::Colours::magenta;
    };

    EXPECT_FALSE (edgesAreOutlined());

    int clicks = 0;
    checkBox->onClick = [&clicks] { ++clicks; };
    host.clickOn (*checkBox);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (checkBox->getToggleState());

    host.clickOn (*checkBox);
    EXPECT_FALSE (checkBox->getToggleState());

    // The window takes the keyboard focus once the windowing system has mapped it.
    ASSERT_TRUE (runMessageLoopUntil ([&checkBox]
                                      {
                                          // The grab is repeated at each check, so one made before
                                          // the window could take the focus does not decide the
                                          // result.
                                          checkBox->grabKeyboardFocus();
                                          return checkBox->hasKeyboardFocus (true); },
                                      30000));
    EXPECT_TRUE (edgesAreOutlined());
}

TEST (KELCheckBox, disabledTextIsDrawnAtTheDisabledOpacity)
{
    // Wide, heavy letters give pixels that lie fully inside a stroke, so the darkest one shows the
    // text colour without the blending found at glyph edges.
    auto desc = descWith (true, true, "MMMMMMMM");
    desc.fontSize = 20;
    desc.bounds = { 0, 0, 200, 30 };
    auto checkBox = KELCheckBox::create (desc);

    // Finds the smallest red value right of x = 40. The columns before it are left out because the
    // blue fill of the tick box also has red 0 and would pass for black text.
    const auto darkest = [&checkBox]
    {
        const auto image = snapshotOf (*checkBox);
        int value = 255;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 40; x < image.getWidth(); ++x)
                value = juce::jmin (value, (int) image.getPixelAt (x, y).getRed());

        return value;
    };

    EXPECT_LT (darkest(), 20);
    checkBox->setEnabled (false);
    // Black at opacity 0.5 over white leaves 255 * 0.5 = 127.5; the tolerance covers rounding and
    // slight blending at the strokes.
    EXPECT_NEAR (darkest(), 128, 4) << "black text at opacity 0.5 over white";
}

TEST (KELCheckBox, eachKindShowsItsBoxOnItsSideTheTickOnlyInItAndItsWholeText)
{
    ScreenshotSheet sheet;

    // Checks one kind of box and adds its picture to the sheet. The description is taken by value,
    // and the caption is traced so that a failure names the case it came from.
    const auto add = [&sheet] (const juce::String& caption, CheckBoxDesc desc, bool ticked, bool enabled)
    {
        SCOPED_TRACE (caption);
        auto checkBox = KELCheckBox::create (desc);
        checkBox->setEnabled (enabled);

        juce::Rectangle<float> tickBoxArea;
        juce::Rectangle<int> textArea;
        checkBox->getTickAndTextBounds (tickBoxArea, textArea);
        // The round box has fractional edges, so it is grown to whole pixels: 4, 4.3 with side
        // 15.4 becomes 4, 4 with side 16.
        const auto tickBox = tickBoxArea.getSmallestIntegerContainer();
        // Taken before the toggle state is set, so the only difference from the next picture is
        // the tick. The enabled state must already be in place, or its fading would count as a
        // difference too.
        const auto unticked = snapshotOf (*checkBox);
        checkBox->setToggleState (ticked, juce::dontSendNotification);
        const auto shown = snapshotOf (*checkBox);

        // The tick changes only pixels of the box, and some of them exactly when it is ticked.
        int tickPixels = 0;
        // Grows to the smallest rectangle around the text pixels. The limit of 170 used below lets
        // in black at 0 and disabled text at about 128, and keeps out the white background at 255.
        juce::Rectangle<int> text;

        for (int y = 0; y < shown.getHeight(); ++y)
        {
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto pixel = shown.getPixelAt (x, y);

                if (pixel != unticked.getPixelAt (x, y))
                {
                    EXPECT_TRUE (tickBox.expanded (1).contains (x, y)) << "the tick strays to " << x << ", " << y;
                    ++tickPixels;
                }

                // The text: black, or grey at the disabled opacity; the box's blue fill is neither.
                if (! tickBox.expanded (1).contains (x, y) && pixel.getRed() < 170 && pixel.getBlue() < 170)
                    text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
            }
        }

        // Works both ways: a ticked box must change some pixels, and one left off must change
        // none.
        EXPECT_EQ (tickPixels > 0, ticked);

        // The box shows on its side, and the text beside it shows whole: its end clear of the
        // check box's edge (or of the box at the right), its top and bottom inside.
        int boxPixels = 0;

        for (int y = tickBox.getY(); y < tickBox.getBottom(); ++y)
            for (int x = tickBox.getX(); x < tickBox.getRight(); ++x)
                boxPixels += unticked.getPixelAt (x, y) != background ? 1 : 0;

        // Asks for more than one row's worth of painted pixels, so a single stray line across the
        // area would not pass as a box.
        EXPECT_GT (boxPixels, tickBox.getWidth()) << "no box";
        // The assertion leaves only this lambda: the case is then missing from the sheet, but the
        // cases after it still run.
        ASSERT_FALSE (text.isEmpty()) << "no text";
        EXPECT_TRUE (desc.leftTickBox ? text.getX() > tickBox.getRight() && text.getRight() < shown.getWidth() : text.getRight() < tickBox.getX())
            << "the whole text beside the box";
        // The bottom is exclusive, so text reaching the last row of a 24 high box gives 24 < 24
        // and fails. At least one blank row is needed above and below.
        EXPECT_TRUE (text.getY() > 0 && text.getBottom() < shown.getHeight()) << "the text's top and bottom inside";

        // Enlarged, over white as in a dialog; the pale frame shows the check box's bounds.
        const auto scaled = checkBox->createComponentSnapshot (checkBox->getLocalBounds(), true, 1.4f);
        // Two extra pixels each way leave a frame of one pixel around the enlarged box.
        juce::Image picture (juce::Image::RGB, scaled.getWidth() + 2, scaled.getHeight() + 2, true);
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xffd0d0ff));
        g.setColour (background);
        // The enlarged snapshot may be transparent in places, so white is laid under it first;
        // otherwise the frame's colour would show through.
        g.fillRect (1, 1, scaled.getWidth(), scaled.getHeight());
        g.drawImageAt (scaled, 1, 1);
        sheet.add (caption, picture);
    };

    add ("round, off", descWith (false, true, "Round, off"), false, true);
    add ("round, on", descWith (false, true, "Round, on"), true, true);
    add ("square, on", descWith (true, true, "Square, on"), true, true);
    add ("square at the right, on", descWith (true, false, "At the right"), true, true);
    add ("square, disabled, on", descWith (true, true, "Disabled, on"), true, false);

    auto autoWidth = descWith (true, true, "Auto width");
    // With width 0 the box sizes itself, so the check that the text ends before the right edge now
    // tests the computed width.
    autoWidth.bounds = { 0, 0, 0, 24 };
    add ("square, width from the text", autoWidth, true, true);

    auto small = descWith (false, true, "Small auto width");
    small.bounds = { 0, 0, 0, 16 };
    // A small round box, with a side of 8 * 1.1 = 8.8, checks that the computed width still holds
    // the text at a size far from the usual 14.
    small.fontSize = 8;
    add ("round, size 8, width from the text", small, false, true);

    auto rightAuto = descWith (true, false, "Right, auto width");
    // Here the tick box is placed from the right edge of a computed width, so a width too small
    // would push it into the text.
    rightAuto.bounds = { 0, 0, 0, 24 };
    add ("square at the right, width from the text", rightAuto, true, true);

    // Written once at the end, when every case that got as far as its picture has been added.
    sheet.save ("KELCheckBox.png");
}
