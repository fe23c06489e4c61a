/*
 * Runs the scene manager panel against a simulated unit and checks both directions: changes made
 * on the unit must reach the rows, and clicks, menu choices and typed names must reach the unit
 * and be read back. SetUp() loads a preset and named scenes, starts polling and only then builds
 * the panel. Nothing moves by itself on the panel's side: a test acts, then ticks the device model
 * and the panel until a condition holds. Rows, scenes and columns are counted from 0 in the code,
 * while scene names and menu texts count from 1.
 */
#include "pages/EditorPageRig.h"

#include "comm/MidiProcessing.h"
#include "device/PolledUnitFixture.h"
#include "pages/performance/SceneControl.h"
#include "pages/performance/SceneManagerPanel.h"
#include "sim/SimulatedFrontPanel.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint32_t amp1 = 58, amp2 = 59, cab1 = 62, drive1 = 118, delay1 = 70;

    /**
        The scene manager in a window over the real engine, the device manager and its polling
        thread talking to the simulated unit. tick() is the heartbeat: the device model's step, then
        the panel's refresh.
    */
    class SceneManagerWithUnit : public PolledUnitFixture<>
    {
    protected:
        SceneManagerWithUnit() : PolledUnitFixture (48) {}

        void SetUp() override
        {
            PolledUnitFixture::SetUp();

            // A fatal assertion in the base SetUp() returns only from that function, so the
            // failure has to be asked for here before anything is built on the engine and the
            // unit.
            if (HasFatalFailure())
                return;

            auto preset = ampIntoCabPreset ("Scenes");
            // The grid index is column * 6 + row, so this is column 3, row 1 (index 19), and the
            // delay follows in column 4 of the same row (index 25).
            preset.grid[(size_t) (3 * 6 + 1)] = { drive1, 1 << 1 };
            preset.grid[(size_t) (4 * 6 + 1)] = { delay1, 1 << 1 };

            for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
                preset.sceneNames[(size_t) scene] = "Scene " + juce::String (scene + 1);

            // The contents are in place before polling starts, so the first answers already
            // describe this preset and not the one the unit began with.
            unit->getState().setCurrentContents (preset);

            makeDeviceModel ("scenes.settings");
            configuration->refreshPeriodMs = 50;
            ASSERT_NO_FATAL_FAILURE (startPolling());

            rig = std::make_unique<EditorPageRig> (engine.get());
            ASSERT_TRUE (rig->skinLoaded);

            PageServices services;
            services.engine = engine.get();
            services.configuration = configuration.get();
            services.deviceManager = manager.get();
            services.effectManager = &rig->effects;
            services.controlManager = rig->controls.get();
            services.skinManager = &rig->skin;
            panel = std::make_unique<SceneManagerPanel> (nullptr, services);
            panel->prepareToShow();
            window = std::make_unique<PageWindow> (*panel, 1280, 410);
            panel->setTopLeftPosition (0, 0);
        }

        void TearDown() override
        {
            // Taken down from the outside in: the window shows the panel, and the panel holds
            // pointers into the rig, so each goes before what it refers to. The base fixture goes
            // last because the panel was also given its engine and device manager.
            window.reset();
            panel.reset();
            rig.reset();
            PolledUnitFixture::TearDown();
        }

        void tick() override
        {
            // The model steps before the panel refreshes, so that replies taken in this tick can
            // be shown in the same tick.
            runDeviceModelTick (*manager, *polling);
            panel->refreshFromDevice (engine->getNumQueuedTransactions(), configuration->refreshPeriodMs,
                                      juce::Time::getMillisecondCounter());
        }

        /** A heartbeat tick that the rows take for one a full refresh period after the last. */
        void tickAPeriodLater()
        {
            // The clock runs ahead of real time so that a test need not sleep. With a period of 50
            // and real time 1000 the first call passes 1051; a second call at 1003 passes 1102,
            // since the larger of the two clocks is taken. Each call is therefore at least 51 ms
            // after the previous one.
            clockMs = juce::jmax (clockMs, juce::Time::getMillisecondCounter()) + (juce::uint32) configuration->refreshPeriodMs + 1;
            runDeviceModelTick (*manager, *polling);
            panel->refreshFromDevice (engine->getNumQueuedTransactions(), configuration->refreshPeriodMs, clockMs);
        }

        SceneControl& row (int scene) { return *panel->getRow (scene); }

        bool shownBypass (int scene, int column)
        {
            // A column without a bypass button counts as not bypassed, so a false result alone
            // does not prove that the button is there.
            auto* button = row (scene).btnBypass[(size_t) column].get();
            return button != nullptr && button->getToggleState();
        }

        bool unitBypass (uint32_t block, int scene) { return unit->getState().getBlockStateInScene ((int) block, scene).bypassed; }
        int unitChannel (uint32_t block, int scene) { return unit->getState().getBlockStateInScene ((int) block, scene).channel; }

        /** Ticks until the rows show the four default blocks and have their first answers. */
        void waitForColumns()
        {
            ASSERT_TRUE (tickUntil ([this]
            {
                // Only the last row is looked at. A column is ready once its bypass state has
                // changed at least once and its channel count is known; before that a button or
                // channel list could still show its initial state.
                for (int column = 0; column < 4; ++column)
                    if (row (7).getBypassState (column).changeCount == 0 || row (7).getColumn (column).channelCount == 0)
                        return false;

                return true;
            }));
        }

        std::unique_ptr<EditorPageRig> rig;
        std::unique_ptr<SceneManagerPanel> panel;
        juce::uint32 clockMs = 0;
        std::unique_ptr<PageWindow> window;
    };
} // namespace

