#pragma once

#include "core/TimedHold.h"
#include "layout/ParamEvent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

/**
    The binding of a widget to one parameter of the unit: which block and parameter it stands for, how
    its value is displayed, whether a modifier is attached, its name, description and help text, and
    the channel through which it tells its page what the user did.

    Every parameter widget inherits it (through KELEffectParam_Impl) beside its framework base, so a
    binding lives and dies with its widget. juce::ChangeBroadcaster is a virtual base: a widget that
    also derives from other framework classes still has exactly one broadcaster.

    A widget reports a user action with sendParamEvent (a ParamEvent code); the listening page reads
    the code with getEventCode, the value with the getters, sends it to the unit, and shows what the
    unit confirms with setDeviceValue. Widgets never change the unit's value themselves.

    Message thread only, except getEventCode and getEventArg, which take the binding's own lock and
    may be called from any thread.
*/
class KELEffectParam : public virtual juce::ChangeBroadcaster
{
public:
    /** The parameter id of a binding that stands for no parameter; pages ignore its events. */
    static constexpr uint16_t noParamId = 0xFFFF;

    ~KELEffectParam() override;

    //==============================================================================
    // What widgets override, in this order.

    /** Drop-downs: replaces text with the selected entry's text. Empty by default. */
    virtual void getSelectedText (juce::String& text) const;

    /** Widgets with an inline text editor close it, discarding what was typed. Nothing by default. */
    virtual void closeValueEditor();

    /** True while the inline text editor is open. False by default. */
    virtual bool isValueEditorOpen() const;

    /**
        Rebuilds the help text and sets it as the widget's accessible title: the description (the name
        when there is none) with line breaks turned into blanks, then ": " and the value text when there
        is one, then ", Modifier Enabled" or ", Modifier Disabled" when the parameter is modifiable.
        A binding that is not a component changes nothing. Knobs and sliders first copy their shown
        value into valueText.
    */
    virtual void updateTooltip();

    /** Stores a 16-bit value (knobs move to value / 127). */
    virtual void setValue16 (uint16_t value) = 0;

    /** The widget's current value in 16 bits (a knob's scaled position, an entry's value, a button's state). */
    virtual uint16_t getValue16() const = 0;

    /** Stores the second value (knobs: the secondary switch). */
    virtual void setValue2 (uint16_t value) = 0;

    /** The second value (knobs: the secondary switch). */
    virtual uint16_t getValue2() const = 0;

    /** The value to send as a number (knob position, entry value, typed number). */
    virtual float getFloatValue() const = 0;

    /** What the player set a control to, and how the unit is to read it. */
    struct ChosenValue
    {
        bool normalised = false; // a fraction 0..1 of the parameter's range; else in the parameter's own units
        float value = 0.0f;
    };

    /**
        What the player has set the control to, as the unit is to take it when the control reports
        clicked or valueChanged. Here the 16-bit value in the parameter's own units; knobs, faders,
        slider bars and toggles answer their place as a fraction of the range (a toggle bound to its
        block type's bypass parameter its state as a whole number), drop-downs the chosen entry's
        value or the typed number.
    */
    virtual ChosenValue getChosenValue() const;

    /** Readouts: replaces text with what the user typed. */
    virtual void getEditText (juce::String& text) const = 0;

