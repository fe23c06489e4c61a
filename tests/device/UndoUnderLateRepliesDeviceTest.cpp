#include "core/OstraGlobalConfiguration.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "device/TransactionReaper.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Undo of knob turns against a unit whose answers come late, twice or not at all: each undo step goes
// back to the value the turn before it left, and nothing still waiting to be sent overrides an undo.

namespace
{
    /** A page that keeps what the unit reports in the effect manager, as the block editor does. */
    class StoringPage : public RecordingPage
    {
    public:
        using RecordingPage::RecordingPage;

        void onParameterState (const ParamStateRecord& state) override
        {
            RecordingPage::onParameterState (state);

            ParamValueRecord record;
            record.blockId = state.blockId;
            record.paramId = state.paramId;
            record.floatValue = state.value;
            record.intValue = state.intValue;
            getServices().effectManager->storeParamValue (0, record);
        }
    };

    class UndoWithSimulatedUnit : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("undo.settings"));

            const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
            ASSERT_TRUE (found.has_value());
            parameter = *found;

            MoxComponentComm::Services services;
            services.engine = engine.get();
            services.configuration = configuration.get();
            services.effectManager = &effects;
            page = std::make_unique<StoringPage> (services);
            page->setModelByte (SysExCodec::modelOstra);
            page->setMillisecondClock ([this] { return nowMs; });

            // What the unit reported before the first turn.
            ParamValueRecord record;
            record.blockId = parameter.blockId;
            record.paramId = parameter.paramId;
            record.floatValue = startValue;
            effects.storeParamValue (0, record);
        }

        void TearDown() override
        {
            page.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedUnitFixture::TearDown();
            configuration.reset();
        }

        /** One turn of the knob, well apart from the one before (its own undo step). */
        void turn (float value)
        {
            nowMs += 1000;
            page->setParameter ({ parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, value }, 1, &undo);
            page->processPending();
        }

        /** Polls the page until nothing is in flight or waiting and the unit has answered everything. */
        bool settle()
        {
            return runMessageLoopUntil ([&]
                                        {
                                            page->processPending();
                                            return page->getNumPending() == 0 && page->getLane (0).parked.blockId == 0
                                                && page->getLane (1).parked.blockId == 0;
                                        },
                                        20000)
                && unit->waitUntilIdle (30000);
        }

        /** The value of the last change of the parameter the unit received. */
        std::optional<float> lastValueTheUnitReceived() const
        {
            std::optional<float> last;

            for (const auto& request : receivedRequests())
                if (request.a == parameter.blockId && request.b == parameter.paramId
                    && (request.requestId == ParamValueRequest::setNormalised || request.requestId == ParamValueRequest::setInteger))
                    last = ParamCodec::floatOfBits (request.value);

            return last;
        }

        SimulatedUnitPorts::FaultTarget changesOfTheParameter() const
        {
            SimulatedUnitPorts::FaultTarget target;
            target.function = SysExCodec::functionParameter;
            target.requestId = ParamValueRequest::setNormalised;
            target.a = parameter.blockId;
            target.b = parameter.paramId;
            return target;
        }

        static constexpr float startValue = 0.2f;

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        OstraEffectManager effects;
        juce::UndoManager undo;
        std::unique_ptr<StoringPage> page;
        FoundParameter parameter;
        uint32_t nowMs = 10000;
    };

    struct FaultRow
    {
        const char* name;
        std::function<void (SimulatedUnitPorts&, const SimulatedUnitPorts::FaultTarget&)> apply;
    };
} // namespace

TEST_F (UndoWithSimulatedUnit, eachUndoGoesBackOneTurnWhateverTheUnitsAnswersDo)
{
    const FaultRow rows[] = {
        { "every answer 700 ms late", [] (SimulatedUnitPorts& u, const auto&) { u.setAnswerDelay (700); } },
        { "the first answer 1.5 s late",
          [] (SimulatedUnitPorts& u, const auto& target)
          {
              u.setFaultTarget (target);
              u.answerNextLate (1, 1500);
          } },
        { "the first answer lost",
          [] (SimulatedUnitPorts& u, const auto& target)
          {
              u.setFaultTarget (target);
              u.dropNextReplies (1);
          } },
        { "answers sent twice",
          [] (SimulatedUnitPorts& u, const auto& target)
          {
              u.setFaultTarget (target);
              u.setAnswerDelay (300);
              u.duplicateNextReplies (3);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        undo.clearUndoHistory();
        ParamValueRecord record;
        record.blockId = parameter.blockId;
        record.paramId = parameter.paramId;
        record.floatValue = startValue;
        effects.storeParamValue (0, record);
        unit->applyFaultCommand ("clear");
        unit->clearLog();
        row.apply (*unit, changesOfTheParameter());

        // Three turns while the unit's answers to them have not come back.
        turn (0.3f);
        turn (0.5f);
        turn (0.7f);

        ASSERT_TRUE (undo.undo());
        ASSERT_TRUE (settle());
        ASSERT_TRUE (lastValueTheUnitReceived().has_value());
        EXPECT_FLOAT_EQ (*lastValueTheUnitReceived(), 0.5f) << "one undo goes back one turn";

        unit->applyFaultCommand ("clear");
        unit->setAnswerDelay (0);

        ASSERT_TRUE (undo.undo());
        ASSERT_TRUE (settle());
        EXPECT_FLOAT_EQ (lastValueTheUnitReceived().value_or (-1.0f), 0.3f);

        ASSERT_TRUE (undo.undo());
        ASSERT_TRUE (settle());
        EXPECT_FLOAT_EQ (lastValueTheUnitReceived().value_or (-1.0f), startValue);
        EXPECT_FALSE (undo.canUndo());
    }
}

TEST_F (UndoWithSimulatedUnit, anUndoReplacesTheTurnsValueStillWaitingInTheLaneAndARedoDoesTheSame)
{
    unit->setAnswerDelay (0);
    turn (0.3f);
    ASSERT_TRUE (settle());

    // One quick turn: its first value goes out, the final one waits for the answer in the lane.
    unit->setAnswerDelay (400);
    nowMs += 1000;
    page->setParameter ({ parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, 0.5f }, 1, &undo);
    nowMs += 20;
    page->setParameter ({ parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, 0.9f }, 1, &undo);
    ASSERT_EQ (page->getLane (0).parked.blockId, parameter.blockId);

    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (settle());
    // The unit keeps values in 16 bits: the undo may send back the 0.3 it confirmed, as it stores it.
    EXPECT_NEAR (lastValueTheUnitReceived().value_or (-1.0f), 0.3f, 1.0f / 65535.0f) << "the waiting 0.9 must not override the undo";

    for (const auto& request : receivedRequests())
        EXPECT_NE (ParamCodec::floatOfBits (request.value), 0.9f) << "the undone value is never sent";

    // A redo while the undo's own value is still unanswered goes the same way.
    nowMs += 1000;
    page->setParameter ({ parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, 0.6f }, 1, &undo);
    nowMs += 20;
    page->setParameter ({ parameter.blockId, parameter.paramId, ParamValueRequest::setNormalised, 0.8f }, 1, &undo);
    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (undo.redo());
    ASSERT_TRUE (settle());
    EXPECT_FLOAT_EQ (lastValueTheUnitReceived().value_or (-1.0f), 0.8f);
}
