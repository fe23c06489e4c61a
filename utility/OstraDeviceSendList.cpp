/*
 * Turns a file the user picked into a SendList: the bytes to transmit, how long to wait for
 * certain message types, and for some files a lead-in message. buildSendList() branches on the
 * file kind. Some kinds are prepared and reported at once; the others open a panel first and
 * continue in a callback when the user answers. The outcome goes to the ready callback, with false
 * when the user cancels or the file cannot be sent. The file kind and the message counts must
 * already describe the same file as the bytes passed in.
 */
#include "utility/OstraDevice.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/DialogService.h"
#include "core/IdNameTables.h"
#include "files/CabIRProcessor.h"
#include "utility/SendFileRewrites.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";
    constexpr uint32_t storeTimeoutMs = 10000;
    constexpr uint32_t firmwareTimeoutMs = 120000;
    constexpr int destinationScratchpad = 1;
    constexpr int destinationUserCab = 2;

    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, dialogTitle, text);
    }

    bool hasMakerHeader (const uint8_t* bytes, int size, int at)
    {
        // Six bytes must be present: the start byte, the three-byte maker id, and then the model
        // and function bytes that other code reads at offsets 4 and 5. The size test comes first,
        // so a short piece is refused without reading past its end.
        return at + 6 <= size && bytes[at] == 0xF0 && bytes[at + 1] == 0x00 && bytes[at + 2] == 0x01 && bytes[at + 3] == 0x74;
    }

    juce::String overwriteWarning (int count, const char* what, const juce::String& modelName)
    {
        return juce::String ("Warning!\n\n") + "If you continue, you will permanently overwrite " + juce::String (count) + " " + what + " in your " + modelName + ".";
    }
} // namespace

void OstraDevice::buildSendList (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready)
{
    // What needs no answer from the player is told at once.
    const auto tellNow = [&ready] (auto&& prepare)
    {
        SendList sendList;
        sendList.leadInReplyCount = 0;
        const bool prepared = prepare (sendList);
        ready (prepared, std::move (sendList));
    };

    switch (lastFileKind)
    {
        case 3:
            return tellNow ([&] (SendList& sendList)
                            { return preparePreset (fileBytes, sendList); });
        // Both kinds share one path; kind 4 lets the user pick a starting bank, while kind 5
        // starts at the first preset.
        case 4:
        case 5:
            return preparePresetBanks (lastFileKind, displayName, fileBytes, std::move (ready));
        case 7:
            return prepareCab (displayName, fileBytes, std::move (ready));
        case 8:
            return prepareCabBank (displayName, fileBytes, std::move (ready));
        case 10:
            return prepareSystemBackup (displayName, fileBytes, std::move (ready));
        // These files go out byte for byte. They differ just in the function number that gets the
        // long timeout of 120000 ms, against 10000 ms for stored presets and cabs.
        case 11:
        case 12:
        case 14:
            return tellNow ([&] (SendList& sendList)
                            {
                                sendList.data = fileBytes;
                                sendList.timeouts.push_back ({ (uint8_t) (lastFileKind == 11 ? 0x7F : lastFileKind == 12 ? 0x6F
                                                                                                                         : 0x5F),
                                                               firmwareTimeoutMs });
                                return true; });
        case 13:
            return tellNow ([&] (SendList& sendList)
                            { return prepareFootControllerFile (fileBytes, sendList); });
        // An unknown kind still answers through ready, so the caller is not left waiting.
        default:
            return ready (false, {});
    }
}

bool OstraDevice::preparePreset (const juce::MemoryBlock& fileBytes, SendList& sendList)
{
    // The file is copied because the header is rewritten in place below, while the caller's bytes
    // are const.
    sendList.data = fileBytes;

    if (sendList.data.isEmpty())
        return false;

    // The preset goes to the edit buffer: its header is the first 0x77 message of the file, which
    // need not be the file's first message.
    if (! SendFileRewrites::pointPresetAtEditBuffer (sendList.data))
    {
        // The copy is emptied so that a file that failed the rewrite leaves nothing in the list to
        // transmit.
        sendList.data.reset();
        warn ("The selected preset file is damaged and cannot be sent.");
        return false;
    }

    sendList.timeouts.push_back ({ SysExCodec::functionPresetEnd, storeTimeoutMs });
    return true;
}

