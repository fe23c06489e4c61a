#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/SliderStyle.h"

#include <memory>

/**
    The device-page fader, drawn from a SliderStyle: background, slot, the fader at the value, the
    label (the binding's name) and the value text. A drag along the travel moves it and reports
    valueChanged; the unit's answer moves it through setDeviceValue.

    This is the least fader the control factory needs: its clicks, keys, wheel and indicator modes
    come with the fader's own work. Owned by its page; message thread only.
*/
class MoxSliderComponent : public juce::Component,
                           public KELEffectParam_Impl
{
public:
    /** A new fader sized from the style, or nullptr when the style was never loaded from a skin. */
    static std::unique_ptr<MoxSliderComponent> create (const SliderStyle& style, const juce::String& controlName);

    explicit MoxSliderComponent (const SliderStyle& style);
    ~MoxSliderComponent() override;

    /** The fader's position, 0..1. */
    float getPosition() const noexcept { return position; }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    float getFloatValue() const override { return position; }
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void nameChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    juce::Rectangle<float> faderArea() const;

    const SliderStyle style;
    float position = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxSliderComponent)
};
