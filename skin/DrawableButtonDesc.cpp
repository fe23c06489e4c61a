/*
 * Turns a layout element into the pictures, style and size of an image button. parse() resets the
 * description, has loadImage() build one layered drawable per state, and last derives a missing
 * size from the normal picture, which is why pictures and style are read before it. Copying
 * duplicates the drawables, while moving only hands over the pointers.
 */
#include "skin/DrawableButtonDesc.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

namespace
{
    std::shared_ptr<const juce::Drawable> copyOf (const std::shared_ptr<const juce::Drawable>& drawable)
    {
        // A null slot stays null, so the copy has pictures for the same states as its source.
        return drawable != nullptr ? std::shared_ptr<const juce::Drawable> (drawable->createCopy()) : nullptr;
    }
}

// The list names each field by hand: a field added to the struct must be added here too, or
// copies, including those made by assignment, would hold its default.
DrawableButtonDesc::DrawableButtonDesc (const DrawableButtonDesc& other)
    : bounds (other.bounds),
      imageNormal (copyOf (other.imageNormal)),
      imageOver (copyOf (other.imageOver)),
      imageDown (copyOf (other.imageDown)),
      imageNormalOn (copyOf (other.imageNormalOn)),
      imageOverOn (copyOf (other.imageOverOn)),
      imageDownOn (copyOf (other.imageDownOn)),
      style (other.style),
      toolTip (other.toolTip),
      accessibilityLabel (other.accessibilityLabel),
      useOpacity (other.useOpacity),
      opacityNormal (other.opacityNormal),
      opacityDown (other.opacityDown),
      opacityOver (other.opacityOver)
{
}

DrawableButtonDesc& DrawableButtonDesc::operator= (const DrawableButtonDesc& other)
{
    // The temporary is an rvalue, so this picks the defaulted move assignment instead of calling
    // itself again. The copy is complete before the old drawables are let go.
    if (this != &other)
        *this = DrawableButtonDesc (other);

    return *this;
}

//==============================================================================
juce::DrawableButton::ButtonStyle DrawableButtonDesc::parseStyle (const juce::String& text) noexcept
{
    if (text == "ImageFitted")
        return juce::DrawableButton::ImageFitted;

    if (text == "ImageAboveTextLabel")
        return juce::DrawableButton::ImageAboveTextLabel;

    if (text == "ImageOnButtonBackground")
        return juce::DrawableButton::ImageOnButtonBackground;

    if (text == "ImageStretched")
        return juce::DrawableButton::ImageStretched;

    // "ImageRaw" has no test of its own and ends here with unknown and empty texts.
    return juce::DrawableButton::ImageRaw;
}

void DrawableButtonDesc::loadImage (const SkinManager& skin, const juce::String& text, std::shared_ptr<const juce::Drawable>& slot)
{
    if (text.isEmpty())
        return;

    auto composite = std::make_unique<juce::DrawableComposite>();

    // Either character separates names: "a.svg; b.png" gives "a.svg" and " b.png", and the trim
    // below removes the blank.
    for (const auto& token : juce::StringArray::fromTokens (text, ",;", ""))
    {
        const auto name = token.trim();
        std::unique_ptr<juce::Drawable> layer;

        if (name.endsWithIgnoreCase (".svg"))
        {
            layer = skin.createDrawableCopy (name);
        }
        else if (name.endsWithIgnoreCase (".png"))
        {
            // The hash depends on upper and lower case, although the extension test above does
            // not.
            const auto image = skin.getImage (name.hashCode64());

            if (image.isValid())
                layer = std::make_unique<juce::DrawableImage> (image);
        }

        if (layer != nullptr)
            composite->addAndMakeVisible (layer.release());  // the composite deletes its children
    }

    // This has to follow the last layer, because the bounds that parse() measures come from the
    // children.
    composite->resetContentAreaAndBoundingBoxToFitChildren();
    slot = std::move (composite);
}

void DrawableButtonDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    *this = DrawableButtonDesc();

    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    // The fallback's size of 0 by 0 is what makes the code below take the size from the normal
    // picture.
    if (! readRectangle (e, "bounds", bounds))
        bounds = { readInt (e, "positionX", 0), readInt (e, "positionY", 0), 0, 0 };

    loadImage (*skin, getText (e, "imageNormal"), imageNormal);
    loadImage (*skin, getText (e, "imageOver"), imageOver);
    loadImage (*skin, getText (e, "imageDown"), imageDown);
    loadImage (*skin, getText (e, "imageNormalOn"), imageNormalOn);
    loadImage (*skin, getText (e, "imageOverOn"), imageOverOn);
    loadImage (*skin, getText (e, "imageDownOn"), imageDownOn);

    style = isGiven (e, "style") ? parseStyle (getText (e, "style")) : juce::DrawableButton::ImageRaw;

    if (imageNormal != nullptr)
    {
        // A raw picture is drawn where its own coordinates put it: a button sized by the picture
        // reaches its right and bottom edges (an arrow drawn in the middle of its 20 by 20 drawing
        // would otherwise show as a speck in the top-left corner). Fitted pictures take their size.
        const auto imageBounds = imageNormal->getDrawableBounds();
        const auto raw = style == juce::DrawableButton::ImageRaw;

        // A raw picture spanning x from 5 to 15 gives a width of 15, a fitted one 10. Width and
        // height are tested separately, so a given one is kept.
        if (bounds.getWidth() == 0)
            bounds.setWidth (juce::roundToInt (raw ? juce::jmax (0.0f, imageBounds.getRight()) : imageBounds.getWidth()));

        if (bounds.getHeight() == 0)
            bounds.setHeight (juce::roundToInt (raw ? juce::jmax (0.0f, imageBounds.getBottom()) : imageBounds.getHeight()));
    }

    toolTip = getText (e, "toolTip");
    accessibilityLabel = getText (e, "accessibilityLabel");
    useOpacity = readBool (e, "useOpacity", false);
    opacityNormal = readFloat (e, "opacityNormal", 1.0f);
    opacityDown = readFloat (e, "opacityDown", 1.0f);
    opacityOver = readFloat (e, "opacityOver", 1.0f);
}
