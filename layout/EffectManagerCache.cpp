#include "layout/EffectManager.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/NameUtilities.h"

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
            A count of items of at least minimumItemSize bytes each: one that the rest of the file
            cannot hold fails the reading, so a damaged count never makes a huge allocation.
        */
        uint32_t readCount (size_t minimumItemSize)
        {
            const auto count = read32();

            if (! failed && (size_t) count > remaining() / juce::jmax ((size_t) 1, minimumItemSize))
                failed = true;

            return failed ? 0 : count;
        }
    };

    std::optional<std::vector<EffectTypeDefs>> parseDefinitions (CacheReader& reader, uint16_t version)
    {
        std::vector<EffectTypeDefs> records;
        const auto typeCount = reader.readCount (8);

        for (uint32_t t = 0; t < typeCount && ! reader.failed; ++t)
        {
            EffectTypeDefs record;
            record.effectType = reader.read32();
            const auto definitionCount = reader.readCount (2 + 4 + 16 + 4);

            for (uint32_t d = 0; d < definitionCount && ! reader.failed; ++d)
            {
                ParamDefinition definition;
                definition.paramId = reader.read16();
                definition.info = reader.read32();
                definition.minValue = reader.readFloat();
                definition.maxValue = reader.readFloat();
                definition.scale = reader.readFloat();
                definition.fourthValue = reader.readFloat();

                const auto textCount = reader.readCount (4);

                for (uint32_t i = 0; i < textCount && ! reader.failed; ++i)
                {
                    const auto length = reader.readCount (1);
                    juce::HeapBlock<char> bytes ((size_t) length + 1, true);

                    if (reader.take (bytes.get(), length))
                        definition.valueTexts.add (juce::String::fromUTF8 (bytes.get(), (int) length));
                }

                if (version >= 2)
                    definition.flags = reader.read16();

                if (version >= 3)
                {
                    const auto valueCount = reader.readCount (4);

                    for (uint32_t i = 0; i < valueCount && ! reader.failed; ++i)
                        definition.values.push_back (reader.read32());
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
    const auto name = makeDefinitionsFileName (model, useVersion ? fileMajor : 0, useVersion ? fileMinor : 0);
    return writeDataFile (folderPath + name, writer.out.getMemoryBlock());
}

bool EffectManager::loadDefinitionsCache (const juce::String& folder, uint8_t model, uint32_t unitMajor, uint32_t unitMinor,
                                          const BuildStamp& unitBuildStamp, bool unitReportsChangedDefinitions)
{
    const auto folderPath = withTrailingSeparator (folder);

    const juce::File file (folderPath + makeDefinitionsFileName (model, unitMajor, unitMinor));

    // The cache holds a few megabytes at most; a file far beyond that is no cache of ours.
    constexpr juce::int64 maxCacheFileSize = 64 * 1024 * 1024;

    if (file.existsAsFile() && file.getSize() <= maxCacheFileSize)
    {
        juce::MemoryBlock data;

        if (file.loadFileAsData (data))
            readDefinitionsCacheData (data.getData(), data.getSize());
    }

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

    replaceDefinitions (*records);
    return true;
}

bool EffectManager::canUseCachedDefinitions (int settingsEditorVersion, bool unitDefinitionsChanged) const
{
    return getNumEffectTypeRecords() > 0 && findParamDef (cabinetBlockId, cabinetNameParamIds[2]).has_value()
        && settingsEditorVersion == GlobalConfiguration::editorVersionCode && ! unitDefinitionsChanged;
}
