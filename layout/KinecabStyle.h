#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The look of the Kinecab cabinet control ("kineCabControl"): its bounds, the speaker picture and
    where it sits, and the microphone's travel area, colour and ring sizes. Filled by
    KinecabControl::parseProps. Owns its speaker drawable, so it moves but does not copy.
    Message thread.
*/
struct KinecabStyle
{
    KinecabStyle() = default;
    KinecabStyle (KinecabStyle&&) noexcept = default;
    KinecabStyle& operator= (KinecabStyle&&) noexcept = default;

    juce::Rectangle<int> bounds;                    ///< "bounds"
    juce::Rectangle<int> speakerPlacement;          ///< "imagePlacement" of child "imageSpeaker"
    std::unique_ptr<juce::Drawable> speakerImage;   ///< "image" of child "imageSpeaker"
    juce::Rectangle<int> micTravelBounds;           ///< "travel_bounds" of child "mic"
    juce::Colour micColour { 0xFF000000 };          ///< "color" of child "mic"
    int32_t ringDiameter = 12;                      ///< "diameter_ring" of child "mic"
    int32_t centreDiameter = 7;                     ///< "diameter_center" of child "mic"
    bool topIsZero = true;                          ///< "topIsZero" of child "mic"

    JUCE_DECLARE_NON_COPYABLE (KinecabStyle)
};
