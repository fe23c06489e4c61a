/*
 * Turns a simulated preset into its fixed-size image and back, and carries that image over SysEx
 * in both directions. Outgoing, respondToDumpRequest finds the preset, writeImage serialises it
 * and makeDump cuts the words into messages. Incoming, Upload gathers words over several receive
 * calls in the order header, data, end, and the state is not touched until the end message has
 * passed its checks. makeRecord and takeRecord are mirror images: a change to the bit layout or
 * value order in one must be made in the other.
 */
#include "sim/SimulatedPresetDumps.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedParameters.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function ... checksum, F7
    // The bytes before the payload are F0, three id bytes, model and function, so the function is
    // at index 5. The checksum and F7 after it bring the overhead to 8.
    constexpr int payloadStart = 6;
    constexpr int requestPayloadBytes = 3; // A, B, third
    constexpr int headerPayloadBytes = 5;  // A, B, word count in 3 groups
    constexpr int endPayloadBytes = 3;     // XOR of the words in 3 groups
    constexpr int numStoredBanks = SimulatedUnitState::numBanks;
    constexpr int ostraModel = SimulatedUnitState::modelByte;
    constexpr int bypassHeaderWord = 0;   // header word 1 of the record
    constexpr int channelHeaderWord = 1;  // header word 2

    using Corva = PresetTranslatorCorva;

    /** A name as the image holds it: its 7-bit characters, NUL padded to 32 bytes. */
    void putName (uint8_t* out, const juce::String& name)
    {
        const auto bytes = name.toStdString();
        const auto length = std::min (bytes.size(), (size_t) SimulatedUnitState::nameLength);

        // No terminator or padding is written: bytes past a short name keep what they held, so out
        // must already be zeroed. A name of full length has no NUL at all, which is why getName
        // also stops at nameLength.
        for (size_t i = 0; i < length; ++i)
            out[i] = (uint8_t) (bytes[i] & 0x7F);
    }

    /** The name at out: its bytes as ISO 8859-1 up to the first NUL, at most 32 bytes. */
    juce::String getName (const uint8_t* bytes)
    {
        juce::String name;

        for (int i = 0; i < SimulatedUnitState::nameLength && bytes[i] != 0; ++i)
            name += (juce::juce_wchar) bytes[i];

        return name;
    }

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    std::vector<uint16_t> wordsOf (const std::vector<uint8_t>& image)
    {
        // The integer division drops an odd last byte, so the loop never reads past the image.
        std::vector<uint16_t> words (image.size() / 2);

        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (uint16_t) (image[2 * i] | (image[2 * i + 1] << 8));

        return words;
    }

    /** The blocks whose records the image of a preset holds, in id order. */
    std::set<int> recordedBlocks (const SimulatedUnitState::Preset& preset)
    {
        constexpr int controllersBlock = 2;
        // Block 2 is seeded because it gets a record even when the grid is empty and no value was
        // ever set. The set removes duplicates, for a block may be found in the grid, the values
        // and the states at once, and it sorts the ids.
        std::set<int> blocks { controllersBlock };

        for (const auto& cell : preset.grid)
            if (cell.blockId != 0 && ! isShuntBlockId (cell.blockId))
                blocks.insert (cell.blockId);

        // The block id sits above bit 40 of a value's key, over the channel (bits 32 to 39) and
        // the parameter (the low 32 bits). Block 58, channel 1, parameter 3 has the key (58 << 40)
        // | (1 << 32) | 3, and the shift gives back 58.
        for (const auto& value : preset.values)
            blocks.insert ((int) (value.first >> 40));

        for (const auto& block : preset.blocks)
            blocks.insert (block.first);

        return blocks;
    }

    // Builds the record from the shape the caller passes in. The stored counts and the number of
    // values must agree, since a reader finds each value from the counts alone.
    Corva::BlockRecord makeRecord (const SimulatedUnitState::Preset& preset, int blockId, int channels, int params)
    {
        Corva::BlockRecord record;
        record.blockId = (uint16_t) blockId;
        record.numChannels = (uint16_t) channels;
        record.numParameters = (uint16_t) params;

        const auto states = preset.blocks.find (blockId);

        // A block with no stored scene states leaves the header words as the new record has them.
        if (states != preset.blocks.end())
        {
            for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
            {
                const auto& state = states->second[(size_t) scene];
                // One bit per scene: bypassed in scene indices 0 and 2 gives 1 | 4 = 5.
                record.header[bypassHeaderWord] = (uint16_t) (record.header[bypassHeaderWord] | (state.bypassed ? 1u << scene : 0u));
                // Two bits per scene: channel 2 in scene index 3 adds 2 << 6 = 128. The mask keeps
                // a channel above 3 from spilling into the next scene's bits.
                record.header[channelHeaderWord] = (uint16_t) (record.header[channelHeaderWord] | ((uint32_t) (state.channel & 3) << (2 * scene)));
            }
        }

        record.values.reserve ((size_t) (channels * params));

        // Channel is the outer loop, so all parameters of channel 0 come first. takeRecord's index
        // depends on this order.
        for (int c = 0; c < channels; ++c)
            for (int p = 0; p < params; ++p)
                record.values.push_back (SimulatedParameters::toStoredWord ((uint32_t) blockId, (uint32_t) p, SimulatedUnitState::getPresetValue (preset, blockId, c, p)));

        return record;
    }

    // Merges one record into the preset, with this unit's own block shape deciding what is kept. A
    // record may have a different shape, as when its image carries another data version.
    void takeRecord (SimulatedUnitState::Preset& preset, const Corva::BlockRecord& record)
    {
        const auto blockId = (int) record.blockId;
        const auto [channels, params] = SimulatedBlockData::getBlockShape (blockId);

        // Unknown blocks and unit-wide ones are skipped without failing the image, so the records
        // after them are still taken.
        if (channels == 0 || SimulatedUnitState::isUnitWideBlock (blockId))
            return;

        // Creates the entry if it is missing, so a block that was read this way is listed by
        // recordedBlocks when the preset is written again, even if it stands in no grid cell.
        auto& states = preset.blocks[blockId];

        for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
        {
            states[(size_t) scene].bypassed = (record.header[bypassHeaderWord] >> scene & 1u) != 0;
            states[(size_t) scene].channel = (int) (record.header[channelHeaderWord] >> (2 * scene) & 3u);
        }

        // The smaller of the two shapes bounds the loops: going past the record's counts would
        // read outside its values, and going past the block's would store parameters it does not
        // have.
        const auto keptChannels = std::min (channels, (int) record.numChannels);
        const auto keptParams = std::min (params, (int) record.numParameters);

        for (int c = 0; c < keptChannels; ++c)
            for (int p = 0; p < keptParams; ++p)
            {
                // The stride is the record's own parameter count, not the kept one. With 30
                // parameters in the record and 25 kept, channel 1 starts at index 30; using 25
                // would read the tail of channel 0.
                const auto word = record.values[(size_t) (c * record.numParameters + p)];
                // The casts to unsigned widen the id before the shift by 40, which would overflow
                // an int. The key layout must match the one recordedBlocks takes apart.
                preset.values[((uint64_t) (uint32_t) blockId << 40) | ((uint64_t) (uint8_t) c << 32) | (uint32_t) p] = SimulatedParameters::fromStoredWord ((uint32_t) blockId, (uint32_t) p, word);
            }
    }
} // namespace

