#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/DeviceManagerThread.h"
#include "core/EffectTypeInfo.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnitPorts.h"

#include "support/MessageLoop.h"
#include "device/SimulatedJobFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
    /** Lets a test look at the cached block list that the jobs share. */
    class InspectableThread : public DeviceManagerThread
    {
    public:
        using DeviceManagerThread::DeviceManagerThread;
        using DeviceManagerThread::blockListValid;
        using DeviceManagerThread::presetBlockList;
    };

    /** A job thread talking to the simulated unit through the real engine. */
    class JobThreadWithSimulatedUnit : public SimulatedUnitFixture
    {
    protected:
        JobThreadWithSimulatedUnit() : SimulatedUnitFixture (21) {}

        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            services.engine = engine.get();
            information.model = SysExCodec::modelOstra;
            thread = std::make_unique<InspectableThread> (juce::String(), information, services);
        }

        void TearDown() override
        {
            if (thread != nullptr)
            {
                EXPECT_TRUE (thread->stopAndWait());
            }

            thread.reset();
            SimulatedUnitFixture::TearDown();
        }

        /** A queued function-0x01 request the test owns. */
        std::unique_ptr<SysExTransaction> queueRequest (uint32_t requestId, uint32_t a, uint32_t timeoutMs = 3000)
        {
            ParamCodec codec (SysExCodec::modelOstra);
            auto& half = codec.record.request;
            half.requestId = requestId;
            half.a = a;

            auto transaction = std::make_unique<SysExTransaction> (timeoutMs);
            codec.build (transaction->request, half);
            engine->queueTransaction (transaction.get());
            return transaction;
        }

        /** Waits (briefly) for the engine to let go of a transaction, so that it may be deleted. */
        static bool waitUntilFinal (const SysExTransaction& transaction, int timeoutMs = 60000)
        {
            const auto start = juce::Time::getMillisecondCounter();

            while (transaction.getStatus() == SysExTransaction::pending)
            {
                if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
                    return false;

                juce::Thread::sleep (1);
            }

            return true;
        }

        /** A parameter of the global block without a definition: a whole number 0..65535 on the unit. */
        static uint32_t findPlainGlobalParameter()
        {
            for (uint32_t paramId = 1; paramId < 20000; ++paramId)
                if (const auto shape = SimulatedParameters::findShape (1, paramId); shape.has_value() && ! shape->hasDefinition)
                    return paramId;

            ADD_FAILURE() << "no plain parameter";
            return 0;
        }


        DeviceManagerThread::Services services;
        DeviceInformation information;
        std::unique_ptr<InspectableThread> thread;
    };
}

TEST_F (JobThreadWithSimulatedUnit, aJobCodeWithoutAJobEndsAtOnceAndLeavesNoStatusText)
{
    for (const uint32_t code : { 0u, 6u, 35u })
    {
        ASSERT_TRUE (thread->setJob (code, 0));
        ASSERT_TRUE (thread->startThread());
        EXPECT_TRUE (thread->waitForThreadToExit (30000)) << code;

        juce::String status ("unchanged");
        thread->getStatusText (status);
        EXPECT_TRUE (status.isEmpty()) << code;
    }

    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
}

