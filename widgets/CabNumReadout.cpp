/*
 * Passes parsing and construction of the readout on to LabelledReadout, with the style record
 * carrying the parsed parts between them.
 */
#include "widgets/CabNumReadout.h"

void CabNumReadout::parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style)
{
    // Empty bounds are not read, so without this reset a reused style would keep its old ones.
    style = CabNumReadoutStyle();
    LabelledReadout::parseParts (skin, element, style.bounds, style.label, style.readout);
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
