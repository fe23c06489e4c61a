/*
 * Exercises a number field with step controls over the range 1 to 512. The typed text and the
 * committed value are separate: steps and typing change the editor, and setEnabled (false) turns
 * the text into a number within the range and stores it in value. Overlays cover the control while
 * it is inactive, and a click on one activates it. Return and Escape do not deactivate it
 * themselves; they send a change message, and the owner then calls setEnabled (false).
 */
#include "widgets/readouts/KELSpinControl.h"

#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    /** Counts the control's change messages and remembers the last action each one reported. */
    struct ChangeCounter : public juce::ChangeListener
    {
        // The counter holds a reference and unregisters in its destructor, so it must be declared
        // after the control and thus be destroyed before it.
        explicit ChangeCounter (KELSpinControl& c) : control (c) { control.addChangeListener (this); }
        ~ChangeCounter() override { control.removeChangeListener (this); }
        // The action is read when the callback runs, not when the message was sent, so the tests
        // drain the queue before they look at the list.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { actions.push_back (control.lastAction); }

        KELSpinControl& control;
        std::vector<int> actions;
    };

    std::unique_ptr<KELSpinControl> makeSpin (int initial = 1)
    {
        return std::make_unique<KELSpinControl> (80, 1, 512, 1, initial, "0123456789", nullptr);
    }
}

TEST (KELSpinControl, stepsStayWithinTheRange)
{
    struct Case
    {
        const char* text;
        bool up;
        const char* after;
    };

    // Steps stop at the ends: 511 goes up to 512, and 512 stays there. An empty field lands on the
    // minimum 1 in either direction, not on 2 after a step up.
    const Case cases[] = {
        { "512", true, "512" }, { "511", true, "512" }, { "1", false, "1" }, { "2", false, "1" },
        { "", true, "1" }, { "", false, "1" }, { "40", true, "41" }, { "40", false, "39" },
    };

    for (const auto& c : cases)
    {
        auto spin = makeSpin();
        spin->setEnabled (true);
        spin->getEditor().setText (c.text, false);

        if (c.up)
            spin->stepUp();
        else
            spin->stepDown();

        EXPECT_EQ (spin->getEditor().getText(), juce::String (c.after)) << c.text << (c.up ? " up" : " down");
    }
}

TEST (KELSpinControl, plusAndMinusKeysStepInsteadOfTyping)
{
    auto spin = makeSpin (10);
    spin->setEnabled (true);

    // The form with two arguments is the key listener's, called with the editor as the source;
    // upKey below goes to the control's own handler. The field runs 10, 9, 10, 11.
    EXPECT_TRUE (spin->keyPressed (juce::KeyPress ('-', {}, '-'), &spin->getEditor()));
    EXPECT_EQ (spin->getEditor().getText(), "9");
    EXPECT_TRUE (spin->keyPressed (juce::KeyPress ('+', juce::ModifierKeys::shiftModifier, '+'), &spin->getEditor()));
    EXPECT_TRUE (spin->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (spin->getEditor().getText(), "11");
    EXPECT_FALSE (spin->keyPressed (juce::KeyPress ('a', {}, 'a')));
}

TEST (KELSpinControl, deactivatingCommitsANumberWithinTheRange)
{
    struct Case
    {
        const char* text;
        int valueBefore;
        int committed;
    };

    const Case cases[] = {
        { "700", 5, 512 },   // typed beyond the maximum
        { "", 700, 512 },    // empty: the value brought into the range
        { "abc", 5, 1 },     // no digits: 0, brought up to the minimum
        { "42", 5, 42 },
    };

    for (const auto& c : cases)
    {
        auto spin = makeSpin();
        spin->value = c.valueBefore;
        spin->setEnabled (true);
        spin->getEditor().setText (c.text, false);
        // Deactivation is the commit. It also rewrites the editor, so "abc" ends up showing 1.
        spin->setEnabled (false);
        EXPECT_EQ (spin->value, c.committed) << c.text;
        EXPECT_EQ (spin->getEditor().getText(), juce::String (c.committed)) << c.text;
    }
}

TEST (KELSpinControl, aClickOnAnOverlayActivatesAndReturnOrEscapeFinishes)
{
    WidgetTestHost host;
    auto spin = makeSpin (100);
    spin->setTopLeftPosition (10, 10);
    host.addAndMakeVisible (*spin);
    ChangeCounter counter (*spin);
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_FALSE (spin->getEditor().isEnabled());
    // One click both activates the inactive control and performs the step, from 100 to 101, and is
    // reported as a single message with action 0.
    host.clickOn (spin->getIncrementOverlay());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (spin->getEditor().isEnabled());
    EXPECT_FALSE (spin->getEditorOverlay().isVisible());
    EXPECT_EQ (spin->getEditor().getText(), "101");
    ASSERT_EQ (counter.actions, std::vector<int> ({ 0 }));

    spin->getEditor().setText ("300", false);
    spin->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (counter.actions.back(), 1);
    spin->setEnabled (false);
    EXPECT_EQ (spin->value, 300);

    // Escape cancels: the owner's deactivation commits the value that was there.
    spin->setEnabled (true);
    spin->getEditor().setText ("450", false);
    spin->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (counter.actions.back(), 1);
    // The owner deactivates in the same way after either key, so Escape itself has to drop the
    // typed 450 for 300 to survive this commit.
    spin->setEnabled (false);
    EXPECT_EQ (spin->value, 300);
}

TEST (KELSpinControl, getValueReadsTheLeadingInteger)
{
    juce::TextEditor editor;
    // A null or empty editor gives -1, which lies outside the control's range and so cannot be
    // confused with a value.
    EXPECT_EQ (KELSpinControl::getValue (nullptr), -1);
    EXPECT_EQ (KELSpinControl::getValue (&editor), -1);
    editor.setText ("12ab");
    EXPECT_EQ (KELSpinControl::getValue (&editor), 12);
}
