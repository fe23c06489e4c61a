/*
 * Sorts a skin element's named child widgets into a MeterStyle and builds a meter from it. The
 * constructor makes the level bar in every case, but the label and readout only when the style
 * describes them, so those two pointers may stay null. paint fills the slot, which lies behind
 * these children.
 */
#include "widgets/MoxMeterCtrl.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELLine.h"
#include "widgets/VarnexReadout.h"

void MoxMeterCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, MeterStyle& style)
{
    style = MeterStyle();

    // A missing skin counts like a missing element: not even the bounds are read and the record
    // keeps its defaults.
    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        // Names must match exactly, including case; a child with another name is ignored.
        if (name == "readout")
            VarnexReadout::createFromLayout (skin, child, style.readout);
        else if (name == "slotMeter")
            parseSkinRoundedRect (child, style.slot);
        else if (name == "meter")
            KELMeter::createFromLayout (child, style.meter);
        else if (name == "label")
            style.label.parse (skin, child);
        else if (name == "lineIndicator")
            KELLine::createFromLayout (skin, child, style.lineIndicator);
    }
}

std::unique_ptr<MoxMeterCtrl> MoxMeterCtrl::create (const MeterStyle& style)
{
    return std::make_unique<MoxMeterCtrl> (style);
}

MoxMeterCtrl::MoxMeterCtrl (const MeterStyle& meterStyle)
    : style (meterStyle)
{
    setSize (style.bounds.getWidth(), style.bounds.getHeight());

    // setBrightness later dereferences this pointer without a check, so the bar must be created
    // here whatever the style holds.
    meter = KELMeter::create (style.meter);
    addAndMakeVisible (*meter);

    if (style.label.valid)
    {
        label = KELLabelComponent::create (style.label);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    // Empty bounds mean that the skin has no readout.
    if (! style.readout.bounds.isEmpty())
    {
        readout = VarnexReadout::create (style.readout);
        addAndMakeVisible (*readout);
    }
}

// Defined here because the header only forward-declares the label and readout classes, and
// unique_ptr needs the complete types to delete them.
MoxMeterCtrl::~MoxMeterCtrl() = default;

void MoxMeterCtrl::setDbRange (float minimum, float maximum) noexcept
{
    minimumDb = minimum;
    maximumDb = maximum;
}

void MoxMeterCtrl::setFlags (bool shouldUseMarker, juce::Colour colour)
{
    useMarker = shouldUseMarker;
    markerColour = colour;
    repaint();
}

void MoxMeterCtrl::setBrightness (float level)
{
    brightness = juce::jlimit (0.0f, 1.0f, level);
    auto desc = meter->getDesc();
    const auto alpha = (juce::uint8) juce::roundToInt (255.0f * brightness);

    // The alpha is replaced, not multiplied, so repeated calls do not add up: level 0.2 gives 51
    // whatever was set before. A colour's own transparency from the skin is overwritten as well.
    for (auto* colour : { &desc.colourOn, &desc.colourOff, &desc.colourOnPreClip, &desc.colourOffPreClip,
                          &desc.colourOnClip, &desc.colourOffClip })
        *colour = colour->withAlpha (alpha);

    meter->setDesc (desc);
}

void MoxMeterCtrl::nameChanged()
{
    // Text from the skin takes priority over the name. The test looks at the style, not at the
    // label's current text, so later renames still get through.
    if (label != nullptr && style.label.text.isEmpty())
        label->setText (getName(), juce::dontSendNotification);
}

void MoxMeterCtrl::paint (juce::Graphics& g)
{
    fillSkinShape (g, style.slot);
}
