#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ToggleStyle.h"
#include "skin/KELResizableComponent.h"

#include <memory>

class KELDrawableButton;
class KELLabelComponent;
class SkinManager;

/**
    The on/off switch of the device pages (the eleven toggle types): an image button that flips
    between off and on when clicked, the parameter's name in a label beside it and the modifier
    indicator, drawn from a ToggleStyle.

    It reports through its binding: a click on the button clicked (2; the page reads the new state
    with getValue), a click on the label select (1) or, double, doubleClick (9), a pop-up click
    editModifier (3) or contextMenu (13), "M" editModifier, focus by click or Tab select. Return
    clicks the button. The unit's value sets the button without notifying, and the accessible title
    reads "Name: On" or "Name: Off", with the modifier's state when one is attached.

    Built by the control manager with create; owned by its page; owns its button and label.
    Message thread only.
*/
class MoxToggleCtrl : public juce::Component,
                      public juce::Button::Listener,
                      public KELEffectParam_Impl,
                      public KELResizableComponent
{
public:
    /**
        Resets style to a fresh record; when the element is given, reads "bounds" (only when not empty)
        and the child "Widget"s "svgButton", "label" and "modifier" (a later one of a name replacing an
        earlier one); others are ignored.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ToggleStyle& style);

    /** A new toggle (never null) built from the style; owned by the caller. */
    static std::unique_ptr<MoxToggleCtrl> create (const ToggleStyle& style);

    MoxToggleCtrl();
    ~MoxToggleCtrl() override;

    /**
        Replaces the button by one built from the description (left clicks toggle it; the toggle keeps
        the keyboard focus), or leaves the toggle without one when the description has no picture.
    */
    void setButton (const DrawableButtonDesc& desc);

    /** Replaces the name label by one built from the description. */
    void setLabel (const LabelDesc& desc);

    /** The button's state: 1 on, 0 off or without a button. */
    int getValue() const;

    /** Whether the button is on. */
    bool isOn() const { return getValue() != 0; }

    KELDrawableButton* getButton() const noexcept { return button.get(); }
    KELLabelComponent* getLabel() const noexcept { return label.get(); }

    /** The modifier indicator's look. */
    ColourStyle modifierIndicator;

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    //==============================================================================
    /** The button's state as a value: 1.0 on, 0.0 off. */
    float getFloatValue() const override;

    /**
        The button's state, 1.0 on and 0.0 off: normalised, except on the bypass parameter of the
        block's effect type, which the unit takes as a whole number.
    */
    ChosenValue getChosenValue() const override;

    /**
        The button goes on for a nonzero low 16 bits of value, without notifying; rebuilds the title.
        The binding's 16-bit value follows the button (here and on every click).
    */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    /** "Name: On" or "Name: Off", then ", Modifier Enabled" or ", Modifier Disabled" when one is attached. */
    void updateTooltip() override;

    /** The label, whose presses count as the toggle's. */
    juce::Component* getEventComponent() override;

    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    void nameChanged() override;
    void modifierEditableChanged() override;
    void applyScale (bool applyTransform) override;

    /** @internal */
    void buttonClicked (juce::Button* clicked) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void sendEvent (int32_t code) { sendParamEvent (code, false, 0); }

    std::unique_ptr<KELDrawableButton> button;
    std::unique_ptr<KELLabelComponent> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxToggleCtrl)
};
