#pragma once

#include "layout/ColourStyle.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/LabelDesc.h"

/**
    The look of one toggle type ("toggle" ... "togglePerform"): its bounds, the drawable button with
    its six owned state drawables, its label and the modifier indicator. Filled by
    MoxToggleCtrl::parseProps. Copying copies the drawables. Message thread.
*/
struct ToggleStyle
{
    juce::Rectangle<int> bounds;   ///< "bounds"
    DrawableButtonDesc button;     ///< child "svgButton"
    LabelDesc label;               ///< child "label"
    ColourStyle modifier;          ///< child "modifier"
};
