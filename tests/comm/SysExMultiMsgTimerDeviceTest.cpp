/*
 * Drives SysExMultiMsgTimer through a MidiProcessing engine against a scripted peer on an
 * in-process port pair, and checks what goes out and in which state a transfer ends. Messages
 * travel from the sender through the engine to the peer's receive(), which records them; the
 * peer's worker thread then returns the acknowledgement the test's rule chose. The fixture builds
 * peer, engine and sender in that order and tears them down in reverse, since each relies on the
 * one before. Waiting mostly means turning the message loop. The peer's records cover a whole
 * test, not a single transfer.
 */
#include <gtest/gtest.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/SysExTransaction.h"
#include "comm/VirtualMidiPorts.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{
    constexpr uint8_t ostra = SysExCodec::modelOstra;

    // Takes the payload alone, since buildFrame() supplies the bytes around it. Payload bytes must
    // stay below 0x80, as SysEx data bytes have seven bits.
    juce::MidiMessage frame (int function, std::initializer_list<uint8_t> payload, uint8_t model = ostra)
    {
        const std::vector<uint8_t> bytes (payload);
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, bytes.data(), static_cast<int> (bytes.size()), model);
        return message;
    }

    // The function byte sits at index 5, behind F0, the three-byte manufacturer ID and the model
    // byte. A message of five bytes or fewer gives -1, which no real function byte can equal.
    int functionOf (const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > 5 ? message.getRawData()[5] : -1;
    }

    void append (juce::MemoryBlock& stream, const juce::MidiMessage& message)
    {
        stream.append (message.getRawData(), static_cast<size_t> (message.getRawDataSize()));
    }

    juce::MemoryBlock streamOf (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock stream;
        for (const auto& message : messages)
            append (stream, message);
        return stream;
    }

    // A preset dump's three kinds of message, as a stream to paste.
    const std::vector<juce::MidiMessage> threeMessages{ frame (0x77, { 1, 2 }), frame (0x78, { 3, 4, 5 }), frame (0x79, { 6 }) };

    /**
        The far end of a virtual port pair playing the unit: answers each message with a
        function-0x64 acknowledgement after a delay, with the result the test's rule gives (no
        answer when it gives none). At each arrival it notes how many messages the sender had
        queued by then, and whether the previous message was still unanswered.
    */
    class AcknowledgingPeer
    {
    public:
        /** Given the 0-based index of the message and the message: the result to answer, or none. */
        using Rule = std::function<std::optional<uint8_t> (size_t, const juce::MidiMessage&)>;

        /** A rule's answer that sends an acknowledgement cut short: the function, no result, a valid checksum. */
        static constexpr uint8_t cutShort = 0xFF;

        // The handler goes in before the worker starts. A message that arrives in between is not
        // lost: receive() leaves it in pending, and the worker checks that queue before it first
        // sleeps.
        explicit AcknowledgingPeer (const juce::String& baseName)
            : inputName (baseName + " In"), outputName (baseName + " Out"), pair (VirtualMidiPorts::publishInProcess (inputName, outputName))
        {
            pair->setMessageHandler ([this] (const juce::MidiMessage& message)
                                     { receive (message); });
            worker = std::thread ([this]
                                  { answer(); });
        }

        // The order matters: first no new message may come in, then the worker is told to quit,
        // then it is joined while pair and mutex still exist. A worker in the middle of a delay
        // finishes it and sends that answer first, so destruction can take as long as delayMs.
        // Messages still in pending are dropped unanswered.
        ~AcknowledgingPeer()
        {
            pair->setMessageHandler (nullptr);

            {
                const std::lock_guard<std::mutex> lock (mutex);
                quitting = true;
            }

            wake.notify_all();
            worker.join();
        }

        // Rule and delay change together under the lock, so the worker cannot pair a new rule with
        // an old delay. A message the worker has already taken from pending keeps the result and
        // delay it was given. Leaving out the delay resets it to 0.
        void setRule (Rule newRule, int newDelayMs = 0)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            rule = std::move (newRule);
            delayMs = newDelayMs;
        }

        // The pointer is borrowed and read at each arrival, so it must be set back to null before
        // the sender is destroyed. Because receive() uses it under the same lock, no arrival can
        // still be using the old sender once this returns.
        void watchSender (const SysExMultiMsgTimer* newSender)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            sender = newSender;
        }

        // Returns a copy taken under the lock, so the caller can go through it while further
        // messages arrive.
        std::vector<juce::MidiMessage> getRequests() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return requests;
        }

        size_t getNumRequests() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return requests.size();
        }

        /** For each message received: the sender's count of queued messages at that moment. */
        std::vector<uint32_t> getSentCountsAtArrival() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return sentCountsAtArrival;
        }

        // Stays true once any message has arrived while an earlier one was waiting for its answer;
        // nothing resets it within a test.
        bool sawOverlap() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return overlap;
        }

        // Must stay declared ahead of pair: members are initialised in declaration order, and the
        // constructor publishes the pair under these two names.
        const juce::String inputName, outputName;

    private:
        // Only records and queues; the rule, the delay and the answer are left to the worker, so
        // the thread that delivers the message is not held up by a slow rule or delay.
        void receive (const juce::MidiMessage& message)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                overlap = overlap || awaitingAnswer;
                awaitingAnswer = true;
                requests.push_back (message);
                // Read at the moment of arrival, because this is what shows queueing ahead: a
                // sender that waits for its answers has counted 1, 2, 3 at the three arrivals,
                // while one that queued all three at once could show 3 at the first.
                sentCountsAtArrival.push_back (sender != nullptr ? sender->getSentCount() : 0);
                // The index counts from the peer's creation, not from the start of a transfer. In
                // a test with several transfers a rule has to add the number of requests received
                // before.
                pending.emplace_back (requests.size() - 1, message);
            }

            wake.notify_all();
        }

        // Worker loop: takes one message at a time in order of arrival, asks the rule, waits out
        // the delay and sends the answer. The lock is held except during the delay and the send.
        void answer()
        {
            std::unique_lock<std::mutex> lock (mutex);

            for (;;)
            {
                wake.wait (lock, [this]
                           { return quitting || ! pending.empty(); });
                // Tested before pending, so quitting wins over messages that are still queued.
                if (quitting)
                    return;

                // Binds to a copy of the front entry, so index and message stay valid after
                // pop_front().
                const auto [index, message] = pending.front();
                pending.pop_front();
                // Runs with the mutex held, so a rule must not call back into the peer's locking
                // methods. With no rule set, the answer is 0, an acceptance.
                const auto result = rule ? rule (index, message) : std::optional<uint8_t> (0);
                const auto delay = delayMs;
                // Sleeping with the lock held would block receive(), and a message sent too early
                // could then not be noticed as an overlap.
                lock.unlock();

                if (delay > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (delay));

                lock.lock();

                // Unanswered messages stay unanswered; the next one is no overlap, as the sender
                // only sends it after the time-out.
                awaitingAnswer = false;

                if (result.has_value())
                {
                    // By now awaitingAnswer is already false. If it were cleared after the send, a
                    // next message prompted by this very answer could arrive first and be counted
                    // as an overlap. The lock is free during the send because that next message
                    // needs it in receive().
                    lock.unlock();
                    const auto function = static_cast<uint8_t> (functionOf (message));
                    const auto model = message.getRawData()[4];
                    pair->sendToHost (*result == cutShort ? frame (SysExCodec::functionAck, { function }, model)
                                                          : frame (SysExCodec::functionAck, { function, *result }, model));
                    lock.lock();
                }
            }
        }

        std::unique_ptr<VirtualPortPair> pair;

        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::pair<size_t, juce::MidiMessage>> pending;
        std::vector<juce::MidiMessage> requests;
        std::vector<uint32_t> sentCountsAtArrival;
        const SysExMultiMsgTimer* sender = nullptr;
        Rule rule;
        int delayMs = 0;
        // True from a message's arrival until its delay has run out, whether or not an answer
        // follows.
        bool awaitingAnswer = false;
        bool overlap = false;
        bool quitting = false;
        std::thread worker;
    };

    // The usual rule: result 0, which the sender treats as acceptance.
    std::optional<uint8_t> acceptAll (size_t, const juce::MidiMessage&)
    {
        return uint8_t (0);
    }

    class SysExMultiMsgTimerDeviceTest : public testing::Test
    {
    protected:
        // The peer comes first because the engine opens the ports it publishes, and the sender
        // comes last because it takes the engine's pointer. If opening the ports fails, the test
        // body is skipped but TearDown() still runs.
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            peer = std::make_unique<AcknowledgingPeer> ("Sender Test " + juce::String (++pairNumber));
            peer->setRule (acceptAll);
            engine = std::make_unique<MidiProcessing>();
            ASSERT_TRUE (engine->openPorts (peer->inputName, peer->outputName, true));

            sender = std::make_unique<SysExMultiMsgTimer> (engine.get());
            peer->watchSender (sender.get());
        }

        // Reverse of SetUp(). The peer forgets the sender before the sender goes, the sender goes
        // before the engine it points to, and the engine goes while the peer's ports still exist.
        void TearDown() override
        {
            if (peer != nullptr)
                peer->watchSender (nullptr);

            sender.reset();
            engine.reset();
            peer.reset();
        }

        // Loads the stream before starting, as both calls are refused during a transfer. A failed
        // ASSERT here returns from this helper only; the test itself carries on and meets the
        // failure in its next checks.
        void send (const juce::MemoryBlock& stream, uint32_t intervalMs = 1, uint8_t model = ostra)
        {
            ASSERT_TRUE (sender->setData (stream.getData(), stream.getSize(), model));
            ASSERT_TRUE (sender->start (intervalMs));
        }

        // Turns the message loop rather than blocking, so that timer callbacks can run. Returns
        // false if the sender is still busy when the time is up.
        bool waitUntilFinished (int timeoutMs = 30000)
        {
            return runMessageLoopUntil ([this]
                                        { return ! sender->isBusy(); },
                                        timeoutMs);
        }

        /**
            The requests the peer received before a marker that goes through the engine after
            whatever the sender had queued: the engine sends in order, so nothing queued before it is
            still to come. A message the sender's timer was due to send has been sent by then too.
        */
        std::vector<juce::MidiMessage> requestsBeforeAMarker()
        {
            EXPECT_TRUE (drainMessageQueue());

            auto marker = std::make_unique<SysExTransaction> (500);
            // The search below takes the first match in the peer's full record, so a marker must
            // differ from those sent earlier in the test. The counter is masked to keep the byte a
            // valid 7-bit data byte, which gives 128 different markers.
            marker->request = frame (0x77, { 0x55, (uint8_t) (++markersSent & 0x7F) }); // each one its own
            engine->queueTransaction (marker.get());

            std::vector<juce::MidiMessage> requests;
            size_t markerAt = 0;
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              {
                                                  requests = peer->getRequests();

                                                  for (markerAt = 0; markerAt < requests.size(); ++markerAt)
                                                      if (requests[markerAt].getRawDataSize() == marker->request.getRawDataSize()
                                                          && std::memcmp (requests[markerAt].getRawData(), marker->request.getRawData(),
                                                                          (size_t) marker->request.getRawDataSize()) == 0)
                                                          return true;

                                                  return false; },
                                              30000));

            // Deleted only once the engine has let go of it.
            if (! runMessageLoopUntil ([&marker]
                                       { return marker->getStatus() != SysExTransaction::pending; },
                                       30000))
                static_cast<void> (marker.release());

            // Cuts off the marker and whatever follows it. Markers from earlier calls in the same
            // test remain in the result, so callers subtract a count taken before their transfer.
            // If the marker was not found, markerAt equals the size and nothing is cut.
            requests.resize (markerAt);
            return requests;
        }

        // The limit with min() matters because resize() with a larger count would pad the list
        // with default messages.
        static std::vector<juce::MidiMessage> onlyThe (std::vector<juce::MidiMessage> messages, size_t count)
        {
            messages.resize (std::min (count, messages.size()));
            return messages;
        }

        int markersSent = 0;
        // Shared by the tests of one process, so each fixture publishes its ports under a new
        // name, such as "Sender Test 1 In" and then "Sender Test 2 In".
        static inline int pairNumber = 0;
        std::unique_ptr<AcknowledgingPeer> peer;
        std::unique_ptr<MidiProcessing> engine;
        std::unique_ptr<SysExMultiMsgTimer> sender;
    };

    // The sizes are compared first, so memcmp() cannot read past the shorter message.
    bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.getRawDataSize() == b.getRawDataSize() && std::memcmp (a.getRawData(), b.getRawData(), static_cast<size_t> (a.getRawDataSize())) == 0;
    }

    // The size check has to be fatal, as the loop indexes both lists by the actual size.
    void expectRequests (const std::vector<juce::MidiMessage>& actual, const std::vector<juce::MidiMessage>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE (sameBytes (actual[i], expected[i])) << "message " << i;
    }
} // namespace

