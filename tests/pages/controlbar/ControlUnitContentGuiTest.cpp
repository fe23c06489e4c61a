/*
 * Runs the control bar against a device model held in memory and checks what it shows, queues,
 * sends and writes. In one direction a test stores a preset or posts an event in the model, calls
 * refreshFromDevice or delivers the event, and reads the bar's widgets. In the other it calls a
 * method of the bar or clicks a button, then looks at the model's operation objects, the recorded
 * commands and dialogs, or the files in a temporary folder. The model changes the bar's preset
 * display at a refresh, so the preset has to be stored first. Operation objects live in the model
 * and keep their state between the rows of a test, which is why the loops end them by hand.
 */
#include "pages/controlbar/ControlBarTestSupport.h"
#include "support/Screenshots.h"

#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELLedComponent.h"
#include "widgets/meters/KELMeter.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // GoogleTest builds a new fixture, and with it a new harness, for each test, so settings,
    // snapshots and recorded dialogs do not carry over. Within one test they do, and several
    // tables rely on that. The protected base lets the test bodies use the harness members by
    // their plain names.
    class ControlBar : public testing::Test,
                       protected ControlBarHarness
    {
    protected:
        // Asks the bar's lookups one after the other and returns the first hit, so that one table
        // can mix painted buttons, drawable buttons, labels and readouts. An unknown name gives
        // null, which callers must check before they use the result.
        juce::Component* find (const juce::String& name) const
        {
            if (auto* c = bar->getPaintedButton (name)) return c;
            if (auto* c = bar->getDrawableButton (name)) return c;
            if (auto* c = bar->getLabel (name)) return c;
            if (auto* c = bar->getReadout (name)) return c;
            return nullptr;
        }

        // The label is used without a null check, so the name must be that of a label the skin
        // section defines.
        juce::String labelText (const char* name) const { return bar->getLabel (name)->getText(); }

        /** Connects, enables and refreshes once with the device model's preset. */
        void connectAndRefresh()
        {
            // Store the preset in the model before calling this: there is a single refresh, and a
            // preset stored later stays unseen until the test refreshes again.
            bar->setConnected (true);
            bar->setControlsEnabled (true);
            bar->refreshFromDevice();
        }

        const PresetStateMachine& operation (OperationId id) { return model.getOperation (id); }

        /** Posts a device event and hands it to its listeners, as the heartbeat does. */
        void deliverEvent (uint32_t code)
        {
            // One event is posted and one delivered within the same call, so the bar's reaction
            // can be checked right after it, without running the message loop.
            model.postEvent (code, 0, 0);
            model.deliverPendingEvent();
        }
    };
} // namespace

