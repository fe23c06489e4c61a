/*
 * Turns what the interface asks for into queued device operations, keeps one background polling
 * thread going, and builds the tracked SysEx requests that fetch preset and cabinet dumps. The
 * queuing calls run on the message thread, as does the step runner that later reads the arguments,
 * so an operation is not stepped between being queued and being filled. Leaving an edited preset
 * may first put a question to the player, and the operation is then queued from the answer's
 * callback. Preset state is read under presetLock, while dump conversion and retargeting share
 * translatorLock. Dump requests return a pointer that their sender must hold until the reply has
 * been handled.
 */
#include "device/CorvaDeviceManager.h"

#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/DeviceDumpProtocol.h"
#include "device/PresetDumpConverter.h"
#include "layout/EffectManager.h"

#include <algorithm>

// The requests pages, dialogs and commands make of the device model. Each queues one device operation
// and, only when it was queued, fills that operation's arguments: a request for an operation that is
// already active must not change the arguments it is running with.

void CorvaDeviceManager::requestInitialization()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (queueOperation (&getOperation (OperationId::initialization)))
        initRequested = 1;

    // Runs even when the operation was not queued, so a repeated request still restarts polling.
    replacePollingThread();
}

void CorvaDeviceManager::replacePollingThread()
{
    // The old thread is only asked to stop: it may be waiting on a request for seconds, and the
    // message thread must not wait for it. It is deleted once it has let go (reapRetiredThreads).
    if (pollingThread != nullptr)
        retireThread (std::move (pollingThread));

    // After shutdown the old thread is still retired, but no new one may start. pollingThread
    // stays null then, as it does when no thread could be created.
    if (shutDown)
        return;

    auto newThread = createDeviceManagerThread (getDeviceInformation(), DeviceManagerThread::pollingThreadName);

    if (newThread == nullptr)
        return;

    // The job is set before the start so that the thread finds it as soon as it runs.
    newThread->setJob (DeviceManagerThread::jobPollDevice, 0);
    newThread->startThread();
    pollingThread = std::move (newThread);
}

// Takes ownership. The exit flag is set before the notify, so a thread woken from a wait sees that
// it must leave instead of going back to waiting.
void CorvaDeviceManager::retireThread (std::unique_ptr<DeviceManagerThread> thread)
{
    if (thread == nullptr)
        return;

    thread->signalThreadShouldExit();
    thread->notify();

    if (engine != nullptr)
        engine->requestPurge();

    // A running thread is parked, because a thread object must not be destroyed while its thread
    // runs. One that has ended, or was not started, is deleted here when the parameter goes out of
    // scope.
    if (thread->isThreadRunning())
        retiredThreads.push_back (std::move (thread));
}

void CorvaDeviceManager::reapRetiredThreads()
{
    // Erasing the pointers deletes the finished threads. Those still running stay in the list for
    // a later call, so this does not block.
    retiredThreads.erase (std::remove_if (retiredThreads.begin(), retiredThreads.end(),
                                          [] (const std::unique_ptr<DeviceManagerThread>& thread)
                                          { return ! thread->isThreadRunning(); }),
                          retiredThreads.end());
}

void CorvaDeviceManager::requestChangePreset (int presetNumber, bool prompt)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto queueChange = [this, presetNumber]
    {
        // This may run long after the request, once the player has answered, so queueOperation
        // decides afresh whether the change is taken. The plain capture of this relies on
        // confirmLeavingEditedPreset checking its weak reference first.
        auto& operation = getOperation (OperationId::changePreset);

        if (queueOperation (&operation))
            operation.number = (uint32_t) presetNumber;
    };

    // A change already on its way asks nothing: the request would be dropped whatever the answer.
    if (getOperation (OperationId::changePreset).active != 0)
        return;

    if (prompt)
        confirmLeavingEditedPreset ("Do you want to change preset?", queueChange);
    else
        queueChange();
}

bool CorvaDeviceManager::needsConfirmationToLeaveEditedPreset() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (configuration == nullptr || ! configuration->promptEdited)
        return false;

    const juce::ScopedLock presetScope (presetLock);
    // Both values are read under one lock, so the edited flag belongs to the preset that was found
    // valid.
    return presetValid != 0 && presetBlockList.isEdited();
}

