#include "online/MoxVarnChangeDlg.h"

#include "device/CorvaDeviceManager.h"

MoxVarnChangeDlg::MoxVarnChangeDlg (const Services& browserServices, const DeviceServices& deviceServices)
    : VarnChange (browserServices),
      device (deviceServices)
{
}

MoxVarnChangeDlg::~MoxVarnChangeDlg()
{
    if (device.deviceManager != nullptr)
        device.deviceManager->removeChangeListener (this);

    picker.reset();
}

void MoxVarnChangeDlg::setPicker (std::unique_ptr<juce::Component> newPicker)
{
    if (picker != nullptr)
        removeChildComponent (picker.get());

    picker = std::move (newPicker);

    if (picker != nullptr)
    {
        picker->setBounds (0, 0, getWidth(), getHeight());
        picker->setVisible (false);
        addChildComponent (*picker);
    }
}

void MoxVarnChangeDlg::resetSearch (bool full)
{
    VarnChange::resetSearch (full);
}

void MoxVarnChangeDlg::setActive (bool active)
{
    // The browser hears the unit only while its window is open.
    if (device.deviceManager != nullptr)
    {
        if (active)
            device.deviceManager->addChangeListener (this);
        else
            device.deviceManager->removeChangeListener (this);

        listening = active;
    }

    VarnChange::setActive (active);
}

void MoxVarnChangeDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    VarnChange::changeListenerCallback (source);
}
