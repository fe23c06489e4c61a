#pragma once

#include "widgets/devicechooser/DeviceEnumerator.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <gtest/gtest.h>

/**
    Checks that a chooser built from a section with the chooser's design numbers (background
    0,0,1280,932, dialog 650 by 400 at the origin, title bar 28, widgets relative to the dialog)
    stands where those numbers put it, at the design size.
*/
inline void expectChooserAtItsDesignNumbers (DeviceEnumerator& chooser)
{
    using Rect = juce::Rectangle<int>;

    ASSERT_NE (chooser.getTitleLabel(), nullptr);
    ASSERT_NE (chooser.getScanButton(), nullptr);
    ASSERT_NE (chooser.getTestButton(), nullptr);
    ASSERT_NE (chooser.getCancelButton(), nullptr);
    ASSERT_NE (chooser.getConnectButton(), nullptr);

    struct Case
    {
        const char* what;
        Rect actual;
        Rect expected;
    };

    const Case cases[] = {
        { "component", chooser.getBounds(), { 0, 0, 1280, 932 } },
        { "dialog", chooser.getDialogArea(), { 315, 266, 650, 400 } },
        { "body", chooser.getBodyArea(), { 316, 293, 648, 372 } },
        { "title, over the title bar whatever its own bounds", chooser.getTitleLabel()->getBounds(), { 315, 266, 650, 28 } },
        { "list", chooser.getListBox().getBounds(), { 340, 331, 600, 280 } },
        { "Scan", chooser.getScanButton()->getBounds(), { 340, 621, 80, 30 } },
        { "Ping", chooser.getTestButton()->getBounds(), { 435, 621, 80, 30 } },
        { "Cancel", chooser.getCancelButton()->getBounds(), { 765, 621, 80, 30 } },
        { "Connect", chooser.getConnectButton()->getBounds(), { 860, 621, 80, 30 } },
        { "progress bar", chooser.getProgressBar().getBounds(), { 440, 623, 310, 26 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.what;

    EXPECT_FALSE (chooser.getProgressBar().isVisible());
}
