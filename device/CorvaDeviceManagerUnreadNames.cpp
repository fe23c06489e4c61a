#include "device/CorvaDeviceManager.h"

#include "device/DeviceManagerThread.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"

// Preset names that could not be read are asked again behind everything else: the polling thread
// asks for them between its polls, and only while no operation waits, so the player's own work
// always comes first and a long read of names is never started again for a few lost answers.

void CorvaDeviceManager::followUpUnreadPresetNames()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* polling = pollingThread.get();

    if (polling == nullptr || effectManager == nullptr)
        return;

    juce::Array<DeviceManagerThread::NameReadAgain> readAgain;
    bool stillWaiting = false;

    if (! polling->tryTakeNamesReadAgain (readAgain, stillWaiting))
        return;

    // Only an entry that still reads unread takes the name: one that a rename, a save or a fresh
    // read of the list gave a name meanwhile keeps it.
    for (const auto& read : readAgain)
        NameList::replaceName (*effectManager, EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId,
                               read.number, NameListTexts::unread, read.name);

    if (stillWaiting || ! operationQueue.isEmpty())
        return;

    // At rest the list is neither copied nor scanned: it has not changed since the last look, and
    // the thread took nothing from that look (so its answers cannot have left names unread again).
    const auto changes = effectManager->getNumDefinitionChanges();

    if (! polling->isNameLookDue (changes))
        return;

    const auto list = effectManager->findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);
    polling->noteNameLook (changes, false);

    if (! list.has_value())
        return;

    juce::Array<int> unread;

    for (int number = 0; number < list->valueTexts.size(); ++number)
        if (list->valueTexts[number] == NameListTexts::unread)
            unread.add (number);

    // The thread leaves out the numbers it has already asked often enough, so this ends: once it
    // takes none, the next look waits for the list to change.
    if (! unread.isEmpty())
        polling->noteNameLook (changes, polling->readPresetNamesAgain (unread) > 0);
}
