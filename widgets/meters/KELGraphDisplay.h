#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    One curve of a KELGraphDisplay: a row of values, normally 0..1, spread evenly across the
    display, with its look and an optional marked point. The display owns its curves; the
    graph control writes these fields directly and then repaints the display.
*/
struct GraphCurve
{
    /** The values. Only the first count of them are drawn, and never more than it holds. */
    std::vector<float> values;

    /** How many values the curve has (normally values.size()). */
    int count = 0;

    /** In line mode, how many leading values are drawn; negative means all. */
    int drawCount = 0;

    juce::Colour colour { 0xFFF5F5F5 };
    float thickness = 1.0f;
    bool visible = true;
    bool hasMarker = false;
    int markerIndex = -1;

    /** Where the marker was last drawn; written by the display's paint(). */
    juce::Point<float> markerPoint;

    /** Replaces the values with the given ones and sets count to their number. */
    void setValues (const float* newValues, int numValues);
};

/**
    The plotting surface of the device pages' graphs (equaliser and filter responses, LFO and
    envelope shapes, compressor curves, tap patterns, analyser bars). It draws its curves as
    poly-lines, as bars, or as one poly-line through all curves in turn, can mark one point
    of each curve, and can show a cursor line that follows the mouse with a readout on a
    logarithmic scale.

    It only draws: the graph control that owns it sets the fields below from its style, feeds
    the curves and repaints. Values from the unit are used as they come; whatever their count
    or content (no values, one value, counts beyond the data, values that are not numbers)
    the display paints promptly and stays inside its data.

    Message thread only.
*/
class KELGraphDisplay : public juce::Component
{
public:
    KELGraphDisplay();
    ~KELGraphDisplay() override;

    /** Appends new curves until there are at least index + 1; never removes any. */
    void ensureCurveCount (int index);

    /**
        The readout the cursor shows at the current mouse position: the value
        cursorLimitLow × (cursorLimitHigh ÷ cursorLimitLow) ^ (mouseX ÷ width), rounded, then a
        blank and the units. Where that scale has no meaning (a limit not above 0, a display
        without width) the value is cursorLimitLow rounded.
    */
    juce::String getCursorText() const;

    //==============================================================================
    juce::OwnedArray<GraphCurve> curves;

    juce::Colour markerColour;          ///< colour of the curve markers
    bool markerFilled = false;          ///< markers are filled dots of diameter 10 instead of circles of diameter 6
    bool centreYZero = false;           ///< values are drawn from the vertical centre
    int barGraph = 0;                   ///< 1: bar mode
    juce::uint8 barSpacing = 1;         ///< pixels between bars
    bool snapToRegion = true;           ///< clamp the y coordinates to the display
    bool concatenate = false;           ///< one poly-line through all curves
    bool cursorShown = false;           ///< draw the cursor line and readout
    float cursorLimitLow = 0.0f;        ///< readout value at the left edge
    float cursorLimitHigh = 0.0f;       ///< readout value at the right edge
    juce::String cursorUnits;           ///< text after the readout value
    juce::Font cursorFont;              ///< font of the readout
    juce::Colour cursorColour { 0xFFD3D3D3 };
    juce::Point<int> cursorTextPosition;  ///< top-left corner of the readout
    int mouseX = -1;                    ///< last mouse x seen over the display

    juce::Colour lineColour;            ///< the owner's line colour, kept here; not drawn
    float lineThickness = 1.0f;         ///< the owner's line thickness, kept here; not drawn

    //==============================================================================
    /** @internal */
    void mouseMove (const juce::MouseEvent& event) override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    float yOf (float value) const noexcept;
    void paintBars (juce::Graphics& g) const;
    void paintLines (juce::Graphics& g);
    void paintConcatenated (juce::Graphics& g);
    void paintMarker (juce::Graphics& g, juce::Point<float> point) const;
    void paintCursor (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELGraphDisplay)
};
