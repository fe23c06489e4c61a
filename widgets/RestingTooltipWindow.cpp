#include "widgets/RestingTooltipWindow.h"

namespace
{
    /** How far the pointer may wander within one component before the delay starts again (the framework's own). */
    constexpr int wanderPixels = 12;

    /** How soon after a tip went another one shows without the delay (the framework's own). */
    constexpr juce::uint32 followOnMs = 500;
} // namespace

/** Hears the watched windows' mouse events (and their children's) for the tooltip. */
class RestingTooltipWindow::Listener final : public juce::MouseListener
{
public:
    explicit Listener (RestingTooltipWindow& ownerToUse) : owner (ownerToUse) {}

    void mouseEnter (const juce::MouseEvent& e) override { note (e, e.eventComponent, false); }
    void mouseMove (const juce::MouseEvent& e) override { note (e, e.eventComponent, false); }
    void mouseExit (const juce::MouseEvent& e) override { note (e, nullptr, false); }
    void mouseDown (const juce::MouseEvent& e) override { note (e, e.eventComponent, true); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { note (e, e.eventComponent, true); }
    void mouseMagnify (const juce::MouseEvent& e, float) override { note (e, e.eventComponent, true); }

private:
    void note (const juce::MouseEvent& e, juce::Component* component, bool dismissing)
    {
        if (e.source.isTouch())
            return;

        owner.notePointer (component, e.getScreenPosition(), dismissing);
    }

    RestingTooltipWindow& owner;
};

RestingTooltipWindow::RestingTooltipWindow (int millisecondsBeforeTipAppears)
    : juce::Component ("tooltip"),
      listener (std::make_unique<Listener> (*this)),
      delayMs (millisecondsBeforeTipAppears)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
    watchDesktopWindows();
}

RestingTooltipWindow::~RestingTooltipWindow()
{
    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (listener.get());

    hideTip();
}

void RestingTooltipWindow::watchDesktopWindows()
{
    watched.removeIf ([] (const auto& window) { return window == nullptr; });

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);

        if (window == nullptr || window == this || isWatching (*window))
            continue;

        window->addMouseListener (listener.get(), true);
        watched.add (window);
    }
}

bool RestingTooltipWindow::isWatching (const juce::Component& window) const
{
    for (const auto& each : watched)
        if (each.getComponent() == &window)
            return true;

    return false;
}

bool RestingTooltipWindow::wouldFollowOn() const
{
    return lastHideMs.has_value() && juce::Time::getMillisecondCounter() - *lastHideMs < followOnMs;
}

juce::String RestingTooltipWindow::getTipFor (juce::Component& component)
{
    if (! juce::Process::isForegroundProcess() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (! component.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();

    return {};
}

void RestingTooltipWindow::notePointer (juce::Component* component, juce::Point<int> screenPosition, bool dismissing)
{
    underPointer = component;
    pointerPosition = screenPosition;

    if (dismissing)
    {
        // A click or a wheel turn puts the tip away until the pointer moves again.
        dismissed = true;
        delayRunning = false;
        cancelPendingUpdate();
        hideTip();
        return;
    }

    dismissed = false;

    // Leaving one component for another comes as two events: the tooltip looks once both are in.
    triggerAsyncUpdate();
}

void RestingTooltipWindow::handleAsyncUpdate()
{
    const auto tip = underPointer != nullptr ? getTipFor (*underPointer) : juce::String();

    if (tip.isEmpty())
    {
        delayRunning = false;
        hideTip();
        return;
    }

    const bool changed = tip != tipShowing || underPointer != tipOwner;
    const bool showing = isVisible();

    // A shown tip follows the pointer onto another component at once, as does one that went a
    // moment ago; a tip over the same component stays where it is.
    if (showing || wouldFollowOn())
    {
        if (changed || ! showing)
            showTip (tip);

        return;
    }

    // None showing: the delay starts when the pointer reaches a new tip or wanders off where it began.
    if (! delayRunning || underPointer != delayOwner || tip != delayTip
        || pointerPosition.getDistanceFrom (delayStart) > wanderPixels)
    {
        delayOwner = underPointer;
        delayTip = tip;
        delayStart = pointerPosition;
        delayRunning = true;
        startTimer (juce::jmax (1, delayMs));
    }
}

void RestingTooltipWindow::timerCallback()
{
    const auto tip = underPointer != nullptr ? getTipFor (*underPointer) : juce::String();

    if (delayRunning)
    {
        delayRunning = false;
        stopTimer();

        if (tip.isNotEmpty() && ! dismissed)
            showTip (tip);

        return;
    }

    // A shown tip: its component may have gone, hidden or changed its text meanwhile.
    if (tip.isEmpty() || tipOwner == nullptr || ! tipOwner->isShowing())
        hideTip();
    else if (tip != tipShowing)
        showTip (tip);
}

void RestingTooltipWindow::showTip (const juce::String& tip)
{
    if (tipShowing != tip)
    {
        tipShowing = tip;
        repaint();
    }

    tipOwner = underPointer;
    delayRunning = false;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (pointerPosition);
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1 << 16, 1 << 16);
    setBounds (getLookAndFeel().getTooltipBounds (tip, pointerPosition, area));
    setVisible (true);

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);

    toFront (false);
    startTimer (shownCheckMs);
}

void RestingTooltipWindow::hideTip()
{
    if (! delayRunning)
        stopTimer();

    if (! isVisible())
        return;

    tipShowing = {};
    tipOwner = nullptr;
    removeFromDesktop();
    setVisible (false);
    lastHideMs = juce::Time::getMillisecondCounter();
}

void RestingTooltipWindow::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, tipShowing, getWidth(), getHeight());
}
