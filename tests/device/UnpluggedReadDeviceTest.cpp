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
// start reads the names again.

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

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            services.configuration = configuration.get();
            manager = std::make_unique<OstraWithIdentity> (services);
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
            auto& operation = manager->getOperation (OperationId::refreshCabinetNames);

            if (! manager->queueOperation (&operation))
                return false;

            operation.jobArgument = (uint32_t) -1;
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
