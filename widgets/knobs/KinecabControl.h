#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/KinecabStyle.h"

#include <memory>

class RectTextButton;
class SkinManager;

/**
    The placement control of the Kinecab cabinet block ("kineCabControl"): a side view of a speaker
    over which the player drags a small microphone marker. The marker's horizontal and vertical
    places are two parameters of the block, each 0..1: the binding's parameter (horizontal) and its
    secondary parameter (vertical).

    Every drag step stores the two values in draggedX and draggedY and reports valueChanged (4); a
    double click on the marker reports doubleClick (9). The page moves the marker for the unit's
    values with placeMarker, but not while dragging is set. Travel bounds without width or height
    pin the marker at their corner and give the value 0.

    Built by the control manager with create; owned by its page; owns its marker and picture.
    Message thread only.
*/
class KinecabControl : public juce::Component,
                       public KELEffectParam_Impl
{
public:
    /**
        Resets style (ring 12, centre 7, top is zero, black); when both skin and element are given,
        reads "bounds" and the child "Widget"s "imageSpeaker" ("image": a copy of a ".svg" drawable or
        a picture of a ".png" image; "imagePlacement") and "mic" ("travel_bounds", "color",
        "diameter_ring", "diameter_center", "topIsZero").
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, KinecabStyle& style);

    /** A new control (never null) built from the style, its marker at the values (0, 0); owned by the caller. */
    static std::unique_ptr<KinecabControl> create (const KinecabStyle& style);

    KinecabControl();
    ~KinecabControl() override;

    /** Puts the marker's centre at the horizontal value h and the vertical value v (each clamped to 0..1). */
    void placeMarker (float h, float v);

    /** The marker, or nullptr. */
    RectTextButton* getMarker() const noexcept { return marker.get(); }

    //==============================================================================
    // Read and written by the block editor page.

    juce::Rectangle<int> travelBounds;   ///< where the marker's centre may go, in control coordinates
    bool topIsZero = true;               ///< vertical value 0 at the top edge (else at the bottom)
    bool dragging = false;               ///< the marker is held down
    float draggedX = 0.0f;               ///< the values of the last drag step, 0..1
    float draggedY = 0.0f;
    float unitX = 0.0f;                  ///< the values last received from the unit
    float unitY = 0.0f;
    std::unique_ptr<juce::Drawable> speakerImage;
    juce::Rectangle<int> imagePlacement;

    //==============================================================================
    /** The control's own binding: the page finds it for the vertical parameter too. */
    KELEffectParam* getSecondaryBinding() override { return this; }
    void nameChanged() override {}

    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void enablementChanged() override;

private:
    bool isOnMarker (const juce::MouseEvent& e) const;
    void moveMarkerHorizontally (float h);
    void moveMarkerVertically (float v);

    std::unique_ptr<RectTextButton> marker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KinecabControl)
};