    /** Shows what the unit reported: its value, the position 0..127 for knobs and sliders, and its text. */
    virtual void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) = 0;

    /**
        Shows that the control's value is not known: the page has not had it from the unit since the
        preset, block or channel changed, so any value it showed would be another preset's. The next
        setDeviceValue shows a value again. Here the value text is emptied; widgets that show a value
        of their own override it.
    */
    virtual void showValueNotRead();

    /** The binding of a sub-control that drives a second parameter, or nullptr. Owned by the widget. */
    virtual KELEffectParam* getSecondaryBinding() = 0;

    /** The inner component whose mouse events count as the widget's own, or nullptr. */
    virtual juce::Component* getEventComponent() = 0;

    /** Whether a mouse event arose in the widget (or in its event component, when it has one). */
    virtual bool isEventFromSelf (const juce::MouseEvent& event) = 0;

    /** Called after the modifier-enabled state changed. */
    virtual void modifierEnabledChanged() = 0;

    /** Called by setUnit after the unit text changed. */
    virtual void unitChanged() = 0;

    /** Called after the display range changed. */
    virtual void displayRangeChanged() = 0;

    /** Called after the modifiable state changed. */
    virtual void modifiableChanged() = 0;

    /** Called after the modifier-editable state changed. */
    virtual void modifierEditableChanged() = 0;

    /** Called after the mouse-wheel options changed. */
    virtual void optionFlagsChanged() = 0;

    /** Called by drop-downs after their selected entry changed. */
    virtual void selectionChanged() = 0;

    /** Called by setName after the name changed: the widget shows the new name. */
    virtual void nameChanged() = 0;

    /**
        Tells the listening page what the user did: stores the code and its argument under the lock,
        then either calls every change listener now (synchronous; a delivery still pending is
        cancelled) or posts one change message through the message loop unless one is already pending,
        so that several events before delivery reach the page once, with the last code.
        A pending message dies with the binding: a page never hears from a destroyed binding.
        Message thread.
    */
    virtual void sendParamEvent (int32_t code, bool synchronous, int32_t argument);

    /**
        The key that opens the modifier editor: M (either case) without the command key. For that key
        it sends editModifier when the parameter accepts a modifier and answers whether the key was
        used; for any other key it answers nothing, and the widget handles the key itself.
    */
    std::optional<bool> handleModifierEditKey (const juce::KeyPress& key, bool synchronous);

    //==============================================================================
    /**
        The binding that sent a change message, or nullptr when the source is not a binding. Pages call
        it first in their changeListenerCallback. Message thread.
    */
    static KELEffectParam* fromChangeSource (juce::ChangeBroadcaster* source);

    /** False while the binding stands for no parameter (paramId is noParamId): pages ignore its events. */
    bool isBound() const noexcept { return paramId != noParamId; }

    /** The code of the last event sent (a ParamEvent code), read under the lock. Any thread. */
    int32_t getEventCode() const;

    /** The argument of the last event sent, read under the lock. Any thread. */
    int32_t getEventArg() const;

    /** Looks the unit's text up in ParamUnitTable; calls unitChanged when the text differs. Always stores the id. */
    void setUnit (int32_t newUnitId);
    int32_t getUnitId() const noexcept { return unitId; }
    const juce::String& getUnitText() const noexcept { return unitText; }

    /** When the name differs: stores it, then calls updateTooltip and nameChanged. */
    void setName (const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }

    /** When the help description differs: stores it and calls updateTooltip. */
    void setDescription (const juce::String& newDescription);
    const juce::String& getDescription() const noexcept { return description; }

    /** The help text that updateTooltip sets as the title, built from the binding's current state. */
    juce::String buildHelpText() const;

    /** A modifier is attached and enabled, as the unit last reported. Calls modifierEnabledChanged when it changes. */
    void setModifierEnabled (bool shouldBeEnabled);
    bool isModifierEnabled() const noexcept { return modifierEnabled; }

    /** The parameter accepts a modifier. Calls modifiableChanged when it changes. */
    void setModifiable (bool shouldBeModifiable);
    bool isModifiable() const noexcept { return modifiable; }

    /**
        The user may edit the control now: while clear, widgets ignore presses and edits and the page
        opens no modifier editor. Calls modifierEditableChanged when it changes.
    */
    void setModifierEditable (bool shouldBeEditable);
    bool isModifierEditable() const noexcept { return modifierEditable; }

    /**
        The displayed range of the value. Clears displayRangeSet in every case; stores the range and
        calls displayRangeChanged only when one bound differs.
    */
    void setDisplayRange (float newMin, float newMax);
    float getDisplayMin() const noexcept { return displayMin; }
    float getDisplayMax() const noexcept { return displayMax; }

    /** The mouse-wheel options. Calls optionFlagsChanged when one of them changes. */
    void setOptionFlags (bool shouldWheelBeEnabled, bool shouldWheelBeAlternate);
    bool isWheelEnabled() const noexcept { return wheelEnabled; }
    bool isWheelAlternate() const noexcept { return wheelAlternate; }

    //==============================================================================
    // State that the control factory fills right after creating the widget and that pages and the
    // widget read; nothing resets it but the binding's destruction.

    /** While active and not run out, the page's periodic refresh leaves the control alone. */
    TimedHold editHold;

    /**
        The player's gesture the control's edits now belong to, 0 for none: a widget starts a new one
        (beginEditGesture) when a drag starts or the wheel starts to turn, so that the page records the
        edits of one gesture as one undo step.
    */
    uint32_t editGesture = 0;

    /** Gives the control a gesture number no other gesture of the program had. Message thread. */
    void beginEditGesture() noexcept;

    /** The control applies only for some values of another parameter of the same block. */
    std::optional<uint16_t> controllingParamId;
    juce::StringArray controllingStrValues;  // value texts of that parameter for which it applies
    juce::Array<uint16_t> controllingValues; // values of that parameter for which it applies

    /** The modifier keys that make an arrow key a large step: each held exactly when its flag is set. */
    bool largeStepShift = false;
    bool largeStepCommand = true;
    bool largeStepAlt = false;

    uint16_t blockId = 0; // 0: no block
    uint16_t paramId = noParamId;
    int32_t valueFormat = 0; // display format code of the parameter definition

    /** Second parameter of the control; step events on an id at or above the type's parameter count use it. */
    uint16_t secondaryParamId = noParamId;

    /** Parameter a modifier attaches to; noParamId means the control's own. */
    uint16_t modifierParamId = noParamId;

    /** The control sends the MIDI control change controlChangeNumber (low 7 bits) instead of a parameter change. */
    bool sendsControlChange = false;
    uint16_t controlChangeNumber = 0;

    /** Cleared by every setDisplayRange; the widget may set it once it has taken the range in. */
    bool displayRangeSet = false;

    bool dynamicParamInfo = false;

    /** The effective parameter is the layout's parameter plus its "parameterOffset". */
    std::optional<uint16_t> dynamicParamId;

    /** Parameters that lock the control; callers keep it free of duplicates (addIfNotAlreadyThere). */
    juce::Array<uint16_t> lockParams;

    /** 1 for integer-like display formats and the cab-number readout, else 2. */
    int32_t valueKind = 1;

    /** While set, knobs and sliders keep their position when the unit reports a value. */
    bool userEditing = false;

    /** Request id to use instead of the default one when the value is sent; -1 for the default. */
    int32_t requestIdOverride = -1;

    /** Shown while the control is disabled. */
    juce::String disabledText;

    /** A right-click or ctrl-click on a modifiable button or drop-down sends editModifier instead of contextMenu. */
    bool menuClickEditsModifier = true;

    /** The current value as text, appended to the help text. */
    juce::String valueText;

    //==============================================================================
    // How rotary and slider controls read the mouse, the wheel and the modifier keys. The control
    // factory and the pages set them; the widgets read them at each event.

    /** Three modifier keys that an event must show exactly: each held exactly when its flag is set. */
    struct ModifierCombination
    {
        bool shift = false;
        bool command = false;
        bool option = false;

        /** Whether shift, the command key (Ctrl on Linux) and Alt are each down exactly when asked; other keys do not count. */
        bool matches (juce::ModifierKeys keys) const noexcept
        {
            return keys.isShiftDown() == shift && keys.isCommandDown() == command && keys.isAltDown() == option;
        }
    };

    /** The fine-drag (and step-swap) keys: largeStepShift, largeStepCommand and largeStepAlt. */
    ModifierCombination getFineDragKeys() const noexcept { return { largeStepShift, largeStepCommand, largeStepAlt }; }

    /**
        The step event of an arrow key or a wheel movement: stepUp or stepDown in step mode 1,
        their large forms in step mode 2, the two modes swapped while exactly the fine-drag keys are
        held (other modes stay).
    */
    /**
        Whether a wheel movement steps up: the framework gives a positive vertical delta for the
        wheel turned away from the player on every platform, and that turns a control up unless
        the wheel is reversed. A delta of 0 (a sideways scroll) names no direction: callers step
        nothing then.
    */
    bool wheelStepsUp (float deltaY) const noexcept { return (deltaY > 0.0f) != isWheelAlternate(); }

    int32_t stepEventCode (bool up, juce::ModifierKeys keys) const noexcept
    {
        auto mode = stepMode;

        if (getFineDragKeys().matches (keys))
            mode = mode == 1 ? 2 : (mode == 2 ? 1 : mode);

        const int32_t large = up ? ParamEvent::stepUpLarge : ParamEvent::stepDownLarge;
        const int32_t small = up ? ParamEvent::stepUp : ParamEvent::stepDown;
        return mode == 1 ? small : large;
    }

    /**
        Sends the step a wheel movement asks for, when the widget takes steps now (stepsAccepted)
        and its wheel is enabled. A widget whose caption or field hands the wheel on sees one event
        several times: it steps once. A purely sideways scroll steps nothing.
    */
    void stepOnWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, bool stepsAccepted);

    /**
        Sends the step of an arrow key: up and right step up, down and left down, with the command
        key the large step. False for every other key, which the caller handles or passes on.
    */
    bool stepOnArrowKey (const juce::KeyPress& key);

    /** Held during a drag step, they swap linear and circular dragging for that step. */
    ModifierCombination modeSwapKeys { false, false, true };

    /** A double-click with exactly these keys sends doubleClick; with others it opens value entry. */
    ModifierCombination plainDoubleClickKeys { false, false, false };

    /** The widget's opacity while it and its parents are enabled, and while they are not. */
    float enabledAlpha = 1.0f;
    float disabledAlpha = 0.6f;

    /** 1 or 2: which of the step-event pairs (stepUp/stepDown or their large forms) plain arrow keys and the wheel send. */
    int32_t stepMode = 1;

    /** The time stamp of the last wheel event a widget handled, so that one wheel event is handled once. */
    juce::Time lastWheelTime;

protected:
    KELEffectParam();

    /** Replaces the unit text without a look-up, keeping the unit id; calls nothing. */
    void storeUnitText (const juce::String& newUnitText) { unitText = newUnitText; }

private:
    mutable juce::CriticalSection eventLock;
    int32_t eventCode = 0;
    int32_t eventArg = 0;

    bool modifiable = false;
    bool modifierEnabled = false;
    int32_t unitId = 0;
    juce::String unitText;
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    bool wheelEnabled = true;
    bool wheelAlternate = false;
    bool modifierEditable = true;
    juce::String name;
    juce::String description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELEffectParam)
};
