/*
 * Runs the modifier dialog in a real window against the simulated unit and follows a modifier from
 * attaching to detaching, along with the layout choice, the filtering of replies and the ways to
 * close. Requests go out through the engine, and the dialog takes in the answers when
 * refreshFromDevice() is called, which tickUntil() does before each check. Request 57 asks which
 * modifier drives a parameter, 58 attaches one and 59 detaches it. showForParameter() builds the
 * controls and close() removes them, so a control has to be looked up again after each opening.
 */
#include "pages/EditorPageRig.h"

#include "device/TransactionReaper.h"
#include "layout/KELEffectParam.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/ModifierTestSupport.h"
#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int waitMs = 30000;
    constexpr uint16_t ampBlock = 58;
    constexpr uint16_t ampParam = 1;
    constexpr int sourceLfo = 5;

    /**
        The modifier dialog in a real window over the real engine and the simulated unit. tick() is
        the main window's heartbeat for the dialog.
    */
    class ModifierDialogWithUnit : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp() returns only from there; going on would use an
            // engine that may not exist.
            if (HasFatalFailure())
                return;

            rig = std::make_unique<EditorPageRig> (engine.get());
            ASSERT_TRUE (rig->skinLoaded);

            // The sources are defined before the dialog is made, since a test selects one by its
            // value and the source control has to know it.
            ASSERT_NO_FATAL_FAILURE (defineModifierSources (rig->effects));

            ModifierDialog::Services services;
            services.comm = rig->commServices (engine.get());
            services.skinManager = &rig->skin;
            services.controlManager = rig->controls.get();
            services.effectLayoutManager = &rig->layouts;
            dialog = std::make_unique<ModifierDialog> (services);
            window = std::make_unique<PageWindow> (*dialog, 1280, 932);
        }

        void TearDown() override
        {
            // Taken down from the outside in: the window shows the dialog, the dialog holds plain
            // pointers into the rig, and the rig was built on the engine. Waiting transactions are
            // then allowed to finish before the base class takes its part away.
            window.reset();
            dialog.reset();
            rig.reset();
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedUnitFixture::TearDown();
        }

        // Refreshes the dialog before each check of the condition and gives up with false after
        // waitMs.
        bool tickUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&]
                                        {
                dialog->refreshFromDevice();
                return condition(); }, waitMs);
        }

        // Looks through the requests logged since the last clearLog(), so a test clears the log
        // first when an earlier request could match.
        bool unitReceived (uint32_t requestId, uint32_t a, uint32_t b) const
        {
            for (const auto& request : receivedRequests (requestId))
                if (request.a == a && request.b == b)
                    return true;

            return false;
        }

        // The leading :: picks the free helper; without it the name would find this member, which
        // hides the helper.
        int modifierOnUnit (uint16_t block, uint16_t param) const { return ::modifierOnUnit (unit->getState(), block, param); }

        KELPaintedDropDown* sourceControl() const
        {
            // Gives null when the control is missing as well as when it is of another type.
            return dynamic_cast<KELPaintedDropDown*> (dialog->findControl (ModifierDialog::modCtrlId));
        }

        std::unique_ptr<EditorPageRig> rig;
        std::unique_ptr<ModifierDialog> dialog;
        std::unique_ptr<PageWindow> window;
    };
} // namespace

