/*
 * Decides whether a saved block fits the connected unit and, where the settings layout differs,
 * rewrites its dump for that unit. The check returns a verdict and raises a flag; the conversion
 * parses the dump, splits its values into channels, moves each channel through the translator's
 * tables and frames the result again with makeBlockDump. Both read the unit's firmware under the
 * base class's lock, because it can change while a file is being handled.
 */
#include "pages/library/OstraBlockLibraryManager.h"

#include "pages/library/BlockFileReader.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "files/PresetTranslatorCorva.h"
#include "core/EffectTypeInfo.h"
#include "core/IdNameTables.h"

// The endOfTable row has to stay last in both tables; new models go above it.
const CompatibleDevice OstraBlockLibraryManager::firstTable[] = {
    { 18, 3, 0, 0 },
    { BlockLibraryManager::endOfTable, 0, 0, 0 },
};

const CompatibleDevice OstraBlockLibraryManager::secondTable[] = {
    { 18, 1, 0, 0 }, // without effect: the first entry of a device id wins
    { 17, 1, 0, 1 },
    { 16, 1, 0, 1 },
    { BlockLibraryManager::endOfTable, 0, 0, 0 },
};

namespace
{
    // Bit 6 of the major number: a major of 76 is 12 with this bit set.
    constexpr uint32_t betaBit = 64;

    /** A firmware version as one comparable number: major (without the beta bit) and minor. */
    constexpr uint32_t versionNumber (uint32_t major, uint32_t minor) noexcept
    {
        // The major sits above the minor's eight bits, so a plain comparison orders versions
        // correctly: 2.3 becomes 515, 7.1 becomes 1793 and 12.0 becomes 3072.
        return ((major & ~betaBit) << 8) | (minor & 0xFF);
    }
} // namespace

int OstraBlockLibraryManager::checkCompatibility (const BlockFileHead* head, uint32_t effectType, bool& needsTranslation) const
{
    if (head == nullptr)
        return BlockFileReader::deviceMismatch;

    uint32_t unitMajor = 0, unitMinor = 0;

    {
        // One lock covers the id comparison and both firmware numbers, so that they describe the
        // same unit; the rules further down work on the copies.
        const juce::ScopedLock sl (getLock());

        if (head->deviceId != deviceId)
        {
            // A test release of another model is judged by its version, not passed by its beta bit.
            auto released = *head;
            // The change is made on a copy, as the caller's head is const. The base check then
            // runs with the lock still held.
            released.firmwareMajor &= ~betaBit;
            return BlockLibraryManager::checkCompatibility (&released, effectType, needsTranslation);
        }

        unitMajor = firmwareMajor;
        unitMinor = firmwareMinor;
    }

    const auto file = versionNumber (head->firmwareMajor, head->firmwareMinor);
    const auto unit = versionNumber (unitMajor, unitMinor);

    // Equal versions pass, and the beta bit does not count: a file from 12.0 with the bit set
    // loads on a plain 12.0 unit.
    if (file > unit)
        return BlockFileReader::firmwareMismatch;

    const auto fileMajor = head->firmwareMajor & ~betaBit;
    const auto unitMajorNoBeta = unitMajor & ~betaBit;
    const bool amp = effectType == 10;

    // These tests only raise needsTranslation and never lower it, so the caller has to pass it in
    // as false. Each asks whether a layout change lies between file and unit: a 2.2 file on a 2.3
    // unit crosses this one, a 2.1 file on a 2.2 unit does not.
    if ((amp || effectType == 12 || effectType == 13) && file < versionNumber (2, 3) && unit >= versionNumber (2, 3))
        needsTranslation = true;

    if (amp && fileMajor < 4 && unitMajorNoBeta >= 4)
        needsTranslation = true;

    if ((amp || effectType == 23 || effectType == 35 || (effectType >= 41 && effectType <= 45)) && fileMajor < 12 && unitMajorNoBeta >= 12)
        needsTranslation = true;

    // Unlike the two major-only tests above, this one turns on the minor number: 7.0 to 7.1 is
    // already a crossing.
    if (effectType == 11 && file <= versionNumber (7, 0) && unit >= versionNumber (7, 1))
        needsTranslation = true;

    // The verdict is "loaded" even when a translation is needed; the flag alone tells the caller
    // so.
    return BlockFileReader::loaded;
}

