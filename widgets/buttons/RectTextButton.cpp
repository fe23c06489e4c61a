/*
 * Paints a button from stored shapes, images and labels, filed under five appearances. Callers
 * fill the appearances first; on each paint, chooseSlot picks one appearance for the shapes, one
 * for the images and one for the label, from the mouse and toggle state. The master label follows
 * on top. Painting also has a lasting effect: the last text drawn becomes the component's name and
 * title. Disabling fades the component as a whole and the label colours once more.
 */
#include "widgets/buttons/RectTextButton.h"

#include <cmath>

namespace
{
    /** The colour with its alpha multiplied by factor, rounded and capped at 255. */
    juce::Colour withScaledAlpha (juce::Colour colour, float factor)
    {
        // The limit matters for factors above 1: alpha 200 times 2 is 400, which the cast to 8
        // bits would otherwise wrap to 144.
        const auto alpha = juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * factor));
        return colour.withAlpha ((juce::uint8) alpha);
    }

    /** Draws the image's shape in the shadow's colour at its offset, blurred where the blur can work. */
    void drawShadowOf (juce::Graphics& g, const juce::Image& image, const juce::DropShadow& shadow)
    {
        // The framework's blur needs a radius and an image of at least 3 by 3 pixels (it reads
        // and writes outside smaller ones); anything less gets the shape unblurred.
        if (shadow.radius > 0 && image.getWidth() > 2 && image.getHeight() > 2)
        {
            shadow.drawForImage (g, image);
        }
        else
        {
            // The single-channel copy keeps just the image's alpha, and the final true fills that
            // mask with the current colour, here the shadow's.
            g.setColour (shadow.colour);
            g.drawImageAt (image.convertedToFormat (juce::Image::SingleChannel), shadow.offset.x, shadow.offset.y, true);
        }
    }
} // namespace

//==============================================================================
RectTextButton::RectTextButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
}

RectTextButton::~RectTextButton() = default;

std::optional<RectTextButton::Slot> RectTextButton::slotForState (int32_t state, bool hoverVariant) noexcept
{
    switch (state)
    {
        case 0:
            return hoverVariant ? normalHover : normal;
        case 1:
            // The over appearance has no hover variant, so the flag makes no difference here.
            return over;
        case 2:
            return hoverVariant ? pressedHover : pressed;
        default:
            return std::nullopt;
    }
}

void RectTextButton::addShape (int32_t state, const Shape& shape)
{
    if (const auto slot = slotForState (state, shape.hoverVariant))
    {
        appearances[(size_t) *slot].shapes.push_back (shape);
        repaint();
    }
}

// The slot is used as an array index unchecked, here and in the other slot methods, so it must be
// one of the five appearances; numSlots is the count, not an index.
void RectTextButton::setLabel (Slot slot, const Label& label)
{
    appearances[(size_t) slot].label = label;
    repaint();
}

void RectTextButton::setLabelText (Slot slot, const juce::String& newText)
{
    auto& label = appearances[(size_t) slot].label;

    if (label.text != newText)
    {
        label.text = newText;
        repaint();
    }
}

void RectTextButton::addImage (Slot slot, std::unique_ptr<juce::Drawable> drawable, juce::Rectangle<float> rectangle, float opacity)
{
    // Keeps null drawables out of the lists, since paintButton uses each one without a check.
    if (drawable == nullptr)
        return;

    appearances[(size_t) slot].images.push_back ({ std::move (drawable), rectangle, opacity });
    repaint();
}

void RectTextButton::setMasterLabel (const Label& label)
{
    masterLabel = label;
    repaint();
}

void RectTextButton::setMasterLabelText (const juce::String& newText)
{
    if (masterLabel.text != newText)
    {
        masterLabel.text = newText;
        repaint();
    }
}

//==============================================================================
bool RectTextButton::hasPart (Slot slot, Part part) const
{
    const auto& appearance = appearances[(size_t) slot];

    switch (part)
    {
        case Part::shapes:
            return ! appearance.shapes.empty();
        case Part::label:
            return appearance.label.text.isNotEmpty();
        case Part::images:
            return ! appearance.images.empty();
    }

    return false;
}

RectTextButton::Slot RectTextButton::chooseSlot (Part part, bool mouseIsOver, bool mouseIsDown) const
{
    const bool active = mouseIsOver || mouseIsDown;

    // No fallback in this case: an over or pressed appearance without the part draws nothing for
    // it in that state.
    if (! isToggleable())
        return mouseIsDown ? pressed : (mouseIsOver ? over : normal);

    const auto idle = getToggleState() ? pressed : normal;
    const auto hover = getToggleState() ? pressedHover : normalHover;

    if (! active)
        return idle;

    // Example: a button that is on and hovered, with shapes in pressed and over but a label only
    // in pressed, and pressedHover empty, takes its shapes from over and keeps its label from
    // pressed.
    if (hasPart (hover, part))
        return hover;

    return hasPart (over, part) ? over : idle;
}

//==============================================================================
void RectTextButton::nameChanged()
{
}

void RectTextButton::enablementChanged()
{
    setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
    // The base class refreshes the button's state and repaints, which the label needs because
    // drawLabel picks its alpha by enablement.
    juce::Button::enablementChanged();
}

void RectTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    for (const auto& shape : appearances[(size_t) chooseSlot (Part::shapes, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown)].shapes)
        drawShape (g, shape);

    for (const auto& image : appearances[(size_t) chooseSlot (Part::images, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown)].images)
        image.drawable->drawWithin (g, image.rectangle, juce::RectanglePlacement::stretchToFit, image.opacity);

    const auto& label = appearances[(size_t) chooseSlot (Part::label, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown)].label;
    // Points into the stored labels, which nothing changes before the end of this method.
    const juce::String* lastText = nullptr;

    if (label.text.isNotEmpty())
    {
        drawLabel (g, label);
        lastText = &label.text;
    }

    if (masterLabel.text.isNotEmpty())
    {
        drawLabel (g, masterLabel);
        lastText = &masterLabel.text;
    }

    // Which text shows is known only once the state has been resolved, so the name is set while
    // painting. When no text was drawn, the previous name stays.
    if (lastText != nullptr)
        showTextAsName (*lastText);
}

