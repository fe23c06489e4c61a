#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

// A unit unplugged while the editor reads its cabinet names: the slots not reached stay in the list,
// marked unread, and no definitions cache is written from the cut-short read, so that the next
// start reads the names again. A read whose requests the editor's pause (or its quit) cancelled
// before the unit saw them did not happen at all: the names and the cache stay as they were.

namespace
{
    constexpr int64_t unpluggedSeed = 5;

    class UnpluggedReadTest : public SimulatedUnitFixture
    {
    protected:
        UnpluggedReadTest() : SimulatedUnitFixture (unpluggedSeed) {}

        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("unplugged.settings"));
            configuration->effectDefsDir = cacheFolder().getFullPathName();

            manager = makeDeviceModel (*engine, effects, configuration.get());
        }

        void TearDown() override
        {
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        juce::File cacheFolder() const { return folder.getChildFile ("definitions"); }

        int countCacheFiles() const
        {
            return cacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*.cache");
        }

        /** Reads the user cabinets and the scratchpad as the start-up does; false when it never ends. */
        bool readCabinetNames (PresetStateMachine*& operationOut)
        {
            return runRead (OperationId::refreshCabinetNames, (uint32_t) -1, operationOut);
        }

        /** Runs a reading operation with this argument to its end; false when it never ends. */
        bool runRead (OperationId id, uint32_t argument, PresetStateMachine*& operationOut)
        {
            auto& operation = manager->getOperation (id);

            if (! manager->queueOperation (&operation))
                return false;

            operation.jobArgument = argument;
            operationOut = &operation;

            return runMessageLoopUntil ([&]
                                        {
                                            manager->processReplies();
                                            manager->deliverPendingEvent();
                                            manager->runHeadOperation();
                                            manager->deliverPendingEvent();
                                            return manager->getOperationQueue().isEmpty();
                                        },
                                        60000);
        }

        juce::StringArray userCabinetNames() const
        {
            const auto list = effects.findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (CabinetBanks::user));
            return list.has_value() ? list->valueTexts : juce::StringArray();
        }

        juce::StringArray presetNames() const
        {
            const auto list = effects.findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);
            return list.has_value() ? list->valueTexts : juce::StringArray();
        }

        juce::MemoryBlock cacheContent() const
        {
            juce::MemoryBlock content;

            for (const auto& file : cacheFolder().findChildFiles (juce::File::findFiles, false, "*.cache"))
                file.loadFileAsData (content);

            return content;
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (UnpluggedReadTest, anUnplugDuringTheCabinetNameReadMarksTheRestUnreadAndWritesNoCache)
{
    constexpr int namesBeforeTheUnplug = 300;
    unit->vanishAfterReplies (namesBeforeTheUnplug);

    PresetStateMachine* operation = nullptr;
    ASSERT_TRUE (readCabinetNames (operation));
    EXPECT_NE (operation->status, (uint32_t) KelStateMachine::done);

    // The job that read them lets go once it has stopped; the list is complete then.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          manager->runHeadOperation();
                                          return userCabinetNames().size() >= 1024;
                                      },
                                      20000));
    const auto names = userCabinetNames();
    ASSERT_EQ (names.size(), 1024) << "the list keeps every slot";

    int read = 0;

    for (int slot = 0; slot < 1024; ++slot)
    {
        if (names[slot] == NameListTexts::unread)
            continue;

        EXPECT_EQ (names[slot], SimulatedNames::getCabinet (unpluggedSeed, CabinetBanks::user, slot)->name) << slot;
        ++read;
    }

    EXPECT_GE (read, namesBeforeTheUnplug - 10);
    EXPECT_LT (read, 1024);
    EXPECT_EQ (names[1023], NameListTexts::unread);

    // Nothing on disk says the names were read: the next start reads them again.
    manager->saveChangedDefinitions();
    EXPECT_EQ (countCacheFiles(), 0);

    // Plugged back, a read that reaches every slot is the one the cache is written from.
    unit->republish();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return engine->isConnected(); },
                                      30000));
    ASSERT_TRUE (readCabinetNames (operation));
    EXPECT_EQ (operation->status, (uint32_t) KelStateMachine::done);
    EXPECT_FALSE (userCabinetNames().contains (NameListTexts::unread));
    EXPECT_EQ (countCacheFiles(), 1);
}

TEST_F (UnpluggedReadTest, aReadThePauseCancelledEndsUndoneAndLeavesTheNamesAndTheCacheAsTheyWere)
{
    PresetStateMachine* operation = nullptr;
    ASSERT_TRUE (readCabinetNames (operation));
    ASSERT_EQ (operation->status, (uint32_t) KelStateMachine::done);
    ASSERT_TRUE (runRead (OperationId::refreshPresetNames, 0, operation));
    ASSERT_EQ (operation->status, (uint32_t) KelStateMachine::done);
    ASSERT_EQ (countCacheFiles(), 1);

    const auto keptPresets = presetNames();
    const auto keptCabinets = userCabinetNames();
    const auto keptCache = cacheContent();
    ASSERT_EQ (keptPresets.size(), 512);
    ASSERT_FALSE (keptPresets.contains (NameListTexts::unread));

    struct Case
    {
        const char* name;
        OperationId id;
        uint32_t argument;
        uint32_t requestId;
    };

    const Case cases[] = {
        { "preset names", OperationId::refreshPresetNames, 0, 42 },
        { "user and scratchpad cabinet names", OperationId::refreshCabinetNames, (uint32_t) -1, 75 },
    };

    // The quit pauses the engine before it stops the workers, as the pause button does.
    engine->setCommPaused (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit->clearLog();

        ASSERT_TRUE (runRead (c.id, c.argument, operation));
        EXPECT_EQ (unit->countReceivedRequests (c.requestId), 0) << "the pause let a request through";
        EXPECT_NE (operation->status, (uint32_t) KelStateMachine::done) << "a read that asked the unit nothing ended done";
        EXPECT_TRUE (presetNames() == keptPresets) << "the cancelled read changed the preset names";
        EXPECT_TRUE (userCabinetNames() == keptCabinets) << "the cancelled read changed the cabinet names";

        manager->saveChangedDefinitions();
        EXPECT_TRUE (cacheContent() == keptCache) << "the cancelled read changed the kept cache";
    }

    engine->setCommPaused (false);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}
