#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The small tip that shows a parameter's value above the control under the mouse pointer: a
    parameter text and a value text. It shows or hides itself only after a delay: each request
    restarts its timer with the wanted visibility, and the timer applies the last one.

    Owned by its page, which places it; message thread only.
*/
class ParamValueBubble : public juce::Component,
                         private juce::Timer
{
public:
    ParamValueBubble();
    ~ParamValueBubble() override;

    /** Store the text and repaint, only when it differs. */
    void setParamText (const juce::String& text);
    void setValueText (const juce::String& text);

    const juce::String& getParamText() const noexcept { return paramText; }
    const juce::String& getValueText() const noexcept { return valueText; }

    /** Restarts the timer with the delay; when it fires the bubble becomes visible or hidden as asked. */
    void requestVisibility (bool show, int delayMs);

    bool isChangePending() const noexcept { return pending; }
    bool getTargetVisibility() const noexcept { return targetVisible; }

    /** The parameter whose value the bubble shows (the perform panel updates its value text by it). */
    uint16_t paramId = 0xFFFF;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::String paramText, valueText;
    bool pending = false;
    bool targetVisible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamValueBubble)
};