//==============================================================================
std::optional<int> SimulatedPresetDumps::findLocation (int bankA, int slotB) noexcept
{
    // Tested before the range check, because bank 127 is outside the stored banks and its slot is
    // ignored.
    if (bankA == editBufferBank)
        return editBuffer;

    // The slot is checked separately, since an oversized one would otherwise land in the next
    // bank.
    if (bankA < 0 || bankA >= numStoredBanks || slotB < 0 || slotB >= SimulatedUnitState::presetsPerBank)
        return std::nullopt;

    // With 128 presets per bank, bank 2 and slot 5 give 2 * 128 + 5 = 261.
    return bankA * SimulatedUnitState::presetsPerBank + slotB;
}

uint16_t SimulatedPresetDumps::getDataVersion (const SimulatedUnitState& state)
{
    FirmwareVersionRecord record;
    record.major = (uint32_t) state.getFirmwareMajor();
    record.minor = (uint32_t) state.getFirmwareMinor();
    record.model = SimulatedUnitState::modelByte;
    return PresetTranslatorCorva::getTableVersion (record);
}

// Takes the version and the dump form from the state, then leaves the work to the other overload.
std::vector<uint8_t> SimulatedPresetDumps::writeImage (const SimulatedUnitState& state, const SimulatedUnitState::Preset& preset)
{
    return writeImage (preset, getDataVersion (state), ! state.sendsPlainDumps());
}

