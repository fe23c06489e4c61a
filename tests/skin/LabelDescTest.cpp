/*
 * Checks how LabelDesc::parse turns one XML element and a skin into the fields of a label
 * description. Most tests parse a short inline element into a fresh object and compare fields;
 * tests about leftover values call parse on an object that already holds some. Together they
 * separate three results that are easy to confuse: what construction gives, what an absent
 * attribute gives, and what an empty or unreadable one gives.
 */
#include <gtest/gtest.h>

#include "skin/LabelDesc.h"
#include "TestSkinArchive.h"

namespace
{
    // The element from xmlOf is a temporary that dies when the parse statement ends, so the fields
    // that tests read from the returned description must not depend on the XML still existing.
    LabelDesc parsedLabel (SkinManager& skin, const char* xml)
    {
        LabelDesc desc;
        desc.parse (&skin, xmlOf (xml).get());
        return desc;
    }
}

//==============================================================================
TEST (LabelDesc, withoutSkinOrElementTheConstructedDefaultsStayAndItIsNotValid)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget text=\"Hello\" bounds=\"1,2,3,4\"/>");

    // Each pass leaves out one input: first the skin, then the element. The first pair names its
    // type so that the list's element type can be deduced; the second is converted to it.
    for (const auto& [skin, xml] : { std::pair<SkinManager*, juce::XmlElement*> { nullptr, element.get() },
                                     { &archive.getSkin(), nullptr } })
    {
        LabelDesc desc;
        desc.text = "left over";
        desc.parse (skin, xml);

        EXPECT_FALSE (desc.valid);
        EXPECT_TRUE (desc.text.isEmpty());
        EXPECT_EQ (desc.bounds, juce::Rectangle<int>());
        EXPECT_EQ (desc.dropshadowRadius, 4);
        EXPECT_DOUBLE_EQ (desc.minHorzScale, 0.7);
        EXPECT_EQ (desc.dropshadowColor.getARGB(), 0xFF000000u);
    }
}

TEST (LabelDesc, anEmptyElementGivesTheAbsentValues)
{
    TestSkinArchive archive;
    const auto desc = parsedLabel (archive.getSkin(), "<Widget/>");

    EXPECT_TRUE (desc.valid);
    EXPECT_EQ (desc.dropshadowRadius, 0);  // a constructed description has 4
    // Absent numbers do not all drop to zero: this one keeps 0.7, the alphas below read 1, and -1
    // marks a line count or border size that was not given.
    EXPECT_DOUBLE_EQ (desc.minHorzScale, 0.7);
    EXPECT_EQ (desc.maxLineCount, -1);
    EXPECT_EQ (desc.borderSize, -1);
    EXPECT_EQ (desc.textJustify.getFlags(), 0);
    EXPECT_FLOAT_EQ (desc.alpha, 1.0f);
    EXPECT_FLOAT_EQ (desc.charMaskAlpha, 1.0f);
    EXPECT_FLOAT_EQ (desc.emptyTextAlpha, 1.0f);
    EXPECT_FLOAT_EQ (desc.fontSize, 0.0f);
    EXPECT_FALSE (desc.useStateColours || desc.groupLines || desc.bgField || desc.useAlpha || desc.useCharMask || desc.useDropshadow);
    EXPECT_EQ (desc.dropshadowColor.getARGB(), 0xFF000000u);
    EXPECT_FALSE (desc.backgroundImage.isValid());
    EXPECT_EQ (desc.backgroundSvg, nullptr);
}

