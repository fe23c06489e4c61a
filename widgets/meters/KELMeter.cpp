/*
 * Reads a meter description from a layout element, turns levels into a bar fraction and paints the
 * bar with its zones. Positions stay fractions of the length until paint converts them to pixels,
 * so a resize needs no recalculation. levelToPosition goes through setLevelPosition, which
 * repaints only on a change, and for the VU types it also writes the zone starts into the stored
 * description. A later setDesc replaces those zone starts until the next level arrives.
 */
#include "widgets/meters/KELMeter.h"

#include "skin/SkinWidgetAttributes.h"

#include <cmath>

namespace
{
    /** Bar positions become pixels rounded half up; outside 0..1 they show no differently from its ends. */
    int toPixels (float position, int length) noexcept
    {
        // The test is false for NaN as well, so NaN becomes 0 and never reaches the cast to int,
        // where it would be undefined.
        const auto clamped = position > 0.0f ? juce::jmin (position, 1.0f) : 0.0f;
        // For example, position 0.5 over 101 pixels gives 50.5 + 0.5 = 51.
        return (int) (clamped * (float) length + 0.5f);
    }

    float clampedToUnit (float position) noexcept
    {
        return position > 0.0f ? juce::jmin (position, 1.0f) : 0.0f;
    }

    void fillZone (juce::Graphics& g, int x, int y, int width, int height, juce::Colour colour)
    {
        // Zones that start at the very end of the bar arrive here with no width or height and are
        // skipped.
        if (width <= 0 || height <= 0)
            return;

        g.setColour (colour);
        g.fillRect (x, y, width, height);
    }
}

//==============================================================================
void KELMeter::createFromLayout (const juce::XmlElement* element, MeterDesc& desc)
{
    using namespace SkinWidgetAttributes;

    desc = MeterDesc();

    if (element == nullptr)
        return;

    const auto& e = *element;

    readRectangle (e, "bounds", desc.bounds);
    desc.clipPosition = readFloat (e, "clipAt", 0.0f);
    desc.preClipPosition = readFloat (e, "preclipAt", 0.0f);

    juce::Colour colour;

    // The general colours must be read before the pre-clip ones below: they seed both zones, and a
    // specific pre-clip colour then replaces its half. In the other order the general colour would
    // overwrite the specific one.
    if (readColour (e, "fillColorOn", colour))
        desc.colourOn = desc.colourOnPreClip = colour;

    if (readColour (e, "fillColorOff", colour))
        desc.colourOff = desc.colourOffPreClip = colour;

    readColour (e, "fillColorOnPreClip", desc.colourOnPreClip);
    readColour (e, "fillColorOffPreClip", desc.colourOffPreClip);
    readColour (e, "fillColorOnClip", desc.colourOnClip);
    readColour (e, "fillColorOffClip", desc.colourOffClip);

    desc.horizontal = getText (e, "mode").equalsIgnoreCase ("horizontal");

    const auto& type = getText (e, "type");

    if (type.equalsIgnoreCase ("gain"))
        desc.type = MeterType::gain;
    else if (type.equalsIgnoreCase ("vu"))
        desc.type = MeterType::vu;
    else if (type.equalsIgnoreCase ("vu_internal"))
        desc.type = MeterType::vuInternal;
    else
        desc.type = MeterType::none;
}

std::unique_ptr<KELMeter> KELMeter::create (const MeterDesc& desc)
{
    auto meter = std::make_unique<KELMeter>();
    meter->setDesc (desc);
    return meter;
}

KELMeter::KELMeter() = default;

KELMeter::~KELMeter() = default;

void KELMeter::setDesc (const MeterDesc& newDesc)
{
    desc = newDesc;
    // Only the clip position is clamped here. The pre-clip position may stay outside 0..1, because
    // paint clamps it whenever it converts it to pixels.
    desc.clipPosition = clampedToUnit (desc.clipPosition);
    setBounds (desc.bounds);
    repaint();
}

