/*
 * Draws a horizontal bar whose fill follows position, a fraction from 0 to 1 that paint() turns
 * into track coordinates. setDeviceValue() and mouseDrag() both write it, but only the drag sends
 * a parameter event, so a device update is not echoed back. The value text changes only through
 * setDeviceValue().
 */
#include "widgets/KELSliderBar.h"

#include "layout/ParamEvent.h"

std::unique_ptr<KELSliderBar> KELSliderBar::create (const SliderBarSkin& skin)
{
    return std::make_unique<KELSliderBar> (skin);
}

KELSliderBar::KELSliderBar (const SliderBarSkin& barSkin)
    : skin (barSkin)
{
    // Only the size comes from the skin here; placing the bar is left to its owner.
    setSize (skin.bounds.getWidth(), skin.bounds.getHeight());
}

KELSliderBar::~KELSliderBar() = default;

void KELSliderBar::setFillMode (int mode)
{
    if (mode == fillMode)
        return;

    fillMode = mode;
    repaint();
}

void KELSliderBar::setDeviceValue (int32_t, uint16_t newPosition, const juce::String& text)
{
    // Full scale is 127, so 127 gives 1.0 and anything larger is held there.
    position = juce::jlimit (0.0f, 1.0f, (float) newPosition / 127.0f);
    valueText = text;
    repaint();
}

void KELSliderBar::mouseDrag (const juce::MouseEvent& event)
{
    const auto track = skin.sliderRectangle.toFloat();
    // The minimum width of 1 prevents division by zero on an empty track. With a track at x 10 and
    // 100 wide, a drag to x 60 gives 0.5, sent as 64.
    position = juce::jlimit (0.0f, 1.0f, ((float) event.x - track.getX()) / juce::jmax (1.0f, track.getWidth()));
    setValue16 ((uint16_t) juce::roundToInt (position * 127.0f));
    repaint();
    // Sent last, so a receiver that reads the control back finds the new value.
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void KELSliderBar::paint (juce::Graphics& g)
{
    const auto track = skin.sliderRectangle.toFloat();
    g.setColour (skin.backgroundColour);
    g.fillRect (track);

    auto filled = track;

    // At position 0.25 on a 100-wide track from x 0, reverse fills 25 to 100, bipolar 25 to 50,
    // and any other mode 0 to 25.
    if (fillMode == fillReverse)
        filled = track.withLeft (track.getX() + position * track.getWidth());
    else if (fillMode == fillBipolar)
        filled = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (track.getCentreX(), track.getX() + position * track.getWidth()), track.getY(),
                                                             juce::jmax (track.getCentreX(), track.getX() + position * track.getWidth()), track.getBottom());
    else
        filled = track.withWidth (position * track.getWidth());

    g.setColour (skin.trackColour);
    g.fillRect (filled);
    g.setColour (skin.borderColour);
    g.drawRect (track, skin.borderLineThickness);

    const auto textBox = skin.textBoxRectangle.toFloat();
    g.setColour (skin.textBackgroundColour);
    g.fillRect (textBox);
    g.setColour (skin.textOutlineColour);
    g.drawRect (textBox, 1.0f);
    g.setColour (skin.textColour);
    g.setFont (skin.font.withHeight (skin.fontSize));
    g.drawFittedText (valueText, skin.textBoxRectangle, skin.textJustify, 1);

    g.setColour (skin.label.fontColor);
    g.setFont (skin.label.font);
    g.drawFittedText (getName(), skin.label.bounds, skin.label.textJustify, 1);
}