void OstraDevice::preparePresetBanks (int kind, const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready)
{
    // The count comes from the preset headers tallied earlier, not from parsing fileBytes here. It
    // drives the capacity checks as well as the number shown in the overwrite warning.
    const int count = getFunctionCount (SysExCodec::functionPresetHeader);
    const auto modelName = lookupTextById (DeviceModelNameTable, modelByte);

    if (count > numPresets)
    {
        // Presets past the last bank would be numbered into banks the unit does not have.
        warn ("The selected file holds " + juce::String (count) + " presets, but the " + modelName + " holds only " + juce::String (numPresets) + ". Nothing was sent.");
        return ready (false, {});
    }

    // An empty list means there is no destination to choose. For kind 5 the answer then matters
    // just as a yes or no, and its value is ignored.
    const auto destinations = kind == 4 ? presetBankCaptions : juce::StringArray();

    confirmBankSend (modelByte, kind, displayName, overwriteWarning (count, "presets", modelName), destinations,
                     [kind, count, fileBytes, ready = std::move (ready)] (std::optional<int> destination)
                     {
                         if (! destination.has_value())
                             return ready (false, {});

                         // The file must fit from the chosen bank to the end of the unit. From
                         // bank 3, 128 presets end exactly at 512 and pass; 129 would reach 513
                         // and are refused. This can be checked only now, since the bank was not
                         // known before.
                         if (kind == 4 && *destination * 128 + count > numPresets)
                         {
                             warn ("The " + juce::String (count) + " presets do not fit from the chosen bank on. Nothing was sent.");
                             return ready (false, {});
                         }

                         SendList sendList;
                         sendList.leadInReplyCount = 0;
                         // The presets are renumbered to follow on from the start of the chosen
                         // bank, so bank 2 begins at preset 256.
                         retargetPresets (modelByte, fileBytes, kind == 4 ? *destination * 128 : 0, sendList.data);
                         sendList.timeouts.push_back ({ SysExCodec::functionPresetEnd, storeTimeoutMs });
                         ready (true, std::move (sendList));
                     });
}

//==============================================================================
void OstraDevice::openCabPanel (const juce::String& displayName, PanelAnswer answer)
{
    auto& cab = sendPanels.cab;
    const auto modelName = lookupTextById (DeviceModelNameTable, modelByte);

    maxCabSlot = 1024;

    if (cab.labelFileName != nullptr)
        cab.labelFileName->setText (displayName, juce::dontSendNotification);

    if (cab.labelFileType != nullptr)
        cab.labelFileType->setText (modelName + " Cab File", juce::dontSendNotification);

    if (cab.ddBank != nullptr)
        cab.ddBank->setItems ({}, cabBankShortCaptions, { 0 }, {}, 0);

    if (cab.ddScratchpad != nullptr)
    {
        juce::StringArray names;
        juce::Array<int32_t> values;

        for (int i = 0; i < 16; ++i)
        {
            // Labels count from 1 and values from 0: the entry shown as "16" has the value 15.
            // Value and list position are therefore equal here.
            names.add (juce::String (i + 1));
            values.add (i);
        }

        cab.ddScratchpad->setItems ({}, names, values, {}, 0);
        cab.ddScratchpad->setVisible (true);

        if (cab.checkScratchpad != nullptr)
            cab.checkScratchpad->setVisible (true);
    }

    // Before any cab has been sent, the remembered destination is the default one, scratchpad
    // entry 0. In the user location, slot is looked up by value, while for the scratchpad it
    // serves as the list position.
    if (rememberedCab.toUserLocation)
    {
        // The bound check skips a remembered bank that the freshly filled list does not contain.
        if (cab.ddBank != nullptr && rememberedCab.bankId < cab.ddBank->getNumItems())
            cab.ddBank->selectItem (rememberedCab.bankId, false);

        if (cab.ddSlot != nullptr)
            cab.ddSlot->selectByValue (rememberedCab.slot, false);
    }
    else if (cab.ddScratchpad != nullptr)
        cab.ddScratchpad->selectItem (rememberedCab.slot, false);

    if (cab.checkUser != nullptr)
        cab.checkUser->setEnabled (true);

    // This runs after the selections above, so that the dependent controls are brought in line
    // with the restored destination.
    updateCabDestinationControls();

    // Without a panel the user cannot confirm a destination, so this answers 0, which prepareCab()
    // treats as a cancel.
    if (cab.component == nullptr)
        return answer (0);

    runPanel (*cab.component, "Transmit One Cab", std::move (answer));
}

