/*
 * Moves a preset together with the cabinets it uses between the unit and a bundle record, on a
 * background thread. An export reads the current preset's blocks and dump, then walks each cab and
 * IR player block channel by channel, adding one record entry for each usable slot. An import
 * converts the preset, points its slots at the chosen places and writes it, then writes the
 * selected cabinets. The start methods fill the record while the thread is idle, and run() picks
 * the direction. Import outcomes are shared with other threads under writesLock, and the first
 * failure's text is kept under failureLock.
 */
#include "files/PresetCabBundleThread.h"

#include "comm/MidiProcessing.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "files/PresetTranslatorCorva.h"
#include "layout/EffectManager.h"

#include <memory>

namespace
{
    constexpr int cabType = 11;
    constexpr int irPlayerType = 55;
    // These parameter numbers are offsets within one channel's values; the slot number is added to
    // those for mute, Kinecab and cabinet number.
    constexpr uint32_t cabModeParam = 31;
    constexpr uint32_t cabMuteParam = 24;
    constexpr uint32_t cabKinecabParam = 85;
    constexpr uint32_t cabNumberParam = 4;
    // The block whose parameter definitions supply the names of Kinecab choices, whichever block
    // is being read.
    constexpr uint32_t firstCabBlock = 62;
    constexpr uint32_t currentPresetBank = 127;
    constexpr int presetsPerBank = 128;
    constexpr uint8_t cabHeader = SysExCodec::functionCabHeader, cabData = SysExCodec::functionCabData, cabEnd = SysExCodec::functionCabEnd;
    constexpr int wordsPerCabMessage = 256;
    // Bounds the word count a header may announce, which limits one cabinet to 256 KiB of words.
    constexpr uint32_t maxCabWords = 65536;
    constexpr int cabTypeByte = 31;

    // Sorts an image by the single byte at offset 31. 255 stands both for an image too short to
    // have that byte and for a value not listed.
    uint32_t kindOfImage (const juce::MemoryBlock& image)
    {
        if (image.getSize() <= (size_t) cabTypeByte)
            return 255;

        switch (static_cast<const uint8_t*> (image.getData())[cabTypeByte])
        {
            case 0xB0: return 2;
            case 0xA0: return 1;
            case 0x80: return 0;
            default: return 255;
        }
    }

    /** The words of a stored cabinet dump and its number, every message checked; false when it is not whole. */
    bool readCabDumpMessages (const juce::MemoryBlock& dump, uint8_t model, uint32_t& number, juce::MemoryBlock& words)
    {
        // Expects one header, then data, then one end message. The outputs may already be partly
        // filled when this returns false, so callers pass locals and hand them on only after
        // success.
        SysExStreamSplitter splitter;

        if (dump.isEmpty() || ! SysExCodec::initStreamSplitter (splitter, dump.getData(), dump.getSize(), model))
            return false;

        bool headerSeen = false, endSeen = false;
        uint32_t announced = 0, xorOfWords = 0;
        juce::MemoryBlock message;
        words.reset();

        for (message.reset(); SysExCodec::nextStreamMessage (splitter, message); message.reset())
        {
            const auto* bytes = static_cast<const uint8_t*> (message.getData());
            const auto size = (int) message.getSize();

            // Eight bytes is the smallest frame: F0, three id bytes, model, function, checksum and
            // F7. Nothing may follow the end message, not even an acknowledgement.
            if (endSeen || size < 8 || bytes[0] != 0xF0 || bytes[size - 1] != 0xF7 || bytes[4] != model)
                return false;

            uint8_t checksum = 0;

            // The checksum is the XOR of everything from F0 up to the byte before it, cut to seven
            // bits.
            for (int i = 0; i < size - 2; ++i)
                checksum ^= bytes[i];

            if ((checksum & 0x7F) != bytes[size - 2])
                return false;

            const juce::MidiMessage midi (bytes, size);

            if (bytes[5] == cabHeader)
            {
                CabDumpHeader header;

                // A second header would restart the count halfway through, so it makes the dump
                // invalid.
                if (headerSeen || ! SysExCodec::parseFunction7A (midi, header) || header.wordCount > maxCabWords)
                    return false;

                number = header.number;
                announced = header.wordCount;
                headerSeen = true;
            }
            else if (bytes[5] == cabData)
            {
                WordBlock block;

                // Checked before appending, so the words held cannot exceed the number announced.
                if (! headerSeen || ! SysExCodec::parseFunction7B (midi, block) || words.getSize() / 4 + block.count > announced)
                    return false;

                const auto* data = static_cast<const uint8_t*> (block.words.getData());

                for (uint32_t i = 0; i < block.count; ++i)
                    xorOfWords ^= (uint32_t) data[4 * i] | ((uint32_t) data[4 * i + 1] << 8) | ((uint32_t) data[4 * i + 2] << 16)
                                | ((uint32_t) data[4 * i + 3] << 24);

                words.append (block.words.getData(), block.words.getSize());
            }
            else if (bytes[5] == cabEnd)
            {
                // The end message carries the XOR of all words as five seven-bit bytes from offset
                // 6; with the checksum and F7 that makes 13 bytes. Fewer words than announced fail
                // here too.
                if (! headerSeen || size < 13 || SysExCodec::decode7BitInt (bytes, size, 6, 5) != xorOfWords
                    || words.getSize() / 4 != announced)
                    return false;

                endSeen = true;
            }
            else if (bytes[5] != SysExCodec::functionAck)
            {
                // Acknowledgements between the messages are passed over; any other function makes
                // the dump invalid.
                return false;
            }
        }

        // A stream that stops before its end message, or that announces no words, is not whole.
        return endSeen && ! words.isEmpty();
    }

