/*
 * Checks how a line widget is read from layout XML, how it carries its description and how it
 * paints solid and dashed lines. The layout tests go from XML text through createFromLayout to a
 * LineDesc, while the painting tests fill a LineDesc directly, pass it to KELLine::create and read
 * pixel alpha from the painted image. The expected row patterns depend on the geometry set in
 * horizontalLine, so a change there changes them too. The last test joins both paths and saves a
 * picture sheet.
 */
#include <gtest/gtest.h>

#include "skin/TestSkinArchive.h"
#include "support/PaintRecorder.h"
#include "widgets/KELLine.h"
#include "WidgetTestHost.h"

namespace
{
    LineDesc lineFrom (SkinManager& skin, const char* xml)
    {
        LineDesc desc;
        // The element is owned by a temporary that dies at the end of this statement, so the
        // description must not point into the XML.
        KELLine::createFromLayout (&skin, xmlOf (xml).get(), desc);
        return desc;
    }

    LineDesc horizontalLine (std::vector<float> dashes, float thickness = 1.0f)
    {
        LineDesc desc;
        desc.bounds = { 0, 0, 40, 6 };
        // A y of 2.5 is the centre of pixel row 2, so a line of thickness 1 covers exactly that
        // row. A whole number would spread it over two rows at half strength.
        desc.start = { 0.0f, 2.5f };
        // The line stops at 30 inside bounds 40 wide, which leaves clear columns where a line
        // running past its stop would show.
        desc.stop = { 30.0f, 2.5f };
        desc.dashLengths = std::move (dashes);
        desc.colour = juce::Colours::white;
        desc.lineThickness = thickness;
        return desc;
    }

    /** The columns of row y that are lit, as a text of '#' and '.', so a failure shows the pattern. */
    std::string rowPattern (const juce::Image& image, int y, int width)
    {
        std::string pattern;

        // More than half strength counts as lit, so a faint smoothed edge pixel reads as '.'.
        for (int x = 0; x < width; ++x)
            pattern += image.getPixelAt (x, y).getAlpha() > 127 ? '#' : '.';

        return pattern;
    }
}

//==============================================================================
TEST (KELLine, dashListsKeepOnlyLengthsAboveZero)
{
    TestSkinArchive archive;

    // Lengths are dropped, not clamped, and that shifts the roles of the rest: in "-3,5" the 5
    // moves from second place, a gap, to first place, a drawn dash.
    const struct
    {
        const char* text;
        std::vector<float> lengths;
    } cases[] = {
        { "4;2",        { 4.0f, 2.0f } },
        { "4, 2",       { 4.0f, 2.0f } },   // the empty piece between "," and " " is left out
        { "3 1.5;2,1",  { 3.0f, 1.5f, 2.0f, 1.0f } },
        { "0;0",        {} },
        { "-3,5",       { 5.0f } },
        { "abc",        {} },
        { ",;",         {} },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<Widget dashLengths=\"") + c.text + "\"/>";
        LineDesc desc;
        KELLine::createFromLayout (&archive.getSkin(), xmlOf (xml.toRawUTF8()).get(), desc);
        EXPECT_EQ (desc.dashLengths, c.lengths) << c.text;
    }
}

TEST (KELLine, anElementWithoutColourAndThicknessGivesTransparentAndZeroNotTheDefaults)
{
    TestSkinArchive archive;
    const auto desc = lineFrom (archive.getSkin(), "<Widget bounds=\"5,6,100,10\" ptStartX=\"1.5\" ptStopX=\"90\" ptStopY=\"4\"/>");

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (5, 6, 100, 10));
    // A missing colour reads as 0x00000000, unlike the opaque black of a reset description checked
    // further down.
    EXPECT_EQ (desc.colour.getARGB(), 0u);
    EXPECT_FLOAT_EQ (desc.lineThickness, 0.0f);
    // The element has no ptStartY, and the missing coordinate reads as 0.
    EXPECT_EQ (desc.start, juce::Point<float> (1.5f, 0.0f));
    EXPECT_EQ (desc.stop, juce::Point<float> (90.0f, 4.0f));
    EXPECT_TRUE (desc.dashLengths.empty());

    // Without a skin or an element the description keeps its reset values.
    LineDesc reset;
    // A leftover dash is put in first, so that an empty list afterwards proves the call clears old
    // values even when it has no skin to read with.
    reset.dashLengths = { 1.0f };
    KELLine::createFromLayout (nullptr, xmlOf ("<Widget color=\"white\"/>").get(), reset);
    EXPECT_EQ (reset.colour.getARGB(), 0xFF000000u);
    EXPECT_FLOAT_EQ (reset.lineThickness, 1.0f);
    EXPECT_TRUE (reset.dashLengths.empty());
}

TEST (KELLine, createTakesTheDescriptionAndItsBounds)
{
    auto desc = horizontalLine ({ 4.0f, 2.0f }, 2.0f);
    // The offset bounds show that start and stop are kept as given and are not shifted by the
    // component's position.
    desc.bounds = { 3, 4, 50, 8 };
    const auto line = KELLine::create (desc);

    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (3, 4, 50, 8));
    EXPECT_EQ (line->getStart(), desc.start);
    EXPECT_EQ (line->getStop(), desc.stop);
    EXPECT_EQ (line->getDashLengths(), desc.dashLengths);
    EXPECT_EQ (line->getColour(), juce::Colours::white);
    EXPECT_FLOAT_EQ (line->getLineThickness(), 2.0f);
}

