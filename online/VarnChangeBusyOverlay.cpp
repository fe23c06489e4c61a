/*
 * Covers its parent in two stages: start shows the component clear at once and arms a timer, whose
 * tick turns on the dimming, the text and the Cancel button. stop ends either stage.
 */
#include "online/VarnChangeBusyOverlay.h"

VarnChangeBusyOverlay::VarnChangeBusyOverlay (std::function<void()> cancel)
    : onCancel (std::move (cancel))
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::WaitCursor);

    message.setJustificationType (juce::Justification::centred);
    message.setColour (juce::Label::textColourId, juce::Colours::white);
    message.setFont (juce::Font (18.0f));
    message.setInterceptsMouseClicks (false, false);
    addChildComponent (message);

    cancelButton.setMouseCursor (juce::MouseCursor::NormalCursor);
    cancelButton.setWantsKeyboardFocus (false);
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addChildComponent (cancelButton);
}

VarnChangeBusyOverlay::~VarnChangeBusyOverlay()
{
    stopTimer();
}

void VarnChangeBusyOverlay::start (const juce::String& whatRuns)
{
    message.setText (whatRuns, juce::dontSendNotification);

    // A start while the overlay is up changes only the text and leaves the timer alone. Two
    // requests of 300 ms with no stop between them therefore dim at 400 ms, during the second.
    if (isVisible())
        return;

    dimmed = false;
    message.setVisible (false);
    cancelButton.setVisible (false);
    setVisible (true);
    toFront (false);

    // The browser's keys come here while the request runs (a key in the table would start another).
    if (isShowing())
        grabKeyboardFocus();

    startTimer (dimDelayMs);
}

void VarnChangeBusyOverlay::stop()
{
    // A request that ends within the delay must take its pending tick along, or dimmed would turn
    // true on a hidden overlay.
    stopTimer();
    dimmed = false;
    setVisible (false);
}

void VarnChangeBusyOverlay::timerCallback()
{
    // JUCE timers repeat, and one tick is enough.
    stopTimer();
    dimmed = true;
    message.setVisible (true);
    cancelButton.setVisible (true);
    repaint();
}

void VarnChangeBusyOverlay::paint (juce::Graphics& g)
{
    if (dimmed)
        g.fillAll (juce::Colours::black.withAlpha (0.55f));
}

void VarnChangeBusyOverlay::resized()
{
    const auto centre = getLocalBounds().getCentre();
    // Centred 25 above and 20 below the middle, the two 30-high boxes leave a gap of 15.
    message.setBounds (juce::Rectangle<int> (0, 0, getWidth(), 30).withCentre (centre.translated (0, -25)));
    cancelButton.setBounds (juce::Rectangle<int> (0, 0, 100, 30).withCentre (centre.translated (0, 20)));
}

bool VarnChangeBusyOverlay::keyPressed (const juce::KeyPress& key)
{
    // Escape goes on to the browser, which closes its window; every other key stops here.
    return key != juce::KeyPress::escapeKey;
}
