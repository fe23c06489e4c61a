#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** One row of the control-type table: a control type id and its name. {-1, ""} ends the table. */
struct ControlTypeRow
{
    int32_t id;
    const char* name;
};

/**
    The 112 control types that a layout item names in its "type" attribute; the same names key the
    control styles of the skin's "GenericControls" section. Rows in id order 1-14 and 16-112, then
    "sliderExpert" (15), then the end row. Constant; any thread may read it.
*/
inline constexpr ControlTypeRow ControlTypeTable[] =
{
    { 1, "spacer" },
    { 2, "knob" },
    { 3, "knobCompact" },
    { 4, "knobSmall" },
    { 5, "knobMini" },
    { 6, "knobMiniWide" },
    { 7, "knobMiniReadout" },
    { 8, "knobMiniReadout2" },
    { 9, "knobPerform" },
    { 10, "slider" },
    { 11, "sliderMiniA" },
    { 12, "sliderMiniB" },
    { 13, "labelSliderTicks" },
    { 14, "hslider" },
    { 16, "toggle" },
    { 17, "toggleHorz" },
    { 18, "toggle-halfwidth" },
    { 19, "toggleCompact" },
    { 20, "toggle-looper-record" },
    { 21, "toggle-looper-play" },
    { 22, "toggle-looper-overdub" },
    { 23, "toggle-looper-once" },
    { 24, "toggle-looper-reverse" },
    { 25, "toggle-looper-undo" },
    { 26, "togglePerform" },
    { 27, "btnRectangle" },
    { 28, "btnRectangleLong" },
    { 29, "btnSquare" },
    { 30, "btnBypass" },
    { 31, "btnIgnoreScene" },
    { 32, "btnKillDry" },
    { 33, "btnSquareReverse" },
    { 34, "dropdown1" },
    { 35, "dropdown1mhz" },
    { 36, "dropdown1LFO" },
    { 37, "dropdown1LFO-Off" },
    { 38, "dropdown1Tight" },
    { 39, "dropdown1TightXtra" },
    { 40, "dropdown1Tight1Line" },
    { 41, "dropdown1p5" },
    { 42, "dropdown1p5Tight" },
    { 43, "dropdown1p5Tight1Line" },
    { 44, "dropdown1p5ThinTight1Line" },
    { 45, "dropdown1p5NoLabel" },
    { 46, "dropdown1p5Mini" },
    { 47, "dropdownThin1Line" },
    { 48, "dropdownThin2Line" },
    { 49, "dropdownCompact" },
    { 50, "dropdownCompact2" },
    { 51, "dropdownCompact3" },
    { 52, "dropdownNoLabel" },
    { 53, "dropdownMini" },
    { 54, "dropdownMiniReadout" },
    { 55, "dropdownCabBank" },
    { 56, "dropdownCabKine" },
    { 57, "dropdownPerform" },
    { 58, "dropdownLeftLabel" },
    { 59, "dropdownLeftLabelShort" },
    { 60, "dropdownLeftLabelLong" },
    { 61, "dropdownExpert" },
    { 62, "dropdownExpertSmall" },
    { 63, "meterRelVertNoReadout" },
    { 64, "meterVuVert" },
    { 65, "meterGainVert" },
    { 66, "meterGainVertNoReadout" },
    { 67, "meterGainVertShort" },
    { 68, "meterRelHorzNoReadout" },
    { 69, "meterGainHeadroom" },
    { 70, "sectionLabel" },
    { 71, "labelBold" },
    { 72, "labelCabName" },
    { 73, "labelModifier" },
    { 74, "labelSeperator" },
    { 75, "labelMenuArrow" },
    { 76, "labelExpertHeader" },
    { 77, "labelNamLoader" },
    { 78, "graph3" },
    { 79, "graph4" },
    { 80, "graph_eq" },
    { 81, "graph_lfo" },
    { 82, "graph_trem" },
    { 83, "graph_phaser" },
    { 84, "graph_reverb" },
    { 85, "graph_filter" },
    { 86, "graph_megatap" },
    { 87, "graph_modifier" },
    { 88, "graph_comp_studio" },
    { 89, "graph_peq" },
    { 90, "graph_adsr" },
    { 91, "graph_adsr_marker" },
    { 92, "graph_rta" },
    { 93, "graph_eqMatch" },
    { 94, "graph_eqMatch2" },
    { 95, "graph_eqMatch3" },
    { 96, "graph_looper" },
    { 97, "graph_cab" },
    { 98, "graph_cabZoom" },
    { 99, "graph_cab_mm" },
    { 100, "graph_cabZoom_mm" },
    { 101, "readoutCtrl" },
    { 102, "readoutCtrl8" },
    { 103, "readoutCabNumber" },
    { 104, "readoutValueFloat" },
    { 105, "readoutValueInt" },
    { 106, "readoutNameLong" },
    { 107, "readoutNameShort" },
    { 108, "readoutNameShortRO" },
    { 109, "readoutMidiBlock" },
    { 110, "readoutLeftLabel" },
    { 111, "kineCabControl" },
    { 112, "emptyControl" },
    { 15, "sliderExpert" },
    { -1, "" }
};

