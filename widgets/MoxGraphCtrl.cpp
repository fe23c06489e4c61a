/*
 * Reads a graph's skin XML into a GraphStyle and builds a component from such a record. parseProps
 * does the reading; the constructor copies the record into a const member, passes the curve and
 * cursor settings to the inner display and makes a child component for each valid axis label.
 * paint draws just the background, dividers and border, because JUCE paints the display and labels
 * afterwards as children on top. The style is fixed once built, so a changed skin needs a new
 * graph.
 */
#include "widgets/MoxGraphCtrl.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELLabelComponent.h"

void MoxGraphCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, GraphStyle& style)
{
    // The reset comes before the null check, so a reused record keeps nothing from an earlier
    // parse even when there is no element.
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

        // The unnumbered colour fills all the curves first, and a numbered one may then replace it
        // for a single curve. With graphLineColor and graphLineColor2 both given, index 1 gets its
        // own colour and the others keep the shared one.
        if (isGiven (p, "graphLineColor"))
            style.lineColours.fill (parseSkinColour (getText (p, "graphLineColor")));

        if (isGiven (p, "graphLineThickness"))
            style.lineThicknesses.fill (readFloat (p, "graphLineThickness", 0.0f));

        for (int i = 0; i < GraphStyle::numCurves; ++i)
        {
            // Attribute names count from 1 and the arrays from 0, so index 0 reads
            // "graphLineColor1".
            const auto suffix = juce::String (i + 1);
            const auto colourName = "graphLineColor" + suffix;

            if (isGiven (p, colourName.toRawUTF8()))
                style.lineColours[(size_t) i] = parseSkinColour (getText (p, colourName.toRawUTF8()));

            // Thickness has the opposite precedence to colour: a shared graphLineThickness wins
            // and the numbered ones are then not read. A shared 2 with graphLineThickness3 at 5
            // leaves every curve at 2.
            if (! isGiven (p, "graphLineThickness"))
                style.lineThicknesses[(size_t) i] = readFloat (p, ("graphLineThickness" + suffix).toRawUTF8(), 0.0f);
        }

        // These four are true only for the exact text "true".
        style.centreYZero = getText (p, "graphCenterYZero") == "true";
        style.snapToRegion = getText (p, "graphSnapToRegion") == "true";
        style.barGraph = getText (p, "graphBar") == "true";
        style.concatenate = getText (p, "graphConcatenate") == "true";
        // The mask keeps the low eight bits so the number fits the byte: 260 becomes 4 and -1
        // becomes 255.
        style.barSpacing = (uint8_t) (parseSkinInt (getText (p, "barGraphSpace")) & 0xFF);
        style.lfoColour = parseSkinColour (getText (p, "graphLfoColor"));
        style.lfoFill = readBool (p, "graphLfoFill", false);
        style.cursorShown = readBool (p, "cursorShow", false);
        style.cursorColour = parseSkinColour (getText (p, "cursorColor"));

        if (skin != nullptr)
            readFont (*skin, p, "cursorFont", style.cursorFont);

        // The size is applied after the font is read, since reading the font later could replace
        // the height set here.
        if (isGiven (p, "cursorFontSize"))
            style.cursorFont.setHeight (readFloat (p, "cursorFontSize", 0.0f));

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

    // Counts accepted labels, not children, so the records fill from the front without gaps when
    // other tags lie between them. Labels are direct children of the element and are read even
    // without a GraphProperties child.
    size_t labelIndex = 0;

    for (auto* child : element->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Label"))
            continue;

        // The record holds 20 axis labels: further ones are left out rather than written past it.
        if (labelIndex >= style.axisLabels.size())
            break;

        style.axisLabels[labelIndex++].parse (skin, child);
    }
}

std::unique_ptr<MoxGraphCtrl> MoxGraphCtrl::create (const GraphStyle& style)
{
    return std::make_unique<MoxGraphCtrl> (style);
}

MoxGraphCtrl::MoxGraphCtrl (const GraphStyle& graphStyle)
    : style (graphStyle)
{
    setSize (style.bounds.getWidth(), style.bounds.getHeight());

    display.setBounds (style.graphBounds);
    display.centreYZero = style.centreYZero;
    display.barGraph = style.barGraph ? 1 : 0;
    display.barSpacing = style.barSpacing;
    display.snapToRegion = style.snapToRegion;
    display.concatenate = style.concatenate;
    display.cursorShown = style.cursorShown;
    display.cursorLimitLow = style.cursorLimitLow;
    display.cursorLimitHigh = style.cursorLimitHigh;
    display.cursorUnits = style.cursorUnits;
    display.cursorFont = style.cursorFont;
    display.cursorColour = style.cursorColour;
    // Must run before the loop below, which dereferences display.curves up to index numCurves - 1.
    display.ensureCurveCount (GraphStyle::numCurves - 1);

    for (int i = 0; i < GraphStyle::numCurves; ++i)
    {
        display.curves[i]->colour = style.lineColours[(size_t) i];
        display.curves[i]->thickness = style.lineThicknesses[(size_t) i];
    }

    // Added before the labels, so that a label overlapping the display is drawn in front of it.
    addAndMakeVisible (display);

    for (const auto& desc : style.axisLabels)
    {
        if (! desc.valid)
            continue;

        // The OwnedArray takes over the released pointer and deletes the label with the graph; the
        // local pointer only serves the setup here.
        auto* label = axisLabels.add (KELLabelComponent::create (desc).release());
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }
}

MoxGraphCtrl::~MoxGraphCtrl() = default;

void MoxGraphCtrl::paint (juce::Graphics& g)
{
    const auto area = style.backgroundBounds;

    // Without a background area the dividers and border are skipped too, as all of them are placed
    // relative to it.
    if (area.isEmpty())
        return;

    g.setColour (style.backgroundFillColour);
    g.fillRoundedRectangle (area, style.backgroundRadius);

    g.setColour (style.dividerColour);

    // n dividers split the width into n + 1 equal parts, with no line on the outer edges: 3
    // dividers in an area 400 wide starting at x = 0 fall at 100, 200 and 300. A count of zero or
    // below draws none, and 64 is the most drawn in one paint.
    for (int i = 1; i < style.verticalDividers + 1 && i <= 64; ++i)
    {
        const auto x = area.getX() + area.getWidth() * (float) i / (float) (style.verticalDividers + 1);
        g.drawLine (x, area.getY(), x, area.getBottom(), style.dividerStroke);
    }

    for (int i = 1; i < style.horizontalDividers + 1 && i <= 64; ++i)
    {
        const auto y = area.getY() + area.getHeight() * (float) i / (float) (style.horizontalDividers + 1);
        g.drawLine (area.getX(), y, area.getRight(), y, style.dividerStroke);
    }

    // The border goes on last so that it covers the ends of the divider lines. Its stroke is
    // centred on the edge, so half its width lies outside the area.
    if (style.backgroundStroke > 0.0f)
    {
        g.setColour (style.backgroundStrokeColour);
        g.drawRoundedRectangle (area, style.backgroundRadius, style.backgroundStroke);
    }
}
