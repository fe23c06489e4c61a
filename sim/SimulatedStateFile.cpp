/*
 * Saves a simulated unit to a binary file and restores it. The file holds a header with the seed,
 * firmware version, unit name and current position, then the stored presets, the edit buffer, the
 * unit-wide values and the written cabinets. Nothing in it names its fields, so save and read must
 * keep the same order and sizes. Presets that equal what the seed produces are replaced by a
 * marker, and reading builds a unit from the same seed to fill them in. Reading collects and
 * checks everything in local variables first, so a damaged file leaves the state untouched.
 */
#include "sim/SimulatedStateFile.h"

#include "files/PresetTranslator.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedSystemTransfers.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

#include <cstring>

#include <cmath>

namespace
{
    constexpr const char magic[] = "OSTRASIM";
    // The eight letters only: the string's closing zero is not part of the file.
    constexpr int magicLength = 8;
    constexpr int maxNameBytes = 256;
    // Bounds the count read from a file: at 12 bytes a value, at most 12 million bytes.
    constexpr uint32_t maxUnitValues = 1000000;

    /** The image cut after its body: the filler after it is zero and comes back on reading. */
    juce::MemoryBlock trimmedImage (const SimulatedUnitState& state, const SimulatedUnitState::Preset& preset)
    {
        // An empty block is written as length 0, which readPreset turns back into a blank preset.
        if (preset.blank)
            return {};

        const auto image = SimulatedPresetDumps::writeImage (preset, SimulatedPresetDumps::getDataVersion (state), true);
        const auto stored = PresetTranslator::readWord (image.data(), image.size(), PresetTranslator::compressedLengthOffset);
        // The stored word gives the length of the body after bodyOffset; the minimum keeps the
        // copy inside the image should that word reach past its end.
        const auto length = std::min (image.size(), (size_t) PresetTranslator::bodyOffset + stored);
        return juce::MemoryBlock (image.data(), length);
    }

    // The length goes first, so that readPreset knows how much to take. A size is never negative,
    // which leaves -1 free for the asSeeded marker.
    void writeBlock (juce::MemoryOutputStream& out, const juce::MemoryBlock& block)
    {
        out.writeInt ((int) block.getSize());
        out.write (block.getData(), block.getSize());
    }

    /** A preset as the seed made it: no image in the file. */
    constexpr int asSeeded = -1;

    std::optional<SimulatedUnitState::Preset> readPreset (juce::MemoryInputStream& in, const SimulatedUnitState::Preset& seeded)
    {
        // A file cut short must not read as zeros (empty slots).
        if (in.getNumBytesRemaining() < 4)
            return std::nullopt;

        const auto length = in.readInt();

        if (length == asSeeded)
            return seeded;

        // The upper bound keeps the read below inside the buffer, which is imageBytes long.
        if (length < 0 || length > SimulatedPresetDumps::imageBytes || in.getNumBytesRemaining() < length)
            return std::nullopt;

        if (length == 0)
        {
            SimulatedUnitState::Preset blank;
            blank.blank = true;
            return blank;
        }

        // The buffer has the full image size and starts as zeros, so the filler that trimmedImage
        // cut off is back once the shorter stored part is read over its start.
        std::vector<uint8_t> image ((size_t) SimulatedPresetDumps::imageBytes, 0);

        if (in.read (image.data(), length) != length)
            return std::nullopt;

        return SimulatedPresetDumps::readImage (image.data(), image.size());
    }
    /** The cabinets written to the unit: their count, then number, name, status code and image words of each. */
    void writeCabinets (juce::MemoryOutputStream& out, const std::map<int, SimulatedUnitState::Cabinet>& cabinets)
    {
        out.writeInt ((int) cabinets.size());

        for (const auto& [number, cabinet] : cabinets)
        {
            out.writeInt (number);
            const auto name = cabinet.name.toStdString();
            // The length counts UTF-8 bytes, not characters, because readName takes bytes: a name
            // with one accented letter can be a byte longer than it looks.
            out.writeInt ((int) name.size());
            out.write (name.data(), name.size());
            out.writeInt ((int) cabinet.code);
            out.writeInt ((int) cabinet.words.size());

            for (const auto word : cabinet.words)
                out.writeInt ((int) word);
        }
    }

