/*
 * Checks how an XML element from a skin becomes a KELDrawableButton: its style, pictures, bounds,
 * tooltip, caption label and accepted mouse buttons. The tests build through a local helper and
 * inspect the result directly, and one of them runs the message loop to receive a click. Pictures
 * are told apart by size alone: the skin's img/dot.png is 4 by 3, and a name the skin lacks yields
 * a 2 by 2 picture. Caption tests read both the label and the colours and font height that the
 * button keeps for it.
 */
#include "widgets/buttons/ImageButtonBuilder.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "widgets/buttons/KELDrawableButton.h"

#include <gtest/gtest.h>

namespace
{
    // Supplies a fixed component name. The defaults pass no listener and leave other mouse buttons
    // refused, so a test names these arguments only when it is about them.
    std::unique_ptr<KELDrawableButton> build (SkinManager& skin, const char* xml, juce::Button::Listener* listener = nullptr,
                                              bool otherButtons = false)
    {
        return buildImageButtonFromSkin (&skin, xmlOf (xml).get(), "btnTest", listener, otherButtons);
    }

    // A null drawable, or one that is not a DrawableImage, gives a null image of width 0. A size
    // check then fails as an ordinary expectation instead of crashing on a null pointer.
    juce::Image imageOf (const juce::Drawable* drawable)
    {
        auto* picture = dynamic_cast<const juce::DrawableImage*> (drawable);
        return picture != nullptr ? picture->getImage() : juce::Image();
    }

    /** The picture the button shows now: its child drawable. */
    juce::Image shownImage (const KELDrawableButton& button)
    {
        // Only direct children are searched and the first picture found is taken; a caption label
        // is skipped because the cast fails for it.
        for (auto* child : button.getChildren())
            if (auto* picture = dynamic_cast<const juce::DrawableImage*> (child))
                return picture->getImage();

        // No picture at all gives width 0, which matches neither the 4 of the up picture nor the 2
        // of the missing-image picture.
        return {};
    }

    struct ClickCounter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    };
} // namespace

TEST (ImageButtonBuilder, buildsNothingWithoutSkinOrElement)
{
    TestSkinArchive archive;
    // A usable element, so that each call below lacks exactly one thing: first the skin, then the
    // element.
    const auto element = xmlOf ("<Widget upImage=\"img/dot.png\"/>");

    EXPECT_EQ (buildImageButtonFromSkin (nullptr, element.get(), "b"), nullptr);
    EXPECT_EQ (buildImageButtonFromSkin (&archive.getSkin(), nullptr, "b"), nullptr);
}

TEST (ImageButtonBuilder, aButtonWithOnlyAnUpImageTakesItsSizeAndIsStretched)
{
    TestSkinArchive archive;
    const auto button = build (archive.getSkin(), "<Widget upImage=\"img/dot.png\" positionX=\"10\" positionY=\"20\"/>");

    ASSERT_NE (button, nullptr);
    // Neither width nor height is given, so both come from the 4 by 3 up picture, placed at the
    // given position.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (10, 20, 4, 3));
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageStretched);
    // The qualified call reads the name held by juce::Component itself, whatever the button class
    // may declare as getName.
    EXPECT_EQ (button->juce::Component::getName(), "btnTest");
    EXPECT_TRUE (button->getTooltip().isEmpty());
    EXPECT_EQ (button->getCaptionLabel(), nullptr);
    EXPECT_EQ (button->getNumChildComponents(), 1); // the picture only
    EXPECT_EQ (imageOf (button->getNormalImage()).getWidth(), 4);
    EXPECT_TRUE (button->leftClicks);
    // With the last builder argument left out, only the left mouse button can click.
    EXPECT_FALSE (button->rightClicks);
}

TEST (ImageButtonBuilder, theStyleNameChoosesTheFrameworkStyle)
{
    TestSkinArchive archive;

    // The style name is matched with its case: "imagestretched" is not recognised and ends as
    // ImageRaw, not as ImageStretched. An empty or missing style is a separate case and gives
    // ImageStretched.
    const struct
    {
        const char* xml;
        juce::DrawableButton::ButtonStyle style;
    } cases[] = {
        { "<Widget style=\"ImageOnButtonBackground\"/>", juce::DrawableButton::ImageOnButtonBackground },
        { "<Widget style=\"ImageFitted\"/>", juce::DrawableButton::ImageFitted },
        { "<Widget style=\"ImageAboveTextLabel\"/>", juce::DrawableButton::ImageAboveTextLabel },
        { "<Widget style=\"ImageRaw\"/>", juce::DrawableButton::ImageRaw },
        { "<Widget style=\"imagestretched\"/>", juce::DrawableButton::ImageRaw },
        { "<Widget style=\"\"/>", juce::DrawableButton::ImageStretched },
        { "<Widget/>", juce::DrawableButton::ImageStretched },
    };

    for (const auto& c : cases)
    {
        const auto button = build (archive.getSkin(), c.xml);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getStyle(), c.style) << c.xml;
    }
}

