#pragma once

#include "layout/ColourStyle.h"
#include "layout/SliderStyle.h"
#include "widgets/knobs/KELSliderComponent.h"

#include <memory>

/**
    The fader of the device pages ("slider", "sliderMiniA", "sliderMiniB", "hslider"): a
    KELSliderComponent filled from the SliderStyle of its control type, with the modifier indicator
    drawn over it while its parameter has a modifier (on look while the modifier is enabled).

    Built by the control manager with create; owned by its page. Message thread only.
*/
class MoxSliderComponent : public KELSliderComponent
{
public:
    MoxSliderComponent();
    ~MoxSliderComponent() override;

    /**
        A new fader (owned by the caller) built from the style: its bounds, background, slot and
        thumb images, travel, value field, label, modifier indicator and position indicator, showing
        parameterName. Null when the style was never loaded from a skin.
    */
    static std::unique_ptr<MoxSliderComponent> create (const SliderStyle& style, const juce::String& parameterName);

    /** The modifier indicator's look. */
    ColourStyle modifierIndicator;

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxSliderComponent)
};