    /**
        A name's bytes as a string, or none when they are not a name the unit takes: only
        well-formed UTF-8 becomes a string (the framework walks past the end of some other bytes),
        and no name holds a zero byte or a control code.
    */
    std::optional<juce::String> readName (juce::MemoryInputStream& in, int length)
    {
        if (length == 0)
            return juce::String();

        juce::MemoryBlock bytes ((size_t) length);

        if (in.read (bytes.getData(), length) != length)
            return std::nullopt;

        // The zero byte needs its own search, since it is well-formed UTF-8 and would otherwise
        // pass.
        if (! SafeXmlParser::isWellFormedUtf8 (bytes.getData(), (size_t) length) || std::memchr (bytes.getData(), 0, (size_t) length) != nullptr)
            return std::nullopt;

        const auto name = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), length);
        return SimulatedUnitState::hasControlCharacter (name) ? std::nullopt : std::optional<juce::String> (name);
    }

    /** Whether the unit holds this cabinet in that slot: an emptied slot, or exactly what an upload of its image stores there. */
    bool isCabinetTheUnitHolds (int number, const SimulatedUnitState::Cabinet& cabinet)
    {
        // A cabinet's number is bank * bankStride + slot, so division and remainder give the two
        // back.
        const auto bank = number / SimulatedCabinets::bankStride;
        const auto slot = number % SimulatedCabinets::bankStride;

        if (cabinet.isEmpty())
            return SimulatedCabinets::isWritableSlot (bank, slot) && cabinet.name.isEmpty() && cabinet.code == 0;

        SimulatedUnitState::Cabinet uploaded;
        // The cabinet is built again from its words alone and compared as a whole, so a file whose
        // name or code does not fit its words is refused.
        return SimulatedCabinets::makeCabinet (bank, slot, cabinet.words, uploaded) == SimulatedCabinets::accepted && uploaded == cabinet;
    }

    // Returns false at the first entry that does not fit, with the earlier ones already in the
    // map; the caller must then discard the map, as read does. Sizes are checked before each read
    // because the stream returns zeros past its end, which would pass for data.
    bool readCabinets (juce::MemoryInputStream& in, std::map<int, SimulatedUnitState::Cabinet>& cabinets)
    {
        constexpr int maxCabinets = SimulatedCabinets::numBanks * SimulatedCabinets::bankStride;

        if (in.getNumBytesRemaining() < 4)
            return false;

        const auto count = in.readInt();

        if (count < 0 || count > maxCabinets)
            return false;

        for (int i = 0; i < count; ++i)
        {
            // Eight bytes are the number and the name length.
            if (in.getNumBytesRemaining() < 8)
                return false;

            const auto number = in.readInt();
            const auto nameLength = in.readInt();

            // The number is tested for a negative value before it is split, as division rounds
            // toward zero and would put -1 into bank 0. The 8 bytes beyond the name are the code
            // and the word count that follow it.
            if (number < 0 || ! SimulatedCabinets::isSlot (number / SimulatedCabinets::bankStride, number % SimulatedCabinets::bankStride)
                || nameLength < 0 || nameLength > maxNameBytes || in.getNumBytesRemaining() < nameLength + 8)
                return false;

            const auto name = readName (in, nameLength);

            if (! name.has_value())
                return false;

            SimulatedUnitState::Cabinet cabinet;
            cabinet.name = *name;
            cabinet.code = (uint32_t) in.readInt();
            const auto numWords = in.readInt();

            // Only three word counts are possible, which also rules out a negative one and bounds
            // the resize below. The product is formed in 64 bits so that it cannot overflow.
            if ((numWords != 0 && numWords != SimulatedCabinets::standardWords && numWords != SimulatedCabinets::deepResWords)
                || in.getNumBytesRemaining() < (juce::int64) numWords * 4)
                return false;

            cabinet.words.resize ((size_t) numWords);

            for (auto& word : cabinet.words)
                word = (uint32_t) in.readInt();

            if (! isCabinetTheUnitHolds (number, cabinet))
                return false;

            // If a number occurs twice, the later entry replaces the earlier one.
            cabinets[number] = std::move (cabinet);
        }

        return true;
    }
} // namespace

