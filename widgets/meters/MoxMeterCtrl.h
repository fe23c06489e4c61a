#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "widgets/meters/MeterStyle.h"
#include "skin/KELResizableComponent.h"
#include "widgets/meters/KELMeter.h"

#include <memory>

class KELLabelComponent;
class KELLine;
class SkinManager;
class VarnexReadout;

/**
    A level of the unit on a device page (input, output, gain reduction, headroom): the level bar
    (KELMeter) in its slot, a read-only readout of the level, a caption, a fixed line from the layout
    and a level marker that the page can move.

    The pages feed it with setLevel as they poll the unit: a bar of a dB type (gain, vu,
    vu_internal) converts the level over the meter's dB range and shows the dB value; any other bar
    takes the level as its lit fraction and shows the given text. It reports focus by click or Tab
    and the caption's events as select (1).

    Built by the control manager with create; owned by its page; owns its children.
    Message thread only.
*/
class MoxMeterCtrl : public juce::Component,
                     public juce::ChangeListener,
                     public KELEffectParam_Impl,
                     public KELResizableComponent
{
public:
    /**
        Resets style; when both skin and element are given, reads "bounds" (only when not empty) and
        the child "Widget"s "readout", "slotMeter", "meter", "label" and "lineIndicator".
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, MeterStyle& style);

    /** A new meter (never null) built from the style; owned by the caller. */
    static std::unique_ptr<MoxMeterCtrl> create (const MeterStyle& style);

    MoxMeterCtrl();
    ~MoxMeterCtrl() override;

    /** The level bar, or nullptr. */
    KELMeter* getMeter() noexcept { return bar.get(); }
    VarnexReadout* getReadout() const noexcept { return readout.get(); }
    KELLabelComponent* getLabel() const noexcept { return label.get(); }

    /** The dB range the dB types show (from the layout item). */
    void setDbRange (float minimum, float maximum) noexcept;
    float getMinimumDb() const noexcept { return minimumDb; }
    float getMaximumDb() const noexcept { return maximumDb; }

    /**
        Shows a level: a dB bar converts it over the dB range and the readout shows "-12.0 dB", or
        as much of it as fits the readout's width ("-12 dB", "-12.0", "-12"; the text is not used);
        any other bar takes it clamped to 0..1 (not a number as 0) and the readout shows text.
        Nothing without a bar.
    */
    void setLevel (const juce::String& text, float level);

    /** Stores the marker flag and colour; repaints when either changed. */
    void setFlags (bool markerShown, juce::Colour markerColour);
    bool isUsingMarker() const noexcept { return markerShown; }
    juce::Colour getMarkerColour() const noexcept { return markerColour; }

    /** Clamped to 0..1: the alpha of the bar's lit colours becomes the brightness; the unlit ones keep theirs. */
    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    /** Where the level marker is drawn, 0..1 of the bar's height; pages write it and repaint. */
    float markerLevel = 0.0f;

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    /** Shows the unit's text in the readout. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void nameChanged() override;
    void applyScale (bool applyTransform) override;

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** The level's text in the most detail the readout has room for. */
    juce::String dbTextThatFits (float db) const;

    SkinRoundedRectDesc slot;
    MeterDesc meterDesc;
    float minimumDb = 0.0f;
    float maximumDb = 0.0f;
    bool markerShown = false;
    float brightness = 1.0f;
    juce::Colour markerColour { 0xffffffff };

    std::unique_ptr<VarnexReadout> readout;
    std::unique_ptr<KELMeter> bar;
    std::unique_ptr<KELLabelComponent> label;
    std::unique_ptr<KELLine> line;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxMeterCtrl)
};
