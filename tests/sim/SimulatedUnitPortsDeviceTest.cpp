/*
 * Exercises a simulated unit over MIDI ports published inside this process, reached by identifier
 * through MidiPortLayer. The fixture publishes a unit, opens an input and an output on it and
 * gathers the replies in a collector. A typical test first arms a fault or changes the unit's
 * state, then sends requests, then waits for a number of replies before it looks at them. Replies
 * come in on another thread, so the collector locks its data, and tests that expect a missing
 * reply first let the unit settle. Two kinds of total run through a test: messages received by the
 * unit, and replies held by the collector.
 */
#include "comm/MidiPortLayer.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "device/PresetBlockList.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitPorts.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    /** What the program's open input receives, with the time and thread of each delivery. */
    class ReplyCollector : public juce::MidiInputCallback
    {
    public:
        // Runs on the thread that delivers the message, while the test thread reads through the
        // accessors. The hold comes before the lock is taken, so size() stays usable meanwhile,
        // and a held message is not counted until its hold has ended.
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            // A program busy with the first message: the ones behind it wait on their way.
            if (holdFirst != nullptr && size() == 0)
                for (const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) holdFirstMs;
                     ! holdFirst() && juce::Time::getMillisecondCounter() < giveUpAt;)
                    juce::Thread::sleep (5);

            const juce::ScopedLock sl (lock);
            replies.push_back (message);
            arrivalTimes.push_back (juce::Time::getMillisecondCounterHiRes());
            // Stays true once set: a single delivery on the message thread is enough to be
            // reported.
            deliveredOnMessageThread = deliveredOnMessageThread
                                    || juce::MessageManager::getInstance()->isThisTheMessageThread();
            // Signalled after the reply is stored, so a waiter that wakes up finds it counted.
            arrived.signal();
        }

        /** Waits until count replies have arrived; false after the time-out. */
        bool waitFor (int count, int timeoutMs)
        {
            // The deadline is fixed once, so replies that trickle in do not extend the total
            // waiting time.
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

            while (size() < count)
            {
                const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();

                if (remaining <= 0)
                    return false;

                // Sleeps at most 20 ms before counting again, and at least 1 ms, because a
                // remainder such as 0.4 ms would be cast to 0 and make the loop spin. The count
                // decides when to return, not the signal: one wake-up may stand for several
                // replies.
                arrived.wait (juce::jlimit (1, 20, (int) remaining));
            }

            return true;
        }

        int size() const
        {
            const juce::ScopedLock sl (lock);
            return (int) replies.size();
        }

        // Returns a copy, since a later push_back may move the stored messages while the test
        // still reads this one. An index that has not arrived yet makes vector::at throw, so call
        // waitFor first.
        juce::MidiMessage at (int index) const
        {
            const juce::ScopedLock sl (lock);
            return replies.at ((size_t) index);
        }

        // Uses the clock of getMillisecondCounterHiRes(), so a test can subtract the moment it
        // sent. The index means the same reply as in at(), because both vectors grow together
        // under the lock.
        double arrivalTime (int index) const
        {
            const juce::ScopedLock sl (lock);
            return arrivalTimes.at ((size_t) index);
        }

        bool wasDeliveredOnMessageThread() const
        {
            const juce::ScopedLock sl (lock);
            return deliveredOnMessageThread;
        }

        /** Set before the first message arrives: its delivery returns once this holds, or after holdFirstMs. */
        std::function<bool()> holdFirst;
        // Left at 0, the hold gives up at once, so holdFirst has an effect only together with a
        // time set here.
        int holdFirstMs = 0;

    private:
        // Guards the replies, their times and the thread flag. holdFirst and holdFirstMs are read
        // without it, which is why they have to be set before anything is sent.
        juce::CriticalSection lock;
        juce::WaitableEvent arrived;
        std::vector<juce::MidiMessage> replies;
        std::vector<double> arrivalTimes;
        bool deliveredOnMessageThread = false;
    };

    // The unit counts this under function 0x00 but answers with function 0x64, which the tests
    // look for at byte 5 of the reply.
    juce::MidiMessage probe()
    {
        juce::MidiMessage out;
        SysExCodec::buildProbe (out);
        return out;
    }

    // Addressed to model byte 0x12. An undamaged answer is 47 bytes long and has 0x08 at byte 5,
    // so it can be told from the 0x64 that answers a probe.
    juce::MidiMessage versionQuestion()
    {
        juce::MidiMessage out;
        SysExCodec::buildFirmwareVersionRequest (out, 0x12);
        return out;
    }

    // Matches by identifier, because several ports may bear the same name.
    bool isListed (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
    {
        for (const auto& port : ports)
            if (port.identifier == identifier)
                return true;

        return false;
    }

    /** A simulated unit published in this process, with the program's side of its ports open. */
    class SimulatedUnitPortsDevice : public testing::Test
    {
    protected:
        // The system-ports setting is static and outlives the fixture, so TearDown has to put it
        // back. A failed ASSERT here or in openPorts keeps the test body from running, but
        // TearDown still runs.
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            unit = SimulatedUnitPorts::publishInProcess (11);
            ASSERT_NE (unit, nullptr);
            openPorts (*unit);
        }

        // May follow a SetUp that failed half-way, hence the null check. Delivery stops and both
        // ports close before the unit they lead to is destroyed.
        void TearDown() override
        {
            if (input != nullptr)
                input->stop();

            input.reset();
            output.reset();
            unit.reset();
            MidiPortLayer::setSystemPortsEnabled (true);
        }

        // Input and output are named from the program's side: the unit's replies come in on input.
        // The collector stays the same when a test opens the ports again, so its count carries on.
        // Input is started last, when both ends are known to exist.
        void openPorts (SimulatedUnitPorts& target)
        {
            input = MidiPortLayer::openInput (target.getInputIdentifier(), collector);
            output = MidiPortLayer::openOutput (target.getOutputIdentifier());
            ASSERT_NE (input, nullptr);
            ASSERT_NE (output, nullptr);
            input->start();
        }

        void send (const juce::MidiMessage& message, int times = 1)
        {
            for (int i = 0; i < times; ++i)
                output->sendMessageNow (message);
        }

        /** Waits until the unit has received count messages, answered them all and the answers had time to arrive. */
        void settle (SimulatedUnitPorts& target, int count)
        {
            // count is the total since the unit was published or its log was last cleared, not
            // since the previous settle: a test that sends two messages, settles, and sends two
            // more must then ask for 4.
            ASSERT_TRUE (target.waitForReceivedMessages (count, 60000));
            ASSERT_TRUE (target.waitUntilIdle (60000));
            // Nothing signals that no further reply will come, so tests which expect an exact
            // number of replies rely on this pause.
            juce::Thread::sleep (50);
        }

        void settle (int count) { settle (*unit, count); }

        // Members are destroyed in reverse order: the open ports go first, then the collector that
        // input calls, then the unit.
        std::unique_ptr<SimulatedUnitPorts> unit;
        ReplyCollector collector;
        std::unique_ptr<MidiPortInput> input;
        std::unique_ptr<MidiPortOutput> output;
    };
}

