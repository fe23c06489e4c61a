/*
 * Reads a graph's look from the skin, builds the component tree from it and passes curve data and
 * cursor positions on to the display. parseProps fills a GraphStyle, create copies it into the
 * graph and sets up the display and labels, and setGraphData later takes each curve's look from
 * that copy. The graph itself paints only background, frame and grid; curves, labels and marker
 * bands are child components and so appear on top.
 */
#include "widgets/meters/MoxGraphCtrl.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cmath>

void MoxGraphCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, GraphStyle& style)
{
    // Reset before the null check, so a missing element yields the default style and not leftovers
    // from an earlier parse.
    style = GraphStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    style.bounds = parseSkinRectangle (getText (*element, "bounds"));

    const juce::XmlElement* properties = nullptr;

    for (auto* child : element->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("GraphProperties"))
        {
            properties = child;
            break;
        }
    }

    if (properties != nullptr)
    {
        const auto& p = *properties;
        style.graphBounds = parseSkinRectangle (getText (p, "graphBounds"));

        // The shared colour goes to all four curves first; a numbered one, "graphLineColor1" to
        // "graphLineColor4", then replaces it for its own curve in the loop below.
        if (isGiven (p, "graphLineColor"))
            style.lineColours.fill (parseSkinColour (getText (p, "graphLineColor")));

        if (isGiven (p, "graphLineThickness"))
            style.lineThicknesses.fill (readFloat (p, "graphLineThickness", 0.0f));

        for (int i = 0; i < GraphStyle::numCurves; ++i)
        {
            const auto suffix = juce::String (i + 1);
            const auto colourName = "graphLineColor" + suffix;

            if (isGiven (p, colourName.toRawUTF8()))
                style.lineColours[(size_t) i] = parseSkinColour (getText (p, colourName.toRawUTF8()));

            // Thickness works the other way round from colour: a shared thickness wins and the
            // numbered ones are ignored. Without a shared one, each curve takes its numbered
            // value, or 0 when that is absent too.
            if (! isGiven (p, "graphLineThickness"))
                style.lineThicknesses[(size_t) i] = readFloat (p, ("graphLineThickness" + suffix).toRawUTF8(), 0.0f);
        }

        // These four are true only for the exact text "true".
        style.centreYZero = getText (p, "graphCenterYZero") == "true";
        style.snapToRegion = getText (p, "graphSnapToRegion") == "true";
        style.barGraph = getText (p, "graphBar") == "true";
        style.concatenate = getText (p, "graphConcatenate") == "true";
        // Only the low byte is kept: 260 becomes 4 and -1 becomes 255.
        style.barSpacing = (uint8_t) (parseSkinInt (getText (p, "barGraphSpace")) & 0xFF);
        style.lfoColour = parseSkinColour (getText (p, "graphLfoColor"));
        style.lfoFill = readBool (p, "graphLfoFill", false);
        style.cursorShown = readBool (p, "cursorShow", false);
        if (isGiven (p, "cursorColor"))
            style.cursorColour = parseSkinColour (getText (p, "cursorColor"));

        if (skin != nullptr)
            readFont (*skin, p, "cursorFont", style.cursorFont);

        // Has to follow the font read, which would otherwise replace the height set here. It
        // applies without a skin too, then changing the style's default font.
        if (isGiven (p, "cursorFontSize"))
            style.cursorFont.setHeight (readFontSize (p, "cursorFontSize", 0.0f));

        style.cursorLimitLow = readFloat (p, "cursorLimitLow", 0.0f);
        style.cursorLimitHigh = readFloat (p, "cursorLimitHigh", 0.0f);
        style.cursorUnits = getText (p, "cursorStrUnits");
        readFloatRectangle (p, "bgBounds", style.backgroundBounds);
        style.backgroundRadius = readFloat (p, "bgRadius", 0.0f);
        style.backgroundStroke = readFloat (p, "bgStroke", 0.0f);
        style.dividerStroke = readFloat (p, "bgDividerStroke", 0.0f);
        style.backgroundFillColour = parseSkinColour (getText (p, "bgFillColor"));
        style.backgroundStrokeColour = parseSkinColour (getText (p, "bgStrokeColor"));
        style.dividerColour = parseSkinColour (getText (p, "bgDividerColor"));
        style.horizontalDividers = readInt (p, "bgDividerHorz", 0);
        style.verticalDividers = readInt (p, "bgDividerVert", 0);
    }

    size_t labelIndex = 0;

    for (auto* child : element->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Label"))
            continue;

        // The record holds 20 axis labels: further ones are left out rather than written past it.
        if (labelIndex >= style.axisLabels.size())
            break;

        // Slots fill in element order. Those left over keep their reset state, and create passes
        // over every slot that is not marked valid.
        style.axisLabels[labelIndex++].parse (skin, child);
    }
}

