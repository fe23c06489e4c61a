#include <gtest/gtest.h>

#include "support/PaintRecorder.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/meters/KELGraphDisplay.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr juce::uint32 red = 0xFFFF0000;

    /** A display of the given size with one curve of these values, drawn in opaque red. */
    std::unique_ptr<KELGraphDisplay> displayWith (std::vector<float> values, int width = 101, int height = 101)
    {
        auto display = std::make_unique<KELGraphDisplay>();
        display->setSize (width, height);
        display->ensureCurveCount (0);

        auto& curve = *display->curves[0];
        curve.setValues (values.data(), (int) values.size());
        curve.drawCount = -1;
        curve.colour = juce::Colour (red);
        curve.thickness = 3.0f;
        return display;
    }

    bool isRed (juce::Colour colour)
    {
        return colour.getAlpha() > 200 && colour.getRed() > 200 && colour.getGreen() < 60;
    }

    /** The rows of column x that show red. */
    std::vector<int> redRowsAt (const juce::Image& image, int x)
    {
        std::vector<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            if (isRed (image.getPixelAt (x, y)))
                rows.push_back (y);

        return rows;
    }

    bool isBlank (const juce::Image& image)
    {
        return maxAlpha (image, image.getBounds()) == 0;
    }

    void moveMouseTo (KELGraphDisplay& display, int x)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> position ((float) x, 5.0f);
        display.mouseMove (juce::MouseEvent (source, position, {}, juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                             &display, &display, now, position, now, 0, false));
    }
}

//==============================================================================
TEST (KELGraphDisplay, ensureCurveCountOnlyEverAddsCurvesWithTheirDefaults)
{
    KELGraphDisplay display;
    EXPECT_EQ (display.curves.size(), 0);

    display.ensureCurveCount (3);
    EXPECT_EQ (display.curves.size(), 4);

    display.ensureCurveCount (1);
    EXPECT_EQ (display.curves.size(), 4);

    const auto& curve = *display.curves[3];
    EXPECT_EQ (curve.count, 0);
    EXPECT_EQ (curve.drawCount, 0);
    EXPECT_EQ (curve.colour.getARGB(), 0xFFF5F5F5u);
    EXPECT_FLOAT_EQ (curve.thickness, 1.0f);
    EXPECT_TRUE (curve.visible);
    EXPECT_FALSE (curve.hasMarker);
    EXPECT_EQ (curve.markerIndex, -1);

    EXPECT_TRUE (display.snapToRegion);
    EXPECT_EQ (display.barSpacing, 1);
    EXPECT_EQ (display.cursorColour.getARGB(), 0xFFD3D3D3u);
    EXPECT_EQ (display.mouseX, -1);
}