TEST_F (SimulatedUnitPortsDevice, listsItsPortsUnderTheOstraName)
{
    const auto inputs = MidiPortLayer::getAvailableInputs();
    const auto outputs = MidiPortLayer::getAvailableOutputs();

    ASSERT_TRUE (isListed (inputs, unit->getInputIdentifier()));
    ASSERT_TRUE (isListed (outputs, unit->getOutputIdentifier()));

    // The assertion above found the identifier in this same array, so the name check in the loop
    // runs at least once.
    for (const auto& port : inputs)
    {
        if (port.identifier == unit->getInputIdentifier())
        {
            EXPECT_TRUE (port.name.contains ("Ostra"));
        }
    }
}

TEST_F (SimulatedUnitPortsDevice, answersAProbeThroughThePortsOffTheMessageThread)
{
    send (probe());

    ASSERT_TRUE (collector.waitFor (1, 60000));
    // The byte before 0xF7 is the XOR of those in front of it, cut to seven bits: 0xF0 ^ 0x01 ^
    // 0x74 ^ 0x12 ^ 0x64 is 0xF3, and 0xF3 & 0x7F is 0x73. The zeros do not change the sum.
    const std::vector<uint8_t> expected { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00, 0x00, 0x73, 0xF7 };
    const auto reply = collector.at (0);
    EXPECT_EQ (std::vector<uint8_t> (reply.getRawData(), reply.getRawData() + reply.getRawDataSize()), expected);
    // waitFor blocks this thread without running a message loop, so a delivery that depended on
    // one would have timed out above.
    EXPECT_FALSE (collector.wasDeliveredOnMessageThread());
    EXPECT_EQ (unit->countReceived (0x00), 1);
    EXPECT_EQ (unit->getNumRepliesSent(), 1);
}

