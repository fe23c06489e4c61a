#pragma once

#include "device/MoxComponentComm.h"
#include "pages/PageServices.h"
#include "core/TimedHold.h"
#include "device/UndoManagerClient.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class CorvaControlManager;
class CorvaDeviceManager;
class EffectLayoutManager;
class EffectManager;
class KELDrawableButton;
class KELEffectParam;
class KELLabelComponent;
class SkinManager;

/**
    The sequencer dialog: an overlay over the whole design area that shades it and shows, in a panel
    in its middle, the controls of the Controllers block's step sequencer. Built once by the main
    content, hidden; shown by its page.

    So far the dialog is its construction (the four services of the singleton container, each null
    without one, the panel (38, 229, 1204, 475) and inner (39, 256, 1202, 447) rectangles, and the
    close button and title from the skin section "SequencerDialog": "btnClose" placed relative to
    the panel, "labelTitle" across the panel's top 28 pixels; without that section it has no
    widgets), its opening for a block, the parameter controls it hosts while open and their refresh
    from the unit.

    The main content owns it; it owns its widgets. Message thread only.
*/
class SequencerDialog : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        public KELResizableComponent,
                        public MoxComponentComm,
                        public UndoManagerClient
{
public:
    static juce::Rectangle<int> getPanelArea() noexcept { return { 38, 229, 1204, 475 }; }
    static juce::Rectangle<int> getInnerArea() noexcept { return { 39, 256, 1202, 447 }; }

    /** Builds the dialog with the main content's services and skin (none given: no skin, no unit). */
    explicit SequencerDialog (const PageServices& services = {});
    ~SequencerDialog() override;

    /** Where a hosted control's layout position is moved to in the dialog. */
    static constexpr juce::Point<int> controlOffset { 38, 257 };

    /**
        Opens the dialog for a block (the Controllers block): its refresh times start again, its
        tracked blocks are forgotten, and it is shown and given the keyboard focus. The controls are
        hosted after it (hostControl).
    */
    void open (uint16_t blockId);

    /**
        Hosts a parameter control of the open block (owned by the dialog until it closes): its block
        is tracked, it is moved by controlOffset and shown on the dialog.
    */
    KELEffectParam& hostControl (std::unique_ptr<KELEffectParam> control);

    /** Gives the hosted controls the keyboard-focus order 1, 2, ... and the focus to the first that is no label. */
    void numberControls();

    int getNumControls() const noexcept { return controls.size(); }
    KELEffectParam* getControl (int index) const noexcept { return controls[index]; }

    KELDrawableButton* getCloseButton() const noexcept { return closeButton.get(); }
    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    juce::Rectangle<int> getPanelRectangle() const noexcept { return panelRectangle; }
    juce::Rectangle<int> getInnerRectangle() const noexcept { return innerRectangle; }
    uint16_t getShownBlockId() const noexcept { return shownBlockId; }

    /**
        The heartbeat's step while the unit is connected. While the dialog is visible: when
        refreshPeriodMs (not 0) has passed since the last value refresh, each hosted control whose
        hold is free is asked for its value and text (request 26 for the shown block) and held, and
        the tracked blocks are asked about again; when slowPeriodMs (not 0) has passed since the
        last modifier refresh, each control that accepts a modifier and whose modifier hold is free
        is asked which modifier drives it (request 57). Visible or not, the answers that arrived
        are then handed out.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs, uint32_t slowPeriodMs);

    /** Hides the dialog (it stops wanting the keyboard focus) and deletes its hosted controls; its close button does the same. */
    void close();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;

    //==============================================================================
    /** The Controllers block's sequencer parameters: the stage count, the first of the 32 stages, and the editor's own three. */
    static constexpr uint16_t stageCountParam = 36;
    static constexpr uint16_t firstStageParam = 38;
    static constexpr int numStages = 32;
    static constexpr uint16_t setAllParam = 65528;
    static constexpr uint16_t setAllValueParam = 65529;
    static constexpr uint16_t gridHighlightParam = 65530;

    /** The highlight colour of every n-th stage slider. */
    static constexpr juce::uint32 highlightColour = 0xff393939;

    /** The opacity of the stages beyond the stage count. */
    static constexpr float dimmedAlpha = 168.0f / 255.0f;

    /** Every n-th stage from the first is highlighted (0: none); the drop-down shows n. */
    void applyGridHighlight (int n);

    /** Whether the stage slider 0-31 is highlighted. */
    bool isStageHighlighted (int stage) const noexcept { return stage >= 0 && stage < numStages && highlightedStages[(size_t) stage]; }

    /** Sends the value kept for "Set All" to all 32 stages, each an undo step of its own. */
    void setAllStages();

    /** The hosted control bound to the parameter, or nullptr. */
    KELEffectParam* findControl (uint16_t paramId) const noexcept;

private:
    void buildFromSkin();
    void sendControlValue (KELEffectParam& control);
    void sendTypedValue (KELEffectParam& control);
    void editModifier (KELEffectParam& control);
    void showContextMenu (KELEffectParam& control);
    void applyStageCount (int stages);
    bool isAnyValueEditorOpen() const;
    int currentChannel() const;

    SkinManager* skinManager = nullptr;
    EffectLayoutManager* layoutManager = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;

    juce::Rectangle<int> panelRectangle;
    juce::Rectangle<int> innerRectangle;
    uint16_t shownBlockId = 0;
    uint32_t lastValueRefreshMs = 0;
    uint32_t lastModifierRefreshMs = 0;

    /** The hosted controls and, at the same index, the hold of each one's modifier request. */
    juce::OwnedArray<KELEffectParam> controls;
    std::vector<TimedHold> modifierHolds;

    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    EffectManager* effectManager = nullptr;
    std::array<bool, numStages> highlightedStages {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerDialog)
};