// Builds the whole file in memory and hands it over in one piece, so the result returned is that
// of the single write at the end.
juce::Result SimulatedStateFile::save (const SimulatedUnitState& state, const juce::File& file)
{
    juce::MemoryBlock data;

    {
        // The stream lives in its own scope because it trims the memory block to the bytes written
        // when it is destroyed; the block has its final size only after the closing brace.
        juce::MemoryOutputStream out (data, false);
        out.write (magic, magicLength);
        out.writeInt (formatVersion);
        out.writeInt64 (state.getSeed());
        out.writeInt (state.getFirmwareMajor());
        out.writeInt (state.getFirmwareMinor());
        const auto name = state.getUnitName().toStdString();
        out.writeInt ((int) name.size());
        out.write (name.data(), name.size());
        out.writeInt (state.getCurrentPreset());
        out.writeInt (state.getCurrentScene());
        out.writeByte (state.isEdited() ? 1 : 0);
        out.writeByte (state.sendsPlainDumps() ? 1 : 0);

        // Presets still as the seed made them are not written: the seed makes them again.
        const SimulatedUnitState seeded (state.getSeed());

        for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        {
            const auto preset = state.getPreset (number);

            // The comparison covers the whole preset, so a preset changed and then changed back
            // counts as seeded again and costs 4 bytes.
            if (preset == seeded.getPreset (number))
                out.writeInt (asSeeded);
            else
                writeBlock (out, trimmedImage (state, preset));
        }

        // The edit buffer has no marker form: it is written even when it equals the stored preset,
        // because read has no seeded version to put in its place.
        writeBlock (out, trimmedImage (state, state.getCurrentContents()));

        const auto values = state.getUnitValues();
        out.writeInt ((int) values.size());

        for (const auto& [key, value] : values)
        {
            // A key packs the block above bit 40, the channel in bits 32 to 39 and the parameter
            // in the low 32 bits; read takes it apart the same way.
            out.writeInt64 ((juce::int64) key);
            out.writeFloat (value);
        }

        writeCabinets (out, state.getWrittenCabinets());
    }

    // The unit may run as another user than the one who owns the folder: the file is written only
    // into its folder as it is, never through a link someone else put in its place.
    return writeDataFile (file.getFullPathName(), data, DataFileTarget::existingFolderNoLinks);
}

// Only fetches the bytes and words the failures; the format is checked in read, which also works
// on data that never was a file.
juce::Result SimulatedStateFile::load (SimulatedUnitState& state, const juce::File& file)
{
    juce::MemoryBlock data;
    const auto fileRead = readDataFile (file, (size_t) maxFileSize, data, false);

    if (fileRead.status == DataFileRead::Status::missing)
        return juce::Result::fail ("No state file at " + file.getFullPathName());

    // The size message is chosen by the opening words of the reason, so this test must follow the
    // wording readDataFile uses; with other words the general message appears.
    if (! fileRead.wasRead())
        return juce::Result::fail (fileRead.reason.startsWith ("it is larger") ? juce::String ("The state file is too large to be one of ours")
                                                                                : "The state file " + file.getFullPathName() + " cannot be read: " + fileRead.reason);

    return read (state, data.getData(), data.getSize());
}

