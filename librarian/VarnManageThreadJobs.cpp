#include "librarian/VarnManageThread.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "files/PresetTranslator.h"

#include "layout/EffectManager.h"
#include <algorithm>

#include <map>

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

    // Steps 3 to 5: the image straight into its slot, read before and after: the slot ends holding
    // the new preset or what it held, and the item's outcome says which.
    advance();
    SlotOutcome outcome = SlotOutcome::leftAsItWas ("the preset could not be made one this unit takes, so nothing was sent");

    if (ok && ! threadShouldExit())
    {
        itemBeingWritten = &item;
        outcome = makeSlotWriter().writePreset (item.number, item.data);
        itemBeingWritten = nullptr;
    }

    setOutcome (item, outcome);
    ok = ok && outcome.isWritten();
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

    // Step 2: the upload straight into the slot, read before and after where the unit sends the slot.
    const auto dumpNumber = getCabDumpIndex (item.number);
    SlotOutcome outcome = SlotOutcome::leftAsItWas ("the cabinet could not be made one this unit takes, so nothing was sent");

    if (ok && dumpNumber >= 0 && ! threadShouldExit())
    {
        itemBeingWritten = &item;
        outcome = makeSlotWriter().writeCabinet (dumpNumber, messages);
        itemBeingWritten = nullptr;
    }
    else if (ok && ! threadShouldExit())
    {
        const auto end = uploadStream (messages);
        outcome = end.isDone() ? SlotOutcome::wasWritten()
                               : (end.lastMessageSent() ? SlotOutcome::notKnown ("the unit did not confirm the write, and it cannot send the slot back")
                                                        : SlotOutcome::leftAsItWas ("the write was cut off before its last message"));
    }

    setOutcome (item, outcome);
    ok = ok && outcome.isWritten();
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

//==============================================================================
// The stores of the jobs that change presets on the unit (5 and the model's 6).

bool VarnManageThread::readSlotBefore (JobItem& item, SlotWriter::PresetImage& previous)
{
    if (makeSlotWriter().readPreset (item.number, previous))
        return true;

    setOutcome (item, SlotOutcome::leftAsItWas (isConnected() ? "the unit did not send it as it was, so it was not changed"
                                                              : "the connection to the unit was lost before it was changed"));
    return false;
}

bool VarnManageThread::channelValues (const juce::MemoryBlock& list, uint32_t channel, uint32_t paramsPerChannel, juce::Array<uint32_t>& out)
{
    ListReply reply;

    if (paramsPerChannel == 0 || ! SysExCodec::parseFunction74Stream (list.getData(), list.getSize(), reply) || (uint64_t) reply.values.size() < (uint64_t) (channel + 1) * paramsPerChannel)
        return false;

    out.clearQuick();

    for (uint32_t p = 0; p < paramsPerChannel; ++p)
        out.add (reply.values.getUnchecked ((int) (channel * paramsPerChannel + p)));

    return true;
}

VarnManageThread::Look VarnManageThread::lookAtChannel (int preset, uint32_t blockId, uint32_t channel)
{
    PresetBlockList list;
    BlockStateRecord state;

    if (threadShouldExit() || ! requestBlockList (list) || ! requestRecord (blockId, state))
        return Look::unanswered;

    return (int) list.getPresetNumber() == preset && list.isEdited() && state.getChannel() == channel ? Look::held : Look::changed;
}

VarnManageThread::Look VarnManageThread::proveChannelChange (std::vector<ChangedChannel>& changed, int preset, uint32_t blockId,
                                                             uint32_t channel, uint32_t paramsPerChannel, const ChangedChannel* before,
                                                             const std::vector<uint32_t>& except)
{
    if (const auto look = lookAtChannel (preset, blockId, channel); look != Look::held)
        return look;

    juce::MemoryBlock list;
    ChangedChannel noted{ blockId, channel, paramsPerChannel, {} };

    if (! requestDataObject (blockId, list) || ! channelValues (list, channel, paramsPerChannel, noted.values))
        return Look::unanswered;

    if (const auto look = lookAtChannel (preset, blockId, channel); look != Look::held)
        return look;

    // The parameters not written back keep what the change before left: a reload in between would
    // have put the preset's own values back.
    if (before != nullptr)
        for (int p = 0; p < noted.values.size(); ++p)
            if (std::find (except.begin(), except.end(), (uint32_t) p) == except.end() && noted.values[p] != before->values[p])
                return Look::changed;

    changed.push_back (std::move (noted));
    return Look::held;
}

juce::String VarnManageThread::describeLook (Look look)
{
    if (look == Look::changed)
        return "the unit's preset was changed on the unit while it was being changed, which lost its changes";

    return isConnected() ? "the unit did not answer while it was being changed, so its changes were not stored"
                         : "the connection to the unit was lost before its changes were stored";
}

std::optional<bool> VarnManageThread::changesStillHeld (const std::vector<ChangedChannel>& changed)
{
    std::map<uint32_t, juce::MemoryBlock> lists; // each block read once

    for (const auto& noted : changed)
    {
        if (lists.count (noted.blockId) == 0)
        {
            juce::MemoryBlock list;

            if (threadShouldExit() || ! requestDataObject (noted.blockId, list))
                return std::nullopt;

            lists[noted.blockId] = list;
        }

        juce::Array<uint32_t> now;

        if (! channelValues (lists[noted.blockId], noted.channel, noted.paramsPerChannel, now))
            return std::nullopt;

        if (now != noted.values)
            return false;
    }

    return true;
}

bool VarnManageThread::storeEditBufferInto (JobItem& item, const SlotWriter::PresetImage& previous, const std::vector<ChangedChannel>& changed)
{
    const auto shown = [this] (int number)
    { return juce::String::formatted ("%0.3d", number + displayOffset()); };

    // The channels changed before a turn away and back would be the preset's own again.
    if (const auto held = changesStillHeld (changed); ! held.value_or (false))
    {
        setOutcome (item, SlotOutcome::leftAsItWas (! held.has_value()
                                                        ? (isConnected() ? "the unit did not send the values its changes left, so they were not stored"
                                                                         : "the connection to the unit was lost before its changes were stored")
                                                        : "the unit's preset was changed on the unit while it was being changed, which lost its changes"));
        return false;
    }

    auto writer = makeSlotWriter();
    SlotWriter::Expectation expectation;
    expectation.preset = item.number;
    expectation.mustBeEdited = true; // the job changed it
    SlotWriter::PresetImage edits;
    PresetBlockList held;
    SlotOutcome outcome;

    switch (writer.captureEditBuffer (expectation, edits, held))
    {
        case SlotWriter::Capture::taken:
        {
            itemBeingWritten = &item;
            outcome = writer.writePreset (item.number, edits.dump, &previous);
            itemBeingWritten = nullptr;
            break;
        }

        case SlotWriter::Capture::presetChanged:
            outcome = SlotOutcome::leftAsItWas ("the unit was changed to preset " + shown ((int) held.getPresetNumber()) + " on the unit while it was being changed");
            break;

        case SlotWriter::Capture::changesLost:
        case SlotWriter::Capture::notMeant:
            outcome = SlotOutcome::leftAsItWas ("the unit's preset was changed on the unit while it was being changed");
            break;

        case SlotWriter::Capture::failed:
        default:
            outcome = SlotOutcome::leftAsItWas (isConnected() ? "the unit did not send it with its changes, so they were not stored"
                                                              : "the connection to the unit was lost before its changes were stored");
            break;
    }

    setOutcome (item, outcome);
    return outcome.isWritten();
}
