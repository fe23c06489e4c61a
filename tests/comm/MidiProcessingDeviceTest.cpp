/*
 * Drives a running MidiProcessing engine over an in-process virtual port pair and checks in what
 * order SysEx requests go out, which replies are credited to them and how they end. The fixture
 * gives each test a fresh engine and a fresh peer, whose worker thread answers in place of the
 * unit. Typically a test opens the ports, starts the engine, queues raw pointers to transactions
 * it owns and waits until their status is no longer 0, since the engine may hold them until then.
 * It then compares statuses and stored replies with the requests the peer recorded.
 */
#include <gtest/gtest.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/VirtualMidiPorts.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    constexpr uint8_t ostra = SysExCodec::modelOstra;

    // The payload begins at byte 6 of the finished frame, right behind the function number at byte
    // 5; requestIdOf() and functionOf() rely on those positions. The list is copied into a vector
    // because buildFrame takes a pointer and a length, and an empty list is passed as length 0.
    juce::MidiMessage frame (int function, std::initializer_list<uint8_t> payload)
    {
        const std::vector<uint8_t> bytes (payload);
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, bytes.data(), static_cast<int> (bytes.size()), ostra);
        return message;
    }

    /** A function-0x01 message carrying a request id, as the unit echoes it in its answer. */
    juce::MidiMessage parameterMessage (int requestId)
    {
        // The id travels as two seven-bit halves, low half first, because a SysEx data byte must
        // stay below 0x80: 1000 becomes 104 and 7. Ids from 16384 upwards would lose their high
        // bits, so the tests stay below that.
        return frame (0x01, { static_cast<uint8_t> (requestId & 0x7F), static_cast<uint8_t> ((requestId >> 7) & 0x7F), 0, 0 });
    }

    // Joins the halves again: 104 and 7 give 104 + 7 * 128 = 1000. The function number is not
    // checked, so a message of another function yields whatever its bytes 6 and 7 hold. A message
    // shorter than nine bytes gives -1, which no real id can equal.
    int requestIdOf (const juce::MidiMessage& message)
    {
        const auto* bytes = message.getRawData();
        return message.getRawDataSize() >= 9 ? (bytes[6] & 0x7F) | ((bytes[7] & 0x7F) << 7) : -1;
    }

    int functionOf (const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > 5 ? message.getRawData()[5] : -1;
    }

    // The caller keeps ownership, while queueTransaction() is handed only the raw pointer. The
    // object must therefore stay alive until its status is final. Options such as the expected
    // count, background or transfer are set on the result before it is queued.
    std::unique_ptr<SysExTransaction> makeTransaction (const juce::MidiMessage& request, uint32_t timeoutMs = 3000)
    {
        auto transaction = std::make_unique<SysExTransaction> (timeoutMs);
        transaction->request = request;
        return transaction;
    }

    // Status 0 means the engine has not let go of the transaction yet; any other value is final,
    // whether good or bad, so callers still have to check which one it is. The long default is
    // only patience for a slow machine, not a speed requirement.
    bool waitUntilFinal (const SysExTransaction& transaction, int timeoutMs = 60000)
    {
        return runMessageLoopUntil ([&] { return transaction.getStatus() != 0; }, timeoutMs);
    }

    /**
        The far end of a virtual port pair playing the unit: it answers each request, after a delay
        and with gaps between the parts, with what the test's responder returns. It notes every
        request and whether one arrived before the previous one was answered.
    */
    class AnsweringPeer
    {
    public:
        using Responder = std::function<std::vector<juce::MidiMessage> (const juce::MidiMessage&)>;

        // The names are declared before the pair, so they are already initialised when the pair is
        // published with them. The thread starts in the body, after every member exists, because
        // answerRequests() uses the mutex, the queue and the pair at once.
        explicit AnsweringPeer (const juce::String& baseName)
            : inputName (baseName + " In"), outputName (baseName + " Out"),
              pair (VirtualMidiPorts::publishInProcess (inputName, outputName))
        {
            pair->setMessageHandler ([this] (const juce::MidiMessage& message) { receive (message); });
            worker = std::thread ([this] { answerRequests(); });
        }

        // The handler captures this, so it is detached before anything else is taken down. The
        // worker is then joined before the members go, as it uses them and a std::thread must not
        // be destroyed while joinable. Requests still pending are dropped, but replies already
        // being sent are finished first, so the join can last as long as their delays.
        ~AnsweringPeer()
        {
            pair->setMessageHandler (nullptr);

            {
                // Set under the mutex so that the worker cannot test its wait condition just
                // before the change and then sleep through the notification.
                const std::lock_guard<std::mutex> lock (mutex);
                quitting = true;
            }

            wake.notify_all();
            worker.join();
        }

        // Takes effect with the next request the worker takes; one already being answered keeps
        // the replies, delay and gap it started with. A null responder leaves requests unanswered.
        // The delay comes before the first part, the gap before each later one.
        void setResponder (Responder newResponder, int newDelayMs = 0, int newGapMs = 0)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            responder = std::move (newResponder);
            delayMs = newDelayMs;
            gapMs = newGapMs;
        }

        // Returns a copy, because the port's callback may append to the list while the test is
        // reading it.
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

        // Atomic because it is read here without the mutex. It is never cleared, so one overlap
        // marks the peer for the rest of its life.
        bool sawOverlap() const { return overlap; }

        /** True once every request received has been taken by the worker and answered (or left unanswered). */
        bool hasHandledEveryRequest() const
        {
            // Both conditions are needed: a request the worker has taken is no longer pending but
            // still counts as unanswered. Since the count drops just before the last part is sent,
            // true does not mean that part has reached the engine.
            const std::lock_guard<std::mutex> lock (mutex);
            return pending.empty() && unanswered == 0;
        }

        VirtualPortPair& getPair() { return *pair; }

        const juce::String inputName, outputName;

    private:
        // Runs on whichever thread delivers the message and only records it, leaving the answer to
        // the worker. An overlap is a request arriving while the count is still above 0, so the
        // check has to come before the increment.
        void receive (const juce::MidiMessage& message)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (unanswered > 0)
                    overlap = true;

                ++unanswered;
                requests.push_back (message);
                pending.push_back (message);
            }

            wake.notify_all();
        }

        // Handles one request at a time, in order of arrival. The mutex is held while waiting,
        // taking a request and calling the responder, and released while sleeping and sending.
        void answerRequests()
        {
            std::unique_lock<std::mutex> lock (mutex);

            for (;;)
            {
                // The predicate guards against spurious wake-ups and also catches a request that
                // arrived while the worker was busy sending and not waiting.
                wake.wait (lock, [this] { return quitting || ! pending.empty(); });
                if (quitting)
                    return;

                const auto request = pending.front();
                pending.pop_front();
                // The responder runs with the mutex held, so it must not call back into this
                // peer's locking methods: the mutex is not recursive.
                const auto replies = responder ? responder (request) : std::vector<juce::MidiMessage>();
                const auto delay = delayMs, gap = gapMs;

                // Counted as answered before the last part goes out: the engine may send the next
                // request as soon as that part arrives.
                if (replies.empty())
                    --unanswered;

                // Released before the sleeps so that receive() can record a request at the moment
                // it arrives. Otherwise an early request would be held up until the answer was
                // over, and the overlap it should reveal would go unseen.
                lock.unlock();

                if (delay > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (delay));

                for (size_t i = 0; i < replies.size(); ++i)
                {
                    if (i > 0 && gap > 0)
                        std::this_thread::sleep_for (std::chrono::milliseconds (gap));

                    if (i + 1 == replies.size())
                    {
                        const std::lock_guard<std::mutex> countLock (mutex);
                        --unanswered;
                    }

                    // Sent without the mutex, because the engine may react with its next request
                    // before this call returns, and receive() needs the mutex to note it.
                    pair->sendToHost (replies[i]);
                }

                lock.lock();
            }
        }

        std::unique_ptr<VirtualPortPair> pair;

        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<juce::MidiMessage> pending;
        std::vector<juce::MidiMessage> requests;
        Responder responder;
        int delayMs = 0, gapMs = 0;
        // Requests received but not yet counted as answered, whether still pending or in the
        // worker's hands. Guarded by the mutex, as are the queue, the request list, the responder
        // and its timings.
        int unanswered = 0;
        bool quitting = false;
        std::atomic<bool> overlap { false };
        std::thread worker;
    };

    /** Answers a function-0x01 request with the same request id, and a function-0x08 request with a version. */
    std::vector<juce::MidiMessage> echoParameterAndVersion (const juce::MidiMessage& request)
    {
        if (functionOf (request) == 0x01)
            return { parameterMessage (requestIdOf (request)) };

        if (functionOf (request) == 0x08)
            return { frame (0x08, { 9, 3, 0, 0, 0 }) };

        // An empty list makes the peer count the request as dealt with and send nothing.
        return {};
    }

    const auto versionRequest = frame (0x08, {});

    class MidiProcessingDeviceTest : public testing::Test
    {
    protected:
        // System ports are switched off before the engine is created, so that it only meets the
        // virtual pair. The peer is published first as well, which means its ports already exist
        // when the engine starts looking for them.
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            peer = std::make_unique<AnsweringPeer> ("Engine Test " + juce::String (++pairNumber));
            peer->setResponder (echoParameterAndVersion);
            engine = std::make_unique<MidiProcessing>();
        }

        // The engine goes first, so it is no longer using the ports when the peer withdraws them
        // and joins its worker.
        void TearDown() override
        {
            engine.reset();
            peer.reset();
        }

        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // recorded as failed. It returns void because the ASSERT macros require that.
        void openAndStart()
        {
            ASSERT_TRUE (engine->openPorts (peer->inputName, peer->outputName, true));
            ASSERT_TRUE (engine->isConnected());
        }

        // Static because Google Test builds a new fixture object for each test. Counting on gives
        // each pair its own name, \"Engine Test 1 In\" and then \"Engine Test 2 In\", so no test
        // can open a port left from an earlier one.
        static inline int pairNumber = 0;
        std::unique_ptr<AnsweringPeer> peer;
        std::unique_ptr<MidiProcessing> engine;
    };
}

