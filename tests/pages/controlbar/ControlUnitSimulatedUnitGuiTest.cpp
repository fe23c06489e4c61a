#include "pages/GridTestSupport.h"

#include "device/PolledUnitFixture.h"
#include "layout/OstraEffectManager.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "sim/SimulatedFrontPanel.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

namespace
{
    /**
        The control bar over the real engine, the device manager and its polling thread talking to
        the simulated unit. tick() is what the main window's heartbeat does: run the head operation,
        deliver the events, copy what the polling read into the model, give the bar its refresh.
    */
    class ControlBarWithSimulatedUnit : public PolledUnitFixture<>
    {
    protected:
        ControlBarWithSimulatedUnit() : PolledUnitFixture (43) {}

        void SetUp() override
        {
            PolledUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            unit->getState().setCurrentContents (ampIntoCabPreset ("Bar Test"));

            makeDeviceModel ("bar.settings");
            configuration->refreshPeriodMs = 50;
            ASSERT_NO_FATAL_FAILURE (startPolling());

            ASSERT_TRUE (parts.skinLoaded);
            ControlUnitContent::Services barServices;
            barServices.comm.engine = engine.get();
            barServices.comm.configuration = configuration.get();
            barServices.comm.deviceManager = manager.get();
            barServices.skinManager = &parts.skin;
            bar = std::make_unique<OstraControlUnitContent> (&parts.window, barServices);
            bar->setConnected (true);

            // The version query's end tells the bar the unit's model, so that it speaks the unit's requests.
            manager->postEvent (4, 0, 0);
            manager->deliverPendingEvent();
            window = std::make_unique<GridWindow> (*bar);
        }

        void TearDown() override
        {
            window.reset();
            bar.reset();
            PolledUnitFixture::TearDown();
        }

        void tick() override
        {
            runDeviceModelTick (*manager, *polling);

            bar->refreshFromDevice();
        }

        juce::String text (const char* readout) const { return bar->getReadout (readout)->getText(); }

        GridPageParts parts;
        std::unique_ptr<OstraControlUnitContent> bar;
        std::unique_ptr<GridWindow> window;
    };
} // namespace

TEST_F (ControlBarWithSimulatedUnit, showsThePresetSceneCpuTempoAndAmpOfTheUnitAndFollowsItsFrontPanel)
{
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (panel.setTempo (96.0f));

    const auto current = unit->getState().getCurrentPreset();
    ASSERT_TRUE (tickUntil ([&] { return text ("editPresetName") == "Bar Test" && bar->getTempoBpm() == 96; }))
        << text ("editPresetName") << " " << bar->getTempoBpm() << " " << text ("editTempo") << " " << (int) bar->isStateValid();

    EXPECT_EQ (text ("editPresetNumber"), juce::String::formatted ("%03d", current));
    EXPECT_EQ (text ("editSceneNumber"), "S01");
    EXPECT_TRUE (bar->getSceneButton (0)->getToggleState());
    EXPECT_EQ (bar->getBeatPeriodMs(), 60000 / 96);
    EXPECT_TRUE (text ("editTempo").startsWith ("96")) << text ("editTempo");
    EXPECT_EQ (bar->getAmpCell (1), 1 * 6 + 1);

    // The CPU load the unit reports (its own figure for the preset) reaches the label and the meter.
    ASSERT_TRUE (panel.execute ("cpu 47.5").startsWith ("ok"));
    ASSERT_TRUE (tickUntil ([&] { return bar->getLabel ("labelCpu")->getText() == "CPU 47.5%"; }));
    EXPECT_FLOAT_EQ (bar->getCpuPercent(), 47.5f);

    // The amp line shows the type the unit gives for Amp 1.
    ASSERT_TRUE (tickUntil ([&] { return bar->getLabel ("labelInfoAmp1")->getText().length() > juce::String ("Amp 1: (A) ").length(); }));

    // Changes made on the unit itself: another preset, another scene, another tempo.
    ASSERT_TRUE (panel.changePreset (7));
    ASSERT_TRUE (tickUntil ([&] { return text ("editPresetNumber") == "007"; }));
    ASSERT_TRUE (panel.changeScene (2));
    ASSERT_TRUE (tickUntil ([&] { return text ("editSceneNumber") == "S03"; }));
    EXPECT_TRUE (bar->getSceneButton (2)->getToggleState());
    EXPECT_EQ (text ("editSceneName"), unit->getState().getSceneName (2).trim());
    ASSERT_TRUE (panel.setTempo (140.0f));
    ASSERT_TRUE (tickUntil ([&] { return bar->getTempoBpm() == 140; }));
    EXPECT_EQ (bar->getBeatPeriodMs(), 60000 / 140);

    // The unit's CPU overload (a negative load) shows as such.
    ASSERT_TRUE (panel.execute ("cpu -1").startsWith ("ok"));
    ASSERT_TRUE (tickUntil ([&] { return bar->getLabel ("labelCpuOverload")->isVisible(); }));
    EXPECT_EQ (bar->getLabel ("labelCpu")->getText(), "CPU 100%");
}

