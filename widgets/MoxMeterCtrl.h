#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/MeterStyle.h"
#include "widgets/KELMeter.h"

#include <memory>

class SkinManager;
class VarnexReadout;
class KELLabelComponent;

/**
    The device-page meter, built from a MeterStyle: a slot, the level bar (KELMeter), the label and
    an optional value readout. The page feeds it levels; it sends no events.

    This is the least meter the control factory needs; its dB and linear modes and marker rows come
    with the meter's own work. Owned by its page; message thread only.
*/
class MoxMeterCtrl : public juce::Component,
                     public KELEffectParam_Impl
{
public:
    /**
        Resets style; when both skin and element are given, reads "bounds" (only when not empty) and
        the child "Widget"s "readout", "slotMeter", "meter", "label" and "lineIndicator".
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, MeterStyle& style);

    /** A new meter built from the style; owned by the caller. */
    static std::unique_ptr<MoxMeterCtrl> create (const MeterStyle& style);

    explicit MoxMeterCtrl (const MeterStyle& style);
    ~MoxMeterCtrl() override;

    /** The inner level bar. */
    KELMeter* getMeter() noexcept { return meter.get(); }

    /** The dB range the bar shows. */
    void setDbRange (float minimum, float maximum) noexcept;
    float getMinimumDb() const noexcept { return minimumDb; }
    float getMaximumDb() const noexcept { return maximumDb; }

    /** Stores the marker flag and colour and repaints. */
    void setFlags (bool useMarker, juce::Colour markerColour);
    bool isUsingMarker() const noexcept { return useMarker; }
    juce::Colour getMarkerColour() const noexcept { return markerColour; }

    /** Clamped to 0..1: the alpha of the meter's colours becomes 255 x level. */
    void setBrightness (float level);
    float getBrightness() const noexcept { return brightness; }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    void nameChanged() override;
    void paint (juce::Graphics& g) override;

private:
    const MeterStyle style;
    std::unique_ptr<KELMeter> meter;
    std::unique_ptr<KELLabelComponent> label;
    std::unique_ptr<VarnexReadout> readout;
    float minimumDb = 0.0f;
    float maximumDb = 0.0f;
    bool useMarker = false;
    juce::Colour markerColour;
    float brightness = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxMeterCtrl)
};
