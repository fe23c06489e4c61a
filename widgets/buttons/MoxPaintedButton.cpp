/*
 * Adds a modifier colour style to the painted button: parseProps() reads both parts of a style
 * from an element, create() builds a button from them, and paint() lays the modifier style over
 * the finished button while its parameter is modifiable.
 */
#include "widgets/buttons/MoxPaintedButton.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void MoxPaintedButton::parseProps (const SkinManager* skin, const juce::XmlElement* element, ButtonStyle& style)
{
    // Nothing from an earlier parse survives a null element or a missing child.
    style = ButtonStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "btn")
            KELPaintedButton::createFromLayout (skin, child, style.button);
        else if (name == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);
    }
}

std::unique_ptr<MoxPaintedButton> MoxPaintedButton::create (const ButtonStyle& style)
{
    if (! style.button.valid)
        return nullptr;

    auto button = std::make_unique<MoxPaintedButton>();
    // The constructor starts at zero size, so the bounds come from the description here.
    button->setBounds (style.button.bounds);
    button->applyDesc (style.button);
    button->updateTooltip();
    button->setWantsKeyboardFocus (true);
    button->modifier = style.modifier;
    button->repaint();
    return button;
}

MoxPaintedButton::MoxPaintedButton()
    : KELPaintedButton (0, 0, 0, 0)
{
}

MoxPaintedButton::~MoxPaintedButton() = default;

void MoxPaintedButton::paint (juce::Graphics& g)
{
    // This calls paintButton(), so the modifier style must come after it or the fill would cover
    // it.
    juce::Button::paint (g);

    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifier, isModifierEnabled());
}

void MoxPaintedButton::modifierEnabledChanged()
{
    KELPaintedButton::modifierEnabledChanged();
    repaint();
}

void MoxPaintedButton::modifiableChanged()
{
    KELPaintedButton::modifiableChanged();
    repaint();
}
