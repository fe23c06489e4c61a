/*
 * Checks how parameter edits sent through a page turn into undo steps: which edits join into one
 * step, what undo and redo send, and which edits leave no step at all. Most tests first store the
 * value the unit is taken to have reported, since that is where an edit finds its old value. They
 * then edit at times they choose and either count the undo steps or look at the changes the page
 * recorded. The fixture never writes an edit back into the effect manager, so a test that needs
 * the reported value to follow its edits stores it itself.
 */
#include "layout/OstraEffectManager.h"

#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** A page with an undo manager, the effect manager's view of the unit and a clock the test sets. */
    struct UndoFixture
    {
        // Both callbacks capture this and read blockChannel and nowMs when called, so a test may
        // change either after construction, but the fixture must stay where it was built.
        UndoFixture()
        {
            services.effectManager = &effects;
            services.blockChannel = [this] (uint16_t, int& channel)
            {
                channel = blockChannel;
                return true;
            };

            page = std::make_unique<RecordingPage> (services);
            page->setMillisecondClock ([this]
                                       { return nowMs; });
        }

        /** Makes the parameter enumerated (its values have names) with the given index and normalised value on a channel. */
        void storeValue (uint16_t blockId, uint16_t paramId, int channel, int32_t index, float normalised, bool enumerated)
        {
            if (enumerated)
            {
                effects.addParamValueText (blockId, paramId, "FIRST");
                effects.addParamValueText (blockId, paramId, "SECOND");
            }

            // The record carries both forms of the value, the index and the normalised number,
            // because undo sends one or the other depending on the parameter and the edit's
            // request id.
            ParamValueRecord record;
            record.blockId = blockId;
            record.paramId = paramId;
            record.intValue = index;
            record.floatValue = normalised;
            effects.storeParamValue (channel, record);
        }

        // The clock is set before the edit because the page takes the edit's time from it. The
        // edit goes out with flags 1, which tells it apart from an undo's change, sent with 0. No
        // transaction is begun here, so the grouping into steps is left to the code under test.
        void edit (uint16_t blockId, uint16_t paramId, uint32_t requestId, float value, uint32_t atMs)
        {
            nowMs = atMs;
            page->setParameter ({ blockId, paramId, requestId, value }, 1, &undo);
        }

        /** Undoes one step and returns the changes it sent. */
        std::vector<RecordingPage::Change> undoOneStep()
        {
            // The number of changes sent so far marks where the undo's own begin. One step may
            // send several, and they are returned in the order sent.
            const auto before = page->getSentChanges().size();
            undo.undo();
            const auto sent = page->getSentChanges();
            return { sent.begin() + (std::ptrdiff_t) before, sent.end() };
        }

        // Counts by undoing, so the history is used up and the page records the undo changes too.
        // The limit of 100 ends the loop should the history never run out.
        int countUndoSteps()
        {
            int steps = 0;

            while (undo.canUndo() && steps < 100)
            {
                undo.undo();
                ++steps;
            }

            return steps;
        }

        // Members are destroyed in reverse order, so the page goes before the undo manager and
        // before the effect manager that the services point to. Keep the page declared after them.
        OstraEffectManager effects;
        MoxComponentComm::Services services;
        juce::UndoManager undo;
        std::unique_ptr<RecordingPage> page;
        uint32_t nowMs = 10000;
        int blockChannel = 0;
    };

    // Gives 0 when no parameter has the number format. The search starts at block 37, so 0 cannot
    // be a real result.
    uint16_t anyBlockWithDefinitions()
    {
        const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
        return found.has_value() ? found->blockId : (uint16_t) 0;
    }
} // namespace

TEST (ParameterAction, editsOfOneParameterCloserThan100MsFormOneUndoStep)
{
    const auto blockId = anyBlockWithDefinitions();
    ASSERT_NE (blockId, 0);

    struct Case
    {
        uint32_t gapMs;
        int steps;
    };

    // The limit itself is outside the window: edits at 5000 and 5099 join, edits at 5000 and 5100
    // do not.
    const Case cases[] = { { 0, 1 }, { 99, 1 }, { 100, 2 }, { 101, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gap " + std::to_string (c.gapMs));
        UndoFixture fixture;
        // Without a stored old value the edits would record no undo step, and the count would be
        // 0.
        fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);
        fixture.edit (blockId, 3, 82, 0.1f, 5000);
        fixture.edit (blockId, 3, 82, 0.2f, 5000 + c.gapMs);
        EXPECT_EQ (fixture.countUndoSteps(), c.steps);
    }
}

