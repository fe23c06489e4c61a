#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutStyle.h"

#include <memory>

class SkinManager;
class KELLabelComponent;
class VarnexReadout;

/**
    The cabinet-number readout ("readoutCabNumber"): a caption and a value field in which the player
    types a cabinet number, reported as valueEntered.

    This is the least readout the control factory needs. Owned by its page; message thread only.
*/
class CabNumReadout : public juce::Component,
                      public KELEffectParam_Impl,
                      private juce::ChangeListener
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "label" and "readout". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style);

    /** A new readout built from the style; owned by the caller. */
    static std::unique_ptr<CabNumReadout> create (const CabNumReadoutStyle& style);

    explicit CabNumReadout (const CabNumReadoutStyle& style);
    ~CabNumReadout() override;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNumReadout)
};