TEST_F (JobThreadWithSimulatedUnit, whileAJobRunsItsStatusReadsInitializingAndTheSettersChangeNothing)
{
    // Polling without a configuration has both periods at 0: it runs, sends nothing and keeps its first status.
    ASSERT_TRUE (thread->setJob (DeviceManagerThread::jobPollDevice, 0));
    ASSERT_TRUE (thread->startThread());

    juce::String status;
    ASSERT_TRUE (runMessageLoopUntil ([&] { thread->getStatusText (status); return status.isNotEmpty(); }, 60000));
    EXPECT_EQ (status, "Initializing...");

    EXPECT_FALSE (thread->setJob (DeviceManagerThread::jobReadPresetNames, 7));

    BlockRecord block;
    block.blockId = 46;
    thread->setBlockToPaste (&block);

    PxLayoutSwitch switchRecord;
    switchRecord.perPresetOverride = 5;
    thread->setSwitchRecord (&switchRecord);
    thread->setConnectionList ({ 1, 2, 3 });
    thread->setUpdateArguments ({ 1, 2 }, 3, { 46, 7, 9, 0.5f });

    PxLayoutSwitch whileRunning;
    whileRunning.perPresetOverride = 11;
    thread->getSwitchRecord (&whileRunning);
    EXPECT_EQ (whileRunning.perPresetOverride, 11);

    runMessageLoopFor (100);
    EXPECT_EQ (unit->getNumReceivedMessages(), 0);

    ASSERT_TRUE (thread->stopAndWait());
    thread->getStatusText (status);
    EXPECT_TRUE (status.isEmpty());

    EXPECT_EQ (thread->getJobCode(), (uint32_t) DeviceManagerThread::jobPollDevice);

    juce::OwnedArray<BlockRecord> copies;
    thread->getCopiedBlocks (copies);
    EXPECT_TRUE (copies.isEmpty());

    PxLayoutSwitch afterwards;
    thread->getSwitchRecord (&afterwards);
    EXPECT_EQ (afterwards.perPresetOverride, PxLayoutSwitch::noOverride);
}

TEST_F (JobThreadWithSimulatedUnit, sendAndWaitAnswersTheFinalStatusOfARequest)
{
    EXPECT_EQ (thread->sendAndWait (nullptr), 0u);

    auto answered = queueRequest (DeviceManagerThread::blockListRequestId, 0);
    EXPECT_EQ (thread->sendAndWait (answered.get()), (uint32_t) SysExTransaction::complete);
    EXPECT_EQ (answered->getNumResponses(), 1);

    // A time-out with the ports open leaves the job running: the next request may be answered.
    unit->setSilent (true);
    auto unanswered = queueRequest (DeviceManagerThread::blockListRequestId, 0, 150);
    EXPECT_EQ (thread->sendAndWait (unanswered.get()), (uint32_t) SysExTransaction::timedOut);
    EXPECT_FALSE (thread->threadShouldExit());

    // Without a connection every later request would time out too: the job is asked to end.
    engine->stop();
    auto unsent = queueRequest (DeviceManagerThread::blockListRequestId, 0);
    EXPECT_EQ (thread->sendAndWait (unsent.get()), (uint32_t) SysExTransaction::timedOut);
    EXPECT_TRUE (thread->threadShouldExit());
}

TEST_F (JobThreadWithSimulatedUnit, aQueuedRequestOfAJobAskedToExitIsCancelledAtTheNextPurge)
{
    // The unit takes its time with the first request, so the job's request waits in the queue.
    unit->setAnswerDelay (20000);
    auto first = queueRequest (DeviceManagerThread::blockListRequestId, 0, 30000);
    ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));

    auto queued = queueRequest (DeviceManagerThread::blockListRequestId, 0, 30000);
    thread->signalThreadShouldExit();

    // Cancelled while the request ahead of it is still in flight: the purge did not wait for it.
    EXPECT_EQ (thread->sendAndWait (queued.get()), (uint32_t) SysExTransaction::cancelled);
    EXPECT_EQ (first->getStatus(), (uint32_t) SysExTransaction::pending);

    // Stopping the engine lets go of the first; the queued one was never sent.
    engine->stop();
    EXPECT_TRUE (waitUntilFinal (*first));
    EXPECT_EQ (unit->getNumReceivedMessages(), 1);
}

