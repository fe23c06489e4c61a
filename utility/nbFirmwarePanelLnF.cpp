/*
 * Paints a check box in three layers: an outline when it has the keyboard focus, the tick box,
 * then the text. Both static helpers work from the button's height alone, so the box and the text
 * start stay in step at any width.
 */
#include "utility/nbFirmwarePanelLnF.h"

#include <cmath>

float nbFirmwarePanelLnF::tickWidthFor (int height) noexcept
{
    const float size = (float) height * 0.75f;
    // Grows with the height up to a limit: height 16 gives 12 * 1.1 = 13.2, height 20 and above
    // gives 16.5.
    return size < 15.0f ? size * 1.1f : 16.5f;
}

int nbFirmwarePanelLnF::textLeftFor (int height) noexcept
{
    // Rounded half to even, as the framework's roundToInt does.
    return (int) std::nearbyint (tickWidthFor (height)) + 5;
}

void nbFirmwarePanelLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0.0f, 0.0f, (float) w, (float) h, 1.0f);
    }

    const float tickWidth = tickWidthFor (h);
    drawTickBox (g, button, 4.0f, ((float) h - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const int textX = textLeftFor (h);
    // The inner maximum keeps the width from going negative: a button narrower than textX gets 2 -
    // 2 = 0.
    g.drawFittedText (button.getButtonText(), textX, 0, juce::jmax (w - textX, 2) - 2, h, juce::Justification::centredLeft, 2);
}
