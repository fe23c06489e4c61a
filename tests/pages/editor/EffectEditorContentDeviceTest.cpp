/*
 * Runs the block editor page on the real engine against a simulated unit, and checks that edits
 * reach the unit and that the unit's changes reach the page. The page does not move on by itself
 * here: runPageUntil collects its answers while the message loop runs, and refreshUntil performs
 * its refresh step on each tick. A test then compares the page with the unit's state and with the
 * log of received requests, which it clears first to see one step alone. The page uses the engine,
 * the settings and sometimes a window, so it has to be destroyed before them.
 */
#include "comm/SysExCodec.h"
#include "core/BlockIdFunctions.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/TransactionReaper.h"
#include "layout/KELEffectParam.h"
#include "layout/KELEffectParam_Impl.h"
#include "pages/MainWindowServices.h"
#include "pages/editor/EditorPageTestSupport.h"
#include "pages/editor/EffectEditorContent.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/meters/MoxMeterCtrl.h"

#include "device/ParameterSearch.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/RecordingPresetPicker.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    /** The block editor page on the real engine, the Ostra's device manager and the simulated unit. */
    class EditorWithSimulatedUnit : public SimulatedJobFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedJobFixture::SetUp();

            // A fatal assertion in the base SetUp returns only from that function, so without this
            // check the page would be built on an engine or manager that may not exist.
            if (HasFatalFailure())
                return;

            settings = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("editor.settings"));
            settings->refreshPeriodMs = 100;
            settings->fastPeriodMs = 33;
            settings->slowPeriodMs = 600;

            EffectEditorContent::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            services.deviceManager = manager.get();
            services.configuration = settings.get();
            page = std::make_unique<EditorTestPage> (services);
            page->setModelByte (SysExCodec::modelOstra);
        }

        void TearDown() override
        {
            // The order matters. The page goes first, then the message loop runs until no
            // transaction is left waiting in the reaper, and only then does the base class take
            // down the engine. The settings go last because the page was given a plain pointer to
            // them.
            page.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedJobFixture::TearDown();
            settings.reset();
        }

        /** Runs the message loop with the page's answers collected, as the pump does, until the condition holds. */
        bool runPageUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
        {
            return runMessageLoopUntil ([&]
                                        {
                                            // Answers are collected before the condition is
                                            // tested, so the condition sees the page with
                                            // everything that has arrived by this tick.
                                            page->processPending();
                                            return condition();
                                        },
                                        timeoutMs);
        }

        /** Runs the page's refresh step on every tick, as the pump does while connected, until the condition holds. */
        bool refreshUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
        {
            return runMessageLoopUntil ([&]
                                        {
                                            page->refreshFromDevice();
                                            return condition();
                                        },
                                        timeoutMs);
        }

        /**
            Refreshes the page count times, each time a refresh period after the last by the clock it
            reads, with what each refresh asked through to the unit before the next one.
        */
        void refreshPeriodsLater (int count)
        {
            // Zero means not started yet. Starting at the real counter keeps the times the page
            // has already noted in the past, and since the value is kept between calls, a second
            // call carries on from where the first one ended.
            if (clock == 0)
                clock = juce::Time::getMillisecondCounter();

            page->clockMs = [this]
            { return clock; };

            for (int i = 0; i < count; ++i)
            {
                // One millisecond beyond the period, so each refresh is due: with the 100 ms set
                // in SetUp the clock moves by 101.
                clock += settings->refreshPeriodMs.load() + 1;
                page->refreshFromDevice();
                page->processPending();
                // Assertions in a helper return only from the helper, so callers wrap the call in
                // a check for fatal failures to notice one.
                ASSERT_TRUE (roundTripToUnit());
                ASSERT_TRUE (runPageUntil ([this]
                                           { return page->getNumPending() == 0; },
                                           30000));
            }
        }

        template <typename Control>
        Control& addControl (std::unique_ptr<Control> control, const FoundParameter& parameter)
        {
            // The reference is taken before release() empties the pointer; after that the page
            // owns the control and the caller may go on using it.
            auto& added = *control;
            added.blockId = parameter.blockId;
            added.paramId = parameter.paramId;
            page->pageControls.add (control.release());
            return added;
        }

        juce::String displayTextOnUnit (const FoundParameter& parameter) const
        {
            // Reads channel 0 straight from the simulated unit, without a request, so the expected
            // text does not depend on the page's own traffic.
            const auto value = unit->getState().getParameter (parameter.blockId, 0, parameter.paramId);
            return SimulatedParameters::getDisplayText (parameter.blockId, parameter.paramId, value);
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> settings;
        RecordingPresetPicker picker; // outlives the page, whose batch setter listens to it
        std::unique_ptr<EditorTestPage> page;
        uint32_t clock = 0;
    };

    FoundParameter findParameter (int format, float minimumRange)
    {
        const auto found = findSimulatedParameter (format, minimumRange);
        EXPECT_TRUE (found.has_value());
        // When nothing fits, the test fails but goes on with an empty parameter instead of reading
        // a missing one.
        return found.value_or (FoundParameter {});
    }
} // namespace