TEST_F (SysExMultiMsgTimerDeviceTest, threeAcknowledgedMessagesGoOutOneAtATimeAndTheTransferEndsDone)
{
    // A slow unit: a sender that did not wait for each answer would queue ahead of it.
    peer->setRule (acceptAll, 40);
    // With 40 ms for each answer the transfer is sure to be under way when the checks right after
    // this line read its state.
    send (streamOf (threeMessages));

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::running);
    EXPECT_EQ (sender->getTotalMessages(), 3u);
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    EXPECT_DOUBLE_EQ (sender->getProgress(), 0.999);
    EXPECT_EQ (sender->getSentCount(), 3u);
    EXPECT_EQ (sender->getErrorCode(), 0u);
    expectRequests (peer->getRequests(), threeMessages);
    EXPECT_EQ (peer->getSentCountsAtArrival(), (std::vector<uint32_t>{ 1, 2, 3 }));
    EXPECT_FALSE (peer->sawOverlap());
}

// Only the message at index 1 is refused, with result 5. The first was accepted, so the sent count
// ends at 2, and the marker shows that the third did not go out afterwards either.
TEST_F (SysExMultiMsgTimerDeviceTest, aRefusalOfTheSecondMessageStopsTheTransferWithTheUnitsResult)
{
    peer->setRule ([] (size_t index, const juce::MidiMessage&)
                   { return std::optional<uint8_t> (index == 1 ? 5 : 0); });
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::deviceError);
    EXPECT_EQ (sender->getErrorCode(), 5u);

    expectRequests (requestsBeforeAMarker(), onlyThe (threeMessages, 2));
    EXPECT_EQ (sender->getSentCount(), 2u);
    EXPECT_LT (sender->getProgress(), 0.999);
}