//==============================================================================
TEST (KELLine, aSolidLineRunsFromStartToStop)
{
    const auto line = KELLine::create (horizontalLine ({}));
    const auto image = paintedImageOf (*line);

    // Columns 0 to 29 are lit, and the stop at 30 is exclusive.
    EXPECT_EQ (rowPattern (image, 2, 34), "##############################....");
    EXPECT_EQ (image.getPixelAt (10, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 3).getAlpha(), 0);
}

TEST (KELLine, dashesAlternateDrawnAndGapAndAreCutAtTheStopPoint)
{
    // An odd list swaps roles on each pass: 2, 1, 3 draws 2, skips 1, draws 3, then skips 2, draws
    // 1, skips 3, and repeats after 12 columns. With 7, 1 the last dash starts at 24 and would
    // reach 31, but is cut at 30, leaving six columns.
    const struct
    {
        std::vector<float> dashes;
        const char* pattern;
    } cases[] = {
        { { 4.0f, 2.0f },       "####..####..####..####..####......" },
        { { 3.0f },             "###...###...###...###...###......." },  // an odd list keeps alternating
        { { 2.0f, 1.0f, 3.0f }, "##.###..#...##.###..#...##.###...." },
        { { 7.0f, 1.0f },       "#######.#######.#######.######...." },
    };

    for (const auto& c : cases)
    {
        const auto line = KELLine::create (horizontalLine (c.dashes));
        EXPECT_EQ (rowPattern (paintedImageOf (*line), 2, 34), c.pattern);
    }
}

TEST (KELLine, aThickDashedLineFillsItsThickness)
{
    auto desc = horizontalLine ({ 4.0f, 4.0f }, 3.0f);
    // Thickness 3 centred on 3.0 spans 1.5 to 4.5. Rows 2 and 3 are fully covered and rows 1 and 4
    // only half, so just the full rows are compared.
    desc.start.y = desc.stop.y = 3.0f;
    const auto line = KELLine::create (desc);
    const auto image = paintedImageOf (*line);

    for (auto y : { 2, 3 })
        EXPECT_EQ (rowPattern (image, y, 20), "####....####....####") << y;

    EXPECT_EQ (image.getPixelAt (1, 0).getAlpha(), 0);
}

TEST (KELLine, aDashedLineShorterThanATenthDrawsNothing)
{
    auto desc = horizontalLine ({ 4.0f, 2.0f });
    // A first dash cut to this length could still leave a faint pixel, so the check asks for a
    // maximum alpha of exactly 0.
    desc.stop = desc.start + juce::Point<float> (0.05f, 0.0f);
    EXPECT_EQ (maxAlpha (paintedImageOf (*KELLine::create (desc)), { 0, 0, 40, 6 }), 0);
}

TEST (KELLine, degenerateDashPatternsNeverHoldThePainter)
{
    const std::vector<std::vector<float>> patterns = {
        { 0.0f, 0.0f },          // all of them left out: solid
        { -1.0f, -2.0f },
        { 1.0e-7f },             // too fine to show on a long line: solid
        { 1.0e-30f, 4.0f },      // one length too small to move the walk
        { std::numeric_limits<float>::quiet_NaN(), 2.0f },
        { std::numeric_limits<float>::infinity() },
    };

    for (const auto& dashes : patterns)
    {
        auto desc = horizontalLine (dashes);
        // At this length a dash of 1.0e-7 would take about 1.0e13 steps to walk, and adding
        // 1.0e-30 to a float position of ordinary size does not change it at all.
        desc.stop = { 1.0e6f, 2.5f };
        const auto line = KELLine::create (desc);

        // A line of a million pixels: a bounded number of dashes, however fine or odd the pattern.
        EXPECT_LE (recordPaint (*line).shapes, KELLine::maxDashes + 1) << dashes.size();
        // The shape limit alone would also pass if nothing were painted, so something must show in
        // the visible part of row 2.
        EXPECT_GT (maxAlpha (paintedImageOf (*line), { 0, 2, 40, 1 }), 0) << dashes.size();
    }
}

//==============================================================================
TEST (KELLine, savesAPictureOfItsLooksForReview)
{
    TestSkinArchive archive;
    ScreenshotSheet sheet;

    const char* elements[] = {
        "<Widget bounds=\"0,0,200,20\" color=\"white\" lineThickness=\"1\" ptStartX=\"0\" ptStartY=\"10.5\" ptStopX=\"200\" ptStopY=\"10.5\"/>",
        "<Widget bounds=\"0,0,200,20\" color=\"kelYellow\" lineThickness=\"1\" ptStartX=\"0\" ptStartY=\"10.5\" ptStopX=\"200\" ptStopY=\"10.5\" dashLengths=\"4, 2\"/>",
        "<Widget bounds=\"0,0,200,20\" color=\"kelAqua\" lineThickness=\"3\" ptStartX=\"2\" ptStartY=\"2\" ptStopX=\"198\" ptStopY=\"18\" dashLengths=\"10;5;2;5\"/>",
    };

    const char* captions[] = { "solid, 1 px", "dashed 4, 2", "diagonal 3 px, 10;5;2;5" };

    // Captions are picked by the same index as elements, so both arrays must keep the same length
    // and order.
    for (size_t i = 0; i < std::size (elements); ++i)
    {
        const auto line = KELLine::create (lineFrom (archive.getSkin(), elements[i]));
        sheet.add (captions[i], paintedImageOf (*line));
    }

    EXPECT_TRUE (sheet.save ("KELLine.png").existsAsFile());
}
