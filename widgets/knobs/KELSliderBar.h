#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "widgets/knobs/KELSlider.h"
#include "widgets/knobs/SliderBarSkin.h"

#include <memory>

class KELLabelComponent;

/**
    The one-line parameter control of type "sliderExpert": a small modifier indicator, the
    parameter's name as a label, and a horizontal bar slider (KELSlider) whose left part is an
    editable value text box. Built by the control factory from the skin's "sliderExpert" record
    (SliderBarSkin) and drawn with its own look-and-feel (KELSliderBar::LnF).

    It tells its page what the user did through its binding: 1 a click or focus by click or Tab,
    3 the modifier key or a pop-up click on a parameter with a modifier, 13 another pop-up click,
    4 the slider moved (getNormalisedValue), 6/5 and 8/7 the arrow keys, 9 a double-click, 10 a
    number typed into the text box (getFloatValue). The page moves it with setDeviceValue; the
    bar never changes the unit's value itself.

    Owned by its page; message thread only.
*/
class KELSliderBar : public juce::Component,
                     public juce::SettableTooltipClient,
                     public juce::Slider::Listener,
                     public KELSlider::BarListener,
                     public KELEffectParam_Impl
{
public:
    /** Fill modes of the bar: from the left, from the right, from the centre. */
    static constexpr int fillForward = 0;
    static constexpr int fillReverse = 1;
    static constexpr int fillBipolar = 2;

    /** The bar's look: the slider part of the skin record, the unit text and the fill mode. */
    class LnF : public juce::LookAndFeel_V4,
                public juce::Label::Listener
    {
    public:
        LnF();

        /** Copies the slider part of the record (the unit text stays). */
        void setSkin (const SliderBarSkin& skin);

        juce::String unitText;
        int fillMode = fillForward;

        const SliderBarSkin& getSkin() const noexcept { return skin; }

        void drawLabel (juce::Graphics&, juce::Label&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
        void labelTextChanged (juce::Label*) override {}
        void editorShown (juce::Label*, juce::TextEditor&) override;

    private:
        SliderBarSkin skin;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LnF)
    };

    /** A new bar built from the record; the caller places and binds it. */
    static std::unique_ptr<KELSliderBar> create (const SliderBarSkin& skin);

    explicit KELSliderBar (const SliderBarSkin& skin);
    ~KELSliderBar() override;

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    KELSlider* getSlider() const noexcept { return slider.get(); }
    KELLabelComponent* getNameLabel() const noexcept { return nameLabel.get(); }
    LnF& getLookAndFeelOfBar() noexcept { return lookAndFeel; }

    /** The page disables the bar while the value text it shows begins with the marker character. */
    bool markerCheck = false;
    juce::juce_wchar markerCharacter = 0;

    /** Fill mode 0 forward, 1 reverse, 2 bipolar; a changed mode repaints. */
    void setFillMode (int mode);
    int getFillMode() const noexcept { return lookAndFeel.fillMode; }

    /** Whether the mouse wheel moves the slider. */
    void setWheelEnabled (bool enabled);

    /** The slider's position in its range, 0 to 1 (what the page sends when the slider moved). */
    float getNormalisedValue() const;

    //==============================================================================
    /** round (position x 65534), 0 without a slider. */
    uint16_t getValue16() const override;
    /** The number last typed into the text box; 0 without a slider. */
    float getFloatValue() const override;
    /** getNormalisedValue, normalised: the number typed into the box goes as valueEntered. */
    ChosenValue getChosenValue() const override;
    /**
        The unit's answer: unless the slider is being dragged it moves to position / 127 of its
        range (without notification); the text box shows the text; with markerCheck the bar is
        disabled exactly while the text begins with the marker.
    */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    void nameChanged() override;
    void unitChanged() override;

    //==============================================================================
    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void focusGained (FocusChangeType) override;
    /** @internal */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** @internal */
    void sliderValueChanged (juce::Slider*) override;
    /** @internal */
    void valueTextEntered (KELSlider&) override;

private:
    LnF lookAndFeel;
    LabelDesc labelDesc;
    ColourStyle modifierStyle;
    std::unique_ptr<KELLabelComponent> nameLabel;
    std::unique_ptr<KELSlider> slider;
    juce::String storedTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSliderBar)
};
