#pragma once

#include "skin/LabelDesc.h"

#include <array>

/**
    The look of one graph type ("graph3" ... "graph_cabZoom_mm"): bounds, up to 20 axis labels, the
    graph area with its four line colours and thicknesses, bar and LFO drawing, the cursor readout
    and the background with its dividers. Filled by MoxGraphCtrl::parseProps. A plain value.
    Message thread.
*/
struct GraphStyle
{
    static constexpr int maxAxisLabels = 20;
    static constexpr int numCurves = 4;

    juce::Rectangle<int> bounds;                       ///< "bounds"
    std::array<LabelDesc, maxAxisLabels> axisLabels;   ///< the "Label" elements in order
    juce::Rectangle<int> graphBounds;                  ///< "graphBounds"
    std::array<juce::Colour, numCurves> lineColours;   ///< "graphLineColor", "graphLineColor1" ...
    std::array<float, numCurves> lineThicknesses {};   ///< "graphLineThickness", "graphLineThickness1" ...
    bool centreYZero = true;                           ///< "graphCenterYZero"
    bool barGraph = false;                             ///< "graphBar"
    uint8_t barSpacing = 1;                            ///< "barGraphSpace"
    bool snapToRegion = false;                         ///< "graphSnapToRegion"
    bool concatenate = false;                          ///< "graphConcatenate"
    juce::Colour lfoColour;                            ///< "graphLfoColor"
    bool lfoFill = false;                              ///< "graphLfoFill"
    bool cursorShown = false;                          ///< "cursorShow"
    float cursorLimitLow = 0.0f;                       ///< "cursorLimitLow"
    float cursorLimitHigh = 0.0f;                      ///< "cursorLimitHigh"
    juce::String cursorUnits;                          ///< "cursorStrUnits"
    juce::Font cursorFont;                             ///< "cursorFont", height "cursorFontSize"
    juce::Colour cursorColour { 0xFFD3D3D3 };          ///< "cursorColor"
    juce::Rectangle<float> backgroundBounds;           ///< "bgBounds"
    float backgroundRadius = 0.0f;                     ///< "bgRadius"
    juce::Colour backgroundFillColour;                 ///< "bgFillColor"
    float backgroundStroke = 0.0f;                     ///< "bgStroke"
    juce::Colour backgroundStrokeColour;               ///< "bgStrokeColor"
    juce::Colour dividerColour;                        ///< "bgDividerColor"
    float dividerStroke = 0.0f;                        ///< "bgDividerStroke"
    int32_t verticalDividers = 0;                      ///< "bgDividerVert"
    int32_t horizontalDividers = 0;                    ///< "bgDividerHorz"
};