    void appendFrame (juce::MemoryBlock& out, uint8_t function, const uint8_t* payload, int size, uint8_t model)
    {
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, payload, size, model);
        out.append (message.getRawData(), (size_t) message.getRawDataSize());
    }
} // namespace

//==============================================================================
PresetCabBundleThread::PresetCabBundleThread (CorvaDeviceManager& owner, const DeviceInformation& deviceInformation, const Services& servicesToUse)
    : DeviceManagerThread (threadName, deviceInformation, servicesToUse),
      deviceManager (owner)
{
}

PresetCabBundleThread::~PresetCabBundleThread()
{
    jassert (! isThreadRunning()); // its owner stops it first
    record.clear();
}

void PresetCabBundleThread::startExport()
{
    // The worker uses the record without holding writesLock, so a start while it is running is
    // ignored and the record is left alone.
    if (isThreadRunning())
        return;

    setJob (0, 0);
    exportMode = true;
    record.clear();

    {
        const juce::ScopedLock sl (writesLock);
        importWrites = {};
    }

    // Stamps the bundle with the model and firmware it was read from.
    record.deviceId = deviceInfo.model;
    record.deviceMajor = deviceInfo.firmwareVersion.major;
    record.deviceMinor = deviceInfo.firmwareVersion.minor;
    startThread();
}

void PresetCabBundleThread::startImport (const PresetCabBundleData& recordToWrite)
{
    if (isThreadRunning())
        return;

    setJob (0, 0);
    exportMode = false;
    // The worker imports from its own record, which must be in place before the thread starts.
    record = recordToWrite;

    {
        const juce::ScopedLock sl (writesLock);
        importWrites = {};
    }

    startThread();
}

juce::String PresetCabBundleThread::getFailureText() const
{
    const juce::ScopedLock sl (failureLock);
    return hasFailed() ? failureText : juce::String();
}

void PresetCabBundleThread::fail (const juce::String& text)
{
    {
        const juce::ScopedLock sl (failureLock);

        // The first cause is kept: the general message that run() adds after a stop does not
        // replace a more exact one.
        if (failureText.isEmpty())
            failureText = text;
    }

    markJobFailed();
}

void PresetCabBundleThread::run()
{
    jobFailed = false;

    {
        const juce::ScopedLock sl (failureLock);
        failureText.clear();
    }

    // The reading steps use the engine without testing it again, so the job ends here when there
    // is none.
    if (services.engine == nullptr)
        return fail ("Preset-Cab Bundle: The unit is not connected.");

    if (exportMode)
        runExport();
    else
        runImport();

    // A stop counts as a failure even when the steps themselves returned quietly, as several of
    // them do.
    if (stopping())
        fail ("Preset-Cab Bundle: The transfer was stopped.");
}

