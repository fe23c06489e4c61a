/*
 * Turns one skin element and its children into a finished button, and later changes the texts of
 * its labels. The element's own attributes are applied first, because labels and images without a
 * rectangle fall back to the size the button already has. Shapes, labels, the master label and
 * images then follow in separate passes; all but the master label are filed under the states that
 * statesOf gives. For labels and images, a state and hover flag that together name no slot are
 * passed over.
 */
#include "widgets/buttons/ShapeButtonBuilder.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/buttons/RectTextButton.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    namespace Attributes = SkinWidgetAttributes;

    struct ShapeTypeName
    {
        const char* name;
        RectTextButton::ShapeType type;
    };

    constexpr ShapeTypeName shapeTypeNames[] = {
        { "rect_fill", RectTextButton::filledRectangle },
        { "rect_line", RectTextButton::outlinedRectangle },
        { "rect_path", RectTextButton::cornerPathRectangle },
        { "ellipse_fill", RectTextButton::filledEllipse },
        { "ellipse_line", RectTextButton::outlinedEllipse },
        { "down_arrow", RectTextButton::filledTriangle },
    };

    struct ButtonStateName
    {
        const char* name;
        int32_t state;
    };

    // The numbers are the state argument of addShape and slotForState. A new entry also has to
    // join the fallback list in statesOf, or elements without a state would miss it.
    constexpr ButtonStateName buttonStateNames[] = {
        { "buttonNormal", 0 },
        { "buttonOver", 1 },
        { "buttonDown", 2 },
    };

    /** The states an element is filed under: the one its "btnState" names, else all three. */
    std::vector<int32_t> statesOf (const juce::XmlElement& element)
    {
        // The comparison is exact, case included: "buttonOver" gives { 1 }, while "buttonover"
        // gives { 0, 1, 2 }.
        const auto& text = Attributes::getText (element, "btnState");

        for (const auto& entry : buttonStateNames)
            if (text == entry.name)
                return { entry.state };

        return { 0, 1, 2 };
    }

    RectTextButton::ShapeType shapeTypeOf (const juce::String& text)
    {
        for (const auto& entry : shapeTypeNames)
            if (text == entry.name)
                return entry.type;

        return RectTextButton::filledRectangle;
    }

    /** The number rounded to the nearest integer, halves to even, kept within the integer range. */
    int roundHalfToEven (float value)
    {
        // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and
        // 3.5 gives 4. The clamp has to come before the cast, since converting a double outside
        // the int range is undefined, and it works in double because a float cannot hold the
        // largest int exactly.
        const auto rounded = std::nearbyint ((double) value);
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), rounded);
    }

    // Looks at direct children only and keeps document order, which decides what is appended first
    // and which label replaces another. The pointers lead into the element's own tree and are good
    // only while that tree lives.
    std::vector<const juce::XmlElement*> childrenTagged (const juce::XmlElement& element, const char* tag)
    {
        std::vector<const juce::XmlElement*> children;

        for (auto* child : element.getChildIterator())
            if (child->getTagName() == tag)
                children.push_back (child);

        return children;
    }

    // A bare shape element comes out fully opaque, outside the hover appearances, and with no line
    // thickness or corner radius.
    RectTextButton::Shape readShape (const juce::XmlElement& element)
    {
        RectTextButton::Shape shape;
        Attributes::readFloatRectangle (element, "bounds", shape.rectangle);
        shape.colour = parseSkinColour (Attributes::getText (element, "color"));
        shape.opacity = Attributes::readFloat (element, "opacity", 1.0f);
        shape.hoverVariant = Attributes::readBool (element, "mouseOver", false);
        shape.type = shapeTypeOf (Attributes::getText (element, "type"));
        shape.lineThickness = Attributes::readFloat (element, "lineThickness", 0.0f);
        shape.cornerSize = Attributes::readFloat (element, "radius", 0.0f);
        return shape;
    }

    /** The fields a label and the master label share: text, colour, justification, font and rectangle. */
    RectTextButton::Label readLabelBasics (const SkinManager& skin, const juce::XmlElement& element, juce::Rectangle<int> buttonBounds)
    {
        RectTextButton::Label label;
        label.text = Attributes::getText (element, "text");
        label.colour = parseSkinColour (Attributes::getText (element, "color"));
        label.justification = Attributes::readJustification (element, "textJustify");
        Attributes::readFont (skin, element, "font", label.font);

        // The size is applied after readFont so that it wins over the height that came with the
        // font. fontHeight and the font are changed together to stay equal.
        if (Attributes::isGiven (element, "fontSize"))
        {
            label.fontHeight = Attributes::readFontSize (element, "fontSize", label.fontHeight);
            label.font.setHeight (label.fontHeight);
        }

        Attributes::readFloatRectangle (element, "bounds", label.rectangle);

        // One empty side is enough to drop the rectangle. The origin is removed because label
        // coordinates start at the button's own corner: a button at (40, 10) sized 100 by 30 gives
        // (0, 0, 100, 30).
        if (label.rectangle.getWidth() <= 0.0f || label.rectangle.getHeight() <= 0.0f)
            label.rectangle = buttonBounds.withZeroOrigin().toFloat();

        return label;
    }

    // Adds the hover flag and the shadow to the shared fields. The master label does not pass
    // through here, so it keeps the defaults of RectTextButton::Label for both.
    RectTextButton::Label readLabel (const SkinManager& skin, const juce::XmlElement& element, juce::Rectangle<int> buttonBounds)
    {
        auto label = readLabelBasics (skin, element, buttonBounds);
        label.hoverVariant = Attributes::readBool (element, "mouseOver", false);
        label.dropShadow = Attributes::readBool (element, "useDropshadow", false);

        // Skin labels cast an opaque black shadow unless told otherwise.
        label.shadow.colour = juce::Colour (0xff000000);
        Attributes::readColour (element, "dropshadowColor", label.shadow.colour);

        juce::Rectangle<int> offset;

        // The offset is written as a rectangle of which only the position counts; its size is
        // ignored.
        if (Attributes::readRectangle (element, "dropshadowOffset", offset))
            label.shadow.offset = offset.getPosition();

        label.shadow.radius = Attributes::readInt (element, "dropshadowRadius", 0);
        return label;
    }
} // namespace

