/*
 * Checks which juce::Drawable objects the pictures of factory-built controls draw. Pointer
 * identity is the evidence of sharing: drawingsOfNewControls collects addresses for one parameter
 * number, and the tests compare two such sets, in one case taken before and after the skin styles
 * are read again. Where identity is not enough, paintingOf renders a widget to an image and
 * differingPixels counts the pixels that disagree. Each test makes its own rig and asserts
 * rig.loaded before it builds anything.
 */
#include "skin/SharedDrawing.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/knobs/MoxRotaryKnob.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"

#include "ControlFactoryRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    constexpr uint16_t reverbBlock = 66; // effect type 12; its mix knob (parameter 0) has the Global Mix button
    constexpr int knobType = 2, faderType = 10, switchType = 16;

    /** The drawing a widget's picture draws when it is shared; null when the picture is a drawing of its own. */
    const juce::Drawable* sharedOf (const juce::Drawable* picture)
    {
        return SharedDrawing::sharedDrawingOf (picture);
    }

    template <typename Widget>
    Widget* build (ControlFactoryRig& rig, int type, uint16_t param)
    {
        // The cast gives null when the factory built another widget type or nothing, so callers
        // test the pointer before they use it.
        return dynamic_cast<Widget*> (rig.build (ControlFactoryRig::itemOf (type, param), reverbBlock));
    }

    /** The drawings a switch, a fader and a mix knob of the rig's styles draw. */
    struct Drawings
    {
        // The fields start as null and stay so when a control or its inner button is absent, which
        // lets a test tell "not built" from "built but different".
        const juce::Drawable* switchOff = nullptr;
        const juce::Drawable* switchOn = nullptr;
        const juce::Drawable* faderSlot = nullptr;
        const juce::Drawable* faderThumb = nullptr;
        const juce::Drawable* faderThumbPressed = nullptr;
        const juce::Drawable* globalMixUp = nullptr;
    };

    // Only the switch and the fader use param. The knob is built for parameter 0 each time,
    // because that is the one with the Global Mix button.
    Drawings drawingsOfNewControls (ControlFactoryRig& rig, uint16_t param)
    {
        Drawings drawings;

        if (auto* toggle = build<MoxToggleCtrl> (rig, switchType, param); toggle != nullptr && toggle->getButton() != nullptr)
        {
            auto* button = toggle->getButton();
            drawings.switchOff = sharedOf (button->getNormalImage());
            // The button picks its normal image by toggle state, so the same getter is read once
            // before and once after this call. Reading both first would give the off picture
            // twice. No notification is sent, so listeners do not react to the change.
            button->setToggleState (true, juce::dontSendNotification);
            drawings.switchOn = sharedOf (button->getNormalImage());
        }

        if (auto* fader = build<MoxSliderComponent> (rig, faderType, param); fader != nullptr && fader->getThumb() != nullptr)
        {
            // The slot is an image the fader holds directly, so its own address is taken; the
            // thumb's pictures belong to a button and go through sharedOf.
            drawings.faderSlot = fader->slotImage.get();
            drawings.faderThumb = sharedOf (fader->getThumb()->getNormalImage());
            drawings.faderThumbPressed = sharedOf (fader->getThumb()->getDownImage());
        }

        if (auto* knob = build<MoxRotaryKnob> (rig, knobType, 0); knob != nullptr && knob->getGlobalMixButton() != nullptr)
            drawings.globalMixUp = sharedOf (knob->getGlobalMixButton()->getNormalImage());

        return drawings;
    }

    /** The widget as it paints, on an opaque ground so that every pixel compares. */
    juce::Image paintingOf (juce::Component& widget)
    {
        juce::Image image (juce::Image::ARGB, widget.getWidth(), widget.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::darkslategrey);
        // This paints child components as well as the widget, and false keeps the widget's own
        // alpha level in effect.
        widget.paintEntireComponent (g, false);
        return image;
    }

    /**
        How many pixels of two paintings of one size differ by more than the last bits of an
        anti-aliased edge (the same transform composed in another order may round differently).
    */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Paintings of different size get one more than the pixel count, for example 101 for a 10
        // x 10 image. The result is therefore above zero even for an empty image and cannot pass
        // as a match.
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight() + 1;

        // A channel may be off by two: 120 against 122 is the same, 120 against 123 is not.
        const auto near = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= 2; };
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const bool same = near (p.getRed(), q.getRed()) && near (p.getGreen(), q.getGreen()) && near (p.getBlue(), q.getBlue())
                               && near (p.getAlpha(), q.getAlpha());
                // A pixel counts once, however many of its channels differ.
                count += same ? 0 : 1;
            }
        }

        return count;
    }
} // namespace

