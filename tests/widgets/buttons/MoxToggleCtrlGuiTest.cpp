/*
 * Drives a toggle made of a label and a switch with mouse clicks, key presses, focus changes and
 * values from the unit, then reads back its events, value and title. makeToggle builds the control
 * through the factory rig and puts it into the host, which delivers the clicks. A
 * BindingEventRecorder is attached once the toggle exists, and its last code is compared with the
 * expected one, where std::nullopt means that nothing was sent. Actions of the player must be
 * reported, while values set by the unit must stay silent. The last test skips the factory and
 * builds a toggle straight from a parsed style.
 */
#include "widgets/buttons/MoxToggleCtrl.h"

#include "controls/ControlFactoryRig.h"
#include "layout/ParamEvent.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    constexpr uint16_t reverbBlock = 66;
    // JUCE maps commandModifier to Ctrl on Windows and Linux and to the Command key on macOS, so
    // the shortcut case follows the platform.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);

    /** The skin's "toggle" (75 by 50: label at the top, switch below), as the factory builds it, at (20, 20) of the host. */
    MoxToggleCtrl* makeToggle (ControlFactoryRig& rig, WidgetTestHost& host, const juce::String& name = "Bypass")
    {
        // The cast gives nullptr when the rig builds nothing or another kind of control, and the
        // toggle then stays out of the host.
        auto* toggle = dynamic_cast<MoxToggleCtrl*> (rig.build (ControlFactoryRig::itemOf (16, 2, name), reverbBlock));

        if (toggle != nullptr)
        {
            toggle->setTopLeftPosition (20, 20);
            host.addAndMakeVisible (*toggle);
        }

        return toggle;
    }
}

TEST (MoxToggleCtrl, pressesOnTheSwitchAndTheLabelSendTheirEvents)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);
    WidgetTestHost host;

    struct Case
    {
        const char* what;
        bool onLabel;
        juce::ModifierKeys button;
        bool modifiable;
        bool shortcut;
        // Empty when the action must send nothing, which differs from any event code, including a
        // code of 0.
        std::optional<int> expected;
        int valueAfter;
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    const Case cases[] = {
        { "a click on the switch", false, left, false, false, ParamEvent::clicked, 1 },
        { "a click on the label", true, left, false, false, ParamEvent::select, 0 },
        { "right-click on the label", true, right, false, false, ParamEvent::contextMenu, 0 },
        { "right-click on the switch", false, right, false, false, ParamEvent::contextMenu, 0 },
        { "right-click with a modifier and the shortcut", true, right, true, true, ParamEvent::editModifier, 0 },
        { "right-click with a modifier, shortcut cleared", true, right, true, false, ParamEvent::contextMenu, 0 },
    };

    for (const auto& c : cases)
    {
        // A new toggle for each case starts at 0 again, so the 1 left by the click on the switch
        // cannot leak into the next row.
        auto* toggle = makeToggle (rig, host);
        ASSERT_NE (toggle, nullptr);
        ASSERT_NE (toggle->getButton(), nullptr);
        EXPECT_FALSE (toggle->menuClickEditsModifier) << "the factory clears the shortcut";
        toggle->setModifiable (c.modifiable);
        // Set after the factory has cleared it, because the editModifier row needs the shortcut
        // on. That row and the one after it differ in this flag alone.
        toggle->menuClickEditsModifier = c.shortcut;

        BindingEventRecorder recorder (*toggle);
        // The cast gives both arms of the conditional the common type Component&, as the label and
        // the button have different classes.
        host.clickOn (c.onLabel ? static_cast<juce::Component&> (*toggle->getLabel()) : *toggle->getButton(), c.button);
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
        EXPECT_EQ (toggle->getValue(), c.valueAfter) << c.what;
        EXPECT_FLOAT_EQ (toggle->getFloatValue(), (float) c.valueAfter) << c.what;
        // The toggle stays a child of the host at the same spot as its successor. Hidden, it takes
        // no more clicks.
        toggle->setVisible (false);
    }

    // A double click on the label: the second press sends doubleClick.
    auto* toggle = makeToggle (rig, host);
    BindingEventRecorder recorder (*toggle);
    host.doubleClickAt (host.centreOf (*toggle->getLabel()));
    // The code is read after the release, so letting go of the button must not send an event that
    // would replace doubleClick.
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::doubleClick));

    // While the binding is not editable no press counts, and the switch stays.
    recorder.events.clear();
    toggle->setModifierEditable (false);

    // The list needs one element type, hence the casts. Each part gets two clicks, four in all,
    // and none may be reported.
    for (auto* part : { static_cast<juce::Component*> (toggle->getLabel()), static_cast<juce::Component*> (toggle->getButton()) })
    {
        host.clickOn (*part);
        host.clickOn (*part, right);
    }

    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    EXPECT_EQ (toggle->getValue(), 0);
}