void OstraDevice::prepareCab (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready)
{
    // The callback uses the device's own members, so the device must still exist when the panel
    // closes. The file bytes and ready are captured by value for the same reason of timing.
    openCabPanel (displayName, [this, fileBytes, ready = std::move (ready)] (int result)
                  {
                      // Result 1 is the one that sends; with any other result the remembered
                      // destination also stays as it was.
                      if (result != 1)
                          return ready (false, {});

                      // The destination is stored before the cab is processed, so it is offered
                      // again even if this file turns out to be unusable.
                      rememberedCab = { cabBankId, cabSlot, cabToUserLocation };

                      const int destination = cabToUserLocation ? destinationUserCab : destinationScratchpad;
                      // User slots are counted from 1 and sent from 0: bank 0, slot 5 becomes 4,
                      // and slot 1024 becomes 1023. A scratchpad slot is already counted from 0
                      // and goes out unchanged. The mask keeps the user cab number within 16 bits.
                      const uint32_t number = cabToUserLocation ? (uint32_t) ((cabBankId * 1024 + cabSlot - 1) & 0xFFFF) : (uint32_t) cabSlot;
                      SendList sendList;
                      sendList.leadInReplyCount = 0;

                      // A result with no bytes is treated as a failure too, so a successful return
                      // with empty output does not start an empty transfer.
                      if (! CabIRProcessor::buildIrUpload (fileBytes.getData(), fileBytes.getSize(), destination, number, firmwareRecord,
                                                           sysInfoRecord, sendList.data) ||
                          sendList.data.isEmpty())
                      {
                          warn ("An error occurred while processing the cab file. Nothing was sent.");
                          return ready (false, {});
                      }

                      sendList.timeouts.push_back ({ SysExCodec::functionCabEnd, storeTimeoutMs });
                      ready (true, std::move (sendList)); });
}

void OstraDevice::prepareCabBank (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready)
{
    // This count of cab headers feeds the warning shown before sending; the question about failed
    // cabs uses the number that buildCabBankUploads() really found.
    const int count = getFunctionCount (SysExCodec::functionCabHeader);
    const auto modelName = lookupTextById (DeviceModelNameTable, modelByte);

    confirmBankSend (modelByte, 8, displayName, overwriteWarning (count, "cabs", modelName), cabBankCaptions,
                     [this, fileBytes, ready = std::move (ready)] (std::optional<int> destination)
                     {
                         // No value means the user backed out of the confirmation. Nothing has
                         // been converted yet, so there is nothing to undo.
                         if (! destination.has_value())
                             return ready (false, {});

                         SendList sendList;
                         sendList.leadInReplyCount = 0;
                         sendList.timeouts.push_back ({ SysExCodec::functionCabEnd, storeTimeoutMs });
                         juce::StringArray failed;
                         const int cabs = buildCabBankUploads (fileBytes, *destination, sendList.data, failed);

                         // With no failures the list goes out without a further question; the
                         // steps below handle partial and complete failure.
                         if (failed.isEmpty())
                             return ready (true, std::move (sendList));

                         // One box for all failing cabs, and the player decides whether the rest goes.
                         const juce::String problem = "An error occurred while processing the cab bank.";

                         // If no upload came out at all there is nothing to offer, so the user
                         // gets a plain warning instead of a choice.
                         if (sendList.data.isEmpty())
                         {
                             warn (problem + "\n\nNo cab of the file could be processed. Nothing was sent.");
                             return ready (false, {});
                         }

                         const auto question = problem + "\n\n" + juce::String (failed.size()) + " of " + juce::String (cabs) + " cabs cannot be sent (cab " + failed.joinIntoString (", ") + " of the file). Send the others?";

                         // The box answers later, so it keeps its own copies of the list and of
                         // ready. Cancelling discards the cabs that did convert as well, and
                         // nothing is sent.
                         DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, dialogTitle, question,
                                                                           [sendList, ready] (bool sendTheOthers)
                                                                           {
                                                                               if (sendTheOthers)
                                                                                   ready (true, sendList);
                                                                               else
                                                                                   ready (false, {});
                                                                           });
                     });
}

