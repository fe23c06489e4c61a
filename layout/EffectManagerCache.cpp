#include "layout/EffectManager.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

#include <cstring>

namespace
{
    /** Little-endian writing into a memory block. */
    struct CacheWriter
    {
        juce::MemoryOutputStream out;

        void write16 (uint16_t value) { out.writeShort ((short) value); }
        void write32 (uint32_t value) { out.writeInt ((int) value); }
        void writeFloat (float value) { out.writeFloat (value); }

        void writeText (const juce::String& text)
        {
            const auto bytes = text.toUTF8();
            const auto size = bytes.sizeInBytes() - 1;
            write32 ((uint32_t) size);
            out.write (bytes.getAddress(), size);
        }
    };

    /**
        The most memory the definitions read from a cache may take. A unit's definitions take some
        2 MB (about 6,000 parameters, 3,277 cabinet names, 512 preset names); the cache file is
        read only up to maxCacheFileBytes.
    */
    constexpr size_t maxCacheMemoryBytes = 32 * 1024 * 1024;
    constexpr size_t maxCacheFileBytes = 16 * 1024 * 1024;

    /** Little-endian reading that never reads past the data; any short read marks the reader failed. */
    struct CacheReader
    {
        const uint8_t* data;
        size_t size;
        size_t position = 0;
        bool failed = false;

        size_t remaining() const noexcept { return size - position; }

        bool take (void* destination, size_t count)
        {
            if (failed || count > remaining())
            {
                failed = true;
                return false;
            }

            std::memcpy (destination, data + position, count);
            position += count;
            return true;
        }

