/*
 * Builds a skinned button through the control factory and compares its pixels with a plain painted
 * button of the same style, bounds and name. Without a modifier the two must match exactly; with
 * one, an indicator dot must show in the normal, over and down states.
 */
#include "widgets/buttons/MoxPaintedButton.h"

#include "controls/ControlFactoryRig.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint16_t reverbBlock = 66;

    /** The skin's "btnBypass", whose modifier dot sits at (56, 2, 6, 6). */
    MoxPaintedButton* makeButton (ControlFactoryRig& rig)
    {
        // The cast gives null if the rig built some other kind of control, and the test stops on
        // that.
        return dynamic_cast<MoxPaintedButton*> (rig.build (ControlFactoryRig::itemOf (30, 2, "Bypass"), reverbBlock));
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, as the loop runs over the first image's size alone.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST (MoxPaintedButton, withoutAModifierItDrawsAsThePlainButtonAndWithOneItsIndicatorInEveryState)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);
    auto* button = makeButton (rig);
    ASSERT_NE (button, nullptr);
    button->setName ("Bypass");

    KELPaintedButton plain (0, 0, 0, 0);
    plain.setBounds (button->getBounds());
    plain.applyDesc (rig.controls->getModifierButtonStyle ("btnBypass")->button);
    plain.setName ("Bypass");
    EXPECT_TRUE (samePixels (paintedImageOf (*button), paintedImageOf (plain)));

    const juce::Rectangle<int> dot (56, 2, 6, 6);
    button->setModifiable (true);
    button->setModifierEnabled (false);

    for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button->setState (state);
        // Both buttons go through the same state, so the dot is what is left to tell them apart.
        plain.setState (state);
        const auto withDot = paintedImageOf (*button);
        EXPECT_FALSE (samePixels (withDot, paintedImageOf (plain))) << "state " << (int) state;
        // The alpha is forced to full before comparing, so smoothed, half-clear outline pixels
        // still count by their colour.
        EXPECT_GT (countPixels (withDot, dot, [] (juce::Colour c) { return isNear (c.withAlpha ((juce::uint8) 255), juce::Colour (0xff3a3c41), 40); }), 0)
            << "the off look's outline, state " << (int) state;
    }

    button->setState (juce::Button::buttonNormal);
    const auto off = paintedImageOf (*button);
    button->setModifierEnabled (true);
    EXPECT_FALSE (samePixels (off, paintedImageOf (*button))) << "enabling the modifier switches to the on look";

    ButtonStyle invalid;
    // A default style is refused with null instead of giving a button that has nothing to draw.
    EXPECT_EQ (MoxPaintedButton::create (invalid), nullptr);
}