TEST_F (ModifierDialogWithUnit, aModifierIsAttachedItsCurveShownAndDetachedOnTheUnit)
{
    // The test starts from a parameter without a modifier; otherwise the attaching below would
    // prove nothing.
    ASSERT_EQ (modifierOnUnit (ampBlock, ampParam), 0);

    dialog->showForParameter (18, ampBlock, ampParam, "Edit Modifier: Amp 1 Input Drive");
    EXPECT_EQ (dialog->getOpenState(), ModifierDialog::opened);
    EXPECT_EQ (dialog->getTitleLabel()->getText(), "Edit Modifier: Amp 1 Input Drive");
    ASSERT_NE (sourceControl(), nullptr);
    ASSERT_NE (dialog->findGraph(), nullptr);

    // Without a modifier the unit is asked which one drives the parameter, and every control but the source is off.
    ASSERT_TRUE (tickUntil ([&] { return unitReceived (57, ampBlock, ampParam); }));
    // No modifier is also the state before any answer, so the checks that follow mean something
    // only after a full round trip.
    ASSERT_TRUE (roundTripToUnit()); // the unit's answer is in
    dialog->refreshFromDevice();
    EXPECT_EQ (dialog->getModifierBlock(), 0);
    EXPECT_FALSE (dynamic_cast<juce::Component*> (dialog->findControl (ModifierDialog::modMin))->isEnabled());

    // Choosing a source attaches a modifier; the choice follows once the unit named it.
    unit->clearLog();
    ASSERT_TRUE (sourceControl()->selectByValue (sourceLfo, true));
    // The source cannot be sent until the unit has named the modifier block, so the choice stays
    // parked. Waiting for both conditions makes sure that the block is known and the parked choice
    // has gone out.
    ASSERT_TRUE (tickUntil ([&] { return dialog->getModifierBlock() != 0 && ! dialog->hasParkedRequest(); }));
    EXPECT_TRUE (unitReceived (58, ampBlock, ampParam));
    const auto modifier = dialog->getModifierBlock();
    EXPECT_EQ (modifierOnUnit (ampBlock, ampParam), modifier);
    // The source is parameter 0 of the modifier block itself, not of the amp block it drives.
    ASSERT_TRUE (tickUntil ([&] { return (int) unit->getState().getParameter (modifier, 0, 0) == sourceLfo; }));

    // The controls now stand for the modifier and show its source, its curve arrives and the live marker moves.
    EXPECT_EQ (dialog->findControl (ModifierDialog::modMin)->blockId, modifier);
    ASSERT_TRUE (tickUntil ([&] { return sourceControl()->getValue16() == sourceLfo; }));
    auto& display = dialog->findGraph()->getDisplay();
    // The curve and its marker arrive separately from the source, so the wait covers all 128
    // points and the marker.
    ASSERT_TRUE (tickUntil ([&] { return display.curves.size() > 0 && display.curves[0]->count == 128 && display.curves[0]->hasMarker; }));
    EXPECT_TRUE (display.curves[0]->visible);
    ASSERT_TRUE (tickUntil ([&] { return dynamic_cast<juce::Component*> (dialog->findControl (ModifierDialog::modMin))->isEnabled(); }));
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "modifier-dialog.png");

    // Choosing no source sends the choice, then detaches the modifier.
    unit->clearLog();
    ASSERT_TRUE (sourceControl()->selectByValue (0, true));
    ASSERT_TRUE (tickUntil ([&] { return unitReceived (59, modifier, 0); }));
    // Taken once, because the two searches below compare positions and must run over the same
    // list.
    const auto requests = receivedRequests();
    const auto sourceIndex = std::find_if (requests.begin(), requests.end(), [&] (const ParamMessageHalf& r) { return r.requestId == 9 && r.a == modifier && r.b == 0; });
    const auto detachIndex = std::find_if (requests.begin(), requests.end(), [] (const ParamMessageHalf& r) { return r.requestId == 59; });
    // The detach was already waited for, so its position is valid. If the source request were
    // missing, its position would be the end of the list and this check would fail.
    EXPECT_LT (sourceIndex - requests.begin(), detachIndex - requests.begin());
    ASSERT_TRUE (tickUntil ([&] { return dialog->getModifierBlock() == 0; }));
    EXPECT_EQ (modifierOnUnit (ampBlock, ampParam), 0);
    EXPECT_FALSE (dynamic_cast<juce::Component*> (dialog->findControl (ModifierDialog::modMin))->isEnabled());

    dialog->close();
    EXPECT_EQ (dialog->getOpenState(), ModifierDialog::closed);
    // Closing discards the controls, so pointers from findControl() must not be kept beyond this
    // point.
    EXPECT_EQ (dialog->getNumControls(), 0);
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (ModifierDialogWithUnit, theFirmwareChoosesTheLayoutAndMinAndMaxTakeNoDirectEntry)
{
    struct Case
    {
        uint32_t major, minor;
        bool newLayout;
    };

    // 2.1 is the first version here with the new layout. The beta form 0x40 | 2 = 66 with minor 0
    // has to count as 2.0 and keep the old one, while compared as 66 it would get the new one.
    // 12.0 shows that a larger major wins although its minor is 0.
    for (const auto& c : { Case { 2, 0, false }, Case { 2, 1, true }, Case { 0x40 | 2, 0, false }, Case { 12, 0, true } })
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor));
        // The firmware is set before the dialog opens, because the layout is chosen on opening.
        rig->device->setFirmware (c.major, c.minor);
        dialog->showForParameter (18, ampBlock, ampParam, "Edit Modifier");
        EXPECT_EQ (dialog->findControl (24) != nullptr, c.newLayout); // MOD_DAMPING is on the new layout only
        EXPECT_NE (dialog->findControl (7), nullptr);                 // MOD_ATTACK is on both

        // The second source, its operation and scales are on neither: the layouts show the dialog's sections only.
        for (const int param : { 20, 21, 22, 23 })
            EXPECT_TRUE (dialog->findControl ((uint16_t) param) == nullptr) << param;

        // Every control lies inside the panel, none over another (the hidden target bindings and the section titles aside).
        const auto panel = dialog->getPanelBounds();
        juce::Array<juce::Rectangle<int>> placed;

        for (int i = 0; i < dialog->getNumControls(); ++i)
        {
            auto* control = dynamic_cast<juce::Component*> (dialog->getControl (i));
            ASSERT_NE (control, nullptr);

            // Hidden or zero-width controls take no room on the panel, so neither check applies to
            // them.
            if (! control->isVisible() || control->getWidth() == 0)
                continue;

            const auto bounds = control->getBounds();
            EXPECT_TRUE (panel.contains (bounds)) << control->getName() << " at " << bounds.toString() << ", panel " << panel.toString();

            // Labels must lie inside the panel but may share space with other controls, so they
            // are neither compared nor remembered.
            if (dynamic_cast<KELLabelComponent*> (control) != nullptr)
                continue;

            // Each control is compared only with those placed before it, which covers every pair
            // once.
            for (const auto& other : placed)
                EXPECT_FALSE (other.intersects (bounds)) << control->getName() << " at " << bounds.toString() << " over " << other.toString();

            placed.add (bounds);
        }

        if (c.major == 12)
        {
            ASSERT_TRUE (drainMessageQueue());
            saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "modifier-dialog-sections.png");
        }

        // Parameter 3 is the counterexample: its knob accepts typing, so the checks show that only
        // the minimum and maximum are locked.
        for (const uint16_t param : { (uint16_t) ModifierDialog::modMin, (uint16_t) ModifierDialog::modMax, (uint16_t) 3 })
        {
            auto* knob = dynamic_cast<KELRotaryKnob*> (dialog->findControl (param));
            ASSERT_NE (knob, nullptr);
            const bool locked = param != 3;
            EXPECT_EQ (knob->valueEntryEnabled, ! locked);
            ASSERT_NE (knob->getValueReadout(), nullptr);
            // Comparing with locked tests both ways: the tooltip has to be on the locked knobs and
            // must not be on the open one.
            EXPECT_EQ (knob->getValueReadout()->getTooltip() == ModifierDialog::minMaxTooltip, locked);
            bool clicks = false, childClicks = false;
            // A locked readout must let the mouse through; if it took clicks itself, it could
            // still be used to start typing.
            knob->getValueReadout()->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_EQ (clicks, ! locked);
        }

        dialog->close();
    }
}