TEST_F (MidiProcessingDeviceTest, queuedTransactionsAreSentInQueueOrderEachAfterThePreviousFinished)
{
    openAndStart();
    // The 30 ms delay opens a window in which a request sent too early would reach the peer before
    // the previous answer and be recorded as an overlap.
    peer->setResponder (echoParameterAndVersion, 30);

    std::vector<std::unique_ptr<SysExTransaction>> transactions;
    for (int id : { 101, 102, 103 })
        transactions.push_back (makeTransaction (parameterMessage (id)));

    for (auto& t : transactions)
        engine->queueTransaction (t.get());

    for (auto& t : transactions)
        ASSERT_TRUE (waitUntilFinal (*t));

    const auto requests = peer->getRequests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_FALSE (peer->sawOverlap());

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (requestIdOf (requests[i]), 101 + static_cast<int> (i));
        EXPECT_EQ (transactions[i]->getStatus(), SysExTransaction::complete);

        juce::MidiMessage reply;
        ASSERT_TRUE (transactions[i]->getResponse (reply, 0));
        EXPECT_EQ (requestIdOf (reply), 101 + static_cast<int> (i));
    }
}

TEST_F (MidiProcessingDeviceTest, aMultiPartReplyCompletesAtTheCountItsHeaderAnnouncesAndLatePartsAreNotStored)
{
    openAndStart();

    // A list header announcing 256 values: header, one data message and the closing message.
    peer->setResponder ([] (const juce::MidiMessage&)
                        { return std::vector<juce::MidiMessage> { frame (0x74, { 0, 0, 0, 2 }),
                                                                  frame (0x75, { 1, 2, 3 }),
                                                                  frame (0x76, { 4 }),
                                                                  frame (0x76, { 5 }) }; });

    auto t = makeTransaction (frame (0x1F, { 1, 0 }));
    engine->queueTransaction (t.get());
    ASSERT_TRUE (waitUntilFinal (*t));

    EXPECT_EQ (t->getStatus(), SysExTransaction::complete);
    // The test never sets this count; it is taken from the first reply. The fourth part has the
    // same function number as the third, so only the count of 3 keeps it out.
    EXPECT_EQ (t->getExpectedCount(), 3u);

    runMessageLoopFor (50); // the stray fourth part arrives after completion
    EXPECT_EQ (t->getNumResponses(), 3);
}

