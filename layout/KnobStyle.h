#pragma once

#include "layout/ColourStyle.h"
#include "layout/KnobValueTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

/**
    The style of one knob control type, read from the skin's "GenericControls" Widget of that
    type's name; the control manager keeps one per knob type and MoxRotaryKnob::create builds
    knobs from it.

    Drawables are references to the skin manager's own drawables: never owned, never deleted,
    valid while the skin is loaded. The knob drawings every knob of the type draws are made from
    them once (drawnBase, drawnTop) and shared by the knobs, which keep them alive. Images and fonts share their data by reference count.
    A plain value; message thread.
*/
struct KnobStyle
{
    /** The arc directions of "arcDirection": where the value arc starts. */
    enum ArcDirection : int32_t
    {
        arcForward = 0, ///< at the track's start
        arcReverse = 1, ///< at the track's end
        arcBipolar = 2  ///< at 0, straight up
    };

    bool loaded = false;                 ///< a Widget filled the record; no knob is built from a record that is not loaded
    juce::Rectangle<int> bounds;         ///< "bounds"

    juce::Image background;              ///< "background"
    juce::Rectangle<float> backgroundRect; ///< "backgroundRect"

    const juce::Drawable* knobBase = nullptr; ///< "knobBase": the knob's body
    juce::Rectangle<float> knobBaseRect;  ///< "knobBaseRect"
    const juce::Drawable* knobTop = nullptr;  ///< "knobTop": the rotating top with the pointer
    juce::Rectangle<float> knobTopRect;   ///< "knobTopRect"
    juce::Point<float> knobCenter;        ///< "knobCenter"

    /** Copies of knobBase and knobTop made once for every knob of the type (null: each knob copies its own). */
    std::shared_ptr<const juce::Drawable> drawnBase, drawnTop;

    /** Copies of globalMixUp and globalMixDown made once likewise (null: each button copies its own). */
    std::shared_ptr<const juce::Drawable> drawnGlobalMixUp, drawnGlobalMixDown;

    juce::Font labelFont;                 ///< "labelFont"
    juce::Colour labelFontColor;          ///< "labelFontColor"
    float labelFontSize = 0.0f;           ///< "labelFontSize"
    juce::Justification labelTextJustify { 0 }; ///< "labelTextJustify"
    juce::Rectangle<int> labelTextRect;   ///< "labelTextRect": a width or height of 0 means the knob's own

    juce::String text;                    ///< not read from the skin

    KnobValueTextStyle valueText;         ///< the "field..." attributes
    ColourStyle modifier;                 ///< child "Widget" named "modifier"

    const juce::Drawable* globalMixUp = nullptr;   ///< "globalmix_up"
    const juce::Drawable* globalMixDown = nullptr; ///< "globalmix_down"
    juce::Rectangle<int> globalMixPlacement;       ///< "globalmix_placement"

    juce::Rectangle<float> arcBounds;     ///< "arcBounds": the square both arcs are drawn in
    juce::Colour arcValueColor;           ///< "arcValueColor"
    juce::Colour arcTrackColor;           ///< "arcTrackColor"
    float arcAlpha = 1.0f;                ///< opacity of the value arc, 0..1 (not read from the skin)
    float arcWidth = 0.0f;                ///< "arcWidth"
    int32_t arcDirection = arcForward;    ///< "arcDirection": "forward", "reverse", "bipolar"
};