// Splits the file at its cab headers and converts the pieces one by one, numbering them upwards
// from the start of the destination bank. One bad cab does not stop the rest; it is recorded in
// failed, and the caller decides what to do.
int OstraDevice::buildCabBankUploads (const juce::MemoryBlock& fileBytes, int destination, juce::MemoryBlock& uploads, juce::StringArray& failed)
{
    const auto* bytes = static_cast<const uint8_t*> (fileBytes.getData());
    // The file may have been made for another model, so the split looks for headers with the model
    // byte found in the file. A file of four bytes or fewer has no such byte, and this unit's own
    // is used.
    const uint8_t fileModel = fileBytes.getSize() > 4 ? bytes[4] : modelByte;

    juce::OwnedArray<juce::MemoryBlock> pieces;
    SysExCodec::splitMessages (fileBytes.getData(), fileBytes.getSize(), SysExCodec::functionCabHeader, fileModel, pieces);

    const int first = destination * 1024;
    int part = 0;

    for (auto* piece : pieces)
    {
        const auto* pieceBytes = static_cast<const uint8_t*> (piece->getData());

        // Bytes before the first header are no cab.
        if (! hasMakerHeader (pieceBytes, (int) piece->getSize(), 0))
            continue;

        // Each piece gets a fresh buffer, so partial output from a failed conversion never reaches
        // the combined uploads.
        juce::MemoryBlock upload;

        if (CabIRProcessor::buildIrUpload (piece->getData(), piece->getSize(), destinationUserCab, (uint32_t) ((first + part) & 0xFFFF),
                                           firmwareRecord, sysInfoRecord, upload) &&
            ! upload.isEmpty())
            uploads.append (upload.getData(), upload.getSize());
        else
            failed.add (juce::String (part + 1));

        // A failed cab still uses up its number, which keeps the others in their places. If the
        // second of three cabs fails, slots 0 and 2 of the bank are sent, slot 1 is not touched,
        // and "2" is reported.
        ++part;
    }

    return part;
}

//==============================================================================
void OstraDevice::prepareSystemBackup (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready)
{
    auto& system = sendPanels.system;
    const auto modelName = lookupTextById (DeviceModelNameTable, modelByte);
    const juce::String warning = juce::String ("Warning!\n\n") + "If you continue, you will overwrite Global Blocks, Global Settings (Global, I/O, MIDI/Remote, and Tuner), "
                                                                 "and Foot Control Settings. A System Backup file does NOT overwrite presets or firmware.\n\n" +
                                 "Please ensure the target system has the same firmware version as the system where the backup was created.";

    if (system.labelFileName != nullptr)
        system.labelFileName->setText (displayName, juce::dontSendNotification);

    if (system.labelFileType != nullptr)
        system.labelFileType->setText ("You have selected an " + modelName + " System Backup file.", juce::dontSendNotification);

    if (system.labelInfo != nullptr)
        system.labelInfo->setText (warning, juce::dontSendNotification);

    // With no panel the user cannot have seen the overwrite warning, so the file is refused rather
    // than sent unasked.
    if (system.component == nullptr)
        return ready (false, {});

    runPanel (*system.component, "Transmit System File", [fileBytes, ready = std::move (ready)] (int result)
              {
                  if (result != 1)
                      return ready (false, {});

                  SendList sendList;
                  sendList.leadInReplyCount = 0;
                  sendList.data = fileBytes;
                  ready (true, std::move (sendList)); });
}

// Readdresses the file's messages to this model and puts a short message in front of them. It
// needs no answer from the user, so buildSendList() reports its result at once.
bool OstraDevice::prepareFootControllerFile (const juce::MemoryBlock& fileBytes, SendList& sendList)
{
    SendFileRewrites::retargetMessages (fileBytes, modelByte, sendList.data);

    const uint8_t payload[] = { 0x04, 0x04, 0x00, 0x00 };
    // The lead-in is framed for modelByte, like the readdressed data, so that both parts name the
    // same unit.
    SysExCodec::buildFrame (sendList.leadIn, SysExCodec::functionFootController, payload, (int) sizeof (payload), modelByte);
    sendList.leadInReplyCount = 0;
    // The lead-in asks for no replies, so this pause of 3000 ms is what separates it from the file
    // data.
    sendList.leadInDelayMs = 3000;
    return true;
}
