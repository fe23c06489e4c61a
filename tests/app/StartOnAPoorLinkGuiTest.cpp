#include "ApplicationTestSupport.h"

#include "device/OstraDeviceManager.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/blocks/MoxBlockComponent.h"

// A start on a link that loses answers: the current preset is read before the long read of the
// preset names, and the grid shows the unit's blocks while the names still come in behind it.

namespace
{
    constexpr int waitMs = 120000;
    constexpr uint32_t blockListRequest = 46;
    constexpr uint32_t presetNameRequest = 42;
    constexpr int numPresets = 512;

    class StartOnAPoorLink : public ApplicationFixture
    {
    protected:
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }

        /** Whether every cell of the grid page shows the block the unit holds there, and the preset has blocks. */
        bool gridShowsTheUnit()
        {
            const auto cells = unit->getState().getCurrentGrid();
            int blocks = 0;

            for (int column = 0; column < SimulatedUnitState::gridColumns; ++column)
            {
                for (int row = 0; row < SimulatedUnitState::gridRows; ++row)
                {
                    const auto onUnit = cells[(size_t) (column * SimulatedUnitState::gridRows + row)].blockId;
                    auto* cell = grid().getCell (row, column);

                    if (cell == nullptr || (int) cell->getBlockId() != onUnit)
                        return false;

                    blocks += onUnit != 0 ? 1 : 0;
                }
            }

            return blocks > 0;
        }

        /** Where the first function-0x01 request with this id stands among what the unit received; -1 when none came. */
        int firstPlaceOf (uint32_t requestId)
        {
            SimulatedUnitPorts::FaultTarget target;
            target.function = 0x01;
            target.requestId = requestId;
            const auto received = unit->getReceivedMessages();

            for (size_t i = 0; i < received.size(); ++i)
                if (target.matches (received[i]))
                    return (int) i;

            return -1;
        }
    };
} // namespace

TEST_F (StartOnAPoorLink, theCurrentPresetIsReadBeforeTheNamesAndTheGridShowsWhileTheNamesAreStillRead)
{
    // An earlier session read the unit's definitions and kept them, as a player's second start finds them.
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd (600000));
    application->shutdown();
    application.reset();

    unit->clearLog();
    unit->setFaultSeed (85);
    unit->setDropFraction (0.1);
    start (shippedEditorSkin());

    // The names are read on their own, or within the definitions when those are read again.
    auto* manager = services().getDeviceManager();
    const auto& names = manager->getOperation (OperationId::refreshPresetNames);
    const auto& definitions = manager->getOperation (OperationId::queryAllParamDefinitions);

    // The grid comes while the names are still being read.
    int namesAsked = -1;
    bool namesRunning = false;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (! gridShowsTheUnit())
                                              return false;

                                          namesAsked = unit->countReceivedRequests (presetNameRequest);
                                          namesRunning = names.active != 0 || definitions.active != 0;
                                          return true;
                                      },
                                      waitMs));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "start-on-a-poor-link");
    EXPECT_TRUE (namesRunning) << "the names were read before the grid showed";
    EXPECT_LT (namesAsked, numPresets);

    // What the unit received: the current preset's grid before the first name.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return firstPlaceOf (presetNameRequest) >= 0; }, waitMs));
    const auto firstBlockList = firstPlaceOf (blockListRequest);
    ASSERT_GE (firstBlockList, 0);
    EXPECT_LT (firstBlockList, firstPlaceOf (presetNameRequest));
}