// Neither connects nor refreshes, so the values checked are those the constructor leaves behind. A
// refresh added before the checks would hide a wrong start state.
TEST_F (ControlBar, isBuiltFromTheSkinSectionWithItsControlsAtTheirPlacesAndStartsDisabledAndDisconnected)
{
    struct Row
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool visible;
    };

    // The three hidden controls depend on state the bar does not have yet: the CPU info button and
    // the warning wait for a high load, the edited label for an edited preset.
    const Row rows[] = {
        { "btnTuner", { 839, 5, 64, 22 }, true },
        { "btnSave", { 1058, 50, 83, 35 }, true },
        { "btnCpuInfo", { 1228, 5, 42, 22 }, false },
        { "btnPresetPicker", { 375, 43, 71, 22 }, true },
        { "editPresetName", { 535, 40, 444, 28 }, true },
        { "editTempo", { 990, 5, 65, 22 }, true },
        { "labelCpuWarning", { 1155, 9, 70, 15 }, false },
        { "labelEdited", { 1073, 88, 56, 18 }, false },
        { "labelInfoAmp1", { 475, 119, 255, 22 }, true },
        { "btnSetlists", { 1184, 118, 85, 22 }, true },
    };

    for (const auto& row : rows)
    {
        auto* control = find (row.name);
        ASSERT_NE (control, nullptr) << row.name;
        EXPECT_EQ (control->getBounds(), row.bounds) << row.name;
        EXPECT_EQ (control->isVisible(), row.visible) << row.name;
        // This can fail just for names starting with "btn". Labels and readouts pass whether they
        // are enabled or not, as the disabled start state is asked of buttons alone.
        EXPECT_FALSE (control->isEnabled() && juce::String (row.name).startsWith ("btn")) << row.name;
    }

    // The eight scene buttons stand on the sockets' spacing, numbered 1 to 8.
    for (int i = 0; i < 8; ++i)
    {
        auto* button = bar->getSceneButton (i);
        ASSERT_NE (button, nullptr);
        // Two rows of four, 29 pixels apart both ways. Index 5 gives column 1 and row 1, so x =
        // 257 + 29 = 286 and y = 50 + 29 = 79.
        EXPECT_EQ (button->getPosition(), juce::Point<int> (257 + (i % 4) * 29, 50 + (i / 4) * 29)) << i;
        EXPECT_EQ (button->getLabelText(), juce::String (i + 1));
    }

    EXPECT_TRUE (labelText ("labelSnapshotArrow").isEmpty()) << "the bar draws the arrow the symbol character stands for, not a letter";
    {
        // The arrow: pixels of the label's colour in the middle of the label, wider at the top than at the bottom.
        auto* arrowLabel = bar->getLabel ("labelSnapshotArrow");
        ASSERT_NE (arrowLabel, nullptr);
        const auto area = arrowLabel->getBounds();
        // The picture is taken from the bar and not from the label, because the bar paints the
        // arrow. It is cut to the label's bounds at scale 1, so pixel (0, 0) is the label's top
        // left corner.
        const auto picture = bar->createComponentSnapshot (area, true, 1.0f);
        const auto colour = arrowLabel->findColour (juce::Label::textColourId);
        const auto widthOfRow = [&] (int y)
        {
            int count = 0;

            // A pixel counts when it is brighter than half the text colour. This leaves out faint
            // smoothed edges, and it works as long as the arrow is lighter than what lies behind
            // it.
            for (int x = 0; x < picture.getWidth(); ++x)
                count += picture.getPixelAt (x, y).getPerceivedBrightness() > 0.5f * colour.getPerceivedBrightness() ? 1 : 0;

            return count;
        };
        const auto middle = picture.getHeight() / 2;
        // Comparing the rows two pixels above and below the middle tells the direction without
        // fixing the exact shape. The next check asks for at least four bright pixels in the upper
        // row, so that a stray dot does not pass for an arrow.
        EXPECT_GT (widthOfRow (middle - 2), widthOfRow (middle + 2)) << "a downward arrow";
        EXPECT_GT (widthOfRow (middle - 2), 3);
        saveScreenshot (picture.rescaled (area.getWidth() * 4, area.getHeight() * 4), "control-bar-snapshot-arrow.png");
    }
    // As a child of the save button the LED moves and hides together with it.
    EXPECT_EQ (bar->getSaveLed()->getParentComponent(), bar->getPaintedButton ("btnSave"));
    // The label is looked up by one name and carries another as its component name. The literal is
    // compared letter by letter, so its spelling has to stay in step with the one the bar sets.
    EXPECT_EQ (bar->getLabel ("labelInfoAmp2")->juce::Component::getName(), "AmpInfoPopopLauncher");
    EXPECT_FALSE (bar->getConnectedImage()->isVisible());
    EXPECT_TRUE (bar->getDisconnectedImage()->isVisible());
    EXPECT_EQ (labelText ("labelConnectedStatus"), "Disconnected!");
    EXPECT_EQ (labelText ("labelCpu"), "CPU 0.0%");
    EXPECT_FALSE (bar->areControlsEnabled());
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 0, 1280, 147));
}

// The load picks one of three displays: meter, warning or overload. The info button accompanies
// the last two.
TEST_F (ControlBar, cpuUsageShowsTheMeterAWarningFrom85PercentOrAnOverloadForANegativeLoad)
{
    struct Row
    {
        float percentage;
        const char* text;
        bool meter, warning, overload;
        float level;
    };

    // The limit is compared with the unrounded load: 84.99 already reads "85.0%" but keeps the
    // meter, while 85.0 switches to the warning. The level is the load divided by 100 and held
    // within 0 to 1, so 130 gives 1.0 and -1 gives 0. A load that is not a number keeps the meter
    // at level 0.
    const Row rows[] = {
        { 0.0f, "CPU 0.0%", true, false, false, 0.0f },
        { 84.99f, "CPU 85.0%", true, false, false, 0.8499f },
        { 85.0f, "CPU 85.0%", false, true, false, 0.85f },
        { 130.0f, "CPU 130.0%", false, true, false, 1.0f },
        { -1.0f, "CPU 100%", false, false, true, 0.0f },
        { std::nanf (""), "CPU nan%", true, false, false, 0.0f },
    };

    for (const auto& row : rows)
    {
        bar->setCpuUsage (row.percentage);

        // How a NaN is printed differs between platforms, so the text of that row is not compared.
        // Its visibility and level still are.
        if (! std::isnan (row.percentage))
        {
            EXPECT_EQ (labelText ("labelCpu"), row.text) << row.percentage;
        }

        EXPECT_EQ (bar->getCpuMeter()->isVisible(), row.meter) << row.percentage;
        EXPECT_EQ (bar->getLabel ("labelCpuWarning")->isVisible(), row.warning) << row.percentage;
        EXPECT_EQ (bar->getLabel ("labelCpuOverload")->isVisible(), row.overload) << row.percentage;
        EXPECT_EQ (bar->getPaintedButton ("btnCpuInfo")->isVisible(), row.warning || row.overload) << row.percentage;
        EXPECT_NEAR (bar->getCpuMeter()->getLevelPosition(), row.level, 1.0e-4f) << row.percentage;
    }
}