TEST_F (MidiProcessingDeviceTest, eachPartialReplyMovesTheTimeOutClock)
{
    openAndStart();

    // Thirty parts 100 ms apart take at least 3 s, more than the 2 s time-out, yet no gap comes
    // near it: a loaded machine only makes the whole longer, and would have to stretch one gap
    // twentyfold to reach the time-out.
    constexpr int parts = 30;
    // The whole answer takes 100 ms of delay plus 29 gaps of 100 ms, 3000 ms in all. If the clock
    // ran only from the sending, the transaction would end at 2000 ms with about twenty parts.
    peer->setResponder ([] (const juce::MidiMessage&)
                        { return std::vector<juce::MidiMessage> (parts, frame (0x08, { 1 })); },
                        100, 100);

    auto t = makeTransaction (versionRequest, 2000);
    // Set before queueing, since these replies carry no header that would announce how many are to
    // come.
    t->setExpectedCount (parts);
    engine->queueTransaction (t.get());

    ASSERT_TRUE (waitUntilFinal (*t, 60000));
    EXPECT_EQ (t->getStatus(), SysExTransaction::complete);
    EXPECT_EQ (t->getNumResponses(), parts);
}

TEST_F (MidiProcessingDeviceTest, anUnansweredTransactionTimesOutAfterItsTimeOut)
{
    openAndStart();
    peer->setResponder (nullptr);

    // Never before its time-out by its own clock; how soon after it is measured in ostra-benchmarks.
    auto t = makeTransaction (versionRequest, 150);
    engine->queueTransaction (t.get());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return t->getStatus() != 0; }, 60000));
    EXPECT_EQ (t->getStatus(), SysExTransaction::timedOut);
    EXPECT_TRUE (t->hasTimedOut (juce::Time::getMillisecondCounter()));
}

