/*
 * Sizes, draws and ends a speech bubble: the framework asks for the content size and the painting,
 * while a repeating timer polls for the click or the expiry that hides it.
 */
#include "widgets/readouts/MoxBubbleMessage.h"

MoxBubbleMessage::MoxBubbleMessage() = default;

MoxBubbleMessage::~MoxBubbleMessage()
{
    stopTimer();
}

void MoxBubbleMessage::getContentSize (int& width, int& height)
{
    width = (int) (textLayout.getWidth() + 20.0f);
    height = (int) (textLayout.getHeight() + 14.0f);
}

void MoxBubbleMessage::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<float> (10.0f, 7.0f, (float) width - 20.0f, (float) height - 14.0f));
}

void MoxBubbleMessage::paint (juce::Graphics& g)
{
    if (textLayout.getNumLines() > 0)
    {
        juce::BubbleComponent::paint (g);
        return;
    }

    g.setColour (findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 6.0f);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (getName(), getLocalBounds().reduced (10, 7), juce::Justification::centred, 3);
}

void MoxBubbleMessage::timerCallback()
{
    // The counter only grows, so any click made after the stored count hides the bubble at once,
    // without a fade, even when no expiry is set.
    if (juce::Desktop::getInstance().getMouseButtonClickCounter() > mouseClickCount)
    {
        stopTimer();
        setVisible (false);
    }
    else
    {
        if (expiryTimeMs == 0 || (int64_t) juce::Time::getMillisecondCounter() < expiryTimeMs)
            return;

        stopTimer();

        if (fadeOutMs > 0 && isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutMs);

        setVisible (false);
    }

    if (deleteAfterUse)
        delete this;
}
