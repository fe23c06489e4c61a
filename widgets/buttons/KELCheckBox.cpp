/*
 * Builds a check box from a description and paints it. One layout calculation serves both jobs:
 * create() uses it to find a missing width, and painting repeats it each time, so the picture
 * follows the current size and text. Sizes, font and opacity come from the stored description,
 * while colours are looked up on the component. Painting goes from the focus rectangle to the tick
 * box, round or square, and ends with the text.
 */
#include "widgets/buttons/KELCheckBox.h"

#include "widgets/KELControlField.h"

KELCheckBox::KELCheckBox (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
}

KELCheckBox::~KELCheckBox() = default;

//==============================================================================
void KELCheckBox::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, CheckBoxDesc& desc)
{
    desc.parse (skin, element);
}

std::unique_ptr<KELCheckBox> KELCheckBox::create (const CheckBoxDesc& desc)
{
    auto checkBox = std::make_unique<KELCheckBox> (desc.text);
    // The description must be stored before the measuring below, which reads its font, font size
    // and tick-box style; otherwise the width would be worked out from default values.
    checkBox->desc = desc;
    checkBox->setBounds (desc.bounds);

    if (checkBox->getWidth() == 0)
    {
        juce::Rectangle<float> tickBox;
        juce::Rectangle<int> textArea;
        checkBox->getTickAndTextBounds (tickBox, textArea);
        // Just the two widths are used, so it does not matter that a right-hand tick box was
        // placed from a width of 0. With font size 10, a round box and a text width of 40, the
        // result is 11 + 40 = 51.
        checkBox->setSize (juce::roundToInt (tickBox.getWidth()) + textArea.getWidth(), checkBox->getHeight());
    }

    checkBox->setColour (juce::ToggleButton::textColourId, desc.textColor);
    checkBox->setColour (juce::ToggleButton::tickColourId, desc.tickColor);
    checkBox->setColour (juce::ToggleButton::tickDisabledColourId, desc.tickDisabledColor);
    checkBox->setColour (juce::TextEditor::focusedOutlineColourId, desc.focusedOutlineColor);
    checkBox->setColour (juce::TextButton::buttonColourId, desc.buttonColor);
    checkBox->setTooltip (desc.toolTip);
    checkBox->setWantsKeyboardFocus (true);
    return checkBox;
}

void KELCheckBox::getTickAndTextBounds (juce::Rectangle<float>& tickBox, juce::Rectangle<int>& textArea) const
{
    // For a round box with font size 12 in a check box of 100 by 20, size is 13.2 and the tick box
    // starts at y 3.4. On the left, the text begins at x 18 (18.2 cut to a whole number); on the
    // right, the tick box begins at x 84.8.
    const auto size = desc.squareTickBox ? (float) desc.fontSize : (float) desc.fontSize * 1.1f;
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto font = desc.font.withHeight ((float) desc.fontSize);
    // Measured at the height paintButton draws with, so the two must change together. Rounding up
    // keeps a fraction of a pixel from making the area too narrow.
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (getButtonText() + "   "));
    const auto tickY = (height - size) * 0.5f;

    if (desc.leftTickBox)
    {
        tickBox = { desc.squareTickBox ? 2.0f : 4.0f, tickY, size, size };
        textArea = { (int) (size + (desc.squareTickBox ? 8.0f : 5.0f)), 0, textWidth, getHeight() };
    }
    else
    {
        textArea = { 0, 0, textWidth, getHeight() };
        tickBox = { width - size - 2.0f, tickY, size, size };
    }
}

//==============================================================================
void KELCheckBox::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void KELCheckBox::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Drawn first, so that the tick box and text lie over the outline. The argument true also
    // counts focus held by a child component.
    if (hasKeyboardFocus (true))
    {
        g.setColour (findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }

    juce::Rectangle<float> tickBox;
    juce::Rectangle<int> textArea;
    getTickAndTextBounds (tickBox, textArea);

    if (desc.squareTickBox)
    {
        paintSquareTickBox (g, tickBox, shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown);
    }
    else
    {
        getLookAndFeel().drawTickBox (g, *this, tickBox.getX(), tickBox.getY(), tickBox.getWidth(), tickBox.getHeight(),
                                      getToggleState(), isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }

    auto textColour = findColour (juce::ToggleButton::textColourId);

    // Scales the colour's own alpha instead of replacing it: an alpha of 0.8 with an opacity of
    // 0.5 gives 0.4. This dims the text alone; each kind of tick box gets the enabled state
    // separately.
    if (! isEnabled())
        textColour = textColour.withMultipliedAlpha (desc.disabledOpacity);

    g.setColour (textColour);
    g.setFont (desc.font.withHeight ((float) desc.fontSize));

    // A skin may give no line count or a nonsensical one; the text still gets one line.
    g.drawFittedText (getButtonText(), textArea, desc.textJustify, juce::jmax (1, desc.maxLines), 1.0f);
}

void KELCheckBox::paintSquareTickBox (juce::Graphics& g, juce::Rectangle<float> tickBox, bool highlightedOrDown)
{
    const auto enabled = isEnabled();

    SkinShapeDesc panel;
    panel.radius = 2.0f;
    panel.fillColour = findColour (juce::TextButton::buttonColourId);

    // Replaces the fill's alpha with 153 of 255, which is 60 percent, whatever it was before. The
    // cast picks the byte overload over the one taking a float from 0 to 1.
    if (! enabled)
        panel.fillColour = panel.fillColour.withAlpha ((juce::uint8) 0x99);

    panel.strokeColour = findColour (juce::ToggleButton::textColourId);
    // Disabled is tested first, so a disabled box keeps its thin outline even under the mouse.
    panel.strokeWidth = ! enabled ? 0.3f : (highlightedOrDown ? 1.1f : 0.5f);
    panel.bounds = tickBox;
    KELControlField::paintField (g, panel);

    if (! getToggleState())
        return;

    // The tick is drawn in a 9 by 9 design square stretched over the box.
    juce::Path tick;
    tick.startNewSubPath (1.5f, 3.0f);
    tick.lineTo (3.0f, 7.0f);
    tick.lineTo (7.0f, 1.0f);
    // Scaling has to come before the move, or the box's position would be scaled too. For an 18 by
    // 18 box at 2, 6 the factor is 2, so the point 3, 7 lands on 8, 20.
    tick.applyTransform (juce::AffineTransform::scale (tickBox.getWidth() / 9.0f, tickBox.getHeight() / 9.0f)
                             .translated (tickBox.getX(), tickBox.getY()));

    g.setColour (findColour (enabled ? juce::ToggleButton::tickColourId : juce::ToggleButton::tickDisabledColourId));
    // The path was transformed before stroking, so the line stays 2.5 thick at any box size.
    g.strokePath (tick, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
