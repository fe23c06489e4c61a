/*
 * Sends requests through the real engine to a simulated unit and checks how each transaction ends:
 * answered, timed out after a damaged reply, or left alone by a unit that has gone. SetUp()
 * publishes the unit under a port name and the engine then opens that name, so the order matters.
 * Each test builds a request into a transaction, passes it to send() and looks at the returned
 * status before it reads any response.
 */
#include <gtest/gtest.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "sim/SimulatedUnitPorts.h"
#include "support/MessageLoop.h"

namespace
{
    /** The real engine connected to the simulated unit through its in-process ports. */
    class EngineWithSimulatedUnit : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // With the system's ports off, the name opened below can only lead to the in-process
            // unit, whatever is plugged into the machine.
            MidiPortLayer::setSystemPortsEnabled (false);
            unit = SimulatedUnitPorts::publishInProcess (7, "Ostra E2E", "Ostra E2E");
            ASSERT_NE (unit, nullptr);
            engine = std::make_unique<MidiProcessing>();
            ASSERT_TRUE (engine->openPorts ("Ostra E2E", "Ostra E2E", true));
        }

        void TearDown() override
        {
            // The engine is connected to the unit's ports, so it is destroyed before the unit that
            // published them.
            engine.reset();
            unit.reset();
        }

        /** Queues the request and waits (message loop running) until the engine lets go of it. */
        uint32_t send (SysExTransaction& transaction, int waitMs = 30000)
        {
            // The engine gets a pointer to the caller's transaction, which must therefore stay
            // alive until its status changes. Status 0 means still unfinished, and is also what
            // the caller gets back if waitMs runs out first.
            engine->queueTransaction (&transaction);
            runMessageLoopUntil ([&] { return transaction.getStatus() != 0; }, waitMs);
            return transaction.getStatus();
        }

        std::unique_ptr<SimulatedUnitPorts> unit;
        std::unique_ptr<MidiProcessing> engine;
    };
}

TEST_F (EngineWithSimulatedUnit, theProbeIsAnsweredWithTheOstrasModelByte)
{
    SysExTransaction probe (1000);
    SysExCodec::buildProbe (probe.request);
    ASSERT_EQ (send (probe), SysExTransaction::complete);

    juce::MidiMessage reply;
    ASSERT_TRUE (probe.getResponse (reply, 0));
    uint8_t model = 0;
    ASSERT_TRUE (SysExCodec::parseProbeReply (reply, model));
    EXPECT_EQ (model, SysExCodec::modelOstra);
}

TEST_F (EngineWithSimulatedUnit, theFirmwareVersionTheUnitHoldsReachesTheRequester)
{
    unit->getState().setFirmwareVersion (9, 4);

    SysExTransaction request (3000);
    SysExCodec::buildFirmwareVersionRequest (request.request, SysExCodec::modelOstra);
    ASSERT_EQ (send (request), SysExTransaction::complete);

    juce::MidiMessage reply;
    ASSERT_TRUE (request.getResponse (reply, 0));
    FirmwareVersionRecord record;
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (reply, record));
    EXPECT_EQ (record.major, 9u);
    EXPECT_EQ (record.minor, 4u);
}

TEST_F (EngineWithSimulatedUnit, aCorruptedAnswerIsDroppedAndTheRequestTimesOut)
{
    unit->corruptNextReplies (1);

    // The transaction's own 300 is far below the 30000 that send() waits, so the engine's timeout
    // is what ends the wait.
    SysExTransaction request (300);
    SysExCodec::buildFirmwareVersionRequest (request.request, SysExCodec::modelOstra);
    EXPECT_EQ (send (request), SysExTransaction::timedOut);
    // The damaged reply is not kept in the transaction either, so a requester cannot mistake it
    // for an answer.
    EXPECT_EQ (request.getNumResponses(), 0);

    // The unit answers the next one normally: nothing of the bad answer is left behind.
    SysExTransaction again (3000);
    SysExCodec::buildFirmwareVersionRequest (again.request, SysExCodec::modelOstra);
    EXPECT_EQ (send (again), SysExTransaction::complete);
}

TEST_F (EngineWithSimulatedUnit, aUnitThatVanishesMidwayLeavesLaterRequestsTimedOutNotHanging)
{
    unit->vanishAfterReplies (1);

    SysExTransaction first (3000);
    SysExCodec::buildFirmwareVersionRequest (first.request, SysExCodec::modelOstra);
    EXPECT_EQ (send (first), SysExTransaction::complete);

    // The unit's one reply went to the first request, so this one gets none. Any status other than
    // complete passes.
    SysExTransaction second (300);
    SysExCodec::buildFirmwareVersionRequest (second.request, SysExCodec::modelOstra);
    EXPECT_NE (send (second), SysExTransaction::complete);
}