TEST_F (MidiProcessingDeviceTest, aTransactionItsRequestersThreadSendsAtOnceStillTimesOutAfterItsTimeOut)
{
    openAndStart();
    peer->setResponder (nullptr);

    // Queued from a job's thread with nothing in flight, it is sent by that thread while the engine
    // sleeps towards a later deadline of its own; its time-out still ends it on time.
    auto t = makeTransaction (versionRequest, 150);
    uint32_t queuedAt = 0, releasedAt = 0;

    // The clock is read before queueing, so the measured span can only be longer than the engine's
    // own and the lower bound of 150 ms holds. Unsigned subtraction keeps the span right even if
    // the millisecond counter wraps in between.
    std::thread requester ([&]
                           {
                               queuedAt = juce::Time::getMillisecondCounter();
                               engine->queueTransaction (t.get());

                               while (t->getStatus() == 0 && juce::Time::getMillisecondCounter() - queuedAt < 60000)
                                   t->waitForRelease (100);

                               releasedAt = juce::Time::getMillisecondCounter();
                           });
    // The message thread is blocked here until the transaction ends, so the time-out must work
    // without the message loop. The join also makes the two clock readings visible to this thread.
    requester.join();

    EXPECT_EQ (t->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (peer->getRequests().size(), 1u);
    EXPECT_GE (releasedAt - queuedAt, 150u);
}

TEST_F (MidiProcessingDeviceTest, aTransactionExpectingNoReplyCompletesOnThePassAfterSending)
{
    openAndStart();
    peer->setResponder (nullptr);

    // Its ten-minute time-out plays no part: it is complete once sent.
    auto t = makeTransaction (frame (0x12, { 30 }), 600000);
    // With 0 replies expected, sending alone completes the transaction; an answer from the peer is
    // not needed.
    t->setExpectedCount (0);
    engine->queueTransaction (t.get());

    ASSERT_TRUE (waitUntilFinal (*t, 60000));
    EXPECT_EQ (t->getStatus(), SysExTransaction::complete);
    EXPECT_EQ (t->getNumResponses(), 0);
    // Polled separately because completion says only that the message was sent, and the peer may
    // record it slightly later.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() == 1; }, 60000));
}

TEST_F (MidiProcessingDeviceTest, withTheOutputClosedEveryTransactionFailsAtOnceWithoutBeingSent)
{
    auto& port = engine->getCommPort();
    ASSERT_TRUE (port.openInputByName (peer->inputName, true));
    ASSERT_TRUE (engine->start (true, true)); // the input alone is enough to run
    EXPECT_FALSE (engine->isOutputOpen());

    // Failed long before their ten-minute time-outs.
    auto first = makeTransaction (versionRequest, 600000);
    auto second = makeTransaction (versionRequest, 600000);
    engine->queueTransaction (first.get());
    engine->queueTransaction (second.get());

    ASSERT_TRUE (waitUntilFinal (*first, 60000));
    ASSERT_TRUE (waitUntilFinal (*second, 60000));
    // The status timedOut also stands for a request that could not be sent at all, so it does not
    // prove that the time-out has passed.
    EXPECT_EQ (first->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (second->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (peer->getNumRequests(), 0u);
}

TEST_F (MidiProcessingDeviceTest, aTransfersRequestGoesBeforeQueuedEditsAndReadsButAfterEarlierTransfers)
{
    openAndStart();

    // The first request's answer is held back until everything else is queued behind it.
    peer->setResponder ([] (const juce::MidiMessage& request)
                        { return requestIdOf (request) == 1 ? std::vector<juce::MidiMessage>() : echoParameterAndVersion (request); });

    // Given 60 s so that it stays in flight while the rest is queued. The peer leaves id 1
    // unanswered, which keeps the engine from sending anything else until the test supplies the
    // answer.
    auto first = makeTransaction (parameterMessage (1), 60000);
    engine->queueTransaction (first.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() == 1; }, 60000));

    struct Queued
    {
        int id;
        bool background, transfer;
    };

    const Queued queued[] = { { 10, true, false }, { 20, false, false }, { 30, false, true },
                              { 11, true, false }, { 21, false, false }, { 31, false, true } };
    std::vector<std::unique_ptr<SysExTransaction>> transactions;

    for (const auto& q : queued)
    {
        auto t = makeTransaction (parameterMessage (q.id));
        // Both flags are set before queueing, because they decide where the transaction goes in
        // the queue.
        t->background = q.background;
        t->transfer = q.transfer;
        engine->queueTransaction (t.get());
        transactions.push_back (std::move (t));
    }

    // The worker must have taken the first request (and marked it as left unanswered) before its answer
    // goes out by hand, or the next request would look like an overlap.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->hasHandledEveryRequest(); }, 60000));
    peer->getPair().sendToHost (parameterMessage (1));

    for (auto& t : transactions)
        ASSERT_TRUE (waitUntilFinal (*t));

    std::vector<int> order;

    for (const auto& request : peer->getRequests())
        order.push_back (requestIdOf (request));

    // Transfers come first (30, 31), then plain edits (20, 21), then background reads (10, 11),
    // each group in the order it was queued. Id 1 leads because it was already in flight when the
    // others arrived.
    EXPECT_EQ (order, (std::vector<int> { 1, 30, 31, 20, 21, 10, 11 }));
    EXPECT_EQ (first->getStatus(), SysExTransaction::complete);
    EXPECT_FALSE (peer->sawOverlap());
}

TEST_F (MidiProcessingDeviceTest, pausingCancelsTheQueueButLetsTheTransactionInFlightFinish)
{
    openAndStart();
    // The 150 ms delay leaves time to pause while the first request is out and unanswered.
    peer->setResponder (echoParameterAndVersion, 150);

    auto inFlight = makeTransaction (parameterMessage (1));
    auto queued = makeTransaction (parameterMessage (2));
    engine->queueTransaction (inFlight.get());
    engine->queueTransaction (queued.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() == 1; }, 60000));

    engine->setCommPaused (true);
    EXPECT_TRUE (engine->isCommPaused());

    auto queuedWhilePaused = makeTransaction (parameterMessage (3));
    // A transaction queued during the pause is cancelled as well, not kept for later, so a
    // requester never waits for the resume.
    engine->queueTransaction (queuedWhilePaused.get());

    ASSERT_TRUE (waitUntilFinal (*inFlight));
    ASSERT_TRUE (waitUntilFinal (*queued));
    ASSERT_TRUE (waitUntilFinal (*queuedWhilePaused));
    EXPECT_EQ (inFlight->getStatus(), SysExTransaction::complete);
    EXPECT_EQ (queued->getStatus(), SysExTransaction::cancelled);
    EXPECT_EQ (queuedWhilePaused->getStatus(), SysExTransaction::cancelled);

    engine->setCommPaused (false);
    auto afterResume = makeTransaction (parameterMessage (4));
    engine->queueTransaction (afterResume.get());
    ASSERT_TRUE (waitUntilFinal (*afterResume));
    EXPECT_EQ (afterResume->getStatus(), SysExTransaction::complete);

    const auto requests = peer->getRequests();
    // Only ids 1 and 4 reached the peer: 2 was cancelled in the queue and 3 during the pause.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requestIdOf (requests[1]), 4);
}

