#include <gtest/gtest.h>

#include "comm/CorvaDeviceEnumeratorThread.h"
#include "comm/DeviceEnumeratorThread.h"
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "sim/SimulatedUnitPorts.h"
#include "support/MessageLoop.h"

#include <functional>
#include <algorithm>
#include <set>

namespace
{
    constexpr uint8_t probeFunction = SysExCodec::functionProbe;
    constexpr uint8_t versionFunction = SysExCodec::functionFirmwareVersion;
    constexpr uint8_t parameterFunction = SysExCodec::functionParameter;

    uint32_t elapsedSince (uint32_t startMs)
    {
        return juce::Time::getMillisecondCounter() - startMs;
    }

    /**
        The simulated unit on "Ostra" and a silent unit on "Ostra 2" beside it, so that a scan meets
        four pairs: the unit's own, two crossed ones and the silent one.
    */
    class DeviceEnumeratorDeviceTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);

            unit = SimulatedUnitPorts::publishInProcess (7);
            silent = SimulatedUnitPorts::publishInProcess (8, SimulatedUnitPorts::defaultSilentPortName,
                                                           SimulatedUnitPorts::defaultSilentPortName);
            ASSERT_NE (unit, nullptr);
            ASSERT_NE (silent, nullptr);
            silent->setSilent (true);

            unit->getState().setUnitName ("Stage Left");
            unit->getState().setFirmwareVersion (9, 3);

            engine = std::make_unique<MidiProcessing>();

            MidiDeviceList inputs, outputs;
            engine->getInputDevices (inputs);
            engine->getOutputDevices (outputs);
            ASSERT_EQ (inputs.size(), 2);
            ASSERT_EQ (outputs.size(), 2);
            ASSERT_EQ (inputs[0].name, "Ostra");
            ASSERT_EQ (outputs[0].name, "Ostra");
            ASSERT_EQ (inputs[1].name, "Ostra 2");
            ASSERT_EQ (outputs[1].name, "Ostra 2");
        }

        void TearDown() override
        {
            probe.reset();
            engine.reset();
            silent.reset();
            unit.reset();
        }

        /**
            Runs the message loop until the probe has ended, calling watch on every turn (about every
            5 ms); returns whether it ended in time.
        */
        bool runUntilEnded (int timeoutMs, const std::function<void()>& watch = {})
        {
            return runMessageLoopUntil ([&]
                                        {
                                            if (watch)
                                                watch();

                                            return ! probe->isThreadRunning(); },
                                        timeoutMs);
        }

        void expectEngineStoppedWithPortsClosed()
        {
            EXPECT_FALSE (engine->isConnected());
            EXPECT_FALSE (engine->getCommPort().isInputOpen());
            EXPECT_FALSE (engine->getCommPort().isOutputOpen());

            // A stopped engine holds nothing: a request queued now is let go of at once.
            SysExTransaction afterwards (1000);
            SysExCodec::buildProbe (afterwards.request);
            engine->queueTransaction (&afterwards);
            EXPECT_EQ (afterwards.getStatus(), SysExTransaction::timedOut);
        }

        std::unique_ptr<SimulatedUnitPorts> unit, silent;
        std::unique_ptr<MidiProcessing> engine;
        std::unique_ptr<DeviceEnumeratorThread> probe;
    };
} // namespace

