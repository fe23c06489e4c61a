#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutStyle.h"
#include "skin/KELResizableComponent.h"

#include <memory>

class KELLabelComponent;
class SkinManager;
class VarnexReadout;

/**
    A parameter shown and edited as text on a device page ("readoutCtrl", "readoutCtrl8",
    "readoutNameLong", "readoutNameShort", "readoutNameShortRO", "readoutLeftLabel"): an editable
    value field (VarnexReadout) and a caption label.

    It reports through its binding: a click on the caption select (1) or, double, doubleClick (9),
    focus by click or Tab select, the arrow keys and the wheel steps (5-8; Up and Right up, Down and
    Left down), a value typed into the field valueEntered (10). Return opens the field's editor.
    Keys and the wheel do nothing while the control is disabled or the field is not editable.

    Built by the control manager with create; owned by its page; owns its field and caption.
    Message thread only.
*/
class MoxReadoutCtrl : public juce::Component,
                       public juce::ChangeListener,
                       public KELEffectParam_Impl,
                       public KELResizableComponent
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "readout" and "label". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style);

    /** A new readout (never null) built from the style; owned by the caller. */
    static std::unique_ptr<MoxReadoutCtrl> create (const ReadoutStyle& style);

    MoxReadoutCtrl();
    ~MoxReadoutCtrl() override;

    /** Replaces the value field by one built from the style; the control listens to it. */
    void setReadout (const ReadoutFieldStyle& fieldStyle);

    /** Replaces the caption by one built from the description; the control hears its presses and events. */
    void setLabel (const LabelDesc& desc);

    /** The inner value field, or nullptr. */
    VarnexReadout* getReadout() const noexcept { return readout.get(); }
    KELLabelComponent* getLabel() const noexcept { return label.get(); }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    //==============================================================================
    /** Shows the unit's text in the field. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    /** The number typed into the field; 0 without a field. */
    float getFloatValue() const override;
    /** What was typed into the field. */
    void getEditText (juce::String& text) const override;
    void closeValueEditor() override;
    bool isValueEditorOpen() const override;
    juce::Component* getEventComponent() override;
    void nameChanged() override;
    void applyScale (bool applyTransform) override;

    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** @internal */
    void enablementChanged() override;

private:
    bool acceptsSteps() const;
    void sendEvent (int32_t code) { sendParamEvent (code, false, 0); }

    std::unique_ptr<VarnexReadout> readout;
    std::unique_ptr<KELLabelComponent> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxReadoutCtrl)
};
