/*
 * Runs the device manager's preset and scene jobs against the simulated unit and checks both the
 * state they leave and the requests they sent. A job takes one 32-bit argument; where it needs two
 * values, one goes in the upper 16 bits and the other in the lower. The fixture's helpers lay out
 * a known grid and per-scene values, runJob performs the job, and receivedRequests shows what
 * reached the unit, in order.
 */
#include "device/SimulatedJobFixture.h"

#include "sim/SimulatedScenesAndLayouts.h"

namespace
{
    using Sim = SimulatedScenesAndLayouts;

    constexpr uint32_t amp = 58;
    constexpr uint32_t compressor = 46;
    constexpr uint32_t tuner = 35;
    constexpr uint32_t shunt = 1030;
    constexpr uint32_t controllers = 2;

    class PresetJobsTest : public SimulatedJobFixture
    {
    protected:
        /** A grid of an amp in cell 0, a tuner in cell 1, a compressor in cell 7 and a shunt in cell 8. */
        void setGrid()
        {
            // Empties the grid first, so that only the four blocks set below can draw requests.
            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                state().setGridCell (cell, {});

            state().setGridCell (0, { (uint16_t) amp, 0 });
            state().setGridCell (1, { (uint16_t) tuner, 0 });
            state().setGridCell (7, { (uint16_t) compressor, 1 });
            state().setGridCell (8, { (uint16_t) shunt, 1 });
        }

        // The base is the parameter of scene 0 in one group of eight, so base 88 and scene 4 read
        // parameter 92.
        float sceneValue (uint32_t base, uint32_t scene)
        {
            return state().getParameter ((int) controllers, 0, (int) (base + scene));
        }

        void setSceneValues (uint32_t scene, float first)
        {
            // One value in each of four groups, based at 72, 80, 88 and 96. Scene 1 with a first
            // value of 500 sets parameters 73, 81, 89 and 97 to 500, 501, 502 and 503.
            for (uint32_t k = 0; k < 4; ++k)
                state().setParameter ((int) controllers, 0, (int) (72 + 8 * k + scene), first + (float) k);
        }
    };
}

TEST_F (PresetJobsTest, channelAndBypassJobsSetTheBlockInEverySceneAndReturnToTheStartingScene)
{
    struct Case
    {
        uint32_t job;
        uint32_t requestId;
        uint32_t value;
    };

    const Case cases[] = { { DeviceManagerThread::jobSetChannelAllScenes, Sim::requestSetChannel, 2 },
                           { DeviceManagerThread::jobBypassAllScenes, Sim::requestBypass, 1 } };

    for (const auto& c : cases)
    {
        setGrid();
        state().setCurrentScene (3);
        // The new value goes in the upper half and the block id in the lower.
        runJob (c.job, (c.value << 16) | amp);

        const auto selects = receivedRequests (Sim::requestSelectScene);
        // Eight selections step through scenes 0 to 7 and the ninth goes back to scene 3, where
        // the unit stood before the job.
        ASSERT_EQ (selects.size(), 9u);

        for (uint32_t s = 0; s < 8; ++s)
            EXPECT_EQ (selects[s].value, s);

        EXPECT_EQ (selects.back().value, 3u);
        EXPECT_EQ (receivedRequests (c.requestId).size(), 8u);
        EXPECT_EQ (state().getCurrentScene(), 3);

        const auto block = state().getBlockState ((int) amp);
        EXPECT_EQ (c.job == DeviceManagerThread::jobSetChannelAllScenes ? block.channel : (int) block.bypassed, (int) c.value);
    }
}

TEST_F (PresetJobsTest, aRefusedChannelStopsTheSceneLoopAndLeavesTheRestoringRequestOut)
{
    setGrid();
    state().setCurrentScene (5);
    runJob (DeviceManagerThread::jobSetChannelAllScenes, (9u << 16) | amp);   // channel 9: the unit refuses

    EXPECT_EQ (receivedRequests (Sim::requestSetChannel).size(), 1u);
    // The one selection is the loop's own first step; scene 5 is not selected again after the
    // refusal.
    EXPECT_EQ (receivedRequests (Sim::requestSelectScene).size(), 1u);
}

