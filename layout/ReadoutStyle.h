#pragma once

#include "layout/ReadoutFieldStyle.h"
#include "skin/LabelDesc.h"

/**
    The look of one labelled readout type ("readoutCtrl" ... "readoutLeftLabel"): bounds, the value
    field and the label. Filled by MoxReadoutCtrl::parseProps. A plain value. Message thread.
*/
struct ReadoutStyle
{
    juce::Rectangle<int> bounds;  ///< "bounds"
    ReadoutFieldStyle readout;    ///< child "readout"
    LabelDesc label;              ///< child "label"
};

/**
    The look of the cabinet-number readout ("readoutCabNumber"): bounds, the label and the value
    field (the reverse order of ReadoutStyle). Filled by CabNumReadout::parseProps. Message thread.
*/
struct CabNumReadoutStyle
{
    juce::Rectangle<int> bounds;  ///< "bounds"
    LabelDesc label;              ///< child "label"
    ReadoutFieldStyle readout;    ///< child "readout"
};