TEST_F (ControlBar, refreshShowsThePresetSceneAmpLineAndEditedStateOfTheDeviceModel)
{
    // The offset is added for display: preset 0 with offset 1 reads "001". Scenes count from 0 in
    // the model and from 1 on the bar, so scene 7 reads "S08" and lights the button with index 7.
    settings->presetNumberOffset = 1;
    setPreset (0, 7, "Clean Machine", 42.5f, 7, 20, true);
    model.setSecondAmp (true);
    connectAndRefresh();

    // Amp 2 counts only once initialisation told the bar the unit has a second amp.
    EXPECT_EQ (bar->getReadout ("editPresetNumber")->getText(), "001");
    EXPECT_EQ (bar->getReadout ("editPresetName")->getText(), "Clean Machine");
    EXPECT_EQ (bar->getReadout ("editSceneNumber")->getText(), "S08");
    EXPECT_EQ (bar->getReadout ("editSceneName")->getText(), "Scene 8");
    EXPECT_TRUE (bar->getSceneButton (7)->getToggleState());
    EXPECT_FALSE (bar->getSceneButton (0)->getToggleState());
    EXPECT_TRUE (bar->getLabel ("labelEdited")->isVisible());
    EXPECT_TRUE (bar->getSaveLed()->isLit());
    EXPECT_EQ (labelText ("labelCpu"), "CPU 42.5%");
    // The letter stands for the amp's channel, A being channel 0. No type name follows it, as the
    // harness hands the bar no effect manager.
    EXPECT_EQ (labelText ("labelInfoAmp1"), "Amp 1: (A) ");
    // Amps are numbered from 1 here, and the result is the grid cell given to setPreset.
    EXPECT_EQ (bar->getAmpCell (1), 7);

    // No valid preset: everything empties again.
    model.clearPreset();
    // The cleared preset reaches the bar at this refresh. The amp line then falls back to "Not
    // Used" and does not go blank like the readouts.
    bar->refreshFromDevice();
    EXPECT_FALSE (bar->isStateValid());
    EXPECT_EQ (bar->getReadout ("editPresetNumber")->getText(), "");
    EXPECT_EQ (bar->getReadout ("editSceneNumber")->getText(), "");
    EXPECT_EQ (labelText ("labelInfoAmp1"), "Amp 1: Not Used");
}

