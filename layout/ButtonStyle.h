#pragma once

#include "layout/ColourStyle.h"
#include "skin/PaintedButtonDesc.h"

/**
    The look of one modifier-capable button type ("btnBypass", "btnIgnoreScene", "btnSquareReverse";
    btnKillDry uses btnBypass's): the painted button and the modifier indicator. Filled by
    MoxPaintedButton::parseProps. A plain value. Message thread.
*/
struct ButtonStyle
{
    PaintedButtonDesc button;  ///< child "btn"
    ColourStyle modifier;      ///< child "modifier"
};
