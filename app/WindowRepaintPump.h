#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/**
    Paints the editor's windows when something in them asks to be repainted, instead of on the
    framework's frame timer.

    On Linux the framework paints a window only on a timer that ticks at the display's refresh rate
    (100 Hz when the display reports none, as under Xvfb) for as long as the window exists, so an
    editor at rest woke its message thread a hundred times a second to find nothing to paint. While
    a pump lives, that timer rests at one tick a second (a backstop; the displays are told a refresh
    rate of 1 Hz before the main window is made), and the pump paints instead:

    - at once (on the next turn of the message loop, at most one frame every minFrameMs) when a
      component of a window it watches calls repaint: it watches the windows on the desktop through
      a cached-image hook that sees every repaint of the window and its children, and paints nothing
      itself;
    - on every sweep (the main window's heartbeat calls it): whatever is still waiting in any
      window (an expose from the window system, a window it does not watch yet, a frame the window
      system had not finished taking); the sweep also starts watching new desktop windows.
    Each frame goes to the window system at once. A window whose last frame the window system has
    not yet taken is painted a moment later (a frame the pump was asked for is tried again every
    minFrameMs for up to retryForMs, then left to the sweep).

    A window whose cached image is already set (buffered to an image) is left alone; it is painted
    by the sweep. The pump restores the displays' refresh rates and removes its hooks when it goes.
    Message thread only.
*/
class WindowRepaintPump : private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    /** The framework's timer while a pump lives, in ticks a second. */
    static constexpr double restingFrameRateHz = 1.0;

    /** The shortest time between two frames the pump paints, in milliseconds (the framework's own 100 Hz). */
    static constexpr int minFrameMs = 10;
    /** How long a frame asked for is tried again while the window system still takes the last one, in milliseconds. */
    static constexpr int retryForMs = 1000;

    WindowRepaintPump();
    ~WindowRepaintPump() override;

    /** Paints what waits in every window and watches the desktop windows not watched yet. */
    void sweep();

    /** How many frames the pump has painted that something had asked for, its own or in a sweep (tests, measurements). */
    int getFramesPainted() const noexcept { return framesPainted; }
    /** Whether the pump is painting now, so that a paint can tell whose frame it is in (tests). */
    bool isPainting() const noexcept { return painting; }

    /** Whether the pump sees the repaints of this desktop window. */
    bool isWatching (const juce::Component& window) const noexcept;

private:
    class Hook;

    /** What painting a window did: painted a frame, waited for its last one, or cannot tell. */
    enum class WindowFrame
    {
        painted,
        waiting,
        unknown
    };

    void repaintRequested();
    void paintWindows();
    /** Paints what waits in one window unless its last frame is still on its way. */
    static WindowFrame paintWindow (juce::ComponentPeer& peer);
    /** Hands the frames painted to the window system now. */
    static void sendFrames();
    void watchDesktopWindows();
    void restAllDisplays();

    void handleAsyncUpdate() override;
    void timerCallback() override;

    std::vector<std::optional<double>> originalRates;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 lastRequestMs = 0;
    bool repaintAsked = false;
    int framesPainted = 0;
    bool painting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowRepaintPump)
};