TEST_F (EditorWithSimulatedUnit, anEditOnEachControlKindReachesTheUnitAndTheUnitsAnswerShows)
{
    const auto number = findParameter (SimulatedDefinitions::formatNumber, 2.0f);
    const auto onOff = findParameter (SimulatedDefinitions::formatOnOff, 1.0f);
    const auto list = findParameter (SimulatedDefinitions::formatEnumerated, 2.0f);
    // Skips the first match, so that the slider edits a different parameter from the knob and
    // their values cannot be mixed up.
    const auto second = findSimulatedParameter (SimulatedDefinitions::formatNumber, 2.0f, 1).value_or (FoundParameter {});

    auto& knob = addControl (std::make_unique<KELRotaryKnob>(), number);
    knob.setRotaryRange (270.0f);
    // Three quarters of the way along the knob's arc, which the table below expects as 0.75 of the
    // parameter's range.
    knob.setAngle (knob.getMinAngle() + 0.75f * (knob.getMaxAngle() - knob.getMinAngle()));

    auto& slider = addControl (std::make_unique<MoxSliderComponent>(), second);
    slider.setDeviceValue (0, 32, {});

    auto& toggle = addControl (MoxToggleCtrl::create (ToggleStyle {}), onOff);
    // The device value is 1, yet the row below expects the minimum: without its skin button the
    // toggle reports itself as off.
    toggle.setDeviceValue (1, 0, {});

    auto& dropDown = addControl (MoxDropDownCtrl::create (DropDownStyle {}), list);
    dropDown.addItem ("0", "first", 0);
    dropDown.addItem ("1", "second", 1);
    ASSERT_TRUE (dropDown.selectItem (1, true)); // as the user's choice

    struct Case
    {
        const char* kind;
        KELEffectParam& control;
        FoundParameter parameter;
        float expectedUnits;
    };

    // Maps 0..1 onto the parameter's range. With a minimum of 2 and a maximum of 10, 0.75 gives 2
    // + 0.75 * 8 = 8. The slider's 32 of 127 is about 0.252.
    const auto unitsOf = [] (const FoundParameter& p, float normalised)
    { return p.definition.minValue + normalised * (p.definition.maxValue - p.definition.minValue); };

    const Case cases[] = {
        { "knob", knob, number, unitsOf (number, 0.75f) },
        { "slider", slider, second, unitsOf (second, 32.0f / 127.0f) },
        { "toggle without its skin button: off", toggle, onOff, onOff.definition.minValue },
        { "drop-down", dropDown, list, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Emptied so that the text waited for below can only come from an answer to this edit.
        c.control.valueText.clear();
        page->onControlValueChanged (&c.control);

        ASSERT_TRUE (runPageUntil ([&] { return page->getNumPending() == 0 && c.control.valueText.isNotEmpty(); }));

        const auto onUnit = unit->getState().getParameter (c.parameter.blockId, 0, c.parameter.paramId);
        // The tolerance is 2 % of the range but never less than 0.02 units: a range of 20 allows
        // 0.4, a range of 0.5 still allows 0.02.
        EXPECT_NEAR (onUnit, c.expectedUnits, 0.02f * juce::jmax (1.0f, c.parameter.definition.maxValue - c.parameter.definition.minValue));
        EXPECT_EQ (c.control.valueText, displayTextOnUnit (c.parameter)) << "the control shows the unit's answer";
    }
}

TEST_F (EditorWithSimulatedUnit, aFrontPanelChangeShowsOnTheOpenPageAtTheNextRefresh)
{
    const auto number = findParameter (SimulatedDefinitions::formatNumber, 2.0f);
    auto& knob = addControl (std::make_unique<KELRotaryKnob>(), number);
    page->showBlock (number.blockId, false);

    // The first refresh reads what the unit holds.
    ASSERT_TRUE (refreshUntil ([&] { return knob.valueText == displayTextOnUnit (number); }));

    const auto changed = number.definition.minValue + 0.25f * (number.definition.maxValue - number.definition.minValue);
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (panel.setParameter (number.blockId, number.paramId, changed));
    const auto expected = displayTextOnUnit (number);
    // Guards the wait that follows: if the old value already read the same as the new one, the
    // wait would end at once and show nothing.
    ASSERT_NE (knob.valueText, expected);

    ASSERT_TRUE (refreshUntil ([&] { return knob.valueText == expected; }));

    // A read begun before the page heard of the change may have brought the new value already: the
    // page has taken the change in once it has seen the block's change counter as the unit has it now.
    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   const auto* entry = page->getTrackedBlocks().find (number.blockId);
                                   // The first comparison says that the page has the unit's
                                   // present counter, the second that it has no change left to act
                                   // on. The entry is null as long as the page does not track the
                                   // block.
                                   return entry != nullptr && entry->value == unit->getState().getChangeCounter (number.blockId)
                                       && entry->seenValue == entry->value && knob.valueText == expected;
                               }));

    // Once shown, the control is not asked again until the block changes on the unit. What the
    // refreshes so far asked has been answered (so the unit has logged it) before its log starts
    // again: an empty queue alone may leave the last request on its way.
    page->refreshFromDevice();
    ASSERT_TRUE (runPageUntil ([&] { return engine->getNumQueuedTransactions() == 0 && page->getNumPending() == 0; }));
    unit->clearLog();
    ASSERT_NO_FATAL_FAILURE (refreshPeriodsLater (4));

    // Only for the failure message: every logged request as id:block/parameter.
    juce::StringArray asked;

    for (const auto& request : receivedRequests())
        asked.add (juce::String (request.requestId) + ":" + juce::String (request.a) + "/" + juce::String (request.b));

    EXPECT_TRUE (receivedRequests (MoxComponentComm::valueAndTextRequest).empty()) << asked.joinIntoString (" ");
}