// Calls onGoAhead at once when there is nothing to lose, later when the player agrees, and not at
// all when they decline, when another question is open or when the manager has gone. Callers must
// therefore put all dependent work inside it and not after the call.
void CorvaDeviceManager::confirmLeavingEditedPreset (const juce::String& question, std::function<void()> onGoAhead)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! needsConfirmationToLeaveEditedPreset())
    {
        if (onGoAhead)
            onGoAhead();

        return;
    }

    // One question at a time: a second request while the player decides would ask twice and could
    // change the preset twice.
    if (askingToLeaveEditedPreset)
        return;

    askingToLeaveEditedPreset = true;
    // The box can outlive the manager. The weak reference turns null in that case, and the answer
    // is dropped.
    juce::WeakReference<CorvaDeviceManager> self (this);

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                  "The current preset is edited.\n" + question,
                                                  [self, onGoAhead = std::move (onGoAhead)] (bool ok)
                                                  {
                                                      if (self == nullptr)
                                                          return;

                                                      // Cleared on either answer, and before the callback
                                                      // runs. If a cancel left it set, later questions
                                                      // would be swallowed and their actions lost.
                                                      self->askingToLeaveEditedPreset = false;

                                                      if (ok && onGoAhead)
                                                          onGoAhead();
                                                  });
}

void CorvaDeviceManager::requestRevertPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD

    uint32_t askedPreset = 0;

    {
        // The number is copied in a scope of its own so that presetLock is not held while the
        // question is put or the operation queued.
        const juce::ScopedLock presetScope (presetLock);

        if (presetValid == 0)
            return;

        askedPreset = presetBlockList.getPresetNumber();
    }

    confirmLeavingEditedPreset ("Do you want to revert it? Its edits will be lost.",
                                [this, askedPreset]
                                {
                                    // The unit may have left the preset while the player decided: its
                                    // edits are gone then, and reverting would bring back the old preset.
                                    {
                                        // With preset 12 noted at the request and the unit now on
                                        // 13, the numbers differ and nothing is queued. Without
                                        // edits no question is shown, and this check follows at
                                        // once.
                                        const juce::ScopedLock presetScope (presetLock);

                                        if (presetValid == 0 || presetBlockList.getPresetNumber() != askedPreset)
                                            return;
                                    }

                                    auto& operation = getOperation (OperationId::revertPreset);

                                    if (queueOperation (&operation))
                                        operation.number = askedPreset;
                                });
}

void CorvaDeviceManager::requestSetPresetName (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::setPresetName);

    if (queueOperation (&operation))
        operation.text = name;
}

void CorvaDeviceManager::requestSavePreset (int presetNumber)
{
    JUCE_ASSERT_MESSAGE_THREAD

    int32_t heldPreset = -1;
    // Held preset and edited flag are taken together under the lock. Without a valid preset they
    // stay at -1 and false, and -1 makes the overload below skip its comparison with the held
    // preset.
    bool edited = false;

    {
        const juce::ScopedLock presetScope (presetLock);

        if (presetValid != 0)
        {
            heldPreset = (int32_t) presetBlockList.getPresetNumber();
            edited = presetBlockList.isEdited();
        }
    }

    requestSavePreset (presetNumber, heldPreset, edited);
}

void CorvaDeviceManager::requestSavePreset (int presetNumber, int32_t editedPreset, bool editedPresetHasEdits)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::savePreset);

    if (! queueOperation (&operation))
        return;

    // A negative number gets no slot outcome and no pending name. Cast to unsigned, -1 becomes
    // 4294967295, which savePreset refuses as out of range once the system information is known.
    operation.number = (uint32_t) presetNumber;

    // A save says what became of its slot however early it ends.
    if (presetNumber >= 0)
        operation.slotOutcomes.push_back ({ presetNumber, SlotOutcome::leftAsItWas (SlotWriter::notBegunReason) });

    // The name goes into the list only once the unit has stored the preset: a save that fails must
    // not leave the list showing a name the unit does not have.
    pendingSavedPresetNumber = -1;
    pendingSavedPresetName = {};

    // The edit buffer that is stored must still be the preset the player was editing, with the
    // edits the player saw.
    operation.expectedPreset = editedPreset;
    operation.expectedEdits = editedPresetHasEdits ? 1 : 0;

    const juce::ScopedLock presetScope (presetLock);

    // The name is remembered when the held preset is the one being saved. With editedPreset 5 and
    // the unit already on 6, the pending number stays -1 and finishPendingPresetNameSave writes
    // nothing.
    if (presetValid != 0 && presetNumber >= 0 && (editedPreset < 0 || (uint32_t) editedPreset == presetBlockList.getPresetNumber()))
    {
        pendingSavedPresetNumber = presetNumber;
        pendingSavedPresetName = presetBlockList.getPresetName();
    }
}