        uint32_t read32()
        {
            uint8_t b[4] = {};
            take (b, 4);
            return (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
        }

        uint16_t read16()
        {
            uint8_t b[2] = {};
            take (b, 2);
            return (uint16_t) (b[0] | (b[1] << 8));
        }

        float readFloat()
        {
            const auto bits = read32();
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        /**
            A count of items of at least minimumItemSize bytes each, at most maxCount: one that the
            rest of the file cannot hold, or beyond what a unit has, fails the reading, so a damaged
            count never makes a huge allocation.
        */
        uint32_t readCount (size_t minimumItemSize, uint32_t maxCount)
        {
            const auto count = read32();

            if (! failed && (count > maxCount || (size_t) count > remaining() / juce::jmax ((size_t) 1, minimumItemSize)))
                failed = true;

            return failed ? 0 : count;
        }

        /**
            Counts what an item read costs in memory (far more than its bytes in the file: an empty
            text takes four bytes there and a string object here); false, failing the reading, once
            the cache would hold more than any unit's definitions can.
        */
        bool charge (size_t bytes)
        {
            if (failed || bytes > memoryLeft)
            {
                failed = true;
                return false;
            }

            memoryLeft -= bytes;
            return true;
        }

        size_t memoryLeft = maxCacheMemoryBytes;
    };

    /** What each item read costs in memory, with what the store's index and the heap add to it. */
    constexpr size_t typeRecordCost = sizeof (EffectTypeDefs) + 64;
    constexpr size_t definitionCost = sizeof (ParamDefinition) + 64;
    constexpr size_t textCost = sizeof (juce::String) + 32;
    constexpr size_t valueCost = sizeof (uint32_t);

    /** More types, parameters of a type, or texts or values of a parameter than a unit has. */
    constexpr uint32_t maxTypeRecords = 256;
    constexpr uint32_t maxDefinitionsPerType = 65536;
    constexpr uint32_t maxEntriesPerDefinition = 65536;

    std::optional<std::vector<EffectTypeDefs>> parseDefinitions (CacheReader& reader, uint16_t version)
    {
        std::vector<EffectTypeDefs> records;
        const auto typeCount = reader.readCount (8, maxTypeRecords);

        for (uint32_t t = 0; t < typeCount && reader.charge (typeRecordCost); ++t)
        {
            EffectTypeDefs record;
            record.effectType = reader.read32();
            const auto definitionCount = reader.readCount (2 + 4 + 16 + 4, maxDefinitionsPerType);

            for (uint32_t d = 0; d < definitionCount && reader.charge (definitionCost); ++d)
            {
                ParamDefinition definition;
                definition.paramId = reader.read16();
                definition.info = reader.read32();
                definition.minValue = reader.readFloat();
                definition.maxValue = reader.readFloat();
                definition.scale = reader.readFloat();
                definition.fourthValue = reader.readFloat();

                const auto textCount = reader.readCount (4, maxEntriesPerDefinition);

                for (uint32_t i = 0; i < textCount && reader.charge (textCost); ++i)
                {
                    const auto length = reader.readCount (1, (uint32_t) maxCacheMemoryBytes);

                    if (! reader.charge (length) || length > reader.remaining())
                        break;

                    const auto* text = reinterpret_cast<const char*> (reader.data + reader.position);

                    // Only well-formed UTF-8 without zero bytes becomes a string; anything else is no cache of ours.
                    if (! SafeXmlParser::isWellFormedUtf8 (text, length) || std::memchr (text, 0, length) != nullptr)
                    {
                        reader.failed = true;
                        break;
                    }

                    definition.valueTexts.add (juce::String::fromUTF8 (text, (int) length));
                    reader.position += length;
                }

                if (version >= 2)
                    definition.flags = reader.read16();

                if (version >= 3)
                {
                    const auto valueCount = reader.readCount (4, maxEntriesPerDefinition);

                    if (reader.charge ((size_t) valueCount * valueCost))
                    {
                        definition.values.reserve (valueCount);

                        for (uint32_t i = 0; i < valueCount && ! reader.failed; ++i)
                            definition.values.push_back (reader.read32());
                    }
                }

                definition.changed = false;
                record.definitions.push_back (std::move (definition));
            }

            records.push_back (std::move (record));
        }

        if (reader.failed)
            return std::nullopt;

        return records;
    }
}

namespace
{
    juce::String withTrailingSeparator (const juce::String& folder)
    {
        return folder.endsWith (juce::File::getSeparatorString()) ? folder : folder + juce::File::getSeparatorString();
    }
}

juce::String EffectManager::makeDefinitionsFileName (uint8_t model, uint32_t major, uint32_t minor)
{
    auto name = juce::String ("effectDefinitions_") + juce::String::toHexString ((int) model).paddedLeft ('0', 2);

    if (major != 0 || minor != 0)
        name << "_" << (int) major << "p" << (int) minor;

    return name + ".cache";
}

juce::Result EffectManager::saveDefinitionsCache (const juce::String& folder, uint8_t model, uint32_t major, uint32_t minor)
{
    const auto folderPath = withTrailingSeparator (folder);

    const juce::File directory (folderPath);

    if (! directory.isDirectory())
    {
        if (auto created = directory.createDirectory(); created.failed())
        {
            const auto text = "Unable to create default directory: " + folderPath + "\n" + created.getErrorMessage();
            juce::MessageManager::callAsync ([text]
                                             { DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                                                                            "Effect Definitions", text); });
            return created;
        }
    }

    const auto snapshot = getDefinitionsSnapshot();
    CacheWriter writer;
    BuildStamp stamp;
    uint32_t fileMajor = 0, fileMinor = 0;

    {
        const juce::ScopedLock sl (lock);
        fileMajor = firmwareMajor;
        fileMinor = firmwareMinor;
        stamp = buildStamp;
    }

    writer.write32 (fileMajor);
    writer.write32 (fileMinor);
    writer.write16 (cacheFormatVersion);
    writer.out.write (stamp.data(), stamp.size());
    writer.write32 ((uint32_t) snapshot.size());