void RectTextButton::drawShape (juce::Graphics& g, const Shape& shape) const
{
    // This tests the solid colour even for a gradient shape, so a gradient also needs a nonzero
    // colour to appear. The whole ARGB value counts: 0x00ffffff passes the test.
    if (shape.colour.getARGB() == 0)
        return;

    if (shape.gradient)
        g.setGradientFill (juce::ColourGradient (withScaledAlpha (shape.gradientStartColour, shape.opacity), shape.gradientStart,
                                                 withScaledAlpha (shape.gradientEndColour, shape.opacity), shape.gradientEnd,
                                                 shape.radial));
    else
        g.setColour (shape.colour.withMultipliedAlpha (shape.opacity));

    const auto& r = shape.rectangle;

    switch (shape.type)
    {
        case filledRectangle:
            if (shape.cornerSize > 0.0f)
                g.fillRoundedRectangle (r, shape.cornerSize);
            else
                g.fillRect (r);
            break;

        case outlinedRectangle:
            // The two outlines sit differently: the rounded one is centred on the rectangle's
            // edge, so a thickness of 4 reaches 2 pixels outside it, while the square one lies
            // wholly inside.
            if (shape.cornerSize > 0.0f)
                g.drawRoundedRectangle (r, shape.cornerSize, shape.lineThickness);
            else
                g.drawRect (r, shape.lineThickness);
            break;

        case cornerPathRectangle:
        {
            juce::Path path;
            path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), shape.cornerSizeX, shape.cornerSizeY,
                                      shape.roundTopLeft, shape.roundTopRight, shape.roundBottomLeft, shape.roundBottomRight);

            if (! path.isEmpty())
                g.fillPath (path);
            break;
        }

        case filledEllipse:
            g.fillEllipse (r);
            break;

        case outlinedEllipse:
            // Centred on the ellipse's edge, so half the thickness falls outside the rectangle.
            g.drawEllipse (r, shape.lineThickness);
            break;

        case filledTriangle:
        {
            juce::Path triangle;
            triangle.addTriangle (r.getTopLeft(), r.getTopRight(), { r.getCentreX(), r.getBottom() });
            g.fillPath (triangle);
            break;
        }

        case strokedPath:
            // The transform moves the path's points before stroking, so scaling the path does not
            // scale the line thickness. The shape's rectangle plays no part here.
            g.strokePath (shape.path, juce::PathStrokeType (shape.lineThickness), shape.pathTransform);
            break;

        default:
            break;
    }
}

void RectTextButton::drawLabel (juce::Graphics& g, const Label& label) const
{
    // This adds to the component's own fade: a disabled label ends up at 0.5 times 0.6, or 0.3 of
    // its alpha.
    const auto alpha = isEnabled() ? 1.0f : disabledLabelAlpha;
    const auto colour = withScaledAlpha (label.colour, alpha);

    const auto area = label.rectangle.toNearestInt().reduced (5, 1);

    // A rectangle too small for the margins leaves no room for text (and no image to draw it into).
    if (area.isEmpty() || label.fontHeight <= 0.0f)
        return;

    // As many whole lines as fit, but at least one: a 60 by 26 rectangle leaves an area of 50 by
    // 24, which at font height 12 gives 2 lines. The check above also keeps a zero height out of
    // this division.
    const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / label.fontHeight));
    const auto font = label.font.withHeight (label.fontHeight);

    if (! label.dropShadow)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (label.text, area, label.justification, lines);
        return;
    }

    // The text goes into an image of its own at the display's pixel density, whose shape then
    // casts the shadow; the image is drawn back at the text area's size.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // At scale 2, an area of 50 by 24 gets an image of 100 by 48 pixels. It starts cleared, so
    // only the text has alpha to cast a shadow.
    juce::Image textImage (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true);
    {
        // The inner block ends this drawing context before the image is read for the shadow.
        juce::Graphics textGraphics (textImage);
        textGraphics.addTransform (juce::AffineTransform::scale (scale));
        textGraphics.setColour (colour);
        textGraphics.setFont (font);
        textGraphics.drawFittedText (label.text, area.withZeroOrigin(), label.justification, lines);
    }

    // The shadow is drawn in image pixels and shrunk back with the image, so its measures grow
    // first: radius 4 becomes 8 at scale 2 and shows as 4 again. This works on a copy; the label
    // keeps its own values.
    auto shadow = label.shadow;
    shadow.radius = juce::roundToInt ((float) shadow.radius * scale);
    shadow.offset = { juce::roundToInt ((float) shadow.offset.x * scale), juce::roundToInt ((float) shadow.offset.y * scale) };

    // Restores the origin and scale on return, so that a master label drawn next lands in the
    // button's coordinates.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    drawShadowOf (g, textImage, shadow);
    // The shadow leaves its own, often translucent, colour set, and an image is drawn with the
    // current opacity; without this the text would be faded too.
    g.setOpacity (1.0f);
    g.drawImageAt (textImage, 0, 0);
}

// The component's setName is named in full because the plain one is the binding's and would set
// the parameter's name instead.
void RectTextButton::showTextAsName (const juce::String& shownText)
{
    // Both setters do nothing when the text is unchanged, so repeated paints cost nothing.
    juce::Component::setName (shownText);
    setTitle (shownText);
}