void CorvaDeviceManager::finishPendingPresetNameSave (bool saved)
{
    // The pending pair is copied and cleared first, whether or not the save worked, so one save's
    // name can be written at most once and cannot leak into the next.
    const auto number = pendingSavedPresetNumber;
    const auto name = pendingSavedPresetName;
    pendingSavedPresetNumber = -1;
    pendingSavedPresetName = {};

    if (saved && number >= 0 && effectManager != nullptr)
        NameList::setName (*effectManager, EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, number, name);
}

bool CorvaDeviceManager::requestPastePreset (int bank, int slot, const juce::MemoryBlock* presetData)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (presetData == nullptr || presetData->isEmpty())
        return false;

    auto& operation = getOperation (OperationId::pastePreset);

    if (! queueOperation (&operation))
        return false;

    // runTransfer later forms the slot number as bank * presetsPerBank + slot, the same sum as the
    // outcome entry below, so the two must change together.
    operation.dumpBank = (uint16_t) (bank & 0xFF);
    operation.dumpSlot = (uint16_t) (slot & 0xFF);
    // The block is copied, so the caller may free or alter its own afterwards.
    operation.data = *presetData;
    // Zero makes runOperationStep show the sender's real progress instead of a full bar.
    operation.progressFull = 0;

    // A paste into a stored slot says what became of the slot however early it ends.
    if (operation.dumpBank != DeviceDumpProtocol::editBufferBank)
        operation.slotOutcomes.push_back ({ (int) operation.dumpBank * DeviceDumpProtocol::presetsPerBank + (int) operation.dumpSlot, SlotOutcome::leftAsItWas (SlotWriter::notBegunReason) });

    return true;
}

void CorvaDeviceManager::requestSetSceneName (int scene, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::setSceneName);

    if (queueOperation (&operation))
    {
        operation.number = (uint32_t) scene;
        operation.text = name;
    }
}

void CorvaDeviceManager::requestSetChannel (uint32_t blockId, uint32_t channel, bool allScenes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (blockId == 0 || isShuntBlockId (blockId))
        return;

    if (allScenes)
    {
        auto& operation = getOperation (OperationId::setChannelInAllScenes);

        // The job takes one packed word, with the channel in the upper half and the block in the
        // lower. Channel 2 of block 58 gives 0x0002003A.
        if (queueOperation (&operation))
            operation.jobArgument = (channel << 16) + (blockId & 0xFFFF);

        return;
    }

    auto& operation = getOperation (OperationId::setChannel);

    // Here the channel sits in the upper 32 bits and the block in the lowest 16, as the
    // stepEffectSetChannel step unpacks them. Channel 1 of block 58 gives 0x000000010000003A.
    if (queueOperation (&operation))
        operation.channelChanges.add (((uint64_t) channel << 32) | (blockId & 0xFFFF));
}

void CorvaDeviceManager::requestInsertBlock (int cell, uint32_t blockId)
{
    // An entry holds the cell in its low 8 bits and the block from bit 16 up, so block 58 at cell
    // 5 is 0x003A0005.
    requestInsertBlocks ({ ((uint32_t) cell & 0xFF) | (blockId << 16) });
}