TEST (ParameterAction, aDragOfCloseEditsIsOneStepWhoseUndoEndsWithTheValueFromBeforeTheDrag)
{
    const auto blockId = anyBlockWithDefinitions();
    UndoFixture fixture;
    fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);

    // The edits run from 5000 to 5810, far more than 100 ms in all, so the gap has to be measured
    // from the previous edit and not from the first.
    for (uint32_t i = 0; i < 10; ++i)
    {
        fixture.edit (blockId, 3, 82, 0.1f * (float) (i + 1), 5000 + 90 * i);
        // Stands in for the unit reporting each new value, so every edit has a different old
        // value: 0.05 for the first, 0.1 for the second, 0.9 for the last.
        fixture.storeValue (blockId, 3, 0, 0, 0.1f * (float) (i + 1), false);
    }

    const auto restored = fixture.undoOneStep();
    // One undo sends all ten old values, newest edit first. In the opposite order the last one
    // sent would be 0.9 and the parameter would not be restored.
    ASSERT_EQ (restored.size(), 10u);
    EXPECT_FLOAT_EQ (restored.back().request.value, 0.05f);
    EXPECT_EQ (restored.back().request.requestId, 82u);
    EXPECT_FALSE (fixture.undo.canUndo());
}

TEST (ParameterAction, theEditsOfOneGestureAreOneStepHoweverFarApartAndAnotherGestureIsAnotherStep)
{
    const auto blockId = anyBlockWithDefinitions();
    ASSERT_NE (blockId, 0);

    struct Case
    {
        // Entry i of both arrays belongs to edit i. Gesture 0 means no gesture, which leaves only
        // the time between edits to join them.
        const char* name;
        uint32_t gestures[4];
        uint32_t requestIds[4];
        int steps;
    };

    // Edits 400 ms apart: only a gesture joins them.
    const Case cases[] = {
        { "one slow drag", { 7, 7, 7, 7 }, { 82, 82, 82, 82 }, 1 },
        { "one turn of the wheel, up and down", { 8, 8, 8, 8 }, { 10, 10, 11, 10 }, 1 },
        { "two drags", { 7, 7, 9, 9 }, { 82, 82, 82, 82 }, 2 },
        { "no gesture", { 0, 0, 0, 0 }, { 82, 82, 82, 82 }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndoFixture fixture;
        fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);

        for (int i = 0; i < 4; ++i)
        {
            // The scope closes after each edit, so it is the same gesture number given again that
            // joins the edits, even when the request id changes between them.
            const MoxComponentComm::ScopedEditGesture gesture (*fixture.page, c.gestures[i]);
            fixture.edit (blockId, 3, c.requestIds[i], 0.1f * (float) (i + 1), 5000 + 400 * (uint32_t) i);
        }

        EXPECT_EQ (fixture.countUndoSteps(), c.steps);
    }

    // The first undo of a slow drag sends the value from before it last.
    UndoFixture fixture;
    fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);

    for (uint32_t i = 0; i < 5; ++i)
    {
        const MoxComponentComm::ScopedEditGesture gesture (*fixture.page, 3);
        fixture.edit (blockId, 3, 82, 0.1f * (float) (i + 1), 5000 + 500 * i);
    }

    const auto restored = fixture.undoOneStep();
    ASSERT_EQ (restored.size(), 5u);
    EXPECT_FLOAT_EQ (restored.back().request.value, 0.05f);
    EXPECT_FALSE (fixture.undo.canUndo());
}

TEST (ParameterAction, editsOfOtherParametersOrOtherRequestIdsAreSeparateSteps)
{
    const auto blockId = anyBlockWithDefinitions();
    UndoFixture fixture;
    fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);
    fixture.storeValue (blockId, 4, 0, 0, 0.05f, false);
    fixture.storeValue ((uint16_t) (blockId + 1), 4, 0, 0, 0.05f, false);
    // The edits are 1 ms apart, so time alone would join them. Each differs from the one before in
    // a single respect: the parameter, then the request id, then the block.
    fixture.edit (blockId, 3, 82, 0.1f, 5000);
    fixture.edit (blockId, 4, 82, 0.1f, 5001);
    fixture.edit (blockId, 4, 10, 0.0f, 5002);
    fixture.edit ((uint16_t) (blockId + 1), 4, 10, 0.0f, 5003);
    EXPECT_EQ (fixture.countUndoSteps(), 4);
}

