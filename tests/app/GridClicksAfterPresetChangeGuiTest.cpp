#include "ApplicationTestSupport.h"

#include "device/CorvaDeviceManager.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedUnitState.h"

// A player's click on the grid right after a preset change, in the editor as the program entry
// builds it, against the simulated unit: the block clicked is the block selected and shown.

namespace
{
    class GridClicks : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }

        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }

        /** The button pressed at the cell's centre, held for a player's while (heartbeats go on meanwhile), then released. */
        void clickCell (int row, int column, int heldHeartbeats)
        {
            auto* cell = grid().getCell (row, column);
            ASSERT_NE (cell, nullptr);
            const auto at = window().getLocalPoint (cell, cell->getLocalBounds().getCentre().toFloat());
            send (at, {});
            send (at, juce::ModifierKeys::leftButtonModifier);

            if (heldHeartbeats > 0)
            {
                ASSERT_TRUE (waitForHeartbeats (window(), heldHeartbeats));
            }

            send (at, {});
            ASSERT_TRUE (drainMessageQueue());
        }

        void send (juce::Point<float> at, juce::ModifierKeys buttons)
        {
            auto* peer = window().getPeer();
            ASSERT_NE (peer, nullptr);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time += 120);
        }

        bool invoke (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
            return application->getCommandManager().invoke (info, false);
        }

        juce::int64 time = juce::Time::currentTimeMillis();
    };

    /** Preset p holds an amp at row 1 and a reverb at row 3, both in column p + 1, the amp feeding nothing. */
    SimulatedUnitState::Preset presetNumbered (int p)
    {
        SimulatedUnitState::Preset preset;
        preset.name = "Clicks " + juce::String (p);
        preset.grid[(size_t) ((p + 1) * 6 + 1)] = { 58, 0 };
        preset.grid[(size_t) ((p + 1) * 6 + 3)] = { 66, 0 };
        return preset;
    }
} // namespace

TEST_F (GridClicks, aClickRightAfterAPresetChangeSelectsTheBlockClicked)
{
    constexpr int changes = 4;

    for (int p = 0; p <= changes; ++p)
        unit->getState().setPreset (p, presetNumbered (p));

    unit->getState().setCurrentPreset (0);
    start (shippedEditorSkin());
    auto* manager = services().getDeviceManager();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window().isConnectedToUnit() && manager->getOperationQueue().isEmpty() && grid().getCell (1, 1)->getBlockId() == 58; },
                                      60000));
    // The definitions read, which begins after the preset shows, resets the grid: it ends first.
    ASSERT_TRUE (waitUntilStartUpReadsEnd());

    auto* editor = dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor));
    ASSERT_NE (editor, nullptr);

    for (int p = 1; p <= changes; ++p)
    {
        // Every other change meets a unit slow to answer, so that the change holds the grid a while.
        if (p % 2 != 0)
        {
            ASSERT_TRUE (unit->applyFaultCommand ("delay 400").startsWith ("ok"));
        }

        ASSERT_TRUE (invoke (1123)); // the next preset, as its key does
        const int column = p + 1;
        const int row = p % 2 == 0 ? 1 : 3;
        const uint16_t blockId = row == 1 ? 58 : 66;

        if (p % 2 == 0)
        {
            // The moment the new preset's grid shows, the player clicks its amp.
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return grid().getCell (1, column)->getBlockId() == 58; },
                                              20000))
                << p;
            clickCell (row, column, 3);
        }
        else
        {
            // Quicker still: while the change holds the grid, where the reverb is about to show.
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return ! grid().getCell (row, column)->isEnabled(); },
                                              20000))
                << p;
            clickCell (row, column, 0);
            unit->applyFaultCommand ("clear");
        }

        // A slow build (ThreadSanitizer's) takes several seconds over the change that follows: the
        // waits are generous, and end as soon as the block shows.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return grid().getSelectedBlockId() == blockId; },
                                          60000))
            << "preset " << p;
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return editor->getBlockId() == blockId; },
                                          60000))
            << "preset " << p;

        // Still selected once the change's follow-ups have run.
        ASSERT_TRUE (waitUntilEditorSettled (*application));
        EXPECT_EQ (grid().getSelectedBlockId(), blockId) << "preset " << p;
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
}
