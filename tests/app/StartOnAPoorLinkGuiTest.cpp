#include "ApplicationTestSupport.h"

#include "comm/ParamCodec.h"
#include "comm/SysExIdentity.h"
#include "device/OstraDeviceManager.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/blocks/MoxBlockComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"

// A start on a link that loses answers: the current preset is read before the long read of the
// preset names, and the grid shows the unit's blocks while the names still come in behind it; the
// grid, the control bar and the current preset's pages never wait behind the answers the unit
// loses of what the editor reads behind them.

namespace
{
    constexpr int waitMs = 120000;
    constexpr uint32_t blockListRequest = 46;
    constexpr uint32_t presetNameRequest = 42;
    constexpr uint32_t deviceNameBlock = 1, deviceNameParam = 1348;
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
            return firstPlaceOf (target);
        }

        int firstPlaceOf (const SimulatedUnitPorts::FaultTarget& target)
        {
            const auto received = unit->getReceivedMessages();

            for (size_t i = 0; i < received.size(); ++i)
                if (target.matches (received[i]))
                    return (int) i;

            return -1;
        }

        int countReceived (const SimulatedUnitPorts::FaultTarget& target)
        {
            int count = 0;

            for (const auto& message : unit->getReceivedMessages())
                count += target.matches (message) ? 1 : 0;

            return count;
        }

        juce::int64 mouseTime = juce::Time::currentTimeMillis();

        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }

        /** Whether the control bar shows the unit's preset and takes the player's input. */
        bool barIsUsable()
        {
            if (! bar().isStateValid() || (int) bar().getStateCopy().getPresetNumber() != unit->getState().getCurrentPreset())
                return false;

            for (auto* button : bar().getSwitchedButtons())
                if (button != nullptr && ! button->isEnabled())
                    return false;

            return true;
        }

        /** Whether the block page shows a block whose knobs all show the unit's values and take the player's input. */
        bool pageIsUsable (uint16_t block)
        {
            int knobs = 0;

            for (int i = 0; i < editor().getNumPageControls(); ++i)
            {
                auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));

                if (knob == nullptr || knob->blockId != block || ! knob->isShowing() || ! knob->isBound() || ! SimulatedParameters::findShape (block, knob->paramId).has_value())
                    continue;

                if (knob->valueText.isEmpty() || ! knob->isEnabled())
                    return false;

                ++knobs;
            }

            return editor().getBlockId() == block && knobs > 0;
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

    // The grid comes while the names are still to be read: being read, or not begun yet.
    int namesAsked = -1;
    bool namesEnded = true;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (! gridShowsTheUnit())
                                              return false;

                                          namesAsked = unit->countReceivedRequests (presetNameRequest);
                                          namesEnded = names.status == (uint32_t) KelStateMachine::done || definitions.status == (uint32_t) KelStateMachine::done;
                                          return true;
                                      },
                                      waitMs));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "start-on-a-poor-link");
    EXPECT_FALSE (namesEnded) << "the names were read before the grid showed";
    EXPECT_LT (namesAsked, numPresets);

    // What the unit received: the current preset's grid before the first name.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return firstPlaceOf (presetNameRequest) >= 0; }, waitMs));
    const auto firstBlockList = firstPlaceOf (blockListRequest);
    ASSERT_GE (firstBlockList, 0);
    EXPECT_LT (firstBlockList, firstPlaceOf (presetNameRequest));
}

TEST_F (StartOnAPoorLink, theGridTheControlBarAndABlockPageComeBeforeTheReadsThatWaitOnLostAnswers)
{
    // An earlier session read the unit's definitions and kept them.
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd (600000));
    application->shutdown();
    application.reset();

    SimulatedUnitPorts::FaultTarget nameRead;
    nameRead.function = 0x01;
    nameRead.requestId = ParamCodec::requestValueAndText;
    nameRead.a = deviceNameBlock;
    nameRead.b = deviceNameParam;

    SimulatedUnitPorts::FaultTarget sysInfo;
    sysInfo.function = SysExCodec::functionSysInfo;

    SimulatedUnitPorts::FaultTarget cabinetName;
    cabinetName.function = 0x01;
    cabinetName.requestId = SimulatedNames::requestCabinetName;

    // Each trial a start on a link that loses a tenth of the answers, and the first two answers
    // to the unit's name besides: what waits on them waits behind the grid, the bar and the page.
    for (const int seed : { 85, 7, 11 })
    {
        SCOPED_TRACE (seed);
        unit->clearFaults();
        unit->clearLog();
        unit->setFaultSeed (seed);
        unit->setDropFraction (0.1);
        unit->dropRepliesTo (nameRead, 2);
        start (shippedEditorSkin());

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return gridShowsTheUnit() && barIsUsable(); },
                                          waitMs));
        EXPECT_LE (countReceived (nameRead), 2) << "the grid waited for the unit's name";

        // Of what the unit received, the current preset's grid came before the unit's name, its
        // system information and its cabinets' names.
        const auto firstBlockList = firstPlaceOf (blockListRequest);
        ASSERT_GE (firstBlockList, 0);

        for (const auto* target : { &nameRead, &sysInfo, &cabinetName })
        {
            const auto place = firstPlaceOf (*target);
            EXPECT_TRUE (place < 0 || firstBlockList < place) << "a read behind the grid came first, at " << place << " of the unit's requests";
        }

        // A block of the preset, clicked on the grid, shows its values and takes the player's turns.
        MoxBlockComponent* cell = nullptr;

        for (int index = 0; index < SimulatedUnitState::numGridCells && cell == nullptr; ++index)
            if (auto* candidate = grid().getCell (index % SimulatedUnitState::gridRows, index / SimulatedUnitState::gridRows);
                candidate != nullptr && candidate->getBlockId() != 0 && SimulatedPresetState::hasBlock (candidate->getBlockId()))
                cell = candidate;

        ASSERT_NE (cell, nullptr);
        const auto block = (uint16_t) cell->getBlockId();
        clickThroughPeer (*cell, mouseTime);
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return pageIsUsable (block); },
                                          waitMs));
        keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "start-on-a-poor-link-page");

        // The reads behind go on; the player quits meanwhile.
        application->shutdown();
        application.reset();
    }
}