// Message 0x78 at index 1 gets no answer. The first message is answered at once, so nearly all of
// the measured time is the wait for the second, and the third must not be sent.
TEST_F (SysExMultiMsgTimerDeviceTest, anUnansweredMessageTimesOutAfterItsFunctionsTimeOut)
{
    peer->setRule ([] (size_t index, const juce::MidiMessage&)
                   { return index == 1 ? std::nullopt : std::optional<uint8_t> (0); });

    // The default would wait ten seconds; the table gives the silent message's function 200 ms.
    sender->setDefaultTimeoutMs (10000);
    sender->setTimeoutForFunction (0x78, 200);

    const auto started = juce::Time::getMillisecondCounter();
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished (30000));

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::timedOut);
    // The unsigned subtraction stays right even if the millisecond counter wraps during the
    // transfer.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 200u);
    EXPECT_EQ (peer->getNumRequests(), 2u);
}

TEST_F (SysExMultiMsgTimerDeviceTest, streamsThatHoldNoSendableMessageEndInsteadOfWaitingForEver)
{
    const uint8_t bareHeader[] = { 0xF0, 0x00, 0x01, 0x74, ostra };
    const uint8_t trailingBytes[] = { 0x0D, 0x0A };
    const auto otherModels = frame (0x79, { 2 }, 0x10);

    struct Case
    {
        const char* name;
        juce::MemoryBlock stream;
        uint32_t expectedState;
        size_t expectedRequests;
    };

    // Puts two good messages ahead of the tail, so these cases show that what can be sent goes out
    // before the tail is judged.
    auto withTail = [] (const void* tail, size_t size)
    {
        auto stream = streamOf (onlyThe (threeMessages, 2));
        stream.append (tail, size);
        return stream;
    };

    const Case cases[] = {
        { "a dump of another model", streamOf ({ frame (0x77, { 1 }, 0x10), frame (0x79, { 2 }, 0x10) }), SysExMultiMsgTimer::unsendableData, 0 },
        { "no data at all", {}, SysExMultiMsgTimer::unsendableData, 0 },
        { "a bare header alone", juce::MemoryBlock (bareHeader, sizeof (bareHeader)), SysExMultiMsgTimer::unsendableData, 0 },
        { "messages ending in a bare header", withTail (bareHeader, sizeof (bareHeader)), SysExMultiMsgTimer::unsendableData, 2 },
        { "messages ending in another model's message", withTail (otherModels.getRawData(), static_cast<size_t> (otherModels.getRawDataSize())), SysExMultiMsgTimer::unsendableData, 2 },
        { "messages ending in stray bytes", withTail (trailingBytes, sizeof (trailingBytes)), SysExMultiMsgTimer::done, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one peer and one sender, so each counts from here. It also means that a
        // transfer ended by unsendable data must leave the sender ready for the next setData().
        const auto before = peer->getNumRequests();

        send (c.stream);
        ASSERT_TRUE (waitUntilFinished());
        EXPECT_EQ (sender->getState(), c.expectedState);
        EXPECT_EQ (peer->getNumRequests() - before, c.expectedRequests);
    }
}

// The restart calls no setData(): the sender keeps its stream after a cancelled transfer, and
// start() begins again at the first message, as the peer ends up with all three.
TEST_F (SysExMultiMsgTimerDeviceTest, aMessageCancelledByAPauseStopsTheTransferAndAResumedOneRunsToTheEnd)
{
    engine->setCommPaused (true);
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::stopped);
    EXPECT_EQ (peer->getNumRequests(), 0u);

    engine->setCommPaused (false);
    ASSERT_TRUE (sender->start (1));
    ASSERT_TRUE (waitUntilFinished());
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    expectRequests (peer->getRequests(), threeMessages);
}

