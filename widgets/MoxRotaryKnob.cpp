#include "widgets/MoxRotaryKnob.h"

#include "layout/ParamEvent.h"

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
      labelColour (knobStyle.labelFontColour)
{
    if (hasGlobalMix)
    {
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
    position = juce::jlimit (0.0f, 1.0f, (float) newPosition / 127.0f);
    valueText = text;

    if (markerCheck)
        setEnabled (! text.startsWithChar (markerCharacter));

    repaint();
}

void MoxRotaryKnob::mouseDown (const juce::MouseEvent&)
{
    positionAtDragStart = position;
}

void MoxRotaryKnob::mouseDrag (const juce::MouseEvent& event)
{
    position = juce::jlimit (0.0f, 1.0f, positionAtDragStart - (float) event.getDistanceFromDragStartY() / 200.0f);
    setValue16 ((uint16_t) juce::roundToInt (position * 127.0f));
    repaint();
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void MoxRotaryKnob::paint (juce::Graphics& g)
{
    if (style.background.isValid())
        g.drawImage (style.background, style.backgroundRectangle);

    const auto half = juce::degreesToRadians (sweepDegrees * 0.5f);
    const auto angle = -half + position * 2.0f * half;

    if (auto* base = style.knobBase)
        base->drawWithin (g, style.knobBaseRectangle, juce::RectanglePlacement::stretchToFit, 1.0f);

    if (style.arcWidth > 0.0f && ! style.arcBounds.isEmpty())
    {
        const auto arcArea = style.arcBounds.reduced (style.arcWidth * 0.5f);
        const auto centre = arcArea.getCentre();
        const auto radius = arcArea.getWidth() * 0.5f;
        juce::Path track;
        track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -half, half, true);
        g.setColour (style.arcTrackColour.withMultipliedAlpha (ringBrightness));
        g.strokePath (track, juce::PathStrokeType (style.arcWidth));

        const auto from = arcOrigin == ArcOrigin::start ? -half : (arcOrigin == ArcOrigin::end ? half : 0.0f);
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (style.arcValueColour.withMultipliedAlpha (style.arcAlpha * ringBrightness));
        g.strokePath (value, juce::PathStrokeType (style.arcWidth));
    }

    if (auto* top = style.knobTop)
    {
        const auto area = style.knobTopRectangle;
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
        top->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    g.setColour (labelColour);
    g.setFont (style.labelFont.withHeight (style.labelFontSize));
    g.drawFittedText (getName(), style.labelTextRectangle, style.labelJustification, 2);

    const auto& field = style.valueText;

    if (! field.hidden)
    {
        if (field.boxColour.getAlpha() != 0)
        {
            g.setColour (field.boxColour);
            g.fillRoundedRectangle (field.boxRectangle.toFloat(), 2.0f);
        }

        g.setColour (field.fontColour);
        g.setFont (field.font.withHeight (field.fontSize));
        g.drawFittedText (valueText, field.textRectangle, field.justification, 1, field.minimumHorizontalScale);
    }
}