TEST_F (ControlBar, theRefreshReadsTheDeviceModelOnlyWhenItChangedAndShowsEveryChangeOnTheNextTick)
{
    setPreset (4, 1, "Quiet Rest", 20.0f, 7, -1);
    connectAndRefresh();
    auto* name = bar->getReadout ("editPresetName");
    ASSERT_EQ (name->getText(), "Quiet Rest");
    // The count is taken as a baseline, since connecting and the first refresh may have read the
    // model already. What follows checks differences to it.
    auto reads = bar->getModelReadCount();

    // At rest: ticks with nothing changed, and the same preset polled again, read nothing.
    for (int tick = 0; tick < 30; ++tick)
        bar->refreshFromDevice();

    // This stores newly built list and state objects with equal content. Equal content must not
    // count as a change, or each poll of a resting unit would cost a read.
    setPreset (4, 1, "Quiet Rest", 20.0f, 7, -1);
    bar->refreshFromDevice();
    EXPECT_EQ (bar->getModelReadCount(), reads);

    // Each change, of the list, of the block table alone or of the bar's own numbering, is read once and shown.
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };

    // Replaces the block states and leaves the block list alone, which proves that the bar notices
    // a change in the block table by itself. The states are stored under the preset lock, as
    // setPreset does.
    const auto ampOnChannel = [this] (uint32_t channel)
    {
        auto state = GridModel::makeState (58, false);
        state.setChannel (channel);
        const juce::ScopedLock scope (model.getPresetLock());
        model.storePolledBlockStates ({ state });
    };

    // The rows build on one another and must keep their order. The scene row repeats the name
    // "Renamed" so that the scene is what differs in the list. The numbering row shows preset 4
    // with offset 1 as "005", although nothing in the model changed.
    const Row rows[] = {
        { "name", [this] { setPreset (4, 1, "Renamed", 20.0f, 7, -1); }, [name] { return name->getText() == "Renamed"; } },
        { "scene", [this] { setPreset (4, 3, "Renamed", 20.0f, 7, -1); },
          [this] { return bar->getReadout ("editSceneNumber")->getText() == "S04" && bar->getSceneButton (3)->getToggleState(); } },
        { "amp channel", [&] { ampOnChannel (1); }, [this] { return labelText ("labelInfoAmp1") == "Amp 1: (B) "; } },
        { "numbering", [this] { settings->presetNumberOffset = 1; }, [this] { return bar->getReadout ("editPresetNumber")->getText() == "005"; } },
        { "no preset", [this] { model.clearPreset(); }, [this] { return bar->getReadout ("editPresetNumber")->getText().isEmpty(); } },
        { "preset back", [this] { setPreset (9, 0, "Back Again", 20.0f, 7, -1); }, [name] { return name->getText() == "Back Again"; } },
    };

    for (const auto& row : rows)
    {
        row.change();
        bar->refreshFromDevice();
        EXPECT_TRUE (row.shown()) << row.what;
        // Exactly one read per change. The baseline then moves on, and the second refresh proves
        // that the change was taken note of and is not read again.
        EXPECT_EQ (bar->getModelReadCount(), reads + 1) << row.what;
        reads = bar->getModelReadCount();

        bar->refreshFromDevice();
        EXPECT_EQ (bar->getModelReadCount(), reads) << row.what << ": read again with nothing changed";
    }

    // A name typed and entered shows until the next tick, which puts the model's back (the unit renames it, if at all, later).
    name->beginEditing();
    auto* editor = name->getInlineLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("Typed Over", true);
    // Passing false keeps the typed text and does not discard it, which is what pressing Enter
    // amounts to.
    name->getInlineLabel().hideEditor (false);
    ASSERT_EQ (name->getText(), "Typed Over");
    // The model has not changed since the last refresh, yet the typed text has to go. Skipping the
    // read must therefore not mean skipping the readouts: a refresh that returned early would
    // leave "Typed Over" standing.
    bar->refreshFromDevice();
    EXPECT_EQ (name->getText(), "Back Again");
}

// The rows run on one bar, each starting from the state the row before left. Event 5 stands
// between 113 and 114 to show that it does not enable a bar that an operation has disabled.
TEST_F (ControlBar, deviceEventsDisableTheBarDuringAnOperationAndEnableItAtItsEnd)
{
    struct Row
    {
        uint32_t code;
        bool enabledAfter;
    };

    // A begin event disables, its end enables again; an unrelated event changes nothing.
    const Row rows[] = { { 31, false }, { 32, true }, { 47, false }, { 48, true }, { 113, false }, { 5, false }, { 114, true } };

    bar->setConnected (true);

    for (const auto& row : rows)
    {
        deliverEvent (row.code);
        EXPECT_EQ (bar->areControlsEnabled(), row.enabledAfter) << row.code;
        // The bar's flag and the button are checked separately, because a flag that changes
        // without reaching the buttons would pass the check above.
        EXPECT_EQ (bar->getPaintedButton ("btnTap")->isEnabled(), row.enabledAfter) << row.code;
    }

    // The end of "Paste Preset" makes the next refresh take the preset as new.
    setPreset (3, 0, "Pasted");
    bar->refreshFromDevice();
    ASSERT_TRUE (bar->isStateValid());
    deliverEvent (42);
    // The state turns invalid with the event itself, before a refresh. Thus the next refresh takes
    // the preset as new even if its content equals the old one.
    EXPECT_FALSE (bar->isStateValid());
}