//==============================================================================
void PresetCabBundleThread::runExport()
{
    setStatusText ("Preset-Cab Bundle: initializing");
    // Asked once and kept, so that all blocks of this export are read by the same rule.
    kinecabSlots = deviceManager.supportsKinecab();

    {
        const juce::ScopedLock sl (blockListLock);
        blockListValid = 0;
        // Drops the list of an earlier read, so the name, number and cells used later cannot come
        // from another preset.
        presetBlockList = {};
    }

    reading = requestPresetBlocks (true);

    if (! reading)
        return fail ("Preset-Cab Bundle: Unable to read the current preset.");

    if (stopping())
        return;

    setStatusText ("Preset-Cab Bundle: Reading current preset data");

    if (! readCurrentPreset())
        return fail ("Preset-Cab Bundle: Unable to read the current preset's data.");

    readCabBlocks();
}

bool PresetCabBundleThread::readCurrentPreset()
{
    auto transaction = std::make_unique<SysExTransaction> (dumpTimeoutMs);
    SysExCodec::buildFunction03 (*transaction, currentPresetBank, 0, 0);
    // Any preset header is accepted as the start of the reply; readCabDump, by contrast, also
    // compares the number.
    transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (SysExCodec::functionPresetHeader, [] (const juce::MidiMessage&) { return true; });
    // The engine is given a raw pointer while this function keeps ownership, so the transaction
    // has to live until sendAndWait returns.
    services.engine->queueTransaction (transaction.get());

    if (sendAndWait (transaction.get()) != SysExTransaction::complete)
        return false;

    PresetDump dump;

    // The parse only proves the reply readable; what is stored is the raw bytes of the messages.
    if (! SysExCodec::parseFunction03 (*transaction, dump))
        return false;

    transaction->getAllResponseBytes (record.presetData);

    const juce::ScopedLock sl (blockListLock);
    // The number and name come from the block list read beforehand, not from the dump.
    record.location = presetBlockList.getPresetNumber();
    record.name = presetBlockList.getPresetName().trim();
    record.file = juce::File::createLegalFileName (record.name) + ".syx";
    return true;
}

void PresetCabBundleThread::readCabBlocks()
{
    PresetBlockList blocks;

    {
        const juce::ScopedLock sl (blockListLock);
        // A copy lets the lock go before the slow requests of the loop below.
        blocks = presetBlockList;
    }

    for (int cell = 0; cell < PresetBlockList::numCells && ! stopping(); ++cell)
    {
        const auto blockId = (uint32_t) blocks.getCell (cell).blockId;

        // Cells with id 0 or an id above 1023 hold no block to read.
        if (blockId == 0 || blockId > 1023)
            continue;

        const auto type = (int) layoutTypeOfBlockId (blockId);

        if (type != cabType && type != irPlayerType)
            continue;

        readBlockSlots (blockId, type, kinecabSlots);

        // One unreadable block fails the whole export, unlike an unreadable cabinet, which stays
        // listed without data.
        if (! reading)
            return fail ("Preset-Cab Bundle: Unable to read the preset's cab blocks.");
    }
}

void PresetCabBundleThread::readBlockSlots (uint32_t blockId, int type, bool kinecab)
{
    BlockStateRecord state;
    ListReply list;
    // State comes first because it gives the channel and parameter counts needed to cut the value
    // list into channels.
    reading = requestBlockState (blockId, state) && ! stopping() && requestBlockData (blockId, list, nullptr);

    if (! reading)
        return;

    const auto channels = (int) juce::jmin (state.getNumChannels(), 8u);
    const auto perChannel = (int) state.getNumParameters();
    const auto& values = list.values;

    for (int channel = 0; channel < channels && ! stopping(); ++channel)
    {
        // Values lie channel after channel: with 100 parameters each, channel C (index 2) starts
        // at 200.
        const int base = channel * perChannel;
        setStatusText (juce::String::formatted (type == cabType ? "Preset-Cab Bundle: Read Cab channel %c" : "Preset-Cab Bundle: Read IR Player channel %c",
                                                'A' + channel));
        juce::Array<CabSlotRequest> requests;

        if (type == cabType)
        {
            // Kinecab mode is taken from the channel itself, and only on a unit that supports it;
            // a value list too short counts as off.
            const bool kinecabMode = kinecab && base + (int) cabModeParam < values.size() && values[base + (int) cabModeParam] != 0;

            for (int slot = 0; slot < 4; ++slot)
                requests.add ({ slot, base + (int) cabMuteParam + slot, ! kinecabMode, kinecabMode ? -1 : base + slot,
                                base + (kinecabMode ? (int) cabKinecabParam : (int) cabNumberParam) + slot });
        }
        else
        {
            // The IR player's two slots keep bank and number side by side, at 0 and 1 and at 11
            // and 12. They have no mute index, so they read as not muted.
            requests.add ({ 0, -1, true, base, base + 1 });
            requests.add ({ 1, -1, true, base + 11, base + 12 });
        }

        for (const auto& request : requests)
        {
            if (stopping())
                break;

            if (auto entry = readCabEntry (values, request))
            {
                // Set after the entry is made, because it may be a copy of an earlier one that
                // still carries that slot's block, channel and index.
                entry->cabId = blockId;
                entry->channel = (uint32_t) channel;
                entry->slotIndex = (uint32_t) request.slotIndex;
                record.cabs.add (*entry);
            }
        }
    }
}

