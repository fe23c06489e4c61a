#pragma once

#include "device/MoxComponentComm.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class CorvaControlManager;
class CorvaGlobalConfiguration;
class EffectLayoutManager;
class EffectManager;
class KELDrawableButton;
class KELEffectParam;
class KELLabelComponent;
class MoxGraphCtrl;
class NumberedPicker;
class SkinManager;

/**
    The floating dialog in which the user attaches, edits and detaches the modifier of one parameter
    of a block: the "Modifier" layout's controls bound to the modifier's block (3 to 34), with the
    modifier's curve and its live marker, over a dimmed copy of the main window.

    The main content creates one, hidden, and owns it; the block editor's parameter menu, the scene
    rows and the sequencer dialog open it with showForParameter. While it is visible the main
    window's heartbeat calls refreshFromDevice, which asks the unit which modifier drives the target,
    polls the values, the curve and the marker, and hands the answers to the controls. The dialog
    never changes its controls on its own: they show what the unit reports.

    Attaching: choosing a source while no modifier drives the target sends request 58 for the target
    and parks the choice until the unit names the new modifier's block, then sends it there.
    Detaching: choosing no source sends the choice, then request 59 for the modifier.

    Message thread only; the open state is written under the dialog's own lock.
*/
class ModifierDialog : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public KELResizableComponent,
                       public MoxComponentComm
{
public:
    /** The services the dialog works with (none owned); any may be missing, and what needs it does nothing. */
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
        EffectLayoutManager* effectLayoutManager = nullptr;
        NumberedPicker* picker = nullptr;
    };

    /** The modifier's parameters, in the order of the Modifier effect type. */
    enum ModifierParameter : uint16_t
    {
        modCtrlId = 0,
        modMin = 1,
        modMax = 2,
        modChannel = 17,
        modXMark = 18
    };

    /** Request ids of the modifier requests. */
    static constexpr uint32_t attachRequest = ParamCodec::requestAttachModifier;
    static constexpr uint32_t detachRequest = 59;
    static constexpr uint32_t resetRequest = ParamValueRequest::resetToDefault;

    static constexpr int firstModifierBlock = 3;
    static constexpr int lastModifierBlock = 34;
    static constexpr int modifierEffectType = 3;
    static constexpr int modifierDialogLayoutKind = 13;

    /** The panel's size when the skin gives none. */
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 408;

    /** Height of the title strip above the content. */
    static constexpr int titleHeight = 28;

    /** A forced graph refresh waits while the engine holds this many waiting requests or more. */
    static constexpr int busyQueueLength = 50;

    static constexpr const char* minMaxTooltip = "Min and Max can not be edited through direct entry.\nTheir range of values are "
                                                 "determined by the parameter being modified.\n\nPlease use the knob below to change the value.";

    /** The open states. */
    enum OpenState : int32_t
    {
        neverShown = 0,
        opened = 1,
        closed = 2
    };

    /** Builds the hidden dialog from the skin's "ModifierDialog" section. */
    explicit ModifierDialog (const Services& services);
    ~ModifierDialog() override;

    //==============================================================================
    /**
        Opens the dialog for a parameter: stores the model byte and the target, shows the layout's
        controls for the unit's firmware, unbound until the unit names the modifier, and tells the
        change listeners (asynchronously) that it opened.
    */
    void showForParameter (uint8_t modelByte, uint16_t targetBlockId, uint16_t targetParamId, const juce::String& title);

    /** Hides the dialog, deleting its controls (open value editors are discarded); tells the listeners. */
    void close();

    /** Asks for the revision of every curve in use that has no request in flight (force: forget those in flight). */
    void refreshGraphs (bool force);

    /** Takes and releases the dialog's lock. */
    void waitUntilIdle();

    /**
        The heartbeat's step while the dialog is visible: the periodic requests (modifier, values,
        curve, marker), then the answers, then the controls' enabling. nowMs is the millisecond counter.
    */
    void refreshFromDevice();
    void refreshFromDevice (uint32_t nowMs);

    //==============================================================================
    int32_t getOpenState() const;
    uint16_t getModifierBlock() const noexcept { return modifierBlock; }
    uint16_t getTargetBlock() const noexcept { return targetBlock; }
    uint16_t getTargetParam() const noexcept { return targetParam; }
    bool hasParkedRequest() const noexcept { return parked.paramId != ParamValueRequest::noParamId; }

    juce::Rectangle<int> getPanelBounds() const noexcept { return panel; }
    juce::Rectangle<int> getContentBounds() const noexcept { return content; }

    int getNumControls() const noexcept { return controls.size(); }
    KELEffectParam* getControl (int index) const noexcept { return controls[index]; }

    /** The first control bound to the parameter, or nullptr. */
    KELEffectParam* findControl (uint16_t paramId) const;

    /** The first graph control, or nullptr. */
    MoxGraphCtrl* findGraph() const;

    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    juce::Button* getCloseButton() const noexcept;

    /** Replaces the millisecond counter the heartbeat step reads (tests). */
    void setClock (std::function<uint32_t()> clock) { dialogClock = std::move (clock); }

    //==============================================================================
    void applyScale (bool applyTransform) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply25 (const ParamStateRecord& state) override;
    void onReply34 (uint32_t a, uint32_t b, uint32_t value) override;
    void onReply35 (uint32_t a, uint32_t b, const uint8_t* data, int count) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;
    void setParameter (const ParamValueRequest& request, uint8_t flags, juce::UndoManager* undoManager) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    /** What the dialog keeps of one curve of one graph: the revision it holds and its request in flight. */
    struct CurveState
    {
        bool inFlight = false;
        uint32_t requestedMs = 0;
        uint32_t revision = 0xFFFFFFFFu;
    };

    static constexpr int numCurves = 4;

    /** How long a curve's revision request may stay unanswered before it is asked again. */
    static constexpr uint32_t curveTimeoutMs = 3000;

    void readSkin();
    void buildControls (uint32_t firmwareMajor, uint32_t firmwareMinor);
    void addControl (KELEffectParam& binding);
    void closeIfNoEditorOpen();
    bool isAnyValueEditorOpen() const;
    void modifierAssigned (uint32_t blockId);
    void parameterStateReceived (const ParamStateRecord& state, bool withText);
    void sendControlValue (KELEffectParam& binding, uint16_t paramId);
    void sendDirectEntry (KELEffectParam& binding, uint16_t paramId);
    void updateEnabling();
    void setParked (const ParamValueRequest& request);
    void clearParked();
    void setOpenState (int32_t state);
    int getQueueLength() const;
    uint32_t now() const;

    Services dialogServices;
    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    juce::Point<int> closeButtonPosition;
    juce::Rectangle<int> panel, content;

    juce::OwnedArray<KELEffectParam> controls;

    uint8_t model = MoxComponentComm::initialModelByte;
    uint16_t targetBlock = 0;
    uint16_t targetParam = 0;
    uint16_t modifierBlock = 0;
    ParamValueRequest parked { 0, ParamValueRequest::noParamId, 0, 0.0f };
    bool valuesChanged = false;

    std::array<CurveState, numCurves> curveStates;

    uint32_t lastModifierQueryMs = 0;
    uint32_t lastGraphPollMs = 0;
    uint32_t lastValuePollMs = 0;

    int32_t openState = neverShown;
    juce::CriticalSection lock;

    std::function<uint32_t()> dialogClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierDialog)
};
