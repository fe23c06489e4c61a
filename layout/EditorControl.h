#pragma once

#include "layout/VersionControl.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

class PageLayout;

/**
    One layout item: a control of an editor page, the parameter it is bound to, and where it sits.
    The layout reader builds MoxEditorControl, which adds the fields of the Ostra's controls; this
    base holds what every model's items have.

    Parameter ids are 16-bit in the numbering of the effect type's parameter tables; 65535 means none.
    Built on the message thread by the layout reader and read-only afterwards.
*/
class EditorControl : public VersionControl
{
public:
    EditorControl() = default;
    EditorControl (const EditorControl&) = default;
    EditorControl& operator= (const EditorControl&) = default;
    ~EditorControl() override = default;

    /** The parameter id that stands for no parameter. */
    static constexpr uint16_t noParameter = 65535;

    /** Row or column not assigned yet. */
    static constexpr int32_t unset = -1;

    juce::String name;
    juce::String longName;

    /** The block the control is bound to instead of the block the page is built for. */
    bool hasEffect = false;
    uint16_t effectId = 0;

    bool hasParameter = false;
    uint16_t parameterId = noParameter;

    /** The parameter whose modifier this control shows instead of the bound one's. */
    bool hasModifierParameter = false;
    uint16_t modifierParameterId = 0;

    bool dynamicParamInfo = false;

    /** Id of the control type ("knob" 2 ...); 0 for none. */
    int32_t controlType = 0;

    /** Row within its section (the index of its Row, or of the item within a Table), and column within the row. */
    int32_t row = unset;
    int32_t column = unset;

    /** Pixels added to the computed position. */
    bool hasXOffset = false;
    int32_t xOffset = 0;
    bool hasYOffset = false;
    int32_t yOffset = 0;

    /** An absolute position on the page; row, column and offsets are then ignored. */
    bool hasExactPosition = false;
    juce::Point<int> exactPosition;

    /** The control is shown only for some values of this parameter, and starts hidden. */
    bool hasControllingParameter = false;
    uint16_t controllingParameterId = 0;
    juce::StringArray controllingTextValues; // a substring of the parameter's value text suffices
    std::vector<uint16_t> controllingValues;

    /** Parameters whose non-zero value disables the control. */
    std::vector<uint16_t> lockParameterIds;

    /**
        Where the item sits on its page. With an exact position, that position alone. Otherwise the
        section's origin and spacing come from the page layout (the mixer's for mixer items, the
        parameters' for all others): origin + (column, row) x spacing, then the offsets that are
        present are added. Without a page layout the origin and spacing are 0. Sums that leave the
        32-bit range saturate. Any thread, once the layouts are read.
    */
    juce::Point<int> computePosition (const PageLayout* pageLayout, bool inMixerSection) const noexcept;
};