std::unique_ptr<PresetCabBundleData::CabEntry> PresetCabBundleThread::readCabEntry (const juce::Array<uint32_t>& values, const CabSlotRequest& request)
{
    const auto model = deviceManager.getModelByte();
    // A model not listed has a limit of 0, so none of its slots are exported.
    const int slotLimit = (model == 8 || model == 17 || model == 18 || model == 20) ? 2 : model == 16 ? 4 : 0;

    if (request.slotIndex >= slotLimit)
        return nullptr;

    const auto valueAt = [&values] (int index, uint32_t fallback) { return index >= 0 && index < values.size() ? values[index] : fallback; };
    // A missing bank becomes -1, which marks a Kinecab slot; pointCabSlots skips negative banks.
    const auto bank = request.bankIndex >= 0 && request.bankIndex < values.size() ? (int32_t) values[request.bankIndex] : -1;
    const auto number = valueAt (request.numberIndex, 0);
    const auto muted = valueAt (request.muteIndex, 0);
    juce::String name;

    if (request.irMode)
    {
        uint32_t kind = 0;

        // A place the device has no name for yields no entry at all.
        if (! deviceManager.getCabName (bank, (int) number, name, kind))
            return nullptr;
    }
    else
    {
        if (! kinecabSlots || request.slotIndex >= 4)
            return nullptr;

        // The name is the value text at the stored number, so number 3 takes the text at index 3.
        // Without a definition the name stays empty and the entry is still made.
        if (services.effectManager != nullptr)
            if (const auto definition = services.effectManager->findParamDef ((uint16_t) firstCabBlock, (uint16_t) (cabKinecabParam + (uint32_t) request.slotIndex)))
                if (number < (uint32_t) definition->valueTexts.size())
                    name = definition->valueTexts[(int) number];
    }

    auto entry = std::make_unique<PresetCabBundleData::CabEntry>();

    for (const auto& earlier : record.cabs)
    {
        // A cabinet used before is copied with its file and data rather than read again. Only the
        // later entry is marked shared, and it takes its own slot's mute value.
        if (earlier.bank == bank && earlier.number == number)
        {
            *entry = earlier;
            entry->shared = 1;
            entry->muted = muted;
            return entry;
        }
    }

    entry->bank = bank;
    entry->number = number;
    entry->name = name;
    entry->muted = muted;

    // Kinecab choices and cabinets outside the user and scratchpad banks are listed by place and
    // name, with no file or data.
    if (! request.irMode || ! deviceManager.isUserOrScratchpadBank (bank))
        return entry;

    const auto fileFor = [] (const juce::String& text) { return "cabs/" + juce::File::createLegalFileName (text) + ".syx"; };
    const auto taken = [this] (const juce::String& file)
    { return std::any_of (record.cabs.begin(), record.cabs.end(), [&file] (const auto& cab) { return cab.file == file; }); };

    entry->file = fileFor (name);

    // Two cabinets with the same name must not share a file, so a random suffix is tried until the
    // name is free.
    while (taken (entry->file))
        entry->file = fileFor (name + "-" + juce::String::toHexString ((int) juce::Random::getSystemRandom().nextInt()));

    // A cabinet that cannot be read stays in the list without data: the export dialog shows it unticked.
    const auto base = bank == 2 ? userCabBase : scratchpadCabBase;
    readCabDump (base + number, entry->irData);
    return entry;
}