TEST_F (SceneManagerWithUnit, theColumnsShowTheDefaultBlocksAndEachRowTheUnitsStateInItsScene)
{
    SimulatedFrontPanel front (unit->getState());
    // Set before the first answers are waited for, so the bypass in scene index 2 has to come in
    // with the ordinary reading of the preset, not as a later change.
    ASSERT_TRUE (front.setBypassInScene ((int) drive1, 2, true));
    ASSERT_NO_FATAL_FAILURE (waitForColumns());

    const uint32_t expected[] = { amp1, cab1, drive1, delay1 };

    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ ((uint32_t) panel->getBlockDropDown (column)->getSelectedValue(), expected[column]);
        EXPECT_EQ (row (4).getColumn (column).blockId, expected[column]);
    }

    // The drive is in column 2, hence (2, 2) for its bypass in scene index 2. Row 1 is checked
    // next to show that the state did not spill over into a neighbouring scene.
    ASSERT_TRUE (tickUntil ([this] { return shownBypass (2, 2); }));
    EXPECT_FALSE (shownBypass (1, 2));
    EXPECT_TRUE (row (0).btnScene->getToggleState());
    EXPECT_TRUE (row (0).isCurrentScene);
    EXPECT_EQ (row (5).labelName->getText(), "Scene 6");

    // Front-panel changes reach the rows within a refresh: the scene, a name, a bypass in another scene.
    ASSERT_TRUE (front.changeScene (3));
    ASSERT_TRUE (front.renameScene (5, "Chorus"));
    ASSERT_TRUE (front.setBypassInScene ((int) amp1, 6, true));
    // All three changes have to be visible in the same tick. Waiting for them one by one would
    // also pass if a later refresh undid an earlier one.
    ASSERT_TRUE (tickUntil ([this] { return row (3).isCurrentScene && row (5).labelName->getText() == "Chorus" && shownBypass (6, 0); }));
    EXPECT_FALSE (row (0).isCurrentScene);
    EXPECT_TRUE (row (3).btnScene->getToggleState());

    // Pending messages are handled before the snapshot, so that queued repaints and layout changes
    // are in the picture.
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "SceneManagerPanel.png");
}

TEST_F (SceneManagerWithUnit, noTwoColumnsShowOneBlockAcrossPresetsWithAndWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE (waitForColumns());

    // Amp 1 and Amp 2 with no cabinet: the columns show both amps; then a preset without Amp 1, then
    // the first again.
    auto bothAmps = ampIntoCabPreset ("Both Amps");
    // Index 13 is column 2, row 1, where the cabinet stood, so the second amp replaces it.
    // Clearing index 7 further down takes out the first amp.
    bothAmps.grid[(size_t) (2 * 6 + 1)] = { amp2, 1 << 1 };
    bothAmps.grid[(size_t) (3 * 6 + 1)] = { drive1, 1 << 1 };
    bothAmps.grid[(size_t) (4 * 6 + 1)] = { delay1, 1 << 1 };
    auto secondAmpOnly = bothAmps;
    secondAmpOnly.name = "Second Amp";
    secondAmpOnly.grid[(size_t) (1 * 6 + 1)] = {};

    // Looks through the first column's list for a block. The list is rebuilt from the preset,
    // which makes it a sign that the panel has taken the new contents.
    const auto offers = [this] (uint32_t block)
    {
        auto* dropDown = panel->getBlockDropDown (0);

        for (int i = 0; i < dropDown->getNumItems(); ++i)
            if ((uint32_t) dropDown->getItem (i)->value == block)
                return true;

        return false;
    };

    const auto headings = [this]
    {
        juce::StringArray shown;

        for (int column = 0; column < 4; ++column)
        {
            juce::String text;
            panel->getBlockDropDown (column)->getSelectedText (text);
            shown.add (text);
        }

        return shown;
    };

    // The rows show the blocks their columns are headed by.
    const auto rowsFollowTheirColumns = [this]
    {
        for (int column = 0; column < 4; ++column)
        {
            auto* dropDown = panel->getBlockDropDown (column);
            const auto* shown = dropDown->getItem (dropDown->getSelectedIndex());

            // A column with nothing selected is treated as not settled yet, so the wait goes on
            // instead of reading through a null item.
            if (shown == nullptr || row (0).getColumn (column).blockId != (uint32_t) shown->value)
                return false;
        }

        return true;
    };

    for (const auto* preset : { &bothAmps, &secondAmpOnly, &bothAmps })
    {
        unit->getState().setCurrentContents (*preset);
        // The loop walks over addresses, so comparing pointers tells the two presets apart;
        // bothAmps comes up first and third.
        const bool withFirstAmp = preset == &bothAmps;
        // The list is waited for first and the rows second. Without the first wait the rows could
        // still agree with the headings of the previous preset, and the check for duplicates would
        // look at old columns.
        ASSERT_TRUE (tickUntil ([&] { return offers (amp2) && offers (amp1) == withFirstAmp && ! offers (cab1); })) << preset->name;
        ASSERT_TRUE (tickUntil (rowsFollowTheirColumns)) << preset->name;

        auto shown = headings();
        auto distinct = shown;
        // Two equal headings shrink the list below 4. Two blank headings would do so as well, so
        // an empty column pair also fails.
        distinct.removeDuplicates (false);
        EXPECT_EQ (distinct.size(), 4) << preset->name << ": " << shown.joinIntoString (" | ");

    }
}