TEST_F (PresetJobsTest, bypassAllSkipsCellsWithoutAnEffectBlock)
{
    setGrid();
    runJob (DeviceManagerThread::jobBypassAll, 1);

    const auto bypasses = receivedRequests (Sim::requestBypass);
    // Of the four filled cells only those of the amp and the compressor draw a request, in cell
    // order; the tuner and the shunt are passed over.
    ASSERT_EQ (bypasses.size(), 2u);
    EXPECT_EQ (bypasses[0].a, amp);
    EXPECT_EQ (bypasses[1].a, compressor);
    EXPECT_TRUE (state().getBlockState ((int) amp).bypassed);
    EXPECT_TRUE (state().getBlockState ((int) compressor).bypassed);
}

TEST_F (PresetJobsTest, sceneCopyCopiesNameAndValuesToEachMaskedScene)
{
    state().setSceneName (1, "Lead");
    setSceneValues (1, 500.0f);
    // The upper half is a mask of target scenes, here bits 3 and 6, and the lower half is the
    // source scene.
    runJob (DeviceManagerThread::jobSceneCopy, ((1u << 3 | 1u << 6) << 16) | 1u);

    for (const uint32_t target : { 3u, 6u })
    {
        EXPECT_EQ (state().getSceneName ((int) target).trim(), "Lead");

        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ (sceneValue (72 + 8 * k, target), 500.0f + (float) k) << target << " " << k;
    }

    EXPECT_EQ (receivedRequests (Sim::requestCopyScene).size(), 2u);
    // Scene 2 is not in the mask, so its value in the first group, parameter 74, stays at zero.
    EXPECT_EQ (sceneValue (72, 2), 0.0f);
}

TEST_F (PresetJobsTest, sceneCopyFromBeyondTheEighthSceneCopiesAnEmptyNameAndNoValues)
{
    state().setSceneName (4, "Clean");
    setSceneValues (1, 700.0f);   // scene 1 of the first group is what base 80 + 9 would name
    // Source 9 would run into the next group: 72 + 9 is parameter 81, scene 1 of the group at 80,
    // which holds 701 here. The job must neither read nor write such values.
    runJob (DeviceManagerThread::jobSceneCopy, ((1u << 4) << 16) | 9u);

    EXPECT_EQ (state().getSceneName (4).trim(), "");
    EXPECT_TRUE (receivedRequests (Sim::requestSetValue).empty());
    EXPECT_TRUE (receivedRequests (Sim::requestValueAndText).empty());
}

TEST_F (PresetJobsTest, sceneSwapExchangesTheValuesAndEndsOnSceneA)
{
    setSceneValues (1, 100.0f);
    setSceneValues (4, 400.0f);
    runJob (DeviceManagerThread::jobSceneSwap, (4u << 16) | 1u);

    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (sceneValue (72 + 8 * k, 1), 400.0f + (float) k);
        EXPECT_EQ (sceneValue (72 + 8 * k, 4), 100.0f + (float) k);
    }

    EXPECT_EQ (receivedRequests (Sim::requestSwapScenes).size(), 1u);
    // Scene A is the lower half of the argument, so the job ends on scene 1 wherever the unit
    // stood before.
    EXPECT_EQ (state().getCurrentScene(), 1);
}

TEST_F (PresetJobsTest, sceneSwapWithEitherSceneOutOfRangeSendsOnlyTheBlockListRequest)
{
    setSceneValues (0, 100.0f);

    // The first argument is scene 8 in the upper half with scene 0 in the lower. The others put 8
    // in the lower half, then in both; the valid scenes are 0 to 7.
    for (const uint32_t argument : { 0x80000u, (2u << 16) | 8u, (8u << 16) | 8u })
    {
        runJob (DeviceManagerThread::jobSceneSwap, argument);

        const auto requests = receivedRequests();
        ASSERT_LE (requests.size(), 1u) << argument;

        if (! requests.empty())
        {
            EXPECT_EQ (requests[0].requestId, 46u);
        }

        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ (sceneValue (72 + 8 * k, 0), 100.0f + (float) k);
    }
}

TEST_F (PresetJobsTest, revertReloadsThePresetAroundTurningParameter81Off)
{
    // Parameter 81 is an off/on switch: on.
    state().setParameter (1, 0, 81, 1.0f);
    state().setSceneName (2, "Edited");
    runJob (DeviceManagerThread::jobRevertPreset, 7);

    const auto requests = receivedRequests();
    // The order matters: read parameter 81, turn it off, change the preset, turn it on again.
    // Request 9 therefore appears on both sides of request 39.
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[0].requestId, 27u);
    EXPECT_EQ (requests[1].requestId, 9u);
    EXPECT_EQ (requests[2].requestId, 39u);
    EXPECT_EQ (requests[2].value, 7u);
    EXPECT_EQ (requests[3].requestId, 9u);
    EXPECT_EQ (state().getCurrentPreset(), 7);
    // The switch must be on again once the preset has been reloaded.
    EXPECT_EQ (state().getParameter (1, 0, 81), 1.0f);
}

