#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/KnobStyle.h"

#include <memory>

/**
    The device-page knob, drawn from a KnobStyle: background, base, the value arc, the top turned to
    the value, the label (the binding's name) and the value text. A vertical drag moves it and reports
    valueChanged; the unit's answer moves it back through setDeviceValue.

    This is the least knob the control factory needs: its drag modes, fine mode, keys and wheel come
    with the knob's own work. Owned by its page; message thread only.
*/
class MoxRotaryKnob : public juce::Component,
                      public KELEffectParam_Impl
{
public:
    /** Where the value arc starts. */
    enum class ArcOrigin
    {
        start,
        end,
        centre
    };

    /** Tracking modes (KNOB_TRACKING 1 and 2). */
    static constexpr int trackingLinear = 0;
    static constexpr int trackingCircular = 1;

    /**
        A new knob sized from the style, or nullptr when the style was never loaded from a skin.
        With hasGlobalMix it carries a secondary binding for the block's global-mix parameter.
    */
    static std::unique_ptr<MoxRotaryKnob> create (const KnobStyle& style, const juce::String& controlName, bool hasGlobalMix,
                                                  uint16_t globalMixParamId);

    MoxRotaryKnob (const KnobStyle& style, bool hasGlobalMix, uint16_t globalMixParamId);
    ~MoxRotaryKnob() override;

    /** The sweep in degrees, clamped to 0..360: the pointer turns from minus to plus half of it. */
    virtual void setSweep (float degrees);
    float getSweep() const noexcept { return sweepDegrees; }

    void setTrackingMode (int mode) noexcept { trackingMode = mode; }
    int getTrackingMode() const noexcept { return trackingMode; }

    /** The ring's brightness 0..1; repaints. */
    void setRingBrightness (float brightness);
    float getRingBrightness() const noexcept { return ringBrightness; }

    /** While the shown value text begins with the character the knob disables itself. */
    void setMarkerCheck (bool enabled, juce::juce_wchar character) noexcept;
    bool hasMarkerCheck() const noexcept { return markerCheck; }
    juce::juce_wchar getMarkerCharacter() const noexcept { return markerCharacter; }

    void setArcOrigin (ArcOrigin origin);
    ArcOrigin getArcOrigin() const noexcept { return arcOrigin; }

    void setLabelColour (juce::Colour colour);
    juce::Colour getLabelColour() const noexcept { return labelColour; }

    /** The knob's position, 0..1. */
    float getPosition() const noexcept { return position; }

    //==============================================================================
    using KELEffectParam::getName;
    using KELEffectParam::setName;

    float getFloatValue() const override { return position; }
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    KELEffectParam* getSecondaryBinding() override { return globalMix.get(); }
    void nameChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    /** The binding of the global-mix switch: a plain binding on the knob. */
    struct GlobalMixBinding : public KELEffectParam_Impl
    {
        void nameChanged() override {}
    };

    const KnobStyle style;
    std::unique_ptr<GlobalMixBinding> globalMix;
    float sweepDegrees = 300.0f;
    int trackingMode = trackingLinear;
    float ringBrightness = 1.0f;
    bool markerCheck = false;
    juce::juce_wchar markerCharacter = 0;
    ArcOrigin arcOrigin = ArcOrigin::start;
    juce::Colour labelColour;
    float position = 0.0f;
    float positionAtDragStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxRotaryKnob)
};