TEST_F (EditorWithSimulatedUnit, metersFollowTheUnitsLiveReadings)
{
    // The cabinet's level meter: a live reading on the unit.
    constexpr uint16_t cabinetBlock = 62, meterParam = 61;
    auto meter = MoxMeterCtrl::create (MeterStyle {});
    meter->blockId = cabinetBlock;
    meter->paramId = meterParam;
    page->pageControls.add (meter.release());
    page->showBlock (cabinetBlock, false);

    // A set keeps each value once, so three members mean that the reading has really changed
    // twice, however often the same value was polled.
    std::set<float> readings;

    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   ParamValueRecord record;

                                   // Returns false until a first reading has been stored, so early
                                   // ticks add nothing.
                                   if (effects.getParamValue (cabinetBlock, meterParam, 0, record))
                                       readings.insert (record.floatValue);

                                   return readings.size() >= 3;
                               }));

    EXPECT_FALSE (receivedRequests (MoxComponentComm::subId25Request).empty());
}

TEST_F (EditorWithSimulatedUnit, anImportedGlobalScaleIsSentToTheUnitInPageOrder)
{
    TempUserFolders userFolders;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    // The file's values carry no parameter ids; they are matched to these controls by position, so
    // the order in which the controls are added decides which parameter gets which value.
    for (uint16_t p : { 916, 917, 918 })
    {
        auto label = std::make_unique<MoxSliderComponent>();
        label->blockId = 1;
        label->paramId = p;
        page->pageControls.add (label.release());
    }

    const auto file = folder.getChildFile ("scale.glblscale");
    // Four values meet three controls: "5 cents" gives 5 for 916, "2" gives 2 for 917, "none"
    // gives 0 for 918, and 9 has no control left.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Global-Scale version=\"1\">"
                                       "<param value=\"5 cents\"/><param value=\"2\"/><param value=\"none\"/><param value=\"9\"/>"
                                       "</Global-Scale>"));
    dialogs.fileChoiceAnswer = file;
    unit->clearLog();

    // The argument false selects the import, which takes its file from the dialog answer set
    // above.
    page->exportImportGlobalScale (false);
    ASSERT_TRUE (runPageUntil ([&] { return page->getNumPending() == 0; }));

    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (unit->getState().getParameter (1, 0, 916), 5.0f);
    EXPECT_EQ (unit->getState().getParameter (1, 0, 917), 2.0f);
    EXPECT_EQ (unit->getState().getParameter (1, 0, 918), 0.0f) << "a text without a number imports as 0";
    EXPECT_EQ (receivedRequests (ParamValueRequest::setInteger).size(), 3u) << "the extra value is ignored";
}

