#pragma once

#include "utility/nbPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class KELMultiLineLabelComponent;
class KELSpinControl;
class RectTextButton;
class SkinManager;

/** What the user chose to back up in the backup options panel. Numbers are -1 when not chosen. */
struct BackupSelection
{
    uint8_t bankA = 0, bankB = 0, bankC = 0, bankD = 0;
    uint8_t currentPreset = 0;
    uint8_t system = 0;
    uint8_t userCabBank = 0;
    uint8_t individualPreset = 0;
    int32_t presetNumber = -1;
    uint8_t individualUserCab = 0;
    int32_t userCabNumber = -1; ///< the cab bank item id x 1024 + the typed cab number

    bool operator== (const BackupSelection& other) const noexcept;
};

/**
    The panel in which the user chooses what Norvane-Bot reads back from the Ostra: all or some
    of the four preset banks, the user cab bank and the system settings; or one preset by
    number; or the preset in the edit buffer; or one user cab by number. The four modes are one
    radio group; exactly one is on after any user action.

    The Ostra's device object creates it from the utility skin ("OstraBackupSkin") and owns it;
    the utility window shows it and hears OK and Cancel through the panel listener; the device
    reads the choice with getSelection() when the backup starts. Message thread only.
*/
class OstraBackupDialog : public nbBackupPanel,
                          public juce::ChangeListener,
                          public juce::ChangeBroadcaster
{
public:
    OstraBackupDialog();
    ~OstraBackupDialog() override;

    bool canAccept() override;
    bool canCancel() override { return true; }

    /** Builds the OK/Cancel band, then every widget of "OstraBackupSkin" (replacing older ones). */
    void loadFromSkin (const SkinManager* skin) override;

    void buttonClicked (juce::Button* button) override;
    void deviceInfoChanged() override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** Fills the record from the widgets (every field cleared first). */
    void getSelection (BackupSelection& selection) const;

    /** The unit's first preset number (0 or 1): bank captions and the preset number's range follow it. */
    void setPresetNumberBase (int base);

    /** Sets one mode on and the others off, enabling the widgets of that mode only. */
    void selectMode (bool all, bool preset, bool current, bool cab);

    /** 1 ticks, 0 clears, -1 inverts the six back-up-all options. */
    void changeAllOptions (int command);

    /** The six back-up-all options in the order banks A to D, cab bank, system. */
    std::array<juce::ToggleButton*, 6> getAllOptions() const noexcept;

    // The widgets, each nullptr until the skin made it.
    std::unique_ptr<RectTextButton> selectAllButton, deselectAllButton, invertSelectionButton;
    std::unique_ptr<juce::ToggleButton> BackUpAllToggle;
    std::unique_ptr<juce::ToggleButton> PresetBankAToggle, PresetBankBToggle, PresetBankCToggle, PresetBankDToggle;
    std::unique_ptr<juce::ToggleButton> CabBank1Toggle, SystemToggle;
    std::unique_ptr<KELMultiLineLabelComponent> SystemDescription;
    std::unique_ptr<juce::ToggleButton> PresetToggle;
    std::unique_ptr<KELSpinControl> PresetSpinControl;
    std::unique_ptr<juce::ToggleButton> PresetCurrentToggle;
    std::unique_ptr<juce::ToggleButton> UserCabToggle;
    std::unique_ptr<juce::ComboBox> UserCabBankCombo;
    std::unique_ptr<KELSpinControl> UserCabSlotSpin;
    std::array<juce::Point<int>, 3> dividers;

    static constexpr uint32_t lineColour = 0xFF000000;
    static constexpr int radioGroup = 1;
    static constexpr int userCabBankItemId = 2;

private:
    void buildWidget (const SkinManager& skin, const juce::XmlElement& widget);
    std::unique_ptr<juce::ToggleButton> createToggleFromSkin (const juce::XmlElement& element, bool radio, bool initialState);
    void buildRectButton (const SkinManager& skin, const juce::XmlElement& element, std::unique_ptr<RectTextButton>& slot);
    void buildSpinControls (const SkinManager& skin, const juce::XmlElement& element, const juce::String& name);
    void buildCabBankCombo (const juce::XmlElement& element);
    void replaceChild (juce::Component* old, juce::Component* replacement);
    bool refuse (const juce::String& text, KELSpinControl* focusTarget);
    static int typedNumber (const KELSpinControl* spin);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraBackupDialog)
};
