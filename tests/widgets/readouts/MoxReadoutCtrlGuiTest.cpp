/*
 * Tests a control made of a caption and a value field, and the codes it sends to the page that
 * hosts it. Arrow keys, the wheel and caption clicks become step or select codes, while a value
 * typed into the inner field is passed on as the control's own. Each test lets ControlFactoryRig
 * build the control, places it in a real window and attaches a BindingEventRecorder. Taking a code
 * from the recorder also clears it, so a later check sees new events alone.
 */
#include "widgets/readouts/MoxReadoutCtrl.h"

#include "controls/ControlFactoryRig.h"
#include "layout/ParamEvent.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    constexpr uint16_t reverbBlock = 66;
    // JUCE's commandModifier is Ctrl on Windows and Linux but Cmd on macOS.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);

    struct HeldKeys
    {
        // The modifier state is global to JUCE. The destructor resets it to no keys rather than to
        // the earlier state, so these objects must not be nested.
        explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
    };

    /** The skin's "readoutCtrl" (75 by 30: caption on top, field below) as the factory builds it, at (20, 20). */
    MoxReadoutCtrl* makeReadout (ControlFactoryRig& rig, WidgetTestHost& host)
    {
        // The cast gives null if the factory builds another kind of control, and the caller
        // receives that null. The pointer is not owned by the caller.
        auto* readout = dynamic_cast<MoxReadoutCtrl*> (rig.build (ControlFactoryRig::itemOf (101, 2, "Time"), reverbBlock));

        if (readout != nullptr)
        {
            readout->setTopLeftPosition (20, 20);
            host.addAndMakeVisible (*readout);
        }

        return readout;
    }
}

TEST (MoxReadoutCtrl, arrowKeysStepAndReturnOpensTheField)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);
    WidgetTestHost host;

    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool handled;
        std::optional<int> expected;
    };

    // Right acts as up and left as down, and Ctrl turns either into the large step. A key with no
    // meaning here is reported as not handled and sends nothing.
    const Case cases[] = {
        { "up", juce::KeyPress (juce::KeyPress::upKey), true, ParamEvent::stepUp },
        { "Ctrl+up", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), true, ParamEvent::stepUpLarge },
        { "right", juce::KeyPress (juce::KeyPress::rightKey), true, ParamEvent::stepUp },
        { "down", juce::KeyPress (juce::KeyPress::downKey), true, ParamEvent::stepDown },
        { "left", juce::KeyPress (juce::KeyPress::leftKey), true, ParamEvent::stepDown },
        { "Ctrl+left", juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0), true, ParamEvent::stepDownLarge },
        { "another key", juce::KeyPress ('x', {}, 'x'), false, std::nullopt },
    };

    for (const auto& c : cases)
    {
        auto* readout = makeReadout (rig, host);
        ASSERT_NE (readout, nullptr);
        // The peer passes a key to the focused component, so the control needs the focus before
        // handleKeyPress.
        ASSERT_TRUE (giveFocus (*readout));
        BindingEventRecorder recorder (*readout);
        EXPECT_EQ (host.getPeer()->handleKeyPress (c.key), c.handled) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;

        readout->getReadout()->setEditable (false);
        EXPECT_FALSE (readout->keyPressed (c.key)) << c.what << ": a field that takes no typing takes no steps";
        // Typing is allowed again before the control is disabled, so the next refusal can come
        // from the disabled state alone.
        readout->getReadout()->setEditable (true);
        readout->setEnabled (false);
        EXPECT_FALSE (readout->keyPressed (c.key)) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << c.what;
        // Each round puts a new control at the same place in the same window. Hiding the old one
        // keeps it from taking the next round's input.
        readout->setVisible (false);
    }

    auto* readout = makeReadout (rig, host);
    readout->setDeviceValue (0, 0, "250 ms");
    EXPECT_FALSE (readout->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Return also reaches the parents";
    EXPECT_TRUE (readout->isValueEditorOpen());
    readout->closeValueEditor();
    EXPECT_FALSE (readout->isValueEditorOpen());
}

