#pragma once

#include "layout/ReadoutStyle.h"
#include "widgets/LabelledReadout.h"

#include <memory>

class SkinManager;

/**
    The device-page labelled readout ("readoutCtrl" ...): a caption and a value field.

    This is the least readout the control factory needs; its own behaviour comes with the readout's
    own work. Owned by its page; message thread only.
*/
class MoxReadoutCtrl : public LabelledReadout
{
public:
    /** Resets style, then reads "bounds" (only when not empty) and the child "Widget"s "readout" and "label". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style);

    /** A new readout built from the style; owned by the caller. */
    static std::unique_ptr<MoxReadoutCtrl> create (const ReadoutStyle& style);

    explicit MoxReadoutCtrl (const ReadoutStyle& style);
    ~MoxReadoutCtrl() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxReadoutCtrl)
};
