#pragma once

#include "device/MoxComponentComm.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CorvaControlManager;
class KELDrawableButton;
class KELEffectParam;
class KELLabelComponent;
class KELPaintedButton;
class MoxDropDownCtrl;
class SkinManager;

/**
    The control-switch MIDI dialog of the foot-controller editor: the external MIDI commands of the
    unit's six control switches, edited through drop-downs over a dimmed copy of the main window.

    Its widgets come from the skin section "PxCsMidiDlg": the control-switch selector ("Widget-dd"
    named "ddControlSwitch"), the enable drop-down ("ddEnable"), the table's labels and the command
    cells ("Widget-dd-table", four commands of five columns in row order: type, channel, number, on
    value, off value), each placed at its skin position plus the content origin, with the title,
    the close button and the Reset button. Every drop-down is bound to a parameter of the global
    block: the selector to the switch being edited (6999), the others to the switch the unit reports
    there (enable 6993 + n, cell 7000 + 24 column + 4 n + command). The dialog keeps no copy of the
    settings: every choice goes to the unit, and the drop-downs show what the unit answers.

    The main content creates it once, hidden, covering its whole design area, and owns it; the
    foot-controller editor opens it. The block editor asks it whether any of its drop-downs shows,
    so that its page keys leave the editor alone while the dialog is up. Message thread only.
*/
class PxCsMidiDlg : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ChangeListener,
                    public KELResizableComponent,
                    public MoxComponentComm
{
public:
    /** What the dialog works with beside its device mixin (none owned; any may be missing). */
    struct Services
    {
        MoxComponentComm::Services comm;
        SkinManager* skinManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
    };

    static constexpr int numCommands = 4;
    static constexpr int numColumns = 5;
    static constexpr int numSwitches = 6;
    static constexpr int numTableLabels = 9;

    /** The panel and the content area, in the main content's design coordinates. */
    static constexpr int panelX = 365, panelY = 316, panelWidth = 550, panelHeight = 300;
    static constexpr int contentX = 366, contentY = 343, contentWidth = 548, contentHeight = 272;

    /** The global block's parameters: the switch being edited, the first enable, the first id of each column. */
    static constexpr uint16_t selectorParam = 6999;
    static constexpr uint16_t firstEnableParam = 6993;
    static constexpr uint16_t firstCommandParam = 7000;
    static constexpr int columnStride = 24;

    /** The parameter of a command cell of switch n (0-5), command r (0-3) and column c (0-4). */
    static constexpr uint16_t cellParam (int n, int r, int c) noexcept { return (uint16_t) (firstCommandParam + columnStride * c + 4 * n + r); }

    /** Builds the dialog, hidden, from the skin's "PxCsMidiDlg" section (none without a skin or section). */
    explicit PxCsMidiDlg (const Services& services);
    explicit PxCsMidiDlg (const SkinManager* skin);
    ~PxCsMidiDlg() override;

    //==============================================================================
    /** Opens the dialog for the unit of the model byte (the device manager's when 0): fills the drop-downs' choices and binds the switch last reported. */
    void open (uint8_t modelByte = 0);

    /** Hides the dialog; its widgets and their bindings stay. */
    void close();

    /** Binds the enable drop-down and the cells to control switch n (0-5); others are refused. */
    void bindControlSwitch (int n);
    int getBoundSwitch() const noexcept { return boundSwitch; }

    /** The heartbeat's step: the value refresh while visible (refreshPeriodMs 0: none), then the answers. */
    void refreshFromDevice (uint32_t nowMs, uint32_t refreshPeriodMs);

    /**
        Asks whether to reset every command of the bound switch and returns at once; on OK (while that
        switch is still bound) resets them on the unit. Nothing while the question shows already.
    */
    void confirmReset();

    //==============================================================================
    /** The selector controls that exist, in focus order: the control-switch selector, the enable drop-down, the cells in row order. */
    juce::Array<MoxDropDownCtrl*> getSelectorControls() const;

    /** Whether any selector control is showing on the screen (the dialog is up with it). */
    bool isShowingAnySelectorControl() const;

    MoxDropDownCtrl* getControlSwitchSelector() const noexcept { return controlSwitchSelector.get(); }
    MoxDropDownCtrl* getEnableDropDown() const noexcept { return enableDropDown.get(); }

    /** The cell of a command (0-3) and column (0 type, 1 channel, 2 number, 3 on value, 4 off value); nullptr when absent. */
    MoxDropDownCtrl* getCommandCell (int command, int column) const noexcept;

    KELPaintedButton* getResetButton() const noexcept { return resetButton.get(); }
    juce::Button* getCloseButton() const noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void onReply27 (const ParamStateRecord& state) override;

private:
    void buildFromSkin (const SkinManager& skin);
    void fillFromDevice (MoxDropDownCtrl* dropDown, uint16_t paramId);
    void resetHolds();
    void ask (MoxDropDownCtrl* dropDown, uint32_t nowMs, bool force);
    void closeIfNoEditorOpen();
    void sendChosenValue (KELEffectParam& binding);
    void resetSwitchCommands (int n);

    Services dialogServices;
    uint32_t lastRefreshMs = 0;
    bool refreshSelector = true;
    bool selectorAnswered = false;
    int boundSwitch = 0;
    bool resetQuestionOpen = false;

    std::unique_ptr<KELLabelComponent> titleLabel;
    std::unique_ptr<KELDrawableButton> closeButton;
    std::unique_ptr<KELPaintedButton> resetButton;
    std::unique_ptr<MoxDropDownCtrl> controlSwitchSelector;
    std::unique_ptr<MoxDropDownCtrl> enableDropDown;
    juce::OwnedArray<MoxDropDownCtrl> otherDropDowns;
    juce::OwnedArray<KELLabelComponent> tableLabels;
    std::array<std::array<std::unique_ptr<MoxDropDownCtrl>, numColumns>, numCommands> commandCells;
    juce::Point<int> closeButtonPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxCsMidiDlg)
};
