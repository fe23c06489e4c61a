/*
 * Checks how the attributes of a skin element become a painted button, by building buttons from
 * small XML strings and reading their properties or their pixels. build parses the string and
 * calls the builder. For colours, paints renders the button in a forced state through paintedIn
 * and compares one border pixel and one fill pixel. No window or mouse is involved, since the
 * state is set directly. The tests also fix the fallbacks between the normal, over and down looks,
 * and what a missing attribute means.
 */
#include "widgets/buttons/PaintedButtonBuilder.h"

#include "skin/TestSkinArchive.h"
#include "widgets/buttons/KELPaintedButton.h"

#include <gtest/gtest.h>

namespace
{
    // The parsed element is a temporary that lasts until the end of the return statement, so the
    // finished button must not depend on it. A null result from the builder is passed on as it is.
    std::unique_ptr<KELPaintedButton> build (const SkinManager& skin, const juce::String& xml, bool wantsFocus = true)
    {
        return buildPaintedButtonFromSkin (&skin, xmlOf (xml.toRawUTF8()).get(), wantsFocus);
    }

    /**
        A 100 by 40 button with square corners, a 4-pixel border and an empty label, so that one
        pixel tells each part's colour: the border at (1, 20), the fill at (10, 6).
    */
    const juce::String frame = "bounds=\"0,0,100,40\" borderThickness=\"4\" buttonCornerSize=\"0\" labelText=\"\" "
                               "borderNormalColor=\"ff000080\" ";
    // Defined after frame because it is built from it, and objects at namespace scope are
    // initialised in the order of their definitions. frame leaves the fill out so that the
    // gradient test can give its own.
    const juce::String look = frame + "fillNormalColor1=\"ff404040\" ";

    // Renders without a mouse by forcing the state, which the button keeps afterwards. The image
    // starts out transparent, so a pixel that nothing paints has alpha 0. The false passed to
    // paintEntireComponent means that the component's own alpha is applied as well.
    juce::Image paintedIn (KELPaintedButton& button, juce::Button::ButtonState state)
    {
        button.setState (state);
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        return image;
    }

    // Compares channel by channel, alpha included, so a transparent pixel does not match an opaque
    // colour. The default of 2 leaves room for rounding when colours are blended.
    bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
    }

    /** Whether the button paints this border and fill in this state. */
    bool paints (KELPaintedButton& button, juce::Button::ButtonState state, juce::uint32 border, juce::uint32 fill)
    {
        const auto image = paintedIn (button, state);
        return isNear (image.getPixelAt (1, 20), juce::Colour (border)) && isNear (image.getPixelAt (10, 6), juce::Colour (fill));
    }
} // namespace

TEST (PaintedButtonBuilder, buildsNothingWithoutSkinOrElement)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget labelText=\"Save\"/>");

    // One argument is null at a time while the other is valid, so each check covers its own guard.
    EXPECT_EQ (buildPaintedButtonFromSkin (nullptr, element.get(), true), nullptr);
    EXPECT_EQ (buildPaintedButtonFromSkin (&archive.getSkin(), nullptr, true), nullptr);
}

TEST (PaintedButtonBuilder, theLevellingPanelsSaveButtonTakesItsWholeLook)
{
    TestSkinArchive archive;
    const auto button = build (archive.getSkin(),
                               "<Widget name=\"btnSave\" bounds=\"1000,762,107,36\" borderThickness=\"1\" "
                               "fillNormalGradient=\"true\" fillNormalColor1=\"ff684240\" fillNormalColor2=\"ff4f2d2b\" "
                               "fillOverColor1=\"ffa3413C\" fillOverColor2=\"ff67231E\" labelText=\"Save\" "
                               "labelFont=\"fonts/test.stf\" labelFontSize=\"16\" labelJustify=\"centred\" "
                               "useAlpha=\"true\" alphaDisabled=\"0.8\" radius=\"9\" toolTip=\"Store the levels\"/>");
    ASSERT_NE (button, nullptr);

    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (1000, 762, 107, 36));
    EXPECT_FLOAT_EQ (button->getBorderThickness(), 1.0f);
    EXPECT_FLOAT_EQ (button->getCornerSize(), 0.0f); // "radius" belongs to the widget library's reader
    EXPECT_TRUE (button->hasOverColours());
    EXPECT_EQ (button->getLabelText(), "Save");
    EXPECT_EQ (button->getLabelFont().getTypefaceName(), "SkinTestFace");
    EXPECT_EQ (button->getTooltip(), "Store the levels");
    // The qualified call reads the name kept by juce::Component itself: "btnSave" from the element
    // must not end up there.
    EXPECT_TRUE (button->juce::Component::getName().isEmpty());
    EXPECT_TRUE (button->getWantsKeyboardFocus());
    EXPECT_FALSE (button->getClickingTogglesState());
    EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f); // the builder applies no alpha itself

    // Alphas take effect when the enablement changes, which is why the alpha was still 1.0 just
    // above. Disabling applies 0.8, and enabling again applies the missing "alphaEnabled".
    button->setEnabled (false);
    EXPECT_NEAR (button->getAlpha(), 0.8f, 0.01f);
    button->setEnabled (true);
    EXPECT_FLOAT_EQ (button->getAlpha(), 0.0f); // no "alphaEnabled": 0
}

