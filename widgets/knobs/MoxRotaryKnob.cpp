/*
 * Builds a rotary knob from a style and paints it in layers, from the background up to the
 * modifier indicator. Angles are in radians, clockwise from 0 at the top, as JUCE's arcs expect.
 * The track ends tie the methods together: setRotaryRange sets them, setAngle limits the end of
 * the value arc to them, and paint draws both arcs from the stored angles.
 */
#include "widgets/knobs/MoxRotaryKnob.h"

#include "layout/KnobStyle.h"
#include "skin/SharedDrawing.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELWidgets.h"

#include <cmath>

namespace
{
    constexpr float trackMarginDegrees = 6.0f;

    /** The style's shared drawing, or a copy of the skin's own for a style that has none made. */
    std::shared_ptr<const juce::Drawable> drawingOf (const std::shared_ptr<const juce::Drawable>& shared, const juce::Drawable* drawable)
    {
        if (shared != nullptr)
            return shared;

        return SharedDrawing::shareCopyOf (drawable);
    }
}

MoxRotaryKnob::MoxRotaryKnob() = default;
MoxRotaryKnob::~MoxRotaryKnob() = default;

std::unique_ptr<MoxRotaryKnob> MoxRotaryKnob::create (const KnobStyle& style, const juce::String& parameterName,
                                                      bool withGlobalMix, uint16_t globalMixParamId)
{
    // Callers must be ready for a null result, which is what a style that was not loaded gives.
    if (! style.loaded)
        return nullptr;

    auto knob = std::make_unique<MoxRotaryKnob>();
    knob->setRotaryRange (270.0f); // ±135 degrees over a ±138-degree track until the control manager sets the range
    // Has to follow setRotaryRange, which has just set the track to ±141 degrees; these two lines
    // narrow it to ±138.
    knob->trackStart = -juce::degreesToRadians (138.0f);
    knob->trackEnd = juce::degreesToRadians (138.0f);
    knob->arcBrightness = 1.0f;
    knob->setBounds (style.bounds);

    // The skin's own drawing decides whether there is a body at all; a shared drawing alone does
    // not bring one in.
    if (style.knobBase != nullptr)
    {
        knob->bodyDrawable = drawingOf (style.drawnBase, style.knobBase);
        knob->bodyArea = style.knobBaseRect;
    }

    if (style.knobTop != nullptr)
    {
        knob->topDrawable = drawingOf (style.drawnTop, style.knobTop);
        knob->topArea = style.knobTopRect;
    }

    knob->createValueReadout (style.valueText);

    knob->modifierIndicator = style.modifier;
    knob->arcBounds = style.arcBounds;
    knob->valueColour = style.arcValueColor;
    knob->trackColour = style.arcTrackColor;
    knob->arcBrightness = style.arcAlpha;
    knob->arcWidth = style.arcWidth;
    knob->arcDirection = style.arcDirection;
    // The value arc starts from the right end when reversed, from the top when bipolar and
    // otherwise from the left end. It reads the track ends, so they must be set before this.
    knob->valueStart = style.arcDirection == KnobStyle::arcReverse ? knob->trackEnd
                     : (style.arcDirection == KnobStyle::arcBipolar ? 0.0f : knob->trackStart);

    knob->backgroundImage = style.background;
    knob->backgroundArea = style.backgroundRect;

    auto label = std::make_unique<KELLabelComponent>();
    label->juce::Component::setName ("Label");
    label->setColour (juce::Label::textColourId, style.labelFontColor);
    label->setFont (style.labelFont.withHeight (style.labelFontSize));
    label->setJustificationType (style.labelTextJustify);
    const auto& labelArea = style.labelTextRect;
    // A width or height of 0 means the knob's own, which is why the knob gets its bounds first. An
    // area 0 wide and 20 high on a knob 80 wide gives a label of 80 by 20.
    label->setBounds (labelArea.getX(), labelArea.getY(),
                      labelArea.getWidth() != 0 ? labelArea.getWidth() : knob->getWidth(),
                      labelArea.getHeight() != 0 ? labelArea.getHeight() : knob->getHeight());
    label->setMinimumHorizontalScale (0.8f);
    label->setMaxLineCount (2);
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setEditable (false, false);
    knob->setNameLabel (std::move (label));

    knob->setName (parameterName);

    if (withGlobalMix)
    {
        auto button = std::make_unique<KELDrawableButton> ("Global Mix", juce::DrawableButton::ImageStretched);
        // Stand-ins for the style's drawings: the framework copies each picture it is given, eight here.
        const auto up = SharedDrawing::standInFor (drawingOf (style.drawnGlobalMixUp, style.globalMixUp));
        const auto down = SharedDrawing::standInFor (drawingOf (style.drawnGlobalMixDown, style.globalMixDown));
        button->setImages (up.get(), up.get(), down.get(), up.get(), down.get(), down.get(), down.get(), down.get());
        button->setBounds (style.globalMixPlacement);
        button->setClickingTogglesState (true);
        // Otherwise the look-and-feel would fill the area behind the picture with its own colour
        // while the button is on.
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        knob->setGlobalMixButton (std::move (button));
        knob->secondaryParamId = globalMixParamId;
    }

    knob->repaint();
    return knob;
}