// The ports are closed before the transfer starts; start() still succeeds, and the closed output
// shows only in the final state.
TEST_F (SysExMultiMsgTimerDeviceTest, aClosedOutputEndsTheTransfer)
{
    engine->closePorts();
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished());
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::outputClosed);
    EXPECT_EQ (peer->getNumRequests(), 0u);
}

// The peer stays silent throughout, so a sender that waited for answers would time out. Being done
// here means only that the messages were handed over, so the test then waits for the third to
// arrive before it compares them.
TEST_F (SysExMultiMsgTimerDeviceTest, messagesThatExpectNoReplyGoOutOnePerTick)
{
    peer->setRule ([] (size_t, const juce::MidiMessage&)
                   { return std::optional<uint8_t>(); });
    sender->setNoReplyExpected (true);
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished (30000));

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return peer->getNumRequests() == 3; },
                                      30000));
    expectRequests (peer->getRequests(), threeMessages);
}

// The lead counts like a stream message: four sent, and the arrival counts 1 to 4 show it was
// answered before the stream began. The second run adds the three stream messages alone, which
// makes 4 + 3 = 7 requests.
TEST_F (SysExMultiMsgTimerDeviceTest, theLeadMessageGoesFirstAndIsAnsweredBeforeTheStream)
{
    const auto lead = frame (0x42, { 7 });
    sender->setMessage (&lead, 1, 50);
    peer->setRule (acceptAll, 20);
    send (streamOf (threeMessages));
    ASSERT_TRUE (waitUntilFinished());

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    EXPECT_EQ (sender->getSentCount(), 4u);
    expectRequests (peer->getRequests(), { lead, threeMessages[0], threeMessages[1], threeMessages[2] });
    EXPECT_EQ (peer->getSentCountsAtArrival(), (std::vector<uint32_t>{ 1, 2, 3, 4 }));

    // Removing it leaves only the stream.
    sender->setMessage (nullptr, 0, 0);
    ASSERT_TRUE (sender->start (1));
    ASSERT_TRUE (waitUntilFinished());
    EXPECT_EQ (peer->getNumRequests(), 7u);
}