namespace
{
    /** A control whose typed value the test sets, as a readout's text field would produce it. */
    class TypedControl : public juce::Component,
                         public KELEffectParam_Impl
    {
    public:
        // Stands in for the parsing of a text field, so a test can hand the page any number,
        // including ones outside the parameter's list.
        float getFloatValue() const override { return typed; }
        void nameChanged() override {}

        float typed = 0.0f;
    };

    // Tries the ids from 1 to 1023 and returns 0 when none has the type; callers assert on that
    // before using the id.
    uint16_t firstBlockOfType (uint32_t type)
    {
        for (uint16_t id = 1; id < 1024; ++id)
            if (effectTypeOfBlockId (id) == type)
                return id;

        return 0;
    }
} // namespace

TEST_F (EditorWithSimulatedUnit, stepsResetsAndTypedValuesSendTheirRequests)
{
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    const auto pitchShifter = firstBlockOfType (23);
    const auto synth = firstBlockOfType (31);
    ASSERT_NE (pitchShifter, 0);
    ASSERT_NE (synth, 0);

    // Adds 49 texts, so the text for n is at index n + 24: 12 is at 36, 7 at 31, and the last one,
    // 24, at 48.
    for (int i = -24; i <= 24; ++i)
        effects.addParamValueText (pitchShifter, 4, juce::String (i));

    TypedControl control;
    page->showBlock (pitchShifter, false);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        uint32_t requestId;
        uint16_t paramId;
        float value;
    };

    // The rows share one control and depend on their order: the first sets block and parameter for
    // the four after it, and the synth row sets them anew for itself and the reset. Typed values
    // are cut to a whole number, not rounded, and 30 is beyond the list and ends at its last
    // index, 48. For the synth's parameter 3 a fine step down goes out as the ordinary step,
    // request 11.
    const Case cases[] = {
        { "typed 12.5 picks the text 12", [&] { control.blockId = pitchShifter; control.paramId = 4; control.typed = 12.5f; page->onControlTextEntered (&control); }, 9, 4, 36.0f },
        { "typed 30 picks the last text", [&] { control.typed = 30.0f; page->onControlTextEntered (&control); }, 9, 4, 48.0f },
        { "typed 7.9 picks the text 7", [&] { control.typed = 7.9f; page->onControlTextEntered (&control); }, 9, 4, 31.0f },
        { "a fine step up", [&] { page->onControlStep (&control, true, true); }, 12, 4, 0.0f },
        { "a step down", [&] { page->onControlStep (&control, false, false); }, 11, 4, 0.0f },
        { "the synth's coarse parameter has no fine step", [&] { control.blockId = synth; control.paramId = 3; page->onControlStep (&control, false, true); }, 11, 3, 0.0f },
        { "a reset", [&] { page->onControlReset (&control); }, 15, 3, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unit->clearLog();
        c.act();
        // The unit logs the request some time after the action returns, so the test waits for its
        // arrival first; an idle page alone would not prove that anything was sent.
        ASSERT_TRUE (unit->waitForReceivedMessages (1, 30000));
        ASSERT_TRUE (runPageUntil ([&] { return page->getNumPending() == 0; }));

        const auto requests = receivedRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].requestId, c.requestId);
        EXPECT_EQ (requests[0].b, c.paramId);
        // The request carries the value as the raw bits of a float, so it has to be turned back
        // before comparing.
        EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (requests[0].value), c.value);
    }
}