TEST_F (MidiProcessingDeviceTest, stoppingLetsGoOfEveryTransactionItHolds)
{
    openAndStart();
    peer->setResponder (nullptr);

    // The stop waits for none of their ten-minute time-outs.
    auto inFlight = makeTransaction (versionRequest, 600000);
    auto cancellable = makeTransaction (versionRequest, 600000);
    auto notCancellable = makeTransaction (versionRequest, 600000);
    // One that may not be cancelled still has to be let go by the stop, so it ends as timedOut
    // although it was never sent. The request in flight ends the same way, and only the
    // cancellable one in the queue reports cancelled.
    notCancellable->setCancellable (false);

    engine->queueTransaction (inFlight.get());
    engine->queueTransaction (cancellable.get());
    engine->queueTransaction (notCancellable.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() == 1; }, 60000));

    engine->stop();

    // Nobody is left polling: every status is final the moment stop() returns.
    EXPECT_EQ (inFlight->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (cancellable->getStatus(), SysExTransaction::cancelled);
    EXPECT_EQ (notCancellable->getStatus(), SysExTransaction::timedOut);
    EXPECT_FALSE (engine->isConnected());

    auto queuedWhileStopped = makeTransaction (versionRequest, 10000);
    engine->queueTransaction (queuedWhileStopped.get());
    // Checked without waiting: with the engine stopped, queueTransaction() itself has to make the
    // status final, as nothing is running that could do it later.
    EXPECT_EQ (queuedWhileStopped->getStatus(), SysExTransaction::timedOut);

    // The ports stay open: starting again works at once.
    peer->setResponder (echoParameterAndVersion);
    ASSERT_TRUE (engine->start (true, true));
    auto afterRestart = makeTransaction (versionRequest);
    engine->queueTransaction (afterRestart.get());
    ASSERT_TRUE (waitUntilFinal (*afterRestart));
    EXPECT_EQ (afterRestart->getStatus(), SysExTransaction::complete);
}

TEST_F (MidiProcessingDeviceTest, stoppingWhileAnswersStreamInLetsGoOfEverythingAndSendsNothingMore)
{
    // Each answer is matched, and the next request sent, on the thread that read the answer; a stop
    // in the middle of such a chain must leave nothing held and nothing going out after it. The
    // peer falls silent at the 250th request, so that the stop comes before the chain ends however
    // late a loaded machine lets this thread see how far it got.
    peer->setResponder ([] (const juce::MidiMessage& request)
                        { return requestIdOf (request) < 250 ? echoParameterAndVersion (request) : std::vector<juce::MidiMessage>(); });

    for (int round = 0; round < 5; ++round)
    {
        openAndStart();
        const auto before = peer->getNumRequests();

        std::vector<std::unique_ptr<SysExTransaction>> transactions;
        // Ids equal the index in the vector, so a reply can be checked against its position. Going
        // up to 299 uses both id bytes: 299 is sent as 43 and 2.
        for (int id = 0; id < 300; ++id)
            transactions.push_back (makeTransaction (parameterMessage (id), 600000));

        for (auto& t : transactions)
            engine->queueTransaction (t.get());

        // Each round stops the chain at a different depth, after at least 20, 30, 40, 50 and 60
        // requests. The count is relative to the start of the round because the peer keeps its
        // list across all of them.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() >= before + 20 + static_cast<size_t> (round) * 10; }, 60000));

        // A request goes out only once the one before it has been answered: all but the last the
        // peer has seen were complete before the stop, whose answer may still have been on its way.
        const auto seenBeforeStop = static_cast<int> (peer->getNumRequests() - before);
        engine->stop();
        int complete = 0;

        for (size_t i = 0; i < transactions.size(); ++i)
        {
            const auto status = transactions[i]->getStatus();
            ASSERT_NE (status, 0u) << "request " << i << " still held after the stop";

            if (status == SysExTransaction::complete)
            {
                juce::MidiMessage reply;
                ASSERT_TRUE (transactions[i]->getResponse (reply, 0));
                EXPECT_EQ (requestIdOf (reply), static_cast<int> (i));
                // Completed transactions must form an unbroken run from index 0. If 0 to 4 are
                // complete, 5 is not and 6 is, the counter stands at 5 when index 6 is compared,
                // and the check fails.
                EXPECT_EQ (complete++, static_cast<int> (i)) << "completed out of order";
            }
        }

        EXPECT_GE (complete, seenBeforeStop - 1);
        EXPECT_GE (seenBeforeStop, 20);
        EXPECT_LT (complete, 300);

        // What went out: the answered requests and at most the one in flight at the stop (which may
        // reach the peer after it), nothing later.
        runMessageLoopFor (100);
        const auto sent = static_cast<int> (peer->getNumRequests() - before);
        EXPECT_GE (sent, complete);
        EXPECT_LE (sent, complete + 1);
        EXPECT_FALSE (peer->sawOverlap());
    }
}

