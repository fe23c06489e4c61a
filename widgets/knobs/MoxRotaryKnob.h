#pragma once

#include "layout/ColourStyle.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include <cstdint>
#include <memory>

struct KnobStyle;

/**
    The rotary knob of the device pages, built by the control manager from the KnobStyle of its
    control type. Everything it does with the mouse, the wheel and the keyboard is its base's
    (KELRotaryKnob); it adds its own drawing: a skinned body, a rotating top, a track arc and a
    value arc whose start follows the parameter's polarity, and the modifier indicator. Its track
    is 6 degrees wider at each end than the pointer's travel, and the value arc never leaves it.

    The page owns the knob; the knob owns its name label and Global Mix button.
    Message thread only.
*/
class MoxRotaryKnob : public KELRotaryKnob
{
public:
    MoxRotaryKnob();
    ~MoxRotaryKnob() override;

    /**
        A new knob (owned by the caller) built from the style: its bounds, body and top drawables
        (copies), value readout, arcs, modifier indicator, background, a name label showing
        parameterName and, with withGlobalMix set, the "Global Mix" toggle button. The binding
        keeps globalMixParamId as its secondary parameter. Null when the style is not loaded.
    */
    static std::unique_ptr<MoxRotaryKnob> create (const KnobStyle& style, const juce::String& parameterName,
                                                  bool withGlobalMix, uint16_t globalMixParamId);

    /** The pointer's range as the base sets it, and a track of ±(min (max (degrees, 0), 360) / 2 + 6) degrees. */
    void setRotaryRange (float degrees) override;

    /** Stores the angle and ends the value arc there, within the track. Does not repaint. */
    void setAngle (float radians) override;

    /** @internal */
    void paint (juce::Graphics& g) override;

    float getTrackStart() const noexcept { return trackStart; }
    float getTrackEnd() const noexcept { return trackEnd; }
    float getValueEnd() const noexcept { return valueEnd; }

    //==============================================================================
    // Set by create and by the control manager (which repaints after writing them).

    ColourStyle modifierIndicator;
    juce::Rectangle<float> arcBounds;  ///< the square both arcs are drawn in; no arcs while it is empty
    juce::Colour valueColour;
    juce::Colour trackColour;
    float arcBrightness = 1.0f;        ///< the value arc's alpha, 0..1
    float arcWidth = 0.0f;
    int32_t arcDirection = 0;          ///< KnobStyle::ArcDirection
    float valueStart = 0.0f;           ///< where the value arc starts: track start, track end or 0

private:
    float trackStart = -2.4085543f;
    float trackEnd = 2.4085543f;
    float valueEnd = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxRotaryKnob)
};