std::unique_ptr<MoxGraphCtrl> MoxGraphCtrl::create (const GraphStyle& style)
{
    auto graph = std::make_unique<MoxGraphCtrl>();
    graph->style = style;
    graph->setBounds (style.bounds);

    auto display = std::make_unique<KELGraphDisplay>();
    display->setBounds (style.graphBounds);
    // The display's own line look comes from the first curve; setGraphData gives each curve its
    // individual colour and thickness later.
    display->lineColour = style.lineColours[0];
    display->lineThickness = style.lineThicknesses[0];
    display->centreYZero = style.centreYZero;
    display->snapToRegion = style.snapToRegion;
    display->concatenate = style.concatenate;
    display->barGraph = style.barGraph ? 1 : 0;
    display->barSpacing = style.barSpacing;
    display->cursorShown = style.cursorShown;
    display->cursorLimitLow = style.cursorLimitLow;
    display->cursorLimitHigh = style.cursorLimitHigh;
    display->cursorUnits = style.cursorUnits;
    display->cursorFont = style.cursorFont;
    display->cursorColour = style.cursorColour;
    display->setWantsKeyboardFocus (false);
    // This destroys the display made by the constructor. That one was never added as a child, so
    // nothing has to be removed first. The new one is added only after the move, once the graph
    // owns it.
    graph->display = std::move (display);
    graph->addAndMakeVisible (*graph->display);

    for (const auto& desc : style.axisLabels)
    {
        if (! desc.valid)
            continue;

        // The array takes over the released pointer and deletes the label together with the graph.
        auto* label = graph->axisLabels.add (KELLabelComponent::create (desc).release());
        label->setInterceptsMouseClicks (false, false);
        graph->addAndMakeVisible (label);
    }

    graph->repaint();
    return graph;
}

// A display exists from the start because setGraphData and getDisplay dereference it without a
// null check. It is not added as a child here; create does that with the display it puts in its
// place.
MoxGraphCtrl::MoxGraphCtrl()
    : display (std::make_unique<KELGraphDisplay>())
{
    setWantsKeyboardFocus (false);
}

MoxGraphCtrl::~MoxGraphCtrl() = default;

void MoxGraphCtrl::setGraphData (int curve, const float* values, int count)
{
    if (curve < 0)
        return;

    // Style and curve records exist for indices 0 to 3 only, so this flag guards each array access
    // below. Curve 5, for instance, gets the near-white colour, thickness 1 and fill value -1.
    const bool styled = curve < GraphStyle::numCurves;
    const auto colour = styled ? style.lineColours[(size_t) curve] : juce::Colour (0xFFF5F5F5);
    const auto thickness = styled ? style.lineThicknesses[(size_t) curve] : 1.0f;
    const auto fillValue = styled && fillFromCurveValue ? curves[(size_t) curve].curveValue : -1;

    // Must come before getUnchecked, which does not check its index in release builds.
    display->ensureCurveCount (curve);
    auto& target = *display->curves.getUnchecked (curve);
    target.colour = colour;
    target.thickness = thickness;
    target.drawCount = fillValue;

    // A null pointer clears the curve whatever the count. With a valid pointer a negative count
    // matches neither branch: the old values stay, while colour, thickness and fill value have
    // already been updated.
    if (values == nullptr || count == 0)
    {
        target.values.clear();
        target.count = 0;
    }
    else if (count > 0)
    {
        // The values are copied, so the caller may reuse its buffer afterwards, and the clean-up
        // below changes only the copy.
        target.values.assign (values, values + count);
        target.count = count;

        for (auto& value : target.values)
            if (! std::isfinite (value))
                value = 0.0f;
    }

    display->repaint();
}

void MoxGraphCtrl::setCurveFlag (KELGraphDisplay& display, int curve, bool flag)
{
    if (curve < 0)
        return;

    display.ensureCurveCount (curve);
    display.curves.getUnchecked (curve)->hasMarker = flag;
}

