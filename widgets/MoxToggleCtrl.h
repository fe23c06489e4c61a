#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/ToggleStyle.h"

#include <memory>

class SkinManager;

/**
    The device-page toggle, drawn from a ToggleStyle: the state drawables of its button and its label.
    A click flips it and reports clicked (2); getFloatValue is 1 while on. The unit's answer sets it
    through setDeviceValue.

    This is the least toggle the control factory needs; its title text and keys come with the
    toggle's own work. Owned by its page; message thread only.
*/
class MoxToggleCtrl : public juce::Component,
                      public KELEffectParam_Impl
{
public:
    /**
        Resets style to a fresh record; when the element is given, reads "bounds" (only when not empty)
        and the child "Widget"s "svgButton", "label" and "modifier"; others are ignored.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ToggleStyle& style);

    /** A new toggle sized from the style; owned by the caller. */
    static std::unique_ptr<MoxToggleCtrl> create (const ToggleStyle& style);

    explicit MoxToggleCtrl (const ToggleStyle& style);
    ~MoxToggleCtrl() override;

    bool isOn() const noexcept { return on; }

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    float getFloatValue() const override { return on ? 1.0f : 0.0f; }
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;
    void nameChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    const ToggleStyle style;
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxToggleCtrl)
};