TEST_F (EditorWithSimulatedUnit, tapTempoSendsEachIntervalWithTheNextTap)
{
    const auto tenTap = firstBlockOfType (38);
    ASSERT_NE (tenTap, 0);
    page->showBlock (tenTap, false);

    TypedControl tap;
    tap.blockId = tenTap;
    tap.paramId = 46;

    // The taps come 400 ms apart by the clock the page times them by.
    uint32_t clockMs = 100000;
    page->clockMs = [&clockMs]
    { return clockMs; };

    // Lets the page finish, then maps each parameter id to the value sent for it. If a parameter
    // was sent more than once since the log was cleared, the last value wins.
    const auto intervalsSent = [&]
    {
        runPageUntil ([&] { return page->getNumPending() == 0; });
        std::map<uint32_t, float> sent;

        for (const auto& request : receivedRequests (ParamValueRequest::setInteger))
            sent[request.b] = ParamCodec::floatOfBits (request.value);

        return sent;
    };

    unit->clearLog();
    page->onControlValueChanged (&tap);
    // Every tap is expected to send the ten intervals, so the test waits for ten messages before
    // it reads the log.
    ASSERT_TRUE (unit->waitForReceivedMessages (10, 30000));
    auto sent = intervalsSent();
    EXPECT_EQ (sent.size(), 10u) << "the first tap clears the ten intervals";

    clockMs += 400;
    unit->clearLog();
    page->onControlValueChanged (&tap);
    ASSERT_TRUE (unit->waitForReceivedMessages (10, 30000));
    sent = intervalsSent();
    EXPECT_EQ (sent[17], 0.0f) << "the second tap sends no interval yet";

    clockMs += 400;
    unit->clearLog();
    page->onControlValueChanged (&tap);
    ASSERT_TRUE (unit->waitForReceivedMessages (10, 30000));
    sent = intervalsSent();
    // The clock runs in milliseconds and the intervals are sent in seconds: 400 ms becomes 0.4. It
    // goes to parameter 17, the first interval, while 18 is still 0 because the gap before the
    // third tap has not been sent.
    EXPECT_NEAR (sent[17], 0.4f, 0.001f) << "the third tap sends the interval between the first two";
    EXPECT_EQ (sent[18], 0.0f);
}

