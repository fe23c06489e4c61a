/*
 * Keeps an on/off state, draws it as an image with three labels, and reports each flip as a
 * clicked parameter event. Presses on the image and the accepted keys lead to flip(). The hover
 * and pressed flags only choose label colours, so a change in them repaints only when some label
 * uses state colours.
 */
#include "widgets/KELToggleButton.h"

#include "layout/ParamEvent.h"

KELToggleButton::KELToggleButton()
{
    juce::Component::setName ("KELToggleButton");
}

KELToggleButton::~KELToggleButton() = default;

bool KELToggleButton::toggle()
{
    if (! isEnabled() || ! valid)
        return false;

    flip();
    return true;
}

// No check is made here: the callers test enabled and valid first. The state changes before the
// event goes out, so a receiver that calls getFloatValue() while handling it reads the new value.
void KELToggleButton::flip()
{
    on = ! on;
    repaint();
    sendParamEvent (ParamEvent::clicked, false, 0);
}

void KELToggleButton::repaintForStateColours()
{
    if (labels[0].usesStateColours || labels[1].usesStateColours || labels[2].usesStateColours)
        repaint();
}

void KELToggleButton::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaintForStateColours();
}

void KELToggleButton::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaintForStateColours();
}

void KELToggleButton::mouseDown (const juce::MouseEvent& event)
{
    // A press counts only with a mouse button the button reacts to.
    if (! (leftClick && event.mods.isLeftButtonDown()))
        return;

    pressed = true;
    repaintForStateColours();

    if (! isEnabled() || ! valid)
        return;

    // The flip happens on the press, not on the release, and only inside the image. A press
    // elsewhere on the button changes nothing but the label colours.
    if (imageRectangle.contains (event.getPosition()))
        flip();
}

void KELToggleButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaintForStateColours();
}

void KELToggleButton::enablementChanged()
{
    if (useAlpha)
        setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
}

void KELToggleButton::paint (juce::Graphics& g)
{
    if (drawBackground)
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    }

    if (valid)
        if (const auto& image = on ? onImage : offImage; image.isValid())
            g.drawImage (image, imageRectangle.toFloat());

    for (const auto& label : labels)
    {
        if (label.text.isEmpty())
            continue;

        auto colour = label.plainColour;

        // Pressed wins over hover, and hover wins over the on state, so a button that is on shows
        // overColour while the pointer is over it.
        if (label.usesStateColours)
            colour = pressed ? label.downColour : mouseOver ? label.overColour : on ? label.onColour : label.normalColour;

        g.setColour (colour);
        g.setFont (label.font.withHeight (label.fontHeight));
        g.drawFittedText (label.text, label.bounds, label.justification, 2, 1.0f);
    }
}

bool KELToggleButton::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    // Down can only switch off and up can only switch on. A repeated arrow therefore falls through
    // to the final false, which leaves the key to the parent component.
    if (code == juce::KeyPress::downKey && on && arrowKeys && valid)
    {
        flip();
        return true;
    }

    if (code == juce::KeyPress::upKey && ! on && arrowKeys && valid)
    {
        flip();
        return true;
    }

    if (code == juce::KeyPress::spaceKey && spaceKey)
        return toggle();

    if (code == juce::KeyPress::returnKey && returnKey && valid)
    {
        flip();
        return true;
    }

    return false;
}

void KELToggleButton::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendParamEvent (ParamEvent::select, false, 0);
}

float KELToggleButton::getFloatValue() const
{
    // This is an exclusive or: on and not inverted gives 1, on and inverted gives 0, off and
    // inverted gives 1.
    return on != inverted ? 1.0f : 0.0f;
}

void KELToggleButton::nameChanged()
{
    labels[0].text = KELEffectParam::getName();
    repaint();
}