TEST_F (SimulatedUnitPortsDevice, repliesComeInTheOrderOfTheRequests)
{
    send (probe());
    send (versionQuestion());
    send (probe());

    // A different request in the middle makes the order visible: if its reply changed places with
    // either neighbour, 0x08 would no longer stand at index 1.
    ASSERT_TRUE (collector.waitFor (3, 60000));
    EXPECT_EQ (collector.at (0).getRawData()[5], 0x64);
    EXPECT_EQ (collector.at (1).getRawData()[5], 0x08);
    EXPECT_EQ (collector.at (2).getRawData()[5], 0x64);
}

TEST_F (SimulatedUnitPortsDevice, dropsTheNextRepliesThenAnswersAgain)
{
    unit->dropNextReplies (2);
    send (probe(), 3);

    ASSERT_TRUE (collector.waitFor (1, 60000));
    // waitFor returns at the first reply. Settling on all three requests shows that the other two
    // replies are lost, not just slow.
    settle (3);
    EXPECT_EQ (collector.size(), 1);
    EXPECT_EQ (unit->getNumReceivedMessages(), 3);
}

TEST_F (SimulatedUnitPortsDevice, dropsARepeatableFractionOfRepliesForASeed)
{
    auto answeredWithSeed = [this] (int64_t seed)
    {
        // Sets the counts of received messages and sent replies back to zero, so that settle (40)
        // and the result cover this run alone. Setting the seed again starts the same sequence of
        // choices over, which is what makes the two runs comparable.
        unit->clearLog();
        unit->setFaultSeed (seed);
        unit->setDropFraction (0.5);
        send (probe(), 40);
        settle (40);
        return unit->getNumRepliesSent();
    };

    const int first = answeredWithSeed (99);
    const int again = answeredWithSeed (99);

    // With 40 probes and a fraction of a half, none or all answered would mean that the fraction
    // is not applied. The exact number does not matter as long as both runs give the same one.
    EXPECT_GT (first, 0);
    EXPECT_LT (first, 40);
    EXPECT_EQ (first, again);
}

TEST_F (SimulatedUnitPortsDevice, delaysEveryReplyByTheAnswerDelay)
{
    unit->setAnswerDelay (250);
    // Taken before sending, so the measured span includes the sending and cannot come out shorter
    // than the real wait.
    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    send (probe());

    // Never sooner than the delay; a loaded machine may make it later.
    ASSERT_TRUE (collector.waitFor (1, 60000));
    // The bound lies 10 ms under the 250 ms set, so a small difference between timers does not
    // fail the test.
    EXPECT_GE (collector.arrivalTime (0) - sentAt, 240.0);
}

TEST_F (SimulatedUnitPortsDevice, corruptsAReplySoItsChecksumFails)
{
    unit->corruptNextReplies (1);
    send (versionQuestion(), 2);

    ASSERT_TRUE (collector.waitFor (2, 60000));
    // The damaged reply keeps its full length, so a reader can recognise it by its checksum but
    // not by its size. The second, equal request shows that the fault is used up after one reply.
    EXPECT_EQ (collector.at (0).getRawDataSize(), 47);
    EXPECT_FALSE (SimulatedUnit::isValidFrame (collector.at (0)));
    EXPECT_TRUE (SimulatedUnit::isValidFrame (collector.at (1)));
}

TEST_F (SimulatedUnitPortsDevice, truncatesAReplyToItsFirstBytes)
{
    unit->truncateNextReplies (1, 12);
    send (versionQuestion());

    ASSERT_TRUE (collector.waitFor (1, 60000));
    const auto reply = collector.at (0);
    // Twelve bytes are kept and an end byte is added, which makes 13 with 0xF7 at index 12. The
    // message is therefore still closed as SysEx, but no longer a valid frame of the unit.
    EXPECT_EQ (reply.getRawDataSize(), 13);
    EXPECT_EQ (reply.getRawData()[12], 0xF7);
    EXPECT_FALSE (SimulatedUnit::isValidFrame (reply));
}