TEST_F (EditorWithSimulatedUnit, setInMultiplePresetsChangesExactlyTheChosenPresetsAfterAskingAboutUnsavedEdits)
{
    const ScopedOstraWireModel wireModel; // each preset is read and written as the Ostra's dump
    auto& unitState = unit->getState();
    // Preset 40 and scene 2 are chosen so that the end of the test can tell a real return to the
    // user's place from a unit left on the last preset written.
    unitState.setCurrentPreset (40);
    unitState.setCurrentScene (2);

    // A number parameter of a block with several channels in the current preset's grid.
    FoundParameter parameter;

    for (const auto& cell : unitState.getCurrentGrid())
    {
        const auto record = SimulatedPresetState::makeBlockState (unitState, cell.blockId);

        // Passes over empty cells and blocks with fewer than two channels. A block id other than 0
        // in parameter also marks the search as finished, so the first match is kept.
        if (cell.blockId == 0 || parameter.blockId != 0 || ! record.has_value() || record->getNumChannels() < 2)
            continue;

        // Looks for a number parameter whose range is at least 2, wide enough to tell the written
        // value from the old one within the 2 % tolerance used below.
        for (uint16_t paramId = 0; paramId < 200 && parameter.blockId == 0; ++paramId)
            if (const auto definition = SimulatedDefinitions::findDefinition (cell.blockId, paramId);
                definition.has_value() && definition->displayFormat == SimulatedDefinitions::formatNumber
                && definition->maxValue - definition->minValue >= 2.0f)
                parameter = { cell.blockId, paramId, *definition };
    }

    ASSERT_NE (parameter.blockId, 0) << "the seeded preset has no block with such a parameter";
    const auto numChannels = (int) SimulatedPresetState::makeBlockState (unitState, parameter.blockId)->getNumChannels();

    // An unsaved edit on the unit, which the batch will discard.
    SimulatedFrontPanel panel (unitState);
    // The edit puts the parameter at its minimum, well away from the three quarters of the range
    // that the batch is to write.
    ASSERT_TRUE (panel.setParameter (parameter.blockId, parameter.paramId, parameter.definition.minValue));
    ASSERT_TRUE (unitState.isEdited());

    // A copy of every stored preset, against which the presets that were not chosen are compared
    // as a whole at the end.
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
        before.push_back (unitState.getPreset (preset));

    // What the heartbeat has told the device manager and the page: the edited preset and the block.
    {
        // Both lists are stored in one hold of the preset lock, so code that takes the lock sees
        // them together. The braces release it before the page refreshes.
        const juce::ScopedLock presetScope (manager->getPresetLock());
        manager->storePolledBlockList (SimulatedPresetState::makeBlockList (unitState));
        manager->storePolledBlockStates ({ *SimulatedPresetState::makeBlockState (unitState, parameter.blockId) });
    }

    page->refreshFromDevice();

    // The names are added in preset order, so a name's index is its preset number.
    for (int i = 0; i < SimulatedUnitState::numPresets; ++i)
        effects.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, "Preset " + juce::String (i));

    ParamValueRecord shown;
    shown.blockId = parameter.blockId;
    shown.paramId = parameter.paramId;
    // The stored value is normalised, so the batch is expected to write the minimum plus 0.75 of
    // the range into each chosen preset.
    shown.floatValue = 0.75f;
    effects.storeParamValue (0, shown);

    KELRotaryKnob knob;
    knob.blockId = parameter.blockId;
    knob.paramId = parameter.paramId;

    page->presetPicker = &picker;
    RecordingDialogService dialogs;
    const DialogService::ScopedReplacement replacement (dialogs);
    dialogs.popupMenuAnswer = 101; // "All Channels..."
    dialogs.okCancelAnswer = true;

    // The modifier state is global in JUCE, so shift is set only around this call and cleared
    // afterwards; otherwise later tests would run as if the key were still held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    page->showParameterMenu (&knob);
    juce::ModifierKeys::currentModifiers = {};

    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u) << "the unsaved edits are asked about before the presets are chosen";
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.startsWith ("Warning: If you use Set in Multiple Presets"));
    ASSERT_TRUE (picker.visible);

    picker.answer (PresetPicker::resultConfirmed, { 3, 7 });

    auto& batch = manager->getOperation (OperationId::batchSetParameter);
    ASSERT_TRUE (manager->getOperationQueue().contains (&batch));
    // Drives the manager by hand: replies are taken in, pending events delivered, the operation at
    // the head of the queue runs one step, and the events from that step are delivered as well.
    // The batch is finished only when it has left the queue and is no longer active.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          manager->processReplies();
                                          manager->deliverPendingEvent();
                                          manager->runHeadOperation();
                                          manager->deliverPendingEvent();
                                          return ! manager->getOperationQueue().contains (&batch) && batch.active == 0;
                                      },
                                      60000));

    EXPECT_EQ (batch.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u) << "asked once only";
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    const auto expected = parameter.definition.minValue + 0.75f * (parameter.definition.maxValue - parameter.definition.minValue);
    const auto tolerance = 0.02f * (parameter.definition.maxValue - parameter.definition.minValue);

    // The menu answer was "All Channels...", so each channel of both presets must hold the new
    // value, not just the one shown.
    for (const int preset : { 3, 7 })
        for (int channel = 0; channel < numChannels; ++channel)
            EXPECT_NEAR (SimulatedUnitState::getPresetValue (unitState.getPreset (preset), parameter.blockId, channel, parameter.paramId), expected, tolerance)
                << "preset " << preset << ", channel " << channel;

    for (int preset = 0; preset < SimulatedUnitState::numPresets; ++preset)
        if (preset != 3 && preset != 7)
        {
            EXPECT_TRUE (unitState.getPreset (preset) == before[(size_t) preset]) << "preset " << preset << " was not chosen";
        }

    // Back where the user was, with the edits given up as the warning said.
    EXPECT_EQ (unitState.getCurrentPreset(), 40);
    EXPECT_EQ (unitState.getCurrentScene(), 2);
    EXPECT_FALSE (unitState.isEdited());
    // The contents in use equal stored preset 40 again, which means the edit made at the start is
    // gone.
    EXPECT_TRUE (unitState.getCurrentContents() == unitState.getPreset (40));
}