TEST (KELGraphDisplay, aLineCurveRunsThroughItsValuesSpreadAcrossTheWidth)
{
    // Values 0.25, 0.5, 0.75 on a 101-pixel square: points at x 0, 50.5, 101 and y 75.75, 50.5, 25.25.
    const auto display = displayWith ({ 0.25f, 0.5f, 0.75f });
    const auto image = paintedImageOf (*display);

    for (const auto& [x, y] : { std::pair<int, float> { 2, 74.7f }, { 25, 63.1f }, { 50, 50.5f }, { 75, 37.9f }, { 98, 26.3f } })
    {
        const auto rows = redRowsAt (image, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_NEAR ((rows.front() + rows.back() + 1) / 2.0f, y, 1.5f) << x;
    }

    display->centreYZero = true;
    const auto centred = paintedImageOf (*display);
    // From the centre: y 37.875, 25.25, 12.625 at x 0, 50.5, 101.
    const auto rows = redRowsAt (centred, 40);
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR ((rows.front() + rows.back() + 1) / 2.0f, 27.75f, 1.5f);
}

TEST (KELGraphDisplay, valuesBeyondTheRangeAreClampedOnlyWhenSnappingToTheRegion)
{
    const auto display = displayWith ({ 2.0f, 2.0f });
    const auto snapped = redRowsAt (paintedImageOf (*display), 50);
    ASSERT_FALSE (snapped.empty());
    EXPECT_EQ (snapped.front(), 0);

    display->snapToRegion = false;
    EXPECT_TRUE (isBlank (paintedImageOf (*display)));
}

TEST (KELGraphDisplay, drawCountLimitsTheDrawnValuesAndZeroDrawsNothing)
{
    const auto display = displayWith ({ 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });

    display->curves[0]->drawCount = 0;
    EXPECT_TRUE (isBlank (paintedImageOf (*display)));

    display->curves[0]->drawCount = 3;
    const auto image = paintedImageOf (*display);
    EXPECT_FALSE (redRowsAt (image, 40).empty());
    EXPECT_TRUE (redRowsAt (image, 60).empty());

    // A draw count or count beyond the data draws what exists and no further.
    display->curves[0]->drawCount = 500;
    display->curves[0]->count = 1000;
    EXPECT_FALSE (redRowsAt (paintedImageOf (*display), 99).empty());
}

TEST (KELGraphDisplay, aSingleValueDrawsNoLineAndItsMarkerSitsAtTheLeftEdge)
{
    const auto display = displayWith ({ 0.5f });
    auto& curve = *display->curves[0];
    EXPECT_TRUE (isBlank (paintedImageOf (*display)));

    curve.hasMarker = true;
    curve.markerIndex = 0;
    display->markerColour = juce::Colours::white;
    display->markerFilled = true;
    const auto image = paintedImageOf (*display);

    EXPECT_EQ (curve.markerPoint, juce::Point<float> (0.0f, 50.5f));
    EXPECT_EQ (image.getPixelAt (1, 50).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (image.getPixelAt (8, 50).getAlpha(), 0);
}

TEST (KELGraphDisplay, theMarkerOfALineCurveIsDrawnAtItsMarkedValue)
{
    const auto display = displayWith ({ 0.0f, 0.2f, 0.4f, 0.6f, 0.8f });
    auto& curve = *display->curves[0];
    curve.hasMarker = true;
    curve.markerIndex = 2;
    display->markerColour = juce::Colours::white;

    const auto image = paintedImageOf (*display);
    // Five values across 101 pixels: every 25.25 pixels.
    EXPECT_FLOAT_EQ (curve.markerPoint.x, 50.5f);
    EXPECT_NEAR (curve.markerPoint.y, 60.6f, 0.001f);

    // An outlined circle of diameter 6: the ring is lit, the centre shows the curve.
    EXPECT_TRUE (isNear (image.getPixelAt (47, 60), juce::Colours::white, 40));
    EXPECT_FALSE (isNear (image.getPixelAt (50, 60), juce::Colours::white, 40));
}

TEST (KELGraphDisplay, degenerateCurvesPaintPromptlyInEveryMode)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    const std::vector<std::vector<float>> curves = { {}, { 0.5f }, { nan, inf, -inf, 1.0e30f, -1.0e30f, 0.5f } };

    for (const auto& values : curves)
    {
        for (int mode = 0; mode < 3; ++mode)
        {
            for (auto snap : { true, false })
            {
                const auto display = displayWith (values);
                display->barGraph = mode == 1 ? 1 : 0;
                display->concatenate = mode == 2;
                display->snapToRegion = snap;
                display->cursorShown = true;
                display->curves[0]->hasMarker = true;
                display->curves[0]->markerIndex = 0;
                display->curves[0]->count = (int) values.size() + 5;

                // A piece or two per value, none far beyond the picture: huge and endless values
                // are cut to a bounded reach before they reach the rasteriser.
                const auto painted = recordPaint (*display);
                EXPECT_LE (painted.shapes, 2 * (int) values.size() + 4) << values.size() << " " << mode;
                EXPECT_LE (painted.farthestReach, 2.0e6f) << values.size() << " " << mode;
                EXPECT_TRUE (std::isfinite (display->curves[0]->markerPoint.x));
                EXPECT_TRUE (std::isfinite (display->curves[0]->markerPoint.y));
            }
        }
    }

    KELGraphDisplay empty;
    empty.setSize (10, 10);
    empty.concatenate = true;
    EXPECT_TRUE (isBlank (paintedImageOf (empty)));
}

//==============================================================================
TEST (KELGraphDisplay, barsWithoutSpacingLeaveTheirCountOfPixelsBeforeTheRightBorder)
{
    // Four bars of full height on 100 pixels: (100 - 2 - 4) / 4 = 23.5 wide from x = 1, so the
    // last ends at 95 and the 4 pixels before the one-pixel border stay free.
    const auto display = displayWith ({ 1.0f, 1.0f, 1.0f, 1.0f }, 100, 20);
    display->barGraph = 1;
    display->barSpacing = 0;

    const auto image = paintedImageOf (*display);
    EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 10).getARGB(), red);
    EXPECT_EQ (image.getPixelAt (94, 10).getARGB(), red);

    for (int x = 95; x < 100; ++x)
        EXPECT_EQ (image.getPixelAt (x, 10).getAlpha(), 0) << x;
}

