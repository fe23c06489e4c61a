#pragma once

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "device/OstraDeviceManagerThread.h"
#include "device/ParamValueRequest.h"
#include "device/PresetDumpConverter.h"
#include "files/PresetCabBundleThread.h"
#include "files/PresetTranslatorCorva.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedUnitPorts.h"
#include "support/MessageLoop.h"
#include "support/UnitRoundTrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/**
    The preset images as the application's preset translator reads them, for device models and job
    threads a test makes without one: it converts nothing. Stateless, so one serves every test.
*/
class TestPresetImages : public PresetDumpConverter
{
public:
    bool convertPresetDump (juce::MemoryBlock&, uint8_t, uint8_t) override { return false; }

    bool sameButForParameter (const juce::MemoryBlock& imageA, const juce::MemoryBlock& imageB, uint8_t model, uint16_t blockId,
                              uint16_t paramId, std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB) const override
    {
        return PresetTranslatorCorva::compareButForParameter (static_cast<const uint8_t*> (imageA.getData()), imageA.getSize(),
                                                              static_cast<const uint8_t*> (imageB.getData()), imageB.getSize(), model,
                                                              blockId, paramId, wordsA, wordsB);
    }

    static TestPresetImages& get()
    {
        static TestPresetImages images;
        return images;
    }
};

/** The Ostra's device manager once the unit's model, firmware (12.00) and system information are known. */
class OstraWithIdentity : public OstraDeviceManager
{
public:
    explicit OstraWithIdentity (const Services& services)
        : OstraDeviceManager (services)
    {
        // The application always hands its device model a translator; a job that proves what it
        // writes needs one.
        if (presetTranslator == nullptr)
            presetTranslator = &TestPresetImages::get();

        firmwareVersion.major = 12;
        firmwareVersion.minor = 0;
        firmwareVersion.model = ostraModelByte;
        versionValid = 1;
        sysInfo.field4 = 512;
        sysInfoValid = 1;
        paramCodec.model = ostraModelByte;
    }

    void setFirmware (uint32_t major, uint32_t minor)
    {
        firmwareVersion.major = major;
        firmwareVersion.minor = minor;
    }

    /** The unit's cabinet numbering, as its system information reports it: a cabinet slot is read and written by it. */
    void takeCabinetNumbering (const SimulatedUnitState::SystemInformation& information)
    {
        sysInfo.field1 = information.field1;
        sysInfo.field2 = information.field2;
    }
};

/** The polling thread's block list and block states, copied into the model under its preset lock. */
inline void takePolledResults (CorvaDeviceManager& manager, DeviceManagerThread& polling)
{
    const juce::ScopedLock presetScope (manager.getPresetLock());
    PresetBlockList list;
    bool isValid = false;

    if (polling.tryGetPublishedBlockList (list, isValid) && isValid)
        manager.storePolledBlockList (list);

    juce::Array<BlockStateRecord> states;

    if (polling.tryGetPublishedStates (states) && ! states.isEmpty())
        manager.storePolledBlockStates (states);
}

/**
    What the main window's heartbeat does for the device model before the pages' refresh: answers,
    events, one step of the head operation, then the polling thread's results (takePolledResults).
*/
inline void runDeviceModelTick (CorvaDeviceManager& manager, DeviceManagerThread& polling)
{
    manager.processReplies();
    manager.deliverPendingEvent();
    manager.runHeadOperation();
    manager.deliverPendingEvent();
    takePolledResults (manager, polling);
}

/**
    One tick of the heartbeat with its polling periods: polling is held off while an operation that
    suspends it is queued or running (else the block list every 40 ms and the block states every
    80 ms), then runDeviceModelTick.
*/
inline void runHeartbeatTick (CorvaDeviceManager& manager, DeviceManagerThread& polling, CorvaGlobalConfiguration& configuration)
{
    const bool busy = configuration.pollingBusyCount > 0;
    configuration.blockListPeriodMs = busy ? 0 : 40;
    configuration.blockStatePeriodMs = busy ? 0 : 80;

    runDeviceModelTick (manager, polling);
}

/** The words of the user cabinet in a slot of the unit (none for an empty slot). */
inline std::vector<uint32_t> userCabinetWords (const SimulatedUnitState& state, int slot)
{
    const auto cabinet = SimulatedCabinets::getCabinet (state, SimulatedCabinets::userBank, slot);
    return cabinet.has_value() ? cabinet->words : std::vector<uint32_t>();
}

/** The Ostra's device model over this engine and effect manager, with these settings (without them, none). */
inline std::unique_ptr<OstraWithIdentity> makeDeviceModel (MidiProcessing& engine, EffectManager& effects, CorvaGlobalConfiguration* settings = nullptr)
{
    CorvaDeviceManager::Services services;
    services.engine = &engine;
    services.effectManager = &effects;
    services.configuration = settings;
    return std::make_unique<OstraWithIdentity> (services);
}