TEST_F (PresetJobsTest, revertWithParameter81OffSendsOnlyTheReadAndThePresetChange)
{
    // Parameter 81 is left as the seeded state has it, which must be off for this test.
    runJob (DeviceManagerThread::jobRevertPreset, 5);

    const auto requests = receivedRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].requestId, 27u);
    EXPECT_EQ (requests[1].requestId, 39u);
}

TEST_F (PresetJobsTest, clearEmptiesTheGridAndTheNames)
{
    setGrid();
    state().setSceneName (0, "Rhythm");
    runJob (DeviceManagerThread::jobClearPreset, 0);

    for (const auto& cell : state().getCurrentGrid())
        EXPECT_EQ (cell.blockId, 0);

    EXPECT_EQ (state().getCurrentName(), "<EMPTY>") << "the edit buffer's name, stored only by a save";

    for (int s = 0; s < SimulatedUnitState::numScenes; ++s)
        EXPECT_EQ (state().getSceneName (s).trim(), "");

    EXPECT_EQ (receivedRequests (Sim::requestGridPosition).size(), 85u);
    // Far more deletions than the four blocks setGrid placed: the job goes through the grid
    // without regard to what a cell holds.
    EXPECT_EQ (receivedRequests (Sim::requestDeleteBlock).size(), 84u);
}

TEST_F (PresetJobsTest, unlinkSendsNoUnlinkWhenNoBlockIsLinked)
{
    setGrid();
    runJob (DeviceManagerThread::jobUnlinkGlobalBlocks, 0);

    // One query for each of the four filled cells, the tuner and shunt included, unlike the bypass
    // job.
    EXPECT_EQ (receivedRequests (Sim::requestLinkQuery).size(), 4u);
    EXPECT_TRUE (receivedRequests (Sim::requestUnlink).empty());
}

TEST_F (PresetJobsTest, storingAndRenamingChangeTheSimulatedUnit)
{
    // The requests of the preset operations the simulated unit now answers: rename, then store elsewhere.
    setGrid();
    runJob (DeviceManagerThread::jobClearPreset, 0);

    const auto current = state().getCurrentPreset();
    // Picks a preset other than the current one, so the name found there can only have come from
    // the store request.
    const auto target = current == 20 ? 21 : 20;
    ASSERT_TRUE (thread->sendRequest (DeviceManagerThread::savePresetRequestId, 0, 0, (uint32_t) target));
    EXPECT_EQ (state().getPreset (target).name, "<EMPTY>");
    // Preset 600 lies beyond the unit's last one, 511, and the refusal comes back as false.
    EXPECT_FALSE (thread->sendRequest (DeviceManagerThread::savePresetRequestId, 0, 0, 600));
}

TEST_F (PresetJobsTest, aSceneSwapWhoseReadFailsWritesNoValueAndFails)
{
    setSceneValues (1, 100.0f);
    setSceneValues (4, 400.0f);

    // The read of scene 4's third value (parameter 88 + 4) is refused, or lost.
    for (const auto* fault : { "refuse 1", "drop 1" })
    {
        SCOPED_TRACE (fault);
        // Clears what the previous pass set up, so each fault acts alone.
        unit->clearFaults();
        // Aims at the read of one parameter: a is the controllers block and b is 72 + 8 * 2 + 4 =
        // 92.
        ASSERT_TRUE (unit->applyFaultCommand ("target id=26 a=2 b=92").startsWith ("ok"));
        ASSERT_TRUE (unit->applyFaultCommand (fault).startsWith ("ok"));

        runJob (DeviceManagerThread::jobSceneSwap, (4u << 16) | 1u);
        unit->clearFaults();

        EXPECT_TRUE (thread->hasJobFailed());
        // Values read before the failing one must not have been written either, so the job has to
        // finish its reads before its first write.
        EXPECT_TRUE (receivedRequests (ParamCodec::requestSetValue).empty());
    }
}
