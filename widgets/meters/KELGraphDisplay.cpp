/*
 * Plots a set of owned curves as bars, as separate poly-lines or as one joined poly-line, and can
 * lay a mouse cursor with a text readout on top. Painting reads the curves afresh each time;
 * counts are cut to the data held, non-finite values become 0, and a single mapping turns values
 * into y coordinates. The two line modes also write each curve's marker position back while they
 * draw, so painting changes curve state. Mouse moves only store an x position and request a
 * repaint.
 */
#include "widgets/meters/KELGraphDisplay.h"

#include <cmath>
#include <limits>

namespace
{
    /**
        Coordinates handed to the renderer stay within this many pixels of the display: JUCE
        rasterises in 24.8 fixed point, and a wild value from the unit must not overflow it.
        Anything this far out is clipped away anyway.
    */
    constexpr float coordinateLimit = 1.0e6f;

    float limitCoordinate (float coordinate) noexcept
    {
        // A NaN would pass through, as both comparisons fail, so callers clean their values with
        // valueAt first. An infinity from an overflowing multiplication does become the limit.
        return juce::jlimit (-coordinateLimit, coordinateLimit, coordinate);
    }

    /** The number of values of the curve that exist: its count, but never more than it holds. */
    int availableCount (const GraphCurve& curve) noexcept
    {
        // A count of 10 over 6 stored values gives 6, and a negative count gives 0, so loops up to
        // this result stay inside the vector.
        return juce::jlimit (0, (int) curve.values.size(), curve.count);
    }

    /** A value from the unit that is not a number is drawn as 0. */
    float valueAt (const GraphCurve& curve, int index) noexcept
    {
        const auto value = curve.values[(size_t) index];
        return std::isfinite (value) ? value : 0.0f;
    }

    /** The spacing of count points across the width: none needed below two points. */
    float spacingOf (float width, int count) noexcept
    {
        // Five points across 200 pixels are 50 apart, which puts the last one exactly on the right
        // edge.
        return count >= 2 ? width / (float) (count - 1) : 0.0f;
    }
}

//==============================================================================
void GraphCurve::setValues (const float* newValues, int numValues)
{
    numValues = juce::jmax (0, numValues);
    // A null pointer empties the curve whatever the number says. The source must not lie inside
    // values itself, because vector::assign does not allow that. drawCount is left as it was.
    values.assign (newValues, newValues + (newValues != nullptr ? numValues : 0));
    count = (int) values.size();
}

//==============================================================================
KELGraphDisplay::KELGraphDisplay() = default;

KELGraphDisplay::~KELGraphDisplay() = default;

void KELGraphDisplay::ensureCurveCount (int index)
{
    // Index 2 on an empty display adds three curves; a negative index adds none.
    while (curves.size() <= index)
        curves.add (new GraphCurve());
}

juce::String KELGraphDisplay::getCursorText() const
{
    // The value moves by equal ratios: with limits 20 and 20000 and the mouse halfway across, it
    // is 20 × 1000^0.5, shown as 632. Doubles keep the power and the later rounding precise.
    const auto low = (double) cursorLimitLow;
    const auto high = (double) cursorLimitHigh;
    const auto width = getWidth();
    auto value = low;

    // The scale is logarithmic: it needs two limits of one sign (the default 0, 0 has none).
    if (low != 0.0 && high / low > 0.0 && width > 0)
        value = low * std::pow (high / low, (double) mouseX / (double) width);

    // This has to come before the clamp, which lets a NaN through.
    if (std::isnan (value))
        value = 0.0;

    // Converting a double beyond the int range gives no meaningful number, so the value is clamped
    // before it is rounded.
    const auto intLimit = (double) std::numeric_limits<int>::max();
    const auto rounded = juce::roundToInt (juce::jlimit (-intLimit, intLimit, value));
    return juce::String (rounded) + " " + cursorUnits;
}

void KELGraphDisplay::mouseMove (const juce::MouseEvent& event)
{
    // The readout depends on x alone, so purely vertical movement needs no repaint.
    if (event.x != mouseX)
    {
        mouseX = event.x;
        repaint();
    }
}

float KELGraphDisplay::yOf (float value) const noexcept
{
    const auto height = (float) getHeight();
    // At height 100 a value of 0.5 gives y = 25 with a centred zero and y = 50 without; y grows
    // downwards, so larger values lie higher.
    auto y = centreYZero ? height / 2.0f - value * height / 2.0f
                         : height - value * height;

    if (snapToRegion)
        y = juce::jlimit (0.0f, height, y);

    return limitCoordinate (y);
}

void KELGraphDisplay::paint (juce::Graphics& g)
{
    // Bar mode takes precedence over concatenation. The cursor is painted last so that it lies
    // over the curves.
    if (barGraph != 0)
        paintBars (g);
    else if (concatenate)
        paintConcatenated (g);
    else
        paintLines (g);

    if (cursorShown)
        paintCursor (g);
}

