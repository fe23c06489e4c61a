/*
 * Turns clicks in the dialog into actions, and fills and answers its device and port menus.
 * buttonClicked finds which control was pressed and hands over to one method, or stores the legacy
 * checkbox's state itself. The menus answer through callbacks: a device choice disconnects, looks
 * up the model's record, then selects its ports and the matching device object, while a port
 * choice goes straight to the input or output selection. Both menus use item numbers that the
 * callback must read back in the same way they were given out.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/buttons/ShapeButtonBuilder.h"

#include <algorithm>

namespace
{
    /** The item of the device menu that stands for every model the window knows only generically. */
    constexpr uint8_t specialModel = 0xFF;

    juce::PopupMenu::Options menuAt (juce::Component* target)
    {
        return juce::PopupMenu::Options().withTargetComponent (target);
    }

    // Gives states 0, 1 and 2 the same text, so the label does not change with the button's state.
    // A null button is ignored, so callers can pass the result of get() unchecked.
    void setAllStateTexts (RectTextButton* button, const juce::String& text)
    {
        if (button == nullptr)
            return;

        for (int32_t state = 0; state < 3; ++state)
            setStateLabelText (*button, state, text);
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // Matches by identity, not by label. A control that was not created is null and matches
    // nothing, so the chain below needs no null checks of its own.
    const auto is = [button] (const auto& member)
    { return member != nullptr && button == member.get(); };

    if (is (btnManual))
        openHelpLink (manualAddress);
    else if (is (btnVideo))
        openHelpLink (videoAddress);
    else if (is (btnForum))
        openHelpLink (forumAddress);
    else if (is (btnSupport))
        openHelpLink (supportAddress);
    else if (is (ddDevice))
        chooseDeviceFromMenu();
    else if (is (ddInput))
        choosePortFromMenu (true);
    else if (is (ddOutput))
        choosePortFromMenu (false);
    else if (is (checkHideLegacyDevices))
        hideLegacy = checkHideLegacyDevices->getToggleState();
    else if (is (btnTabSend))
        setSendMode (true);
    else if (is (btnTabRecv))
        setSendMode (false);
    else if (is (btnBrowse))
        browseForFile();
    else if (is (btnShowFile))
        showFileLocation();
    else if (is (btnBegin))
        startTransfer();
    else if (is (btnCancel))
        cancelTransfer();
    else if (is (btnCopyright))
        showReleaseNotes();
}

void NorvaneBotDialog::openHelpLink (const char* address)
{
    DesktopLauncher::getInstance().openWebPage (juce::URL (juce::String (address)));
}

//==============================================================================
juce::PopupMenu NorvaneBotDialog::buildDeviceMenu() const
{
    const bool hidingLegacy = checkHideLegacyDevices != nullptr && checkHideLegacyDevices->isVisible() && checkHideLegacyDevices->getToggleState();

    juce::PopupMenu menu;
    // Stays -1 unless the generic entry is found in send mode; its index is kept so that it can be
    // added after the loop, below a separator, wherever it stands in the list.
    int special = -1;

    for (size_t i = 0; i < deviceChoices.size(); ++i)
    {
        const auto& record = deviceChoices[i];

        // Item ID 0 is what a JUCE menu returns when dismissed, so a record with model 0 could not
        // be told from no choice.
        if (record.model == 0)
            continue;

        if (record.model == specialModel)
        {
            if (sendMode)
                special = (int) i;

            continue;
        }

        if (record.legacy != 0 && hidingLegacy)
            continue;

        // The item ID is the model number, not the position in deviceChoices: a record with model
        // 5 at index 2 comes back as 5, and deviceChosenFromMenu searches for its index again.
        menu.addItem ((int) record.model, record.name);
    }

    if (special >= 0)
    {
        menu.addSeparator();
        menu.addItem ((int) specialModel, deviceChoices[(size_t) special].name);
    }

    return menu;
}