TEST (MoxReadoutCtrl, theWheelStepsByItsDirectionModeAndReverseFlag)
{
    ControlFactoryRig rig;
    WidgetTestHost host;

    struct Case
    {
        const char* what;
        float deltaY;
        bool reverse;
        int stepMode;
        juce::ModifierKeys held;
        std::optional<int> expected;
    };

    // The sign of deltaY gives the direction, which the reverse flag flips. Mode 1 takes small
    // steps and mode 2 large ones, and holding the step keys swaps them: up in mode 1 with Ctrl
    // gives stepUpLarge. A deltaY of 0 sends nothing.
    const Case cases[] = {
        { "up, mode 1", 0.5f, false, 1, {}, ParamEvent::stepUp },
        { "up, mode 2", 0.5f, false, 2, {}, ParamEvent::stepUpLarge },
        { "up, reversed, mode 1", 0.5f, true, 1, {}, ParamEvent::stepDown },
        { "up, reversed, mode 2", 0.5f, true, 2, {}, ParamEvent::stepDownLarge },
        { "down, mode 1", -0.5f, false, 1, {}, ParamEvent::stepDown },
        { "the step keys swap the mode", 0.5f, false, 1, ctrl, ParamEvent::stepUpLarge },
        { "other keys do not", 0.5f, false, 1, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), ParamEvent::stepUp },
        { "sideways only", 0.0f, false, 1, {}, std::nullopt },
    };

    for (const auto& c : cases)
    {
        auto* readout = makeReadout (rig, host);
        readout->setOptionFlags (true, c.reverse);
        readout->stepMode = c.stepMode;
        BindingEventRecorder recorder (*readout);
        // The keys stay held to the end of the round, so they also cover the second wheel move,
        // made with the wheel switched off.
        const HeldKeys held (c.held);
        host.wheelAt (host.centreOf (*readout->getLabel()), c.deltaY);
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;

        readout->setOptionFlags (false, c.reverse);
        host.wheelAt (host.centreOf (*readout->getLabel()), c.deltaY);
        EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << c.what << ": the wheel is off";
        readout->setVisible (false);
    }
}

TEST (MoxReadoutCtrl, clicksOnTheCaptionSelectOrDoubleClickAndTypedValuesArePassedOn)
{
    ControlFactoryRig rig;
    WidgetTestHost host;
    auto* readout = makeReadout (rig, host);
    BindingEventRecorder recorder (*readout);

    host.clickOn (*readout->getLabel());
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    host.doubleClickAt (host.centreOf (*readout->getLabel()));
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::doubleClick));

    // Focus given directly, for example by grabKeyboardFocus, stays silent, while arriving by Tab
    // selects the control as a click on the caption does.
    readout->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    readout->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    // A value typed into the field reaches the page as the control's.
    auto* field = readout->getReadout();
    // The typing is played through the label's own editor. Passing false to hideEditor keeps the
    // contents, so closing the editor commits 42 instead of discarding it.
    field->beginEditing();
    field->getInlineLabel().getCurrentTextEditor()->setText ("42", true);
    field->getInlineLabel().hideEditor (false);
    // Events have to be delivered before the list is read.
    recorder.deliver();
    ASSERT_FALSE (recorder.events.empty());
    EXPECT_EQ (recorder.events.back().first, ParamEvent::valueEntered);
    EXPECT_FLOAT_EQ (readout->getFloatValue(), 42.0f);
    // The valueEntered events are dropped so that the next check cannot pick one up.
    recorder.events.clear();

    // Other codes of the field stay with the field.
    field->sendParamEvent (ParamEvent::none, true, 0);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);

    readout->setEnabled (false);
    host.clickOn (*readout->getLabel());
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a disabled control sends nothing for its caption";

    // The control's name doubles as its caption, so a rename must reach the label.
    readout->setName ("Pre-Delay");
    EXPECT_EQ (readout->getLabel()->getText(), "Pre-Delay");
}
