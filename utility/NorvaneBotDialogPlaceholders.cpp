#include "utility/NorvaneBotDialog.h"

// The simplest working forms of the window's running behaviour: each is replaced by the file of
// its own concern (transfers and backups, change notifications), and its body here
// removed then.

void NorvaneBotDialog::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void NorvaneBotDialog::selectSendFile (const juce::String& path)
{
    sendFilePath = path;
}

void NorvaneBotDialog::changeListenerCallback (juce::ChangeBroadcaster*) {}

void NorvaneBotDialog::panelSendData (const juce::MemoryBlock&) {}

void NorvaneBotDialog::panelCancelTransfer() {}