// The 30 ms answers keep the first transfer busy while start() and setData() are refused. A period
// of 2000 does not make start() fail, it merely leaves the 20 ms in place, whereas 0 is taken as
// given. Three transfers of three messages make the final 9.
TEST_F (SysExMultiMsgTimerDeviceTest, startKeepsTheIntervalForTooLongAPeriodAndRefusesWhileBusy)
{
    peer->setRule (acceptAll, 30);
    const auto stream = streamOf (threeMessages);

    send (stream, 20);
    EXPECT_EQ (sender->getIntervalMs(), 20u);
    EXPECT_FALSE (sender->start (1));
    EXPECT_FALSE (sender->setData (stream.getData(), stream.getSize(), ostra));
    ASSERT_TRUE (waitUntilFinished());

    ASSERT_TRUE (sender->start (2000));
    EXPECT_EQ (sender->getIntervalMs(), 20u);
    ASSERT_TRUE (waitUntilFinished());

    ASSERT_TRUE (sender->start (0));
    EXPECT_EQ (sender->getIntervalMs(), 0u);
    ASSERT_TRUE (waitUntilFinished());
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    EXPECT_EQ (peer->getNumRequests(), 9u);
}

// A 300 ms answer leaves time to stop, restart and destroy the sender before the first message is
// acknowledged.
TEST_F (SysExMultiMsgTimerDeviceTest, stoppingRestartingAndDestroyingWhileAMessageIsInFlightLeavesTheEngineSound)
{
    peer->setRule (acceptAll, 300);
    send (streamOf (threeMessages));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return peer->getNumRequests() == 1; },
                                      30000));

    sender->stop();
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::stopped);
    sender->stop();
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::stopped);

    // The engine still holds the first message: starting again must not delete it under it.
    ASSERT_TRUE (sender->start (1));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return sender->getSentCount() >= 1; },
                                      30000));

    // Nor may destroying the sender while its new message waits behind the old one.
    peer->watchSender (nullptr);
    sender.reset();

    // The engine carries on with everyone else's requests.
    SysExTransaction other (3000);
    other.request = frame (0x77, { 9 });
    engine->queueTransaction (&other);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return other.getStatus() != 0; },
                                      30000));
    EXPECT_EQ (other.getStatus(), SysExTransaction::complete);
}

