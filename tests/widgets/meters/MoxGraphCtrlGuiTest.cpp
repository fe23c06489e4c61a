/*
 * Covers a graph control from its layout attributes to its picture. parseProps fills a GraphStyle,
 * create builds the control from it, and setGraphData passes a curve's values, colour and
 * thickness to the display, which makes curves on demand. The cursor and flag functions are static
 * and work on a display directly, so they are tested without a control. The last test paints the
 * grid and frame, then checks how the marker bands slide sideways across the same area.
 */
#include "widgets/meters/MoxGraphCtrl.h"

#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    std::unique_ptr<juce::XmlElement> graphElement (const juce::String& properties, int labels = 0)
    {
        juce::String text = "<Widget name=\"graph\" bounds=\"0,0,200,180\"><GraphProperties " + properties + "/>";

        for (int i = 0; i < labels; ++i)
            text << "<Label bounds=\"" << i << ",0,10,10\" text=\"" << i << "\"/>";

        return juce::parseXML (text + "</Widget>");
    }

    GraphStyle parsed (const juce::String& properties, int labels = 0, const SkinManager* skin = nullptr)
    {
        GraphStyle style;
        const auto element = graphElement (properties, labels);
        MoxGraphCtrl::parseProps (skin, element.get(), style);
        return style;
    }
}

TEST (MoxGraphCtrl, attributesFollowTheirPrecedence)
{
    // The two kinds of attribute rank in opposite ways: the common thickness 2 beats
    // graphLineThickness3, while graphLineColor2 beats the common colour. Attribute numbers start
    // at 1 and array indices at 0, so graphLineColor2 lands in lineColours[1].
    const auto common = parsed ("graphLineThickness=\"2\" graphLineThickness3=\"5\" graphLineColor=\"ff112233\" graphLineColor2=\"ff445566\"");

    for (int i = 0; i < GraphStyle::numCurves; ++i)
        EXPECT_FLOAT_EQ (common.lineThicknesses[(size_t) i], 2.0f) << "the common thickness wins over curve " << i + 1;

    EXPECT_EQ (common.lineColours[0], juce::Colour (0xff112233));
    EXPECT_EQ (common.lineColours[1], juce::Colour (0xff445566)) << "a numbered colour overrides the common one";
    EXPECT_EQ (common.lineColours[3], juce::Colour (0xff112233));

    const auto numbered = parsed ("graphLineThickness2=\"3\"");
    EXPECT_FLOAT_EQ (numbered.lineThicknesses[0], 0.0f);
    EXPECT_FLOAT_EQ (numbered.lineThicknesses[1], 3.0f);

    const auto capital = parsed ("graphBar=\"True\" graphCenterYZero=\"true\" graphSnapToRegion=\"TRUE\" graphConcatenate=\"true\"");
    EXPECT_FALSE (capital.barGraph) << "only the exact text turns it on";
    EXPECT_TRUE (capital.centreYZero);
    EXPECT_FALSE (capital.snapToRegion);
    EXPECT_TRUE (capital.concatenate);

    const auto none = parsed ("");
    EXPECT_FALSE (none.centreYZero) << "only the text \"true\" turns it on";
    EXPECT_EQ (none.cursorColour, GraphStyle().cursorColour) << "an absent cursor colour keeps the default";

    SkinManager skin; // labels take their fonts from a skin
    const auto archive = EmbeddedSkins::getEditorSkinArchive();
    ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());
    const auto many = parsed ("", 25, &skin);
    EXPECT_TRUE (many.axisLabels[GraphStyle::maxAxisLabels - 1].valid) << "twenty labels fit, the rest are left out";
    auto graph = MoxGraphCtrl::create (many);
    EXPECT_EQ (graph->getNumChildComponents(), 1 + GraphStyle::maxAxisLabels);
}

TEST (MoxGraphCtrl, curveDataTakesTheStylesLookAndDropsWhatIsNotFinite)
{
    auto style = parsed ("graphLineColor=\"ff0000ff\" graphLineThickness2=\"2.5\" graphBounds=\"0,0,200,160\"");
    auto graph = MoxGraphCtrl::create (style);
    auto& display = graph->getDisplay();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.25f, std::numeric_limits<float>::quiet_NaN(), inf, 0.75f };

    graph->setGraphData (1, values, 4);
    ASSERT_GE (display.curves.size(), 2);
    // The reference is to the curve object behind the pointer, and later calls for index 1 must
    // update that same object for the checks to see it.
    const auto& curve = *display.curves[1];
    EXPECT_EQ (curve.count, 4);
    EXPECT_EQ (curve.values, (std::vector<float> { 0.25f, 0.0f, 0.0f, 0.75f }));
    EXPECT_EQ (curve.colour, juce::Colour (0xff0000ff));
    EXPECT_FLOAT_EQ (curve.thickness, 2.5f);
    EXPECT_EQ (curve.drawCount, -1) << "every value is drawn";

    // With fillFromCurveValue on, the curve's curveValue limits how many values are drawn: 2 of
    // the 4 that stay stored.
    graph->fillFromCurveValue = true;
    graph->curves[1].curveValue = 2;
    graph->setGraphData (1, values, -1);
    EXPECT_EQ (curve.count, 4) << "a negative count keeps the values";
    EXPECT_EQ (curve.drawCount, 2);

    graph->setGraphData (1, nullptr, 4);
    EXPECT_EQ (curve.count, 0) << "no values clear the curve";

    // fillFromCurveValue is still on, but index 6 lies past the style's curves and gets no limit,
    // so its drawCount stays at -1.
    graph->setGraphData (6, values, 2);
    ASSERT_GE (display.curves.size(), 7) << "a curve beyond the four still gets drawn";
    EXPECT_EQ (display.curves[6]->drawCount, -1);
}