TEST (LabelDesc, everyAttributeFillsItsField)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();
    // Some attributes are decoys: positionX loses to bounds, toolTip is not the spelling a label
    // reads, and the image placement 2,2,6,6 wins over the SVG placement 1,1,5,5. Of the shadow
    // offset 3,4,9,9 just the first two numbers count. The flags written as 1, true and yes must
    // all read as true.
    const auto desc = parsedLabel (skin,
        "<Widget name=\"caption\" bounds=\"10,20,300,24\" positionX=\"99\" text=\"Preset Names\" tooltip=\"Tip\""
        " toolTip=\"not for labels\" accessibilityLabel=\"Caption\" font=\"fonts/test.stf\" fontSize=\"17.5\""
        " textJustify=\"centredLeft\" minHorzScale=\"0.85\" maxLineCount=\"2\" borderSize=\"0\""
        " backgroundImage=\"img/dot.png\" backgroundSvg=\"svg/box.svg\" backgroundSvgPlacement=\"1,1,5,5\""
        " backgroundImagePlacement=\"2,2,6,6\" bgField=\"0,0,50,20\" bgFieldRadius=\"3.5\" useAlpha=\"1\" alpha=\"0.25\""
        " useCharMask=\"true\" charMaskIndex=\"3\" charMaskAlpha=\"0.5\" emptyTextAlpha=\"0.4\" emptyText=\"(none)\""
        " useDropshadow=\"yes\" dropshadowColor=\"ff112233\" dropshadowOffset=\"3,4,9,9\" dropshadowRadius=\"6\"/>");

    EXPECT_TRUE (desc.valid);
    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (10, 20, 300, 24));
    EXPECT_EQ (desc.text, "Preset Names");
    EXPECT_EQ (desc.tooltip, "Tip");
    EXPECT_EQ (desc.accessibilityLabel, "Caption");
    EXPECT_EQ (desc.font.getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (desc.fontSize, 17.5f);
    EXPECT_FLOAT_EQ (desc.font.getHeight(), 17.5f);
    // 33 is JUCE's left flag (1) plus verticallyCentred (32).
    EXPECT_EQ (desc.textJustify.getFlags(), 33);
    EXPECT_DOUBLE_EQ (desc.minHorzScale, 0.85);
    EXPECT_EQ (desc.maxLineCount, 2);
    EXPECT_EQ (desc.borderSize, 0);
    EXPECT_EQ (desc.backgroundImage.getBounds(), juce::Rectangle<int> (4, 3));
    EXPECT_EQ (desc.backgroundSvg, skin.getDrawable ("svg/box.svg", false));
    EXPECT_EQ (desc.backgroundPlacement, juce::Rectangle<int> (2, 2, 6, 6));
    EXPECT_TRUE (desc.bgField);
    EXPECT_EQ (desc.bgFieldBounds, juce::Rectangle<int> (0, 0, 50, 20));
    EXPECT_FLOAT_EQ (desc.bgFieldRadius, 3.5f);
    EXPECT_TRUE (desc.useAlpha);
    EXPECT_FLOAT_EQ (desc.alpha, 0.25f);
    EXPECT_TRUE (desc.useCharMask);
    EXPECT_EQ (desc.charMaskIndex, 3);
    EXPECT_FLOAT_EQ (desc.charMaskAlpha, 0.5f);
    EXPECT_FLOAT_EQ (desc.emptyTextAlpha, 0.4f);
    EXPECT_EQ (desc.emptyText, "(none)");
    EXPECT_TRUE (desc.useDropshadow);
    EXPECT_EQ (desc.dropshadowColor.getARGB(), 0xFF112233u);
    EXPECT_EQ (desc.dropshadowOffset, juce::Point<int> (3, 4));
    EXPECT_EQ (desc.dropshadowRadius, 6);
    EXPECT_FALSE (desc.hasBackgroundColour);
}