TEST (ImageButtonBuilder, eachPictureAttributeFillsItsOwnState)
{
    TestSkinArchive archive;

    // The up picture is the 4 by 3 image; the state under test names a member the skin lacks,
    // which shows the 2 by 2 missing-image picture, so its size tells which picture is shown.
    enum class Show
    {
        over,
        down,
        disabled
    };

    // Each row names one picture attribute, the toggle state it belongs to and the mouse or
    // enabled state that should bring it up. The attributes ending in On are looked at with the
    // button toggled on.
    const struct
    {
        const char* attribute;
        bool toggledOn;
        Show show;
    } cases[] = {
        { "overImage", false, Show::over },
        { "downImage", false, Show::down },
        { "disabledImage", false, Show::disabled },
        { "overImageOn", true, Show::over },
        { "downImageOn", true, Show::down },
        { "disabledImageOn", true, Show::disabled },
    };

    for (const auto& c : cases)
    {
        // Only the attribute under test points to the absent picture, so a shown width of 2 proves
        // that this attribute fills the state and a width of 4 would mean the up picture was used.
        const auto xml = juce::String ("<Widget upImage=\"img/dot.png\" ") + c.attribute + "=\"absent.png\"/>";
        const auto button = build (archive.getSkin(), xml.toRawUTF8());
        ASSERT_NE (button, nullptr);

        button->setToggleState (c.toggledOn, juce::dontSendNotification);

        // Disabled is not one of the button's mouse states, so it is reached through setEnabled,
        // while over and down are set directly without a real pointer.
        if (c.show == Show::disabled)
            button->setEnabled (false);
        else
            button->setState (c.show == Show::over ? juce::Button::buttonOver : juce::Button::buttonDown);

        // Called by hand so that the child picture is chosen again for the state just set,
        // whichever setter was used to get there.
        button->buttonStateChanged();
        EXPECT_EQ (shownImage (*button).getWidth(), 2) << c.attribute;

        // Without the attribute the state falls back to the up picture.
        const auto plain = build (archive.getSkin(), "<Widget upImage=\"img/dot.png\"/>");
        plain->setToggleState (c.toggledOn, juce::dontSendNotification);
        plain->setState (juce::Button::buttonOver);
        plain->buttonStateChanged();
        EXPECT_EQ (shownImage (*plain).getWidth(), 4) << c.attribute;
    }

    // The toggled-on up picture needs neither a hover nor a press, so it is checked outside the
    // table: toggling alone must swap the 4 wide picture for the 2 wide one.
    const auto upOn = build (archive.getSkin(), "<Widget upImage=\"img/dot.png\" upImageOn=\"absent.png\"/>");
    upOn->setToggleState (true, juce::dontSendNotification);
    upOn->buttonStateChanged();
    EXPECT_EQ (shownImage (*upOn).getWidth(), 2);
}

TEST (ImageButtonBuilder, boundsAreUsedAsGivenAndAZeroSideTakesTheUpPicture)
{
    TestSkinArchive archive;

    // Each zero side is filled on its own: 0 by 60 becomes 4 by 60, and 50 by 0 becomes 50 by 3. A
    // missing up picture counts with its 2 by 2 replacement, and with no up picture named at all
    // the size stays 0 by 0.
    const struct
    {
        const char* xml;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "<Widget upImage=\"img/dot.png\" bounds=\"1,2,50,60\"/>", { 1, 2, 50, 60 } },
        { "<Widget upImage=\"img/dot.png\" bounds=\"1,2,0,60\"/>", { 1, 2, 4, 60 } },
        { "<Widget upImage=\"img/dot.png\" bounds=\"1,2,50,0\"/>", { 1, 2, 50, 3 } },
        { "<Widget upImage=\"img/dot.png\" bounds=\"\" positionX=\"7\" width=\"30\" height=\"9\"/>", { 7, 0, 30, 9 } },
        { "<Widget upImage=\"missing.png\" positionX=\"3\"/>", { 3, 0, 2, 2 } },
        { "<Widget positionX=\"5\" positionY=\"6\"/>", { 5, 6, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto button = build (archive.getSkin(), c.xml);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getBounds(), c.expected) << c.xml;
    }
}

TEST (ImageButtonBuilder, aGivenToolTipIsSet)
{
    TestSkinArchive archive;
    EXPECT_EQ (build (archive.getSkin(), "<Widget toolTip=\"Close the window\"/>")->getTooltip(), "Close the window");
}

