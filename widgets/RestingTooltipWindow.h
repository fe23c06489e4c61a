#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The editor's tooltip: the tip of the component the pointer rests on, shown after a delay near
    the pointer, as the framework's juce::TooltipWindow shows it (same look-and-feel drawing,
    placing and colours), but moved by the pointer's own events instead of a timer that asks the
    window system where the pointer is eight times a second for as long as the editor runs (and
    that, being a desktop-wide mouse listener, keeps the framework asking ten times more).

    It hears the mouse events of the desktop windows it watches (watchDesktopWindows, called by the
    owner's heartbeat, adds new ones): an event over a component with a tip starts the delay, and
    when the delay ends with the pointer still there the tip shows; moving onto another component
    changes a shown tip at once or hides it, and a click, a wheel turn or leaving the windows hides
    it. While a tip shows it is looked at twice a second (its component may go or change its
    text); with none showing and the pointer still, nothing runs. Message thread only.
*/
class RestingTooltipWindow : public juce::Component,
                             private juce::Timer,
                             private juce::AsyncUpdater
{
public:
    /** How often a shown tip checks that its component still shows the same tip. */
    static constexpr int shownCheckMs = 500;

    explicit RestingTooltipWindow (int millisecondsBeforeTipAppears);
    ~RestingTooltipWindow() override;

    /** Changes the delay before a tip shows (from the next delay on). */
    void setMillisecondsBeforeTipAppears (int newDelayMs) noexcept { delayMs = newDelayMs; }

    /** Hears the mouse events of the desktop windows not heard yet (cheap; call it regularly). */
    void watchDesktopWindows();

    /** Whether the mouse events of this desktop window reach the tooltip. */
    bool isWatching (const juce::Component& window) const;

    /** What the pointer's event says: the component under it (null when it left the windows) and where it is. */
    void notePointer (juce::Component* underPointer, juce::Point<int> screenPosition, bool dismissing);

    /** The tip showing, empty when none shows. */
    const juce::String& getTipShowing() const noexcept { return tipShowing; }

    /** Whether anything is timed now (a delay running, or a shown tip's checks). */
    bool isWaiting() const { return isTimerRunning() || isUpdatePending(); }

    /** Whether a tip would show without the delay now, because one went only a moment ago. */
    bool wouldFollowOn() const;

    /** The tip of a component as the framework's tooltip window finds it (none while a button is down or a modal box blocks it). */
    static juce::String getTipFor (juce::Component& component);

    void paint (juce::Graphics& g) override;

private:
    class Listener;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void showTip (const juce::String& tip);
    void hideTip();

    std::unique_ptr<Listener> listener;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::Component> underPointer, tipOwner, delayOwner;
    juce::Point<int> pointerPosition, delayStart;
    juce::String tipShowing, delayTip;
    int delayMs;
    std::optional<juce::uint32> lastHideMs;
    bool dismissed = false;
    bool delayRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestingTooltipWindow)
};