std::vector<uint8_t> SimulatedPresetDumps::writeImage (const SimulatedUnitState::Preset& preset, uint16_t dataVersion, bool compressed)
{
    // An empty slot has no header, marker or CRC: the whole image is 0xFF, and the name or grid
    // the preset may still hold is not written.
    if (preset.blank)
        return std::vector<uint8_t> ((size_t) imageBytes, 0xFF);

    Corva::Image image;
    image.dataVersion = dataVersion;
    putName (image.name.data(), preset.name);
    image.body.leadingValue = preset.leadingValue;

    // Scene names lie at a fixed stride, so with 32-byte names scene index 2 starts at byte 64
    // however short the earlier names are.
    for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
        putName (image.body.block.data() + scene * SimulatedUnitState::nameLength, preset.sceneNames[(size_t) scene]);

    // Cells are written by position, empty ones included, because readImage assigns them back by
    // index.
    for (const auto& cell : preset.grid)
        image.body.cells.push_back ({ cell.blockId, cell.inputMask });

    for (const auto blockId : recordedBlocks (preset))
    {
        if (SimulatedUnitState::isUnitWideBlock (blockId))
            continue;

        const auto [channels, params] = SimulatedBlockData::getBlockShape (blockId);

        // A block without a known shape gets no record, as there are no counts to write for it.
        if (channels > 0)
            image.body.records.push_back (makeRecord (preset, blockId, channels, params));
    }

    auto bytes = Corva::writeImage (image, ostraModel, compressed);

    // A body too big for a plain image still fits compressed; the unit never sends a broken image.
    if (bytes.empty() && ! compressed)
        bytes = Corva::writeImage (image, ostraModel, true);

    jassert (! bytes.empty()); // the grid and every block's values fit the unit's working size
    return bytes;
}

// The order of the checks decides which error the sender sees, since the first failure is
// returned. The marker and CRC come before the body is parsed, so a damaged image is reported as
// such and not as an unreadable body.
SimulatedPresetDumps::UploadResult SimulatedPresetDumps::checkImage (const uint8_t* image, size_t size) noexcept
{
    if (image == nullptr || size < (size_t) imageBytes)
        return functionFailed;

    // A blank image is accepted here because it carries neither the marker nor a CRC to compare.
    if (Corva::isBlankImage (image, size))
        return accepted;

    if (PresetTranslator::readWord (image, size, PresetTranslator::markerOffset) != marker)
        return functionFailed;

    // The CRC covers exactly imageBytes, even when the caller's buffer is longer.
    if (PresetTranslator::readWord (image, size, (size_t) crcOffset) != imageCrc (image, (size_t) imageBytes))
        return badImageChecksum;

    const auto parsed = Corva::readImage (image, size, ostraModel);

    if (! parsed.has_value())
        return functionFailed;

    if (SimulatedUnitState::hasControlCharacter (parsed->name.data(), SimulatedUnitState::nameLength))
        return badArgument;

    for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
        if (SimulatedUnitState::hasControlCharacter (parsed->body.block.data() + scene * SimulatedUnitState::nameLength, SimulatedUnitState::nameLength))
            return badArgument;

    return accepted;
}

