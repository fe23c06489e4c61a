#include "app/WindowRepaintPump.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/WindowSystemEvents.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The pump that paints the windows when something in them asks: a real window under Xvfb.

namespace
{
    /** A child that counts its paints. */
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            ++paints;

            if (pump != nullptr && pump->isPainting())
                ++paintsByPump;
        }

        const WindowRepaintPump* pump = nullptr;
        int paints = 0;
        int paintsByPump = 0;
    };

    /** A window on the desktop holding a counter. */
    struct CountedWindow : juce::Component
    {
        CountedWindow()
        {
            setOpaque (true);
            addAndMakeVisible (counter);
            setBounds (40, 40, 200, 120);
            counter.setBounds (10, 10, 60, 40);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        PaintCounter counter;
    };

    std::vector<std::optional<double>> displayRates()
    {
        std::vector<std::optional<double>> rates;

        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            rates.push_back (display.verticalFrequencyHz);

        return rates;
    }
} // namespace

TEST (WindowRepaintPump, paintsAWindowAsSoonAsAChildAsksAndGivesTheDisplaysBackTheirRates)
{
    const auto rates = displayRates();
    ASSERT_FALSE (rates.empty());

    {
        WindowRepaintPump pump;

        for (const auto& rate : displayRates())
            EXPECT_EQ (rate, std::optional<double> (WindowRepaintPump::restingFrameRateHz));

        CountedWindow window;
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        // The sweep watches the new window and paints what waits in it.
        EXPECT_FALSE (pump.isWatching (window));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { pump.sweep(); return window.counter.paints > 0; },
                                          30000));
        EXPECT_TRUE (pump.isWatching (window));

        // A repaint asked for is painted by the pump on its own, with no sweep.
        const auto paintsBefore = window.counter.paints;
        const auto framesBefore = pump.getFramesPainted();
        window.counter.repaint();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return window.counter.paints > paintsBefore; },
                                          30000));
        EXPECT_GT (pump.getFramesPainted(), framesBefore);

        // Changes one after another at rest, with nothing else going on: each reaches the window in a
        // frame of the pump's own, never waiting for the framework's resting timer (the window system
        // takes each frame before the next can be painted; unsent, the next would wait a second).
        window.counter.pump = &pump;

        for (int change = 0; change < 5; ++change)
        {
            const auto paintsBeforeChange = window.counter.paints;
            window.counter.repaint();
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return window.counter.paints > paintsBeforeChange; },
                                              30000));
        }

        EXPECT_GE (window.counter.paintsByPump, 4);

        // A window that rests paints nothing: once what the window system and the queue held has been
        // delivered, a sweep finds nothing waiting in it and nothing posted meanwhile asks for a frame.
        // On a busy machine the window system can hand back the last frame after the first delivery,
        // and the frame held for it is painted then: the window comes to rest within a few rounds,
        // and stays there.
        const auto paintsOfARound = [&]
        {
            const auto before = window.counter.paints;
            EXPECT_TRUE (deliverWindowSystemEvents());
            EXPECT_TRUE (drainMessageQueue());
            pump.sweep();
            EXPECT_TRUE (drainMessageQueue());
            return window.counter.paints - before;
        };

        int round = 0;

        while (paintsOfARound() > 0 && ++round < 5)
        {
        }

        ASSERT_LT (round, 5) << "the window never came to rest";

        for (int more = 0; more < 3; ++more)
            EXPECT_EQ (paintsOfARound(), 0) << "a window at rest painted again";
    }

    EXPECT_EQ (displayRates(), rates);
}
