/*
 * Reads a painted button's look from one XML element into a plain value, in a fixed order: reset,
 * null check, then attribute by attribute through the SkinWidgetAttributes helpers. For border,
 * fill and label the normal state is read first and copied to the over and down states, whose own
 * attributes then replace the copies. That order has to stay, or a normal attribute would
 * overwrite a more specific one.
 */
#include "skin/PaintedButtonDesc.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

void PaintedButtonDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    *this = PaintedButtonDesc();
    opacityNormal = opacityDown = 1.0f;
    alphaEnabled = alphaDisabled = 1.0f;
    useFocusRect = false;

    // The reset above has already happened, so a description that is reused with a null argument
    // loses its old contents and stays invalid.
    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    bounds = readBounds (e);
    toggleMode = readBool (e, "toggleMode", false);
    // Recorded separately because the over colours are also filled from the normal ones below,
    // after which a copied colour can't be told from a given one. "fillOverGradient" alone doesn't
    // set it.
    overColoursGiven = isGiven (e, "borderOverColor") || isGiven (e, "fillOverColor1")
                    || isGiven (e, "fillOverColor2") || isGiven (e, "labelOverColor");
    useFocusRect = readBool (e, "useFocusRect", false);
    toolTip = getText (e, "toolTip");
    accessibilityLabel = getText (e, "accessibilityLabel");
    cornerSize = isGiven (e, "radius") ? readFloat (e, "radius", 0.0f)
                                       : readFloat (e, "buttonCornerSize", 0.0f);
    borderThickness = readFloat (e, "borderThickness", 0.0f);

    // With a red "borderNormalColor" and a blue "borderDownColor", the copy makes all three red
    // and the later read turns down blue, leaving red, red, blue.
    if (readColour (e, "borderNormalColor", borderNormalColor))
        borderOverColor = borderDownColor = borderNormalColor;

    readColour (e, "borderOverColor", borderOverColor);
    readColour (e, "borderDownColor", borderDownColor);

    // Each normal-state attribute sets all three states; the over and down ones then their own.
    if (isGiven (e, "fillNormalGradient"))
        fillNormal.gradient = fillOver.gradient = fillDown.gradient = readBool (e, "fillNormalGradient", false);

    // The current value is the fallback, so a state without its own attribute keeps what
    // "fillNormalGradient" set.
    fillOver.gradient = readBool (e, "fillOverGradient", fillOver.gradient);
    fillDown.gradient = readBool (e, "fillDownGradient", fillDown.gradient);

    if (readColour (e, "fillNormalColor1", fillNormal.colour1))
        fillOver.colour1 = fillDown.colour1 = fillNormal.colour1;

    readColour (e, "fillOverColor1", fillOver.colour1);
    readColour (e, "fillDownColor1", fillDown.colour1);

    if (readColour (e, "fillNormalColor2", fillNormal.colour2))
        fillOver.colour2 = fillDown.colour2 = fillNormal.colour2;

    readColour (e, "fillOverColor2", fillOver.colour2);
    readColour (e, "fillDownColor2", fillDown.colour2);

    if (readColour (e, "labelNormalColor", labelNormalColor))
        labelOverColor = labelDownColor = labelNormalColor;

    readColour (e, "labelOverColor", labelOverColor);
    readColour (e, "labelDownColor", labelDownColor);

    labelText = getText (e, "labelText");

    // Without the attribute the centred default from the reset stays.
    if (isGiven (e, "labelJustify"))
        labelJustify = readJustification (e, "labelJustify");

    readFont (*skin, e, "labelFont", labelFont);
    labelFontSize = readFontSize (e, "labelFontSize", 0.0f);
    labelLineCount = readInt (e, "labelLineCount", labelLineCount);
    readRectangle (e, "labelBounds", labelBounds);

    imageNormal = readSkinDrawable (*skin, e, "imageNormal");
    imageOver = readSkinDrawable (*skin, e, "imageOver");
    imageDown = readSkinDrawable (*skin, e, "imageDown");
    readFloatRectangle (e, "imageBounds", imageBounds);

    useOpacity = readBool (e, "useOpacity", false);
    // An opacity that is present reads as a number even when empty (so as 0.0); only an absent one is 1.0.
    const auto readOpacity = [&e] (const char* name)
    { return e.hasAttribute (name) ? parseSkinFloat (getText (e, name)) : 1.0f; };

    opacityNormal = readOpacity ("opacityNormal");
    opacityDown = readOpacity ("opacityDown");
    opacityOver = readOpacity ("opacityOver");

    useAlpha = readBool (e, "useAlpha", false);
    alphaEnabled = readFloat (e, "alphaEnabled", 0.0f);
    alphaDisabled = readFloat (e, "alphaDisabled", 0.0f);

    mouseOverChangesLabelOnly = readBool (e, "mouseOverChangesLabelOnly", false);

    // Set last, so the early return above leaves it false.
    valid = true;
}
