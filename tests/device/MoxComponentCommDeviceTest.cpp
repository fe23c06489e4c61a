/*
 * Checks how a page sends parameter changes and receives their answers, with a simulated unit at
 * the far end of the real engine. A test holds answers back with a delay or with silence, makes
 * its calls while the first request is still open, then runs the message loop and polls the page
 * until nothing is pending. What the unit received is then compared with the states and calls the
 * page recorded. A change sent with flag 1 goes through a lane, which has one request in flight
 * and room for one parked change; pollingBusyCount stays raised while a change is parked there.
 */
#include "core/OstraGlobalConfiguration.h"
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "device/TransactionReaper.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    /** A page's mixin talking to the simulated unit through the real engine. */
    class MixinWithSimulatedUnit : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            // The base comes first because the engine handed to the page below belongs to it.
            SimulatedUnitFixture::SetUp();

            // A fatal assertion in the base returns from the base's function alone, so the failure
            // has to be checked here before the engine is used.
            if (HasFatalFailure())
                return;

            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("mixin.settings"));

            // The services hold plain pointers, so the engine and the configuration must outlive
            // the page built from them.
            services.engine = engine.get();
            services.configuration = configuration.get();
            page = std::make_unique<RecordingPage> (services);
            page->setModelByte (SysExCodec::modelOstra);

            const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
            ASSERT_TRUE (found.has_value());
            parameter = *found;
        }

        void TearDown() override
        {
            // The page goes first: its destructor hands unfinished requests to the reaper, and
            // these must be gone before the base takes the engine down. The configuration goes
            // last because the page gives its busy count back to it.
            page.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedUnitFixture::TearDown();
            configuration.reset();
        }

        /** Runs the message loop, with the page polling its requests as its timer would, until the condition holds. */
        bool runPageUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
        {
            return runMessageLoopUntil ([&]
                                        {
                // Polling comes before the condition, so the condition sees the effect of replies
                // handled in the same turn.
                page->processPending();
                return condition(); },
                                        timeoutMs);
        }


        ParamValueRequest change (float value) const
        {
            // The value is a share of the parameter's range from 0 to 1, not a value in units.
            return { parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, value };
        }

        float unitsOf (float normalised) const
        {
            // Linear mapping onto the definition's range: with a range from 0 to 10, a normalised
            // 0.3 is 3 units.
            return parameter.definition.minValue + normalised * (parameter.definition.maxValue - parameter.definition.minValue);
        }

        // Members are destroyed in reverse order, so the folder outlives the configuration whose
        // settings file lies in it.
        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        MoxComponentComm::Services services;
        std::unique_ptr<RecordingPage> page;
        FoundParameter parameter;
    };
} // namespace

TEST_F (MixinWithSimulatedUnit, threeChangesOfOneParameterBeforeTheAnswerSendOneAtOnceAndOnlyTheNewestLater)
{
    struct Case
    {
        uint8_t flags;
        // Transactions on the page's list right after the three calls; a parked change is not
        // among them.
        int pendingAtOnce;
        int busyWhileWaiting;
        std::vector<float> sentValues;
    };

    // With flag 1, 0.1 is sent, 0.2 is parked and 0.3 takes its place, so one request is pending
    // and 0.2 never leaves. With flag 0 the lane is bypassed: three requests are pending and the
    // busy count stays 0.
    const Case cases[] = {
        { 1, 1, 1, { 0.1f, 0.3f } },
        { 0, 3, 0, { 0.1f, 0.2f, 0.3f } } // without flags every change goes out
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("flags " + std::to_string (c.flags));
        // Both cases share one unit and one page, so what the first case logged would otherwise be
        // counted in the second.
        unit->clearLog();
        page->states.clear();
        // The delay keeps the first request unanswered while the next two calls are made.
        unit->setAnswerDelay (300);

        page->setParameter (change (0.1f), c.flags, nullptr);
        page->setParameter (change (0.2f), c.flags, nullptr);
        page->setParameter (change (0.3f), c.flags, nullptr);

        EXPECT_EQ (page->getNumPending(), c.pendingAtOnce);
        EXPECT_EQ (configuration->pollingBusyCount, c.busyWhileWaiting);
        ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));

        // An empty pending list alone would not show that the lane is finished, since a parked
        // change may still have to go out. Block id 0 marks an empty parking place.
        ASSERT_TRUE (runPageUntil ([&]
                                   { return page->getNumPending() == 0 && page->getLane (0).parked.blockId == 0; }));
        ASSERT_TRUE (unit->waitUntilIdle (30000));

        const auto requests = receivedRequests();
        ASSERT_EQ (requests.size(), c.sentValues.size());

        for (size_t i = 0; i < requests.size(); ++i)
        {
            EXPECT_EQ (requests[i].requestId, ParamValueRequest::setNormalised);
            EXPECT_EQ (requests[i].a, parameter.blockId);
            EXPECT_EQ (requests[i].b, parameter.paramId);
            // The float travels as its bit pattern in the integer value field.
            EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (requests[i].value), c.sentValues[i]);
        }

        EXPECT_EQ (configuration->pollingBusyCount, 0);
        EXPECT_EQ (page->getLane (0).inFlight, nullptr);
        // One state arrives for each request sent, so the replaced 0.2 leaves no state behind.
        ASSERT_EQ (page->states.size(), c.sentValues.size());
        EXPECT_NEAR (page->states.back().value, 0.3f, 1.0e-5f);
        // The unit stores the value in units, hence the conversion and the wider tolerance.
        EXPECT_NEAR (unit->getState().getParameter (parameter.blockId, 0, parameter.paramId), unitsOf (0.3f), 1.0e-3f);
    }

    // What the edit left on the unit reads back, with the unit's display text.
    unit->setAnswerDelay (0);
    page->states.clear();
    ASSERT_NE (page->requestValueAndText (parameter.blockId, parameter.paramId), nullptr);
    ASSERT_TRUE (runPageUntil ([&]
                               { return page->getNumPending() == 0; }));

    ASSERT_EQ (page->states.size(), 1u);
    EXPECT_NEAR (page->states[0].value, 0.3f, 1.0e-5f);
    const auto units = unit->getState().getParameter (parameter.blockId, 0, parameter.paramId);
    EXPECT_EQ (page->states[0].text, SimulatedParameters::getDisplayText (parameter.blockId, parameter.paramId, units));
}