TEST (ParameterAction, undoSendsTheOldValueSoThatTheParameterIsRestored)
{
    const auto blockId = anyBlockWithDefinitions();

    struct Case
    {
        const char* name;
        bool enumerated;
        uint32_t editRequestId;
        uint32_t undoRequestId;
        float oldValue;
    };

    // A step of an enumerated value is undone by setting its old index, never by another step; a knob
    // or slider edit (82) goes back to the normalised value the unit reported, enumerated or not.
    const Case cases[] = {
        { "enumerated set", true, 82, 82, 0.25f },
        { "enumerated integer set", true, 9, 9, 2.0f },
        { "enumerated step up", true, 10, 9, 2.0f },
        { "enumerated step down", true, 11, 9, 2.0f },
        { "enumerated large step up", true, 12, 9, 2.0f },
        { "enumerated large step down", true, 13, 9, 2.0f },
        { "continuous set", false, 82, 82, 0.25f },
        { "continuous step", false, 10, 82, 0.25f },
        { "continuous integer set", false, 9, 82, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndoFixture fixture;
        fixture.blockChannel = 2;
        // Index 2 and 0.25 are the old value in its two forms. For example, an enumerated step up
        // (10) is undone by request 9 with 2.0, a continuous one by request 82 with 0.25.
        fixture.storeValue (blockId, 5, 2, 2, 0.25f, c.enumerated);
        fixture.storeValue (blockId, 5, 0, 7, 0.75f, false); // another channel must not be read

        fixture.edit (blockId, 5, c.editRequestId, 1.0f, 5000);
        const auto restored = fixture.undoOneStep();

        ASSERT_EQ (restored.size(), 1u);
        EXPECT_EQ (restored[0].request.blockId, blockId);
        EXPECT_EQ (restored[0].request.paramId, 5);
        EXPECT_EQ (restored[0].request.requestId, c.undoRequestId);
        EXPECT_FLOAT_EQ (restored[0].request.value, c.oldValue);
        // The edit went out with flags 1; its undo does not repeat them.
        EXPECT_EQ (restored[0].flags, 0);
    }
}

TEST (ParameterAction, performingSendsTheEditWithItsFlagsAndRedoSendsItAgain)
{
    const auto blockId = anyBlockWithDefinitions();
    UndoFixture fixture;
    fixture.storeValue (blockId, 3, 0, 0, 0.05f, false);
    fixture.edit (blockId, 3, 10, 0.0f, 5000);

    auto sent = fixture.page->getSentChanges();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].request.requestId, 10u);
    EXPECT_EQ (sent[0].flags, 1);

    fixture.undo.undo();
    fixture.undo.redo();
    sent = fixture.page->getSentChanges();
    // The three changes are the edit, its undo and the redo, so index 2 is the redo, with the
    // request id and flags of the first.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[2].request.requestId, 10u);
    EXPECT_EQ (sent[2].flags, 1);

    // The clock has stood at 5000 since the edit. Request id 10 is the edit's own, not the 82 that
    // undoing a continuous step sends.
    const auto& last = fixture.page->getLastEdit();
    EXPECT_EQ (last.blockId, blockId);
    EXPECT_EQ (last.requestId, 10u);
    EXPECT_EQ (last.timeMs, 5000u);
}

TEST (ParameterAction, anEditWhoseOldValueWasNeverReadIsSentWithoutAnUndoStep)
{
    // Undo could only invent the old value (the minimum, say): the edit goes out, and nothing is recorded.
    struct Case
    {
        const char* name;
        bool withEffectManager;
    };

    const Case cases[] = { { "no effect manager", false }, { "value never reported", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OstraEffectManager effects;
        MoxComponentComm::Services services;

        // With the manager present, nothing is stored in it, so the old value is as unknown as
        // without one.
        if (c.withEffectManager)
            services.effectManager = &effects;

        RecordingPage page (services);
        juce::UndoManager undo;
        page.setParameter ({ 40, 3, 9, 4.0f }, 0, &undo);

        const auto sent = page.getSentChanges();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].request.requestId, 9u);
        EXPECT_FLOAT_EQ (sent[0].request.value, 4.0f);
        EXPECT_FALSE (undo.canUndo());
    }
}

TEST (ParameterAction, anUndoManagerThatOutlivesItsPageUndoesNothing)
{
    juce::UndoManager undo;

    {
        RecordingPage page;
        page.setParameter ({ 40, 3, 82, 0.5f }, 0, &undo);
    }

    undo.undo(); // the action fails, and the undo manager drops its history
    EXPECT_FALSE (undo.canUndo());
    // JUCE's undo manager adds up these units to decide when old steps are dropped; 10 is also the
    // default of its action base class.
    EXPECT_EQ (ParameterAction().getSizeInUnits(), 10);
}