TEST_F (JobThreadWithSimulatedUnit, aStopWakesARequesterAsleepOnAQueuedRequestWhichIsCancelled)
{
    // The unit is slow with the first request, so the second waits in the queue behind it.
    unit->setAnswerDelay (20000);
    auto first = queueRequest (DeviceManagerThread::blockListRequestId, 0, 30000);
    ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));
    auto queued = queueRequest (DeviceManagerThread::blockListRequestId, 0, 30000);

    std::atomic<uint32_t> result { 99 };
    std::thread requester ([&] { result = thread->sendAndWait (queued.get()); });

    // Asleep, not polling: only the stop's wake-up can end its wait before the first answer comes.
    thread->signalThreadShouldExit();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return result.load() != 99; }, 15000));
    requester.join();

    EXPECT_EQ (result.load(), (uint32_t) SysExTransaction::cancelled);
    EXPECT_EQ (first->getStatus(), (uint32_t) SysExTransaction::pending) << "the request in flight is not cut short";

    // Stopping the engine lets go of it.
    engine->stop();
    EXPECT_NE (first->getStatus(), (uint32_t) SysExTransaction::pending);
}

TEST_F (JobThreadWithSimulatedUnit, aRequestInFlightOfAJobAskedToExitIsWaitedForUntilTheEngineLetsGo)
{
    unit->setSilent (true);
    auto inFlight = queueRequest (DeviceManagerThread::blockListRequestId, 0, 300);
    ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));
    thread->signalThreadShouldExit();

    // Once sendAndWait returns the transaction is the caller's to delete (a sanitizer build checks it).
    EXPECT_EQ (thread->sendAndWait (inFlight.get()), (uint32_t) SysExTransaction::timedOut);
    EXPECT_NE (inFlight->getStatus(), (uint32_t) SysExTransaction::pending);
    inFlight.reset();

    // The same when the engine stops underneath a waiting job: the stop, not the request's own
    // ten-minute time-out, ends its wait.
    auto longWait = queueRequest (DeviceManagerThread::blockListRequestId, 0, 600000);
    ASSERT_TRUE (unit->waitForReceivedMessages (2, 30000));
    std::thread stopper ([this]
    {
        juce::Thread::sleep (100);
        engine->stop();
    });

    EXPECT_NE (thread->sendAndWait (longWait.get()), (uint32_t) SysExTransaction::pending);
    stopper.join();
}

TEST_F (JobThreadWithSimulatedUnit, aParameterCommandSucceedsOnlyWhenTheUnitAcceptsIt)
{
    constexpr uint32_t globalBlock = 1;
    const uint32_t undefinedParameter = findPlainGlobalParameter();
    constexpr uint32_t setValue = 9;

    EXPECT_TRUE (thread->sendParameterCommand (globalBlock, undefinedParameter, setValue, 42.0f));
    EXPECT_FLOAT_EQ (unit->getState().getParameter ((int) globalBlock, 0, (int) undefinedParameter), 42.0f);

    // A block the unit does not have: it answers, with an error, and that is no success.
    EXPECT_FALSE (thread->sendParameterCommand (300, undefinedParameter, setValue, 1.0f));
    EXPECT_EQ ((int) receivedRequests (setValue).size(), 2);
}

TEST_F (JobThreadWithSimulatedUnit, theTypedReadsReturnWhatTheUnitHolds)
{
    unit->getState().setUnitName ("Stage Left");

    float value = -1.0f;
    juce::String text;
    ASSERT_TRUE (thread->requestValueAndText (1, 1348, value, text));
    EXPECT_EQ (text, "Stage Left");

    const auto paramId = findPlainGlobalParameter();
    unit->getState().setParameter (1, 0, (int) paramId, 1234.0f);
    uint32_t wholeValue = 0;
    ASSERT_TRUE (thread->requestSubId27 (1, paramId, wholeValue));
    EXPECT_EQ (wholeValue, 1234u);

    // A read the unit refuses leaves the output alone.
    wholeValue = 77;
    EXPECT_FALSE (thread->requestSubId27 (300, 3, wholeValue));
    EXPECT_EQ (wholeValue, 77u);
}