bool PresetCabBundleThread::readCabDump (uint32_t cabNumber, juce::MemoryBlock& out)
{
    auto transaction = std::make_unique<SysExTransaction> (dumpTimeoutMs);
    SysExCodec::buildFunction19 (*transaction, cabNumber);
    transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (cabHeader, [cabNumber] (const juce::MidiMessage& header)
                                                                  {
                                                                      CabDumpHeader parsed;
                                                                      // The header carries a 14-bit number, so only the
                                                                      // low 14 bits of the requested one can be compared.
                                                                      return SysExCodec::parseFunction7A (header, parsed) && parsed.number == (cabNumber & 0x3FFFu);
                                                                  });
    services.engine->queueTransaction (transaction.get());

    CabDump dump;

    if (sendAndWait (transaction.get()) != SysExTransaction::complete || ! SysExCodec::parseFunction19Reply (*transaction, dump))
        return false;

    // Filled only on success, with the raw messages, so a failed read leaves the caller's data as
    // it was.
    transaction->getAllResponseBytes (out);
    return true;
}

//==============================================================================
PresetCabBundleWorker::ImportWrites PresetCabBundleThread::getImportWrites() const
{
    // Copies under the lock and adjusts the copy afterwards, so the stored outcomes are not
    // changed by asking for them.
    ImportWrites writes;

    {
        const juce::ScopedLock sl (writesLock);
        writes = importWrites;
    }

    writes.preset.outcome = whileUploading (writes.preset.outcome);

    for (auto& place : writes.cabs)
        place.outcome = whileUploading (place.outcome);

    return writes;
}

// A negative index means the preset; otherwise it is the cabinet's position in the record. An
// index past the end is ignored.
void PresetCabBundleThread::setPlace (int index, const SlotOutcome& outcome)
{
    const juce::ScopedLock sl (writesLock);

    if (index < 0)
        importWrites.preset.outcome = outcome;
    else if (index < importWrites.cabs.size())
        importWrites.cabs.getReference (index).outcome = outcome;
}

SlotOutcome PresetCabBundleThread::getPlace (int index) const
{
    const juce::ScopedLock sl (writesLock);
    return index < 0 ? importWrites.preset.outcome : importWrites.cabs[index].outcome;
}

// Turns a slot number on the unit back into the places of this import, so an outcome reported by
// number also reaches the list shown.
void PresetCabBundleThread::noteSlot (int number, const SlotOutcome& outcome)
{
    // The preset's slot is its number, a cabinet's its dump number.
    if (! exportMode)
    {
        // Preset numbers lie below userCabBase, which keeps a cabinet's number from being taken
        // for the preset.
        if (importWrites.preset.chosen && number == (int) record.location && number < (int) userCabBase)
            setPlace (-1, outcome);

        for (int i = 0; i < record.cabs.size(); ++i)
        {
            const auto& cab = record.cabs.getReference (i);

            // The search goes on after a match, because entries that share a file also share a
            // dump number and all need the outcome.
            if ((cab.bank == 2 ? userCabBase : scratchpadCabBase) + cab.number == (uint32_t) number)
                setPlace (i, outcome);
        }
    }

    DeviceManagerThread::noteSlot (number, outcome);
}

void PresetCabBundleThread::runImport()
{
    storedCabs.clear();

    {
        const juce::ScopedLock sl (writesLock);
        importWrites = {};
        // The places are built anew in the order of the record, since setPlace and the loop below
        // use the same index for both.
        importWrites.preset.chosen = record.importPreset != 0;

        for (const auto& cab : record.cabs)
        {
            PlaceWrite place;
            // A selected entry is still left out when its bank is neither user nor scratchpad.
            place.chosen = cab.selected != 0 && deviceManager.isUserOrScratchpadBank (cab.bank);
            importWrites.cabs.add (place);
        }
    }

    // The result is not needed here: writePreset records its outcome and its failure, and the
    // check below reads the outcome.
    if (importWrites.preset.chosen)
        writePreset();

    // The cabinets go in whatever the preset step gave, except after a write whose outcome is not
    // known: the unit may be gone, and a write begun into the void would only add a place whose
    // contents are unknown. What was not begun is as it was.
    if (getPlace (-1).kind == SlotOutcome::unknown)
        return;

    for (int i = 0; i < record.cabs.size(); ++i)
    {
        if (stopping())
            break;

        if (! importWrites.cabs[i].chosen)
            continue;

        const auto& cab = record.cabs.getReference (i);
        setStatusText ("Writing IR \"" + cab.name + "\"");

        if (writeCab (cab, i))
            continue;

        // The job is marked failed, yet the next cabinet is still tried unless this one's outcome
        // is unknown.
        fail ("Preset-Cab Bundle: The unit did not store the cab \"" + cab.name + "\".");

        if (getPlace (i).kind == SlotOutcome::unknown)
            break;
    }
}