void KELGraphDisplay::paintBars (juce::Graphics& g) const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    for (auto* curve : curves)
    {
        if (! curve->visible)
            continue;

        g.setColour (curve->colour);

        const auto count = availableCount (*curve);
        // Stays 0 for a curve without values; the marker code below uses it only when its bar
        // exists.
        auto step = 0.0f;

        if (count > 0)
        {
            const auto gaps = (float) juce::jmax (0, count - (int) barSpacing);
            const auto barWidth = (width - 2.0f - gaps) / (float) count;
            step = barWidth + (float) barSpacing;

            for (int j = 0; j < count; ++j)
            {
                const auto value = valueAt (*curve, j);
                const auto barHeight = limitCoordinate (value * height);

                // Values of 0 or less have no bar, and with too many values for the width barWidth
                // falls to 0 or below and nothing is filled.
                if (barWidth > 0.0f && barHeight > 0.0f)
                    g.fillRect (1.0f + (float) j * step, yOf (value), barWidth, barHeight);
            }
        }

        if (curve->hasMarker)
        {
            // The marker is a full-height line at the left edge of its bar; an index outside the
            // bars, such as -1, puts it at x = 0.
            const auto hasBar = juce::isPositiveAndBelow (curve->markerIndex, count);
            const auto x = hasBar ? limitCoordinate (1.0f + (float) curve->markerIndex * step) : 0.0f;
            g.setColour (markerColour);
            g.drawLine (x, 0.0f, x, height, 1.0f);
        }
    }
}

void KELGraphDisplay::paintLines (juce::Graphics& g)
{
    const auto width = (float) getWidth();

    for (auto* curve : curves)
    {
        if (! curve->visible)
            continue;

        g.setColour (curve->colour);

        const auto count = availableCount (*curve);
        const auto drawn = curve->drawCount < 0 ? count : juce::jmin (curve->drawCount, count);
        // Spacing follows the full count, not the drawn part, so a partly drawn curve keeps its
        // scale: 3 of 5 points across 200 pixels end at x = 100.
        const auto spacing = spacingOf (width, count);
        juce::Point<float> previous;

        for (int j = 0; j < drawn; ++j)
        {
            const juce::Point<float> point ((float) j * spacing, yOf (valueAt (*curve, j)));

            // If the marked index is not among the drawn points, markerPoint keeps its earlier
            // position and the marker is painted there.
            if (j == curve->markerIndex)
                curve->markerPoint = point;

            if (j > 0)
                g.drawLine ({ previous, point }, curve->thickness);

            previous = point;
        }

        if (curve->hasMarker)
            paintMarker (g, curve->markerPoint);
    }
}

void KELGraphDisplay::paintConcatenated (juce::Graphics& g)
{
    int total = 0;

    // All visible curves share one width, so their points must be counted before the spacing is
    // known. drawCount plays no part in this mode.
    for (auto* curve : curves)
        if (curve->visible)
            total += availableCount (*curve);

    const auto* last = curves.getLast();

    if (total < 1 || last == nullptr)
        return;

    // The whole line takes the colour of the last curve in the array, even when that curve is
    // hidden.
    const auto colour = last->colour;
    const auto spacing = spacingOf ((float) getWidth(), total);
    g.setColour (colour);

    // Runs on across curves while j restarts, so the first point of a curve is joined to the last
    // point of the visible one before it, with the later curve's thickness.
    int k = 0;
    juce::Point<float> previous;

    for (auto* curve : curves)
    {
        if (! curve->visible)
            continue;

        const auto count = availableCount (*curve);

        for (int j = 0; j < count; ++j, ++k)
        {
            const juce::Point<float> point ((float) k * spacing, yOf (valueAt (*curve, j)));

            if (j == curve->markerIndex)
                curve->markerPoint = point;

            if (k > 0)
                g.drawLine ({ previous, point }, curve->thickness);

            previous = point;
        }

        if (curve->hasMarker)
        {
            paintMarker (g, curve->markerPoint);
            // paintMarker leaves the marker colour set, which would otherwise colour the next
            // curve's segments.
            g.setColour (colour);
        }
    }
}

void KELGraphDisplay::paintMarker (juce::Graphics& g, juce::Point<float> point) const
{
    g.setColour (markerColour);

    if (markerFilled)
        g.fillEllipse (point.x - 5.0f, point.y - 5.0f, 10.0f, 10.0f);
    else
        g.drawEllipse (point.x - 3.0f, point.y - 3.0f, 6.0f, 6.0f, 2.0f);
}

void KELGraphDisplay::paintCursor (juce::Graphics& g) const
{
    const auto x = (float) mouseX;
    g.setColour (cursorColour);
    g.drawLine (x, 0.0f, x, (float) getHeight(), 0.75f);

    g.setFont (cursorFont);
    // Adding 1 before the cast to int keeps the box at least as tall as the font: a height of 14.5
    // gives 15.
    const juce::Rectangle<int> box (cursorTextPosition.x, cursorTextPosition.y,
                                    getWidth(), (int) (cursorFont.getHeight() + 1.0f));
    g.drawText (getCursorText(), box, juce::Justification (33), true);
}
