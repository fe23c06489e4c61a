/*
 * Keeps the shown text and the typed number apart from the slider's position: a typed entry
 * returns the current value, so nothing moves.
 */
#include "widgets/knobs/KELSlider.h"

void KELSlider::setDisplayText (const juce::String& text)
{
    if (text == displayText)
        return;

    displayText = text;
    updateText();
}

double KELSlider::getValueFromText (const juce::String& text)
{
    typedValue = text.getFloatValue();
    barListeners.call ([this] (BarListener& listener) { listener.valueTextEntered (*this); });
    return getValue();
}

juce::String KELSlider::getTextFromValue (double)
{
    return displayText;
}