TEST (KELGraphDisplay, barsRiseFromTheBottomOrSpreadFromTheCentre)
{
    const auto display = displayWith ({ 0.5f, 0.25f }, 42, 40);
    display->barGraph = 1;

    // One pixel between bars: (42 - 2 - 1) / 2 = 19.5 wide, the second starting at 21.5.
    auto image = paintedImageOf (*display);
    EXPECT_EQ (redRowsAt (image, 10), (std::vector<int> { 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                                          30, 31, 32, 33, 34, 35, 36, 37, 38, 39 }));
    EXPECT_EQ (redRowsAt (image, 30).size(), 10u);
    EXPECT_EQ (redRowsAt (image, 30).front(), 30);

    display->centreYZero = true;
    image = paintedImageOf (*display);
    EXPECT_EQ (redRowsAt (image, 10).front(), 10);
    EXPECT_EQ (redRowsAt (image, 10).back(), 29);
}

TEST (KELGraphDisplay, aBarMarkerIsAVerticalLineAtTheMarkedBarOrAtTheLeftEdge)
{
    const auto display = displayWith ({ 0.1f, 0.1f, 0.1f, 0.1f }, 100, 20);
    display->barGraph = 1;
    display->markerColour = juce::Colours::white;
    auto& curve = *display->curves[0];
    curve.hasMarker = true;

    const auto columnOfMarker = [&display]
    {
        const auto image = paintedImageOf (*display);

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, 2);

            if (pixel.getAlpha() > 50 && pixel.getRed() > 200 && pixel.getBlue() > 200)
                return x;
        }

        return -1;
    };

    // Bars (100 - 2 - 3) / 4 = 23.75 wide, one pixel apart: bar 2 starts at 1 + 2 * 24.75 = 50.5.
    curve.markerIndex = 2;
    EXPECT_NEAR (columnOfMarker(), 50, 1);

    curve.markerIndex = 9;
    EXPECT_EQ (columnOfMarker(), 0);
}