TEST_F (EditorWithSimulatedUnit, onASlowUnitAnEditGoesBeforeThePagesReadsAndReadsNeverPileUp)
{
    // A page full of knobs, each read again and again, and a unit that takes its time with every answer.
    // Every knob belongs to the block the page shows, whose values the unit holds.
    std::vector<KELRotaryKnob*> knobs;
    std::vector<FoundParameter> parameters;

    // Collects up to 12 number parameters and stops early when the next one belongs to another
    // block, so that one showBlock call covers all the knobs.
    for (int skip = 0; parameters.size() < 12; ++skip)
    {
        const auto parameter = findSimulatedParameter (SimulatedDefinitions::formatNumber, 2.0f, skip);

        if (! parameter.has_value() || (! parameters.empty() && parameter->blockId != parameters.front().blockId))
            break;

        parameters.push_back (*parameter);
        auto& knob = addControl (std::make_unique<KELRotaryKnob>(), *parameter);
        knob.setRotaryRange (270.0f);
        knobs.push_back (&knob);
    }

    ASSERT_GE (parameters.size(), 6u);
    const auto turned = parameters.front();
    page->showBlock (turned.blockId, false);
    unit->setAnswerDelay (150);

    // The two kinds of request counted as the page's reads; edits and other traffic are left out.
    const auto isRead = [] (const ParamMessageHalf& request)
    { return request.requestId == MoxComponentComm::valueAndTextRequest || request.requestId == MoxComponentComm::subId27Request; };

    // The page has read what it shows.
    unit->clearLog();
    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   // A knob's text stays empty until its first answer has arrived,
                                   // so one empty text means that the first round is not complete.
                                   for (auto* knob : knobs)
                                       if (knob->valueText.isEmpty())
                                           return false;
                                   return true;
                               },
                               30000));

    // Moves the knob to a fraction of its arc and reports the change to the page, as a user's turn
    // would.
    const auto turn = [&] (KELRotaryKnob& knob, float fraction)
    {
        knob.setAngle (knob.getMinAngle() + fraction * (knob.getMaxAngle() - knob.getMinAngle()));
        page->onControlValueChanged (&knob);
    };

    // A first turn changes the block on the unit, so the page reads all its controls again; the
    // second turn comes while those reads are queued.
    turn (*knobs[1], 0.3f);
    // The page keeps a few of its reads in the engine at a time, so that other reads take turns.
    ASSERT_TRUE (refreshUntil ([&]
                               { return engine->getNumQueuedTransactions() >= 2; },
                               20000))
        << "the page reads its controls again";

    // From here the unit holds its answers until the second turn is queued, so that at most the
    // one read it receives meanwhile can go before the edit, however slowly this thread runs.
    unit->setAnswerDelay (600000);
    // The log is not cleared here; this count marks the place from which the requests after the
    // second turn are examined.
    const auto before = receivedRequests().size();
    turn (*knobs[0], 0.6f);
    unit->setAnswerDelay (150);
    // Lets go of the answers held back under the long delay; the 150 ms set above is for those
    // that follow.
    unit->sendWaitingRepliesNow();

    // Compares the parameter as well as the block, because the first turn sent the same kind of
    // request for another knob of this block.
    const auto isTheEdit = [&] (const ParamMessageHalf& request)
    { return request.requestId == ParamValueRequest::setNormalised && request.a == turned.blockId && request.b == turned.paramId; };

    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   for (const auto& request : receivedRequests())
                                       if (isTheEdit (request))
                                           return true;
                                   return false;
                               },
                               20000));

    const auto requests = receivedRequests();
    size_t readsBeforeTheEdit = 0;

    // Counts the reads logged between the mark and the edit. If one read was already on its way,
    // the log runs read, edit, and the count is 1.
    for (auto i = before; i < requests.size() && ! isTheEdit (requests[i]); ++i)
        if (isRead (requests[i]))
            ++readsBeforeTheEdit;

    EXPECT_LE (readsBeforeTheEdit, 1u) << "at most the read already on its way goes before the edit";

    // The page's reads never queue behind its own: a new round of reads starts only once the last
    // one has been answered, so the engine never holds more than one round.
    int mostQueued = 0;
    unit->clearLog();
    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   // The peak is sampled on each tick. Waiting for 40 requests
                                   // covers more than three rounds even with all 12 knobs, so
                                   // reads piling up from round to round would show.
                                   mostQueued = juce::jmax (mostQueued, engine->getNumQueuedTransactions());
                                   return receivedRequests().size() >= 40;
                               },
                               30000));
    // One round is at most one read per knob, and four more are allowed for the page's other
    // requests: 12 knobs give a limit of 16.
    EXPECT_LE (mostQueued, (int) knobs.size() + 4);
}

