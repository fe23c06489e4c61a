#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutFieldStyle.h"
#include "skin/LabelDesc.h"

#include <memory>

class KELLabelComponent;
class SkinManager;
class VarnexReadout;

/**
    A caption and an inner value field (VarnexReadout) as one parameter control: the field's events
    are reported as the control's own, and values from the unit go to the field. The base of the
    device pages' readouts. Owned by its page; message thread only.
*/
class LabelledReadout : public juce::Component,
                        public KELEffectParam_Impl,
                        private juce::ChangeListener
{
public:
    /** A control of the given size with a caption (when the description was read) and a field (when it has a size). */
    LabelledReadout (juce::Rectangle<int> bounds, const LabelDesc& label, const ReadoutFieldStyle& field);
    ~LabelledReadout() override;

    /**
        Reads the parts a labelled readout's skin element holds: "bounds" (only when not empty) and the
        child "Widget"s "readout" and "label"; others are skipped. Nothing without an element.
    */
    static void parseParts (const SkinManager* skin, const juce::XmlElement* element, juce::Rectangle<int>& bounds,
                            LabelDesc& label, ReadoutFieldStyle& readout);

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledReadout)
};