TEST_F (DeviceEnumeratorDeviceTest, aScanFindsExactlyTheUnitWithItsModelFirmwareAndNameAndProgressReachesOne)
{
    const auto modelBefore = SysExCodec::currentModel.load();
    probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());

    std::set<double> progressSeen;
    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
    ASSERT_TRUE (runUntilEnded (60000, [&]
                                { progressSeen.insert (probe->getProgress()); }));
    progressSeen.insert (probe->getProgress());

    const auto& rows = probe->getResults();
    ASSERT_EQ (rows.size(), 1);
    const auto& row = *rows[0];
    EXPECT_EQ (row.version.model, SysExCodec::modelOstra);
    EXPECT_EQ (row.version.major, 9u);
    EXPECT_EQ (row.version.minor, 3u);
    EXPECT_EQ (row.deviceName, "Stage Left");
    EXPECT_EQ (row.inputName, "Ostra");
    EXPECT_EQ (row.inputIndex, 0);
    EXPECT_EQ (row.outputName, "Ostra");
    EXPECT_EQ (row.outputIndex, 0);

    // One probe per pair, each unit reached through two outputs; only the unit that answered is asked more.
    EXPECT_EQ (unit->countReceived (probeFunction), 2);
    EXPECT_EQ (unit->countReceived (versionFunction), 1);
    EXPECT_EQ (unit->countReceived (parameterFunction), 1);
    EXPECT_EQ (silent->countReceived (probeFunction), 2);
    EXPECT_EQ (silent->getNumReceivedMessages(), 2);

    // Polled, so a loaded machine may skip a step; every value seen is one of the four pairs' steps, ending whole.
    const std::set<double> steps { 0.0, 0.25, 0.5, 0.75, 1.0 };
    EXPECT_TRUE (std::includes (steps.begin(), steps.end(), progressSeen.begin(), progressSeen.end()));
    EXPECT_EQ (*progressSeen.rbegin(), 1.0);

    // The found model is reported, not written into the process-wide model byte from the probe thread.
    EXPECT_EQ (probe->getFoundModel(), std::optional<uint8_t> (SysExCodec::modelOstra));
    EXPECT_EQ (SysExCodec::currentModel.load(), modelBefore);

    expectEngineStoppedWithPortsClosed();
}

TEST_F (DeviceEnumeratorDeviceTest, thePlainProbeAsksNoNameAndListsTheUnitWithoutOne)
{
    probe = std::make_unique<DeviceEnumeratorThread> (engine.get());
    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
    ASSERT_TRUE (runUntilEnded (60000));

    ASSERT_EQ (probe->getResults().size(), 1);
    EXPECT_TRUE (probe->getResults()[0]->deviceName.isEmpty());
    EXPECT_EQ (unit->countReceived (parameterFunction), 0);
}

TEST_F (DeviceEnumeratorDeviceTest, filtersChooseWhichPairsAreProbedAndCountOnlyPassingInputsAsProgress)
{
    struct Case
    {
        const char* inputFilter;
        const char* outputFilter;
        int unitProbes, silentProbes, rows;
        double finalProgress;
    };

    const Case cases[] = {
        { "Nothing", "", 0, 0, 0, 0.0 },    // no input passes: nothing is sent and progress stays 0
        { "2", "", 1, 1, 0, 0.5 },          // only the silent unit's input: both its pairs answer nothing
        { "", "2", 0, 2, 0, 1.0 },          // only the silent unit's output
        { "Ostra", "Ostra", 2, 2, 1, 1.0 }, // both names contain the text
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputFilter) + " / " + c.outputFilter);
        unit->clearLog();
        silent->clearLog();

        probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());
        ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, c.inputFilter, c.outputFilter));
        ASSERT_TRUE (runUntilEnded (60000));

        EXPECT_EQ (unit->countReceived (probeFunction), c.unitProbes);
        EXPECT_EQ (silent->countReceived (probeFunction), c.silentProbes);
        EXPECT_EQ (probe->getResults().size(), c.rows);
        EXPECT_DOUBLE_EQ (probe->getProgress(), c.finalProgress);
    }
}

TEST_F (DeviceEnumeratorDeviceTest, pairsThatRefuseToOpenAreSkippedWithoutWaiting)
{
    // Every pair but the unit's own involves the refusing port, so no probe can time out anywhere:
    // nothing is sent on them.
    silent->setRefusesToOpen (true);
    probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());

    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
    ASSERT_TRUE (runUntilEnded (60000));

    ASSERT_EQ (probe->getResults().size(), 1);
    EXPECT_EQ (probe->getResults()[0]->inputIndex, 0);
    EXPECT_EQ (probe->getResults()[0]->outputIndex, 0);
    EXPECT_EQ (silent->getNumReceivedMessages(), 0);
    EXPECT_EQ (unit->countReceived (probeFunction), 1);
    expectEngineStoppedWithPortsClosed();
}

