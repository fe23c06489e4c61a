/*
 * Fills a ReadoutStyle from a skin element's named child widgets and hands its bounds, label and
 * readout parts to the LabelledReadout base, adding no drawing or state of its own.
 */
#include "widgets/MoxReadoutCtrl.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/VarnexReadout.h"

void MoxReadoutCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style)
{
    style = ReadoutStyle();

    // Only a null element ends the parse here; a null skin is passed on to the child parsers.
    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "readout")
            VarnexReadout::createFromLayout (skin, child, style.readout);
        else if (name == "label")
            style.label.parse (skin, child);
    }
}

std::unique_ptr<MoxReadoutCtrl> MoxReadoutCtrl::create (const ReadoutStyle& style)
{
    return std::make_unique<MoxReadoutCtrl> (style);
}

MoxReadoutCtrl::MoxReadoutCtrl (const ReadoutStyle& style)
    : LabelledReadout (style.bounds, style.label, style.readout)
{
}

MoxReadoutCtrl::~MoxReadoutCtrl() = default;
