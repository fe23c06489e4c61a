#pragma once

#include "layout/KELEffectParam_Impl.h"
#include "layout/KinecabStyle.h"

#include <memory>

class SkinManager;

/**
    The Kinecab placement view ("kineCabControl"): the speaker picture with the microphone's ring
    drawn where the block's microphone stands.

    This is the least view the control factory needs: the microphone's drag comes with the control's
    own work. Owned by its page; message thread only.
*/
class KinecabControl : public juce::Component,
                       public KELEffectParam_Impl
{
public:
    /**
        Resets style (ring 12, centre 7, top is zero, black), then reads "bounds" and the child
        "Widget"s "imageSpeaker" ("image": a copy of a ".svg" drawable or a picture of a ".png"
        image; "imagePlacement") and "mic" ("travel_bounds", "color", "diameter_ring",
        "diameter_center", "topIsZero").
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, KinecabStyle& style);

    /** A new view built from the style; owned by the caller. */
    static std::unique_ptr<KinecabControl> create (const KinecabStyle& style);

    explicit KinecabControl (const KinecabStyle& style);
    ~KinecabControl() override;

    void paint (juce::Graphics& g) override;
    void nameChanged() override {}

private:
    juce::Rectangle<int> speakerPlacement, micTravelBounds;
    std::unique_ptr<juce::Drawable> speakerImage;
    juce::Colour micColour;
    int ringDiameter = 0, centreDiameter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KinecabControl)
};
