/*
 * Drives a scene row's menu and columns with no unit attached and reads the outcome straight from
 * the device manager's queue and operations. The menu and column checks build a RowOverModel, set
 * a scene or a block on its row, then look at the packed job argument or at the parameter the
 * column would poll. No device step runs here, so what a menu choice queues is still queued when
 * it is checked.
 */
#include "device/SimulatedJobFixture.h"
#include "pages/performance/SceneControl.h"
#include "pages/performance/SceneManagerPanel.h"

#include <gtest/gtest.h>

namespace
{
    /** A row over a device model without a unit: what its menu queues is read from the model's operations. */
    struct RowOverModel
    {
        RowOverModel() : manager (CorvaDeviceManager::Services {})
        {
            PageServices services;
            services.deviceManager = &manager;
            row = std::make_unique<SceneControl> (services);
        }

        PresetStateMachine& operation (OperationId id) { return manager.getOperation (id); }

        // Declared ahead of the row, which is handed a pointer to it, so that the manager is
        // destroyed last.
        OstraWithIdentity manager;
        std::unique_ptr<SceneControl> row;
    };
} // namespace

TEST (SceneControl, copyAndSwapQueueTheirOperationWithTheSourceSceneAndTheTargets)
{
    struct Case
    {
        int scene;
        int choice;
        bool swap;
        uint32_t argument;
    };

    // The source scene sits in the low bits. A copy puts a mask of targets from bit 16 up: scene 0
    // to the end is scenes 1 to 7, 0xFE, and choice 6 is scene index 5, 0x20. A swap puts the
    // other scene's index there instead, so firstSwap + 4 gives 4 << 16.
    const Case cases[] = {
        { 0, SceneControl::copyToEnd, false, 0 | (0xFEu << 16) },
        { 6, SceneControl::copyToEnd, false, 6 | (0x80u << 16) },
        { 3, SceneControl::copyToAll, false, 3 | (0xFFu << 16) },
        { 2, 6, false, 2 | (0x20u << 16) },
        { 1, SceneControl::firstSwap + 4, true, 1 | (4u << 16) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        RowOverModel rig;
        rig.row->setSceneIndex (c.scene);
        rig.row->performMenuChoice (c.choice);
        ASSERT_EQ (rig.manager.getOperationQueue().size(), 1);
        EXPECT_EQ (rig.operation (c.swap ? OperationId::swapScenes : OperationId::copyScene).jobArgument, c.argument);
    }

    // Copy to END from the last scene has no target: nothing is queued.
    RowOverModel last;
    last.row->setSceneIndex (7);
    last.row->performMenuChoice (SceneControl::copyToEnd);
    EXPECT_TRUE (last.manager.getOperationQueue().isEmpty());

    // A copy chosen while the last one is still queued keeps the queued one's targets.
    RowOverModel busy;
    busy.row->setSceneIndex (0);
    busy.row->performMenuChoice (SceneControl::copyToAll);
    // On its own choice 2 would mean scene index 1, mask 0x02; the argument checked below is still
    // 0xFF.
    busy.row->performMenuChoice (2);
    EXPECT_EQ (busy.manager.getOperationQueue().size(), 1);
    EXPECT_EQ (busy.operation (OperationId::copyScene).jobArgument, 0xFFu << 16);
}

TEST (SceneControl, onlyBlocksWithAPerSceneBypassAreBypassedByARow)
{
    const std::pair<uint32_t, bool> cases[] = {
        { 0, false }, { 2, false }, { 58, true }, { 118, true }, { 126, false }, { 129, false }, { 130, true },
        { 174, false }, { 182, false }, { 185, false }, { 190, false }, { 1024, false }, { 1087, false }, { 0x10000, false },
    };

    for (const auto& [block, bypassable] : cases)
        EXPECT_EQ (SceneControl::isBypassable (block), bypassable) << block;
}

TEST (SceneControl, aShuntColumnHasNoBypassParameterToPoll)
{
    RowOverModel rig;
    auto& row = rig.row;
    row->setColumnBlock (0, 1024);
    EXPECT_EQ (row->getColumn (0).bypassParamId, SceneControl::noParameter);
    row->setColumnBlock (1, 58);
    EXPECT_NE (row->getColumn (1).bypassParamId, SceneControl::noParameter);
    // Block 0 empties the column, and the parameter that block 58 brought has to go with it.
    row->setColumnBlock (1, 0);
    EXPECT_EQ (row->getColumn (1).blockId, 0u);
    EXPECT_EQ (row->getColumn (1).bypassParamId, SceneControl::noParameter);
}
