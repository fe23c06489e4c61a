#include "app/WindowRepaintPump.h"

// The displays live in the framework's desktop object, which hands them out read-only; the refresh
// rate is the one field changed here, and only the Linux window peers read it (to time their painting).

namespace
{
    juce::Displays& displaysToChange()
    {
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    }
} // namespace

/** Sees every repaint of a desktop window and its children, and lets it go on as without a hook. */
class WindowRepaintPump::Hook final : public juce::CachedComponentImage
{
public:
    Hook (WindowRepaintPump& pumpToTell, juce::Component& windowToWatch)
        : pump (pumpToTell), window (windowToWatch) {}

    // A window on the desktop is painted by its peer and never through its cached image; should it
    // become a child, it paints as it would without one.
    void paint (juce::Graphics& g) override { window.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        pump.repaintRequested();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        pump.repaintRequested();
        return true;
    }

    void releaseResources() override {}

private:
    WindowRepaintPump& pump;
    juce::Component& window;
};

//==============================================================================
WindowRepaintPump::WindowRepaintPump()
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        originalRates.push_back (display.verticalFrequencyHz);

    restAllDisplays();
}

WindowRepaintPump::~WindowRepaintPump()
{
    cancelPendingUpdate();
    stopTimer();

    for (auto& window : watched)
        if (auto* component = window.getComponent(); component != nullptr && dynamic_cast<Hook*> (component->getCachedComponentImage()) != nullptr)
            component->setCachedComponentImage (nullptr);

    auto& displays = displaysToChange().displays;

    for (int i = 0; i < displays.size() && i < (int) originalRates.size(); ++i)
        displays.getReference (i).verticalFrequencyHz = originalRates[(size_t) i];
}

void WindowRepaintPump::restAllDisplays()
{
    // A display change makes the framework read the displays again, with their own rates.
    for (auto& display : displaysToChange().displays)
        if (! (display.verticalFrequencyHz.has_value() && juce::approximatelyEqual (*display.verticalFrequencyHz, restingFrameRateHz)))
            display.verticalFrequencyHz = restingFrameRateHz;
}

bool WindowRepaintPump::isWatching (const juce::Component& window) const noexcept
{
    for (const auto& entry : watched)
        if (entry.getComponent() == &window)
            return dynamic_cast<const Hook*> (window.getCachedComponentImage()) != nullptr;

    return false;
}

void WindowRepaintPump::sweep()
{
    restAllDisplays();
    watchDesktopWindows();

    // What was asked for during the heartbeat is painted here with the rest: no frame of its own after it.
    paintWindows();
}

void WindowRepaintPump::watchDesktopWindows()
{
    watched.removeIf ([] (const auto& entry)
                      { return entry.getComponent() == nullptr; });
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);

        if (window == nullptr || window->getCachedComponentImage() != nullptr)
            continue;

        window->setCachedComponentImage (new Hook (*this, *window));
        watched.add (window);
    }
}

void WindowRepaintPump::repaintRequested()
{
    lastRequestMs = juce::Time::getMillisecondCounter();
    repaintAsked = true;

    if (isTimerRunning() || isUpdatePending())
        return;

    // Requests made while the message thread works (a heartbeat, a mouse event) are painted right
    // after it, together; a steady stream of them gets a frame every minFrameMs at most.
    const auto sinceFrame = (int) (juce::Time::getMillisecondCounter() - lastFrameMs);

    if (sinceFrame >= minFrameMs)
        triggerAsyncUpdate();
    else
        startTimer (juce::jmax (1, minFrameMs - sinceFrame));
}

void WindowRepaintPump::paintWindows()
{
    stopTimer();
    cancelPendingUpdate();
    bool frameOnItsWay = false;
    bool framePainted = false;

    {
        const juce::ScopedValueSetter<bool> paintingNow (painting, true);

        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        {
            if (auto* peer = juce::ComponentPeer::getPeer (i))
            {
                const auto frame = paintWindow (*peer);
                frameOnItsWay = frameOnItsWay || frame == WindowFrame::waiting;
                framePainted = framePainted || frame == WindowFrame::painted;
            }
        }
    }

    // Handing the window system nothing costs a look at its connection: only after a frame.
    if (framePainted || repaintAsked)
        sendFrames();

    const auto now = juce::Time::getMillisecondCounter();

    if (repaintAsked && ! frameOnItsWay)
    {
        repaintAsked = false;
        lastFrameMs = now;
        ++framesPainted;
    }

    // The window system takes a frame within moments; one it never takes leaves the rest to the sweep.
    if (frameOnItsWay && repaintAsked && (int) (now - lastRequestMs) < retryForMs)
        startTimer (minFrameMs);
}

void WindowRepaintPump::handleAsyncUpdate()
{
    paintWindows();
}

void WindowRepaintPump::timerCallback()
{
    paintWindows();
}
