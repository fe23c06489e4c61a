#pragma once

#include "device/BlockIdFunctions.h"
#include "device/OstraDeviceManager.h"
#include "pages/EffectEditorContent.h"

/** The block editor page as the model page shows a block: its id, its type and its tracked block. */
class EditorTestPage : public EffectEditorContent
{
public:
    using EffectEditorContent::EffectEditorContent;

    void showBlock (uint16_t newBlockId, bool) override
    {
        blockId = newBlockId;
        effectType = effectTypeOfBlockId (newBlockId);
        getTrackedBlocks().clear();
        getTrackedBlocks().findOrAdd (newBlockId);
    }
};

/** The Ostra's device manager once its identity is known (model 18, firmware 12.00), without a unit. */
class KnownOstra : public OstraDeviceManager
{
public:
    explicit KnownOstra (const Services& services) : OstraDeviceManager (services)
    {
        firmwareVersion.major = 12;
        firmwareVersion.model = 18;
        versionValid = 1;
        sysInfo.field4 = 512;
        sysInfoValid = 1;
    }

    void setFirmwareForTest (uint32_t major, uint32_t minor)
    {
        firmwareVersion.major = major;
        firmwareVersion.minor = minor;
    }

    /** Block data as a "Library Query" fetched it from the unit. */
    void addFetchedBlock (uint16_t blockId, bool channelOnly)
    {
        auto* record = blockLibraryEntries.add (new BlockRecord());
        record->blockId = blockId;
        record->channelOnly = channelOnly ? 1 : 0;
        record->effectType = effectTypeOfBlockId (blockId);
        record->addDataBlob (juce::MemoryBlock ("fresh", 5), false);
        record->addChannelData (0, juce::MemoryBlock ("channel", 7));
    }
};