TEST_F (ControlBar, anOpenTextFieldDisablesTheSwitchedButtonsUntilItClosesAndAnOperationStillDisablesThemAll)
{
    setPreset (3, 0, "Edited Here", 20.0f);
    connectAndRefresh();
    auto* tap = bar->getPaintedButton ("btnTap");
    auto* name = bar->getReadout ("editPresetName");
    ASSERT_TRUE (tap->isEnabled());

    // Looked at on every refresh: disabled while the field is open, enabled again once it closes.
    name->beginEditing();
    // Makes sure the field really opened. Without that the checks below would test a bar with
    // nothing to react to.
    ASSERT_TRUE (name->isValueEditorOpen());
    bar->refreshFromDevice();
    EXPECT_FALSE (tap->isEnabled());
    // A second refresh with the field still open guards against a bar that reacts to the opening
    // once and then switches the buttons back on.
    bar->refreshFromDevice();
    EXPECT_FALSE (tap->isEnabled());
    name->closeValueEditor();
    bar->refreshFromDevice();
    EXPECT_TRUE (tap->isEnabled());

    // An operation's begin disables them and its end enables them, whatever the refreshes between.
    deliverEvent (31);
    // No field is open here, so a refresh that looked at the fields alone would enable the buttons
    // in the middle of the operation.
    bar->refreshFromDevice();
    EXPECT_FALSE (tap->isEnabled());
    deliverEvent (32);
    EXPECT_TRUE (tap->isEnabled());
    name->beginEditing();
    bar->refreshFromDevice();
    EXPECT_FALSE (tap->isEnabled());
    deliverEvent (31);
    deliverEvent (32);
    // The end of an operation enables the buttons without looking at the open field. The refresh
    // after it finds the field and disables them again, so they are enabled between the two.
    ASSERT_TRUE (tap->isEnabled());
    bar->refreshFromDevice();
    EXPECT_FALSE (tap->isEnabled()) << "the field is still open";
}

TEST_F (ControlBar, theConnectionStateSwitchesTheIconsAndEmptiesTheBarOnLossWithScreenshots)
{
    setPreset (12, 2, "Lead Tone", 33.3f);
    connectAndRefresh();
    EXPECT_TRUE (bar->getConnectedImage()->isVisible());
    EXPECT_FALSE (bar->getDisconnectedImage()->isVisible());
    EXPECT_EQ (labelText ("labelConnectedStatus"), "Connected!");
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "control-bar-connected.png");

    // Only a change acts: a text put on the label by someone else stays while nothing changes.
    bar->getLabel ("labelConnectedStatus")->setText ("kept", juce::dontSendNotification);
    // Repeats the present state. The foreign text survives because the bar compares the new state
    // with the old one before it touches the label.
    bar->setConnected (true);
    EXPECT_EQ (labelText ("labelConnectedStatus"), "kept");

    // No refresh follows: the call itself has to empty the readouts, reset the CPU load, drop the
    // valid state and disable the controls.
    bar->setConnected (false);
    EXPECT_FALSE (bar->getConnectedImage()->isVisible());
    EXPECT_TRUE (bar->getDisconnectedImage()->isVisible());
    EXPECT_EQ (labelText ("labelConnectedStatus"), "Disconnected!");
    EXPECT_FALSE (bar->isStateValid());
    EXPECT_EQ (bar->getReadout ("editPresetName")->getText(), "");
    EXPECT_EQ (labelText ("labelCpu"), "CPU 0.0%");
    EXPECT_EQ (labelText ("labelConnectedDevice"), "");
    EXPECT_FALSE (bar->areControlsEnabled());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "control-bar-disconnected.png");
}

TEST_F (ControlBar, sceneStepsWrapAroundAndNeedAValidPresetAndAnIdleChangeScene)
{
    struct Row
    {
        bool valid;
        int scene;
        bool up;
        int queued; // the scene asked for, -1 none
    };

    // Scenes run from 0 to 7 and wrap at both ends: up from 7 asks for 0, down from 0 asks for 7.
    // The last row has no valid preset, so there is no scene to step from and nothing is queued.
    const Row rows[] = {
        { true, 7, true, 0 }, { true, 0, false, 7 }, { true, 3, true, 4 }, { true, 3, false, 2 }, { false, 3, true, -1 },
    };

    bar->setConnected (true);

    for (const auto& row : rows)
    {
        // Clears the preset of the row before. Otherwise the row without a valid preset would
        // still find the old one at the refresh.
        model.clearPreset();

        if (row.valid)
            setPreset (1, row.scene, "Steps");

        bar->refreshFromDevice();
        // The operation must be idle before the step. Then an active one afterwards can come from
        // this step alone.
        auto& changeScene = model.getOperation (OperationId::changeScene);
        changeScene.reset();
        changeScene.active = 0;

        bar->stepScene (row.up);
        EXPECT_EQ (changeScene.active != 0, row.queued >= 0) << row.scene;

        if (row.queued >= 0)
        {
            EXPECT_EQ ((int) changeScene.number, row.queued) << row.scene;

            // A step while the change is still queued is dropped and keeps its argument.
            bar->stepScene (row.up);
            EXPECT_EQ ((int) changeScene.number, row.queued) << row.scene;
        }

        model.removeEndedOperation (&changeScene);
        // Nothing in the harness carries operations out, so the test ends this one itself. Left
        // active, it would make the bar drop the step of the next row.
        changeScene.active = 0;
        model.removeEndedOperation (&changeScene);
    }
}

