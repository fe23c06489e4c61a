#pragma once

#include "online/VarnChange.h"

#include <cstdint>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class NumberedPicker;

/**
    The exchange browser of the editor: what a downloaded preset or cabinet does on the Ostra.

    An audition puts a preset into the unit's current preset (after the edited-preset question,
    when the current preset holds edits and the settings ask for it) or a cabinet into the chosen
    scratchpad slot; a save opens the browser's own numbered picker (a hidden child, built by the
    main content from the skin section "PickerWindowVarnChange") in which the player picks the
    preset location or user cabinet, and the data is written there. Nothing reaches the unit
    unless it is what it claims to be: a preset must be one whole stored preset of a model the
    Ostra takes (its messages, words and image checked), a cabinet one whole verified impulse
    response; anything else is refused with a warning.

    It hears the device manager's events while it is active (from opening to closing the window):
    the end of the paste or cabinet import it asked for enables the browser's controls again.

    The exchange window holds it. Message thread only.
*/
class MoxVarnChangeDlg : public VarnChange
{
public:
    /** What the browser asks of the unit's side; either may be missing. */
    struct DeviceServices
    {
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
    };

    MoxVarnChangeDlg (const Services& browserServices, const DeviceServices& deviceServices);
    ~MoxVarnChangeDlg() override;

    /** Takes the browser's picker (owned; a NumberedPicker): a hidden child sized to the browser. Null removes it. */
    void setPicker (std::unique_ptr<juce::Component> newPicker);
    juce::Component* getPicker() const noexcept { return picker.get(); }

    /** Whether the browser hears the device manager's events now. */
    bool isListeningToDevice() const noexcept { return listening; }

    bool isPresetSendPending() const noexcept { return presetSendPending; }
    bool isCabSendPending() const noexcept { return cabSendPending; }

    /** Why a downloaded preset may not go to the unit (empty when it may), for a unit of that model byte. */
    static juce::String checkPreset (const juce::MemoryBlock& data, uint8_t unitModel);

    /** The impulse response of a downloaded cabinet file, or false (with a reason) when it is none. */
    static bool checkCab (const juce::MemoryBlock& data, juce::MemoryBlock& impulseResponse, juce::String& reason);

    void startSearch (const DeviceInformation& device, int presetNumberOffset) override;
    void resetSearch (bool full) override;
    void setActive (bool active) override;
    bool sendPresetToDevice (juce::MemoryBlock& presetData, bool audition) override;
    bool sendCabToDevice (juce::MemoryBlock& cabData, bool audition, int auditionSlot) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** Pastes the downloaded preset into the unit's current preset; whether the unit was given the work. */
    bool startPresetAudition();
    void showPresetPicker();
    void showCabPicker();
    void takePickerAnswer();
    uint8_t getUnitModel() const;

    DeviceServices device;
    std::unique_ptr<juce::Component> picker;
    NumberedPicker* numberedPicker = nullptr;
    bool listening = false;
    bool presetSendPending = false;
    bool cabSendPending = false;
    juce::MemoryBlock presetData, cabData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxVarnChangeDlg)
};
