// Stand-ins for what the window's construction, buttons and housekeeping define; this file goes
// when they land.

#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "core/DialogService.h"

juce::String NorvaneBotDialog::getTransferFolder (bool send) const
{
    if (auto* settings = getUserSettings())
        return settings->getValue (send ? "SEND_DIR" : "RCV_DIR");

    return {};
}

void NorvaneBotDialog::setTransferFolder (bool send, const juce::String& path)
{
    if (auto* settings = getUserSettings())
        settings->setValue (send ? "SEND_DIR" : "RCV_DIR", path);
}

void NorvaneBotDialog::cancelTransfer()
{
    if (device == nullptr)
        return;

    if (sendMode)
    {
        if (engine != nullptr)
            engine->getMultiMessageSender().stop();
    }
    else
    {
        cancelPending = true;
    }
}

void NorvaneBotDialog::queueMessage (const juce::String& text)
{
    messageText = text;
    messagePending = true;
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", text);
    messagePending = false;
}