TEST_F (ControlBar, typedPresetAndSceneNumbersChangeThePresetOrSceneOrPutTheDisplayBack)
{
    struct PresetRow
    {
        const char* text;
        int offset;
        int number;
    };

    // The number asked for is the typed one less the offset, not below 0: "12" with offset 1 gives
    // 11, and "0" with offset 1 stays at 0. An empty text counts as 0.
    const PresetRow presetRows[] = { { "5", 0, 5 }, { "0", 1, 0 }, { "12", 1, 11 }, { "", 0, 0 }, { "511", 0, 511 } };

    for (const auto& row : presetRows)
    {
        settings->presetNumberOffset = row.offset;
        auto& changePreset = model.getOperation (OperationId::changePreset);
        // Runs before a preset is stored or the bar connected, so entering a preset number does
        // not depend on either.
        bar->enterPresetNumber (row.text);
        ASSERT_NE (changePreset.active, 0u) << row.text;
        EXPECT_EQ ((int) changePreset.number, row.number) << row.text;
        changePreset.active = 0;
        model.removeEndedOperation (&changePreset);
    }

    struct SceneRow
    {
        const char* text;
        int scene; // -1: not a scene, the display comes back
    };

    // An S in either case may stand before the number, which must lie between 1 and 8: "S3" gives
    // scene 2. "S9" and "0" fall outside that range, and "S" has no number.
    const SceneRow sceneRows[] = { { "S3", 2 }, { "s08", 7 }, { "S9", -1 }, { "0", -1 }, { "S", -1 } };

    setPreset (1, 4, "Scenes");
    bar->setConnected (true);
    bar->refreshFromDevice();

    for (const auto& row : sceneRows)
    {
        auto& changeScene = model.getOperation (OperationId::changeScene);
        // Puts a foreign text on the readout, so that "S05", the display of scene 4, can appear
        // only if the bar writes it back.
        bar->getReadout ("editSceneNumber")->setText ("typed");
        bar->enterSceneNumber (row.text);
        EXPECT_EQ (changeScene.active != 0, row.scene >= 0) << row.text;

        if (row.scene >= 0)
        {
            EXPECT_EQ ((int) changeScene.number, row.scene) << row.text;
        }
        else
        {
            EXPECT_EQ (bar->getReadout ("editSceneNumber")->getText(), "S05") << row.text;
        }

        changeScene.active = 0;
        model.removeEndedOperation (&changeScene);
    }
}

// The tempo is 60000 divided by the milliseconds between two taps, rounded to a whole number: 500
// ms gives 120, 700 ms gives 85.7 and so 86, 1999 ms gives 30. At exactly 2000 ms the pair is too
// slow, so nothing is sent and the second tap counts as a new first one.
TEST_F (ControlBar, tapTempoSetsTheTempoFromTwoTapsWithinTwoSeconds)
{
    struct Row
    {
        double first, second;
        float tempo; // -1: nothing sent
        bool armedAfter;
    };

    // Each row starts disarmed; the last one leaves the bar armed by its second tap.
    const Row rows[] = {
        { 1000.0, 1500.0, 120.0f, false },
        { 5000.0, 5700.0, 86.0f, false },
        { 9000.0, 10999.0, 30.0f, false },
        { 20000.0, 22000.0, -1.0f, true },
    };

    auto& setTempo = model.getOperation (OperationId::setTempo);

    for (const auto& row : rows)
    {
        bar->tapTempo (row.first);
        EXPECT_TRUE (bar->isTapArmed());
        bar->tapTempo (row.second);
        EXPECT_EQ (bar->isTapArmed(), row.armedAfter) << row.second;
        EXPECT_EQ (setTempo.active != 0, row.tempo >= 0.0f) << row.second;

        if (row.tempo >= 0.0f)
        {
            EXPECT_FLOAT_EQ (setTempo.tempo, row.tempo) << row.second;
        }

        setTempo.active = 0;
        model.removeEndedOperation (&setTempo);
    }

    // A tap while "Set Tempo" is still queued disarms and sends nothing; the next tap arms again.
    ASSERT_TRUE (model.queueOperation (&setTempo));
    // Marks the queued operation with a tempo no tap here yields. The bar is still armed by the
    // tap at 22000, so the one at 22400 would give 150 and overwrite the 99 if the bar did not
    // check for a queued operation.
    setTempo.tempo = 99.0f;
    bar->tapTempo (22400.0);
    EXPECT_FALSE (bar->isTapArmed());
    EXPECT_FLOAT_EQ (setTempo.tempo, 99.0f);
    bar->tapTempo (22800.0);
    EXPECT_TRUE (bar->isTapArmed());
}

