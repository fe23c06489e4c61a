#pragma once

#include "layout/ReadoutFieldStyle.h"
#include "skin/LabelDesc.h"
#include "widgets/LineDesc.h"
#include "widgets/meters/MeterDesc.h"
#include "widgets/SkinRoundedRectDesc.h"

/**
    The look of one meter type: bounds, the value readout, the slot behind the bar, the bar itself,
    the label and the line indicator. Filled by MoxMeterCtrl::parseProps. A plain value. Message thread.
*/
struct MeterStyle
{
    juce::Rectangle<int> bounds;  ///< "bounds"
    ReadoutFieldStyle readout;    ///< child "readout"
    SkinRoundedRectDesc slot;     ///< child "slotMeter"
    MeterDesc meter;              ///< child "meter"
    LabelDesc label;              ///< child "label"
    LineDesc lineIndicator;       ///< child "lineIndicator"
};