TEST (MoxGraphCtrl, theCursorPicksTheNearestValueWithinTheCurve)
{
    KELGraphDisplay display;
    std::vector<float> values (100, 0.5f);
    // The argument is the index that has to exist, not a count: after 0, curves[0] can be used.
    display.ensureCurveCount (0);
    display.curves[0]->setValues (values.data(), 100);

    struct Case
    {
        float fraction;
        int index;
    };

    // The index is kept within the curve, so 1.0 gives the last value and -0.5 the first. In
    // between it is rounded, not truncated: over 100 values 0.004 comes to about 0.4 and gives 0,
    // 0.006 to about 0.6 and gives 1.
    const Case cases[] = { { 1.0f, 99 }, { -0.5f, 0 }, { 0.5f, 50 }, { 0.004f, 0 }, { 0.006f, 1 } };

    for (const auto& c : cases)
    {
        MoxGraphCtrl::setCursorPosition (display, 0, c.fraction);
        EXPECT_EQ (display.curves[0]->markerIndex, c.index) << c.fraction;
    }

    // Nothing has asked for index 3 yet, so the call itself has to create the curve.
    MoxGraphCtrl::setCursorPosition (display, 3, 0.7f);
    EXPECT_EQ (display.curves[3]->markerIndex, 0) << "an empty curve";

    MoxGraphCtrl::setCurveFlag (display, 2, true);
    EXPECT_TRUE (display.curves[2]->hasMarker);
}

TEST (MoxGraphCtrl, gridLinesFrameAndMarkerBandsFallWhereTheAreaSays)
{
    auto style = parsed ("bgBounds=\"0,10,200,160\" bgDividerColor=\"ff00ff00\" bgDividerStroke=\"1\" bgDividerHorz=\"3\" bgStrokeColor=\"ffff0000\" bgStroke=\"1\"");
    auto graph = MoxGraphCtrl::create (style);
    const auto image = paintedImageOf (*graph);
    const auto green = juce::Colour (0xff00ff00);

    std::vector<int> rows;

    // Column 100 is scanned for green with little red, which skips the red frame. A half-covered
    // row has a green of about 127 and still passes the limit of 100.
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (100, y).getGreen() > 100 && image.getPixelAt (100, y).getRed() < 100)
            rows.push_back (y);

    // Lines at 40, 80 and 120 below the area's top (y 10): a 1-pixel line at y 50 covers rows 49.5..50.5.
    ASSERT_FALSE (rows.empty());
    EXPECT_TRUE (std::find (rows.begin(), rows.end(), 49) != rows.end() || std::find (rows.begin(), rows.end(), 50) != rows.end());
    EXPECT_TRUE (std::find (rows.begin(), rows.end(), 89) != rows.end() || std::find (rows.begin(), rows.end(), 90) != rows.end());
    EXPECT_TRUE (std::find (rows.begin(), rows.end(), 129) != rows.end() || std::find (rows.begin(), rows.end(), 130) != rows.end());
    // A line may spread over two rows, so three lines fill at most six.
    EXPECT_TRUE (rows.size() <= 6u) << "three lines only";

    EXPECT_EQ (maxAlpha (image, { 50, 20, 100, 20 }), 0) << "no fill colour: only the frame and the grid";
    EXPECT_GT (countPixels (image, { 0, 10, 200, 2 }, [] (juce::Colour c) { return c.getRed() > 100 && c.getGreen() < 100; }), 100) << "the frame";
    (void) green;

    graph->setMarkerA (0.0f);
    ASSERT_NE (graph->getMarkerBandA(), nullptr);
    // Band A keeps the area's size and moves to (value - 1) x 200, so its right edge is the
    // marker: 0 puts it wholly off to the left, 1 lays it over the area.
    EXPECT_EQ (graph->getMarkerBandA()->getBounds(), juce::Rectangle<int> (-200, 10, 200, 160)) << "shades nothing";
    graph->setMarkerA (1.0f);
    EXPECT_EQ (graph->getMarkerBandA()->getBounds(), juce::Rectangle<int> (0, 10, 200, 160)) << "shades it all";
    graph->setMarkerB (0.25f);
    // Band B starts at the marker, 0.25 x 200 = 50, and shades what lies to the right; the part
    // past x 200 is clipped by the graph.
    EXPECT_EQ (graph->getMarkerBandB()->getBounds(), juce::Rectangle<int> (50, 10, 200, 160));
}