TEST_F (DeviceEnumeratorDeviceTest, aScanWhereNothingOpensEndsAtOnceWithNoRows)
{
    unit->setRefusesToOpen (true);
    silent->setRefusesToOpen (true);
    probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());

    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
    ASSERT_TRUE (runUntilEnded (60000));

    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
    EXPECT_EQ (silent->getNumReceivedMessages(), 0);
    EXPECT_EQ (probe->getResults().size(), 0);
    EXPECT_DOUBLE_EQ (probe->getProgress(), 1.0);
    expectEngineStoppedWithPortsClosed();
}

TEST_F (DeviceEnumeratorDeviceTest, aLateProbeAnswerIsNotCreditedToTheNextPairOnTheSameInput)
{
    // The unit's own pair times out; its answer then arrives while the pair "Ostra" in, "Ostra 2" out
    // is probed, on the very input that pair listens to.
    unit->answerNextLate (1, DeviceEnumeratorThread::probeTimeoutMs + 500);
    probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());

    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
    ASSERT_TRUE (runUntilEnded (60000));

    EXPECT_EQ (probe->getResults().size(), 0);

    // The late answer was heard on "Ostra" in, "Ostra 2" out and taken for what it was: the pair
    // was probed again, and stayed silent. Had it counted, the silent unit would have been asked
    // for its firmware.
    EXPECT_EQ (silent->countReceived (probeFunction), 3);
    EXPECT_EQ (silent->countReceived (versionFunction), 0);
    EXPECT_EQ (unit->countReceived (versionFunction), 0);
    EXPECT_FALSE (probe->getFoundModel().has_value());
}

TEST_F (DeviceEnumeratorDeviceTest, unansweredQuestionsAfterTheProbeDecideWhetherTheUnitIsListed)
{
    struct Case
    {
        uint8_t droppedAnswer; // the function whose answer is dropped: the version, or the name
        int rows;
        int nameQuestions;
    };

    // A unit that answers the probe but not the version question is not listed; one that does not
    // tell its name is listed without a name.
    const Case cases[] = { { versionFunction, 0, 0 }, { parameterFunction, 1, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.droppedAnswer);
        unit->clearLog();
        unit->clearFaults();

        // The answer is dropped by the question it answers, whenever that question comes.
        SimulatedUnitPorts::FaultTarget dropped;
        dropped.function = c.droppedAnswer;
        unit->setFaultTarget (dropped);
        unit->dropNextReplies (1);

        probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());
        ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
        ASSERT_TRUE (runUntilEnded (60000));

        ASSERT_EQ (probe->getResults().size(), c.rows);
        EXPECT_EQ (unit->countReceived (parameterFunction), c.nameQuestions);

        if (c.rows > 0)
        {
            EXPECT_TRUE (probe->getResults()[0]->deviceName.isEmpty());
            EXPECT_EQ (probe->getResults()[0]->version.major, 9u);
        }
    }
}

TEST_F (DeviceEnumeratorDeviceTest, stoppingMidScanReturnsPromptlyAndLeavesNoTransactionHeld)
{
    struct Case
    {
        const char* waitingFor;
        uint8_t function; // stop once the unit has received this request
        bool holdVersionAnswer;
    };

    const Case cases[] = {
        { "the probe", probeFunction, false },
        { "the firmware version", versionFunction, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waitingFor);
        unit->clearLog();
        unit->clearFaults();
        unit->setSilent (! c.holdVersionAnswer);

        // The version answer is held back from the start, picked by its function, not by when it comes.
        if (c.holdVersionAnswer)
        {
            SimulatedUnitPorts::FaultTarget versionAnswers;
            versionAnswers.function = versionFunction;
            unit->setFaultTarget (versionAnswers);
            unit->answerNextLate (1, 600000);
        }

        probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());
        ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {}));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return unit->countReceived (c.function) >= 1; }, 60000));
        runMessageLoopFor (50);
        ASSERT_TRUE (probe->isThreadRunning());

        probe->stopProbe();
        EXPECT_FALSE (probe->isThreadRunning());
        EXPECT_EQ (probe->getResults().size(), 0);

        expectEngineStoppedWithPortsClosed();

        // The engine runs on without touching anything the probe deleted (the sanitizer build checks).
        ASSERT_TRUE (engine->start (false, false));
        runMessageLoopFor (30);
        engine->stop();

        probe.reset();
        unit->clearFaults();
    }
}

