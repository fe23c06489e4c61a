#include "widgets/CabNumReadout.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/VarnexReadout.h"

void CabNumReadout::parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style)
{
    style = CabNumReadoutStyle();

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

std::unique_ptr<CabNumReadout> CabNumReadout::create (const CabNumReadoutStyle& style)
{
    return std::make_unique<CabNumReadout> (style);
}

CabNumReadout::CabNumReadout (const CabNumReadoutStyle& style)
    : LabelledReadout (style.bounds, style.label, style.readout)
{
}

CabNumReadout::~CabNumReadout() = default;
