#pragma once

#include "core/OstraGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/editor/EffectEditorContent.h"

#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

/**
    The block editor page over the Ostra's device manager without a unit, with the dialogs recorded: the
    current preset (number 5, "Big Lead") holds Amp 1 (58, four channels, channel B current) and Cab 1 (62).
*/
class EditorPageTest : public ::testing::Test
{
protected:
    static constexpr uint16_t ampBlock = 58;

    void SetUp() override
    {
        CorvaDeviceManager::Services deviceServices;
        deviceServices.effectManager = &effects;
        deviceServices.configuration = &settings;
        device = std::make_unique<KnownOstra> (deviceServices);

        PresetBlockList list;
        list.setPresetNumber (5);
        list.setPresetName ("  Big Lead ");
        list.setCell (12, { ampBlock, 0 });
        list.setCell (18, { 62, 0 });
        device->storePolledBlockList (list);
        setAmpChannels (4);

        library.setLibraryFolder (folders.getRoot().getChildFile ("blocks"));
        library.setDeviceIdentity (18, 12, 0);

        EffectEditorContent::Services services;
        services.deviceManager = device.get();
        services.effectManager = &effects;
        services.configuration = &settings;
        services.blockLibrary = &library;
        page = std::make_unique<EditorTestPage> (services);
        page->modelByte = 18;
        const uint32_t major = 12;
        std::memcpy (page->deviceInfo, &major, sizeof (major));
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        page.reset();
    }

    void setAmpChannels (uint32_t channels)
    {
        BlockStateRecord state;
        state.setBlockId (ampBlock);
        state.setChannel (1);
        state.setNumChannels (channels);
        state.setNumParameters (150);
        device->storePolledBlockStates ({ state });
    }

    TempUserFolders folders;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement { dialogs };
    OstraGlobalConfiguration settings { GlobalConfiguration::getDefaultSettingsFile() };
    OstraEffectManager effects;
    BlockLibraryManager library;
    std::unique_ptr<KnownOstra> device;
    std::unique_ptr<EditorTestPage> page;
};
