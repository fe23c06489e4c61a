#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceManagerThread.h"
#include "device/DeviceNameLists.h"
#include "sim/SimulatedNames.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"
#include "device/SimulatedJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// The device model asks the polling thread again for the preset names it could not read. Once
// nothing more can come of that (every name read, or asked often enough), the heartbeat's follow-up
// neither copies nor scans the 512 names any more until the list changes.

namespace
{
    constexpr int numPresets = 512;
    constexpr int waitMs = 120000;

    /** The effect manager, counting the copies of the preset-name list it hands out. */
    class CountingEffects : public OstraEffectManager
    {
    public:
        std::optional<ParamDefinition> findParamDef (uint16_t blockId, uint16_t paramId) const override
        {
            if (blockId == presetNamesBlockId && paramId == presetNamesParamId)
                ++nameListCopies;

            return OstraEffectManager::findParamDef (blockId, paramId);
        }

        mutable std::atomic<int> nameListCopies { 0 };
    };

    class UnreadNameFollowUp : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();
            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("Ostra-Edit.settings"));
            configuration->blockListPeriodMs = 40;
            configuration->blockStatePeriodMs = 80;

            manager = makeDeviceModel (*engine, effects, configuration.get());
        }

        void TearDown() override
        {
            if (manager != nullptr)
                manager->shutdown();

            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        /** The unit's names as a fresh start read them, with those of unread standing as unread. */
        void storeNamesRead (std::initializer_list<int> unread)
        {
            for (int preset = 0; preset < numPresets; ++preset)
            {
                const auto lost = std::find (unread.begin(), unread.end(), preset) != unread.end();
                effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId,
                                           lost ? juce::String (NameListTexts::unread) : unit->getState().getPresetName (preset));
            }
        }

        void loseNameReplies (int preset, int count)
        {
            SimulatedUnitPorts::FaultTarget target;
            target.requestId = SimulatedNames::requestPresetName;
            target.value = preset;
            unit->dropRepliesTo (target, count);
        }

        /** The first preset from this number on that the unit holds under a name. */
        int firstNamedPresetFrom (int preset) const
        {
            while (preset < numPresets && unit->getState().getPresetName (preset).trim().isEmpty())
                ++preset;

            return preset;
        }

        juce::String nameInModel (int preset) const
        {
            juce::StringArray names;
            manager->getPresetNameList (names, false);
            return names[preset];
        }

        int namesAskedFor() const { return unit->countReceivedRequests (SimulatedNames::requestPresetName); }

        /** What the main window's heartbeat does with the device model. */
        void tick()
        {
            manager->processReplies();
            manager->deliverPendingEvent();
            manager->runHeadOperation();
            manager->deliverPendingEvent();
            manager->followUpUnreadPresetNames();
        }

        bool tickUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&] { tick(); return condition(); }, waitMs);
        }

        /** Ticks while the polling thread finishes count more passes. */
        bool tickForPasses (uint32_t count)
        {
            auto* polling = manager->getPollingThread();
            const auto until = polling->getNumPollingPasses() + count;
            return tickUntil ([&] { return polling->getNumPollingPasses() >= until; });
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        CountingEffects effects;
        std::unique_ptr<OstraWithIdentity> manager;
    };
} // namespace

TEST_F (UnreadNameFollowUp, atRestTheNameListIsNeitherCopiedNorScannedAndAChangeIsLookedAtAgain)
{
    const auto lostOnce = firstNamedPresetFrom (137);
    const auto neverAnswered = lostOnce + 3;
    ASSERT_LT (neverAnswered, numPresets);
    storeNamesRead ({ lostOnce, neverAnswered });
    loseNameReplies (neverAnswered, 1000000);

    manager->requestInitialization();
    ASSERT_NE (manager->getPollingThread(), nullptr);

    // The one name comes back; the other is asked for as often as the thread asks, and no more.
    const auto expected = 1 + DeviceManagerThread::maxNameRereads;
    ASSERT_TRUE (tickUntil ([&]
                            { return manager->getOperationQueue().isEmpty() && nameInModel (lostOnce) == unit->getState().getPresetName (lostOnce).trim()
                                     && namesAskedFor() >= expected; }))
        << "asked " << namesAskedFor() << " times; preset " << lostOnce << " reads \"" << nameInModel (lostOnce) << "\"";

    // The last request gives up within a few passes; from then on the list is at rest. Over many
    // heartbeats after that, at most the one look that finds nothing more to ask is taken.
    ASSERT_TRUE (tickForPasses (3));
    const auto copiesBefore = effects.nameListCopies.load();
    ASSERT_TRUE (tickForPasses (20));
    EXPECT_LE (effects.nameListCopies.load() - copiesBefore, 1) << "copies of the 512 names at rest";
    EXPECT_EQ (namesAskedFor(), expected);
    EXPECT_EQ (nameInModel (neverAnswered), NameListTexts::unread);

    // A change to the list is looked at again: a name lost anew is asked for and read.
    ASSERT_TRUE (NameList::setName (effects, EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, lostOnce, NameListTexts::unread));
    EXPECT_TRUE (tickUntil ([&]
                            { return nameInModel (lostOnce) == unit->getState().getPresetName (lostOnce).trim(); }))
        << "preset " << lostOnce << " reads \"" << nameInModel (lostOnce) << "\"";
    EXPECT_EQ (namesAskedFor(), expected + 1);
}