std::optional<SimulatedUnitState::Preset> SimulatedPresetDumps::readImage (const uint8_t* image, size_t size)
{
    // Running the full check first is what allows the parsed result below to be used without
    // testing it again.
    if (checkImage (image, size) != accepted)
        return std::nullopt;

    SimulatedUnitState::Preset preset;

    if (Corva::isBlankImage (image, size))
    {
        // The other fields keep their defaults; writeImage looks at this flag before any of them.
        preset.blank = true;
        return preset;
    }

    const auto parsed = Corva::readImage (image, size, ostraModel);
    preset.name = getName (parsed->name.data());
    preset.leadingValue = parsed->body.leadingValue;

    for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
        preset.sceneNames[(size_t) scene] = getName (parsed->body.block.data() + scene * SimulatedUnitState::nameLength);

    // Bounded by both sizes, so neither the grid nor the parsed cells are read or written past
    // their end.
    for (size_t cell = 0; cell < preset.grid.size() && cell < parsed->body.cells.size(); ++cell)
        preset.grid[cell] = { parsed->body.cells[cell].blockId, parsed->body.cells[cell].inputMask };

    for (const auto& record : parsed->body.records)
        takeRecord (preset, record);

    return preset;
}

//==============================================================================
std::vector<juce::MidiMessage> SimulatedPresetDumps::respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    // Only the exact length, 8 + 3 = 11 bytes, is answered; a longer request is ignored just like
    // a short one.
    if (data == nullptr || size != frameOverhead + requestPayloadBytes)
        return {};

    const int bankA = data[payloadStart];
    const int slotB = data[payloadStart + 1];
    const auto location = findLocation (bankA, slotB);

    if (! location)
        return {};

    // The edit buffer is -1 and must not reach getPreset as a preset number.
    const auto preset = *location == editBuffer ? state.getCurrentContents() : state.getPreset (*location);
    // The bank and slot go back as they were requested, not recomputed from the location, so a
    // request for bank 127 is echoed with whatever slot it named.
    return makeDump (writeImage (state, preset), bankA, slotB);
}

// A full image of 16384 bytes gives 8192 words, hence 8 data messages, and 10 messages with the
// header and the end.
std::vector<juce::MidiMessage> SimulatedPresetDumps::makeDump (const std::vector<uint8_t>& image, int bankA, int slotB)
{
    const auto words = wordsOf (image);

    std::vector<juce::MidiMessage> replies;
    std::vector<uint8_t> header ((size_t) headerPayloadBytes);
    // SysEx data bytes must have the top bit clear, hence the mask.
    header[0] = (uint8_t) (bankA & 0x7F);
    header[1] = (uint8_t) (slotB & 0x7F);
    SysExCodec::encode7BitInt ((uint32_t) words.size(), header.data() + 2, 3);
    replies.push_back (frame (SysExCodec::functionPresetHeader, header));

    // Runs over the words of all data messages, not over each one, and leaves the padding out.
    uint32_t xorOfWords = 0;

    for (size_t start = 0; start < words.size(); start += (size_t) wordsPerDataMessage)
    {
        // Every data message carries the full payload; the count says how many words are real.
        const auto count = std::min (words.size() - start, (size_t) wordsPerDataMessage);
        // The size is 2 + 3 * 1024 = 3074 bytes whatever the count; unused triples stay 0.
        std::vector<uint8_t> payload (2 + 3 * (size_t) wordsPerDataMessage, 0);
        SysExCodec::encode7BitInt ((uint32_t) count, payload.data(), 2);

        for (size_t i = 0; i < count; ++i)
        {
            // Word i starts at byte 2 + 3 * i: the first at 2, the second at 5.
            SysExCodec::encodeWordTriple (words[start + i], payload.data() + 2 + 3 * i);
            xorOfWords ^= words[start + i];
        }

        replies.push_back (frame (SysExCodec::functionPresetData, payload));
    }

    std::vector<uint8_t> end ((size_t) endPayloadBytes);
    SysExCodec::encodeWordTriple ((uint16_t) xorOfWords, end.data());
    replies.push_back (frame (SysExCodec::functionPresetEnd, end));
    return replies;
}

bool SimulatedPresetDumps::isUploadFunction (uint8_t function) noexcept
{
    return function == SysExCodec::functionPresetHeader || function == SysExCodec::functionPresetData || function == SysExCodec::functionPresetEnd;
}