void MoxRotaryKnob::setRotaryRange (float degrees)
{
    KELRotaryKnob::setRotaryRange (degrees);

    // The track reaches past the pointer's travel at both ends: 270 degrees gives 135 + 6, a track
    // from -141 to 141.
    const auto half = juce::jlimit (0.0f, 360.0f, degrees) / 2.0f + trackMarginDegrees;
    trackStart = -juce::degreesToRadians (half);
    trackEnd = juce::degreesToRadians (half);
}

void MoxRotaryKnob::setAngle (float radians)
{
    KELRotaryKnob::setAngle (radians);
    // Uses the track ends as they are at this moment, so the range should be set before the angle.
    // With a track of ±141 degrees, an angle of 150 ends the arc at 141.
    valueEnd = juce::jlimit (trackStart, trackEnd, radians);
}

void MoxRotaryKnob::paint (juce::Graphics& g)
{
    if (! backgroundColour.isTransparent())
        g.fillAll (backgroundColour);

    drawStretched (g, backgroundImage, backgroundArea);

    const auto opacity = getAlpha();

    if (bodyDrawable != nullptr)
        bodyDrawable->drawWithin (g, bodyArea, juce::RectanglePlacement::stretchToFit, opacity);

    // Only the pointer disappears on a disabled knob with this flag; body and arc are still drawn.
    if (topDrawable != nullptr && (isEnabled() || ! hidePointerWhenDisabled))
        drawRotated (g, *topDrawable, topArea, angle, opacity);

    // Arc bounds without width or height mean a knob without an arc.
    if (arcBounds.getWidth() > 0.0f && arcBounds.getHeight() > 0.0f)
    {
        const auto centre = arcBounds.getCentre();
        // Half the stroke is taken off so that the line's outer edge meets the bounds: a width of
        // 60 and a stroke of 4 give radius 28, covering 26 to 30. Only the width sets the radius,
        // so the arc stays circular in bounds that are not square.
        const auto radius = arcBounds.getWidth() / 2.0f - arcWidth / 2.0f;
        const juce::PathStrokeType stroke (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

        juce::Path track;
        track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, trackStart, trackEnd, true);
        g.setColour (trackColour);
        g.strokePath (track, stroke);

        juce::Path value;
        // Same radius and stroke as the track, so it covers the track exactly where they overlap.
        // For a reversed arc the start is the larger angle, and the path runs anticlockwise.
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, valueStart, valueEnd, true);
        g.setColour (valueColour.withAlpha (KELWidgets::alphaByte (arcBrightness)));
        g.strokePath (value, stroke);
    }

    // Drawn after the arc so that the overlay lies on top of it; the modifier indicator then goes
    // above everything.
    drawStretched (g, overlayImage, overlayArea);

    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifierIndicator, isModifierEnabled());
}