/** The number of control types (ids 1 to 112), not counting the end row. */
inline constexpr int numControlTypes = 112;

static_assert (sizeof (ControlTypeTable) / sizeof (ControlTypeTable[0]) == numControlTypes + 1,
               "112 control types and the end row");

/**
    The widget class the control factory builds for a control type. Each widget takes its own kind of
    style record: knobs a KnobStyle, sliders a SliderStyle, labels a LabelDesc, the slider bar a
    SliderBarSkin, toggles a ToggleStyle, painted buttons a PaintedButtonDesc, mod buttons a
    ButtonStyle, drop-downs a DropDownStyle, meters a MeterStyle, graphs a GraphStyle, readouts a
    ReadoutStyle, the cab-number readout a CabNumReadoutStyle, value fields a ReadoutFieldStyle and
    the Kinecab view a KinecabStyle.
*/
enum class ControlWidgetKind
{
    none,             // spacer, labelNamLoader, and any id outside 1..112
    rotaryKnob,       // MoxRotaryKnob
    slider,           // MoxSliderComponent
    label,            // KELLabelComponent
    sliderBar,        // KELSliderBar
    toggle,           // MoxToggleCtrl
    paintedButton,    // KELPaintedButton
    modButton,        // MoxPaintedButton
    dropDown,         // MoxDropDownCtrl
    meter,            // MoxMeterCtrl
    cabNameLabel,     // CabNameLabel
    arrowLabel,       // CorvaControlManager::createArrowLabel
    graph,            // MoxGraphCtrl
    readout,          // MoxReadoutCtrl
    cabNumberReadout, // CabNumReadout
    valueField,       // VarnexReadout
    kinecab           // KinecabControl
};

/**
    The control type id of a name, or -1 when no row holds it: the rows are walked in table order and
    the first exact, case-sensitive match wins ("knob" is 2, "Knob" is no type). Any thread.
*/
int32_t findControlTypeId (const juce::String& name) noexcept;

/** The name of a control type id, or nullptr for an id outside 1..112. Any thread. */
const char* getControlTypeName (int32_t controlTypeId) noexcept;

/** The widget class of a control type id; ControlWidgetKind::none for the types that build none. Any thread. */
ControlWidgetKind getControlWidgetKind (int32_t controlTypeId) noexcept;

/**
    The name of the "GenericControls" style entry whose record the factory hands to the control
    type's widget: the type's own name, except "btnBypass" for btnKillDry (32); nullptr for the types
    that build no widget. Any thread.
*/
const char* getControlStyleName (int32_t controlTypeId) noexcept;