// A filled bounds replaces the four separate attributes as a whole. Present but empty, it counts
// as not given, so the second element yields 5,6,7,8 rather than an empty rectangle.
TEST (LabelDesc, boundsWinOverPositionsUnlessEmpty)
{
    TestSkinArchive archive;

    EXPECT_EQ (parsedLabel (archive.getSkin(), "<Widget bounds=\"1,2,3,4\" positionX=\"5\" positionY=\"6\" width=\"7\" height=\"8\"/>").bounds,
               juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (parsedLabel (archive.getSkin(), "<Widget bounds=\"\" positionX=\"5\" positionY=\"6\" width=\"7\" height=\"8\"/>").bounds,
               juce::Rectangle<int> (5, 6, 7, 8));
}

// fontColor spreads to the normal, selected and mouse-over text colours, then a colour named for
// one state replaces its share. The spreading alone does not turn useStateColours on.
TEST (LabelDesc, aMoreSpecificColourOverridesTheGeneralOne)
{
    TestSkinArchive archive;
    const auto desc = parsedLabel (archive.getSkin(), "<Widget fontColor=\"ff111111\" mouseOverTextColor=\"ff222222\"/>");

    EXPECT_EQ (desc.fontColor.getARGB(), 0xFF111111u);
    EXPECT_EQ (desc.normalTextColor.getARGB(), 0xFF111111u);
    EXPECT_EQ (desc.selectedTextColor.getARGB(), 0xFF111111u);
    EXPECT_EQ (desc.mouseOverTextColor.getARGB(), 0xFF222222u);
    EXPECT_TRUE (desc.useStateColours);  // because of mouseOverTextColor alone

    EXPECT_FALSE (parsedLabel (archive.getSkin(), "<Widget fontColor=\"ff111111\"/>").useStateColours);
}

// normalTextColor overrides even fontColor: ff020202 ends up in fontColor, in the normal text and,
// as it has no value of its own, in the mouse-over text, while selected keeps ff030303. In the
// background, ff040404 likewise passes to selected.
TEST (LabelDesc, theNormalStateColoursSetTheirWholeFamily)
{
    TestSkinArchive archive;
    const auto desc = parsedLabel (archive.getSkin(),
        "<Widget fontColor=\"ff010101\" normalTextColor=\"ff020202\" selectedTextColor=\"ff030303\""
        " normalBgColor=\"ff040404\" mouseOverBgColor=\"ff050505\"/>");

    EXPECT_EQ (desc.fontColor.getARGB(), 0xFF020202u);
    EXPECT_EQ (desc.normalTextColor.getARGB(), 0xFF020202u);
    EXPECT_EQ (desc.selectedTextColor.getARGB(), 0xFF030303u);
    EXPECT_EQ (desc.mouseOverTextColor.getARGB(), 0xFF020202u);
    EXPECT_EQ (desc.normalBgColor.getARGB(), 0xFF040404u);
    EXPECT_EQ (desc.selectedBgColor.getARGB(), 0xFF040404u);
    EXPECT_EQ (desc.mouseOverBgColor.getARGB(), 0xFF050505u);
    EXPECT_TRUE (desc.useStateColours);
}

// Empty is treated like absent, so the flags that a given colour would switch on stay off, and the
// shadow keeps its opaque black.
TEST (LabelDesc, anEmptyColourAttributeIsNotGiven)
{
    TestSkinArchive archive;
    const auto desc = parsedLabel (archive.getSkin(), "<Widget fontColor=\"\" selectedBgColor=\"\" groupLinesColor=\"\" dropshadowColor=\"\"/>");

    EXPECT_EQ (desc.fontColor.getARGB(), 0u);
    EXPECT_FALSE (desc.useStateColours);
    EXPECT_FALSE (desc.groupLines);
    EXPECT_EQ (desc.dropshadowColor.getARGB(), 0xFF000000u);
}

TEST (LabelDesc, groupLinesStyleAndWidthAreReadOnlyWithAGroupLinesColour)
{
    struct Case
    {
        const char* style;
        int expected;
    };

    // The words none, up and down must match exactly; other text is read as a leading number. So
    // 3px gives 3, while Up, which differs in case and has no digits, gives 0, the same result as
    // down.
    const Case cases[] = { { "none", 2 }, { "up", 1 }, { "down", 0 }, { "5", 5 }, { "Up", 0 }, { "3px", 3 }, { "", 0 } };

    TestSkinArchive archive;

    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<Widget groupLinesColor=\"ff00ff00\" groupLinesWidth=\"1.5\" groupLinesStyle=\"") + c.style + "\"/>";
        LabelDesc desc;
        desc.parse (&archive.getSkin(), xmlOf (xml.toRawUTF8()).get());

        EXPECT_TRUE (desc.groupLines);
        EXPECT_EQ (desc.groupLinesColor.getARGB(), 0xFF00FF00u);
        EXPECT_EQ (desc.groupLinesStyle, c.expected) << "style '" << c.style << "'";
        EXPECT_FLOAT_EQ (desc.groupLinesWidth, 1.5f);
    }

    // Without the colour neither setting takes effect: none would give 2, yet the style stays 0,
    // and the width stays 0 despite the 1.5.
    const auto withoutColour = parsedLabel (archive.getSkin(), "<Widget groupLinesWidth=\"1.5\" groupLinesStyle=\"none\"/>");
    EXPECT_FALSE (withoutColour.groupLines);
    EXPECT_EQ (withoutColour.groupLinesStyle, 0);
    EXPECT_FLOAT_EQ (withoutColour.groupLinesWidth, 0.0f);
}

