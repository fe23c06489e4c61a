/*
 * Shows an on or off state with images and labels, and reports flips made by mouse or keys.
 * Accepted input ends in flip(), which changes the state, repaints and sends the clicked event;
 * setDeviceValue() writes the state directly and sends nothing. The inverted flag affects only the
 * value that a state stands for, while paint() goes by the state itself. The mouse callbacks track
 * hover and press for the label colours chosen in paint().
 */
#include "widgets/buttons/KELToggleButton.h"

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

void KELToggleButton::flip()
{
    // No checks here: the callers test enabled and valid first. The state changes before the event
    // goes out, which carries no state, so a receiver reading the value gets the new one.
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

bool KELToggleButton::reactsTo (const juce::ModifierKeys& mods) const noexcept
{
    const auto right = mods.isRightButtonDown();

    if (! leftClick && ! right)
        return false;

    return (leftClick && mods.isLeftButtonDown()) || (rightClick && right);
}

void KELToggleButton::mouseDown (const juce::MouseEvent& event)
{
    if (! isModifierEditable() || ! reactsTo (event.mods))
        return;

    // Recorded before the enabled and valid tests, so the label colours show even a press that
    // flips nothing.
    pressed = true;
    repaintForStateColours();

    const auto position = event.getPosition();
    const auto inside = imageRectangle.contains (position) || modifierRectangle.contains (position);
    const auto isDouble = event.getNumberOfClicks() >= 2 && plainDoubleClickKeys.matches (event.mods);

    if (! isEnabled() || ! valid)
        return;

    // With matching keys the first press of a double-click flips and the second sends this event
    // instead of flipping back. Only a flip needs the pointer inside a rectangle.
    if (isDouble)
        sendParamEvent (ParamEvent::doubleClick, false, 0);
    else if (event.mods.isPopupMenu())
    {
        // A menu click never flips, even when the parameter takes no modifier.
        if (isModifiable())
            sendParamEvent (ParamEvent::editModifier, false, 0);
    }
    else if (inside)
        flip();
}

void KELToggleButton::mouseUp (const juce::MouseEvent& event)
{
    // Cleared without conditions, so a button whose reaction is switched off during a press does
    // not stay pressed.
    pressed = false;

    if (isModifierEditable() && reactsTo (event.mods))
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
    {
        if (isModifiable())
            if (const auto& image = isModifierEnabled() ? modifierOnImage : modifierOffImage; image.isValid())
                g.drawImage (image, modifierRectangle.toFloat());

        if (const auto& image = on ? onImage : offImage; image.isValid())
            g.drawImage (image, imageRectangle.toFloat());
    }

    for (const auto& label : labels)
    {
        if (label.text.isEmpty())
            continue;

        auto colour = label.plainColour;

        // Press wins over hover and hover over on, so a label that is on shows overColour under
        // the mouse.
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

    if (code == 'M' || code == 'm')
    {
        if (key.getModifiers().isCommandDown() || ! isModifiable() || ! valid)
            return false;

        sendParamEvent (ParamEvent::editModifier, false, 0);
        return true;
    }

    // Down only switches off and Up only switches on, so a repeated key does not flip the state
    // back.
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

uint16_t KELToggleButton::getValue16() const
{
    return on != inverted ? 1 : 0;
}

float KELToggleButton::getFloatValue() const
{
    return on != inverted ? 1.0f : 0.0f;
}

void KELToggleButton::setDeviceValue (int32_t value, uint16_t, const juce::String&)
{
    // Mirrors getValue16(): when inverted, a 0 switches the button on, and on reads back as 0.
    const auto newState = inverted ? value == 0 : value != 0;

    if (newState != on)
    {
        on = newState;
        repaint();
    }
}

bool KELToggleButton::isEventFromSelf (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();
    return labels[0].bounds.contains (position) || labels[1].bounds.contains (position);
}

void KELToggleButton::modifierEnabledChanged()
{
    KELEffectParam_Impl::modifierEnabledChanged();
    repaint();
}

void KELToggleButton::modifiableChanged()
{
    KELEffectParam_Impl::modifiableChanged();
    repaint();
}

void KELToggleButton::nameChanged()
{
    // paint() draws this copy, not the name itself, so it must be renewed before the repaint.
    labels[0].text = KELEffectParam::getName();
    repaint();
}
