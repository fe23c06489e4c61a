#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class SkinManager;

/** The look of a value bubble, read from a skin element "ParamValueBubble" by ParamValueBubble::parseProps. A plain value. */
struct ValueBubbleStyle
{
    juce::Rectangle<int> bounds;          ///< "bounds"
    juce::Rectangle<int> paramBounds;     ///< "paramBounds"
    juce::Font paramFont;                 ///< "paramFont"
    float paramFontSize = 0.0f;           ///< "paramFontSize"
    juce::Colour paramColour;             ///< "paramFontColor"
    juce::Justification paramJustification { 0 }; ///< "paramJustify"
    juce::Rectangle<int> valueBounds;     ///< "valueBounds"
    juce::Font valueFont;                 ///< "valueFont"
    float valueFontSize = 0.0f;           ///< "valueFontSize"
    juce::Colour valueColour;             ///< "valueFontColor"
    juce::Justification valueJustification { 0 }; ///< "valueJustify"
    bool fade = false;                    ///< "fade": "true" in any letter case
    int fadeInTimeMs = 0;                 ///< "fadeInTime"
    bool alwaysOnTop = false;             ///< "alwaysOnTop" (true when the skin leaves it out)
    const juce::Drawable* background = nullptr; ///< "background": one of the skin's drawables, not owned
};

/**
    The small tip that shows a parameter's value above the control under the mouse pointer: a
    skin background graphic and two single-line texts (a parameter text, squeezed before it is
    cut, and a value text, cut but never squeezed). It shows or hides itself only after a delay:
    each requestVisibility restarts its timer with the wanted visibility, and the timer applies
    the last one, fading in over the style's fade-in time when the style asks for a fade. A click
    on the shown bubble hides it at once and drops a pending change.

    The block editor page and the perform panel each own one, built with parseProps and create;
    the bubble sends nothing. Message thread only.
*/
class ParamValueBubble : public juce::Component,
                         private juce::Timer
{
public:
    /**
        Resets style, then, when the skin is given, reads the element's attributes. A null element
        (a skin without the section) leaves the reset style.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ValueBubbleStyle& style);

    /** A new hidden bubble built from the style, owned by the caller. */
    static std::unique_ptr<ParamValueBubble> create (const ValueBubbleStyle& style);

    ParamValueBubble();
    ~ParamValueBubble() override;

    /** Store the text and repaint, only when it differs. */
    void setParamText (const juce::String& text);
    void setValueText (const juce::String& text);

    const juce::String& getParamText() const noexcept { return paramText; }
    const juce::String& getValueText() const noexcept { return valueText; }

    /** Stops a pending change, then starts the timer with the delay for the wanted visibility. */
    void requestVisibility (bool show, int delayMs);

    /** Hides the bubble at once and drops a pending change (its control is gone). */
    void hideNow();

    bool isChangePending() const noexcept { return pending; }
    bool getTargetVisibility() const noexcept { return targetVisible; }
    bool hasBackground() const noexcept { return background != nullptr; }
    bool isFading() const noexcept { return fade; }
    int getFadeInTime() const noexcept { return fadeInTimeMs; }

    /** The effect (block) and the parameter whose value the bubble shows; written and compared by the owner. */
    uint16_t effectId = 0;
    uint16_t paramId = 0xFFFF;

    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::unique_ptr<juce::Drawable> background;
    juce::Font paramFont, valueFont;
    juce::Colour paramColour, valueColour;
    juce::Justification paramJustification { 0 }, valueJustification { 0 };
    juce::Rectangle<int> paramBounds, valueBounds;
    bool fade = false;
    int fadeInTimeMs = 0;

    juce::String paramText, valueText;
    bool pending = false;
    bool targetVisible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamValueBubble)
};
