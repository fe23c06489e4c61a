#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "device/DeviceManagerThread.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <memory>

// A unit unplugged and plugged back so quickly that its ports are listed again under the same names
// and identifiers before the engine's next port check: the ports the engine holds are dead all the
// same, and the engine must open the live ones instead of staying "connected" to nothing.

namespace
{
    enum class PortKind
    {
        inProcess,
        socket
    };

    class QuickReplugTest : public SimulatedUnitFixture,
                            public testing::WithParamInterface<PortKind>
    {
    protected:
        void publishPeer() override
        {
            if (GetParam() == PortKind::inProcess)
            {
                SimulatedUnitFixture::publishPeer();
                return;
            }

            unit = SimulatedUnitPorts::publishToOtherProcesses (seed, "Ostra X", "Ostra X");
            ASSERT_NE (unit, nullptr);
        }

        /** Asks the unit for its firmware version; true when it answered. */
        bool unitAnswers()
        {
            juce::MidiMessage question;
            SysExCodec::buildFrame (question, SysExCodec::functionFirmwareVersion, nullptr, 0, SysExCodec::modelOstra);
            SysExTransaction transaction (500);
            SysExCodec::assignMessage (transaction.request, question);
            engine->queueTransaction (&transaction);

            runMessageLoopUntil ([&]
                                 { return transaction.getStatus() != SysExTransaction::pending; },
                                 30000);
            return transaction.getStatus() == SysExTransaction::complete;
        }

        TempUserFolders folders; // the socket folder of the socket pairs
    };
} // namespace

TEST_P (QuickReplugTest, theEngineReopensPortsThatDiedUnderTheSameIdentity)
{
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return engine->isConnected(); },
                                      30000));
    ASSERT_TRUE (unitAnswers());

    juce::String inputBefore, outputBefore;
    engine->getPortIdentifier (true, inputBefore);
    engine->getPortIdentifier (false, outputBefore);

    // Out and back in well within one port check: the lists never show the unit gone.
    ASSERT_TRUE (unit->applyFaultCommand ("withdraw").startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("republish").startsWith ("ok"));
    EXPECT_EQ (unit->getInputIdentifier(), inputBefore);
    EXPECT_EQ (unit->getOutputIdentifier(), outputBefore);

    // Within a few port checks the unit answers again.
    const auto answeredAgain = runMessageLoopUntil ([&]
                                                    { return unitAnswers(); },
                                                    30000);
    EXPECT_TRUE (answeredAgain) << "the engine stayed on the dead ports";
    EXPECT_TRUE (engine->isConnected());
}

INSTANTIATE_TEST_SUITE_P (Ports, QuickReplugTest, testing::Values (PortKind::inProcess, PortKind::socket),
                          [] (const testing::TestParamInfo<PortKind>& portInfo)
                          { return portInfo.param == PortKind::inProcess ? std::string ("inProcess") : std::string ("socket"); });
