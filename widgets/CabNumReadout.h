#pragma once

#include "layout/ReadoutStyle.h"
#include "widgets/LabelledReadout.h"

#include <memory>

class SkinManager;

/**
    The cabinet-number readout ("readoutCabNumber"): a caption and a value field in which the player
    types a cabinet number.

    This is the least readout the control factory needs; its own behaviour comes with the readout's
    own work. Owned by its page; message thread only.
*/
class CabNumReadout : public LabelledReadout
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "label" and "readout". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style);

    /** A new readout built from the style; owned by the caller. */
    static std::unique_ptr<CabNumReadout> create (const CabNumReadoutStyle& style);

    explicit CabNumReadout (const CabNumReadoutStyle& style);
    ~CabNumReadout() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNumReadout)
};