void CorvaDeviceManager::requestInsertBlocks (const juce::Array<uint32_t>& entries)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (entries.isEmpty())
        return;

    auto& operation = getOperation (OperationId::insertBlock);

    if (! queueOperation (&operation))
        return;

    operation.inserts = entries;
    operation.loopCount = (uint32_t) entries.size();
    // The first entry is unpacked here because the first pass sends these fields as they are. The
    // repeat step then drops that entry and loads the next, so 0x003A0005 yields cell 5 and block
    // 58 now.
    operation.gridPosition = entries.getFirst() & 0xFF;
    operation.blockId = entries.getFirst() >> 16;
    insertResult = 0;
}

void CorvaDeviceManager::requestSwapBlocks (uint32_t blockId, uint32_t positionA, uint32_t positionB, uint8_t mode)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::swapBlocks);

    if (! queueOperation (&operation))
        return;

    operation.blockId = blockId;
    // Order matters: the swap step sends the low 8 bits of the first entry as the first cell and
    // of the second entry as the second.
    operation.positions = { positionA, positionB };
    operation.swapMode = mode;
}

bool CorvaDeviceManager::requestPasteBlock (uint32_t blockId, const BlockRecord* record)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (blockId == 0 || isShuntBlockId (blockId))
        return false;

    auto& operation = getOperation (OperationId::blockPaste);

    if (! queueOperation (&operation))
        return false;

    operation.blockId = blockId;
    // A null record means the block clipboard. The copy waits until the operation is queued,
    // because a paste already running reads pasteRecord.
    const auto& source = record != nullptr ? *record : blockClipboard;

    // The caller may pass pasteRecord itself, which must not be copied onto itself.
    if (&source != &pasteRecord)
        pasteRecord.copyFrom (source);

    return true;
}

bool CorvaDeviceManager::requestPasteChannel (uint32_t jobArgument, const BlockRecord& record)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::channelPaste);

    if (! queueOperation (&operation))
        return false;

    operation.jobArgument = jobArgument;

    // As with blocks, the record is replaced after queuing, since a running paste job holds a
    // pointer to it.
    if (&record != &channelPasteRecord)
        channelPasteRecord.copyFrom (record);

    return true;
}

bool CorvaDeviceManager::importUserCab (int bank, int number, const juce::MemoryBlock& impulseData)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& operation = getOperation (OperationId::importUserCab);

    // Checked early to spare the conversion when the request would be dropped anyway.
    if (operation.active != 0)
        return false;

    juce::MemoryBlock messages;

    // Converted before queuing, so unusable impulse data leaves no operation behind.
    if (! importCabImpulseResponse (bank, number, impulseData, true, messages))
        return false;

    if (! queueOperation (&operation))
        return false;

    // The import says what became of the slot however early it ends.
    if (const auto dumpNumber = DeviceDumpProtocol::findCabUploadNumber (messages); dumpNumber >= 0)
        operation.slotOutcomes.push_back ({ dumpNumber, SlotOutcome::leftAsItWas (SlotWriter::notBegunReason) });

    // The move must come after findCabUploadNumber has read the messages, as it empties them.
    operation.data = std::move (messages);
    return true;
}

// Single requests and dumps of whole presets and cabinets.
using namespace DeviceDumpProtocol;

