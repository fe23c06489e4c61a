/*
 * Turns a loaded SliderStyle into a ready fader and draws the modifier indicator over the base's
 * painting. create copies geometry, images, value field, label and indicator settings from the
 * style, mostly into fields the fader inherits from KELSliderComponent. The bounds go in first
 * because the label area can fall back on the fader's size. The position is set to 0 last, once
 * images and travel are in place.
 */
#include "widgets/knobs/MoxSliderComponent.h"

#include "skin/SharedDrawing.h"
#include "widgets/KELWidgets.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    /** The style's shared drawing, or a copy of the skin's own for a style that has none made. */
    std::shared_ptr<const juce::Drawable> drawingOf (const std::shared_ptr<const juce::Drawable>& shared, const juce::Drawable* drawable)
    {
        return shared != nullptr ? shared : SharedDrawing::shareCopyOf (drawable);
    }
}

MoxSliderComponent::MoxSliderComponent() = default;
MoxSliderComponent::~MoxSliderComponent() = default;

std::unique_ptr<MoxSliderComponent> MoxSliderComponent::create (const SliderStyle& style, const juce::String& parameterName)
{
    if (! style.loaded)
        return nullptr;

    auto fader = std::make_unique<MoxSliderComponent>();
    fader->setBounds (style.bounds);

    fader->slotImage = drawingOf (style.drawnSlot, style.slot);
    fader->slotRectangle = style.slotRectangle;
    fader->thumbImage = drawingOf (style.drawnFader, style.fader);
    // The pressed thumb shares the drawing and the rectangle of the normal one, so both states
    // have the same picture and area.
    fader->thumbPressedImage = fader->thumbImage;
    fader->thumbRectangle = style.faderRectangle;
    fader->thumbPressedRectangle = style.faderRectangle;
    fader->vertical = style.vertical;
    fader->createThumb();
    fader->travelMinimum = style.faderTravelMinimum;
    fader->travelMaximum = style.faderTravelMaximum;

    const auto& box = style.valueBoxRectangle;
    auto field = std::make_unique<VarnexReadout> (box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::String(),
                                                  juce::Image(), &style.valueFont, style.valueFontColour, style.valueJustification,
                                                  style.valueTextRectangle, style.valueFontSize);
    field->setBackgroundColour (style.valueBoxColour);
    field->setMinimumHorizontalScale (style.valueMinimumHorizontalScale);
    fader->setValueField (std::move (field));

    fader->backgroundImage = style.background;
    fader->backgroundRectangle = style.backgroundRectangle;

    const auto& label = style.labelTextRectangle;
    // A label width or height of 0 stands for the fader's own size, so setBounds must have run. On
    // a fader 40 wide and 200 high, a label area of 5, 10, 0, 20 becomes 5, 10, 40, 20.
    fader->labelRectangle = { label.getX(), label.getY(), label.getWidth() != 0 ? label.getWidth() : fader->getWidth(),
                              label.getHeight() != 0 ? label.getHeight() : fader->getHeight() };
    fader->labelFont = style.labelFont;
    fader->labelFontSize = style.labelFontSize;
    fader->labelColour = style.labelFontColour;
    fader->labelJustification = style.labelJustification;

    fader->setWantsKeyboardFocus (true);
    fader->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    fader->setName (parameterName);
    fader->modifierIndicator = style.modifier;

    fader->indicatorMode = style.indicatorType;
    fader->indicatorRectangle = style.indicatorRectangle;
    fader->indicatorCornerSize = style.indicatorRadius;
    fader->indicatorColour = style.indicatorColour;
    fader->indicatorDisabledAlpha = style.indicatorFactor;
    fader->indicatorCentre = style.indicatorCentre;
    fader->setNormalisedPosition (0.0f);
    return fader;
}

void MoxSliderComponent::paint (juce::Graphics& g)
{
    KELSliderComponent::paint (g);

    // isModifiable decides whether the indicator is drawn at all, and isModifierEnabled picks its
    // look. Drawing it before the base would put it underneath the fader.
    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifierIndicator, isModifierEnabled());
}