TEST (LabelDesc, malformedNumbersReadAsFarAsTheirLeadingDigits)
{
    TestSkinArchive archive;
    // An unreadable number becomes 0, not the absent value: border size 0 instead of -1, alpha 0
    // instead of 1, scale 0 instead of 0.7. In bounds, x reads as 0 and the missing fourth number
    // is 0 too.
    const auto desc = parsedLabel (archive.getSkin(),
        "<Widget bounds=\"1,x,3\" maxLineCount=\"3lines\" borderSize=\"none\" alpha=\"half\" textJustify=\"Centred\" minHorzScale=\"inf\"/>");

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (1, 0, 3, 0));
    EXPECT_EQ (desc.maxLineCount, 3);
    EXPECT_EQ (desc.borderSize, 0);
    EXPECT_FLOAT_EQ (desc.alpha, 0.0f);
    EXPECT_EQ (desc.textJustify.getFlags(), 0);
    EXPECT_DOUBLE_EQ (desc.minHorzScale, 0.0);
}

TEST (LabelDesc, namesTheSkinLacksFallBackOrStayEmpty)
{
    TestSkinArchive archive (true);
    // A font or picture that cannot be found is replaced by a substitute, while a missing drawing
    // leaves a null that users of the description have to expect.
    const auto desc = parsedLabel (archive.getSkin(),
        "<Widget font=\"fonts/none.stf\" backgroundImage=\"img/none.png\" backgroundSvg=\"svg/none.svg\"/>");

    EXPECT_EQ (desc.font.getTypefaceName(), "MissingFace");
    EXPECT_EQ (desc.backgroundImage.getBounds(), juce::Rectangle<int> (2, 2));  // the placeholder picture
    EXPECT_EQ (desc.backgroundSvg, nullptr);
}

TEST (LabelDesc, parsingAgainStartsFromTheDefaults)
{
    TestSkinArchive archive;
    // One object is parsed twice, because the helper would begin with a new one and hide any value
    // carried over.
    LabelDesc desc;
    desc.parse (&archive.getSkin(), xmlOf ("<Widget text=\"one\" useAlpha=\"1\" backgroundSvg=\"svg/box.svg\"/>").get());
    desc.hasBackgroundColour = true;
    desc.parse (&archive.getSkin(), xmlOf ("<Widget/>").get());

    EXPECT_TRUE (desc.text.isEmpty());
    EXPECT_FALSE (desc.useAlpha);
    EXPECT_EQ (desc.backgroundSvg, nullptr);
    EXPECT_FALSE (desc.hasBackgroundColour);
}