TEST (PaintedButtonBuilder, overAndDownColoursFallBackToTheNormalOnes)
{
    TestSkinArchive archive;

    const struct
    {
        const char* attributes;
        // What hasOverColours must return. An empty "borderOverColor" or a gradient flag alone
        // does not count as an over look, but "fillOverColor2" alone does, even though the flat
        // over fill then still shows the normal colour.
        bool hasOverLook;
        juce::uint32 overBorder, overFill, downBorder, downFill;
    } cases[] = {
        // Nothing for the over look: the normal look stays under the mouse; missing down colours are the normal ones.
        { "", false, 0xff000080, 0xff404040, 0xff000080, 0xff404040 },
        { "borderOverColor=\"\" fillOverGradient=\"true\"", false, 0xff000080, 0xff404040, 0xff000080, 0xff404040 },
        // Only the label's over colour: the over border and fill equal the normal ones.
        { "labelOverColor=\"ffffffff\"", true, 0xff000080, 0xff404040, 0xff000080, 0xff404040 },
        { "borderOverColor=\"ff008000\" fillOverColor1=\"ff808000\" borderDownColor=\"ff0000ff\" fillDownColor1=\"ffc0c0c0\"",
          true, 0xff008000, 0xff808000, 0xff0000ff, 0xffc0c0c0 },
        { "fillOverColor2=\"ff112233\" fillDownColor1=\"\"", true, 0xff000080, 0xff404040, 0xff000080, 0xff404040 },
    };

    for (const auto& c : cases)
    {
        const auto button = build (archive.getSkin(), "<Widget " + look + c.attributes + "/>");
        EXPECT_EQ (button->hasOverColours(), c.hasOverLook) << c.attributes;
        // The normal look is checked in every row to show that over and down attributes do not
        // leak into it.
        EXPECT_TRUE (paints (*button, juce::Button::buttonNormal, 0xff000080, 0xff404040)) << c.attributes;
        EXPECT_TRUE (paints (*button, juce::Button::buttonOver, c.overBorder, c.overFill)) << c.attributes;
        EXPECT_TRUE (paints (*button, juce::Button::buttonDown, c.downBorder, c.downFill)) << c.attributes;
    }
}

TEST (PaintedButtonBuilder, eachLooksGradientFlagIsItsOwn)
{
    TestSkinArchive archive;

    // The normal look is a black-to-white gradient; the over look, given as a flat colour, stays flat.
    const auto button = build (archive.getSkin(), "<Widget " + frame + "fillNormalGradient=\"true\" fillNormalColor1=\"ff000000\" "
                                                                       "fillNormalColor2=\"ffffffff\" fillOverColor1=\"ff808000\"/>");
    const auto normal = paintedIn (*button, juce::Button::buttonNormal);
    // The fill runs from row 4 to row 35, as 40 - 4 - 1 = 35. The top row may differ from black by
    // up to 40 in a channel, while the bottom row must be within 2 of white.
    EXPECT_TRUE (isNear (normal.getPixelAt (50, 4), juce::Colours::black, 40));
    EXPECT_TRUE (isNear (normal.getPixelAt (50, 35), juce::Colours::white, 2));

    const auto over = paintedIn (*button, juce::Button::buttonOver);
    // Sampled near the top and at the bottom, where a gradient would give two different colours.
    EXPECT_TRUE (isNear (over.getPixelAt (50, 5), juce::Colour (0xff808000)));
    EXPECT_TRUE (isNear (over.getPixelAt (50, 35), juce::Colour (0xff808000)));

    // The down look is a gradient only with its own flag, from its colours (here the normal ones).
    const auto down = paintedIn (*button, juce::Button::buttonDown);
    // A gradient would be white in this row. Black means that the down look is flat in the first
    // normal colour.
    EXPECT_TRUE (isNear (down.getPixelAt (50, 35), juce::Colours::black, 2));

    const auto downGradient = build (archive.getSkin(), "<Widget " + frame + "fillDownGradient=\"1\" fillNormalColor1=\"ff000000\" "
                                                                             "fillNormalColor2=\"ffffffff\"/>");
    // The flag also accepts "1" for true.
    EXPECT_TRUE (isNear (paintedIn (*downGradient, juce::Button::buttonDown).getPixelAt (50, 35), juce::Colours::white, 2));
    // The flag for the down look must not reach the normal look, which stays flat black down to
    // its last row.
    EXPECT_TRUE (isNear (paintedIn (*downGradient, juce::Button::buttonNormal).getPixelAt (50, 35), juce::Colours::black, 2));
}