// Works in two stages: first every part is read and checked into locals, with a return on the
// first mismatch, then the state is changed without a further way to fail. A new check belongs in
// the first stage, or a bad file could leave the unit half restored.
juce::Result SimulatedStateFile::read (SimulatedUnitState& state, const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto broken = juce::Result::fail ("The state file is damaged or not one of ours");
    char header[magicLength] = {};

    if (in.read (header, magicLength) != magicLength || std::memcmp (header, magic, magicLength) != 0 || in.getNumBytesRemaining() < 4)
        return broken;

    const auto version = in.readInt();

    // Tested before anything that depends on the format, so that a file from a later format gets
    // its own message instead of being called damaged.
    if (version > formatVersion)
        return juce::Result::fail ("The state file was written by a newer ostra-sim (format " + juce::String (version) + ")");

    if (version < 1)
        return broken;

    constexpr juce::int64 fixedHeaderBytes = 8 + 4 + 4 + 4; // seed, major, minor, name length

    if (in.getNumBytesRemaining() < fixedHeaderBytes)
        return broken;

    const auto seed = in.readInt64();
    const auto major = in.readInt();
    const auto minor = in.readInt();
    const auto nameLength = in.readInt();

    if (major < 0 || major > 127 || minor < 0 || minor > 127 || nameLength < 0 || nameLength > maxNameBytes || in.getNumBytesRemaining() < nameLength)
        return broken;

    const auto unitName = readName (in, nameLength);

    // Ten bytes follow the name: the current preset, the scene and two flags of one byte each.
    if (! unitName.has_value() || in.getNumBytesRemaining() < 4 + 4 + 1 + 1)
        return broken;

    const auto current = in.readInt();
    const auto scene = in.readInt();
    const auto edited = in.readByte() != 0;
    const auto plain = in.readByte() != 0;

    if (current < 0 || current >= SimulatedUnitState::numPresets || scene < 0 || scene >= SimulatedUnitState::numScenes)
        return broken;

    std::vector<SimulatedUnitState::Preset> presets;
    // Made from the file's seed, not from the state passed in, which may have been seeded
    // differently.
    const SimulatedUnitState seeded (seed);

    // Runs one round more than there are presets: with 512 presets the rounds 0 to 511 fill the
    // stored ones and round 512 the edit buffer, which becomes presets.back().
    for (int number = 0; number <= SimulatedUnitState::numPresets; ++number)
    {
        // The edit buffer (the last one) is always written out.
        auto preset = readPreset (in, number < SimulatedUnitState::numPresets ? seeded.getPreset (number) : SimulatedUnitState::Preset {});

        if (! preset.has_value())
            return broken;

        presets.push_back (std::move (*preset));
    }

    if (in.getNumBytesRemaining() < 4)
        return broken;

    // As an unsigned number a negative count becomes huge and fails the limit below; the byte
    // count is formed in 64 bits and cannot overflow.
    const auto numValues = (uint32_t) in.readInt();
    const auto valueBytes = (juce::int64) numValues * 12;

    // Format 1 ends with the values, so their size must match the remaining bytes exactly. From
    // format 2 on the cabinets follow, so the values need only fit.
    if (numValues > maxUnitValues || (version == 1 ? valueBytes != in.getNumBytesRemaining() : valueBytes > in.getNumBytesRemaining()))
        return broken;

    std::vector<std::pair<uint64_t, float>> values;

    for (uint32_t i = 0; i < numValues; ++i)
    {
        const auto key = (uint64_t) in.readInt64();
        const auto value = in.readFloat();

        // For the key 1099511642664 the shift by 40 gives block 1 and the low 32 bits give
        // parameter 14888. The value is tested for being finite before it goes to the check of
        // that setting.
        if (! std::isfinite (value) || ! SimulatedUnitState::isUnitWideBlock ((int) (key >> 40))
            || ! SimulatedSystemTransfers::isAcceptableSetting ((int) (key >> 40), (uint32_t) (key & 0xFFFFFFFFu), value))
            return broken;

        values.emplace_back (key, value);
    }

    std::map<int, SimulatedUnitState::Cabinet> cabinets;

    // The cabinets are read only from format 2 on, and they must use up the file: bytes left over
    // count as damage.
    if (version >= 2 && (! readCabinets (in, cabinets) || in.getNumBytesRemaining() != 0))
        return broken;

    // Everything read: now the state changes, in the order that leaves it as it was saved.
    state.reset (seed);
    state.setFirmwareVersion (major, minor);
    state.setUnitName (*unitName);
    state.setPlainDumps (plain);

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        state.setPreset (number, presets[(size_t) number]);

    // The preset is chosen after the stored ones are in place and before the edit buffer is
    // filled, because a change of preset discards unsaved edits. The edited mark comes after the
    // contents it describes.
    state.setCurrentPreset (current);
    state.setCurrentContents (presets.back());
    state.setEdited (edited);
    state.setCurrentScene (scene);

    for (const auto& [key, value] : values)
        state.setParameter ((int) (key >> 40), (int) ((key >> 32) & 0xFF), (int) (key & 0xFFFFFFFFu), value);

    for (const auto& [number, cabinet] : cabinets)
        state.setWrittenCabinet (number, cabinet);

    return juce::Result::ok();
}