/** The Ostra's device model over this engine, with the bundle worker the application gives it. */
inline std::unique_ptr<OstraWithIdentity> makeDeviceModelWithBundleWorker (MidiProcessing& engine, OstraEffectManager& effects,
                                                                           CorvaGlobalConfiguration& settings)
{
    CorvaDeviceManager::Services services;
    services.engine = &engine;
    services.effectManager = &effects;
    services.configuration = &settings;
    services.makeBundleWorker = [&engine, &effects, &settings] (CorvaDeviceManager& owner, const DeviceInformation& information)
        -> std::unique_ptr<PresetCabBundleWorker>
    {
        DeviceManagerThread::Services threadServices;
        threadServices.engine = &engine;
        threadServices.effectManager = &effects;
        threadServices.configuration = &settings;
        threadServices.deviceManager = &owner;
        return std::make_unique<PresetCabBundleThread> (owner, information, threadServices);
    };
    return std::make_unique<OstraWithIdentity> (services);
}

/** The heartbeat's device half until the operation has ended (uploads are paced on the message thread). */
inline bool runUntilOperationEnded (CorvaDeviceManager& manager, PresetStateMachine& operation, int timeoutMs)
{
    return runMessageLoopUntil ([&]
                                {
                                    manager.processReplies();
                                    manager.deliverPendingEvent();

                                    if (manager.getHeadOperation() == &operation)
                                        manager.runHeadOperation();

                                    manager.deliverPendingEvent();
                                    return operation.active == 0;
                                },
                                timeoutMs);
}

/**
    Sets the process-wide model byte that requests such as the dump requests are framed with to the
    Ostra's, as the connection's version step does, for the life of the object; then puts it back.
*/
struct ScopedOstraWireModel
{
    ScopedOstraWireModel() { SysExCodec::currentModel = OstraDeviceManager::ostraModelByte; }
    ~ScopedOstraWireModel() { SysExCodec::currentModel = saved; }

    const uint8_t saved = SysExCodec::currentModel.load();
};

/**
    The real engine talking to the simulated unit (or to a peer a test publishes instead) on an
    in-process port pair, with the requests the unit received at hand.
*/
class SimulatedUnitFixture : public testing::Test
{
protected:
    explicit SimulatedUnitFixture (int64_t seedToUse = 11) : seed (seedToUse) {}

    void SetUp() override
    {
        MidiPortLayer::setSystemPortsEnabled (false);
        publishPeer();
        engine = std::make_unique<MidiProcessing>();
        ASSERT_TRUE (engine->openPorts ("Ostra X", "Ostra X", true));
    }

    void TearDown() override
    {
        engine.reset();
        unit.reset();
    }

    /** Publishes the ports the engine opens; the simulated unit unless a test brings its own peer. */
    virtual void publishPeer()
    {
        unit = SimulatedUnitPorts::publishInProcess (seed, "Ostra X", "Ostra X");
        ASSERT_NE (unit, nullptr);
    }

    /** The function-0x01 requests the unit received, in order. */
    std::vector<ParamMessageHalf> receivedRequests() const
    {
        std::vector<ParamMessageHalf> requests;

        for (const auto& message : unit->getReceivedMessages())
        {
            ParamMessageHalf half;

            if (ParamCodec::parse (message, half))
                requests.push_back (half);
        }

        return requests;
    }

    /** Whatever the engine was asked to send before has reached the unit (see ::roundTripToUnit). */
    bool roundTripToUnit (int timeoutMs = 60000) { return ::roundTripToUnit (*engine, timeoutMs); }

    /** The received requests with this request id. */
    std::vector<ParamMessageHalf> receivedRequests (uint32_t requestId) const
    {
        std::vector<ParamMessageHalf> matching;

        for (const auto& request : receivedRequests())
            if (request.requestId == requestId)
                matching.push_back (request);

        return matching;
    }

    /** The received requests that set a value of the parameter: 9 in its own units, 82 normalised. */
    std::vector<ParamMessageHalf> receivedValueSets (uint32_t blockId, uint32_t paramId) const
    {
        std::vector<ParamMessageHalf> matching;

        for (const auto& request : receivedRequests())
            if (request.a == blockId && request.b == paramId && (request.requestId == ParamValueRequest::setInteger || request.requestId == ParamValueRequest::setNormalised))
                matching.push_back (request);

        return matching;
    }

    const int64_t seed;
    std::unique_ptr<SimulatedUnitPorts> unit;
    std::unique_ptr<MidiProcessing> engine;
};

/**
    The real engine and a worker thread of the Ostra's device manager talking to the simulated unit
    on an in-process port pair: start a job, wait for it, then look at the unit's state and at the
    requests it received.
*/
class SimulatedJobFixture : public SimulatedUnitFixture
{
protected:
    static constexpr int64_t unitSeed = 11;
    static constexpr int jobTimeoutMs = 120000;

    explicit SimulatedJobFixture (int64_t seedToUse = unitSeed) : SimulatedUnitFixture (seedToUse) {}

    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        if (HasFatalFailure())
            return;

        manager = makeDeviceModel (*engine, effects);
        thread = manager->createDeviceManagerThread (manager->getDeviceInformation(), {});
        ASSERT_NE (thread, nullptr);
    }

    void TearDown() override
    {
        if (thread != nullptr)
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        thread.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
    }

    /** Runs one job to its end on the thread; the unit's log starts empty. */
    void runJob (uint32_t code, uint32_t argument)
    {
        unit->clearLog();
        ASSERT_TRUE (thread->setJob (code, argument));
        ASSERT_TRUE (thread->startThread());
        ASSERT_TRUE (thread->waitForThreadToExit (jobTimeoutMs));
    }

    SimulatedUnitState& state() { return unit->getState(); }

    OstraEffectManager effects;
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<DeviceManagerThread> thread;
};
