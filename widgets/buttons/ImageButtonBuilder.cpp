/*
 * Turns one skin element into a finished picture button. The attributes are read first, then the
 * button is created and given its pictures, tooltip, rectangle, listener, caption and mouse-button
 * choice. The order matters: a zero width or height is taken from the up picture, so the pictures
 * come before the rectangle, and a zero caption size is taken from the button, so the rectangle
 * comes before the caption. The title-bar builder wraps the same path for the look-and-feel.
 */
#include "widgets/buttons/ImageButtonBuilder.h"

#include "skin/DrawableButtonDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/KELDrawableButton.h"

#include <array>

namespace
{
    /** The picture attributes in the order juce::DrawableButton::setImages takes them. */
    constexpr std::array<const char*, 8> pictureAttributes{
        "upImage", "overImage", "downImage", "disabledImage",
        "upImageOn", "overImageOn", "downImageOn", "disabledImageOn"
    };

    // A failed read becomes a null pointer instead of an empty picture, so the caller can tell a
    // state without a picture from one with a picture and leave its slot empty.
    std::unique_ptr<juce::DrawableImage> pictureOf (const SkinManager& skin, const juce::XmlElement& element, const char* attribute)
    {
        juce::Image image;

        if (! SkinWidgetAttributes::readImage (skin, element, attribute, image))
            return nullptr;

        return std::make_unique<juce::DrawableImage> (image);
    }

    /** The caption's look, read only when the element asks for a caption. */
    struct CaptionLook
    {
        juce::Rectangle<int> area;
        // Justification has no default constructor, so it needs a starting value here for
        // CaptionLook() to compile when no caption is wanted.
        juce::Justification justification{ 0 };
        juce::Font font;
        float fontHeight = 0.0f;
        juce::Colour normal, over, down;
    };

    CaptionLook readCaptionLook (const SkinManager& skin, const juce::XmlElement& element)
    {
        using namespace SkinWidgetAttributes;

        CaptionLook look;
        readRectangle (element, "labelTextRect", look.area);
        look.justification = readJustification (element, "labelTextJustify");

        // Asked even for an absent name: the skin then gives its missing-font typeface, as it
        // does for a misspelt one.
        if (auto* typeface = skin.getFont (getText (element, "labelFont")))
            look.font = juce::Font (juce::Typeface::Ptr (typeface));

        // Kept beside the font instead of inside it, because setCaptionLabel gives the label's
        // font the button's captionFontHeight and so replaces whatever height the font has.
        look.fontHeight = readFontSize (element, "labelFontSize", 0.0f);

        // Always parsed: a caption without a colour is transparent, not the look-and-feel's colour.
        look.normal = parseSkinColour (getText (element, "labelFontColor"));
        // Both start as the normal colour, so a hover or press colour the element leaves out needs
        // no test of its own. They must be set before the two reads below.
        look.over = look.normal;
        look.down = look.normal;
        readColour (element, "labelFontColorOver", look.over);
        readColour (element, "labelFontColorDown", look.down);
        return look;
    }

    // The button must already have its final size, since a zero width or height is copied from it.
    // On a button of 80 by 30, a caption rectangle of 0, 4, 0, 20 becomes 0, 4, 80, 20.
    void addCaption (KELDrawableButton& button, const CaptionLook& look)
    {
        auto area = look.area;

        if (area.getWidth() == 0)
            area.setWidth (button.getWidth());

        if (area.getHeight() == 0)
            area.setHeight (button.getHeight());

        // These fields go in before the label, because setCaptionLabel applies the height, the
        // normal colour and the area at the moment it takes the label. A font height stored
        // afterwards would not reach it.
        button.captionArea = area;
        button.captionFontHeight = look.fontHeight;
        button.captionNormalColour = look.normal;
        button.captionOverColour = look.over;
        button.captionDownColour = look.down;

        auto label = std::make_unique<juce::Label> ("label");
        label->setFont (look.font);
        label->setJustificationType (look.justification);

        // The button makes the label ignore clicks, shows it, gives it the font height, the
        // normal colour and the caption area.
        button.setCaptionLabel (std::move (label));
    }
} // namespace

std::unique_ptr<KELDrawableButton> buildImageButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                             const juce::String& componentName,
                                                             juce::Button::Listener* listener,
                                                             bool respondsToOtherButtons)
{
    using namespace SkinWidgetAttributes;

    if (skin == nullptr || element == nullptr)
        return nullptr;

    const auto& e = *element;
    const auto& toolTip = getText (e, "toolTip");
    auto bounds = readBounds (e);
    const auto style = isGiven (e, "style") ? DrawableButtonDesc::parseStyle (getText (e, "style"))
                                            : juce::DrawableButton::ImageStretched;

    // This attribute alone decides whether there is a caption; without it the other label
    // attributes are not read.
    const auto wantsCaption = isGiven (e, "labelTextRect");
    const auto captionLook = wantsCaption ? readCaptionLook (*skin, e) : CaptionLook();

    std::array<std::unique_ptr<juce::DrawableImage>, pictureAttributes.size()> pictures;

    for (size_t i = 0; i < pictures.size(); ++i)
        pictures[i] = pictureOf (*skin, e, pictureAttributes[i]);

    auto button = std::make_unique<KELDrawableButton> (componentName, style);

    // The framework needs a normal picture to stand for the states that have none; an empty
    // one draws nothing, as a missing up picture should.
    const juce::DrawableComposite noPicture;
    // The cast gives both branches one pointer type; a DrawableImage pointer and a
    // DrawableComposite pointer do not convert to each other.
    const juce::Drawable* up = pictures[0] != nullptr ? static_cast<const juce::Drawable*> (pictures[0].get()) : &noPicture;

    // The framework copies the pictures, so the local ones may go when this function returns.
    // Slots after the first may be null.
    button->setImages (up, pictures[1].get(), pictures[2].get(), pictures[3].get(),
                       pictures[4].get(), pictures[5].get(), pictures[6].get(), pictures[7].get());

    if (toolTip.isNotEmpty())
        button->setTooltip (toolTip);

    // A null image is 0 by 0, so without an up picture a zero size stays zero. Width and height
    // are filled separately: with an up picture of 32 by 16, a rectangle of 5, 5, 0, 20 becomes 5,
    // 5, 32, 20.
    const auto upImage = pictures[0] != nullptr ? pictures[0]->getImage() : juce::Image();

    if (bounds.getWidth() == 0)
        bounds.setWidth (upImage.getWidth());

    if (bounds.getHeight() == 0)
        bounds.setHeight (upImage.getHeight());

    button->setBounds (bounds);

    if (listener != nullptr)
        button->addListener (listener);

    if (wantsCaption)
        addCaption (*button, captionLook);

    button->leftClicks = true;
    // Written even when false, because the class starts with rightClicks true.
    button->rightClicks = respondsToOtherButtons;
    return button;
}

KelLookAndFeel::ImageButtonBuilder titleBarButtonBuilder()
{
    return [] (SkinManager& skin, const juce::XmlElement& widget, const juce::String& componentName)
    {
        // The defaults apply here: no listener is added, and the button answers the left mouse
        // button alone. Both arguments come from references, so the null result does not arise.
        return std::unique_ptr<juce::DrawableButton> (buildImageButtonFromSkin (&skin, &widget, componentName).release());
    };
}
