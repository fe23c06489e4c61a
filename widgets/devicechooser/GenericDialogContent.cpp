/*
 * Lays out and paints a message dialog from its text, the skin's values and two optional children.
 * layout() measures the text, works out the rectangles and sets the component's size; paint()
 * reads the logo and text rectangles stored there, so a changed field needs another layout()
 * before it shows in its place. The accepted keys and the button's click event both end in
 * closeDialog(), which leaves the closing to the enclosing window.
 */
#include "widgets/devicechooser/GenericDialogContent.h"

#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"

#include <cmath>

GenericDialogContent::GenericDialogContent() = default;

GenericDialogContent::~GenericDialogContent()
{
    if (auto* binding = dynamic_cast<KELEffectParam*> (button.get()))
        binding->removeChangeListener (this);
}

void GenericDialogContent::setButton (std::unique_ptr<juce::Component> newButton)
{
    // The old button is unhooked first, because the assignment below deletes it. Passing null just
    // removes the button.
    if (auto* binding = dynamic_cast<KELEffectParam*> (button.get()))
        binding->removeChangeListener (this);

    button = std::move (newButton);

    if (button != nullptr)
    {
        if (auto* binding = dynamic_cast<KELEffectParam*> (button.get()))
            binding->addChangeListener (this);

        addAndMakeVisible (*button);
    }
}

void GenericDialogContent::setExtraComponent (std::unique_ptr<juce::Component> newExtra)
{
    extra = std::move (newExtra);

    if (extra != nullptr)
        addAndMakeVisible (*extra);
}

juce::Image GenericDialogContent::kindIcon() const
{
    switch (kind)
    {
        case 1: return skin.iconStop;
        case 2: return skin.iconStopSmall;
        case 3: return skin.iconQuestion;
        case 4: return skin.iconQuestionSmall;
        case 5: return skin.iconWarning;
        case 6: return skin.iconWarningSmall;
        default: return {};
    }
}

void GenericDialogContent::layout()
{
    auto width = getWidth();
    const auto lines = juce::StringArray::fromTokens (message, "\n", {});
    // One line of padding above and one below the text: "a\nb" has one newline, so the factor is 4
    // and a font size of 14 gives a box 56 high. An empty message still takes two lines.
    const auto heightFactor = message.isEmpty() ? 2 : message.retainCharacters ("\n").length() + 3;
    auto textWidth = -1;

    if (skin.isLoaded)
        for (const auto& line : lines)
            textWidth = juce::jmax (textWidth, (int) std::ceil (skin.textFont.getStringWidthFloat (line)));

    logoRectangle = iconRectangle = textRectangle = extraRectangle = buttonRectangle = {};

    // Without a loaded skin there is no font to measure with, so the rectangles stay empty and the
    // size stays as it was.
    if (! skin.isLoaded)
    {
        repaint();
        return;
    }

    const auto icon = kindIcon();
    const auto iconWidth = icon.isValid() ? icon.getWidth() : 0;
    const auto iconHeight = icon.isValid() ? icon.getHeight() : 0;
    iconRectangle = { 0, 0, iconWidth, iconHeight };

    // The width starts from the current one and only grows, so a shorter message does not narrow
    // the dialog again. With a 32-pixel icon and text 200 wide it is at least 200 + 64 + 10 = 274;
    // the text box is then 210 wide from x = 32, which leaves equal strips on both sides and keeps
    // the text centred.
    width = juce::jmax (width, textWidth + 2 * iconWidth + 10);
    const auto hasKind = kind >= 1 && kind <= 6;
    const auto textInset = (! hasKind || showLogo) ? 0 : 2 * iconWidth;
    const auto lineHeight = skin.textFontSize;
    const auto textHeight = (int) ((float) heightFactor * lineHeight);
    const auto textBoxWidth = width - textInset;

    auto y = skin.yOffsetImage;
    auto textX = hasKind ? iconWidth : 0;

    if (showLogo)
    {
        logoRectangle = { juce::jmax (0, width / 2 - skin.logoBounds.getWidth() / 2), y, skin.logoBounds.getWidth(),
                          skin.logoBounds.getHeight() };
        y += skin.logoBounds.getHeight();
        textX = 0;
    }

    textRectangle = { textX, y, textBoxWidth, textHeight };
    y += textHeight;

    if (extra != nullptr && extra->isVisible())
    {
        extraRectangle = { juce::jmax (0, width / 2 - extra->getWidth() / 2), y, extra->getWidth(), extra->getHeight() };
        extra->setBounds (extraRectangle);
        y = (int) ((float) y + lineHeight + (float) extra->getHeight());
    }

    if (button != nullptr)
    {
        buttonRectangle = { juce::jmax (0, width / 2 - button->getWidth() / 2), y, button->getWidth(), button->getHeight() };
        button->setBounds (buttonRectangle);
    }

    // The rectangle of a missing button has height 0, so the text or the extra component then ends
    // the content. A tall icon can set the height instead.
    const auto contentHeight = juce::jmax (y + buttonRectangle.getHeight(), iconHeight) + skin.yOffsetImage;
    setSize (width, contentHeight);
    repaint();
}

void GenericDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (skin.isLoaded ? skin.backgroundColor : juce::Colour (0xFF828384));

    if (skin.isLoaded)
    {
        if (const auto icon = kindIcon(); icon.isValid())
            g.drawImageAt (icon, 0, skin.yOffsetImage);

        if (showLogo && skin.imageLogo.isValid())
            g.drawImage (skin.imageLogo, logoRectangle.toFloat());

        g.setColour (skin.textFontColor);
        g.setFont (skin.textFont);
    }
    else
    {
        g.setColour (juce::Colour (0xFF000000));
    }

    g.drawFittedText (message, textRectangle, juce::Justification::centred, 0x7FFFFFFF);
}

bool GenericDialogContent::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Only the key code is compared, so modifier keys make no difference. Other keys return false
    // and stay available to the parents.
    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::spaceKey && code != juce::KeyPress::escapeKey)
        return false;

    closeDialog();
    return true;
}

void GenericDialogContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* binding = KELEffectParam::fromChangeSource (source);

    // Both sides are compared as juce::Component pointers, since the binding is a different base
    // of the same object. Other events of the button are ignored.
    if (binding != nullptr && dynamic_cast<juce::Component*> (binding) == button.get()
        && binding->getEventCode() == ParamEvent::clicked)
        closeDialog();
}

// Closing can delete this content, so the callers touch no member after this call. Without an
// enclosing DialogWindow nothing happens.
void GenericDialogContent::closeDialog()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->closeButtonPressed();
}
