#include "widgets/KELLine.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

#include <cmath>

namespace
{
    /** A dash length the painter can walk: above 0 and finite. */
    bool isUsableDash (float length) noexcept
    {
        return length > 0.0f && std::isfinite (length);
    }
}

//==============================================================================
void KELLine::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, LineDesc& desc)
{
    using namespace SkinWidgetAttributes;

    desc = LineDesc();

    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    readRectangle (e, "bounds", desc.bounds);
    desc.colour = parseSkinColour (getText (e, "color"));
    desc.lineThickness = readFloat (e, "lineThickness", 0.0f);
    desc.start = { readFloat (e, "ptStartX", 0.0f), readFloat (e, "ptStartY", 0.0f) };
    desc.stop = { readFloat (e, "ptStopX", 0.0f), readFloat (e, "ptStopY", 0.0f) };

    if (isGiven (e, "dashLengths"))
    {
        juce::StringArray pieces;
        pieces.addTokens (getText (e, "dashLengths"), ",; ", "");

        // Skins write "4, 2" meaning 4 on, 2 off; the empty piece between the comma and the
        // blank, and any length not above 0, would only upset the pattern (or, all alone,
        // never reach the stop point), so they are left out.
        for (const auto& piece : pieces)
        {
            const auto length = parseSkinFloat (piece.trim());

            if (isUsableDash (length))
                desc.dashLengths.push_back (length);
        }
    }
}

std::unique_ptr<KELLine> KELLine::create (const LineDesc& desc)
{
    auto line = std::make_unique<KELLine>();
    line->start = desc.start;
    line->stop = desc.stop;
    line->colour = desc.colour;
    line->lineThickness = desc.lineThickness;

    for (auto length : desc.dashLengths)
        if (isUsableDash (length))
            line->dashLengths.push_back (length);

    line->setBounds (desc.bounds);
    return line;
}

KELLine::KELLine() = default;

KELLine::~KELLine() = default;

void KELLine::drawSegment (juce::Graphics& g, juce::Line<float> segment) const
{
    if (lineThickness == 1.0f)
        g.drawLine (segment);
    else
        g.drawLine (segment, lineThickness);
}

void KELLine::paint (juce::Graphics& g)
{
    g.setColour (colour);
    const juce::Line<float> line (start, stop);

    if (dashLengths.empty())
    {
        g.drawLine (line, lineThickness);
        return;
    }

    const auto delta = (stop - start).toDouble();
    const auto totalLength = delta.getDistanceFromOrigin();

    if (! (totalLength >= 0.1) || ! std::isfinite (totalLength))
        return;

    double patternLength = 0.0;

    for (auto length : dashLengths)
        patternLength += (double) length;

    const auto dashesNeeded = totalLength / patternLength * (double) dashLengths.size();

    if (! (dashesNeeded <= (double) maxDashes))
    {
        drawSegment (g, line);
        return;
    }

    const auto pointAt = [this, &delta, totalLength] (double distance)
    {
        return start + (delta * (distance / totalLength)).toFloat();
    };

    double position = 0.0;
    size_t index = 0;
    bool drawn = true;

    // Each step moves on by a length above 0; the count bounds the walk even where a length
    // too small to move a large position forward is met.
    for (int step = 0; position < totalLength && step <= 2 * maxDashes; ++step)
    {
        const auto next = position + (double) dashLengths[index];

        if (drawn)
            drawSegment (g, { pointAt (position), pointAt (juce::jmin (next, totalLength)) });

        position = next;
        index = (index + 1) % dashLengths.size();
        drawn = ! drawn;
    }
}
