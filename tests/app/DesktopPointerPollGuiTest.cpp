#include "app/DesktopPointerPoll.h"

#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

TEST (DesktopPointerPoll, aTextFieldStartsTheDesktopsPointerPollRestStopsItAndTheFieldStillTakesItsClicks)
{
    WidgetTestHost host;
    juce::TextEditor field;
    field.setBounds (20, 20, 200, 30);
    host.addAndMakeVisible (field);
    host.toFront (true);

    // A text field is a desktop-wide mouse listener: the framework polls the pointer for it.
    EXPECT_TRUE (DesktopPointerPoll::isRunning());
    DesktopPointerPoll::rest();
    EXPECT_FALSE (DesktopPointerPoll::isRunning());

    // A pointer event starts the poll again; rested, the field still takes a click (the press it listens for).
    host.moveTo ({ 300.0f, 200.0f });
    EXPECT_TRUE (DesktopPointerPoll::isRunning());
    DesktopPointerPoll::rest();
    host.clickOn (field);
    EXPECT_TRUE (runMessageLoopUntil ([&field]
                                      { return field.hasKeyboardFocus (true); },
                                      30000));
    field.insertTextAtCaret ("typed");
    EXPECT_EQ (field.getText(), "typed");
}
