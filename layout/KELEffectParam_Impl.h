#pragma once

#include "layout/KELEffectParam.h"

/**
    The default parameter binding that every parameter widget inherits beside its framework base
    (knobs, sliders, buttons, drop-downs, labels, readouts and the device-page controls). It keeps the
    two 16-bit values and answers every operation of KELEffectParam with a neutral default; a widget
    overrides what it shows and implements nameChanged.

    Message thread only, like KELEffectParam (whose event code alone may be read from any thread).
*/
class KELEffectParam_Impl : public KELEffectParam
{
public:
    KELEffectParam_Impl();
    ~KELEffectParam_Impl() override;

    /** Stores value16. */
    void setValue16 (uint16_t value) override;

    /** Returns value16. */
    uint16_t getValue16() const override;

    /** Stores value2. */
    void setValue2 (uint16_t value) override;

    /** Returns value2. */
    uint16_t getValue2() const override;

    /** 0. */
    float getFloatValue() const override;

    /** Empty text. */
    void getEditText (juce::String& text) const override;

    /** Nothing. */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    /** None. */
    KELEffectParam* getSecondaryBinding() override;

    /** None. */
    juce::Component* getEventComponent() override;

    /**
        With an event component: true exactly when the event arose in it. Otherwise true when the
        binding is a component and the event arose in it.
    */
    bool isEventFromSelf (const juce::MouseEvent& event) override;

    /** Rebuilds the help text. */
    void modifierEnabledChanged() override;

    /** Nothing. */
    void unitChanged() override;

    /** Nothing. */
    void displayRangeChanged() override;

    /** Rebuilds the help text. */
    void modifiableChanged() override;

    /** Nothing. */
    void modifierEditableChanged() override;

    /** Nothing. */
    void optionFlagsChanged() override;

    /** Rebuilds the help text. */
    void selectionChanged() override;

private:
    uint16_t value16 = 0;
    uint16_t value2 = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELEffectParam_Impl)
};
