#pragma once

#include "widgets/knobs/KELValueReadoutControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELSliderButton;
class VarnexReadout;

/**
    The image fader of the parameter pages: a background image, a slot drawable, a draggable thumb
    (KELSliderButton), an editable value field, the parameter's name drawn as a label and an
    optional position indicator bar.

    Everything the player does reaches the page as a ParamEvent code through the binding: a click on
    the background or the thumb and every drag step that moves the thumb send valueChanged (4), the
    arrow keys and the wheel send steps (5-8), a double click doubleClick (9), a typed value
    valueEntered (10), a pop-up click editModifier (3) or contextMenu (13), "M" editModifier. The
    fader never talks to the unit: the page sets it back with setDeviceValue, which leaves the thumb
    alone while the player drags it or while the binding's userEditing flag is set.

    Never built on its own: MoxSliderComponent derives from it and its factory fills the fields.
    Owns its thumb, images and value field (through KELValueReadoutControl, which it shares with the
    knob). Message thread only.
*/
class KELSliderComponent : public KELValueReadoutControl
{
public:
    KELSliderComponent();
    ~KELSliderComponent() override;

    //==============================================================================
    /** Clamps p to 0..1, stores it, moves the thumb there and repaints. */
    void setNormalisedPosition (float p);

    /** The stored position, 0..1. */
    float getNormalisedPosition() const noexcept { return position; }

    /**
        Maps a pointer coordinate along the travel axis (x for a horizontal fader, y for a vertical
        one, in fader coordinates) to a position, the thumb's centre following the pointer. Returns
        whether the thumb moved; changes nothing while the binding is not editable.
    */
    bool setPositionFromPixel (int coordinate);

    /** A press on the fader or its thumb (the event relative to the fader). */
    void handleClick (const juce::MouseEvent& e);

    /** Replaces the thumb by one made from the thumb images, or removes it when there is no thumb image. */
    void createThumb();

    /**
        Replaces the value field by a new one (the fader listens to it; it accepts up to 100 of
        "0123456789.-"), or removes it with nullptr.
    */
    void setValueField (std::unique_ptr<VarnexReadout> field);

    KELSliderButton* getThumb() const noexcept { return thumb.get(); }
    VarnexReadout* getValueField() const noexcept { return getReadout(); }

    /** Whether the player is dragging the thumb. */
    bool isDragging() const noexcept;

    using KELEffectParam::getName;
    using KELEffectParam::setName;

    //==============================================================================
    // Set by the factory (MoxSliderComponent::create).

    bool vertical = true;              ///< true: y is the travel axis, the top the maximum; false: x, the left the minimum
    float typedValue = 0.0f;           ///< the number last typed into, or set as text of, the value field
    int travelMinimum = 0;             ///< smallest thumb coordinate (its left or top edge) along the axis
    int travelMaximum = 0;             ///< largest thumb coordinate along the axis

    juce::Rectangle<int> labelRectangle;          ///< where the name is drawn
    juce::Justification labelJustification { juce::Justification::centred };
    juce::Font labelFont;
    juce::Colour labelColour { 0xffffffff };
    float labelFontSize = 12.0f;

    /** Position indicator geometry (see paint): 0 up from the top edge... 5 vertical from the centre value. */
    int indicatorMode = 0;
    juce::Rectangle<float> indicatorRectangle;
    float indicatorCornerSize = 1.0f;
    juce::Colour indicatorColour { 0xff000000 };
    float indicatorDisabledAlpha = 0.6f;
    float indicatorCentre = 0.5f;

    juce::Image backgroundImage;
    juce::Rectangle<int> backgroundRectangle;
    // Drawings only drawn, so the sliders of one style share them (SharedDrawing).
    std::shared_ptr<const juce::Drawable> slotImage;
    juce::Rectangle<int> slotRectangle;
    std::shared_ptr<const juce::Drawable> thumbImage;  ///< its rectangle is also the thumb's bounds
    juce::Rectangle<int> thumbRectangle;
    std::shared_ptr<const juce::Drawable> thumbPressedImage;
    juce::Rectangle<int> thumbPressedRectangle;

    //==============================================================================
    // The binding's operations.

    /** Moves the thumb to min (value, 127) / 127. */
    void setValue16 (uint16_t value) override;

    /**
        The thumb's place t in 0..1 as a 16-bit value: t × 65534, or for a stepped range (valueKind 1
        with a display range) min + (max − min + 1) × t + 0.5 truncated (the step's index from 0 when
        min is negative), never past either end of the range.
    */
    uint16_t getValue16() const override;

    /** The typed value. */
    float getFloatValue() const override;

    /** The thumb's position, normalised. */
    ChosenValue getChosenValue() const override;

    /**
        The unit's report: the thumb goes to min (position, 127) / 127 unless it is being dragged or
        userEditing is set; the value field shows the text, whose number becomes the typed value.
    */
    void setDeviceValue (int32_t value, uint16_t position, const juce::String& text) override;

    juce::Component* getEventComponent() override;

    /** True when the event lies in the label rectangle. */
    bool isEventFromSelf (const juce::MouseEvent& event) override;

    /** Takes the value field's text as the value text, then rebuilds the accessible title. */
    void updateTooltip() override;

    void modifierEnabledChanged() override;
    void modifiableChanged() override;
    void nameChanged() override;

    void applyScale (bool applyTransform) override;

    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

    /** The indicator's rectangle for a mode, a position, a centre value and the indicator area. */
    static juce::Rectangle<float> indicatorArea (int mode, float p, float centre, juce::Rectangle<float> area);

protected:
    /** Keeps the typed number as the typed value. */
    void valueTyped (float typed) override { typedValue = typed; }

private:
    friend class KELSliderButton;

    float position = 0.0f;
    std::unique_ptr<KELSliderButton> thumb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELSliderComponent)
};
