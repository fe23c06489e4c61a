#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The horizontal bar slider of the slider bar (KELSliderBar): its text box always shows the
    display text it is given, whatever the value, and a number typed into the text box is kept as
    the typed value and reported to the bar listeners without moving the slider (the page sends it
    to the unit, whose answer then moves the slider).

    Owned by its bar; message thread only.
*/
class KELSlider : public juce::Slider
{
public:
    /** Hears a value typed into the slider's text box. */
    class BarListener
    {
    public:
        virtual ~BarListener() = default;
        virtual void valueTextEntered (KELSlider& slider) = 0;
    };

    KELSlider() = default;

    void addBarListener (BarListener* listener) { barListeners.add (listener); }
    void removeBarListener (BarListener* listener) { barListeners.remove (listener); }

    /** The text the text box shows; updates the text box. */
    void setDisplayText (const juce::String& text);
    const juce::String& getDisplayText() const noexcept { return displayText; }

    /** The number last typed into the text box. */
    float getTypedValue() const noexcept { return typedValue; }

    /** Stores the text's number as the typed value, tells the bar listeners, and keeps the slider's value. */
    double getValueFromText (const juce::String& text) override;

    /** The display text, whatever the value. */
    juce::String getTextFromValue (double value) override;

private:
    juce::String displayText;
    float typedValue = 0.0f;
    juce::ListenerList<BarListener> barListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSlider)
};