//==============================================================================
SysExTransaction* CorvaDeviceManager::sendRequest (const juce::MidiMessage& message, uint32_t userFlags, uint32_t timeoutMs, bool bulk)
{
    // A null result leaves the step runner with no request to wait for, so its step simply
    // advances.
    if (engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (timeoutMs);
    // The transaction is filled in and listed before the engine gets it, since a reply may arrive
    // once it is queued. With requestKeptBySender set, the step runner deletes it after reply
    // processing has marked it handled.
    transaction->request = message;
    transaction->userTag = userFlags;
    transaction->bulk = bulk;
    addToRequestList (transaction);
    engine->queueTransaction (transaction);
    return transaction;
}

SysExTransaction* CorvaDeviceManager::requestPresetDump (uint32_t bank, uint32_t slot)
{
    if (engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (standardTimeoutMs);
    SysExCodec::buildFunction03 (*transaction, bank, slot, 0);
    transaction->userTag = requestKeptBySender;

    // Only the dump of the slot asked for: a late dump of another slot (the previous request's,
    // say) is dropped header and all, and this request goes on waiting for its own.
    transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (presetHeaderFunction, [bank, slot] (const juce::MidiMessage& header)
                                               {
                                                   // SysEx data bytes carry 7 bits, so the requested
                                                   // numbers are cut to match the header: slot 130 is
                                                   // compared as 2.
                                                   PresetDumpHeader parsed;
                                                   return SysExCodec::parseFunction77 (header, parsed)
                                                       && (uint32_t) parsed.bank == (bank & 0x7Fu) && (uint32_t) parsed.slot == (slot & 0x7Fu);
                                               });
    addToRequestList (transaction);
    engine->queueTransaction (transaction);
    return transaction;
}

SysExTransaction* CorvaDeviceManager::requestCabDump (uint32_t cabNumber)
{
    if (engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (standardTimeoutMs);
    SysExCodec::buildFunction19 (*transaction, cabNumber);
    transaction->userTag = requestKeptBySender;
    transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (cabHeaderFunction, [cabNumber] (const juce::MidiMessage& header)
                                               {
                                                   // The cabinet number is compared in 14 bits, so
                                                   // 16389 would match a header numbered 5.
                                                   CabDumpHeader parsed;
                                                   return SysExCodec::parseFunction7A (header, parsed) && parsed.number == (cabNumber & 0x3FFFu);
                                               });
    addToRequestList (transaction);
    engine->queueTransaction (transaction);
    return transaction;
}

bool CorvaDeviceManager::translatePresetForDevice (juce::MemoryBlock& presetData)
{
    const juce::ScopedLock sl (translatorLock);

    const auto* bytes = static_cast<const uint8_t*> (presetData.getData());

    // The size is tested first so that short or empty data is refused before its bytes are read.
    if (presetData.getSize() < 6 || std::memcmp (bytes, presetDataPrefix, sizeof (presetDataPrefix)) != 0)
        return false;

    const auto source = bytes[modelByteIndex];
    const auto target = firmwareVersion.model;

    // Data already made for this model passes unchanged and needs no translator.
    if (source == target)
        return true;

    // Both models must lie in 16 to 18: 16 to 17 goes to the translator, while 15 to 16 is
    // refused.
    const bool accepted = source >= 16 && source <= 18 && target >= 16 && target <= 18;
    return accepted && presetTranslator != nullptr && presetTranslator->convertPresetDump (presetData, source, target);
}

// Takes the lock that pointPresetDumpAt itself does not take, so the data is not rewritten during
// a conversion.
bool CorvaDeviceManager::retargetPresetDump (uint16_t bank, uint16_t slot, juce::MemoryBlock& presetData)
{
    const juce::ScopedLock sl (translatorLock);
    return pointPresetDumpAt (bank, slot, presetData);
}

bool CorvaDeviceManager::pointPresetDumpAt (uint16_t bank, uint16_t slot, juce::MemoryBlock& presetData)
{
    const auto size = (int) presetData.getSize();
    auto* bytes = static_cast<uint8_t*> (presetData.getData());

    if (size < 6 || bytes[functionByteIndex] != presetHeaderFunction)
        return false;

    int headerLength = 0;

    // Finds the end of the first message, since the block goes on with the rest of the dump. An
    // end byte at index 12 means a header of 13 bytes, and a block without one is refused.
    while (headerLength < size && bytes[headerLength] != sysExEnd)
        ++headerLength;

    if (headerLength >= size)
        return false;

    const juce::MidiMessage header (bytes, headerLength + 1);
    PresetDumpHeader parsed;

    if (! SysExCodec::parseFunction77 (header, parsed))
        return false;

    juce::MidiMessage rebuilt;

    // The parsed word count is carried over, so bank and slot change while the header still
    // describes the data behind it.
    if (! SysExCodec::buildFunction77 (rebuilt, bank, slot, parsed.wordCount))
        return false;

    // The copy is bounded by the old header's length so that a longer rebuilt one cannot run into
    // the message after it. The block keeps its size.
    std::memcpy (bytes, rebuilt.getRawData(), (size_t) juce::jmin (headerLength + 1, rebuilt.getRawDataSize()));
    return true;
}
