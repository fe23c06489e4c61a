/*
 * Draws a two-line tip and changes its visibility only from a one-shot timer. A later request
 * replaces the pending one, so a quick hide then show ends in the last state asked for.
 */
#include "widgets/ParamValueBubble.h"

ParamValueBubble::ParamValueBubble()
{
    setSize (96, 40);
    // The bubble lets mouse events through, so it can't take the pointer from the control beneath
    // it.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

ParamValueBubble::~ParamValueBubble()
{
    stopTimer();
}

void ParamValueBubble::setParamText (const juce::String& text)
{
    if (text != paramText)
    {
        paramText = text;
        repaint();
    }
}

void ParamValueBubble::setValueText (const juce::String& text)
{
    if (text != valueText)
    {
        valueText = text;
        repaint();
    }
}

void ParamValueBubble::requestVisibility (bool show, int delayMs)
{
    if (pending)
        stopTimer();

    // A delay of 0 or less becomes 1 ms, so the change still comes through timerCallback and not
    // inside this call.
    startTimer (juce::jmax (1, delayMs));
    pending = true;
    targetVisible = show;
}

void ParamValueBubble::timerCallback()
{
    // A juce::Timer repeats until stopped; stopping it here makes each request fire once.
    stopTimer();
    pending = false;
    setVisible (targetVisible);

    if (targetVisible)
        toFront (false);
}

void ParamValueBubble::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the 1-pixel outline inside the bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xE0202020));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colour (0xFF888888));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    auto text = getLocalBounds().reduced (4, 2);
    g.setFont (12.0f);
    g.setColour (juce::Colour (0xFFAAAAAA));
    // removeFromTop also shrinks text: at 96 by 40 the inner area is 36 high, so each line gets
    // 18.
    g.drawFittedText (paramText, text.removeFromTop (text.getHeight() / 2), juce::Justification::centred, 1);
    g.setColour (juce::Colours::white);
    g.drawFittedText (valueText, text, juce::Justification::centred, 1);
}