//==============================================================================
TEST (SharedDrawings, controlsOfOneTypeDrawTheSameSkinDrawingsInsteadOfCopiesOfTheirOwn)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);

    // Parameters 20 and 21 give two separate switches and faders, so equal addresses can only come
    // from a common drawing.
    const auto first = drawingsOfNewControls (rig, 20);
    const auto second = drawingsOfNewControls (rig, 21);

    const std::pair<const char*, std::pair<const juce::Drawable*, const juce::Drawable*>> pictures[] = {
        { "switch off", { first.switchOff, second.switchOff } },
        { "switch on", { first.switchOn, second.switchOn } },
        { "fader slot", { first.faderSlot, second.faderSlot } },
        { "fader thumb", { first.faderThumb, second.faderThumb } },
        { "pressed fader thumb", { first.faderThumbPressed, second.faderThumbPressed } },
        { "Global Mix button", { first.globalMixUp, second.globalMixUp } },
    };

    for (const auto& [name, drawings] : pictures)
    {
        // Null has to be ruled out first, since two missing drawings would compare as equal below.
        ASSERT_NE (drawings.first, nullptr) << name << " draws a shared drawing";
        EXPECT_EQ (drawings.first, drawings.second) << name << ": one drawing for every control of the type";
    }

    // This shows that the toggle state really changed the picture; otherwise the "switch on" row
    // would only repeat "switch off".
    EXPECT_NE (first.switchOff, first.switchOn);
    EXPECT_EQ (first.faderThumb, first.faderThumbPressed) << "the fader's two thumb pictures are one skin drawing";
}

TEST (SharedDrawings, stylesReadAgainFromASkinGiveNewDrawingsWhileEarlierControlsKeepTheirs)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);

    auto* earlier = build<MoxToggleCtrl> (rig, switchType, 20);
    ASSERT_TRUE (earlier != nullptr && earlier->getButton() != nullptr);
    const auto before = drawingsOfNewControls (rig, 21);
    // The painting must be taken before the styles are read again, as it is the reference for the
    // last check.
    const auto paintedBefore = paintingOf (*earlier);

    // A skin change reads every style again; the earlier widgets stay on their page until it is rebuilt.
    rig.controls->loadWidgetSkins (rig.skin);
    const auto after = drawingsOfNewControls (rig, 22);

    ASSERT_NE (after.switchOff, nullptr);
    // The earlier switch still draws the old drawing, as checked below, so both addresses belong
    // to living objects and the comparison means something.
    EXPECT_NE (after.switchOff, before.switchOff);
    EXPECT_NE (after.faderThumb, before.faderThumb);
    EXPECT_NE (after.faderSlot, before.faderSlot);
    EXPECT_NE (after.globalMixUp, before.globalMixUp);

    // The reference comes from the switch of parameter 21, not from this one, so the check also
    // relies on both having shared one drawing before the reload.
    EXPECT_EQ (sharedOf (earlier->getButton()->getNormalImage()), before.switchOff) << "an earlier switch keeps the drawing it had";
    EXPECT_EQ (differingPixels (paintingOf (*earlier), paintedBefore), 0) << "and still draws it";
}

TEST (SharedDrawings, aButtonOfSharedDrawingsPaintsExactlyAsOneOfCopiesInEveryStyleAndState)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);
    const auto* style = rig.controls->getToggleStyle ("toggle");
    ASSERT_NE (style, nullptr);
    const auto& desc = style->button;
    // The two normal pictures are required because they also serve as the disabled pictures below.
    ASSERT_NE (desc.imageNormal, nullptr);
    ASSERT_NE (desc.imageNormalOn, nullptr);

    const juce::DrawableButton::ButtonStyle styles[] = { juce::DrawableButton::ImageRaw, juce::DrawableButton::ImageFitted,
                                                         juce::DrawableButton::ImageStretched,
                                                         juce::DrawableButton::ImageOnButtonBackground,
                                                         juce::DrawableButton::ImageAboveTextLabel };
    // The second size changes the proportions, so that fitting and stretching give different
    // results: bounds of 40 x 20 would become 83 x 27.
    const juce::Rectangle<int> sizes[] = { desc.bounds, desc.bounds.withSizeKeepingCentre (desc.bounds.getWidth() * 2 + 3, desc.bounds.getHeight() + 7) };

    for (auto buttonStyle : styles)
    {
        for (const auto& bounds : sizes)
        {
            // Style and bounds are changed on a copy, which leaves the rig's own description as it
            // was for the next round.
            auto shared = desc;
            shared.style = buttonStyle;
            shared.bounds = bounds;
            auto withSharedDrawings = KELDrawableButton::create (shared);

            juce::DrawableButton withCopies ({}, buttonStyle);
            withCopies.setBounds (bounds);
            // The fourth and eighth pictures are those for the disabled state. Without them
            // juce::DrawableButton would draw the normal picture faded when disabled, so the
            // normal ones are passed explicitly.
            withCopies.setImages (desc.imageNormal.get(), desc.imageOver.get(), desc.imageDown.get(), desc.imageNormal.get(),
                                  desc.imageNormalOn.get(), desc.imageOverOn.get(), desc.imageDownOn.get(), desc.imageNormalOn.get());

            for (const auto on : { false, true })
            {
                for (const auto enabled : { true, false })
                {
                    // Both buttons get the same toggle and enabled state before either is painted.
                    // Five styles, two sizes and four states make 40 comparisons.
                    withSharedDrawings->setToggleState (on, juce::dontSendNotification);
                    withCopies.setToggleState (on, juce::dontSendNotification);
                    withSharedDrawings->setEnabled (enabled);
                    withCopies.setEnabled (enabled);

                    EXPECT_EQ (differingPixels (paintingOf (*withSharedDrawings), paintingOf (withCopies)), 0)
                        << "style " << (int) buttonStyle << ", " << bounds.toString() << (on ? ", on" : ", off")
                        << (enabled ? "" : ", disabled");
                }
            }
        }
    }
}