bool PresetCabBundleThread::writePreset()
{
    const int offset = services.configuration != nullptr ? services.configuration->presetNumberOffset : 0;
    const auto number = (int) record.location;
    setStatusText ("Writing preset " + juce::String (number + offset));

    // Conversion and new locations are applied to a copy, so the record keeps the preset as it was
    // loaded.
    auto data = record.presetData;

    // Conversion must come before pointCabSlots, which sets the words using this unit's model
    // byte.
    if (! deviceManager.translatePresetForDevice (data))
    {
        setPlace (-1, SlotOutcome::leftAsItWas ("its data could not be made one this unit takes, so nothing was sent"));
        // fail() returns nothing, so the comma expression reports the failure and then returns
        // false.
        return fail ("Import Preset Error: Unable to convert preset data."), false;
    }

    // The cabinet slots are pointed at their new places in the image itself, and the image goes
    // straight into its slot: the edit buffer plays no part, so a preset the player turns to on the
    // unit meanwhile can neither land in the slot nor take the new places.
    setStatusText ("Updating the preset's cabinet locations...");

    if (! pointCabSlots (data))
    {
        setPlace (-1, SlotOutcome::leftAsItWas ("its cabinet locations could not be set, so nothing was sent"));
        return fail ("Import Preset Error: Unable to set the preset's cabinet locations."), false;
    }

    if (number < 0)
    {
        setPlace (-1, SlotOutcome::leftAsItWas ("the place is not one of the unit's"));
        return fail ("Import Preset Error: Unable to set destination preset number."), false;
    }

    // Last chance to stop with nothing sent; after this the write runs to its outcome.
    if (stopping())
        return fail ("Preset-Cab Bundle: The unit did not save the preset."), false;

    const auto outcome = makeSlotWriter().writePreset (number, data);
    // Noted before the test, so that a failed or unknown outcome is recorded as well.
    setPlace (-1, outcome);

    if (! outcome.isWritten())
        return fail ("Preset-Cab Bundle: The unit did not save the preset."), false;

    // The unit then shows the preset as it now stores it.
    if (! stopping() && ! changePreset (record.location))
        return fail ("Preset-Cab Bundle: Preset " + juce::String (number + offset) + " was saved, but the unit did not change to it."), false;

    return true;
}

bool PresetCabBundleThread::pointCabSlots (juce::MemoryBlock& presetDump) const
{
    // The words are gathered first and set in one call, so the dump is handed over once with all
    // its changes.
    std::vector<PresetTranslatorCorva::ParameterWord> words;

    for (const auto& cab : record.cabs)
    {
        // A Kinecab slot has no bank to point at.
        if (cab.selected == 0 || cab.bank < 0)
            continue;

        const auto type = (int) layoutTypeOfBlockId (cab.cabId);
        uint32_t bankParam = 0, numberParam = 0;

        if (type == cabType)
        {
            // Uses the offsets readBlockSlots reads from: slot 0 has its bank at 0 and number at
            // 4, and slot 2 has them at 2 and 6.
            const bool listed = cab.slotIndex >= 1 && cab.slotIndex <= 3;
            bankParam = listed ? cab.slotIndex : 0;
            numberParam = listed ? cab.slotIndex + 4 : 4;
        }
        else if (type == irPlayerType && cab.slotIndex <= 1)
        {
            // Again the export's layout: bank and number at 0 and 1 for the first slot, at 11 and
            // 12 for the second.
            bankParam = cab.slotIndex == 0 ? 0 : 11;
            numberParam = cab.slotIndex == 0 ? 1 : 12;
        }
        else
        {
            continue; // no slot of a block this system exports
        }

        // The record holds a bank and a cabinet number as the whole numbers themselves, as the
        // unit's value lists give them to the export.
        words.push_back ({ (uint16_t) cab.cabId, (uint16_t) cab.channel, (uint16_t) bankParam, (uint16_t) cab.bank });
        words.push_back ({ (uint16_t) cab.cabId, (uint16_t) cab.channel, (uint16_t) numberParam, (uint16_t) cab.number });
    }

    // With no slot to point, the dump is left untouched and that counts as success.
    return words.empty() || PresetTranslatorCorva::setParameterWords (presetDump, deviceManager.getModelByte(), words);
}

