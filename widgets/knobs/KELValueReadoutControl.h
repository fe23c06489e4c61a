#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VarnexReadout;

/**
    What the rotary knob and the fader share: a parameter control that moves along a travel, with
    an editable value readout (a VarnexReadout) that shows the unit's text and takes a typed number.

    It owns the readout and hears it: a select or a typed value in the readout is reported as the
    control's own event. It passes the unit text, the display range and the modifier-editable flag
    on to the readout, closes its editor, opens it on Return, turns the arrow keys and the wheel
    into steps, reports select when focused by a click or Tab, and maps the unit's pointer
    positions (0..127) and the place in the travel to 16-bit values the same way for both.

    Never built on its own: KELRotaryKnob and KELSliderComponent derive from it. Message thread only.
*/
class KELValueReadoutControl : public juce::Component,
                               public juce::ChangeListener,
                               public KELEffectParam_Impl,
                               public KELResizableComponent
{
public:
    ~KELValueReadoutControl() override;

    /** A double-click or Return opens the readout for typing. */
    bool valueEntryEnabled = true;

    //==============================================================================
    /** Closes the readout's editor discarding what was typed. */
    void closeValueEditor() override;
    /** Whether the readout's editor is open. */
    bool isValueEditorOpen() const override;
    /** Gives the readout the unit text. */
    void unitChanged() override;
    /** Gives the readout numeric entry within the display range. */
    void displayRangeChanged() override;
    /** Passes the modifier-editable flag on to the readout. */
    void modifierEditableChanged() override;

    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** @internal */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;
    /** @internal */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    KELValueReadoutControl();

    /** How a stepped range divides the travel (getValue16). */
    enum class Steps
    {
        nearest,    ///< the step nearest the place
        equalShares ///< each step owns an equal share of the travel
    };

    /** The share of the travel a pointer position the unit reports stands for: min (position, 127) / 127. */
    static float fractionOfPosition (uint16_t position) noexcept;

    /**
        The place t (0..1) in the travel as a 16-bit value: t × 65534, or for a stepped range
        (valueKind 1 with a display range) the step the rule picks, never past either end of the
        range: min + the step's index, or the index alone when min is negative.
    */
    uint16_t value16Of (float t, Steps rule) const;

    /**
        Replaces the readout (the control hears it; it accepts up to 100 of "0123456789.-"), shown
        or kept hidden, or removes it with nullptr.
    */
    void setReadout (std::unique_ptr<VarnexReadout> newReadout, bool shown);

    VarnexReadout* getReadout() const noexcept { return readout.get(); }

    /** Opens the readout for typing (showing it when it hides while not edited); false without one or while value entry is off. */
    bool openValueEntry();

    /** Called for an arrow key that steps, before the step is sent. Nothing by default. */
    virtual void stepKeyPressed() {}

    /** A key the control's own keys leave unused, while enabled; true when it was used. False by default. */
    virtual bool otherKeyPressed (const juce::KeyPress&) { return false; }

    /** Called for a wheel event not handled yet, before its step; lastWheelTime is the earlier event's. Nothing by default. */
    virtual void wheelMoved (juce::Time) {}

    /** Called with the number typed into the readout, before valueEntered is reported. Nothing by default. */
    virtual void valueTyped (float) {}

    void sendEvent (int32_t code) { sendParamEvent (code, false, 0); }

private:
    std::unique_ptr<VarnexReadout> readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELValueReadoutControl)
};
