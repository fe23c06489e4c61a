/*
 * Drives a progress bar from one ProgressDisplay record and reads back what it took over:
 * visibility, value and text. The message queue is drained before the first readings are compared.
 */
#include "widgets/meters/KELProgressBar.h"

#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

TEST (KELProgressBar, showsThePercentageUntilATextIsSetAndFollowsTheStepRunnersRecord)
{
    WidgetTestHost host;
    KELProgressBar bar;
    bar.setBounds (10, 10, 200, 20);
    host.addAndMakeVisible (bar);
    EXPECT_EQ (bar.progress, 0.0);
    EXPECT_TRUE (bar.getProgressText().isEmpty());

    CorvaDeviceManager::ProgressDisplay display;
    display.visible = true;
    display.value = 0.4;
    display.text = "Reading Preset...";
    bar.showProgressDisplay (display);
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_TRUE (bar.isVisible());
    EXPECT_DOUBLE_EQ (bar.progress, 0.4);
    EXPECT_EQ (bar.getProgressText(), "Reading Preset...");

    // Hiding takes effect inside the call, so the check needs no drain before it.
    display.visible = false;
    bar.showProgressDisplay (display);
    EXPECT_FALSE (bar.isVisible());

    bar.progress = 2.5;
    EXPECT_TRUE (drainMessageQueue()); // a hidden bar's own repaints have stopped
}