TEST_F (JobThreadWithSimulatedUnit, theBlockListAndBlockStatesAreTheUnitsCurrentOnes)
{
    auto& state = unit->getState();
    state.setCurrentPreset (9);
    state.setCurrentScene (3);

    ASSERT_TRUE (thread->requestPresetBlocks (true));
    EXPECT_TRUE (thread->presetBlockList.isSameIgnoringCpuUsage (SimulatedPresetState::makeBlockList (state)));
    EXPECT_EQ (thread->presetBlockList.getPresetNumber(), 9u);
    EXPECT_EQ (thread->presetBlockList.getScene(), 3u);

    // Without force a valid list is used as it is, with no request.
    const auto sent = (int) receivedRequests (DeviceManagerThread::blockListRequestId).size();
    EXPECT_TRUE (thread->requestPresetBlocks (false));
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockListRequestId).size(), sent);

    PresetBlockList::GridCell cell;

    for (int index = 0; index < PresetBlockList::numCells && cell.isEmpty(); ++index)
        cell = thread->presetBlockList.getCell (index);

    ASSERT_FALSE (cell.isEmpty());
    state.setBlockState (cell.blockId, { true, 2 });

    BlockStateRecord record;
    ASSERT_TRUE (thread->requestBlockState (cell.blockId, record));
    EXPECT_EQ (record.getBlockId(), (uint32_t) cell.blockId);
    EXPECT_TRUE (record.isBypassed());
    EXPECT_EQ (record.getChannel(), 2u);
    EXPECT_EQ (record.getNumParameters(), (uint32_t) EffectTypeInfo[record.getEffectType()].paramCount);

    // Refused twice: false, the record untouched, and exactly one retry.
    const auto before = (int) receivedRequests (DeviceManagerThread::blockStateRequestId).size();
    EXPECT_FALSE (thread->requestBlockState (300, record));
    EXPECT_EQ (record.getBlockId(), (uint32_t) cell.blockId);
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockStateRequestId).size(), before + 2);

    // Nothing is sent once the job is asked to exit.
    thread->signalThreadShouldExit();
    EXPECT_FALSE (thread->requestBlockState (cell.blockId, record));
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockStateRequestId).size(), before + 2);
}

TEST_F (JobThreadWithSimulatedUnit, anUploadSucceedsOnlyWhenTheUnitAcceptsEveryMessage)
{
    juce::MemoryBlock stream;

    const uint8_t functions[] = { SysExCodec::functionListHeader, SysExCodec::functionListData, SysExCodec::functionListEnd };

    // One value for modifier 3: a header {first 3, count 1}, one data message, the end with the values' XOR.
    const std::vector<uint8_t> payloads[] = { { 3, 0, 1, 0 }, { 1, 0, 0, 0, 0 }, { 0, 0, 0 } };

    for (size_t i = 0; i < std::size (functions); ++i)
    {
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, functions[i], payloads[i].data(), (int) payloads[i].size(), SysExCodec::modelOstra);
        stream.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    // The sender ticks on the message thread, so the waiting job runs on a thread of its own here.
    auto upload = [&]
    {
        std::atomic<int> result { -1 };
        std::thread job ([&] { result = thread->uploadMultiMessageData (stream) ? 1 : 0; });
        const bool finished = runMessageLoopUntil ([&] { return result.load() >= 0; }, 60000);
        job.join();
        EXPECT_TRUE (finished);
        return result.load() == 1;
    };

    EXPECT_TRUE (upload());
    EXPECT_EQ (engine->getMultiMessageSender().getState(), (uint32_t) SysExMultiMsgTimer::done);

    unit->getUnit().refuseUploadMessage (1, 9);
    EXPECT_FALSE (upload());
    EXPECT_EQ (engine->getMultiMessageSender().getState(), (uint32_t) SysExMultiMsgTimer::deviceError);
}