TEST_F (ModifierDialogWithUnit, aReplyNamingABlockThatIsNoModifierIsIgnored)
{
    dialog->showForParameter (18, ampBlock, ampParam, "Edit Modifier");

    // The replies are handed to the dialog directly, without the unit, as these block numbers must
    // be refused whatever asked for them.
    for (const uint32_t bad : { 1u, 2u, 35u, 199u })
    {
        dialog->onReply57 (ampBlock, ampParam, bad);
        EXPECT_EQ (dialog->getModifierBlock(), 0) << bad;
    }

    dialog->onReply57 (ampBlock, ampParam + 1, 7); // about another parameter
    EXPECT_EQ (dialog->getModifierBlock(), 0);
    // The same call with 7 is accepted, so the refusals above came from the block number or the
    // parameter and not from the dialog's state.
    dialog->onReply57 (ampBlock, ampParam, 7);
    EXPECT_EQ (dialog->getModifierBlock(), 7);
    EXPECT_EQ (dialog->findControl (ModifierDialog::modMax)->blockId, 7);
}

TEST_F (ModifierDialogWithUnit, theDialogClosesByEscapeOutsideClickOrButtonUnlessAValueIsBeingTyped)
{
    const auto panel = dialog->getPanelBounds();
    // The panel is centred in the 1280 by 932 window, whose middle is 640, 466. Half of 760 is
    // 380, and half of 525 is rounded down to 262, which puts the corner at 260, 204.
    EXPECT_EQ (panel, juce::Rectangle<int> (640 - 380, 466 - 262, 760, 525));

    // The button's triggerClick() only posts its click, so that closer drains the queue before the
    // result is checked.
    const std::function<void()> closers[] = {
        [&]
        { dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
        [&]
        { dialog->getCloseButton()->triggerClick(); EXPECT_TRUE (drainMessageQueue()); },
        [&]
        { juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0, dialog.get(), dialog.get(), juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
              // The press at 5, 5 lies outside the panel, which starts at 260, 204, and so counts
              // as a click beside the dialog's contents.
              dialog->mouseDown (event); },
    };

    for (const auto& closeIt : closers)
    {
        // Each round ends with a closed dialog, so it is opened again and the knob is looked up
        // anew.
        dialog->showForParameter (18, ampBlock, ampParam, "Edit Modifier");
        auto* knob = dynamic_cast<KELRotaryKnob*> (dialog->findControl (3));
        ASSERT_NE (knob, nullptr);
        knob->getValueReadout()->beginEditing();
        ASSERT_TRUE (knob->isValueEditorOpen());
        closeIt();
        // While a value is being typed, the first attempt must leave the dialog open, or the entry
        // would be lost.
        EXPECT_TRUE (dialog->isVisible());

        knob->closeValueEditor();
        // The same action succeeds once the editor is closed, which proves that the open editor
        // alone held the dialog.
        closeIt();
        EXPECT_FALSE (dialog->isVisible());
    }
}