TEST_F (DeviceEnumeratorDeviceTest, aTestPingsTheNamedPairThreeTimesHalfASecondApart)
{
    probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());

    const auto startedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeTest, "Ostra", "Ostra"));
    ASSERT_FALSE (probe->startProbe (DeviceEnumeratorThread::modeScan, {}, {})); // ignored while it runs
    ASSERT_TRUE (runUntilEnded (60000));

    EXPECT_GE (elapsedSince (startedAt), static_cast<uint32_t> (DeviceEnumeratorThread::testPingCount * DeviceEnumeratorThread::testPingPauseMs));
    EXPECT_EQ (unit->countReceived (probeFunction), DeviceEnumeratorThread::testPingCount);
    EXPECT_EQ (unit->getNumReceivedMessages(), DeviceEnumeratorThread::testPingCount);
    EXPECT_EQ (silent->getNumReceivedMessages(), 0);
    EXPECT_EQ (probe->getResults().size(), 0);
    expectEngineStoppedWithPortsClosed();
}

TEST_F (DeviceEnumeratorDeviceTest, aTestOnAPairThatCannotBeOpenedSendsNothing)
{
    struct Case
    {
        const char* input;
        const char* output;
        bool refuse;
    };

    const Case cases[] = {
        { "Nowhere", "Ostra", false },
        { "Ostra", "Nowhere", false },
        { "Ostr", "Ostr", false }, // names are matched exactly
        { "Ostra", "Ostra", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " / " + c.output + (c.refuse ? " (refused)" : ""));
        unit->clearLog();
        unit->setRefusesToOpen (c.refuse);

        probe = std::make_unique<CorvaDeviceEnumeratorThread> (engine.get());
        ASSERT_TRUE (probe->startProbe (DeviceEnumeratorThread::modeTest, c.input, c.output));
        ASSERT_TRUE (runUntilEnded (60000));

        EXPECT_EQ (unit->getNumReceivedMessages(), 0);
        EXPECT_EQ (silent->getNumReceivedMessages(), 0);
        expectEngineStoppedWithPortsClosed();
    }
}

TEST (CorvaDeviceEnumeratorThread, theUnitsNameIsReadFromItsReplyWithinLimits)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        uint32_t flag;
        bool parameterReply;
        juce::String expected;
    };

    std::vector<uint8_t> forty (40, 'a');
    std::vector<uint8_t> highBytes{ 'A', 0xC3, 'B', 0x80, 0, 'Z' };

    const Case cases[] = {
        { "a plain name", { 'S', 't', 'a', 'g', 'e', 0 }, 0, true, "Stage" },
        { "a name of 40 characters", forty, 0, true, juce::String::repeatedString ("a", 31) },
        { "bytes above 0x7F", highBytes, 0, true, "A B " },
        { "an error flag", { 'S', 0 }, 5, true, {} },
        { "no parameter reply", {}, 0, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiMessage reply;

        if (c.parameterReply)
        {
            ParamCodec codec (SysExCodec::modelOstra);
            auto& half = codec.record.reply;
            half.requestId = CorvaDeviceEnumeratorThread::unitNameRequestId;
            half.flag = c.flag;
            half.length = static_cast<uint32_t> (c.payload.size());
            std::copy (c.payload.begin(), c.payload.end(), half.payload);
            codec.build (reply, half);
        }
        else
        {
            SysExCodec::buildFirmwareVersionRequest (reply, SysExCodec::modelOstra);
        }

        EXPECT_EQ (CorvaDeviceEnumeratorThread::readDeviceName (reply), c.expected);
    }
}
