#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "device/TransactionReaper.h"
#include "files/CabIRProcessor.h"
#include "files/PresetTranslator.h"
#include "utility/nbFirmwarePanel.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";
    constexpr const char* backupExtension = ".syx";
    constexpr const char* partialMark = "-partial";
    constexpr const char* partialWritten = "\nPartial backup file written to disk.";

    /** The end of a backup that did its work: where its files went, so that the player can find them. */
    juce::String backupCompleteText (const juce::StringArray& writtenFiles)
    {
        juce::String text ("Backup complete.");

        if (writtenFiles.isEmpty())
            return text + "\n\nNo backup file was written: the items backed up held nothing.";

        const auto folder = juce::File (writtenFiles[0]).getParentDirectory();
        juce::StringArray names;

        for (const auto& path : writtenFiles)
        {
            const juce::File file (path);
            names.add (file.getParentDirectory() == folder ? file.getFileName() : path);
        }

        return text + "\n\nSaved in " + folder.getFullPathName() + ":\n" + names.joinIntoString ("\n");
    }

    /** The unit's status for a cab number that holds no cab. */
    constexpr int emptyCabSlot = 22;

    /** The error status the unit answered a backup request with, alone; 0 when it answered otherwise. */
    int refusalOf (const SysExTransaction& request)
    {
        juce::MidiMessage reply;
        AckRecord ack;

        if (request.getNumResponses() != 1 || ! request.getResponse (reply, 0) || ! SysExCodec::parseAck (reply, ack))
            return 0;

        if (request.request.getRawDataSize() < 6 || ack.function != request.request.getRawData()[5])
            return 0;

        return ack.result;
    }

    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, dialogTitle, text);
    }

    bool startsWithMakerHeader (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        return data.getSize() >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74;
    }

    /** The name a backup's data carries: the preset's or the cabinet's; empty when it has none. */
    juce::String nameFromData (const juce::MemoryBlock& data)
    {
        if (! startsWithMakerHeader (data))
            return {};

        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        const uint8_t function = bytes[5];

        if (function == SysExCodec::functionPresetHeader)
        {
            std::vector<uint8_t> image;

            if (PresetTranslator::unpackWords (data, bytes[4], image))
                return PresetTranslator::readImageName (image.data(), image.size());

            return {};
        }

        if (function == SysExCodec::functionCabHeader || function == SysExCodec::functionLargeCabHeader)
        {
            juce::MemoryBlock image;

            if (! CabIRProcessor::parseIrFile (data.getData(), data.getSize(), image) || image.getSize() < 32)
                return {};

            const auto* words = static_cast<const uint8_t*> (image.getData());

            if ((words[0] | (words[1] << 8)) == 0xFFFF)
                return {};

            juce::String name;

            if (! CabIRProcessor::trimName (static_cast<const uint8_t*> (image.getData()), name))
                return {};

            juce::String ascii;

            for (auto character : name)
                ascii += (character > 0 && character < 128) ? juce::String::charToString (character) : juce::String (" ");

            return ascii;
        }

        return {};
    }

    /** The function byte of each reply to the request, in their order; false when one is too short to have one. */
    bool replyFunctions (const SysExTransaction& transaction, std::vector<uint8_t>& functions)
    {
        const auto count = transaction.getNumResponses();

        for (int i = 0; i < count; ++i)
        {
            juce::MidiMessage message;

            if (! transaction.getResponse (message, (unsigned int) i) || message.getRawDataSize() < 6)
                return false;

            functions.push_back (message.getRawData()[5]);
        }

        return true;
    }

    /**
        Whether the replies to one backup request read as what they are: when any of them belongs to
        a preset dump, they must unpack whole as one, header first. A reply of an earlier asking that
        came late breaks it wherever it lands, the first place included; so does one lost on the way.
    */
    bool repliesReadWhole (const std::vector<uint8_t>& functions, const juce::MemoryBlock& replies)
    {
        const auto ofPresetDump = [] (uint8_t function)
        { return function >= SysExCodec::functionPresetHeader && function <= SysExCodec::functionPresetEnd; };

        if (std::none_of (functions.begin(), functions.end(), ofPresetDump))
            return true;

        if (! startsWithMakerHeader (replies) || static_cast<const uint8_t*> (replies.getData())[5] != SysExCodec::functionPresetHeader)
            return false;

        std::vector<uint8_t> image;
        return PresetTranslator::unpackWords (replies, static_cast<const uint8_t*> (replies.getData())[4], image);
    }

    /**
        Whether a settings backup's replies stand in their order: its header first, its end last
        and only its data between. The unit sends them at once, so a reply that came late lands
        after the end; kept in that order the file would not restore, and it is asked for again.
        Replies of any other kind pass.
    */
    bool backupRepliesInOrder (const std::vector<uint8_t>& functions)
    {
        for (const uint8_t header : { SysExCodec::functionBackupHeader, SysExCodec::functionEarlyBackupHeader })
        {
            const auto ofFamily = [header] (uint8_t function)
            { return function >= header && function <= header + 2; };

            if (std::none_of (functions.begin(), functions.end(), ofFamily))
                continue;

            if (functions.size() < 2 || functions.front() != header || functions.back() != header + 2)
                return false;

            return std::all_of (functions.begin() + 1, functions.end() - 1, [header] (uint8_t function)
                                { return function == header + 1; });
        }

        return true;
    }

    /** The first "name (N).syx" beside the file that does not exist yet, from N = 2 on. */
    juce::File numberedSibling (const juce::File& file)
    {
        const auto base = file.getFileNameWithoutExtension();
        const auto extension = file.getFileExtension();

        for (int number = 2; number < 100000; ++number)
        {
            auto candidate = file.getSiblingFile (base + " (" + juce::String (number) + ")" + extension);

            if (! candidate.exists())
                return candidate;
        }

        return file.getNonexistentSibling (true);
    }

    /** The name with "-partial" put before its ".syx" (or after the whole name when it has none). */
    juce::String partialName (juce::String name)
    {
        if (name.endsWithIgnoreCase (backupExtension))
            name = name.dropLastCharacters (4);

        return name + partialMark + backupExtension;
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::ReleasedByEngine::operator() (SysExTransaction* transaction) const
{
    if (transaction == nullptr)
        return;

    if (transaction->getStatus() != SysExTransaction::pending)
    {
        delete transaction;
        return;
    }

    // The engine still holds it: it is dropped from the queue when it can be and deleted once let go.
    transaction->requestCancel();
    TransactionReaper::deleteWhenReleased (transaction);
}

//==============================================================================
void NorvaneBotDialog::showBackupOptions()
{
    if (device == nullptr)
        return;

    if (backupPanel != nullptr)
    {
        removeChildComponent (backupPanel);
        backupPanel = nullptr;
    }

    if (firmwarePanel != nullptr)
    {
        removeChildComponent (firmwarePanel.get());
        firmwarePanel.reset();
    }

    setMainControlsVisible (true);
    device->storeDeviceInfo (deviceEntry.model, versionRecord, sysInfoRecord);
    auto* panel = device->getBackupPanel();

    if (panel == nullptr)
        return;

    panel->connectedModel = answeringModel;
    panel->firmwareVersion = versionRecord;
    panel->systemInformation = sysInfoRecord;
    panel->deviceInfoChanged();
    panel->setListener (this);
    panel->setVisible (true);
    addAndMakeVisible (panel);
    backupPanel = panel;
    setMainControlsVisible (false);
}

void NorvaneBotDialog::startBackup()
{
    if (device == nullptr || engine == nullptr || backupRequest != nullptr)
        return;

    backupData.reset();
    resendPending = false;
    retryCount = 0;
    timeoutTime = 0;
    cancelPending = false;
    writtenBackupFiles.clear();
    device->startBackup();
    sendBackupRequest();
    busy = backupRequest != nullptr;
}

void NorvaneBotDialog::sendBackupRequest()
{
    if (engine == nullptr)
        return;

    if (resendPending && backupRequest != nullptr)
    {
        // The same question again as a new request: a late answer to the first asking cannot land
        // on the second, and the engine may still hold the first when it is let go.
        auto again = std::make_unique<SysExTransaction> (backupRequest->timeoutMs);
        again->request = backupRequest->request;
        again->replyFilter = backupRequest->replyFilter;
        again->background = backupRequest->background;
        again->setExpectedCount (backupExpectedCount);
        backupRequest.reset (again.release());

        if (nbIsPresent (backupRequest->request))
            engine->queueTransaction (backupRequest.get());

        return;
    }

    backupRequest.reset();

    if (device == nullptr)
        return;

    double progress = -1.0;
    backupItemsLeft = device->getBackupItemsLeft();
    auto next = device->nextBackupRequest (backupNamePrefix, backupFileName, itemName, progress, writeFileAfterRequest);
    itemProgress = progress;
    backupRequest.reset (next.release());
    resendPending = false;
    retryCount = 0;
    timeoutTime = 0;

    if (backupRequest == nullptr)
        return;

    backupExpectedCount = backupRequest->getExpectedCount();

    if (nbIsPresent (backupRequest->request))
        engine->queueTransaction (backupRequest.get());
}

//==============================================================================
void NorvaneBotDialog::runBackupMachine (uint32_t now)
{
    if (resendPending)
    {
        if (now - timeoutTime >= backupResendDelayMs)
        {
            sendBackupRequest();
            resendPending = false;
        }

        busy = backupRequest != nullptr;
        return;
    }

    if (backupRequest == nullptr)
    {
        busy = false;
        return;
    }

    const auto status = backupRequest->getStatus();
    const auto refusal = status == SysExTransaction::complete ? refusalOf (*backupRequest) : 0;
    juce::MemoryBlock replies;
    bool answeredWhole = refusal == 0 && status == SysExTransaction::complete
                         && (uint32_t) backupRequest->getNumResponses() == backupRequest->getExpectedCount();

    if (answeredWhole)
    {
        std::vector<uint8_t> functions;
        backupRequest->getAllResponseBytes (replies);
        answeredWhole = replyFunctions (*backupRequest, functions) && backupRepliesInOrder (functions) && repliesReadWhole (functions, replies);
    }

    if (answeredWhole)
    {
        if (backupData.getSize() + replies.getSize() > maxBackupBytes)
        {
            endBackup ("The backup holds more data than expected and has been stopped.", true, true);
            return;
        }

        backupData.append (replies.getData(), replies.getSize());
        finishBackupStep();
    }
    else if (refusal != 0)
    {
        // An empty user cab slot is refused as no cab: within a bank backup it holds nothing to
        // keep, and the backup goes on with the next slot. Any other refusal ends the run.
        const auto* asked = backupRequest->request.getRawData();
        const bool withinCabBank = backupRequest->request.getRawDataSize() > 5 && asked[5] == SysExCodec::functionCabDumpRequest && backupFileName.isNotEmpty();

        if (refusal == emptyCabSlot && withinCabBank)
        {
            finishBackupStep();
        }
        else
        {
            cancelPending = false;
            endBackup ("The connected device returned the following error status:\n" + (device != nullptr ? device->getErrorText (refusal) : juce::String (refusal)) + "\n" + itemName, true, true);
            return;
        }
    }
    else if (status != SysExTransaction::pending)
    {
        // Timed out, answered with the wrong number of replies or out of their order, or dropped by
        // the engine (paused communication): asked again, and after the last try the run ends.
        if (retryCount >= maxBackupRetries)
        {
            cancelPending = false;
            endBackup ("Message timeout: " + itemName, true, true);
            return;
        }

        resendPending = true;
        timeoutTime = now;
        ++retryCount;
    }

    busy = backupRequest != nullptr;
}

void NorvaneBotDialog::finishBackupStep()
{
    if (writeFileAfterRequest)
    {
        writeFileAfterRequest = false;

        // A file that cannot be written ends the run: the rest would fail the same way, and the
        // player has been told why. A bank whose every slot is empty has nothing to write.
        if (! backupData.isEmpty() && ! writeBackupFile (false))
        {
            cancelPending = false;
            backupRequest.reset();
            busy = false;
            return;
        }
    }

    if (! cancelPending)
    {
        sendBackupRequest();

        if (backupRequest == nullptr)
            queueMessage (backupCompleteText (writtenBackupFiles));
    }
    else
    {
        cancelPending = false;
        endBackup ("Backup has been cancelled.", true);
    }
}

void NorvaneBotDialog::endBackup (juce::String text, bool writePartial, bool failed)
{
    backupRequest.reset();
    busy = false;

    if (writePartial && ! backupData.isEmpty())
    {
        if (writeBackupFile (true))
            text += partialWritten;
    }

    backupData.reset();

    if (! failed)
    {
        queueMessage (text);
        return;
    }

    // A run that failed says what the player has and what is missing.
    juce::StringArray written;

    for (const auto& path : writtenBackupFiles)
        written.add (juce::File (path).getFileName());

    text << "\n\n" << (written.isEmpty() ? juce::String ("No backup file was written.") : "Written: " + written.joinIntoString (", ") + ".");

    if (! backupItemsLeft.isEmpty())
        text << "\nNot backed up: " << backupItemsLeft.joinIntoString (", ") << ".";

    queueMessage (text, juce::MessageBoxIconType::WarningIcon);
}

//==============================================================================
bool NorvaneBotDialog::writeBackupFile (bool partial)
{
    const auto folderText = getTransferFolder (false);
    const juce::File folder = juce::File::isAbsolutePath (folderText) ? juce::File (folderText)
                                                                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::File target;

    if (backupFileName.isNotEmpty())
    {
        const auto name = juce::File::createLegalFileName (backupFileName);
        target = folder.getChildFile (partial ? partialName (name) : name);
    }
    else
    {
        auto name = nameFromData (backupData);

        if (name.isEmpty())
            name = "Unnamed";

        name = backupNamePrefix + juce::File::createLegalFileName (name);
        target = folder.getChildFile (name + (partial ? juce::String (partialMark) : juce::String()) + backupExtension);
    }

    // A backup never replaces a file: one of the same name (an earlier run in the same second, a
    // file the player put there) keeps its place and the new one is numbered beside it.
    if (target.exists())
        target = numberedSibling (target);

    const auto result = writeDataFile (target.getFullPathName(), backupData);
    backupData.reset();

    if (result.failed())
    {
        warn (result.getErrorMessage());
        return false;
    }

    writtenBackupFiles.add (target.getFullPathName());
    return true;
}