//==============================================================================
SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    // A frame too short to hold a function byte and checksum cannot be dispatched, and it also
    // ends the upload in progress.
    if (data == nullptr || size < frameOverhead)
    {
        abandon();
        return badMessageLength;
    }

    const auto* payload = data + payloadStart;
    const int payloadSize = size - frameOverhead;

    switch (data[5])
    {
        case SysExCodec::functionPresetHeader:
            return receiveHeader (payload, payloadSize);
        case SysExCodec::functionPresetData:
            return receiveData (message);
        case SysExCodec::functionPresetEnd:
            return receiveEnd (state, payload, payloadSize);
        default:
            return illegalMessage;
    }
}

// The location is left as it is: it is read only while an upload is in progress, and a new header
// sets it first.
void SimulatedPresetDumps::Upload::abandon() noexcept
{
    inProgress = false;
    announcedWords = 0;
    words.clear();
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveHeader (const uint8_t* payload, int payloadSize)
{
    abandon(); // a header always starts again

    if (payloadSize < headerPayloadBytes)
        return badMessageLength;

    const auto destination = findLocation (payload[0], payload[1]);

    if (! destination)
        return invalidBankNumber;

    // Only a full image can be announced, so the reserve below has a fixed size and is not driven
    // by the sender.
    if (SysExCodec::decode7BitInt (payload, payloadSize, 2, 3) != (uint32_t) imageWords)
        return imageSizeIncorrect;

    // Set only after every check has passed, so a refused header leaves no upload open and the
    // data after it is refused too.
    inProgress = true;
    location = *destination;
    announcedWords = (uint32_t) imageWords;
    words.reserve ((size_t) imageWords);
    return accepted;
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveData (const juce::MidiMessage& message)
{
    if (! inProgress)
        return illegalMessage;

    // The parser checks the count against what one message may carry and against what this one holds.
    WordBlock block;

    if (! SysExCodec::parseFunction78 (message, block))
    {
        abandon();
        return badMessageLength;
    }

    // Checked before anything is appended. After 7 full messages, 7168 words are held and another
    // 1024 reach 8192 exactly; a single word more ends the upload.
    if (words.size() + (size_t) block.count > (size_t) announcedWords)
    {
        abandon();
        return bufferOverrun;
    }

    const auto* bytes = static_cast<const uint8_t*> (block.words.getData());

    // The block holds its words low byte first: bytes 0x34, 0x12 give 0x1234.
    for (uint32_t i = 0; i < block.count; ++i)
        words.push_back ((uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)));

    return accepted;
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveEnd (SimulatedUnitState& state, const uint8_t* payload, int payloadSize)
{
    if (! inProgress)
        return illegalMessage;

    // Whatever the outcome, the end closes the upload.
    const auto received = std::move (words);
    const auto announced = announcedWords;
    const auto destination = location;
    // Called after the three values are taken out, since it resets them, and before the checks, so
    // that every return below leaves the upload closed. Its clear also puts the moved-from vector
    // into a known empty state.
    abandon();

    if (payloadSize < endPayloadBytes)
        return badMessageLength;

    // Too many words were already refused in receiveData, so a mismatch here means too few.
    if (received.size() != (size_t) announced)
        return wrongCount;

    uint32_t xorOfWords = 0;

    for (const auto word : received)
        xorOfWords ^= word;

    // This guards the transfer, while the CRC that checkImage tests guards the image itself; both
    // report the same result.
    if (SysExCodec::decode7BitInt (payload, payloadSize, 0, 3) != xorOfWords)
        return badImageChecksum;

    std::vector<uint8_t> image (received.size() * 2);

    for (size_t i = 0; i < received.size(); ++i)
    {
        // Low byte first, the reverse of wordsOf, so the image has the byte order it was dumped
        // with.
        image[2 * i] = (uint8_t) (received[i] & 0xFF);
        image[2 * i + 1] = (uint8_t) (received[i] >> 8);
    }

    if (const auto result = checkImage (image.data(), image.size()); result != accepted)
        return result;

    // The same bytes have just passed checkImage, which readImage repeats, so the preset is
    // present and can be dereferenced.
    const auto preset = readImage (image.data(), image.size());

    // The edit buffer is no preset number, so it needs its own call; other destinations were
    // range-checked by findLocation when the header came.
    if (destination == editBuffer)
        state.setCurrentContents (*preset);
    else
        state.setPreset (destination, *preset);

    return accepted;
}