void NorvaneBotDialog::chooseDeviceFromMenu()
{
    // The dialog may be deleted while the menu is open; the SafePointer then turns null and the
    // callback does nothing.
    SafePointer<NorvaneBotDialog> self (this);
    DialogService::getInstance().showPopupMenu (buildDeviceMenu(), menuAt (ddDevice.get()), [self] (int chosen)
                                                    {
                                                        if (self != nullptr)
                                                            self->deviceChosenFromMenu (chosen); });
}

void NorvaneBotDialog::deviceChosenFromMenu (int chosen)
{
    // Zero means the menu was dismissed. The upper bound protects the narrowing below, where 256
    // would become model 0; 255, the generic entry, is still accepted.
    if (chosen <= 0 || chosen > 255)
        return;

    const auto model = (uint8_t) chosen;

    // Choosing always passes through the disconnected state, the current device included: the old
    // ports close and what was known of the unit is forgotten before the new ports open.
    disconnect (true);

    const int index = findDeviceChoice (model);

    // A model without a record stops here, after the disconnect, so no new ports are selected.
    if (index < 0)
        return;

    deviceEntry = deviceChoices[(size_t) index];
    setAllStateTexts (ddDevice.get(), deviceEntry.name);

    selectInputPort (deviceEntry.inputPortName);
    selectOutputPort (deviceEntry.outputPortName);
    SysExCodec::currentModel.store (deviceEntry.model);

    if (sliderBufDelay != nullptr)
        sliderBufDelay->setValue (deviceEntry.bufferDelay, juce::dontSendNotification);

    // Cleared first so that a model no device supports leaves null here, not the previous choice.
    // The first device that has the model wins.
    device = nullptr;

    for (auto* candidate : devices)
    {
        if (candidate != nullptr && candidate->getChoices().hasModel (model))
        {
            device = candidate;
            break;
        }
    }

    // A device that asks for it has the computer's port lists read again at once, so that a unit
    // plugged in a moment ago is in the port menus without waiting for the engine's next re-read.
    if (device != nullptr && device->engineFlag() && engine != nullptr)
        engine->refreshDeviceLists();

    if (isCommandKeyHeld != nullptr && isCommandKeyHeld())
    {
        // Choosing with the command key held drops this model's entries from the skip list and
        // sets forceOffer; entries for other models stay.
        skipList.erase (std::remove_if (skipList.begin(), skipList.end(),
                                        [model] (const SkippedFirmware& entry)
                                        { return entry.model == model; }),
                        skipList.end());
        forceOffer = true;
    }
}

void NorvaneBotDialog::choosePortFromMenu (bool input)
{
    if (engine == nullptr)
        return;

    MidiDeviceList ports;

    if (input)
        engine->getInputDevices (ports);
    else
        engine->getOutputDevices (ports);

    juce::PopupMenu menu;
    // The "no port" item takes -1 because 0 is kept for a dismissed menu; real ports count from 1.
    menu.addItem (-1, noPortName);
    menu.addSeparator();

    for (int i = 0; i < ports.size(); ++i)
        menu.addItem (i + 1, ports.getReference (i).name);

    // The menu answers later: the names are taken now, as the player saw them.
    juce::StringArray names;

    for (const auto& port : ports)
        names.add (port.name);

    SafePointer<NorvaneBotDialog> self (this);
    DialogService::getInstance().showPopupMenu (menu, menuAt (input ? ddInput.get() : ddOutput.get()), [self, input, names] (int chosen)
                                                    {
                                                        // With three ports, 1 to 3 pick names[0] to names[2]
                                                        // and -1 picks noPortName; 0, 4 and -2 are dropped.
                                                        if (self == nullptr || chosen == 0 || chosen > names.size() || chosen < -1)
                                                            return;

                                                        const juce::String name = chosen == -1 ? juce::String (noPortName) : names[chosen - 1];

                                                        if (input)
                                                            self->selectInputPort (name);
                                                        else
                                                            self->selectOutputPort (name); });
}
