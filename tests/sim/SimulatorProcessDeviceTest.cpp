#include "core/UserFolders.h"
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "support/MessageLoop.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

// ostra-sim as its own process, misbehaving as its command line and its fault file tell it, so
// that a second program (here, the real engine) can be tried against a faulty unit.

namespace
{
    /** Asks for the unit's name (request 26, block 1, parameter 1348); the transaction once it has ended. */
    std::unique_ptr<SysExTransaction> askName (MidiProcessing& engine, uint32_t timeoutMs)
    {
        ParamCodec codec (0x12);
        auto& request = codec.record.request;
        request.requestId = 26;
        request.a = 1;
        request.b = 1348;

        auto transaction = std::make_unique<SysExTransaction> (timeoutMs);
        codec.build (transaction->request, request);
        engine.queueTransaction (transaction.get());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return transaction->getStatus() != SysExTransaction::pending; }, 10000));
        return transaction;
    }

    uint32_t flagOf (const SysExTransaction& transaction)
    {
        juce::MidiMessage reply;
        ParamMessageHalf half;

        if (! transaction.getResponse (reply, 0) || ! ParamCodec::parse (reply, half))
            return 0xFFFFFFFFu;

        return half.flag;
    }
} // namespace

TEST (SimulatorAsItsOwnProcess, takesFaultsFromItsCommandLineAndFromItsFaultFileWhileRunning)
{
    const auto simulator = SimulatorProcess::find();

    if (! simulator.existsAsFile())
        GTEST_SKIP() << "no ostra-sim at " << simulator.getFullPathName();

    // The simulator must publish where this process looks: the same per-user root.
    const auto root = UserFolders::getRootOverride();
    ASSERT_NE (root, juce::File());
    ASSERT_EQ (::setenv ("OSTRA_USER_ROOT", root.getFullPathName().toRawUTF8(), 1), 0);

    const auto faultFile = root.getChildFile ("faults.txt");
    faultFile.deleteFile();

    MidiPortLayer::setSystemPortsEnabled (false);
    SimulatorProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { simulator.getFullPathName(), "--fault", "refuse 2 9",
                                                  "--fault-file", faultFile.getFullPathName() }));

    MidiProcessing engine;
    ASSERT_TRUE (runMessageLoopUntil ([&engine]
                                      {
                                          engine.refreshDeviceLists();
                                          return engine.openPorts ("Ostra", "Ostra", true);
                                      },
                                      10000));

    // The firmware question (no parameter request, so no refusal) shows when the pair carries messages.
    EXPECT_TRUE (runMessageLoopUntil ([&engine]
                                      {
                                          juce::MidiMessage question;
                                          SysExCodec::buildFrame (question, SysExCodec::functionFirmwareVersion, nullptr, 0, 0x12);
                                          SysExTransaction transaction (500);
                                          SysExCodec::assignMessage (transaction.request, question);
                                          engine.queueTransaction (&transaction);
                                          runMessageLoopUntil ([&] { return transaction.getStatus() != SysExTransaction::pending; }, 5000);
                                          return transaction.getStatus() == SysExTransaction::complete;
                                      },
                                      10000));

    // The command line's fault: two refusals, then the unit answers.
    EXPECT_EQ (flagOf (*askName (engine, 3000)), 9u);
    EXPECT_EQ (flagOf (*askName (engine, 3000)), 9u);
    EXPECT_EQ (flagOf (*askName (engine, 3000)), 0u);

    // A fault written to the file while it runs: it falls silent.
    ASSERT_TRUE (faultFile.replaceWithText ("# written by the test\nsilent on\n"));
    EXPECT_TRUE (runMessageLoopUntil ([&engine] { return askName (engine, 300)->getStatus() == SysExTransaction::timedOut; }, 10000));

    engine.closePorts();
}

//==============================================================================
// What the simulated unit's process prints reaches the test: a sanitizer's report from it fails
// the test that started it.

namespace
{
    /** Starts a stand-in for the simulator that prints this text and ends, and waits for it and reads its log. */
    void runStandInPrinting (const char* text)
    {
        SimulatorProcess child;
        ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "printf '%s\\n' \"$0\" >&2", text }));
        ASSERT_TRUE (child.process.waitForProcessToFinish (10000));
        const auto log = child.getLogFile();
        child.finish();
        log.deleteFile(); // a report made on purpose
    }

    void runStandInReportingARace() { runStandInPrinting ("WARNING: ThreadSanitizer: data race (pid=1)"); }
    void runStandInReportingAnOverflow() { runStandInPrinting ("==1==ERROR: AddressSanitizer: heap-buffer-overflow"); }
    void runStandInReportingUndefinedBehaviour() { runStandInPrinting ("sim/Sim.cpp:1:1: runtime error: signed integer overflow"); }
    void runStandInReportingALeak() { runStandInPrinting ("==1==ERROR: LeakSanitizer: detected memory leaks"); }
} // namespace

TEST (SimulatorAsItsOwnProcess, aSanitizerReportInItsOutputFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE (runStandInReportingARace(), "WARNING: ThreadSanitizer: data race");
    EXPECT_NONFATAL_FAILURE (runStandInReportingAnOverflow(), "ERROR: AddressSanitizer");
    EXPECT_NONFATAL_FAILURE (runStandInReportingUndefinedBehaviour(), "runtime error:");
    EXPECT_NONFATAL_FAILURE (runStandInReportingALeak(), "LeakSanitizer");
}

TEST (SimulatorAsItsOwnProcess, itsOutputIsKeptInALogUnderTheBuildFolderAndAQuietLogIsDropped)
{
    SimulatorProcess child;
    ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "echo \"unit ready on $0\"", "Ostra" }));
    const auto log = child.getLogFile();
    EXPECT_TRUE (log.isAChildOf (juce::File (OSTRA_BINARY_DIR)));
    ASSERT_TRUE (child.process.waitForProcessToFinish (10000));
    EXPECT_EQ (log.loadFileAsString().trim(), "unit ready on Ostra");

    child.finish();
    EXPECT_FALSE (log.exists());
}