TEST (ImageButtonBuilder, aLabelRectangleAddsAnEmptyCaptionWithTheLabelLook)
{
    TestSkinArchive archive;
    // The label rectangle has zero sides and a negative y, to show below that the sides are filled
    // in while the offset is kept. All three caption colours are given and differ.
    const auto button = build (archive.getSkin(),
                               "<Widget bounds=\"5,5,100,30\" labelTextRect=\"0,-2,0,0\" labelTextJustify=\"centredLeft\" "
                               "labelFont=\"fonts/test.stf\" labelFontSize=\"13.5\" labelFontColor=\"ff102030\" "
                               "labelFontColorOver=\"ff405060\" labelFontColorDown=\"white\"/>");
    ASSERT_NE (button, nullptr);

    auto* label = button->getCaptionLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "label");
    EXPECT_EQ (label->getParentComponent(), button.get());
    EXPECT_TRUE (label->isVisible());
    EXPECT_TRUE (label->getText().isEmpty());
    // Both flags start as true, so a false can only have come from the label. The label must not
    // take clicks itself, or it would keep them from the button it covers.
    bool clicksSelf = true, clicksChildren = true;
    label->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);

    // The zero width and height take the button's 100 by 30, not the 5, 5 of its position: label
    // bounds are relative to the button.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, -2, 100, 30));
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (label->getFont().getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.5f);
    // The button keeps its own copy of the caption's font height and of the three state colours,
    // since the label holds only the colour in use at the moment.
    EXPECT_FLOAT_EQ (button->captionFontHeight, 13.5f);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff102030));
    EXPECT_EQ (button->captionNormalColour, juce::Colour (0xff102030));
    EXPECT_EQ (button->captionOverColour, juce::Colour (0xff405060));
    EXPECT_EQ (button->captionDownColour, juce::Colour (0xffffffff));

    // The program gives the caption its text through the binding's name.
    button->setName ("Refresh");
    EXPECT_EQ (label->getText(), "Refresh");
}

TEST (ImageButtonBuilder, theCaptionsOverAndDownColoursFallBackToItsNormalColour)
{
    TestSkinArchive archive;
    // The over colour is given but empty and the down colour is absent, so both ways of leaving a
    // colour out are covered. The normal colour is a name, which the builder resolves to
    // 0xFFFFBC00.
    const auto button = build (archive.getSkin(), "<Widget bounds=\"0,0,80,20\" labelTextRect=\"2,3,40,10\" "
                                                  "labelFontColor=\"kelYellow\" labelFontColorOver=\"\"/>");
    ASSERT_NE (button->getCaptionLabel(), nullptr);
    // A label rectangle with sides of its own is used as it stands and is not stretched to the 80
    // by 20 button.
    EXPECT_EQ (button->getCaptionLabel()->getBounds(), juce::Rectangle<int> (2, 3, 40, 10));
    EXPECT_EQ (button->captionNormalColour, juce::Colour (0xFFFFBC00));
    EXPECT_EQ (button->captionOverColour, juce::Colour (0xFFFFBC00));
    EXPECT_EQ (button->captionDownColour, juce::Colour (0xFFFFBC00));
}

TEST (ImageButtonBuilder, aCaptionWithoutColourOrSizeIsTransparentAndTiny)
{
    TestSkinArchive archive;
    // The rectangle alone is enough for a caption; colour, justification and size then fall to
    // zero values and not to the framework's label defaults.
    const auto button = build (archive.getSkin(), "<Widget bounds=\"0,0,80,20\" labelTextRect=\"0,0,0,0\"/>");
    auto* label = button->getCaptionLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0u));
    EXPECT_EQ (label->getJustificationType(), juce::Justification (0));
    EXPECT_LT (label->getFont().getHeight(), 0.2f); // a font cannot be 0 high; 0.1 is its least
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 80, 20));
}

TEST (ImageButtonBuilder, theCaptionFontIsTheSkinsStandInWhenNotNamedAndTheDefaultWithoutOne)
{
    TestSkinArchive withStandIn (true);
    const auto standIn = build (withStandIn.getSkin(), "<Widget labelTextRect=\"0,0,10,10\"/>");
    EXPECT_EQ (standIn->getCaptionLabel()->getFont().getTypefaceName(), "MissingFace");

    TestSkinArchive plain;
    const auto misspelt = build (plain.getSkin(), "<Widget labelTextRect=\"0,0,10,10\" labelFont=\"fonts/none.stf\"/>");
    EXPECT_EQ (misspelt->getCaptionLabel()->getFont().getTypefaceName(), juce::Font().getTypefaceName());
}

TEST (ImageButtonBuilder, labelAttributesWithoutALabelRectangleAddNoCaption)
{
    TestSkinArchive archive;
    // An empty labelTextRect counts as absent, unlike "0,0,0,0", which does create a caption. The
    // other label attributes do not create one on their own.
    const auto button = build (archive.getSkin(), "<Widget labelTextRect=\"\" labelFontColor=\"white\" labelFontSize=\"12\"/>");
    EXPECT_EQ (button->getCaptionLabel(), nullptr);
    EXPECT_EQ (button->getNumChildComponents(), 1); // the (empty) picture only
}

TEST (ImageButtonBuilder, theListenerHearsClicksAndTheLastArgumentAllowsOtherMouseButtons)
{
    TestSkinArchive archive;
    ClickCounter counter;
    const auto button = build (archive.getSkin(), "<Widget upImage=\"img/dot.png\"/>", &counter, true);

    EXPECT_TRUE (button->leftClicks);
    EXPECT_TRUE (button->rightClicks);

    // triggerClick only posts the click, so the count rises once the message loop runs; reading it
    // straight after this call would still give 0.
    button->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return counter.clicks == 1; },
                                      30000));
    // Unhooks the counter while both objects are still alive.
    button->removeListener (&counter);
}