TEST_F (SceneManagerWithUnit, bypassClicksAndChannelChoicesSetTheUnitInTheRowsScene)
{
    ASSERT_NO_FATAL_FAILURE (waitForColumns());
    unit->clearLog();

    // Scene 5 is not the current one: request 89 with the scene; scene 1 is: request 18.
    row (4).btnBypass[0]->triggerClick();
    ASSERT_TRUE (tickUntil ([this] { return unitBypass (amp1, 4) && shownBypass (4, 0); }));
    EXPECT_FALSE (unitBypass (amp1, 0));
    ASSERT_FALSE (receivedRequests (89).empty());
    // The first payload value is the scene counted from 0: row 4, which the user sees as scene 5,
    // sends 4.
    EXPECT_EQ (receivedRequests (89).front().payload[0], 4);

    row (0).btnBypass[1]->triggerClick();
    // The condition asks the unit and the button together, so a button that toggles on the click
    // without the unit following does not pass.
    ASSERT_TRUE (tickUntil ([this] { return unitBypass (cab1, 0) && shownBypass (0, 1); }));
    EXPECT_FALSE (receivedRequests (18).empty());

    // Clicking again engages it, read back from the unit.
    row (4).btnBypass[0]->triggerClick();
    ASSERT_TRUE (tickUntil ([this] { return ! unitBypass (amp1, 4) && ! shownBypass (4, 0); }));

    // A channel chosen in row 3 lands in scene 3 only.
    ASSERT_TRUE (row (2).ddChannel[1]->selectItem (2, true));
    ASSERT_TRUE (tickUntil ([this] { return unitChannel (cab1, 2) == 2 && row (2).ddChannel[1]->getSelectedValue() == 2; }));
    // Scene index 1 still has channel 0, which shows that the choice in row 2 did not set the
    // block in its neighbour.
    EXPECT_EQ (unitChannel (cab1, 1), 0);

    // The column menu's pattern sets every scene.
    panel->performColumnChoice (1, 8);
    ASSERT_TRUE (tickUntil ([this]
    {
        // Choice 8 gives each pair of scenes one channel: scenes 0 and 1 get 0, 2 and 3 get 1, 4
        // and 5 get 2, 6 and 7 get 3.
        for (int scene = 0; scene < 8; ++scene)
            if (unitChannel (cab1, scene) != scene / 2)
                return false;

        return true;
    }));
}