//==============================================================================
std::unique_ptr<RectTextButton> buildShapeButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element)
{
    if (skin == nullptr || element == nullptr)
        return nullptr;

    auto button = std::make_unique<RectTextButton> (Attributes::getText (*element, "name"));

    juce::Rectangle<float> bounds;
    Attributes::readFloatRectangle (*element, "bounds", bounds);
    // Each number is rounded by itself, so (10.5, 3.5, 20.4, 15.5) becomes (10, 4, 20, 16). This
    // must precede the label and image passes, which read the size back from the button.
    button->setBounds (roundHalfToEven (bounds.getX()), roundHalfToEven (bounds.getY()),
                       roundHalfToEven (bounds.getWidth()), roundHalfToEven (bounds.getHeight()));

    const auto& toolTip = Attributes::getText (*element, "toolTip");
    button->setTooltip (toolTip);
    // The qualified call runs Component's own setDescription, whatever RectTextButton may declare
    // under that name.
    button->juce::Component::setDescription (toolTip);

    // Has to follow the tooltip step, so that a description of its own replaces the tooltip text.
    if (Attributes::isGiven (*element, "accessibility_description"))
        button->juce::Component::setDescription (Attributes::getText (*element, "accessibility_description"));

    button->setClickingTogglesState (Attributes::readBool (*element, "isToggle", false));

    for (const auto* child : childrenTagged (*element, "shape"))
    {
        const auto shape = readShape (*child);

        // The hover flag travels inside the shape here, whereas labels and images need their slot
        // worked out first.
        for (const auto state : statesOf (*child))
            button->addShape (state, shape);
    }

    for (const auto* child : childrenTagged (*element, "label"))
    {
        const auto label = readLabel (*skin, *child, button->getBounds());

        for (const auto state : statesOf (*child))
            if (const auto slot = RectTextButton::slotForState (state, label.hoverVariant))
                button->setLabel (*slot, label);
    }

    const auto masterLabels = childrenTagged (*element, "master_label");

    if (! masterLabels.empty())
        button->setMasterLabel (readLabelBasics (*skin, *masterLabels.front(), button->getBounds()));

    // An image without a rectangle of its own shares the one read last.
    auto imageBounds = button->getLocalBounds().toFloat();

    for (const auto* child : childrenTagged (*element, "image"))
    {
        const auto* drawable = skin->getDrawable (Attributes::getText (*child, "image"), false);

        // Skipping before "imageBounds" is read means that an element without a drawable does not
        // change the rectangle later images inherit.
        if (drawable == nullptr)
            continue;

        const auto opacity = Attributes::readFloat (*child, "opacityNormal", 1.0f);
        Attributes::readFloatRectangle (*child, "imageBounds", imageBounds);
        const auto hoverVariant = Attributes::readBool (*child, "mouseOver", false);

        // Each slot gets a copy of its own, handed over to the button, while the skin keeps the
        // original. An image filed under all states is therefore copied up to three times.
        for (const auto state : statesOf (*child))
            if (const auto slot = RectTextButton::slotForState (state, hoverVariant))
                button->addImage (*slot, drawable->createCopy(), imageBounds, opacity);
    }

    return button;
}

void setStateLabelText (RectTextButton& button, int32_t state, const juce::String& text)
{
    if (const auto slot = RectTextButton::slotForState (state, false))
        button.setLabelText (*slot, text);
}

void setMasterLabelText (RectTextButton& button, const juce::String& text)
{
    button.setMasterLabelText (text);
}
