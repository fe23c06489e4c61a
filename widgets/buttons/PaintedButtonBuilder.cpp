#include "widgets/buttons/PaintedButtonBuilder.h"

#include "skin/PaintedButtonDesc.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    /** A colour of the over or down look: the element's own when given, else the normal look's. */
    juce::Colour readStateColour (const juce::XmlElement& element, const char* attribute, juce::Colour normal)
    {
        SkinWidgetAttributes::readColour (element, attribute, normal);
        return normal;
    }

    /** Reads the element in this vocabulary into a description that KELPaintedButton::applyDesc takes as it stands. */
    PaintedButtonDesc readDesc (const SkinManager& skin, const juce::XmlElement& e, juce::Font& secondaryFont)
    {
        using namespace SkinWidgetAttributes;

        PaintedButtonDesc desc;
        desc.valid = true;
        desc.toolTip = getText (e, "toolTip");
        desc.bounds = readBounds (e);
        desc.toggleMode = readBool (e, "toggleMode", false);
        desc.cornerSize = readFloat (e, "buttonCornerSize", 0.0f);
        desc.borderThickness = readFloat (e, "borderThickness", 0.0f);

        readColour (e, "borderNormalColor", desc.borderNormalColor);
        desc.borderOverColor = readStateColour (e, "borderOverColor", desc.borderNormalColor);
        desc.borderDownColor = readStateColour (e, "borderDownColor", desc.borderNormalColor);

        // Each look's gradient flag is its own here: the normal one does not set the others.
        desc.fillNormal.gradient = readBool (e, "fillNormalGradient", false);
        desc.fillDown.gradient = readBool (e, "fillDownGradient", false);
        desc.fillOver.gradient = readBool (e, "fillOverGradient", false);

        readColour (e, "fillNormalColor1", desc.fillNormal.colour1);
        desc.fillOver.colour1 = readStateColour (e, "fillOverColor1", desc.fillNormal.colour1);
        desc.fillDown.colour1 = readStateColour (e, "fillDownColor1", desc.fillNormal.colour1);

        readColour (e, "fillNormalColor2", desc.fillNormal.colour2);
        desc.fillOver.colour2 = readStateColour (e, "fillOverColor2", desc.fillNormal.colour2);
        desc.fillDown.colour2 = readStateColour (e, "fillDownColor2", desc.fillNormal.colour2);

        readColour (e, "labelNormalColor", desc.labelNormalColor);
        desc.labelOverColor = readStateColour (e, "labelOverColor", desc.labelNormalColor);
        desc.labelDownColor = readStateColour (e, "labelDownColor", desc.labelNormalColor);

        desc.overColoursGiven = isGiven (e, "borderOverColor") || isGiven (e, "fillOverColor1") || isGiven (e, "fillOverColor2") || isGiven (e, "labelOverColor");

        desc.labelText = getText (e, "labelText");
        readFont (skin, e, "labelFont", desc.labelFont);
        readFont (skin, e, "labelFontSecondary", secondaryFont);
        desc.labelJustify = isGiven (e, "labelJustify") ? readJustification (e, "labelJustify")
                                                        : juce::Justification (juce::Justification::centred);
        desc.labelFontSize = readFloat (e, "labelFontSize", 0.0f);

        desc.useOpacity = readBool (e, "useOpacity", false);
        desc.opacityNormal = readFloat (e, "opacityNormal", 1.0f);
        desc.opacityDown = readFloat (e, "opacityDown", 1.0f);
        desc.opacityOver = readFloat (e, "opacityOver", 1.0f);
        desc.useAlpha = readBool (e, "useAlpha", false);
        desc.alphaEnabled = readFloat (e, "alphaEnabled", 0.0f);
        desc.alphaDisabled = readFloat (e, "alphaDisabled", 0.0f);
        desc.useFocusRect = readBool (e, "useFocusRect", false);
        return desc;
    }
} // namespace

std::unique_ptr<KELPaintedButton> buildPaintedButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                              bool wantsKeyboardFocus)
{
    if (skin == nullptr || element == nullptr)
        return nullptr;

    juce::Font secondaryFont;
    const auto desc = readDesc (*skin, *element, secondaryFont);

    const auto& b = desc.bounds;
    auto button = std::make_unique<KELPaintedButton> (b.getX(), b.getY(), b.getWidth(), b.getHeight());

    // The factory's applyDesc takes the description in this builder's order: toggle mode,
    // opacities (limited), alphas, corner, border, the normal and down looks, the label, the
    // over look only when given, then the gradients and the focus rectangle.
    button->applyDesc (desc);
    button->setLabelFonts (desc.labelFont, secondaryFont);
    button->updateTooltip();
    button->setWantsKeyboardFocus (wantsKeyboardFocus);
    return button;
}