TEST_F (SimulatedUnitPortsDevice, answersLateAfterTheGivenDelay)
{
    // Late by three seconds, so that the second answer overtakes it even on a loaded machine.
    unit->answerNextLate (1, 3000);
    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    send (probe());
    send (versionQuestion());

    // The second request, answered on time, overtakes the late one.
    ASSERT_TRUE (collector.waitFor (1, 60000));
    EXPECT_EQ (collector.at (0).getRawData()[5], 0x08);

    // waitFor counts from the start of the test, so 2 means one more than the reply already
    // checked.
    ASSERT_TRUE (collector.waitFor (2, 60000));
    EXPECT_EQ (collector.at (1).getRawData()[5], 0x64);
    EXPECT_GE (collector.arrivalTime (1) - sentAt, 2990.0);
}

TEST_F (SimulatedUnitPortsDevice, vanishesMidTransferAndComesBackWhenRepublished)
{
    // Four probes follow, but the unit goes after its second reply, so the last two must stay
    // unanswered.
    unit->vanishAfterReplies (2);

    send (probe(), 4);

    // It is gone at once; its ports leave the lists a moment after its last reply, and nothing
    // after that one arrives.
    ASSERT_TRUE (collector.waitFor (2, 60000));
    // True while either list still has a port, so the loop below ends only when both are gone or
    // its minute has passed. The expectations after it then tell which of the two happened.
    const auto isStillListed = [this]
    {
        return isListed (MidiPortLayer::getAvailableInputs(), unit->getInputIdentifier())
            || isListed (MidiPortLayer::getAvailableOutputs(), unit->getOutputIdentifier());
    };

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000; isStillListed() && juce::Time::getMillisecondCounter() < giveUpAt;)
        juce::Thread::sleep (5);

    EXPECT_TRUE (unit->isWithdrawn());
    EXPECT_FALSE (isListed (MidiPortLayer::getAvailableInputs(), unit->getInputIdentifier()));
    EXPECT_FALSE (isListed (MidiPortLayer::getAvailableOutputs(), unit->getOutputIdentifier()));
    EXPECT_EQ (collector.size(), 2);

    unit->republish();
    EXPECT_TRUE (isListed (MidiPortLayer::getAvailableInputs(), unit->getInputIdentifier()));

    // The ports opened before the unit vanished are given up, and new ones are opened on the
    // republished unit. The collector already holds two replies, so the next one makes three.
    input->stop();
    input.reset();
    output.reset();
    openPorts (*unit);
    send (probe());
    EXPECT_TRUE (collector.waitFor (3, 60000));
}

TEST_F (SimulatedUnitPortsDevice, aVanishingUnitsLastReplyReachesTheProgramHoweverLongItIsOnItsWay)
{
    // The program is busy with the first reply until the unit's ports have left the lists (or for
    // three seconds): the second, the last before the unit vanishes, is on its way meanwhile.
    unit->vanishAfterReplies (2);
    // The identifier is copied into listed, and listed into holdFirst. The predicate runs on the
    // delivery thread and stays in the collector after this function has returned, so it must not
    // refer to local variables or ask the unit itself.
    const auto identifier = unit->getInputIdentifier();
    const auto listed = [identifier]
    { return isListed (MidiPortLayer::getAvailableInputs(), identifier); };
    collector.holdFirstMs = 3000;
    collector.holdFirst = [listed]
    { return ! listed(); };

    send (probe(), 2);

    // The hold may end either way, by the ports leaving the lists or by the three seconds running
    // out. In both cases the second reply has to arrive, and 20 seconds leave ample room for the
    // longer one.
    EXPECT_TRUE (collector.waitFor (2, 20000));

    // Then the ports go.

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000; listed() && juce::Time::getMillisecondCounter() < giveUpAt;)
        juce::Thread::sleep (5);

    EXPECT_FALSE (listed());
}

TEST_F (SimulatedUnitPortsDevice, refusesToOpenWhileAsked)
{
    unit->setRefusesToOpen (true);
    // Serves only as the callback that openInput asks for. As no port opens, nothing is delivered
    // to it, and the fixture's collector stays out of the test.
    ReplyCollector other;
    EXPECT_EQ (MidiPortLayer::openInput (unit->getInputIdentifier(), other), nullptr);
    EXPECT_EQ (MidiPortLayer::openOutput (unit->getOutputIdentifier()), nullptr);

    unit->setRefusesToOpen (false);
    EXPECT_NE (MidiPortLayer::openOutput (unit->getOutputIdentifier()), nullptr);
}

