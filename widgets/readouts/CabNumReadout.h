#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ReadoutStyle.h"
#include "skin/KELResizableComponent.h"

#include <memory>
#include <optional>

class KELLabelComponent;
class SkinManager;
class VarnexReadout;

/**
    The cabinet-number readout ("readoutCabNumber"): a caption and an editable number field in which
    the player types the number of the cabinet a cab block's slot plays. Cabinets are shown from 1 and
    valued from 0, so the value is the typed number minus numberOffset.

    The page writes the number into the field (getReadout()->setText) and reads a typed number with
    getValue16 or getFloatValue after the readout reported valueEntered (10). The field takes at most
    four digits, and a number that names no cabinet is refused where it is typed: an empty entry,
    0, or a number beyond the parameter's display range (when the page set one) is not committed,
    so the field keeps showing the cabinet it showed and nothing reaches the page. Only a typed
    entry (10) and focus (1) of the field are reported as the readout's own.

    It reports through its binding: focus by click or Tab select (1); a pop-up press on the readout
    or its caption editModifier (3) when menuClickEditsModifier is set and a modifier is enabled,
    else contextMenu (13); Up and Right stepUp (5, with Command stepUpLarge 6), Down and Left stepDown
    (7, with Command 8); the wheel turned up 7 or 8 and down 5 or 6 by the binding's step mode (a
    purely sideways scroll steps nothing). Keys and the wheel do nothing while it or a parent is
    disabled. Return opens the field's editor and still reaches the parents.

    Built by the control manager with create; owned by its page; owns its field and caption.
    Message thread only.
*/
class CabNumReadout : public juce::Component,
                      public juce::ChangeListener,
                      public KELEffectParam_Impl,
                      public KELResizableComponent
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "label" and "readout". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style);

    /** A new readout (never null) built from the style; owned by the caller. */
    static std::unique_ptr<CabNumReadout> create (const CabNumReadoutStyle& style);

    CabNumReadout();
    ~CabNumReadout() override;

    /** The most digits the field takes. */
    static constexpr int maxDigits = 4;

    /** Subtracted from the typed number to give the value (cabinets are shown from 1, valued from 0). */
    uint16_t numberOffset = 1;

    /** The number field, or nullptr when the style gives none. */
    VarnexReadout* getReadout() const noexcept { return readout.get(); }
    KELLabelComponent* getLabel() const noexcept { return label.get(); }

    /**
        The cabinet value a text names: its leading digits as a number minus numberOffset, when that
        is 0 or more and, while the binding has a display range, within it; nothing otherwise
        (no digits, 0, or out of range).
    */
    std::optional<uint16_t> valueOfText (const juce::String& text) const;

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    //==============================================================================
    /** The value of the field's text (valueOfText); 0 without a field or when the text names no cabinet. */
    uint16_t getValue16() const override;

    /** The same value as a float; 0 without a field or when the text names no cabinet. */
    float getFloatValue() const override;

    /** What the field shows. */
    void getEditText (juce::String& text) const override;

    /** Shows the unit's text in the field. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    void closeValueEditor() override;

    /** True while the field's text editor is open; false without a field. */
    bool isValueEditorOpen() const override;

    /** Shows the binding's name in the caption. */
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
    void sendEvent (int32_t code) { sendParamEvent (code, false, 0); }

    std::unique_ptr<VarnexReadout> readout;
    std::unique_ptr<KELLabelComponent> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNumReadout)
};