namespace
{
    /** A main window whose panels a test shows and hides. */
    struct CoveringWindow : public MainWindowServices
    {
        void showBlockInEditor (uint16_t, bool) override {}
        bool isAnyPopupPanelVisible() const override { return popupShown; }
        // The flag the test switches; the page asks for it through the window interface to learn
        // whether it is hidden from the user.
        bool isCoveringPanelVisible() const override { return coveringShown; }
        uint8_t getPortsChangedFlag() const override { return 0; }
        juce::ChangeBroadcaster& getWindowBroadcaster() override { return broadcaster; }

        bool popupShown = false;
        bool coveringShown = false;
        juce::ChangeBroadcaster broadcaster;
    };
} // namespace

TEST_F (EditorWithSimulatedUnit, aPageCoveredByTheQuickBuildPanelOrTheSceneManagerAsksNothing)
{
    CoveringWindow window;
    EffectEditorContent::Services services;
    services.engine = engine.get();
    services.effectManager = &effects;
    services.deviceManager = manager.get();
    services.configuration = settings.get();
    services.mainWindow = &window;
    // Replaces the page from SetUp, which was built without a main window, by one that knows this
    // window.
    page = std::make_unique<EditorTestPage> (services);
    page->setModelByte (SysExCodec::modelOstra);

    const auto number = findParameter (SimulatedDefinitions::formatNumber, 2.0f);
    addControl (std::make_unique<KELRotaryKnob>(), number);
    page->showBlock (number.blockId, false);

    // Covered (the quick build panel, the switch editor or the scene manager shows): nothing is
    // asked, refresh period after refresh period.
    window.coveringShown = true;
    unit->clearLog();
    // An EXPECT and not an ASSERT: the test must not return early, because the page has to be
    // reset at the end while the window still exists.
    EXPECT_NO_FATAL_FAILURE (refreshPeriodsLater (6));
    EXPECT_TRUE (receivedRequests (MoxComponentComm::valueAndTextRequest).empty());
    // The stepped clock stands still outside refreshPeriodsLater, so it is taken away before the
    // wait below, where refresh periods have to pass in real time.
    page->clockMs = nullptr;

    // Uncovered again: the page asks for its values.
    window.coveringShown = false;
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          return ! receivedRequests (MoxComponentComm::valueAndTextRequest).empty(); },
                                      30000));

    page.reset(); // it listens to the window, which goes with this test
}