TEST_F (SimulatedUnitPortsDevice, aSilentPairBesideTheUnitLogsRequestsButNeverAnswers)
{
    auto silentUnit = SimulatedUnitPorts::publishInProcess (11, SimulatedUnitPorts::defaultSilentPortName,
                                                            SimulatedUnitPorts::defaultSilentPortName);
    ASSERT_NE (silentUnit, nullptr);
    silentUnit->setSilent (true);

    // Declared before the port that calls it, so it is destroyed after that port.
    ReplyCollector silentCollector;
    auto silentInput = MidiPortLayer::openInput (silentUnit->getInputIdentifier(), silentCollector);
    auto silentOutput = MidiPortLayer::openOutput (silentUnit->getOutputIdentifier());
    ASSERT_NE (silentInput, nullptr);
    ASSERT_NE (silentOutput, nullptr);
    silentInput->start();

    // Both units are asked, and each through its own output. The fixture's unit must answer; the
    // silent one must log the request and become idle before its empty collector proves anything.
    silentOutput->sendMessageNow (probe());
    send (probe());

    ASSERT_TRUE (collector.waitFor (1, 60000));
    settle (*silentUnit, 1);
    EXPECT_EQ (silentCollector.size(), 0);
    EXPECT_EQ (silentUnit->countReceived (0x00), 1);
    EXPECT_EQ (silentUnit->getNumRepliesSent(), 0);

    silentInput->stop();
}

TEST_F (SimulatedUnitPortsDevice, ignoresARequestWithABadChecksumButLogsIt)
{
    const auto good = probe();
    std::vector<uint8_t> bytes (good.getRawData(), good.getRawData() + good.getRawDataSize());
    // The byte before 0xF7 is the checksum. Flipping its lowest bit keeps it a seven-bit value, so
    // the message is still well-formed SysEx and only the sum is wrong.
    bytes[bytes.size() - 2] ^= 0x01;
    send (juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0));
    send (probe());

    ASSERT_TRUE (collector.waitFor (1, 60000));
    // The first reply may come from the good probe alone. Waiting for both messages makes sure
    // that the bad one was taken in too and still brought no reply.
    settle (2);
    EXPECT_EQ (collector.size(), 1);
    EXPECT_EQ (unit->getNumReceivedMessages(), 2);
}

TEST_F (SimulatedUnitPortsDevice, aStateChangeOnTheUnitShowsInItsNextAnswer)
{
    // The state is changed from another thread, and join() makes sure the change is complete
    // before the question is sent. The next answer must therefore already show 9.3.
    std::thread changer ([this] { unit->getState().setFirmwareVersion (9, 3); });
    changer.join();
    send (versionQuestion());

    ASSERT_TRUE (collector.waitFor (1, 60000));
    FirmwareVersionRecord record;
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (collector.at (0), record));
    EXPECT_EQ (record.major, 9u);
    EXPECT_EQ (record.minor, 3u);
}

//==============================================================================
namespace
{
    /** Request 26 for the unit's name: a function-0x01 request the unit answers. */
    juce::MidiMessage nameQuestion()
    {
        ParamCodec codec (0x12);
        auto& request = codec.record.request;
        // The reply repeats this number, which is how the refuse and unsolicited cases below
        // recognise it.
        request.requestId = 26;
        request.a = 1;
        request.b = 1348;
        juce::MidiMessage out;
        codec.build (out, request);
        return out;
    }