TEST_F (MixinWithSimulatedUnit, aChangeOfAnotherParameterGoesOutAtOnceAndLeavesLaneZeroToTheFirst)
{
    unit->setAnswerDelay (200);
    // Same block but the next parameter id, which is enough to make it a different parameter for
    // the lane.
    const ParamValueRequest other{ parameter.blockId, (uint16_t) (parameter.paramId + 1), ParamValueRequest::setInteger, 1.0f };

    page->setParameter (change (0.1f), 1, nullptr);
    auto* first = page->getLane (0).inFlight;
    ASSERT_NE (first, nullptr);

    // Lane 0 is still taken by the first parameter. The other change goes out without waiting and
    // must not overwrite what the lane knows about its own request.
    page->setParameter (other, 1, nullptr);
    EXPECT_EQ (page->getNumPending(), 2);
    EXPECT_EQ (page->getLane (0).inFlight, first);
    EXPECT_EQ (page->getLane (0).lastSent.paramId, parameter.paramId);

    // The lane's own parameter is still in flight, so this change is parked and the pending count
    // stays at 2.
    page->setParameter (change (0.6f), 1, nullptr);
    EXPECT_EQ (page->getNumPending(), 2);
    EXPECT_FLOAT_EQ (page->getLane (0).parked.value, 0.6f);

    ASSERT_TRUE (runPageUntil ([&]
                               { return page->getNumPending() == 0 && page->getLane (0).parked.blockId == 0; }));

    const auto requests = receivedRequests();
    ASSERT_EQ (requests.size(), 3u);
    // The order at the unit is 0.1, then the other parameter, then the parked 0.6, which had to
    // wait for the first answer.
    EXPECT_EQ (requests[1].b, other.paramId);
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (requests[2].value), 0.6f);
}

TEST_F (MixinWithSimulatedUnit, aLaneWhoseRequestTimedOutIsFreedAndItsWaitingChangeGoesOut)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    unit->setSilent (true);

    page->setParameter (change (0.1f), 1, nullptr);
    auto* first = page->getLane (0).inFlight;
    ASSERT_NE (first, nullptr);
    // The bit is added with an or, so whatever the page has already stored in the tag survives.
    first->userTag |= MoxComponentComm::warnOnTimeOut;

    page->setParameter (change (0.4f), 1, nullptr);
    EXPECT_EQ (configuration->pollingBusyCount, 1);

    // Let the first request time out before the page looks, then let the unit answer again.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return first->getStatus() != SysExTransaction::pending; },
                                      30000));
    // The page has not polled since the time-out, so the transaction is still on its list and the
    // pointer can be read. After the polling below it is not touched again.
    EXPECT_EQ (first->getStatus(), SysExTransaction::timedOut);
    unit->setSilent (false);

    // The pending list may be empty between the time-out and the parked change, so the wait also
    // asks for a state, which the answer to 0.4 brings.
    ASSERT_TRUE (runPageUntil ([&]
                               { return page->getNumPending() == 0 && ! page->states.empty(); }));
    // The warning box is shown asynchronously.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));
    // A second warning box still in the queue would appear now and fail the count below.
    ASSERT_TRUE (drainMessageQueue());

    const auto requests = receivedRequests();
    // A silent unit still logs what it receives, so the unanswered 0.1 counts as the first of the
    // two requests.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (requests[1].value), 0.4f);
    EXPECT_EQ (configuration->pollingBusyCount, 0);
    ASSERT_EQ (page->states.size(), 1u);
    EXPECT_NEAR (page->states[0].value, 0.4f, 1.0e-5f);

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "MoxComponentComm: Message timed out. Recvd 0, expected 1");
    EXPECT_TRUE (dialogs.messageBoxes[0].text.isEmpty());
}

