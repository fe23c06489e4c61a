/*
 * Reads a ToggleStyle from skin XML and runs a two-state button built from it. The flag on is the
 * shared state: mouseUp flips it and reports the click, setDeviceValue overwrites it with the
 * unit's value without sending an event, and paint picks the image by it.
 */
#include "widgets/MoxToggleCtrl.h"

#include "layout/ParamEvent.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void MoxToggleCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, ToggleStyle& style)
{
    style = ToggleStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    // Reached with a null skin too, which is then passed on to the button and label parsers.
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "svgButton")
            style.button.parse (skin, child);
        else if (name == "label")
            style.label.parse (skin, child);
        else if (name == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);
    }
}

std::unique_ptr<MoxToggleCtrl> MoxToggleCtrl::create (const ToggleStyle& style)
{
    return std::make_unique<MoxToggleCtrl> (style);
}

MoxToggleCtrl::MoxToggleCtrl (const ToggleStyle& toggleStyle)
    : style (toggleStyle)
{
    setSize (style.bounds.getWidth(), style.bounds.getHeight());
}

MoxToggleCtrl::~MoxToggleCtrl() = default;

void MoxToggleCtrl::setDeviceValue (int32_t value, uint16_t, const juce::String& text)
{
    // Every non-zero value counts as on, negative ones included.
    on = value != 0;
    valueText = text;
    repaint();
}

void MoxToggleCtrl::mouseUp (const juce::MouseEvent& event)
{
    // Releasing the mouse outside the button cancels the click, and a disabled button ignores it.
    if (! isEnabled() || ! getLocalBounds().contains (event.getPosition()))
        return;

    on = ! on;
    // Stored before the event goes out, so the binding and the event's last argument agree on 1 or
    // 0.
    setValue16 (on ? 1 : 0);
    repaint();
    sendParamEvent (ParamEvent::clicked, false, on ? 1 : 0);
}

void MoxToggleCtrl::paint (juce::Graphics& g)
{
    const auto& button = style.button;

    // The image keeps its proportions within the bounds. A state without an image draws nothing
    // here, but the caption still appears.
    if (auto* drawable = (on ? button.imageNormalOn : button.imageNormal).get())
        drawable->drawWithin (g, button.bounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    const auto& label = style.label;
    g.setColour (label.fontColor);
    g.setFont (label.font);
    // The caption is the binding's name; the label style supplies only its look and place.
    g.drawFittedText (getName(), label.bounds, label.textJustify, 2, (float) label.minHorzScale);
}
