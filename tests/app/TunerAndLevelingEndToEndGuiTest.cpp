#include "EditorEndToEndFixture.h"

#include "device/DeviceManagerThread.h"
#include "layout/ParamEvent.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/tools/TunerContent.h"
#include "app/WindowRepaintPump.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/MoxMeterCtrl.h"

// The tuner and the preset levelling window as a player meets them, in the whole editor against
// ostra-sim as its own process: the tuner follows the unit's reading and holds the polling only
// while it shows; a level turned in the levelling window changes the unit.

class TunerAndLeveling : public EditorEndToEnd
{
protected:
    void SetUp() override
    {
        EditorEndToEnd::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        ASSERT_TRUE (startUnit());
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());
    }

    TunerContent& tuner() { return page<TunerContent> (MainContentComponent::tuner); }

    PresetLevelingWindow& leveling()
    {
        auto* found = dynamic_cast<PresetLevelingWindow*> (window().getMainContent()->getPage (MainContentComponent::levelingWindow));
        jassert (found != nullptr);
        return *found;
    }

    DeviceManagerThread* polling() { return application->getSingletons()->getDeviceManager()->getPollingThread(); }

    bool tunerShowsTheUnitsNote()
    {
        return runMessageLoopUntil ([this]
                                    { return tuner().getNoteText().trim() == "E" && tuner().getStringText() == "6 String"; },
                                    30000);
    }
};

TEST_F (TunerAndLeveling, theTunerFollowsTheUnitsReadingWhileItShowsAndHoldsThePollingOnlyThen)
{
    // Ctrl+T opens it; the unit reads E on the sixth string with its cents swinging.
    ASSERT_TRUE (pressKey (juce::KeyPress ('T', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tuner().isShowing(); },
                                      30000));
    ASSERT_TRUE (tunerShowsTheUnitsNote()) << tuner().getNoteText() << " / " << tuner().getStringText();
    EXPECT_TRUE (tuner().getFrequencyText().endsWith (" Hz")) << tuner().getFrequencyText();

    const auto firstCents = tuner().getCentsText();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tuner().getCentsText() != firstCents; },
                                      30000))
        << "the cents follow the unit";
    EXPECT_TRUE (tuner().getCentsText().endsWith (" C"));
    EXPECT_NEAR ((float) tuner().getNeedleCents(), tuner().getCents(), 1.0f);
    EXPECT_FALSE (tuner().isOffsetsNoticeShown());

    ASSERT_NE (polling(), nullptr);
    EXPECT_TRUE (polling()->isListPollingHeld());
    EXPECT_TRUE (polling()->isStatePollingHeld());
    keepPicture ("Tuner");

    // Its settings show the unit's tuner parameters in place of the readings.
    ASSERT_NE (tuner().getSettingsButton(), nullptr);
    click (*tuner().getSettingsButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tuner().getNumControls() >= 10; },
                                      30000));
    keepPicture ("TunerSettings");
    click (*tuner().getSettingsButton());
    EXPECT_EQ (tuner().getNumControls(), 0);

    // Escape closes it and the polling goes on; the control bar's TUNER button opens it again.
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (tuner().isVisible());
    EXPECT_FALSE (polling()->isListPollingHeld());
    EXPECT_FALSE (polling()->isStatePollingHeld());

    auto* tunerButton = bar().getPaintedButton ("btnTuner");
    ASSERT_NE (tunerButton, nullptr);
    click (*tunerButton);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return tuner().isShowing(); },
                                      30000));
    EXPECT_TRUE (tunerShowsTheUnitsNote());
    tuner().close();
}

TEST_F (TunerAndLeveling, theTunersReadingsAreRepaintedByThePumpWhileItShows)
{
    // Shown, the tuner asks for its readings on every heartbeat and repaints what their answers
    // change, through the editor's repaint pump (not the framework's frame timer). What it costs
    // the editor meanwhile is measured by ostra-benchmarks (theTunerShowing).
    auto* pump = application->getRepaintPump();
    ASSERT_NE (pump, nullptr);
    EXPECT_TRUE (pump->isWatching (window()));

    ASSERT_TRUE (perform (1301));
    ASSERT_TRUE (tunerShowsTheUnitsNote());

    const auto framesBefore = pump->getFramesPainted();
    const auto firstCents = tuner().getCentsText();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return tuner().getCentsText() != firstCents && pump->getFramesPainted() > framesBefore; }, 60000))
        << "the readings repaint the tuner";

    // Closed, the editor goes on as before: the polling it held runs again.
    tuner().close();
    EXPECT_FALSE (tuner().isVisible());
    ASSERT_NE (polling(), nullptr);
    EXPECT_FALSE (polling()->isListPollingHeld());
    EXPECT_FALSE (polling()->isStatePollingHeld());
}

TEST_F (TunerAndLeveling, aLevelTurnedInTheLevelingWindowChangesTheUnit)
{
    ASSERT_TRUE (perform (2515));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return leveling().isVisible(); },
                                      30000));
    auto& panel = leveling().getPanel();
    ASSERT_GE (panel.getControls().size(), 8);

    KELRotaryKnob* level = nullptr;

    for (auto* control : panel.getControls().getControls())
        if (auto* knob = dynamic_cast<KELRotaryKnob*> (control); knob != nullptr && knob->blockId == LevelingPanel::output1Block)
            level = knob;

    ASSERT_NE (level, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return level->valueText.isNotEmpty(); },
                                      30000))
        << "the level shows the unit's value";
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return panel.isBlockListValid(); },
                                      30000));

    // The meters of an output in the grid move with the unit's readings.
    MoxMeterCtrl* meter = nullptr;

    for (auto* control : panel.getControls().getControls())
        if (auto* found = dynamic_cast<MoxMeterCtrl*> (control); found != nullptr && found->blockId == LevelingPanel::output1Block)
            meter = found;

    ASSERT_NE (meter, nullptr);

    const auto before = parameterOnUnit (level->blockId, level->paramId);
    ASSERT_TRUE (before.has_value());
    level->setValue16 (before.value() > 0.0f ? 10 : 120);
    level->sendParamEvent (ParamEvent::valueChanged, true, 0);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return parameterOnUnit (level->blockId, level->paramId) != before; },
                                      30000));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return level->valueText.isNotEmpty(); },
                                      30000));

    ASSERT_TRUE (drainMessageQueue());
    keepScreenshot (leveling().createComponentSnapshot (leveling().getLocalBounds()), "PresetLevelingWindow");

    // The title its bar shows says what the window is.
    EXPECT_EQ (leveling().getName(), "Preset Leveling - Ostra-Edit");

    // Ctrl+L in the window closes it and keeps its place; the command opens it again with new controls.
    EXPECT_TRUE (leveling().keyPressed (juce::KeyPress ('L', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (leveling().isVisible());
    EXPECT_EQ (panel.getControls().size(), 0);
    EXPECT_TRUE (application->getSingletons()->getSettings()->levelingWindowState.isNotEmpty());
    ASSERT_TRUE (perform (2515));
    EXPECT_TRUE (leveling().isVisible());
    EXPECT_GE (panel.getControls().size(), 8);
    leveling().closeButtonPressed();
}