TEST_F (MixinWithSimulatedUnit, aReplyWithANonZeroFlagReachesNoCallbackButTheValueTextOne)
{
    const auto enumerated = findSimulatedParameter (SimulatedDefinitions::formatEnumerated);
    ASSERT_TRUE (enumerated.has_value());

    constexpr uint16_t absentBlock = 1000;
    // The unit has no such block, so these three requests come back with a non-zero flag and must
    // leave no trace in the page's calls.
    page->requestValueAndText (absentBlock, 3);
    page->setParameter ({ absentBlock, 3, ParamValueRequest::setInteger, 1.0f }, 0, nullptr);
    page->requestSubId25 (absentBlock, 3);

    // A value name beyond the parameter's range is refused by the unit.
    auto& request = page->getCodec().record.request;
    // The codec's request record is reused from call to call, so the fields are set one by one,
    // the payload length included.
    request.requestId = 31;
    request.a = enumerated->blockId;
    request.b = enumerated->paramId;
    request.value = 999;
    request.length = 0;
    juce::MidiMessage valueNameRequest;
    page->getCodec().build (valueNameRequest, request);
    page->sendRequest (valueNameRequest);

    // A valid request at the end shows that the refused replies ahead of it do not hold up the
    // list.
    page->requestValueAndText (parameter.blockId, parameter.paramId);

    ASSERT_TRUE (runPageUntil ([&]
                               { return page->getNumPending() == 0; }));

    // Five requests end in two calls: the refused request 31 with zeros and empty text, and the
    // accepted one with its state.
    EXPECT_EQ (page->calls, (std::vector<std::string>{ "onTextReply", "onParameterState" }));
    EXPECT_EQ (page->lastA, 0u);
    EXPECT_EQ (page->lastB, 0u);
    EXPECT_TRUE (page->lastText.isEmpty());
    ASSERT_EQ (page->states.size(), 1u);
    EXPECT_EQ (page->states[0].blockId, parameter.blockId);
}

TEST_F (MixinWithSimulatedUnit, aPageDestroyedWithRequestsInTheEngineReleasesTheBusyCountAndFreesThemSafely)
{
    unit->setAnswerDelay (300);

    page->setParameter (change (0.1f), 1, nullptr);
    page->setParameter (change (0.5f), 1, nullptr);
    // Three things are now open: 0.1 in flight, 0.5 parked in the lane, and this request queued in
    // the engine.
    page->requestValueAndText (parameter.blockId, parameter.paramId);
    // Once the unit has the first request, it can no longer be dropped unsent, which makes the
    // final count of one exact.
    ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));
    EXPECT_EQ (configuration->pollingBusyCount, 1);

    page.reset();
    EXPECT_EQ (configuration->pollingBusyCount, 0);
    EXPECT_GE (TransactionReaper::getNumWaiting(), 1);

    // The queued request is dropped unsent; the one in flight is deleted once its answer came.
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return TransactionReaper::getNumWaiting() == 0; },
                                      30000));
    // Extra time for anything wrongly sent late, such as the parked 0.5, to reach the unit before
    // the log is counted.
    runMessageLoopFor (100);
    EXPECT_EQ (receivedRequests().size(), 1u);
}

TEST_F (MixinWithSimulatedUnit, aCancelledRequestBehindOneStillInFlightWaitsForItAndReachesNoCallback)
{
    unit->setAnswerDelay (300);

    page->setParameter (change (0.2f), 0, nullptr);
    // The engine holds this one back until the first is answered, so it can still be cancelled
    // unsent.
    auto* queued = page->requestValueAndText (parameter.blockId, parameter.paramId);
    ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));

    page->cancelPending();
    engine->requestPurge();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return queued->getStatus() == SysExTransaction::cancelled; }, 30000));

    page->processPending();
    EXPECT_EQ (page->getNumPending(), 2); // the first is still in flight, so the finished one behind it waits

    // The one in flight finishes normally and is handled; the cancelled one reaches no callback.
    ASSERT_TRUE (runPageUntil ([&] { return page->getNumPending() == 0; }));
    EXPECT_EQ (page->calls, (std::vector<std::string> { "onParameterState" }));
    EXPECT_EQ (receivedRequests().size(), 1u);
}

TEST_F (MixinWithSimulatedUnit, aCallbackThatRunsTheMessageLoopDoesNotHandleItsReplyTwice)
{
    /** A page whose callback hands on the pending replies again from inside itself. */
    class NestingPage : public RecordingPage
    {
    public:
        using RecordingPage::RecordingPage;

        void onParameterState (const ParamStateRecord& state) override
        {
            RecordingPage::onParameterState (state);
            // If the reply being handled were still on the list here, this inner call would hand
            // it over again and the page would record a second call.
            processPending();
        }
    };

    NestingPage nesting (services);
    nesting.setModelByte (SysExCodec::modelOstra);
    nesting.requestValueAndText (parameter.blockId, parameter.paramId);

    // runPageUntil polls the fixture's own page, so the nested one needs its own loop.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          nesting.processPending();
                                          return nesting.getNumPending() == 0;
                                      },
                                      30000));
    EXPECT_EQ (nesting.calls.size(), 1u);
}
