#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "widgets/SliderBarSkin.h"

#include <memory>

/**
    The flat expert slider ("sliderExpert"), drawn from a SliderBarSkin: a track filled to the value
    (forward, reverse or from the centre), a text box and a label. A drag along the track moves it
    and reports valueChanged.

    This is the least bar the control factory needs; its keys, text entry and inner slider come with
    the bar's own work. Owned by its page; message thread only.
*/
class KELSliderBar : public juce::Component,
                     public KELEffectParam_Impl
{
public:
    /** Fill modes. */
    static constexpr int fillForward = 0;
    static constexpr int fillReverse = 1;
    static constexpr int fillBipolar = 2;

    /** A new bar sized from the skin record; owned by the caller. */
    static std::unique_ptr<KELSliderBar> create (const SliderBarSkin& skin);

    explicit KELSliderBar (const SliderBarSkin& skin);
    ~KELSliderBar() override;

    /** The page disables the bar while the shown value text begins with the marker character. */
    bool markerCheck = false;
    juce::juce_wchar markerCharacter = 0;

    /** A changed mode resets the bar's drawing state and repaints. */
    void setFillMode (int mode);
    int getFillMode() const noexcept { return fillMode; }

    /** Whether the mouse wheel moves the bar. */
    void setWheelEnabled (bool enabled) noexcept { wheelMoves = enabled; }
    bool isWheelMoving() const noexcept { return wheelMoves; }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    float getFloatValue() const override { return position; }
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void nameChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    const SliderBarSkin skin;
    int fillMode = fillForward;
    bool wheelMoves = true;
    float position = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSliderBar)
};
