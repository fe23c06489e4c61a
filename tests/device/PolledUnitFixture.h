#pragma once

#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceManagerThread.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <functional>
#include <memory>

/**
    The real engine, a device model of the Ostra and its polling thread talking to the simulated
    unit, as the main window holds them. A test's SetUp calls makeDeviceModel, then startPolling,
    after this SetUp; its TearDown lets go of what listens to the model before calling this
    TearDown. tick() is what the main window's heartbeat does for the test: the device model's
    step, then the refresh of the test's page.
*/
template <typename Model = OstraWithIdentity>
class PolledUnitFixture : public SimulatedUnitFixture
{
protected:
    explicit PolledUnitFixture (int64_t seedToUse, int waitMsToUse = 20000)
        : SimulatedUnitFixture (seedToUse), waitMs (waitMsToUse) {}

    void TearDown() override
    {
        if (polling != nullptr)
        {
            EXPECT_TRUE (polling->stopAndWait());
        }

        polling.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
    }

    /** The settings, with the heartbeat's polling periods, and the device model over the engine. */
    void makeDeviceModel (const juce::String& settingsFileName)
    {
        configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile (settingsFileName));
        configuration->blockListPeriodMs = 40;
        configuration->blockStatePeriodMs = 80;

        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        services.configuration = configuration.get();
        manager = std::make_unique<Model> (services);
    }

    /** Starts the polling thread on the device model's device information (call with ASSERT_NO_FATAL_FAILURE). */
    void startPolling()
    {
        DeviceManagerThread::Services threadServices;
        threadServices.engine = engine.get();
        threadServices.configuration = configuration.get();
        polling = std::make_unique<DeviceManagerThread> (DeviceManagerThread::pollingThreadName, manager->getDeviceInformation(), threadServices);
        ASSERT_TRUE (polling->setJob (DeviceManagerThread::jobPollDevice, 0));
        ASSERT_TRUE (polling->startThread());
    }

    /** The unit's preset as these tests start from: Amp 1 (58) feeding Cab 1 (62) on row 1. */
    static SimulatedUnitState::Preset ampIntoCabPreset (const juce::String& name)
    {
        SimulatedUnitState::Preset preset;
        preset.name = name;
        preset.grid[(size_t) (1 * 6 + 1)] = { 58, 0 };
        preset.grid[(size_t) (2 * 6 + 1)] = { 62, 1 << 1 };
        return preset;
    }

    virtual void tick() = 0;

    bool tickUntil (const std::function<bool()>& condition)
    {
        return runMessageLoopUntil ([&] { tick(); return condition(); }, waitMs);
    }

    /** Ticks until no operation is queued and the condition holds. */
    bool settle (const std::function<bool()>& condition = [] { return true; })
    {
        return tickUntil ([&] { return manager->getOperationQueue().isEmpty() && condition(); });
    }

    const int waitMs;
    TempFolder folder;
    std::unique_ptr<OstraGlobalConfiguration> configuration;
    std::unique_ptr<Model> manager;
    std::unique_ptr<DeviceManagerThread> polling;
};
