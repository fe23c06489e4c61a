#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An on/off lamp: lit while it and every parent are enabled, dark while any of them is
    disabled, so a page switches it by enabling or disabling it. It is drawn either from two
    images (lit, dark) stretched over the component or as a filled, outlined circle.

    The skin's LED builder makes it (setImages() or setPaintedLook(), then its bounds and
    tooltip). Takes no input. Message thread only.
*/
class KELLedComponent : public juce::Component,
                        public KELResizableComponent,
                        public juce::SettableTooltipClient
{
public:
    /** A painted LED with every colour transparent and no outline. */
    KELLedComponent();
    ~KELLedComponent() override;

    /** Switches to image mode with the lit and the dark image (either may be invalid: it then draws nothing). */
    void setImages (const juce::Image& newImageOn, const juce::Image& newImageOff);

    /** Switches to painted mode: a circle filled in the lit or dark colour, outlined in the stroke colour. */
    void setPaintedLook (float newStrokeWidth, juce::Colour newStrokeColour, juce::Colour newFillColourOn, juce::Colour newFillColourOff);

    /** True while the LED and all its parents are enabled. */
    bool isLit() const { return isEnabled(); }

    /** True in image mode, false in painted mode. */
    bool usesImages() const noexcept { return useImages; }

    /** The lit and the dark image (image mode; invalid in painted mode). */
    const juce::Image& getImageOn() const noexcept { return imageOn; }
    const juce::Image& getImageOff() const noexcept { return imageOff; }

    /** The outline and fills of painted mode (0 in image mode). */
    float getStrokeWidth() const noexcept { return strokeWidth; }
    juce::Colour getStrokeColour() const noexcept { return strokeColour; }
    juce::Colour getFillColourOn() const noexcept { return fillColourOn; }
    juce::Colour getFillColourOff() const noexcept { return fillColourOff; }

    /** Records the design bounds while none are recorded and, when asked, shows the LED scaled by the stored factor. */
    void applyScale (bool applyTransform) override;

    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void enablementChanged() override;

private:
    bool useImages = false;
    juce::Image imageOn;
    juce::Image imageOff;
    float strokeWidth = 0.0f;
    juce::Colour strokeColour;
    juce::Colour fillColourOn;
    juce::Colour fillColourOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELLedComponent)
};
