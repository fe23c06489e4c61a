#include "widgets/KELControlField.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cmath>

namespace
{
    /** The skins' opacity rule: 0 or less is transparent, 1 or more opaque, else the nearest byte. */
    juce::uint8 alphaByteOf (float opacity) noexcept
    {
        if (! (opacity > 0.0f))
            return 0;

        if (opacity >= 1.0f)
            return 255;

        return (juce::uint8) juce::roundToInt (opacity * 255.0f);
    }

    juce::Colour withAlphaByte (juce::Colour colour, juce::uint8 alpha) noexcept
    {
        // A colour of 0 means "draw none": giving it an alpha would paint it black.
        if (colour.getARGB() == 0)
            return colour;

        return juce::Colour ((colour.getARGB() & 0x00FFFFFFu) | ((juce::uint32) alpha << 24));
    }

    bool isSet (juce::Colour colour) noexcept
    {
        return colour.getARGB() != 0;
    }

    juce::ColourGradient gradientOf (const SkinShapeDesc& shape)
    {
        auto start = shape.gradientOffset1;
        auto end = shape.gradientOffset2;

        // JUCE's gradient filler divides by the distance between the two points; coincident
        // points (both offsets absent, say) would make that infinite. Half a pixel apart they
        // give the same hard step from one colour to the other.
        if (std::abs (end - start) < 0.5f)
            end = start + 0.5f;

        if (shape.gradientVertical)
            return { shape.gradientColour1, 0.0f, start, shape.gradientColour2, 0.0f, end, false };

        return { shape.gradientColour1, start, 0.0f, shape.gradientColour2, end, 0.0f, false };
    }
}

//==============================================================================
KELControlField::KELControlField() = default;

KELControlField::~KELControlField() = default;

void KELControlField::parseDesc (const SkinManager* skin, const juce::XmlElement* element, WidgetTextStyle& desc)
{
    using namespace SkinWidgetAttributes;

    desc = WidgetTextStyle();

    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    readRectangle (e, "bounds", desc.bounds);
    desc.useAlpha = readBool (e, "useAlpha", false);
    desc.alphaDisabled = readFloat (e, "alphaDisabled", 0.66f);

    for (auto* child : getWidgetChildren (e))
    {
        const auto& name = getText (*child, "name");

        if (name == "field_control")
            parseSkinShape (child, desc.fieldShape);
        else if (name == "label")
            KELLabelComponent::parseDesc (skin, child, desc.label);
        else if (name == "label2")
            KELLabelComponent::parseDesc (skin, child, desc.label2);
    }
}

void KELControlField::paintField (juce::Graphics& g, const SkinShapeDesc& shape)
{
    if (isSet (shape.fillColour))
    {
        g.setColour (shape.fillColour);
        g.fillRoundedRectangle (shape.bounds, shape.radius);
    }

    if (shape.gradientValid)
    {
        g.setGradientFill (gradientOf (shape));
        g.fillRoundedRectangle (shape.bounds, shape.radius);
    }

    if (isSet (shape.strokeColour))
    {
        g.setColour (shape.strokeColour);
        g.drawRoundedRectangle (shape.bounds, shape.radius, shape.strokeWidth);
    }

    if (isSet (shape.dividerColour))
    {
        g.setColour (shape.dividerColour);
        g.fillRoundedRectangle (shape.dividerBounds1, shape.dividerRadius);
        g.fillRoundedRectangle (shape.dividerBounds2, shape.dividerRadius);
    }
}

void KELControlField::applyDesc (const WidgetTextStyle& newDesc)
{
    desc = newDesc;

    // The field is usually still unplaced here: an unsized panel covers the field as it
    // will be once placed at the description's bounds.
    if (desc.fieldShape.bounds.getWidth() == 0.0f)
        desc.fieldShape.bounds.setWidth ((float) desc.bounds.getWidth());

    if (desc.fieldShape.bounds.getHeight() == 0.0f)
        desc.fieldShape.bounds.setHeight ((float) desc.bounds.getHeight());

    const auto replaceLabel = [this] (std::unique_ptr<KELLabelComponent>& slot, const LabelDesc& labelDesc)
    {
        slot.reset();
        slot = KELLabelComponent::create (labelDesc);

        if (slot != nullptr)
            addAndMakeVisible (*slot);
    };

    replaceLabel (label, desc.label);
    replaceLabel (label2, desc.label2);

    setBounds (desc.bounds);
    useAlpha = desc.useAlpha;
    disabledAlpha = desc.alphaDisabled;
    repaint();
}

void KELControlField::paint (juce::Graphics& g)
{
    auto shape = desc.fieldShape;

    if (useAlpha && ! isEnabled())
    {
        const auto alpha = alphaByteOf (disabledAlpha);
        shape.fillColour = withAlphaByte (shape.fillColour, alpha);
        shape.strokeColour = withAlphaByte (shape.strokeColour, alpha);
        shape.dividerColour = withAlphaByte (shape.dividerColour, alpha);
    }

    paintField (g, shape);
}

void KELControlField::enablementChanged()
{
    if (useAlpha)
        repaint();
}
