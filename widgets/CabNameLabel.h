#pragma once

#include "widgets/KELLabelComponent.h"

#include <memory>

class CorvaDeviceManager;

/**
    The label that shows the name of the cabinet a Cabinet or IR Player block plays
    ("labelCabName"). The block editor page tells it which bank and cabinet number to show and asks
    it to refresh; it then reads the name and resolution from the device manager, draws the name
    green for a standard cabinet and violet for a ZenRes or DeepRes one (white without
    colourByCabKind), and names the resolution in its tooltip.

    Importing and exporting impulse responses through the label come with the label's own work.
    Owned by its page; message thread only.
*/
class CabNameLabel : public KELLabelComponent
{
public:
    /** The resolutions the device manager reports for a cabinet (255: not known yet). */
    static constexpr uint32_t standardResolution = 0, zenResolution = 1, deepResolution = 2;

    static constexpr uint32_t standardColour = 0xFF008000, highResolutionColour = 0xFF9361E6;

    /** A new label built from the description; owned by the caller. */
    static std::unique_ptr<CabNameLabel> create (const LabelDesc& desc);

    CabNameLabel();
    ~CabNameLabel() override;

    /**
        Reads the name of cabinet (bankKind, cabNumber) from the device manager and shows it trimmed,
        coloured by its resolution, with the resolution in the tooltip. Changes nothing when there is
        no device manager or it knows no such cabinet.
    */
    void refreshName();

    /** Colour the name by the cabinet's resolution (true on creation). */
    bool colourByCabKind = true;

    /** The bank (the device manager's bank kinds) and the cabinet number within it; -1 until the page sets them. */
    int32_t bankKind = -1;
    int32_t cabNumber = -1;

    /** Where names come from; set by the page that shows the label, not owned, may be null. */
    CorvaDeviceManager* deviceManager = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabNameLabel)
};