void MoxGraphCtrl::setCursorPosition (KELGraphDisplay& display, int curve, float fraction)
{
    if (curve < 0)
        return;

    display.ensureCurveCount (curve);
    auto& target = *display.curves.getUnchecked (curve);
    // NaN needs its own test: it fails both comparisons in jlimit and would come out unchanged, to
    // be cast to int below.
    fraction = std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
    const auto count = target.count;
    // Rounds to the nearest index and stops at the last value: with 100 values 0.5 gives 50, and
    // 1.0 gives 100, cut to 99. An empty curve gives 0. The index is not recalculated when the
    // curve's data changes, only on the next call.
    const auto index = count > 0 ? juce::jmin (count - 1, (int) (fraction * (float) count + 0.5f)) : 0;

    if (index != target.markerIndex)
    {
        target.markerIndex = index;
        display.repaint();
    }
}

// Creates a marker band on first use and returns the same one afterwards, so a graph without
// markers has no extra children. Colour and size are taken from the style once, at creation.
juce::Component& MoxGraphCtrl::bandFor (std::unique_ptr<juce::Component>& band)
{
    if (band == nullptr)
    {
        auto label = std::make_unique<juce::Label>();
        label->setInterceptsMouseClicks (false, false);
        // Alpha 127 of 255 makes the band about half transparent, so the curves beneath it stay
        // visible.
        label->setColour (juce::Label::backgroundColourId, style.backgroundStrokeColour.withAlpha ((juce::uint8) 127));
        label->setSize ((int) style.backgroundBounds.getWidth(), (int) style.backgroundBounds.getHeight());
        band = std::move (label);
        addAndMakeVisible (*band);
    }

    return *band;
}

void MoxGraphCtrl::setMarkerA (float fraction)
{
    const auto area = style.backgroundBounds.toType<int>();
    const auto edge = area.getX() + (int) ((float) area.getWidth() * fraction + 0.5f);
    auto& band = bandFor (markerA);
    // The band keeps the full width of the background and is moved so that its right side meets
    // the edge. With the area at x 10, 200 wide, and fraction 0.25 the edge is 60 and the band
    // spans -140 to 60, which shades 10 to 60 of the area.
    band.setTopLeftPosition (edge - band.getWidth(), area.getY());
}

void MoxGraphCtrl::setMarkerB (float fraction)
{
    const auto area = style.backgroundBounds.toType<int>();
    const auto edge = area.getX() + (int) ((float) area.getWidth() * fraction + 0.5f);
    // Mirror image of marker A: the left side of the band sits on the edge. With the same numbers
    // it spans 60 to 260, and the part past 210 lies outside the background area.
    bandFor (markerB).setTopLeftPosition (edge, area.getY());
}

void MoxGraphCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void MoxGraphCtrl::paint (juce::Graphics& g)
{
    // A skin's grid counts are trusted, but a wild one must not stall the painting.
    constexpr int maxGridLines = 256;
    const auto area = style.backgroundBounds;

    // An ARGB value of 0 is what a default juce::Colour holds, so a colour left unset skips its
    // part of the drawing. The frame and the dividers below follow the same rule.
    if (style.backgroundFillColour.getARGB() != 0)
    {
        g.setColour (style.backgroundFillColour);
        g.fillRoundedRectangle (area, style.backgroundRadius);
    }

    if (style.backgroundStrokeColour.getARGB() != 0)
    {
        g.setColour (style.backgroundStrokeColour);
        g.drawRoundedRectangle (area, style.backgroundRadius, style.backgroundStroke);
    }

    if (style.dividerColour.getARGB() != 0)
    {
        g.setColour (style.dividerColour);
        // Negative counts become 0, so the loop does not run and the divisor below stays at least
        // 1.
        const auto horizontal = juce::jlimit (0, maxGridLines, style.horizontalDividers);
        const auto vertical = juce::jlimit (0, maxGridLines, style.verticalDividers);

        for (int k = 1; k <= horizontal; ++k)
        {
            // Dividing by the count plus one spaces the lines evenly and keeps them off the frame:
            // 3 lines over a height of 100 fall at 25, 50 and 75 below the top.
            const auto y = area.getY() + (float) k * area.getHeight() / (float) (horizontal + 1);
            g.drawLine (area.getX(), y, area.getRight(), y, style.dividerStroke);
        }

        for (int k = 1; k <= vertical; ++k)
        {
            const auto x = area.getX() + (float) k * area.getWidth() / (float) (vertical + 1);
            g.drawLine (x, area.getY(), x, area.getBottom(), style.dividerStroke);
        }
    }
}
