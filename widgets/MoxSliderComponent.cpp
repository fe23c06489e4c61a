/*
 * Draws a fader from a SliderStyle and lets a drag move it. Both mouseDrag and setDeviceValue
 * write position, from 0 to 1, and faderArea turns it into the rectangle that paint uses. A drag
 * is absolute, so the fader's centre jumps to the pointer, and it reports the change; a value from
 * the unit only updates the picture.
 */
#include "widgets/MoxSliderComponent.h"

#include "layout/ParamEvent.h"

std::unique_ptr<MoxSliderComponent> MoxSliderComponent::create (const SliderStyle& style, const juce::String& controlName)
{
    if (! style.loaded)
        return nullptr;

    auto slider = std::make_unique<MoxSliderComponent> (style);
    slider->setName (controlName);
    return slider;
}

MoxSliderComponent::MoxSliderComponent (const SliderStyle& sliderStyle)
    : style (sliderStyle)
{
    setSize (style.bounds.getWidth(), style.bounds.getHeight());
}

MoxSliderComponent::~MoxSliderComponent() = default;

void MoxSliderComponent::setDeviceValue (int32_t, uint16_t newPosition, const juce::String& text)
{
    position = juce::jlimit (0.0f, 1.0f, (float) newPosition / 127.0f);
    valueText = text;
    repaint();
}

juce::Rectangle<float> MoxSliderComponent::faderArea() const
{
    const auto travel = (float) (style.faderTravelMaximum - style.faderTravelMinimum);
    auto area = style.faderRectangle.toFloat();

    // y grows downwards, so position 0 sits at the travel maximum, the bottom. With travel 20 to
    // 120, a fader 10 high and position 0.25, the centre is at 95 and the top at 90.
    if (style.vertical)
        return area.withY ((float) style.faderTravelMaximum - position * travel - area.getHeight() * 0.5f);

    // Horizontally, position 0 is at the travel minimum: the same numbers put the centre at 45 and
    // the left edge at 40.
    return area.withX ((float) style.faderTravelMinimum + position * travel - area.getWidth() * 0.5f);
}

void MoxSliderComponent::mouseDrag (const juce::MouseEvent& event)
{
    // At least 1, so that equal or reversed travel limits cannot lead to a division by zero or a
    // negative length.
    const auto travel = (float) juce::jmax (1, style.faderTravelMaximum - style.faderTravelMinimum);
    // The inverse of faderArea: with vertical travel 20 to 120, a pointer at y = 45 is 75 along,
    // giving position 0.75 and value 95.
    const auto along = style.vertical ? (float) style.faderTravelMaximum - (float) event.y
                                      : (float) event.x - (float) style.faderTravelMinimum;
    position = juce::jlimit (0.0f, 1.0f, along / travel);
    setValue16 ((uint16_t) juce::roundToInt (position * 127.0f));
    repaint();
    // Sent after the value is stored, so that a handler reading the binding gets the new one.
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void MoxSliderComponent::paint (juce::Graphics& g)
{
    if (style.background.isValid())
        g.drawImage (style.background, style.backgroundRectangle.toFloat());

    if (auto* slot = style.slot)
        slot->drawWithin (g, style.slotRectangle.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    if (auto* fader = style.fader)
        fader->drawWithin (g, faderArea(), juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setColour (style.labelFontColour);
    g.setFont (style.labelFont.withHeight (style.labelFontSize));
    g.drawFittedText (getName(), style.labelTextRectangle, style.labelJustification, 2);

    if (style.valueBoxColour.getAlpha() != 0)
    {
        g.setColour (style.valueBoxColour);
        g.fillRoundedRectangle (style.valueBoxRectangle.toFloat(), 2.0f);
    }

    g.setColour (style.valueFontColour);
    g.setFont (style.valueFont.withHeight (style.valueFontSize));
    g.drawFittedText (valueText, style.valueTextRectangle, style.valueJustification, 1, style.valueMinimumHorizontalScale);
}