// Needs no fixture, as there are no ports. setData() and start() accept the work, and the missing
// engine shows once the message loop has turned.
TEST (SysExMultiMsgTimer, withoutAnEngineATransferEndsAsIfTheOutputWereClosed)
{
    SysExMultiMsgTimer sender (nullptr);
    const auto stream = streamOf (threeMessages);

    ASSERT_TRUE (sender.setData (stream.getData(), stream.getSize(), ostra));
    ASSERT_TRUE (sender.start (1));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! sender.isBusy(); },
                                      30000));
    EXPECT_EQ (sender.getState(), SysExMultiMsgTimer::outputClosed);
}

TEST_F (SysExMultiMsgTimerDeviceTest, aQuickStreamGoesOutAsEachMessageIsAcceptedWithoutTheMessageThread)
{
    // A preset's worth of messages; the message loop never turns while they go.
    std::vector<juce::MidiMessage> messages{ frame (0x77, { 1, 2 }) };

    for (uint8_t i = 0; i < 10; ++i)
        messages.push_back (frame (0x78, { i, 3, 4 }));

    messages.push_back (frame (0x79, { 6 }));
    send (streamOf (messages), SysExMultiMsgTimer::quickestIntervalMs);

    ASSERT_TRUE (sender->waitWhileBusy (10000));
    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::done);
    EXPECT_DOUBLE_EQ (sender->getProgress(), 0.999);
    expectRequests (peer->getRequests(), messages);

    // Twelve messages, 1 + 10 + 1, so the arrival counts must run from 1 to 12 with no jump.
    std::vector<uint32_t> counts;

    for (uint32_t i = 1; i <= messages.size(); ++i)
        counts.push_back (i);

    EXPECT_EQ (peer->getSentCountsAtArrival(), counts);
    EXPECT_FALSE (peer->sawOverlap());
}