    for (const auto& record : snapshot)
    {
        writer.write32 (record.effectType);
        writer.write32 ((uint32_t) record.definitions.size());

        for (const auto& definition : record.definitions)
        {
            writer.write16 (definition.paramId);
            writer.write32 (definition.info);
            writer.writeFloat (definition.minValue);
            writer.writeFloat (definition.maxValue);
            writer.writeFloat (definition.scale);
            writer.writeFloat (definition.fourthValue);
            writer.write32 ((uint32_t) definition.valueTexts.size());

            for (const auto& text : definition.valueTexts)
                writer.writeText (text);

            writer.write16 ((uint16_t) (definition.flags & 0xFFFFu));
            writer.write32 ((uint32_t) definition.values.size());

            for (auto value : definition.values)
                writer.write32 (value);
        }
    }

    const auto useVersion = major != 0 || minor != 0;
    const juce::File target (folderPath + makeDefinitionsFileName (model, useVersion ? fileMajor : 0, useVersion ? fileMinor : 0));
    auto bytes = writer.out.getMemoryBlock();

    // Names read again as they were change nothing in the file: writing it would only cost a flush.
    if (target.getFullPathName() == lastCachePath && bytes == lastCacheBytes && target.existsAsFile() && target.getSize() == (juce::int64) bytes.getSize())
        return juce::Result::ok();

    auto result = writeDataFile (target.getFullPathName(), bytes);

    if (result.wasOk())
    {
        lastCachePath = target.getFullPathName();
        lastCacheBytes = std::move (bytes);
    }

    return result;
}

bool EffectManager::loadDefinitionsCache (const juce::String& folder, uint8_t model, uint32_t unitMajor, uint32_t unitMinor,
                                          const BuildStamp& unitBuildStamp, bool unitReportsChangedDefinitions)
{
    const auto folderPath = withTrailingSeparator (folder);

    const juce::File file (folderPath + makeDefinitionsFileName (model, unitMajor, unitMinor));

    // The cache holds a megabyte or so; a file far beyond that, or one that is no regular file, is
    // no cache of ours.
    juce::MemoryBlock data;

    lastCachePath.clear();
    lastCacheBytes.reset();

    if (readDataFile (file, maxCacheFileBytes, data).wasRead() && readDefinitionsCacheData (data.getData(), data.getSize()))
    {
        lastCachePath = file.getFullPathName();
        lastCacheBytes = data;
    }

    data.reset();

    if (getFirmwareMajor() != unitMajor || getFirmwareMinor() != unitMinor)
    {
        setFirmwareVersion (unitMajor, unitMinor);
        clearAllDefinitions();
    }

    if (! unitReportsChangedDefinitions && getBuildStamp() != unitBuildStamp)
    {
        setBuildStamp (unitBuildStamp);
        clearAllDefinitions();
    }

    return getNumEffectTypeRecords() > 0;
}

bool EffectManager::readDefinitionsCacheData (const void* data, size_t size)
{
    if (data == nullptr)
        return false;

    CacheReader reader { static_cast<const uint8_t*> (data), size };
    const auto fileMajor = reader.read32();
    const auto fileMinor = reader.read32();
    const auto version = reader.read16();

    if (reader.failed)
        return false;

    setFirmwareVersion (fileMajor, fileMinor);

    if (version < 1 || version > cacheFormatVersion)
        return false;

    BuildStamp stamp {};

    if (version == 4 && reader.take (stamp.data(), stamp.size()))
        setBuildStamp (stamp);

    // A file cut short or damaged anywhere is taken as no cache at all: definitions read before the
    // damage would look complete while others are missing.
    clearAllDefinitions();

    if (reader.failed)
        return false;

    auto records = parseDefinitions (reader, version);

    if (! records.has_value())
        return false;

    replaceDefinitions (std::move (*records));
    return true;
}

bool EffectManager::canUseCachedDefinitions (int settingsEditorVersion, bool unitDefinitionsChanged) const
{
    return getNumEffectTypeRecords() > 0 && findParamDef (cabinetBlockId, cabinetNameParamIds[2]).has_value()
        && settingsEditorVersion == GlobalConfiguration::editorVersionCode && ! unitDefinitionsChanged;
}
