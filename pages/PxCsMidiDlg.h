#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MoxDropDownCtrl;
class SkinManager;

/**
    The control-switch MIDI dialog of the foot-controller editor: the external MIDI commands of the
    unit's six control switches, edited through drop-downs over a dimmed copy of the main window.

    So far it holds its selector controls, the drop-downs built from the skin section "PxCsMidiDlg":
    the control-switch selector ("Widget-dd" named "ddControlSwitch"), the enable drop-down
    ("ddEnable") and the command cells ("Widget-dd-table", four commands of five columns in row
    order), each placed at its skin position plus the content origin. The block editor asks it
    whether any of them shows, so that its page keys leave the editor alone while the dialog is
    up. The main content creates it once, hidden, covering its whole design area, and owns it.

    Message thread only.
*/
class PxCsMidiDlg : public juce::Component,
                    public KELResizableComponent
{
public:
    static constexpr int numCommands = 4;
    static constexpr int numColumns = 5;

    /** The panel and the content area, in the main content's design coordinates. */
    static constexpr int panelX = 365, panelY = 316, panelWidth = 550, panelHeight = 300;
    static constexpr int contentX = 366, contentY = 343, contentWidth = 548, contentHeight = 272;

    /** Builds the dialog, hidden, from the skin's "PxCsMidiDlg" section (none without a skin or section). */
    explicit PxCsMidiDlg (const SkinManager* skin);
    ~PxCsMidiDlg() override;

    /** The selector controls that exist, in focus order: the control-switch selector, the enable drop-down, the cells in row order. */
    juce::Array<MoxDropDownCtrl*> getSelectorControls() const;

    /** Whether any selector control is showing on the screen (the dialog is up with it). */
    bool isShowingAnySelectorControl() const;

    MoxDropDownCtrl* getControlSwitchSelector() const noexcept { return controlSwitchSelector.get(); }
    MoxDropDownCtrl* getEnableDropDown() const noexcept { return enableDropDown.get(); }

    /** The cell of a command (0-3) and column (0 type, 1 channel, 2 number, 3 on value, 4 off value); nullptr when absent. */
    MoxDropDownCtrl* getCommandCell (int command, int column) const noexcept;

    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;

private:
    void buildFromSkin (const SkinManager& skin);

    std::unique_ptr<MoxDropDownCtrl> controlSwitchSelector;
    std::unique_ptr<MoxDropDownCtrl> enableDropDown;
    juce::OwnedArray<MoxDropDownCtrl> otherDropDowns;
    std::array<std::array<std::unique_ptr<MoxDropDownCtrl>, numColumns>, numCommands> commandCells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxCsMidiDlg)
};