//==============================================================================
TEST (KELGraphDisplay, concatenatedCurvesFormOneLineInTheColourOfTheLastCurve)
{
    const auto display = displayWith ({ 0.5f, 0.5f }, 101, 101);
    display->concatenate = true;
    display->ensureCurveCount (2);

    const float second[] = { 0.5f, 0.5f };
    display->curves[1]->setValues (second, 2);
    display->curves[1]->colour = juce::Colours::blue;
    display->curves[1]->thickness = 3.0f;

    // The hidden third curve adds no points but gives the colour.
    display->curves[2]->visible = false;
    display->curves[2]->colour = juce::Colour (0xFF00FF00);
    const float hidden[] = { 0.9f, 0.9f, 0.9f };
    display->curves[2]->setValues (hidden, 3);

    // Four points across 101 pixels: every 33.67 pixels, all at the middle.
    display->curves[1]->hasMarker = true;
    display->curves[1]->markerIndex = 1;
    display->markerColour = juce::Colours::white;

    const auto image = paintedImageOf (*display);
    EXPECT_EQ (image.getPixelAt (20, 50).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (image.getPixelAt (60, 50).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (display->curves[1]->markerPoint, juce::Point<float> (101.0f, 50.5f));
    EXPECT_TRUE (redRowsAt (image, 50).empty());
}

//==============================================================================
TEST (KELGraphDisplay, theCursorReadoutFollowsALogarithmicScale)
{
    KELGraphDisplay display;
    display.setSize (200, 100);
    display.cursorLimitLow = 20.0f;
    display.cursorLimitHigh = 20000.0f;
    display.cursorUnits = "Hz";

    const struct
    {
        int x;
        const char* text;
    } cases[] = { { 0, "20 Hz" }, { 100, "632 Hz" }, { 200, "20000 Hz" } };

    for (const auto& c : cases)
    {
        moveMouseTo (display, c.x);
        EXPECT_EQ (display.mouseX, c.x);
        EXPECT_EQ (display.getCursorText(), c.text);
    }
}

TEST (KELGraphDisplay, aCursorScaleWithoutMeaningShowsTheLowLimit)
{
    KELGraphDisplay display;
    display.setSize (200, 100);
    display.mouseX = 100;

    // The limits start at 0, 0, where the scale would be 0 / 0.
    EXPECT_EQ (display.getCursorText(), "0 ");

    display.cursorLimitLow = 5.0f;
    display.cursorLimitHigh = -5.0f;
    EXPECT_EQ (display.getCursorText(), "5 ");

    display.cursorLimitLow = 1.0f;
    display.cursorLimitHigh = 3.0e38f;
    display.mouseX = 100000;
    EXPECT_EQ (display.getCursorText(), juce::String (std::numeric_limits<int>::max()) + " ");

    display.setSize (0, 100);
    EXPECT_EQ (display.getCursorText(), "1 ");
}

TEST (KELGraphDisplay, theCursorLineStartsJustOutsideTheLeftEdgeAndFollowsTheMouse)
{
    KELGraphDisplay display;
    display.setSize (100, 50);
    display.cursorShown = true;
    display.cursorColour = juce::Colours::white;
    display.cursorTextPosition = { 0, 30 };

    // x = -1 with thickness 0.75 covers nothing of column 0.
    EXPECT_LT (maxAlpha (paintedImageOf (display), { 0, 0, 1, 25 }), 10);

    moveMouseTo (display, 40);
    const auto image = paintedImageOf (display);
    EXPECT_GT (maxAlpha (image, { 39, 0, 2, 25 }), 50);
    EXPECT_EQ (maxAlpha (image, { 50, 0, 50, 25 }), 0);
}

//==============================================================================
TEST (KELGraphDisplay, savesAPictureOfItsLooksForReview)
{
    ScreenshotSheet sheet;

    const auto lines = displayWith ({}, 220, 110);
    std::vector<float> sine, ramp;

    for (int i = 0; i < 64; ++i)
    {
        sine.push_back (0.5f + 0.4f * std::sin ((float) i * 0.2f));
        ramp.push_back ((float) i / 63.0f);
    }

    lines->curves[0]->setValues (sine.data(), (int) sine.size());
    lines->curves[0]->colour = juce::Colour (0xFFFFBC00);
    lines->curves[0]->thickness = 2.0f;
    lines->curves[0]->hasMarker = true;
    lines->curves[0]->markerIndex = 20;
    lines->ensureCurveCount (1);
    lines->curves[1]->setValues (ramp.data(), (int) ramp.size());
    lines->curves[1]->drawCount = -1;
    lines->curves[1]->colour = juce::Colour (0xFF00CCFF);
    lines->markerColour = juce::Colours::white;
    lines->cursorShown = true;
    lines->cursorLimitLow = 20.0f;
    lines->cursorLimitHigh = 20000.0f;
    lines->cursorUnits = "Hz";
    lines->cursorFont = juce::Font (13.0f);
    moveMouseTo (*lines, 110);
    sheet.add ("lines, marker, cursor", paintedImageOf (*lines));

    const auto bars = displayWith ({}, 220, 110);
    std::vector<float> levels;

    for (int i = 0; i < 16; ++i)
        levels.push_back (0.1f + 0.05f * (float) i);

    bars->curves[0]->setValues (levels.data(), (int) levels.size());
    bars->curves[0]->colour = juce::Colour (0xFF00CCFF);
    bars->curves[0]->hasMarker = true;
    bars->curves[0]->markerIndex = 5;
    bars->markerColour = juce::Colours::white;
    bars->barGraph = 1;
    sheet.add ("bars, marker at bar 5", paintedImageOf (*bars));

    EXPECT_TRUE (sheet.save ("KELGraphDisplay.png").existsAsFile());
}