TEST_F (ControlBarWithSimulatedUnit, aTypedTempoIsSentToTheUnit)
{
    ASSERT_TRUE (tickUntil ([&] { return text ("editPresetName") == "Bar Test"; }));
    bar->getReadout ("editTempo")->setText ("132");
    bar->setTempoFromEditor();
    ASSERT_TRUE (tickUntil ([&] { return bar->getTempoBpm() == 132; }));
}

TEST_F (ControlBarWithSimulatedUnit, theAmpPopupAsksTheUnitForTheAmpBlockAndListsTheTypeOfEachChannel)
{
    // The version query's answer sets the model byte that requests carry; here the model knows it from the start.
    struct ModelByte
    {
        ModelByte() { SysExCodec::currentModel = SimulatedUnitState::modelByte; }
        ~ModelByte() { SysExCodec::currentModel = saved; }
        uint8_t saved = SysExCodec::currentModel.load();
    } modelByte;
    OstraEffectManager effects;

    for (const auto* name : { "Clean", "Crunch", "Lead", "Bass" })
        ASSERT_TRUE (effects.addParamValueText (58, 10, name));

    AmpInfoPopup::Services services;
    services.comm.engine = engine.get();
    services.comm.deviceManager = manager.get();
    services.comm.configuration = configuration.get();
    services.comm.effectManager = &effects;
    services.skinManager = &parts.skin;
    AmpInfoPopup popup (services);
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (452, 140, 533, 100));

    ASSERT_TRUE (tickUntil ([&] { BlockStateRecord state; return manager->getBlockState (58, state) && state.getNumParameters() > 10; }));
    manager->fillBlockAvailability(); // as "Initialization" does
    popup.updateFromAmp();
    EXPECT_EQ (popup.getAmpTypeNames().size(), 4);

    // On the unit, channel c of Amp 1 gets amp type c.
    SimulatedFrontPanel panel (unit->getState());

    for (int channel = 0; channel < 4; ++channel)
    {
        ASSERT_TRUE (panel.setChannel (58, channel));
        ASSERT_TRUE (panel.setParameter (58, 10, (float) channel));
    }

    popup.setVisible (true);

    const auto step = [&] { tick(); popup.refreshStep (juce::Time::getMillisecondCounter(), 50); };

    // The unit answers the function-0x1F request with the block's values, channel after channel.
    ASSERT_TRUE (runMessageLoopUntil ([&] { step(); return popup.getLine (1, 3)->getText() == "Amp 1: (D) Bass"; }, waitMs))
        << popup.getLine (1, 0)->getText() << " | " << popup.getLine (1, 3)->getText();
    EXPECT_EQ (popup.getLine (1, 0)->getText(), "Amp 1: (A) Clean");
    EXPECT_EQ (popup.getLine (1, 1)->getText(), "Amp 1: (B) Crunch");
    EXPECT_EQ (popup.getLine (1, 2)->getText(), "Amp 1: (C) Lead");
    EXPECT_FALSE (popup.amp1DataHold.active);

    // Amp 2 is not in the grid: it is given the empty answer, and every line reads "Not Used".
    ASSERT_TRUE (popup.isAmp2Available());
    EXPECT_EQ (popup.getLine (2, 0)->getText(), "Amp 2: Not Used");
    EXPECT_EQ (popup.getLine (2, 3)->getText(), "Amp 2: Not Used");
}