TEST_F (SceneManagerWithUnit, copySwapAndRenameWorkOnTheUnitScenes)
{
    SimulatedFrontPanel front (unit->getState());
    ASSERT_TRUE (front.setBypassInScene ((int) drive1, 2, true));
    ASSERT_NO_FATAL_FAILURE (waitForColumns());

    // Copy to END from scene 3: scenes 4 to 8 take its states; scenes 1 and 2 keep theirs.
    row (2).performMenuChoice (SceneControl::copyToEnd);
    ASSERT_TRUE (settle ([this]
    {
        // The loop starts at the source, scene index 2, so it also proves that the copy left the
        // source's own bypass in place.
        for (int scene = 2; scene < 8; ++scene)
            if (! unitBypass (drive1, scene))
                return false;

        return true;
    }));
    EXPECT_FALSE (unitBypass (drive1, 0));
    EXPECT_FALSE (unitBypass (drive1, 1));
    ASSERT_TRUE (tickUntil ([this] { return shownBypass (7, 2) && shownBypass (3, 2); }));

    // Swap scene 1 with scene 3.
    row (0).performMenuChoice (SceneControl::firstSwap + 2);
    // After the copy the drive is bypassed in scenes 2 to 7 and engaged in 0 and 1. Swapping 0 and
    // 2 must therefore turn both around; a plain copy in either direction would leave them equal.
    ASSERT_TRUE (settle ([this] { return unitBypass (drive1, 0) && ! unitBypass (drive1, 2); }));
    ASSERT_TRUE (tickUntil ([this] { return shownBypass (0, 2) && ! shownBypass (2, 2); }));

    // A name typed into row 2 is written to the unit and read back.
    row (1).labelName->setText ("  Verse ", juce::sendNotificationSync);
    // The spaces around the typed name are gone by the time it is stored on the unit.
    ASSERT_TRUE (settle ([this] { return unit->getState().getSceneName (1) == "Verse"; }));
    ASSERT_TRUE (tickUntil ([this] { return row (1).labelName->getText() == "Verse"; }));
}

TEST_F (SceneManagerWithUnit, theRowsAskTheUnitOnlyWhileThePanelShows)
{
    ASSERT_NO_FATAL_FAILURE (waitForColumns());

    struct Case
    {
        const char* what;
        bool shown;
        bool asks;
    };

    // The hidden case comes first, straight after the rows were polling, so it shows that hiding
    // stops them. The shown case then proves that the same requests start again.
    const Case cases[] = { { "hidden", false, false }, { "shown", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel->setVisible (c.shown);

        // What the rows asked while they showed, still queued on a slow machine, is answered and
        // handled before the log starts: nothing of theirs is left in the engine or unanswered.
        if (! c.shown)
            ASSERT_TRUE (settle ([this]
            {
                for (int scene = 0; scene < SceneManagerPanel::numScenes; ++scene)
                    if (row (scene).getNumPending() != 0)
                        return false;

                return engine->getNumQueuedTransactions() == 0;
            }));

        // Requests still on their way have to arrive before the log is cleared, or they would be
        // counted against the hidden rows.
        ASSERT_TRUE (roundTripToUnit());
        ASSERT_TRUE (unit->waitUntilIdle (PolledUnitFixture::waitMs));
        unit->clearLog();

        // Ticks a refresh period apart, each one's requests through to the unit before the next.
        for (int i = 0; i < 20 && (receivedRequests (90).empty() || receivedRequests (88).empty()); ++i)
        {
            // The loop ends as soon as both kinds of request were seen. While the panel is hidden
            // neither should come, so all 20 periods run before the rows are taken to be silent.
            tickAPeriodLater();
            ASSERT_TRUE (roundTripToUnit());
        }

        ASSERT_TRUE (unit->waitUntilIdle (PolledUnitFixture::waitMs));
        EXPECT_EQ (! receivedRequests (90).empty(), c.asks);
        EXPECT_EQ (! receivedRequests (88).empty(), c.asks);
    }
}

TEST_F (SceneManagerWithUnit, clearAllNamesAsksFirstAndResetShowsTheDefaults)
{
    ASSERT_NO_FATAL_FAILURE (waitForColumns());
    RecordingDialogService dialogs;
    // Declared after the recording service, so the replacement ends before the service it refers
    // to is destroyed.
    DialogService::ScopedReplacement replacement (dialogs);

    // A column moved away comes back with Reset.
    ASSERT_TRUE (panel->getBlockDropDown (0)->selectByValue ((int32_t) delay1, true));
    ASSERT_TRUE (tickUntil ([this] { return row (0).getColumn (0).blockId == delay1; }));
    panel->resetColumns();
    ASSERT_TRUE (tickUntil ([this] { return row (0).getColumn (0).blockId == amp1; }));
    // Column 3 is the delay's default place. It has to show the delay again after the block had
    // been chosen for column 0.
    EXPECT_EQ (row (0).getColumn (3).blockId, delay1);

    dialogs.popupMenuAnswer = 1;
    // The same menu entry is chosen twice: declined, it must leave the names alone; accepted, it
    // must clear them. Only the answer differs between the two runs.
    dialogs.okCancelAnswer = false;
    panel->showNamesMenu();
    ASSERT_TRUE (settle());
    EXPECT_EQ (unit->getState().getSceneName (0), "Scene 1");
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);

    dialogs.okCancelAnswer = true;
    panel->showNamesMenu();
    ASSERT_TRUE (tickUntil ([this] { return unit->getState().getSceneName (7).isEmpty() && row (7).labelName->getText().isEmpty(); }));
}