TEST_F (MidiProcessingDeviceTest, aPurgeRemovesMarkedTransactionsBeforeTheyReachTheHead)
{
    openAndStart();
    peer->setResponder (nullptr);

    auto inFlight = makeTransaction (versionRequest, 600000);
    auto withdrawn = makeTransaction (versionRequest, 600000);
    engine->queueTransaction (inFlight.get());
    engine->queueTransaction (withdrawn.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return peer->getNumRequests() == 1; }, 60000));

    // The mark alone only requests the cancellation; the purge then makes the engine look through
    // the queue for marked entries. The mark therefore has to be set first.
    withdrawn->requestCancel();
    engine->requestPurge();

    // Gone while the one ahead of it is still in flight: the purge did not wait for its head.
    ASSERT_TRUE (waitUntilFinal (*withdrawn, 60000));
    EXPECT_EQ (withdrawn->getStatus(), SysExTransaction::cancelled);
    EXPECT_EQ (inFlight->getStatus(), 0u);
    EXPECT_EQ (peer->getNumRequests(), 1u);

    // Ends the engine's hold on the first transaction, which would otherwise last for its
    // ten-minute time-out, well beyond the life of this local object.
    engine->stop();
    EXPECT_NE (inFlight->getStatus(), 0u);
}

TEST_F (MidiProcessingDeviceTest, aPortThatVanishesIsClosedAndReopenedByItsNameWhenItReturns)
{
    openAndStart();

    peer->getPair().withdraw();

    // The timer re-reads the lists within 2001 ms, the port check follows within 1001 ms.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine->isConnected(); }, 60000));
    EXPECT_FALSE (engine->isInputOpen());
    EXPECT_FALSE (engine->isOutputOpen());

    // Failed at once, not at its ten-minute time-out.
    auto whileGone = makeTransaction (versionRequest, 600000);
    // The engine itself is still running without its ports, so it is the engine that fails this
    // request.
    engine->queueTransaction (whileGone.get());
    ASSERT_TRUE (waitUntilFinal (*whileGone, 60000));
    EXPECT_EQ (whileGone->getStatus(), SysExTransaction::timedOut);

    peer->getPair().republish();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return engine->isConnected(); }, 60000));

    juce::String inputName;
    // Nothing in the test reopens the port; the name shows that the engine found the same one
    // again by itself.
    ASSERT_TRUE (engine->getInputName (true, inputName));
    EXPECT_EQ (inputName, peer->inputName);

    auto afterReturn = makeTransaction (versionRequest);
    engine->queueTransaction (afterReturn.get());
    ASSERT_TRUE (waitUntilFinal (*afterReturn));
    EXPECT_EQ (afterReturn->getStatus(), SysExTransaction::complete);
}