TEST_F (ControlBarWithSimulatedUnit, aSceneChangeTheUnitRefusesGivesTheBarBackWithTheUnitsScene)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement { dialogs };
    ASSERT_TRUE (tickUntil ([&] { return text ("editSceneNumber") == "S01" && bar->areControlsEnabled(); }));

    // The unit refuses every scene change.
    ASSERT_TRUE (unit->applyFaultCommand ("target id=" + juce::String ((int) ParamCodec::requestSceneChange)).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("refuse 10").startsWith ("ok"));

    bar->stepScene (true);
    auto& change = manager->getOperation (OperationId::changeScene);
    ASSERT_NE (change.active, 0);
    ASSERT_TRUE (tickUntil ([&] { return change.active == 0; }));
    EXPECT_EQ (change.status, (uint32_t) KelStateMachine::failed);

    // The operation's end gives the bar back, showing the scene the unit has.
    ASSERT_TRUE (tickUntil ([&] { return bar->areControlsEnabled(); }));
    EXPECT_TRUE (bar->getSceneButton (1)->isEnabled());
    EXPECT_TRUE (tickUntil ([&] { return text ("editSceneNumber") == juce::String::formatted ("S%02d", unit->getState().getCurrentScene() + 1); }));
    EXPECT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
}

TEST_F (ControlBarWithSimulatedUnit, atRestTheBarAsksForItsBlocksChangeCountersAndReadsAValueAgainOnlyWhenItsBlockChanged)
{
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (tickUntil ([&] { return text ("editPresetName") == "Bar Test" && bar->getTempoBpm() > 0; }));

    const auto valueRequests = [&] (uint32_t requestId, uint16_t block, uint16_t param)
    {
        int count = 0;

        for (const auto& request : receivedRequests (requestId))
            if (request.a == block && request.b == param)
                ++count;

        return count;
    };

    // Polls a refresh period apart by the clock the bar reads, each one's requests through to the
    // unit before the next.
    auto clockMs = juce::Time::getMillisecondCounter();
    bar->setRefreshClock ([&clockMs]
                          { return clockMs; });
    const auto pollAPeriodLater = [&]
    {
        clockMs += configuration->refreshPeriodMs.load() + 1;
        tick();
        return roundTripToUnit();
    };

    const auto allAnswered = [&]
    {
        return tickUntil ([&] { return engine->getNumQueuedTransactions() == 0 && bar->getNumPending() == 0; })
               && unit->waitUntilIdle (30000);
    };

    const auto valuesAsked = [&]
    {
        return valueRequests (MoxComponentComm::valueAndTextRequest, 2, 32) + valueRequests (MoxComponentComm::subId27Request, 1, 83)
               + valueRequests (MoxComponentComm::subId27Request, 1, 78);
    };

    // The bar catches up with what the start changed: the first change counters it hears differ
    // from none, so it reads its values once more. A poll waits for the one before it to be
    // answered (and is skipped until then), so on a busy machine this takes a varying number of
    // periods: poll, each time with everything answered, until a poll asks for none of the values.
    ASSERT_TRUE (allAnswered());
    bool settled = false;

    for (int poll = 0; poll < 20 && ! settled; ++poll)
    {
        unit->clearLog();
        ASSERT_TRUE (pollAPeriodLater());
        ASSERT_TRUE (allAnswered());
        settled = valuesAsked() == 0 && ! receivedRequests (MoxComponentComm::trackedBlockRequest).empty();
    }

    ASSERT_TRUE (settled) << "the bar kept reading its values at rest";
    unit->clearLog();

    // Nothing changes on the unit: the bar keeps asking for the change counters of its blocks and
    // for the CPU load, but not for the tempo or the two global settings it has read.
    for (int poll = 0; poll < 8; ++poll)
        ASSERT_TRUE (pollAPeriodLater());

    bar->setRefreshClock (nullptr);
    EXPECT_GE (receivedRequests (MoxComponentComm::trackedBlockRequest).size(), 4u);
    EXPECT_FALSE (receivedRequests (OstraControlUnitContent::cpuLoadRequestId).empty());
    EXPECT_EQ (valueRequests (MoxComponentComm::valueAndTextRequest, 2, 32), 0);
    EXPECT_EQ (valueRequests (MoxComponentComm::subId27Request, 1, 83), 0);
    EXPECT_EQ (valueRequests (MoxComponentComm::subId27Request, 1, 78), 0);

    // A tempo set on the unit moves its block's counter: the bar reads the tempo again.
    const auto next = bar->getTempoBpm() == 150 ? 151.0f : 150.0f;
    ASSERT_TRUE (panel.setTempo (next));
    ASSERT_TRUE (tickUntil ([&] { return bar->getTempoBpm() == (int) next; }));
    EXPECT_GE (valueRequests (MoxComponentComm::valueAndTextRequest, 2, 32), 1);
}
