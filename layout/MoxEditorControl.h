#pragma once

#include "layout/EditorControl.h"

#include <cstdint>
#include <memory>
#include <vector>

/**
    The Ostra's layout item, the class the layout reader builds: an EditorControl with the fields of
    the Ostra's graphs, meters, labels, knobs and buttons.

    Built on the message thread by the layout item reader (OstraEffectLayoutManager::readLayoutItem)
    and read-only afterwards.
*/
class MoxEditorControl : public EditorControl
{
public:
    MoxEditorControl() = default;
    MoxEditorControl (const MoxEditorControl&) = default;
    MoxEditorControl& operator= (const MoxEditorControl&) = default;
    ~MoxEditorControl() override = default;

    /** Message codes of a control ("message" attribute); noMessage when it sends none. */
    static constexpr int32_t noMessage = -1;
    static constexpr int32_t messageToggle = 14;
    static constexpr int32_t messageExecute = 16;

    /** Knob directions. */
    static constexpr int32_t knobForward = 0;
    static constexpr int32_t knobReverse = -1;
    static constexpr int32_t knobBipolar = 1;

    std::vector<int32_t> graphIndices;
    bool graphOscilloscope = false;
    bool graphConcatenate = false;
    uint16_t graphMarkerXParameterId = noParameter;
    uint16_t graphMarkerYParameterId = noParameter;

    /** Meter range. */
    float minimumDb = 0.0f;
    float maximumDb = 0.0f;

    bool useMarker = false;
    uint32_t markerColour = 0; // ARGB

    /** Width of a section label in columns and in pixels; height of a separator label. */
    int32_t sectionLabelColumnCount = 0;
    int32_t sectionLabelPixelCount = 0;
    int32_t separatorHeight = 0;

    int32_t knobDirection = knobForward;

    /** Text shown while the control is disabled. */
    juce::String disabledText;

    int32_t message = noMessage;

    /** A second bound parameter. */
    bool hasSecondaryParameter = false;
    uint16_t secondaryParameterId = 0;

    /**
        With dynamicParamId set the control is bound to derivedParameterId, the parameter id plus
        parameterOffset (16-bit, wrapping); an item without a parameter keeps noParameter there.
    */
    bool dynamicParamId = false;
    uint16_t derivedParameterId = 0;
    uint16_t parameterOffset = 0;

    bool hasLabelColour = false;
    uint32_t labelColour = 0; // ARGB
};

/** An ordered list of owned layout items. */
using LayoutItemList = std::vector<std::unique_ptr<MoxEditorControl>>;