TEST_F (ControlBar, buttonsRunTheirCommandsAsFromAMenu)
{
    bar->setConnected (true);
    bar->setControlsEnabled (true);

    struct Row
    {
        const char* name;
        int command;
    };

    const Row rows[] = {
        { "btnTuner", 1301 },       { "btnSave", 1118 },     { "btnControllers", 2404 }, { "btnQuickBuild", 2405 },
        { "btnBlockInfo", 2512 },   { "btnSetup", 2403 },    { "btnPerform", 2514 },     { "btnFootControl", 2406 },
        { "btnSceneManager", 2407 }, { "btnPerPresetPx", 2513 }, { "btnSetlists", 2547 }, { "btnSnapshot", 1000 },
        { "btnPresetUp", 1123 },    { "btnPresetDown", 1124 }, { "btnLogo", 2301 },      { "btnPresetPicker", 1117 },
    };

    for (const auto& row : rows)
    {
        // Emptied for each button, so that a single entry afterwards proves that the click ran one
        // command and no more.
        commands.performed.clear();
        auto* control = find (row.name);
        ASSERT_NE (control, nullptr) << row.name;
        window->click (*control);
        // The command may arrive after the click has returned, so the message loop runs until one
        // is recorded. If none comes within the time, the size check below fails.
        runMessageLoopUntil ([this]
                             { return ! commands.performed.empty(); },
                             30000);
        ASSERT_EQ (commands.performed.size(), 1u) << row.name;
        EXPECT_EQ (commands.performed.front(), row.command) << row.name;
    }

    // Scene button 3 runs the scene command 1111.
    commands.performed.clear();
    window->click (*bar->getSceneButton (2));
    runMessageLoopUntil ([this]
                         { return ! commands.performed.empty(); },
                         30000);
    ASSERT_EQ (commands.performed.size(), 1u);
    EXPECT_EQ (commands.performed.front(), 1111);
}

