#pragma once

#include "skin/LabelDesc.h"
#include "skin/SkinShapeDesc.h"

/**
    The description of a value field (KELControlField): where it sits, how it fades while
    disabled, the panel it paints and its two labels. KELControlField::parseDesc fills it
    from a skin element; KELControlField::applyDesc builds the field from it.

    A plain value: copying copies every field, the labels' fonts and texts being shared as
    juce::Font and juce::String share them. Message thread.
*/
struct WidgetTextStyle
{
    juce::Rectangle<int> bounds;       ///< "bounds"
    bool useAlpha = false;             ///< "useAlpha": fade the panel while the field is disabled
    float alphaDisabled = 0.66f;       ///< "alphaDisabled": the panel's alpha while disabled
    SkinShapeDesc fieldShape;          ///< child "Widget" named "field_control"
    LabelDesc label;                   ///< child "Widget" named "label"
    LabelDesc label2;                  ///< child "Widget" named "label2"
};
