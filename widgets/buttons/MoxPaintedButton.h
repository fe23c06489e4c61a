#pragma once

#include "layout/ButtonStyle.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <memory>

class SkinManager;

/**
    A painted button that can show a modifier indicator: the bypass, ignore-scene, kill-dry and
    reverse buttons of the device pages, built from a ButtonStyle.

    It paints exactly as a KELPaintedButton and then, while its parameter has a modifier, the
    modifier indicator over it: its on look while the modifier is enabled, its off look otherwise.
    Owned by its page; message thread only.
*/
class MoxPaintedButton : public KELPaintedButton
{
public:
    /** Resets style to a fresh record, then reads the child "Widget"s "btn" and "modifier". */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, ButtonStyle& style);

    /** A new button built from the style, owned by the caller; nullptr when the style's button was never read. */
    static std::unique_ptr<MoxPaintedButton> create (const ButtonStyle& style);

    MoxPaintedButton();
    ~MoxPaintedButton() override;

    /** The modifier indicator's look. */
    ColourStyle modifier;

    /** @internal */
    void paint (juce::Graphics& g) override;

    void modifierEnabledChanged() override;
    void modifiableChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxPaintedButton)
};