// Runs four kinds of answer at three intervals, with the same outcome expected at each pace. A
// cut-short acknowledgement must count as no answer at all and end in a time-out, not as an
// acceptance.
TEST_F (SysExMultiMsgTimerDeviceTest, everyAcceptanceCheckHoldsAtTheQuickestAndAtAChosenPace)
{
    struct Case
    {
        const char* name;
        std::optional<uint8_t> secondAnswer;
        uint32_t expectedState;
        size_t expectedRequests;
    };

    const Case cases[] = {
        { "accepted", uint8_t (0), SysExMultiMsgTimer::done, 3 },
        { "refused", uint8_t (5), SysExMultiMsgTimer::deviceError, 2 },
        { "an acknowledgement cut short", AcknowledgingPeer::cutShort, SysExMultiMsgTimer::timedOut, 2 },
        { "no answer", std::nullopt, SysExMultiMsgTimer::timedOut, 2 },
    };

    sender->setTimeoutForFunction (0x78, 200);

    for (const uint32_t interval : { 0u, 1u, 20u })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (interval) + " ms");
            const auto before = peer->getNumRequests();
            const auto answer = c.secondAnswer;
            // The second message of a transfer has index before + 1. In the first case before is 0
            // and index 1 gets the answer; three messages and a marker later it is 4, so index 5
            // is refused. Both values are captured by copy because the rule runs on the peer's
            // thread and stays in place until the next setRule().
            peer->setRule ([before, answer] (size_t index, const juce::MidiMessage&)
                           { return index == before + 1 ? answer : std::optional<uint8_t> (0); });

            send (streamOf (threeMessages), interval);
            ASSERT_TRUE (waitUntilFinished());
            EXPECT_EQ (sender->getState(), c.expectedState);
            EXPECT_EQ (sender->getErrorCode(), c.expectedState == SysExMultiMsgTimer::deviceError ? 5u : 0u);

            // Whatever comes late, nothing more of the stream goes out after it ended.
            EXPECT_EQ (requestsBeforeAMarker().size() - before, c.expectedRequests);
            EXPECT_FALSE (peer->sawOverlap());
        }
    }
}

// Forty messages at 20 ms each take about 800 ms, so a stop after the third arrival falls well
// inside the stream.
TEST_F (SysExMultiMsgTimerDeviceTest, onceStopReturnsNoFurtherMessageOfAQuickStreamGoesOut)
{
    peer->setRule (acceptAll, 20);
    juce::MemoryBlock stream;

    for (uint8_t i = 0; i < 40; ++i)
        append (stream, frame (0x78, { i }));

    send (stream, SysExMultiMsgTimer::quickestIntervalMs);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return peer->getNumRequests() >= 3; },
                                      30000));

    // From another thread, as a job asked to exit stops its upload.
    std::thread stopper ([this] { sender->stop(); });
    stopper.join();
    const auto sentWhenStopped = sender->getSentCount();

    EXPECT_EQ (sender->getState(), SysExMultiMsgTimer::stopped);
    EXPECT_TRUE (sender->waitWhileBusy (0));
    const auto requests = requestsBeforeAMarker();
    EXPECT_EQ (sender->getSentCount(), sentWhenStopped);
    // Every message counted as sent must have reached the peer, including one in flight when
    // stop() was called, and none beyond that count.
    EXPECT_EQ (requests.size(), (size_t) sentWhenStopped);
    EXPECT_LT (sentWhenStopped, 40u);
}
