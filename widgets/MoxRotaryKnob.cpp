/*
 * Draws a rotary knob from a KnobStyle and turns vertical drags into values from 0 to 127. The
 * shared state is position, from 0 to 1: mouseDrag and setDeviceValue both write it, and paint
 * derives the pointer angle and value arc from it. A drag also stores the value in the binding and
 * sends an event, while setDeviceValue sends none, so an answer from the unit does not echo back.
 * mouseDown must come before mouseDrag, as it records where the drag began.
 */
#include "widgets/MoxRotaryKnob.h"

#include "layout/ParamEvent.h"

namespace
{
    /**
        Draws a skin drawable into an area: a picture from an SVG file by its document box (so that a
        pointer drawn off-centre in its box stays off-centre), any other drawable by its content.
    */
    void drawInto (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area)
    {
        // The whole area remains the target for a drawable that is not a composite or whose
        // document box is empty.
        auto target = area;

        if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
        {
            const auto box = composite->getBoundingBox().getBoundingBox();
            const auto content = drawable.getDrawableBounds();

            // The content's place within the document box, scaled into the area.
            if (! box.isEmpty())
            {
                // For a box 100 wide at x = 0 with content from 40 to 60, an area 50 wide at x =
                // 10 gives a scale of 0.5, so the target starts at 30 and is 10 wide.
                const auto sx = area.getWidth() / box.getWidth(), sy = area.getHeight() / box.getHeight();
                target = { area.getX() + (content.getX() - box.getX()) * sx, area.getY() + (content.getY() - box.getY()) * sy,
                           content.getWidth() * sx, content.getHeight() * sy };
            }
        }

        // drawWithin fits the drawable's content, not its document box, into the rectangle.
        // Passing the area itself would stretch a small pointer over the whole knob.
        drawable.drawWithin (g, target, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}

std::unique_ptr<MoxRotaryKnob> MoxRotaryKnob::create (const KnobStyle& style, const juce::String& controlName,
                                                      bool hasGlobalMix, uint16_t globalMixParamId)
{
    if (! style.loaded)
        return nullptr;

    auto knob = std::make_unique<MoxRotaryKnob> (style, hasGlobalMix, globalMixParamId);
    knob->setName (controlName);
    return knob;
}

MoxRotaryKnob::MoxRotaryKnob (const KnobStyle& knobStyle, bool hasGlobalMix, uint16_t globalMixParamId)
    : style (knobStyle),
      labelColour (knobStyle.labelFontColor)
{
    if (hasGlobalMix)
    {
        // Without this object getSecondaryBinding returns nullptr, which is how a knob shows that
        // it has no global mix.
        globalMix = std::make_unique<GlobalMixBinding>();
        globalMix->paramId = globalMixParamId;
    }

    setSize (style.bounds.getWidth(), style.bounds.getHeight());
}

MoxRotaryKnob::~MoxRotaryKnob() = default;

void MoxRotaryKnob::setSweep (float degrees)
{
    sweepDegrees = juce::jlimit (0.0f, 360.0f, degrees);
    repaint();
}

void MoxRotaryKnob::setRingBrightness (float brightness)
{
    ringBrightness = juce::jlimit (0.0f, 1.0f, brightness);
    repaint();
}

void MoxRotaryKnob::setMarkerCheck (bool enabled, juce::juce_wchar character) noexcept
{
    // The text is tested in setDeviceValue, so a change made here takes effect with the next value
    // that arrives.
    markerCheck = enabled;
    markerCharacter = character;
}

void MoxRotaryKnob::setArcOrigin (ArcOrigin origin)
{
    arcOrigin = origin;
    repaint();
}

void MoxRotaryKnob::setLabelColour (juce::Colour colour)
{
    labelColour = colour;
    repaint();
}

void MoxRotaryKnob::setDeviceValue (int32_t, uint16_t newPosition, const juce::String& text)
{
    // 127 maps to 1.0 and anything higher is clamped. The first argument is not used.
    position = juce::jlimit (0.0f, 1.0f, (float) newPosition / 127.0f);
    valueText = text;

    // The test works both ways: with the marker '*', "*Off" disables the knob and the next text
    // without the '*' enables it again.
    if (markerCheck)
        setEnabled (! text.startsWithChar (markerCharacter));

    repaint();
}

void MoxRotaryKnob::mouseDown (const juce::MouseEvent&)
{
    // Drags are measured from this fixed start rather than from the previous event, so rounding
    // errors do not build up.
    positionAtDragStart = position;
}

void MoxRotaryKnob::mouseDrag (const juce::MouseEvent& event)
{
    // 200 pixels cover the full range, and moving up gives a negative distance, which raises the
    // value. From 0.5, a drag 50 pixels up gives 0.75, stored below as 95.
    position = juce::jlimit (0.0f, 1.0f, positionAtDragStart - (float) event.getDistanceFromDragStartY() / 200.0f);
    setValue16 ((uint16_t) juce::roundToInt (position * 127.0f));
    repaint();
    // Sent last, so that a handler reading the binding finds the new value.
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void MoxRotaryKnob::paint (juce::Graphics& g)
{
    if (style.background.isValid())
        g.drawImage (style.background, style.backgroundRect);

    // Angles run clockwise from the top. With a sweep of 300 degrees, position 0 points to -150,
    // 0.5 straight up and 0.75 to +75.
    const auto half = juce::degreesToRadians (sweepDegrees * 0.5f);
    const auto angle = -half + position * 2.0f * half;

    if (auto* base = style.knobBase)
        drawInto (g, *base, style.knobBaseRect);

    if (style.arcWidth > 0.0f && ! style.arcBounds.isEmpty())
    {
        // A stroke is centred on its path, so insetting by half the width keeps the ring inside
        // arcBounds: 60 wide with a 6 wide arc gives radius 27 and an outer edge at 30.
        const auto arcArea = style.arcBounds.reduced (style.arcWidth * 0.5f);
        const auto centre = arcArea.getCentre();
        const auto radius = arcArea.getWidth() * 0.5f;
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -half, half, true);
        g.setColour (style.arcTrackColor.withMultipliedAlpha (ringBrightness));
        g.strokePath (track, juce::PathStrokeType (style.arcWidth));

        const auto from = arcOrigin == ArcOrigin::start ? -half : (arcOrigin == ArcOrigin::end ? half : 0.0f);
        juce::Path value;
        // The two angles are put in order because the value can lie before the origin: from the
        // centre at position 0.25 of a 300 degree sweep, the arc runs from -75 to 0.
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (style.arcValueColor.withMultipliedAlpha (style.arcAlpha * ringBrightness));
        g.strokePath (value, juce::PathStrokeType (style.arcWidth));
    }

    if (auto* top = style.knobTop)
    {
        const auto area = style.knobTopRect;
        // Restores the transform at the end of this block; otherwise the label and value text
        // below would be turned with the knob top.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
        drawInto (g, *top, area);
    }

    g.setColour (labelColour);
    g.setFont (style.labelFont.withHeight (style.labelFontSize));
    g.drawFittedText (getName(), style.labelTextRect, style.labelTextJustify, 2);

    const auto& field = style.valueText;

    // fieldHide drops both box and text, whereas a fully transparent fieldColor drops only the
    // box.
    if (! field.fieldHide)
    {
        if (field.fieldColor.getAlpha() != 0)
        {
            g.setColour (field.fieldColor);
            g.fillRoundedRectangle (field.fieldRect.toFloat(), 2.0f);
        }

        g.setColour (field.fieldFontColor);
        g.setFont (field.fieldFont.withHeight (field.fieldFontSize));
        g.drawFittedText (valueText, field.fieldTextRect, field.fieldTextJustify, 1, field.fieldMinHorzScaling);
    }
}
