/*
 * Turns one skin element into a finished lamp: it reads all attributes first, then picks the look
 * by whether a lit image was found, and finally sets name, bounds and tooltip.
 */
#include "widgets/meters/LedBuilder.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/meters/KELLedComponent.h"

std::unique_ptr<KELLedComponent> buildLedFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                   const juce::String& componentName)
{
    using namespace SkinWidgetAttributes;

    if (skin == nullptr || element == nullptr)
        return nullptr;

    const auto& e = *element;
    const auto bounds = readBounds (e);
    const auto& toolTip = getText (e, "toolTip");

    juce::Image imageOn, imageOff;
    readImage (*skin, e, "imageOn", imageOn);
    readImage (*skin, e, "imageOff", imageOff);

    const auto strokeWidth = readFloat (e, "strokeWidth", 0.0f);
    juce::Colour strokeColour, fillColourOn, fillColourOff;
    readColour (e, "strokeColor", strokeColour);
    readColour (e, "fillColorOn", fillColourOn);
    readColour (e, "fillColorOff", fillColourOff);

    auto led = std::make_unique<KELLedComponent>();

    // The lit image alone decides the look. An element with only a dark image becomes a painted
    // circle, while one with only a lit image draws nothing when dark.
    if (imageOn.isValid())
    {
        led->setImages (imageOn, imageOff);
        led->setName (componentName);
        // Width and height come from the lit image: a 24 x 16 image at 10, 20 gives a 24 x 16 lamp
        // there, whatever size the element states. A dark image of another size is stretched to
        // fit.
        led->setBounds (bounds.getX(), bounds.getY(), imageOn.getWidth(), imageOn.getHeight());
    }
    else
    {
        led->setPaintedLook (strokeWidth, strokeColour, fillColourOn, fillColourOff);
        led->setName (componentName);
        led->setBounds (bounds);
    }

    if (toolTip.isNotEmpty())
        led->setTooltip (toolTip);

    return led;
}