// Example for a gain meter with a range of -60..0 dB: level 0.5 is about -6.02 dB, so the bar
// moves to (-6.02 + 60) / 60, about 0.9, and -6.02 is returned.
float KELMeter::levelToPosition (float level, float minDb, float maxDb)
{
    // Layout items without a dB range read as 0..0: such a meter has no scale to map onto,
    // and its zones must not become 0 / 0.
    if (! (std::isfinite (minDb) && std::isfinite (maxDb) && maxDb > minDb))
    {
        setLevelPosition (0.0f);
        return std::isfinite (minDb) ? minDb : 0.0f;
    }

    if (std::isnan (level))
        level = 0.0f;

    const auto range = maxDb - minDb;
    float db = 0.0f;

    switch (desc.type)
    {
        case MeterType::gain:
            // The floor keeps zero and negative levels out of the logarithm: 0.001 gives -60 dB,
            // the lowest value this type can produce before the range is applied.
            db = 20.0f * std::log10 (juce::jmax (level, 0.001f));
            break;

        case MeterType::vu:
            // For a power the floor of 0.00001 gives -50 dB, so with a minimum below -50 dB
            // silence still leaves part of the bar lit.
            db = 10.0f * std::log10 (juce::jmax (level, 0.00001f));
            // The zone start follows the range passed in: with -50..+20 dB it is 50 / 70, about
            // 0.71. It can pass 1 when the maximum is below 0 dB; paint then gives the zone no
            // pixels.
            desc.clipPosition = (0.0f - minDb) / range;
            break;

        case MeterType::vuInternal:
            db = 10.0f * std::log10 (juce::jmax (level, 0.00001f));
            desc.preClipPosition = (0.0f - minDb) / range;
            // With a range of -40..+20 dB the pre-clip zone starts at 40 / 60, about 0.67, and the
            // clip zone at 52 / 60, about 0.87.
            desc.clipPosition = (12.0f - minDb) / range;
            break;

        case MeterType::none:
        default:
            // A meter without a scale shows nothing until its owner sets the bar itself.
            setLevelPosition (0.0f);
            // The value returned is 0 dB brought into the range, so -60..-10 gives -10.
            return juce::jlimit (minDb, maxDb, 0.0f);
    }

    db = juce::jlimit (minDb, maxDb, db);

    // Kept before the setter overwrites it, so the test below can tell whether the setter has
    // already asked for a repaint.
    const auto oldPosition = levelPosition;
    setLevelPosition ((db - minDb) / range);

    // The zones of the VU types may have moved though the bar did not.
    if (levelPosition == oldPosition && (desc.type == MeterType::vu || desc.type == MeterType::vuInternal))
        repaint();

    return db;
}

void KELMeter::setLevelPosition (float newPosition)
{
    newPosition = clampedToUnit (newPosition);

    if (newPosition != levelPosition)
    {
        levelPosition = newPosition;
        repaint();
    }
}

void KELMeter::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Later fills cover earlier ones: first the off colours from the lowest zone to the highest,
    // then the on colours in the same order. Changing the order would hide the upper zones.
    fillZone (g, 0, 0, width, height, desc.colourOff);

    if (desc.horizontal)
    {
        const auto lit = toPixels (levelPosition, width);
        const auto preClip = toPixels (desc.preClipPosition, width);
        const auto clip = toPixels (desc.clipPosition, width);

        fillZone (g, preClip, 0, width - preClip, height, desc.colourOffPreClip);
        fillZone (g, clip, 0, width - clip, height, desc.colourOffClip);
        fillZone (g, 0, 0, juce::jmin (lit, width), height, desc.colourOn);

        // With lit at 80, pre-clip at 60 and clip at 90 pixels, the on colour fills 0 to 80, the
        // pre-clip on colour covers 60 to 80 and the clip zone keeps its off colour.
        if (lit - preClip >= 1)
            fillZone (g, preClip, 0, lit - preClip, height, desc.colourOnPreClip);

        if (lit - clip >= 1)
            fillZone (g, clip, 0, lit - clip, height, desc.colourOnClip);
    }
    else
    {
        const auto lit = toPixels (levelPosition, height);
        const auto litTop = height - lit;
        // Y grows downwards, so an upper zone reaches from row 0 to this edge. A start of 0.75 on
        // a bar 200 pixels high gives 0.25 * 200 + 0.5, cut to 50, which covers rows 0 to 49.
        const auto preClipBottom = (int) ((1.0f - clampedToUnit (desc.preClipPosition)) * (float) height + 0.5f);
        const auto clipBottom = (int) ((1.0f - clampedToUnit (desc.clipPosition)) * (float) height + 0.5f);

        fillZone (g, 0, 0, width, preClipBottom, desc.colourOffPreClip);
        fillZone (g, 0, 0, width, clipBottom, desc.colourOffClip);
        fillZone (g, 0, litTop, width, lit, desc.colourOn);

        if (preClipBottom > litTop)
            fillZone (g, 0, litTop, width, preClipBottom - litTop, desc.colourOnPreClip);

        if (clipBottom > litTop)
            fillZone (g, 0, litTop, width, clipBottom - litTop, desc.colourOnClip);
    }
}

void KELMeter::resized()
{
}