TEST_F (ControlBar, aSnapshotIsWrittenNamedAfterThePresetAndListedNewestFirst)
{
    // The blanks around the name are there to be trimmed: the file name has to start with "Clean
    // Machine_".
    setPreset (4, 0, "  Clean Machine ");
    bar->setConnected (true);
    bar->refreshFromDevice();

    // The length is given because the data holds a zero byte, at which a plain string would end.
    // It counts 6 + 14 + 1 = 21 bytes and leaves out the closing zero of the literal.
    const juce::MemoryBlock dump ("\xF0\x00\x01\x74\x12\x77snapshot-bytes\xF7", 21);
    model.setPresetDump (dump);

    // Two saves in a row with the same preset name must still give two files. Equal names would
    // let the second replace the first.
    bar->saveSnapshot();
    bar->saveSnapshot();

    ASSERT_EQ (snapshots.size(), 2);
    const juce::File newest (snapshots.getEntry (0).filePath);
    const juce::File older (snapshots.getEntry (1).filePath);
    EXPECT_TRUE (newest.getFileName().startsWith ("Clean Machine_")) << newest.getFileName();
    EXPECT_TRUE (newest.hasFileExtension (".syx"));
    EXPECT_NE (newest, older);
    EXPECT_EQ (snapshots.getEntry (0).label, newest.getFileNameWithoutExtension());

    for (const auto& file : { newest, older })
    {
        juce::MemoryBlock written; // filled afresh: loading appends
        ASSERT_TRUE (file.loadFileAsData (written)) << file.getFullPathName();
        EXPECT_EQ (written, dump);
    }

    // Nothing is left beside them: the write goes through a temporary file.
    EXPECT_EQ (juce::File (settings->snapshotsDir).getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (bar->getLastBubbleText(), "Snapshot saved.");

    // The snapshot menu lists them newest first, numbered from the top down.
    dialogs.popupMenuAnswer = 0;
    // The menu answer 0 means that it closes without a choice, so no snapshot gets loaded while
    // the menu's content is recorded.
    bar->showMenuForControl (bar->getLabel ("labelSnapshotArrow"));
    ASSERT_EQ (dialogs.popupMenus.size(), 1u);
    juce::PopupMenu::MenuItemIterator items (dialogs.popupMenus.front().menu);
    juce::StringArray texts;
    // Will point into the menu kept by the dialog recorder, so it is valid only as long as that
    // record stays.
    const juce::PopupMenu* load = nullptr;

    while (items.next())
    {
        texts.add (items.getItem().text);

        if (items.getItem().text == "Load Snapshot")
            load = items.getItem().subMenu.get();
    }

    ASSERT_NE (load, nullptr) << texts.joinIntoString ("|");
    juce::PopupMenu::MenuItemIterator loadItems (*load);
    ASSERT_TRUE (loadItems.next());
    // The numbers count down while the index counts up: of two snapshots, index 0 is the newest
    // and gets number 2.
    EXPECT_EQ (loadItems.getItem().text, "2: " + snapshots.getEntry (0).label);
    EXPECT_EQ (loadItems.getItem().itemID, 2003);
    ASSERT_TRUE (loadItems.next());
    EXPECT_EQ (loadItems.getItem().text, "1: " + snapshots.getEntry (1).label);
    // The index is carried above the lower 16 bits of the item ID: index 1 gives 2003 + 65536 =
    // 67539, whose lower 16 bits are still 2003.
    EXPECT_EQ (loadItems.getItem().itemID, 2003 + 65536);
}

TEST_F (ControlBar, aSnapshotThatCannotBeWrittenIsReportedAndNotListed)
{
    setPreset (4, 0, "   ");
    bar->setConnected (true);
    bar->refreshFromDevice();
    model.setPresetDump (juce::MemoryBlock ("\xF0\x01\xF7", 3));

    // The snapshot folder's place is taken by a plain file: no folder can be made there.
    const auto blocker = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    settings->snapshotsDir = blocker.getChildFile ("snapshots").getFullPathName();

    bar->saveSnapshot();
    // The message box may be shown from the message loop after saveSnapshot has returned, so the
    // test waits for it.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));
    EXPECT_EQ (dialogs.messageBoxes.front().title, "Ostra-Edit");
    EXPECT_EQ (snapshots.size(), 0);
    // The plain file in the way must survive the failed attempt with its content unchanged.
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    // A preset named only with blanks is saved as "unnamed".
    settings->snapshotsDir = folder.getChildFile ("snaps").getFullPathName();
    bar->saveSnapshot();
    ASSERT_EQ (snapshots.size(), 1);
    EXPECT_TRUE (snapshots.getEntry (0).label.startsWith ("unnamed_"));
}

TEST_F (ControlBar, anExportGetsItsSyxEndingAsksBeforeReplacingThatFileAndMovesTheExportFolder)
{
    setPreset (4, 0, "Export Me");
    bar->setConnected (true);
    bar->refreshFromDevice();
    const juce::MemoryBlock dump ("\xF0\x02\x03\xF7", 4);
    model.setPresetDump (dump);

    const auto target = folder.getChildFile ("out");
    ASSERT_TRUE (target.createDirectory());
    // The chosen name already has an ending. The export adds ".syx" after it and does not replace
    // it, so "preset.bin" becomes "preset.bin.syx".
    dialogs.fileChoiceAnswer = target.getChildFile ("preset.bin");
    bar->exportPresetFile (false);

    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (dialogs.fileChoices.front().title, "Export Preset");
    EXPECT_EQ (dialogs.fileChoices.front().start.getFileName(), "Export Me");
    EXPECT_EQ (dialogs.fileChoices.front().patterns, "*.syx");

    juce::MemoryBlock written;
    ASSERT_TRUE (target.getChildFile ("preset.bin.syx").loadFileAsData (written));
    EXPECT_EQ (written, dump);
    EXPECT_EQ (settings->mruDirectory, target.getFullPathName());
    // There was no file of the final name yet, so the export must not have asked anything.
    EXPECT_TRUE (dialogs.okCancelBoxes.empty());

    // The same name again: the file with the ending exists, so the player is asked; Cancel keeps it.
    dialogs.okCancelAnswer = false;
    // A different dump from the first one, so that a file replaced in spite of Cancel would show
    // in the comparison below.
    model.setPresetDump (juce::MemoryBlock ("\xF0\x09\xF7", 3));
    bar->exportPresetFile (true);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    // The question has to name the file with its added ending. Checking for the name as chosen
    // would miss the file that is really about to be replaced.
    EXPECT_TRUE (dialogs.okCancelBoxes.front().text.contains ("preset.bin.syx"));
    written.reset();
    ASSERT_TRUE (target.getChildFile ("preset.bin.syx").loadFileAsData (written));
    EXPECT_EQ (written, dump);

    // A cancelled chooser writes nothing.
    dialogs.fileChoiceAnswer.reset();
    bar->exportPresetFile (false);
    // Still the one file from the first export: no "preset.bin" without the ending, and no
    // temporary file left behind.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles), 1);
}