TEST (PaintedButtonBuilder, opacitiesAreLimitedAndAlphasAreNot)
{
    TestSkinArchive archive;

    // A normal opacity of -0.2 is 0: the fill vanishes and the border shows through; a down opacity of 1.7 is full.
    const auto faded = build (archive.getSkin(), "<Widget " + look + "useOpacity=\"true\" opacityNormal=\"-0.2\" opacityDown=\"1.7\"/>");
    EXPECT_TRUE (paints (*faded, juce::Button::buttonNormal, 0xff000080, 0xff000080));
    // The down opacity is limited to 1, and the fill is the normal one because this element gives
    // no down colours.
    EXPECT_TRUE (paints (*faded, juce::Button::buttonDown, 0xff000080, 0xff404040));
    EXPECT_TRUE (paints (*faded, juce::Button::buttonOver, 0xff000080, 0xff404040)); // "opacityOver" not given: 1.0

    // Without "useOpacity" the opacities are not applied.
    const auto plain = build (archive.getSkin(), "<Widget " + look + "opacityNormal=\"0\"/>");
    EXPECT_TRUE (paints (*plain, juce::Button::buttonNormal, 0xff000080, 0xff404040));

    const auto alphas = build (archive.getSkin(), "<Widget " + look + "useAlpha=\"true\" alphaEnabled=\"0.3\" alphaDisabled=\"1.7\"/>");
    // Disabled first because a new button is already enabled: setEnabled (true) would change
    // nothing and so apply no alpha.
    alphas->setEnabled (false);
    EXPECT_FLOAT_EQ (alphas->getAlpha(), 1.0f); // the component shows at most full alpha
    alphas->setEnabled (true);
    // JUCE keeps a component's alpha in 8 bits. 0.3 * 255 is 76.5, which has to be rounded, so the
    // value read back is slightly off 0.3.
    EXPECT_NEAR (alphas->getAlpha(), 0.3f, 0.01f);

    const auto noAlpha = build (archive.getSkin(), "<Widget " + look + "alphaEnabled=\"0.3\" alphaDisabled=\"0.2\"/>");
    // Both alphas are given but "useAlpha" is not, so disabling leaves the button fully visible.
    noAlpha->setEnabled (false);
    EXPECT_FLOAT_EQ (noAlpha->getAlpha(), 1.0f);
}

TEST (PaintedButtonBuilder, theLabelTextReplacesTheDefaultEvenWhenMissing)
{
    TestSkinArchive archive;
    // A button made with the plain constructor starts with "<No Label>". One built from an element
    // without "labelText" must be empty instead of showing that text.
    EXPECT_EQ (build (archive.getSkin(), "<Widget bounds=\"0,0,10,10\"/>")->getLabelText(), "");
    EXPECT_EQ (build (archive.getSkin(), "<Widget labelText=\"Cancel\"/>")->getLabelText(), "Cancel");
}

TEST (PaintedButtonBuilder, toggleModeBoundsAndFocusComeFromTheElementAndTheCaller)
{
    TestSkinArchive archive;

    const auto toggle = build (archive.getSkin(), "<Widget bounds=\"\" positionX=\"3\" positionY=\"4\" width=\"50\" height=\"20\" "
                                                  "toggleMode=\"true\" useFocusRect=\"true\" buttonCornerSize=\"-1\"/>",
                               false);
    // The empty "bounds" counts as missing, so the rectangle comes from the four separate
    // attributes.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (3, 4, 50, 20));
    EXPECT_TRUE (toggle->getClickingTogglesState());
    // The caller's false decides about the focus. "useFocusRect" in the element does not turn it
    // on.
    EXPECT_FALSE (toggle->getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (toggle->getCornerSize(), -1.0f);
    EXPECT_TRUE (toggle->getTooltip().isEmpty());
}

TEST (PaintedButtonBuilder, theSecondaryFontIsKeptForTheButtonToSwitchTo)
{
    TestSkinArchive archive;
    const auto button = build (archive.getSkin(), "<Widget labelFontSecondary=\"fonts/test.stf\" labelFontSize=\"11\"/>");
    // The element gives no "labelFont", so the first font is the default one, although a secondary
    // font is present.
    EXPECT_EQ (button->getLabelFont().getTypefaceName(), juce::Font().getTypefaceName());

    button->selectLabelFont (true);
    EXPECT_EQ (button->getLabelFont().getTypefaceName(), "SkinTestFace");
    button->selectLabelFont (false);
    EXPECT_EQ (button->getLabelFont().getTypefaceName(), juce::Font().getTypefaceName());
}