TEST (MoxToggleCtrl, keysAndFocusSendTheirEvents)
{
    ControlFactoryRig rig;
    WidgetTestHost host;

    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool modifiable;
        // What keyPressed returns, kept apart from the event: Return gives false and yet leads to
        // a clicked event and a value of 1.
        bool handled;
        std::optional<int> expected;
        int valueAfter;
    };

    const Case cases[] = {
        { "M with a modifier", juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 'M'), true, true, ParamEvent::editModifier, 0 },
        { "m with a modifier", juce::KeyPress ('m', {}, 'm'), true, true, ParamEvent::editModifier, 0 },
        { "M without a modifier", juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 'M'), false, false, std::nullopt, 0 },
        { "Ctrl+m", juce::KeyPress ('m', ctrl, 0), true, false, std::nullopt, 0 },
        { "Return clicks the switch", juce::KeyPress (juce::KeyPress::returnKey), false, false, ParamEvent::clicked, 1 },
        { "another key", juce::KeyPress ('x', {}, 'x'), true, false, std::nullopt, 0 },
    };

    for (const auto& c : cases)
    {
        auto* toggle = makeToggle (rig, host);
        toggle->setModifiable (c.modifiable);
        ASSERT_TRUE (giveFocus (*toggle));
        // Attached after the toggle has taken the focus, so that an event from gaining it is not
        // mistaken for the key's.
        BindingEventRecorder recorder (*toggle);
        EXPECT_EQ (toggle->keyPressed (c.key), c.handled) << c.what;
        ASSERT_TRUE (drainMessageQueue()) << c.what; // a triggered click lands on the message loop
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
        EXPECT_EQ (toggle->getValue(), c.valueAfter) << c.what;

        // A disabled toggle must refuse even the keys that it handled a moment ago, such as M with
        // a modifier.
        toggle->setEnabled (false);
        EXPECT_FALSE (toggle->keyPressed (c.key)) << c.what;
        toggle->setVisible (false);
    }

    auto* toggle = makeToggle (rig, host);
    BindingEventRecorder recorder (*toggle);
    // The handler is called directly with its cause, so no real focus change is needed. Focus set
    // by code is silent, while the Tab key selects.
    toggle->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    toggle->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
}

TEST (MoxToggleCtrl, theUnitsValueSetsTheSwitchQuietlyAndTheTitleSaysSo)
{
    ControlFactoryRig rig;
    WidgetTestHost host;
    // The line break in the name is two characters, and each becomes a space in the title, which
    // explains the double space in "Left  Right". The label keeps the break.
    auto* toggle = makeToggle (rig, host, "Left\r\nRight");
    BindingEventRecorder recorder (*toggle);

    struct Case
    {
        int32_t value;
        bool modifiable;
        bool modifierEnabled;
        int on;
        const char* title;
    };

    // 0x10001 & 0xffff is 1, so on, while 0x10000 & 0xffff is 0, so off. The 3 shows that other
    // values than 1 also turn the switch on. The modifier part of the title appears in the
    // modifiable rows alone.
    const Case cases[] = {
        { 1, false, false, 1, "Left  Right: On" },
        { 0, false, false, 0, "Left  Right: Off" },
        { 0x10000, false, false, 0, "Left  Right: Off" }, // only the low 16 bits count
        { 0x10001, true, true, 1, "Left  Right: On, Modifier Enabled" },
        { 3, true, false, 1, "Left  Right: On, Modifier Disabled" },
    };

    for (const auto& c : cases)
    {
        // One toggle serves all rows, so both modifier flags are set again each time before the
        // title is read.
        toggle->setModifiable (c.modifiable);
        toggle->setModifierEnabled (c.modifierEnabled);
        toggle->setDeviceValue (c.value, 0, {});
        EXPECT_EQ (toggle->getValue(), c.on) << c.value;
        EXPECT_EQ (toggle->getTitle(), c.title) << c.value;
    }

    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "values from the unit are not the player's";
    EXPECT_EQ (toggle->getLabel()->getText(), "Left\r\nRight");

    juce::Component parent;
    host.addAndMakeVisible (parent);
    parent.addAndMakeVisible (*toggle);
    // The parent is disabled, not the toggle itself: a JUCE component counts as disabled when a
    // parent is, and the toggle must dim to 0.6 for that too.
    parent.setEnabled (false);
    EXPECT_FLOAT_EQ (toggle->getAlpha(), 0.6f);
    parent.setEnabled (true);
    EXPECT_FLOAT_EQ (toggle->getAlpha(), 1.0f);
}

TEST (MoxToggleCtrl, aStyleWithoutASwitchPictureGivesAToggleWithoutAButton)
{
    // The element has a label and an unrelated child but nothing for the switch, so the style ends
    // up without a picture for it.
    const auto element = juce::parseXML (R"(<Widget name="toggle" bounds="0,0,40,30"><Widget name="label" bounds="0,0,40,12"/><Widget name="other"/></Widget>)");
    ToggleStyle style;
    MoxToggleCtrl::parseProps (nullptr, element.get(), style);
    EXPECT_EQ (style.bounds, juce::Rectangle<int> (0, 0, 40, 30));

    auto toggle = MoxToggleCtrl::create (style);
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButton(), nullptr);
    toggle->setName ("Mute");
    // With no button to hold the state, a value of 1 is dropped: the value stays 0 and the title
    // says "Off". Return must likewise be refused without reaching for a button.
    toggle->setDeviceValue (1, 0, {});
    EXPECT_EQ (toggle->getValue(), 0);
    EXPECT_EQ (toggle->getTitle(), "Mute: Off");
    EXPECT_FALSE (toggle->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // The style still holds the 40 by 30 bounds from above, so empty bounds prove that parsing
    // resets it rather than leaving old values in place.
    MoxToggleCtrl::parseProps (nullptr, nullptr, style);
    EXPECT_TRUE (style.bounds.isEmpty()) << "a missing element leaves the defaults";
}
