/*
 * Holds one of two looks for a lamp and draws the one chosen last. Each setter clears the fields
 * of the other look, so the getters report no leftovers, and asks for a repaint. No lit flag is
 * stored: paint asks for the enabled state every time, and a change of that state triggers the
 * repaint.
 */
#include "widgets/meters/KELLedComponent.h"

KELLedComponent::KELLedComponent() = default;

KELLedComponent::~KELLedComponent() = default;

void KELLedComponent::setImages (const juce::Image& newImageOn, const juce::Image& newImageOff)
{
    useImages = true;
    imageOn = newImageOn;
    imageOff = newImageOff;
    strokeWidth = 0.0f;
    strokeColour = fillColourOn = fillColourOff = juce::Colour();
    repaint();
}

void KELLedComponent::setPaintedLook (float newStrokeWidth, juce::Colour newStrokeColour, juce::Colour newFillColourOn, juce::Colour newFillColourOff)
{
    useImages = false;
    imageOn = {};
    imageOff = {};
    strokeWidth = newStrokeWidth;
    strokeColour = newStrokeColour;
    fillColourOn = newFillColourOn;
    fillColourOff = newFillColourOff;
    repaint();
}

void KELLedComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void KELLedComponent::paint (juce::Graphics& g)
{
    const auto lit = isLit();

    if (useImages)
    {
        const auto& image = lit ? imageOn : imageOff;

        if (image.isValid())
            g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());

        // Image mode ends here even when the chosen image is invalid; the lamp then stays blank
        // instead of falling through to the circle.
        return;
    }

    const auto area = getLocalBounds().toFloat();
    g.setColour (lit ? fillColourOn : fillColourOff);
    g.fillEllipse (area);

    if (strokeWidth > 0.0f)
    {
        g.setColour (strokeColour);
        g.drawEllipse (area, strokeWidth);
    }
}

void KELLedComponent::enablementChanged()
{
    // JUCE also calls this when a parent is enabled or disabled, which is how the lamp follows its
    // page.
    repaint();
}
