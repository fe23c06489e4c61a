#include "device/DeviceManagerThread.h"

#include "comm/MidiProcessing.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/CorvaDeviceManager.h"

// Writes into the unit's preset slots. The unit's front panel can turn to another preset at any
// moment, and request 38 stores whatever the edit buffer holds when it arrives; so nothing here relies
// on the edit buffer still holding what it held a request earlier. An image goes straight into its
// slot (its header names the slot), and where the edit buffer itself must be stored (the player's
// Save), the slot is read before and after, and put back when it took the wrong preset.

namespace
{
    constexpr uint32_t dumpTimeoutMs = 10000;
    constexpr int presetsPerBank = 128;

    const char* const saveErrorPrefix = "Save Preset Error: ";
} // namespace

bool DeviceManagerThread::readPresetDump (uint32_t bank, uint32_t slot, juce::MemoryBlock& out, juce::MemoryBlock& image)
{
    if (services.engine == nullptr || threadShouldExit())
        return false;

    auto transaction = std::make_unique<SysExTransaction> (juce::jmax (dumpTimeoutMs, requestTimeout));
    SysExCodec::buildFunction03 (*transaction, bank, slot, 0);

    // Only the dump of the slot asked for: a late dump of another slot is dropped whole.
    transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (SysExCodec::functionPresetHeader, [bank, slot] (const juce::MidiMessage& header)
                                                                  {
                                                                      PresetDumpHeader parsed;
                                                                      return SysExCodec::parseFunction77 (header, parsed)
                                                                          && (uint32_t) parsed.bank == (bank & 0x7Fu) && (uint32_t) parsed.slot == (slot & 0x7Fu);
                                                                  });
    services.engine->queueTransaction (transaction.get());

    PresetDump dump;
    const bool whole = sendAndWait (transaction.get()) == SysExTransaction::complete && SysExCodec::parseFunction03 (*transaction, dump)
                    && dump.bank == (bank & 0x7Fu) && dump.slot == (slot & 0x7Fu);

    if (whole)
    {
        out.reset();
        transaction->getAllResponseBytes (out);
        image = dump.words;
    }

    if (transaction->getStatus() == SysExTransaction::pending)
        transaction.release(); // still the engine's: it frees what it lets go of after an exit

    return whole;
}

bool DeviceManagerThread::writePresetDumpToSlot (int number, juce::MemoryBlock dump)
{
    if (number < 0 || threadShouldExit())
        return false;

    return CorvaDeviceManager::pointPresetDumpAt ((uint16_t) (number / presetsPerBank), (uint16_t) (number % presetsPerBank), dump)
        && uploadMultiMessageData (dump);
}

DeviceManagerThread::StraightStore DeviceManagerThread::storeEditBufferStraight (int number, uint32_t& heldPreset,
                                                                                  const std::function<bool (const juce::MemoryBlock& image)>& isMeant)
{
    juce::MemoryBlock dump, image;

    if (! readPresetDump (editBufferDumpBank, 0, dump, image) || threadShouldExit())
        return StraightStore::failed;

    // Read after the image: a preset changed before the image was read is seen here.
    if (! requestPresetBlocks (true) || threadShouldExit())
        return StraightStore::failed;

    {
        const juce::ScopedLock listScope (blockListLock);
        heldPreset = presetBlockList.getPresetNumber();
    }

    if (heldPreset != (uint32_t) number)
        return StraightStore::presetChanged;

    if (isMeant == nullptr || ! isMeant (image))
        return StraightStore::notMeant;

    if (number < 0 || threadShouldExit() || ! CorvaDeviceManager::pointPresetDumpAt ((uint16_t) (number / presetsPerBank), (uint16_t) (number % presetsPerBank), dump))
        return StraightStore::failed;

    return uploadMultiMessageData (dump) ? StraightStore::written : StraightStore::unconfirmed;
}

void DeviceManagerThread::setExpectedPreset (int32_t preset)
{
    if (! isThreadRunning())
        expectedPreset = preset;
}

void DeviceManagerThread::savePresetChecked()
{
    const auto number = (int) jobArgument;
    const auto bank = (uint32_t) (number / presetsPerBank);
    const auto slot = (uint32_t) (number % presetsPerBank);
    const auto fail = [this] (const juce::String& text)
    {
        jobFailureText = saveErrorPrefix + text;
        markJobFailed();
    };

    juce::MemoryBlock previousDump, previousImage, editedDump, editedImage;

    // What the slot holds now, to put back should the store take the wrong preset.
    if (! readPresetDump (bank, slot, previousDump, previousImage))
        return fail ("The unit did not send preset " + juce::String (number) + " as it was. Nothing was saved.");

    // What the store is meant to put into the slot.
    if (! readPresetDump (editBufferDumpBank, 0, editedDump, editedImage))
        return fail ("The unit did not send the preset being edited. Nothing was saved.");

    if (expectedPreset >= 0)
    {
        if (! requestPresetBlocks (true))
            return fail ("The unit did not say which preset it holds. Nothing was saved.");

        uint32_t held = 0;

        {
            const juce::ScopedLock listScope (blockListLock);
            held = presetBlockList.getPresetNumber();
        }

        if (held != (uint32_t) expectedPreset)
            return fail ("The unit now holds preset " + juce::String (held) + ", not preset " + juce::String (expectedPreset)
                         + " that was being edited (it was changed on the unit). "
                         + "Nothing was saved; select the preset again and save it once more.");
    }

    if (threadShouldExit())
        return markJobFailed();

    const bool stored = savePreset ((uint32_t) number);

    // Whatever the store's answer, the slot is read back: only its contents say what was stored.
    juce::MemoryBlock storedDump, storedImage;
    const bool readBack = readPresetDump (bank, slot, storedDump, storedImage);

    // The slot holds what was meant: saved, whatever became of the store's answer.
    if (readBack && storedImage == editedImage)
        return;

    if (readBack && storedImage == previousImage && ! stored)
        return fail ("The unit refused to store preset " + juce::String (number) + ". Nothing was saved.");

    // The slot took something else (the preset was changed on the unit as it stored), or cannot be
    // read: what it held is put back straight into it, whatever preset the unit holds now.
    const bool restored = writePresetDumpToSlot (number, previousDump);
    juce::MemoryBlock checkDump, checkImage;
    const bool restoredChecked = restored && readPresetDump (bank, slot, checkDump, checkImage) && checkImage == previousImage;

    if (restoredChecked)
        return fail ("The unit's preset was changed on the unit while preset " + juce::String (number)
                     + " was being saved, so it stored another preset. Preset " + juce::String (number)
                     + " was put back as it was: nothing was saved. Select the preset again and save it once more.");

    fail ("The unit's preset was changed on the unit while preset " + juce::String (number)
          + " was being saved, and what preset " + juce::String (number)
          + " held before could not be put back. Check it on the unit before you use it.");
}
