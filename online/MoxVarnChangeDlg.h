#pragma once

#include "online/VarnChange.h"

#include <cstdint>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;

/**
    The exchange browser of the editor: a VarnChange that hears the device manager's events while it
    is active (from opening to closing the window) and owns the numbered picker in which a
    downloaded preset or cabinet gets its place on the unit (a hidden child, handed over by the main
    content, which builds it from the skin section "PickerWindowVarnChange").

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

    /** Takes the browser's picker (owned): a hidden child sized to the browser. Null removes it. */
    void setPicker (std::unique_ptr<juce::Component> newPicker);
    juce::Component* getPicker() const noexcept { return picker.get(); }

    /** Whether the browser hears the device manager's events now. */
    bool isListeningToDevice() const noexcept { return listening; }

    void resetSearch (bool full) override;
    void setActive (bool active) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    DeviceServices device;
    std::unique_ptr<juce::Component> picker;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxVarnChangeDlg)
};
