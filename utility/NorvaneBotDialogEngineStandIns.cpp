// A stand-in for the housekeeping's message queue: it goes when the housekeeping lands.

#include "utility/NorvaneBotDialog.h"

#include "core/DialogService.h"

void NorvaneBotDialog::queueMessage (const juce::String& text)
{
    messageText = text;
    messagePending = true;
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", text);
    messagePending = false;
}