bool PresetCabBundleThread::writeCab (const PresetCabBundleData::CabEntry& cab, int index)
{
    const auto model = deviceInfo.model;
    const auto number = (cab.bank == 2 ? userCabBase : scratchpadCabBase) + cab.number;
    juce::MemoryBlock messages, image;

    // The dump is decoded and rebuilt before anything is sent. A stop gives false too, but without
    // noting the place as unreadable.
    if (! readCabImage (cab.irData, model, image) || ! retargetCabDump (cab.irData, number, model, messages) || stopping())
    {
        if (! stopping())
            setPlace (index, SlotOutcome::leftAsItWas ("its data could not be read, so nothing was sent"));

        return false;
    }

    // Straight into its slot, read before and after: it ends holding the cabinet or what it held.
    const auto outcome = makeSlotWriter().writeCabinet ((int) number, messages);
    setPlace (index, outcome);

    if (! outcome.isWritten())
        return false;

    auto stored = cab;
    // The remembered copy keeps the place and name without the bulky data; its muted field is
    // reused to hold the image's kind, which is 0, 1, 2 or 255.
    stored.irData.reset();
    stored.muted = kindOfImage (image);
    storedCabs.add (stored);
    return true;
}

//==============================================================================
bool PresetCabBundleThread::readCabImage (const juce::MemoryBlock& dump, uint8_t model, juce::MemoryBlock& image)
{
    // The stored number is read and dropped; the image is replaced only when the whole dump checks
    // out.
    uint32_t number = 0;
    juce::MemoryBlock words;

    if (! readCabDumpMessages (dump, model, number, words))
        return false;

    image = std::move (words);
    return true;
}

bool PresetCabBundleThread::retargetCabDump (const juce::MemoryBlock& dump, uint32_t number, uint8_t model, juce::MemoryBlock& out)
{
    uint32_t oldNumber = 0;
    juce::MemoryBlock words;

    // The destination has to fit the header's two seven-bit bytes, so 16383 is the highest number.
    if (number > 0x3FFF || ! readCabDumpMessages (dump, model, oldNumber, words))
        return false;

    const auto count = (uint32_t) (words.getSize() / 4);

    // The word count goes into two seven-bit bytes as well, a lower bound than the one applied
    // when reading.
    if (count > 0x3FFF)
        return false;

    juce::MemoryBlock result;
    uint8_t header[4];
    SysExCodec::encode7BitInt (number, header, 2);
    SysExCodec::encode7BitInt (count, header + 2, 2);
    appendFrame (result, cabHeader, header, 4, model);

    const auto* bytes = static_cast<const uint8_t*> (words.getData());
    // Each data message has the same payload size: two bytes of count and 256 words of five bytes,
    // 1282 in all.
    std::vector<uint8_t> payload (2 + 5 * (size_t) wordsPerCabMessage);
    uint32_t xorOfWords = 0;

    for (uint32_t first = 0; first < count; first += (uint32_t) wordsPerCabMessage)
    {
        // 600 words go out as 256, 256 and 88.
        const auto n = juce::jmin ((uint32_t) wordsPerCabMessage, count - first);
        // Clears the words of the previous message, so a short last one is padded with zeros while
        // its count tells how many are real.
        std::fill (payload.begin(), payload.end(), uint8_t (0));
        SysExCodec::encode7BitInt (n, payload.data(), 2);

        for (uint32_t i = 0; i < n; ++i)
        {
            const auto* w = bytes + 4 * (first + i);
            const auto word = (uint32_t) w[0] | ((uint32_t) w[1] << 8) | ((uint32_t) w[2] << 16) | ((uint32_t) w[3] << 24);
            xorOfWords ^= word;
            // A 32-bit word needs five groups of seven bits; word 10 of a message starts at byte
            // 52.
            SysExCodec::encode7BitInt (word, payload.data() + 2 + 5 * i, 5);
        }

        appendFrame (result, cabData, payload.data(), (int) payload.size(), model);
    }

    uint8_t end[5];
    // The XOR covers the real words and not the padding, matching the check in
    // readCabDumpMessages.
    SysExCodec::encode7BitInt (xorOfWords, end, 5);
    appendFrame (result, cabEnd, end, 5, model);
    out = std::move (result);
    return true;
}