    // Byte 5 follows 0xF0, three maker bytes and the model byte. The caller must pass a message of
    // at least six bytes.
    uint8_t functionOf (const juce::MidiMessage& message) { return message.getRawData()[5]; }

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
    {
        return std::vector<uint8_t> (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }
}

TEST_F (SimulatedUnitPortsDevice, eachFaultCommandShapesWhatArrives)
{
    struct Case
    {
        const char* command;
        std::vector<juce::MidiMessage> requests;
        // The exact number of replies expected. It is waited for first and compared again after
        // settling, so a surplus reply fails the case as well as a missing one.
        int arriving;
        std::function<void (const ReplyCollector&)> check;
    };

    // What the checks pin down: duplicate gives the same bytes twice for one request; stale puts
    // an extra 0x64 reply directly before the 0x08 one; reorder swaps two replies; model changes
    // byte 4 to 0x10 with a checksum that fits; garble gives fewer than the usual 47 bytes, yet a
    // valid frame. The last two faults cannot be found by the checksum.
    const Case cases[] = {
        { "duplicate 1", { versionQuestion() }, 2,
          [] (const ReplyCollector& c) { EXPECT_EQ (bytesOf (c.at (0)), bytesOf (c.at (1))); } },
        { "stale 1", { probe(), versionQuestion() }, 3,
          [] (const ReplyCollector& c) { EXPECT_EQ (functionOf (c.at (1)), 0x64); EXPECT_EQ (functionOf (c.at (2)), 0x08); } },
        { "reorder 1", { probe(), versionQuestion() }, 2,
          [] (const ReplyCollector& c) { EXPECT_EQ (functionOf (c.at (0)), 0x08); EXPECT_EQ (functionOf (c.at (1)), 0x64); } },
        { "model 1", { versionQuestion() }, 1,
          [] (const ReplyCollector& c) { EXPECT_EQ (c.at (0).getRawData()[4], 0x10); EXPECT_TRUE (SimulatedUnit::isValidFrame (c.at (0))); } },
        { "garble 1", { versionQuestion() }, 1,
          [] (const ReplyCollector& c) { EXPECT_LT (c.at (0).getRawDataSize(), 47); EXPECT_TRUE (SimulatedUnit::isValidFrame (c.at (0))); } },
        { "refuse 1 7", { nameQuestion() }, 1,
          [] (const ReplyCollector& c)
          {
              // The second number of the command, 7, comes back as the reply's flag, while the
              // request number stays that of the question.
              ParamMessageHalf reply;
              ASSERT_TRUE (ParamCodec::parse (c.at (0), reply));
              EXPECT_EQ (reply.flag, 7u);
              EXPECT_EQ (reply.requestId, 26u);
          } },
        { "unsolicited 1", { nameQuestion() }, 2,
          [] (const ReplyCollector& c)
          {
              // The extra message comes first and has the same request number as the real reply. A
              // program that matches on that number alone would take the wrong one; field a tells
              // them apart.
              ParamMessageHalf unasked, reply;
              ASSERT_TRUE (ParamCodec::parse (c.at (0), unasked));
              ASSERT_TRUE (ParamCodec::parse (c.at (1), reply));
              EXPECT_EQ (unasked.requestId, reply.requestId);
              EXPECT_NE (unasked.a, reply.a);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        // Each case has its own collector and freshly published unit, so neither a fault still
        // armed nor a reply still on its way can reach the next case.
        ReplyCollector replies;
        auto fresh = SimulatedUnitPorts::publishInProcess (11);
        ASSERT_NE (fresh, nullptr);
        auto in = MidiPortLayer::openInput (fresh->getInputIdentifier(), replies);
        auto out = MidiPortLayer::openOutput (fresh->getOutputIdentifier());
        ASSERT_NE (in, nullptr);
        ASSERT_NE (out, nullptr);
        in->start();

        // The word fault in front is optional: other tests here give commands without it.
        EXPECT_TRUE (fresh->applyFaultCommand (juce::String ("fault ") + c.command).startsWith ("ok"));

        for (const auto& request : c.requests)
            out->sendMessageNow (request);

        ASSERT_TRUE (replies.waitFor (c.arriving, 60000));
        settle (*fresh, (int) c.requests.size());
        ASSERT_EQ (replies.size(), c.arriving);
        c.check (replies);
        in->stop();
    }
}

TEST_F (SimulatedUnitPortsDevice, aFaultCommandItDoesNotUnderstandIsAnErrorAndChangesNothing)
{
    // Covers an empty and an unknown command, a count that is missing, not a number or negative, a
    // missing delay, fractions that add up to 1.2, an unknown key, a preset number one past 511, a
    // bad word for a switch, and 0x80, which does not fit into a seven-bit MIDI byte.
    for (const auto* command : { "", "bogus", "drop", "drop x", "drop -1", "late 1", "fractions 0.6 0.6 0 10", "target q=1",
                                 "value-errors 512", "silent maybe", "model 1 0x80" })
    {
        SCOPED_TRACE (command);
        // The text after << is evaluated only when the expectation fails; the command is then
        // applied a second time to show its answer.
        EXPECT_TRUE (unit->applyFaultCommand (command).startsWith ("error")) << unit->applyFaultCommand (command);
    }

    // A probe that is still answered shows that none of the refused commands left the unit silent
    // or dropping replies.
    send (probe());
    ASSERT_TRUE (collector.waitFor (1, 60000));
    EXPECT_TRUE (SimulatedUnitPorts::getFaultCommandHelp().contains ("replug"));
}

TEST_F (SimulatedUnitPortsDevice, replugComesBackAsNewPortsOfTheSameNames)
{
    // Both are read before the replug, because afterwards the getters give the new identifiers.
    const auto oldInput = unit->getInputIdentifier();
    const auto oldOutput = unit->getOutputIdentifier();
    ASSERT_TRUE (unit->applyFaultCommand ("replug").startsWith ("ok"));

    EXPECT_NE (unit->getInputIdentifier(), oldInput);
    EXPECT_FALSE (isListed (MidiPortLayer::getAvailableInputs(), oldInput));
    EXPECT_FALSE (isListed (MidiPortLayer::getAvailableOutputs(), oldOutput));
    EXPECT_TRUE (isListed (MidiPortLayer::getAvailableInputs(), unit->getInputIdentifier()));

    // The old ports are dead; the new ones answer.
    unit->clearLog();
    // output is still the port opened before the replug, so this probe must not reach the unit.
    // The log was cleared just before, so even one message received would show.
    send (probe());
    juce::Thread::sleep (100);
    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
    EXPECT_EQ (collector.size(), 0);

    // The old input is stopped before openPorts replaces it. From here on the probes go to the new
    // ports.
    input->stop();
    openPorts (*unit);
    send (probe());
    EXPECT_TRUE (collector.waitFor (1, 60000));
}

TEST_F (SimulatedUnitPortsDevice, itsLogOfReceivedMessagesIsBoundedWhileItCountsThemAll)
{
    // Goes 500 over the limit, so the log must leave some messages out. Both counts still give the
    // full number, which means that they cannot be taken from the messages kept.
    const int sent = SimulatedUnitPorts::maxLoggedMessages + 500;
    send (probe(), sent);
    settle (sent);

    EXPECT_EQ (unit->getNumReceivedMessages(), sent);
    EXPECT_EQ (unit->countReceived (0x00), sent);
    EXPECT_EQ ((int) unit->getReceivedMessages().size(), SimulatedUnitPorts::maxLoggedMessages);
}

TEST_F (SimulatedUnitPortsDevice, valueErrorsFollowThePresetThatIsCurrent)
{
    const auto current = unit->getState().getCurrentPreset();
    ASSERT_TRUE (unit->applyFaultCommand ("value-errors " + juce::String (current)).startsWith ("ok"));

    send (nameQuestion()); // request 26 reads a parameter's value
    ASSERT_TRUE (collector.waitFor (1, 60000));
    // The first reply has been awaited, so the change cannot affect it. The remainder keeps the
    // number in range: from preset 511 the next is 512 % 512, which is 0.
    unit->getState().setCurrentPreset ((current + 1) % SimulatedUnitState::numPresets);
    send (nameQuestion());
    ASSERT_TRUE (collector.waitFor (2, 60000));

    ParamMessageHalf inFaultyPreset, inOtherPreset;
    ASSERT_TRUE (ParamCodec::parse (collector.at (0), inFaultyPreset));
    ASSERT_TRUE (ParamCodec::parse (collector.at (1), inOtherPreset));
    // A flag other than 0 marks a refused request. The same question gives an error in the preset
    // named by the command and a normal answer in the next one.
    EXPECT_NE (inFaultyPreset.flag, 0u);
    EXPECT_EQ (inOtherPreset.flag, 0u);
}

TEST_F (SimulatedUnitPortsDevice, changePresetTurnsThePanelWhenTheChosenRequestArrivesBeforeTakingItIn)
{
    auto& state = unit->getState();
    // A known starting preset, different from the 9 and the 12 used below, so that each change can
    // be seen.
    state.setCurrentPreset (4);

    // In turn: no preset number, a number past 511, no function to wait for, a data condition
    // without a function, and an unknown key.
    for (const auto* command : { "change-preset", "change-preset 512 fn=3", "change-preset 9", "change-preset 9 data=7", "change-preset 9 q=1" })
    {
        SCOPED_TRACE (command);
        EXPECT_TRUE (unit->applyFaultCommand (command).startsWith ("error"));
    }

    // The second dump request of the edit buffer (bank 127), not the first, nor one of a stored preset.
    ASSERT_TRUE (unit->applyFaultCommand ("fault change-preset 9 fn=0x03 data=7F skip=1").startsWith ("ok"));
    EXPECT_EQ (unit->getNumArmedPresetChanges(), 1);

    const auto dumpRequest = [] (uint8_t bank)
    {
        juce::MidiMessage out;
        // The bank is the first payload byte, the one that data=7F is compared with; 0x7F is 127.
        const uint8_t payload[] = { bank, 0, 0 };
        SysExCodec::buildFrame (out, 0x03, payload, 3, 0x12);
        return out;
    };

    // Bank 0 does not match the condition and uses up nothing. The first request for bank 127
    // matches but is the one skipped, so the preset is still 4 afterwards.
    send (dumpRequest (0));
    send (dumpRequest (127));
    settle (2);
    EXPECT_EQ (state.getCurrentPreset(), 4);

    // A request with another function in between does not count either. The next request for bank
    // 127 is the second match: it turns the preset to 9, and no change stays armed.
    send (nameQuestion());
    send (dumpRequest (127));
    settle (4);
    EXPECT_EQ (state.getCurrentPreset(), 9);
    EXPECT_EQ (unit->getNumArmedPresetChanges(), 0);

    // The request that sets it off is answered for the preset turned to.
    ASSERT_TRUE (unit->applyFaultCommand ("change-preset 12 fn=1 id=46").startsWith ("ok"));
    ParamCodec codec (0x12);
    // Clears the fields first, so that the request number is the only one set.
    codec.record.request = {};
    codec.record.request.requestId = 46;
    juce::MidiMessage blockListQuestion;
    codec.build (blockListQuestion, codec.record.request);
    // The collector already holds the replies to the requests above, so the new one is found by
    // its place after them. The settling before this makes sure that no earlier reply can still
    // slip in.
    const auto before = collector.size();
    send (blockListQuestion);
    ASSERT_TRUE (collector.waitFor (before + 1, 2000));

    ParamMessageHalf reply;
    ASSERT_TRUE (ParamCodec::parse (collector.at (before), reply));
    const auto list = PresetBlockList::fromReply (reply);
    ASSERT_TRUE (list.has_value());
    EXPECT_EQ (list->getPresetNumber(), 12u);
}

TEST_F (SimulatedUnitPortsDevice, armedDropsCountTheirOwnRequestsBesideTheTarget)
{
    // In turn: no count, a count without a function, a count that is not a number, and an unknown
    // key in place of the function.
    for (const auto* command : { "drop-to", "drop-to 2", "drop-to x fn=0", "drop-to 2 q=1" })
    {
        SCOPED_TRACE (command);
        EXPECT_TRUE (unit->applyFaultCommand (command).startsWith ("error"));
    }

    // The probe's first reply is lost, and the two replies to the version question after the first one.
    ASSERT_TRUE (unit->applyFaultCommand ("drop-to 1 fn=0").startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("fault drop-to 2 fn=8 skip=1").startsWith ("ok"));

    send (probe());
    send (versionQuestion());
    send (probe());
    send (versionQuestion());
    send (versionQuestion());
    send (versionQuestion());
    send (probe());
    settle (7);

    juce::Array<int> functions;

    for (int i = 0; i < collector.size(); ++i)
        functions.add (collector.at (i).getRawData()[5]);

    // Numbering the requests from 1, the probes are 1, 3 and 7 and the version questions 2, 4, 5
    // and 6. Probe 1 is lost, while 3 and 7 are answered. Question 2 is skipped and so answered, 4
    // and 5 are lost, and 6 is answered again. The replies to 2, 3, 6 and 7 remain: 0x08, 0x64,
    // 0x08, 0x64. One shared counter for both armed drops would give another sequence.
    EXPECT_EQ (functions, juce::Array<int> ({ 0x08, 0x64, 0x08, 0x64 }));
}
