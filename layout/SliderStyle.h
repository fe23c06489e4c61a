#pragma once

#include "layout/ColourStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The look of one slider type ("slider", "sliderMiniA", "sliderMiniB", "hslider"): its size,
    background, the slot and fader drawables, label and value text, the modifier indicator and the
    value indicator.

    A plain value. The slot and fader are the skin manager's composite drawables, never deleted here;
    the drawings the sliders draw are made from them once (drawnSlot, drawnFader) and shared.
    Filled by the control manager's skin reader, read by the slider widget. Message thread.
*/
struct SliderStyle
{
    /** Indicator types ("indicatorType"). */
    static constexpr int32_t indicatorVertical = 0;
    static constexpr int32_t indicatorVerticalInverted = 1;
    static constexpr int32_t indicatorHorizontal = 2;
    static constexpr int32_t indicatorHorizontalInverted = 3;
    static constexpr int32_t indicatorHorizontalCentreOut = 4;
    static constexpr int32_t indicatorVerticalCentreOut = 5;

    bool loaded = false;                           ///< a skin definition filled the record
    juce::Rectangle<int> bounds;                   ///< "bounds", else 0, 0, "controlWidth", "controlHeight"
    juce::Image background;                        ///< "background"
    juce::Rectangle<int> backgroundRectangle;      ///< "backgroundRect"
    const juce::DrawableComposite* slot = nullptr;  ///< "imageSlot"
    juce::Rectangle<int> slotRectangle;            ///< "slotRect"
    const juce::DrawableComposite* fader = nullptr; ///< "imageFader"
    juce::Rectangle<int> faderRectangle;           ///< "faderRect"

    /** Copies of slot and fader made once for every slider of the type (null: each slider copies its own). */
    std::shared_ptr<const juce::Drawable> drawnSlot, drawnFader;

    int32_t faderTravelMinimum = 0;                ///< "faderTravelMin"
    int32_t faderTravelMaximum = 0;                ///< "faderTravelMax"
    bool vertical = false;                         ///< "vertical"
    juce::Font labelFont;                          ///< "labelFont"
    juce::Colour labelFontColour;                  ///< "labelFontColor"
    float labelFontSize = 0.0f;                    ///< "labelFontSize"
    juce::Justification labelJustification { 0 }; ///< "labelTextJustify"
    juce::Rectangle<int> labelTextRectangle;       ///< "labelTextRect"
    juce::Rectangle<int> valueBoxRectangle;        ///< "fieldRect"
    juce::Colour valueBoxColour;                   ///< "fieldColor"
    juce::Font valueFont;                          ///< "fieldFont"
    float valueFontSize = 0.0f;                    ///< "fieldFontSize"
    juce::Justification valueJustification { 0 }; ///< "fieldTextJustify"
    juce::Colour valueFontColour;                  ///< "fieldFontColor"
    float valueMinimumHorizontalScale = 1.0f;      ///< "fieldMinHorzScaling"
    juce::Rectangle<int> valueTextRectangle;       ///< "fieldTextRect"
    ColourStyle modifier;                          ///< child "Widget" named "modifier"
    int32_t indicatorType = indicatorVertical;     ///< "indicatorType"
    juce::Rectangle<float> indicatorRectangle;     ///< "indicatorRect"
    float indicatorRadius = 1.0f;                  ///< "indicatorRadius"
    juce::Colour indicatorColour { 0xFF000000 };   ///< "indicatorColor"
    float indicatorFactor = 0.6f;                  ///< not read from the skin
    float indicatorCentre = 0.5f;                  ///< "indicatorCenter"
};