TEST_F (MidiProcessingDeviceTest, withoutPortsNothingCountsAsConnectedNothingIsSentAndRequestsTimeOut)
{
    ASSERT_TRUE (engine->getCommPort().openInputByName (peer->inputName, true));
    ASSERT_TRUE (engine->getCommPort().openOutputByName (peer->outputName, true));
    // Both ports were opened above, yet with false for both arguments the engine reports neither
    // as open and sends nothing through them.
    ASSERT_TRUE (engine->start (false, false));

    EXPECT_FALSE (engine->isConnected());
    EXPECT_FALSE (engine->isInputOpen());
    EXPECT_FALSE (engine->isOutputOpen());

    auto t = makeTransaction (versionRequest, 100);
    engine->queueTransaction (t.get());
    ASSERT_TRUE (waitUntilFinal (*t));
    EXPECT_EQ (t->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (peer->getNumRequests(), 0u);
}

TEST_F (MidiProcessingDeviceTest, aMessageReceivedWhileStoppedIsTakenOnRestartAndNotCreditedToTheNextRequest)
{
    openAndStart();
    engine->stop();

    peer->setResponder (nullptr);
    peer->getPair().sendToHost (frame (0x08, { 9, 3 }));
    auto& port = engine->getCommPort();
    // The port keeps receiving while the engine is stopped, and the message waits in its buffer.
    // This wait makes sure it arrived before the restart and not after it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return port.getNumBufferedMessages() == 1; }, 60000));

    ASSERT_TRUE (engine->start (true, true));
    // The buffer must be empty before the request is queued. The old message has the function
    // number a version request expects, so taken any later it could pass for the answer.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return port.getNumBufferedMessages() == 0; }, 60000));

    auto t = makeTransaction (versionRequest, 100);
    engine->queueTransaction (t.get());
    ASSERT_TRUE (waitUntilFinal (*t));
    EXPECT_EQ (t->getStatus(), SysExTransaction::timedOut);
    EXPECT_EQ (t->getNumResponses(), 0);
}

TEST_F (MidiProcessingDeviceTest, aReplyWithAWrongChecksumIsDropped)
{
    openAndStart();

    const auto good = frame (0x08, { 9, 3 });
    auto corruptBytes = juce::MemoryBlock (good.getRawData(), static_cast<size_t> (good.getRawDataSize()));
    // Changes the checksum, the second-to-last byte, just in front of the closing 0xF7. Flipping
    // the lowest bit keeps it below 0x80, so the message remains well-formed SysEx and only the
    // checksum is wrong.
    corruptBytes[corruptBytes.getSize() - 2] ^= 0x01;
    const juce::MidiMessage corrupt (corruptBytes.getData(), static_cast<int> (corruptBytes.getSize()));

    // The corrupt part goes first: if it were accepted, it would complete the transaction and the
    // good one, 20 ms later, would come too late.
    peer->setResponder ([corrupt, good] (const juce::MidiMessage&) { return std::vector<juce::MidiMessage> { corrupt, good }; }, 0, 20);

    auto t = makeTransaction (versionRequest, 1000);
    engine->queueTransaction (t.get());
    ASSERT_TRUE (waitUntilFinal (*t));

    EXPECT_EQ (t->getStatus(), SysExTransaction::complete);
    ASSERT_EQ (t->getNumResponses(), 1);
    juce::MidiMessage reply;
    ASSERT_TRUE (t->getResponse (reply, 0));
    // The two messages differ only in this byte, so it tells which of them was stored.
    EXPECT_EQ (reply.getRawData()[reply.getRawDataSize() - 2], good.getRawData()[good.getRawDataSize() - 2]);
}

TEST_F (MidiProcessingDeviceTest, theActivityFlagsRecordTrafficUntilRead)
{
    openAndStart();

    auto t = makeTransaction (versionRequest);
    engine->queueTransaction (t.get());
    ASSERT_TRUE (waitUntilFinal (*t));

    bool received = false, sent = false;
    engine->getCommPort().readAndClearActivity (received, sent);
    EXPECT_TRUE (received);
    EXPECT_TRUE (sent);

    // Reading clears both flags, so a second read with no traffic in between must give false for
    // both.
    engine->getCommPort().readAndClearActivity (received, sent);
    EXPECT_FALSE (received);
    EXPECT_FALSE (sent);
}

TEST_F (MidiProcessingDeviceTest, requestersOnSeveralThreadsEachGetTheirOwnAnswers)
{
    openAndStart();

    constexpr int threads = 4, perThread = 25;
    // The requester threads only count, and the message thread checks the totals after joining
    // them. An answer that never came but ended in a time-out counts as wrong, since getResponse()
    // then has nothing to give.
    std::atomic<int> wrongAnswers { 0 }, unfinished { 0 };
    std::vector<std::thread> requesters;

    for (int r = 0; r < threads; ++r)
    {
        requesters.emplace_back ([&, r]
                                 {
                                     for (int i = 0; i < perThread; ++i)
                                     {
                                         // Ids run from 1000 to 1099 without repeats, 25 to each
                                         // thread, so an answer handed to the wrong requester is
                                         // recognised.
                                         const int id = 1000 + r * perThread + i;
                                         auto t = makeTransaction (parameterMessage (id));
                                         engine->queueTransaction (t.get());

                                         const auto start = juce::Time::getMillisecondCounter();
                                         while (t->getStatus() == 0 && juce::Time::getMillisecondCounter() - start < 60000)
                                             std::this_thread::sleep_for (std::chrono::milliseconds (1));

                                         juce::MidiMessage reply;
                                         if (t->getStatus() == 0)
                                         {
                                             ++unfinished;
                                             static_cast<void> (t.release()); // leaking beats deleting what the engine still holds
                                         }
                                         else if (! t->getResponse (reply, 0) || requestIdOf (reply) != id)
                                         {
                                             ++wrongAnswers;
                                         }
                                     }
                                 });
    }

    // Meanwhile the message thread keeps reading what the engine thread writes.
    runMessageLoopUntil ([&]
                         {
                             juce::String name;
                             engine->getInputName (true, name);
                             return ! engine->isConnected();
                         },
                         300);

    // The predicate above is not expected to come true, so that loop normally just runs for its
    // 300 ms and its result is ignored. The requesters may still be busy here, as they do not need
    // the message loop.
    for (auto& requester : requesters)
        requester.join();

    EXPECT_EQ (unfinished.load(), 0);
    EXPECT_EQ (wrongAnswers.load(), 0);
    EXPECT_FALSE (peer->sawOverlap());
}

TEST_F (MidiProcessingDeviceTest, reopeningThePortsWhileTheEngineRunsIsSafe)
{
    openAndStart();

    std::atomic<bool> done { false };
    std::atomic<int> finished { 0 };

    std::thread requester ([&]
                           {
                               while (! done)
                               {
                                   // The short time-out matters because a reopening can lose a
                                   // request or its answer. Such a transaction then ends after 200
                                   // ms and the requester goes on to its next one.
                                   auto t = makeTransaction (versionRequest, 200);
                                   engine->queueTransaction (t.get());
                                   while (t->getStatus() == 0)
                                       std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                   // Counts each transaction that was let go, complete or not: the
                                   // test asks that the engine keeps ending them, not that every
                                   // one succeeds.
                                   ++finished;
                               }
                           });

    auto& port = engine->getCommPort();
    for (int i = 0; i < 40; ++i)
    {
        port.openInputByName (peer->inputName, true);
        port.openOutputByName (peer->outputName, true);
        // On every fourth pass the output stays closed for about 2 ms until the next pass reopens
        // it, so requests also meet a closed port and not just a replaced one.
        if (i % 4 == 0)
            port.closeOutput();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    ASSERT_TRUE (port.openOutputByName (peer->outputName, true));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return finished > 10; }, 60000));
    done = true;
    requester.join();
    EXPECT_GT (finished.load(), 10);
}
TEST_F (MidiProcessingDeviceTest, requestsSentByTheirOwnThreadsAndByTheEngineNeverOverlapAndEachIsLetGo)
{
    openAndStart();

    // Job threads send their own edits the moment the previous one is let go, while a reader keeps
    // display refreshes queued (background, so an edit goes ahead of them) for the engine's thread
    // to send, and others look at the queue. The engine must never send a queued request over one a
    // job's thread has just put in flight: that one would be forgotten (its job waiting for ever)
    // and its answer taken by the other.
    constexpr int jobs = 3, perJob = 1500, refreshesQueued = 4;
    std::atomic<int> jobsLeft { jobs }, wrongAnswers { 0 }, notLetGo { 0 }, notComplete { 0 };
    std::atomic<int> nextRefreshId { 3000 };
    std::vector<std::thread> threads;

    // Sleeps in steps of at most 100 ms and looks at the status again after each. The limit of 5 s
    // is longer than the default 3 s time-out, so a request that lost its answer in flight is told
    // apart from one that was forgotten.
    const auto waitForRelease = [] (SysExTransaction& t)
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (t.getStatus() == 0 && juce::Time::getMillisecondCounter() - start < 5000)
            t.waitForRelease (100);

        return t.getStatus() != 0;
    };

    // False when the transaction was never let go (it is then leaked: the engine may still hold it).
    const auto check = [&] (std::unique_ptr<SysExTransaction> t, int id)
    {
        if (! waitForRelease (*t))
        {
            ++notLetGo;
            static_cast<void> (t.release());
            return false;
        }

        juce::MidiMessage reply;

        if (t->getStatus() != SysExTransaction::complete)
            ++notComplete;
        else if (! t->getResponse (reply, 0) || requestIdOf (reply) != id)
            ++wrongAnswers;

        return true;
    };

    for (int j = 0; j < jobs; ++j)
    {
        threads.emplace_back ([&, j]
                              {
                                  for (int i = 0; i < perJob; ++i)
                                  {
                                      // Each job has its own range: 1 to 1500, 1501 to 3000 and
                                      // 3001 to 4500. An answer that went to another job's request
                                      // therefore shows up as wrong.
                                      const int id = 1 + j * perJob + i;
                                      auto t = makeTransaction (parameterMessage (id));
                                      engine->queueTransaction (t.get());

                                      if (! check (std::move (t), id))
                                          break;
                                  }

                                  // Placed behind the loop so that it also runs when a job gives
                                  // up early; the reader and the lookers end only once this count
                                  // reaches 0.
                                  --jobsLeft;
                              });
    }

    threads.emplace_back ([&]
                          {
                              std::deque<std::pair<std::unique_ptr<SysExTransaction>, int>> queued;

                              // When the jobs are done no more refreshes are added, but the loop
                              // goes on until those already queued have been waited for.
                              while (jobsLeft > 0 || ! queued.empty())
                              {
                                  while (jobsLeft > 0 && queued.size() < refreshesQueued)
                                  {
                                      // Starts at 6000 and stays between 3000 and 10999, which
                                      // fits the 14 bits that a request id has in the message.
                                      const int id = nextRefreshId++ % 8000 + 3000;
                                      auto t = makeTransaction (parameterMessage (id));
                                      t->background = true;
                                      engine->queueTransaction (t.get());
                                      queued.emplace_back (std::move (t), id);
                                  }

                                  auto oldest = std::move (queued.front());
                                  queued.pop_front();

                                  if (! check (std::move (oldest.first), oldest.second))
                                      break;
                              }
                          });

    for (int lookers = 0; lookers < 2; ++lookers)
        threads.emplace_back ([&]
                              {
                                  // At most four refreshes and one edit from each of the three
                                  // jobs exist at a time, so more than 7 queued is not expected.
                                  // Nothing is recorded if it happens; the loop is there to read
                                  // the queue while other threads change it.
                                  while (jobsLeft > 0)
                                      if (engine->getNumQueuedTransactions() > refreshesQueued + jobs)
                                          break;
                              });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (notLetGo.load(), 0);
    EXPECT_EQ (notComplete.load(), 0);
    EXPECT_EQ (wrongAnswers.load(), 0);
    EXPECT_FALSE (peer->sawOverlap());
}
