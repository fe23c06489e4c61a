#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceManagerThread.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <mutex>

// The device model's shutdown stops a worker that waits on a request the unit never answers: the
// worker cancels it and is waited for until the engine has let go, and is never killed.

namespace
{
    /** A request time-out longer than any wait a stop could put a limit on. */
    constexpr uint32_t longRequestTimeoutMs = 15000;

    /** The Ostra's device model whose workers wait long for each answer. */
    class PatientOstra : public OstraWithIdentity
    {
    public:
        using OstraWithIdentity::OstraWithIdentity;

        std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& information, const juce::String& name) override
        {
            auto thread = OstraWithIdentity::createDeviceManagerThread (information, name);
            thread->setRequestTimeout (longRequestTimeoutMs);
            return thread;
        }
    };

    /** Keeps what the framework writes to its log meanwhile (a thread killed by force is said there). */
    class LogRecorder : public juce::Logger
    {
    public:
        LogRecorder() { juce::Logger::setCurrentLogger (this); }
        ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            const std::lock_guard<std::mutex> guard (lock);
            lines.add (message);
        }

        juce::StringArray getLines() const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return lines;
        }

    private:
        mutable std::mutex lock;
        juce::StringArray lines;
    };

    class WorkerShutdown : public SimulatedUnitFixture
    {
    protected:
        void TearDown() override
        {
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        std::unique_ptr<PatientOstra> manager;
    };
} // namespace

TEST_F (WorkerShutdown, aPollingThreadWaitingOnAnUnansweredRequestEndsCleanlyAndIsNeverKilled)
{
    // The unit never answers the block list the polling thread asks for.
    SimulatedUnitPorts::FaultTarget blockList;
    blockList.requestId = DeviceManagerThread::blockListRequestId;
    unit->dropRepliesTo (blockList, 1000000);

    configuration = std::make_unique<OstraGlobalConfiguration> (folder.getFolder().getChildFile ("Ostra-Edit.settings"));
    configuration->blockListPeriodMs = 40;
    configuration->blockStatePeriodMs = 80;

    CorvaDeviceManager::Services services;
    services.engine = engine.get();
    services.configuration = configuration.get();
    manager = std::make_unique<PatientOstra> (services);
    manager->requestInitialization();
    ASSERT_NE (manager->getPollingThread(), nullptr);

    // The polling thread's request has reached the unit, which says nothing: the thread waits on it.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return unit->countReceivedRequests (DeviceManagerThread::blockListRequestId) >= 1; },
                                      60000));
    ASSERT_TRUE (manager->getPollingThread()->isThreadRunning());

    LogRecorder log;
    manager->shutdown();

    EXPECT_EQ (manager->getPollingThread(), nullptr);
    EXPECT_TRUE (manager->isShutDown());

    for (const auto& line : log.getLines())
    {
        EXPECT_FALSE (line.containsIgnoreCase ("killing thread")) << line;
    }

    // The engine let go of the request before the thread ended: it holds nothing, and still works.
    EXPECT_TRUE (roundTripToUnit());
}