int OstraBlockLibraryManager::translateBlockData (const BlockFileHead& source, juce::MemoryBlock& data) const
{
    constexpr int notConvertible = BlockFileReader::incompatibleEffectType;
    constexpr int targetModel = PresetTranslatorCorva::ostraModel;
    const auto* bytes = static_cast<const uint8_t*> (data.getData());

    // The size test comes first because the bytes up to the model byte are read without further
    // checks.
    if (data.getSize() < 6 || bytes[0] != 0xF0 || bytes[1] != 0x00 || bytes[2] != 0x01 || bytes[3] != 0x74)
        return notConvertible;

    // The model the data was read from must be the one the file says it was saved with: the tables of
    // another model would scramble the values.
    const int sourceModel = bytes[4];

    if ((uint32_t) sourceModel != (source.deviceId & 0xFF))
        return notConvertible;

    ListReply dump;

    if (! SysExCodec::parseFunction74Stream (data.getData(), data.getSize(), dump))
        return notConvertible;

    // Made for this call alone, so conversions share no translator state.
    PresetTranslatorCorva translator (translatorLogFolder);
    const int blockId = dump.header.first;

    const auto logProblem = [&translator, blockId, sourceModel] (const juce::String& problem)
    {
        juce::String blockName;
        getBlockIdName ((uint32_t) blockId, blockName);
        auto modelName = lookupTextById (DeviceModelNameTable, sourceModel);

        if (modelName.isEmpty())
            modelName = "model " + juce::String (sourceModel);

        translator.writeLogLine ("Translating " + modelName + " block: " + blockName);
        translator.writeLogLine ("- " + blockName + ": " + problem);
    };

    const int channels = PresetTranslatorCorva::getEffectTypeInfo (sourceModel, blockId);
    const int total = dump.values.size();

    // Without a channel count for the model and block the values cannot be divided: not convertible.
    if (channels <= 0)
    {
        logProblem ("the effect type has no channels on this model.");
        return notConvertible;
    }

    // Every channel must have the same number of values: 800 values in 4 channels give 200 each,
    // while 801 are refused.
    if (total % channels != 0)
        return notConvertible;

    const int sourceCount = total / channels;
    const auto* record = getEffectTypeRecord ((int) layoutTypeOfBlockId ((uint32_t) blockId));
    const int targetCount = record != nullptr ? record->paramCount : 0;
    const int targetTotal = targetCount * channels;

    // The dump's header carries the total in two 7-bit bytes, which hold at most 0x3FFF (16383).
    if (targetTotal > 0x3FFF)
        return notConvertible;

    FirmwareVersionRecord unit, saved;
    unit.model = (uint8_t) targetModel;
    saved.model = (uint8_t) sourceModel;
    saved.major = (uint8_t) source.firmwareMajor;
    saved.minor = (uint8_t) source.firmwareMinor;

    {
        // Held just for the copy, so the translation does not keep other users of the lock
        // waiting.
        const juce::ScopedLock sl (getLock());
        unit.major = firmwareMajor;
        unit.minor = firmwareMinor;
    }

    const auto targetVersion = PresetTranslatorCorva::getTableVersion (unit);
    const auto sourceVersion = PresetTranslatorCorva::getTableVersion (saved);
    const auto effectType = (int) effectTypeOfBlockId ((uint32_t) blockId);

    if (! PresetTranslatorCorva::canMapParameters (targetModel, sourceModel, targetVersion, sourceVersion, effectType))
    {
        logProblem ("its parameters can not be translated from table " + juce::String (sourceVersion) + " to table "
                    + juce::String (targetVersion) + ".");
        return notConvertible;
    }

    std::vector<uint16_t> sourceValues ((size_t) total);

    for (int i = 0; i < total; ++i)
        sourceValues[(size_t) i] = (uint16_t) dump.values.getUnchecked (i);

    // Starts as zeros, so a parameter the translator does not write goes out as 0.
    std::vector<uint16_t> targetValues ((size_t) targetTotal, 0);

    // Source and target advance by their own channel sizes: with 200 and 220 parameters, channel 2
    // is read from index 400 and written from index 440.
    for (int c = 0; c < channels; ++c)
        PresetTranslatorCorva::translateParameter (targetModel, sourceModel, targetVersion, sourceVersion, blockId, sourceCount,
                                                   sourceValues.data() + (size_t) (c * sourceCount),
                                                   targetValues.data() + (size_t) (c * targetCount), targetCount);

    // The first change to data; all the early returns above leave the caller's block as it was.
    data = makeBlockDump ((uint8_t) targetModel, (uint16_t) blockId, targetValues);
    return BlockFileReader::loaded;
}

juce::MemoryBlock OstraBlockLibraryManager::makeBlockDump (uint8_t model, uint16_t blockId, const std::vector<uint16_t>& values)
{
    juce::MemoryBlock dump;
    juce::MidiMessage message;
    const auto count = (uint32_t) values.size();

    uint8_t header[4] = {};
    SysExCodec::encode7BitInt (blockId, header, 2);
    SysExCodec::encode7BitInt (count, header + 2, 2);
    SysExCodec::buildFrame (message, SysExCodec::functionListHeader, header, 4, model);
    dump.append (message.getRawData(), (size_t) message.getRawDataSize());

    // 600 values go out as messages of 256, 256 and 88. An empty vector gives no data message,
    // just the header and the end.
    for (uint32_t start = 0; start < count; start += valuesPerDataMessage)
    {
        const auto n = juce::jmin ((uint32_t) valuesPerDataMessage, count - start);
        // Two bytes for the count and three for each value, since 16 bits do not fit into two
        // 7-bit bytes; a full message has 770 payload bytes.
        std::vector<uint8_t> payload (2 + 3 * (size_t) n);
        SysExCodec::encode7BitInt (n, payload.data(), 2);

        for (uint32_t i = 0; i < n; ++i)
            SysExCodec::encodeWordTriple (values[start + i], payload.data() + 2 + 3 * i);

        SysExCodec::buildFrame (message, SysExCodec::functionListData, payload.data(), (int) payload.size(), model);
        dump.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    SysExCodec::buildFrame (message, SysExCodec::functionListEnd, nullptr, 0, model);
    dump.append (message.getRawData(), (size_t) message.getRawDataSize());
    return dump;
}
