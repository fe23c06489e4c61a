#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutStyle.h"

#include <memory>

class SkinManager;
class KELLabelComponent;
class VarnexReadout;

/**
    The device-page labelled readout, built from a ReadoutStyle: a caption label and an inner value
    field (VarnexReadout) whose committed text this control reports as valueEntered.

    This is the least readout the control factory needs; its own behaviour comes with the readout's
    own work. Owned by its page; message thread only.
*/
class MoxReadoutCtrl : public juce::Component,
                       public KELEffectParam_Impl,
                       private juce::ChangeListener
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "readout" and "label". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style);

    /** A new readout built from the style; owned by the caller. */
    static std::unique_ptr<MoxReadoutCtrl> create (const ReadoutStyle& style);

    explicit MoxReadoutCtrl (const ReadoutStyle& style);
    ~MoxReadoutCtrl() override;

    /** The inner value field, when the style has one. */
    VarnexReadout* getReadout() noexcept { return readout.get(); }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    float getFloatValue() const override;
    void getEditText (juce::String& text) const override;
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void nameChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::unique_ptr<KELLabelComponent> label;
    std::unique_ptr<VarnexReadout> readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxReadoutCtrl)
};
