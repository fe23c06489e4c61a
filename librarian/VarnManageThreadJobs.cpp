#include "librarian/VarnManageThread.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "files/PresetTranslator.h"
#include "layout/EffectManager.h"

namespace
{
    constexpr int presetsPerBank = 128;
    constexpr int writePresetSteps = 6;
    constexpr int writeCabSteps = 3;
} // namespace

//==============================================================================
// Job 1: write presets.

void VarnManageThread::runWritePresets()
{
    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();

        if (auto* item = jobItems[i])
            writeOnePreset (*item, i, n);
    }
}

void VarnManageThread::writeOnePreset (JobItem& item, int i, int n)
{
    const auto text = juce::String::formatted ("Writing preset %d", item.number + displayOffset());
    int step = 0;
    const auto advance = [&] { publish ((double) (writePresetSteps * i + ++step) / (writePresetSteps * n), text); };
    publish ((double) (writePresetSteps * i) / (writePresetSteps * n), text);

    // The preset goes straight into its slot, its header naming the slot, and takes its new name in
    // its own image. It never passes through the edit buffer: a store (request 38) stores whatever the
    // edit buffer holds when it arrives, and the front panel can turn the unit to another preset at
    // any moment, which would land that preset in this slot.

    // Step 1: the data becomes this unit's preset. Data that cannot be made so is never sent: the unit
    // would take a preset of another layout.
    bool ok = services.deviceManager != nullptr && ! item.data.isEmpty() && item.number >= 0
           && services.deviceManager->translatePresetForDevice (item.data);
    advance();

    if (threadShouldExit())
        return;

    item.attempted = true;

    // Step 2: the new name into the image; a name that cannot be put in leaves the preset's own.
    if (ok && (item.rename & 0xFF) != 0)
        PresetTranslator::renamePresetDump (item.data, modelByte, item.name);

    advance();

    // Step 3: the header names the slot.
    ok = ok && ! threadShouldExit()
      && services.deviceManager->retargetPresetDump ((uint16_t) (item.number / presetsPerBank), (uint16_t) (item.number % presetsPerBank), item.data);
    advance();

    // Steps 4 and 5: the image into the slot; the unit stores it once its end has been accepted. An
    // exit before the end leaves the slot as it was, and the item not done.
    ok = ok && ! threadShouldExit() && uploadBlob (item.data);
    advance();
    advance();

    // Step 6: the stored name, read back into the editor's list.
    if (ok && ! threadShouldExit())
        readBackPresetName (item.number);

    advance();

    if (ok)
        markDone (item);
}

void VarnManageThread::readBackPresetName (int number)
{
    juce::MidiMessage reply;

    if (! sendRequest (requestReadPresetName, 0, 0, (uint32_t) number, true, requestTimeout, nullptr, 0, &reply))
        return;

    uint32_t echoed = 0;
    juce::String name;

    if (codec.parsePresetNameReply (reply, echoed, name) != 0 || echoed != (uint32_t) number)
        return;

    if (services.deviceManager == nullptr || services.effectManager == nullptr)
        return;

    const juce::ScopedLock sl (services.deviceManager->getPresetNameLock());
    NameList::setName (*services.effectManager, EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, number, name);
}

//==============================================================================
// Job 2: write user cabinets.

void VarnManageThread::runWriteCabs()
{
    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        if (auto* item = jobItems[i])
            writeOneCab (*item, i, n);

        holdWhilePaused();
    }
}

void VarnManageThread::writeOneCab (JobItem& item, int i, int n)
{
    const auto bank = item.number / (int) CabinetBanks::idStride;
    const auto slot = item.number % (int) CabinetBanks::idStride;
    const auto text = "Writing cab " + getCabSlotLabel (bank, slot);
    int step = 0;
    const auto advance = [&] { publish ((double) (writeCabSteps * i + ++step) / (writeCabSteps * n), text); };
    publish ((double) (writeCabSteps * i) / (writeCabSteps * n), text);

    // Step 1: the unit's upload messages for the slot. Nothing is sent when none can be built.
    juce::MemoryBlock messages;
    bool ok = services.deviceManager != nullptr && item.number >= 0
           && services.deviceManager->importCabImpulseResponse (bank, slot, item.data, false, messages)
           && ! messages.isEmpty();
    advance();

    if (threadShouldExit())
        return;

    item.attempted = true;

    // Step 2: the upload; the unit acknowledges every message.
    ok = ok && uploadBlob (messages);
    advance();

    // Step 3: the slot's name as the unit now reports it.
    if (ok && ! threadShouldExit())
        readBackCabName (bank, slot);

    advance();

    if (ok)
        markDone (item);
}

void VarnManageThread::readBackCabName (int bank, int slot)
{
    // The id goes in a as well as in the value, which the unit echoes: a late answer for another
    // slot is never taken for this one.
    const auto id = CabinetBanks::getCabinetId (bank, slot);
    juce::MidiMessage reply;

    if (! sendRequest (requestCabName, id, 0, id, true, requestTimeout, nullptr, 0, &reply))
        return;

    juce::String name;
    uint32_t code = 0;

    if (codec.parseNameReply (reply, name, code) != 0 || services.deviceManager == nullptr)
        return;

    services.deviceManager->setCabName (bank, slot, name, services.deviceManager->mapCabCode (code));
}

//==============================================================================
// Jobs 3 and 4: read presets and cabinets.

void VarnManageThread::runReadPresets()
{
    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();
        auto* item = jobItems[i];

        if (item == nullptr || threadShouldExit())
            continue;

        publish ((double) i / n, juce::String::formatted ("Exporting preset %d", item->number + displayOffset()));

        if (item->number < 0)
            continue;

        const auto bank = (uint32_t) (item->number / presetsPerBank);
        const auto slot = (uint32_t) (item->number % presetsPerBank);

        SysExTransaction transaction (transferTimeout);
        SysExCodec::buildFunction03 (transaction, bank, slot, 0);
        item->attempted = true;
        transaction.transfer = true;
        services.midi->queueTransaction (&transaction);

        PresetDump dump;

        // Only a whole dump that checks out and names the slot asked for is taken: a late dump of
        // another slot must never land here.
        if (waitForReply (transaction) != SysExTransaction::complete || ! SysExCodec::parseFunction03 (transaction, dump)
            || dump.bank != bank || dump.slot != slot)
            continue;

        item->data.reset();
        transaction.getAllResponseBytes (item->data);
        markDone (*item);
    }
}

void VarnManageThread::runReadCabs()
{
    const int n = jobItems.size();

    for (int i = 0; i < n && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();
        auto* item = jobItems[i];

        if (item == nullptr || threadShouldExit())
            continue;

        publish ((double) i / n, juce::String::formatted ("Exporting cabinet %d of %d", i + 1, n));

        // A slot the dump request cannot reach is not asked for (an index of -1 would be garbage to the unit).
        const auto index = getCabDumpIndex (item->number);

        if (index < 0)
            continue;

        SysExTransaction transaction (transferTimeout);
        SysExCodec::buildFunction19 (transaction, (uint32_t) index);
        item->attempted = true;
        transaction.transfer = true;
        services.midi->queueTransaction (&transaction);

        CabDump dump;

        if (waitForReply (transaction) != SysExTransaction::complete || ! SysExCodec::parseFunction19Reply (transaction, dump)
            || dump.number != (uint32_t) index)
            continue;

        item->data.reset();
        transaction.getAllResponseBytes (item->data);
        markDone (*item);
    }
}
