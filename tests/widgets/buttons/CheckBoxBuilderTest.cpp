/*
 * Checks how an XML element from a skin becomes a KELCheckBox: which attributes reach its
 * description, bounds and colours, and which leave the defaults alone. Each test opens a test skin
 * archive, passes XML through the local build helper and reads the result back through the
 * widget's getters, so nothing is painted or shown. Rules for numbers and bounds are tables of XML
 * with the expected values, and the XML is streamed into a failure to identify the row.
 */
#include "widgets/buttons/CheckBoxBuilder.h"

#include "skin/TestSkinArchive.h"
#include "widgets/buttons/KELCheckBox.h"

#include <gtest/gtest.h>

namespace
{
    // The parsed element is a temporary that is destroyed when the return statement ends, so the
    // returned box outlives the XML it was built from.
    std::unique_ptr<KELCheckBox> build (const SkinManager& skin, const char* xml)
    {
        return buildCheckBoxFromSkin (&skin, xmlOf (xml).get());
    }

    // The colours a check box can carry on itself. isColourSpecified is true only for a colour set
    // on the component, not for one found through the look-and-feel, so a loop over these ids
    // shows whether the builder set something.
    constexpr int allColourIds[] = {
        juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId,
        juce::TextEditor::focusedOutlineColourId, juce::TextButton::buttonColourId
    };
} // namespace

TEST (CheckBoxBuilder, buildsNothingWithoutSkinOrElement)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget text=\"x\"/>");

    EXPECT_EQ (buildCheckBoxFromSkin (nullptr, element.get()), nullptr);
    EXPECT_EQ (buildCheckBoxFromSkin (&archive.getSkin(), nullptr), nullptr);
}

TEST (CheckBoxBuilder, theFirmwareUtilitysCheckBoxTakesItsTextFontAndColours)
{
    TestSkinArchive archive;
    // Both fontColor and textColor are given on purpose: the text must come out black, not red,
    // which shows that fontColor is the one read. The tooltip, maxLines and squareTickBox values
    // differ from the defaults for the same reason.
    const auto box = build (archive.getSkin(), "<Widget name=\"checkUser\" bounds=\"25,130,160,25\" text=\"Write to User location\" "
                                               "font=\"fonts/test.stf\" fontSize=\"17\" fontColor=\"black\" "
                                               "buttonColor=\"ffc0c0c0\" focusedOutlineColor=\"0\" tickColor=\"ff00ff00\" "
                                               "toolTip=\"ignored\" textColor=\"ffff0000\" maxLines=\"3\" squareTickBox=\"true\"/>");
    ASSERT_NE (box, nullptr);

    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (25, 130, 160, 25));
    EXPECT_EQ (box->getButtonText(), "Write to User location");
    EXPECT_EQ (box->getDesc().font.getTypefaceName(), "SkinTestFace");
    EXPECT_EQ (box->getDesc().fontSize, 17);
    EXPECT_FLOAT_EQ (box->getDesc().disabledOpacity, 0.5f);

    EXPECT_EQ (box->findColour (juce::ToggleButton::textColourId), juce::Colour (0xff000000));
    EXPECT_EQ (box->findColour (juce::TextButton::buttonColourId), juce::Colour (0xffc0c0c0));
    // A colour of "0" is a given value, fully transparent black, and is set as such; it is not
    // treated as missing.
    EXPECT_EQ (box->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0u));
    EXPECT_EQ (box->findColour (juce::ToggleButton::tickColourId), juce::Colour (0xff00ff00));
    // Giving tickColor does not also fill in the disabled tick's colour.
    EXPECT_FALSE (box->isColourSpecified (juce::ToggleButton::tickDisabledColourId));

    // Outside this vocabulary: the description's defaults stay.
    EXPECT_EQ (box->getDesc().maxLines, 1);
    EXPECT_FALSE (box->getDesc().squareTickBox);
    EXPECT_TRUE (box->getDesc().leftTickBox);
    EXPECT_EQ (box->getDesc().textJustify, juce::Justification (juce::Justification::centredLeft));

    EXPECT_FALSE (box->getToggleState());
    EXPECT_TRUE (box->getTooltip().isEmpty());
}

TEST (CheckBoxBuilder, coloursNotGivenStayTheLookAndFeels)
{
    TestSkinArchive archive;
    // An empty fontColor counts as not given, unlike "0" in the test above.
    const auto box = build (archive.getSkin(), "<Widget text=\"a\" fontColor=\"\"/>");

    for (const auto colourId : allColourIds)
        EXPECT_FALSE (box->isColourSpecified (colourId)) << colourId;

    EXPECT_EQ (box->findColour (juce::ToggleButton::textColourId),
               box->getLookAndFeel().findColour (juce::ToggleButton::textColourId));
}

TEST (CheckBoxBuilder, theFontSizeIsWholePointsAndTheDisabledOpacityIsReadUnlimited)
{
    TestSkinArchive archive;

    // The size is cut, not rounded: 17.9 gives 17, and a missing size gives 0. The opacity is not
    // clamped to 0..1, so 1.5 and -0.3 arrive unchanged, while an empty or missing one keeps 0.5.
    const struct
    {
        const char* xml;
        int fontSize;
        float opacity;
    } cases[] = {
        { "<Widget fontSize=\"17.9\"/>", 17, 0.5f },
        { "<Widget/>", 0, 0.5f },
        { "<Widget fontSize=\"12\" disabledOpacity=\"0.25\"/>", 12, 0.25f },
        { "<Widget disabledOpacity=\"1.5\"/>", 0, 1.5f },
        { "<Widget disabledOpacity=\"-0.3\"/>", 0, -0.3f },
        { "<Widget disabledOpacity=\"\"/>", 0, 0.5f },
    };

    for (const auto& c : cases)
    {
        const auto box = build (archive.getSkin(), c.xml);
        EXPECT_EQ (box->getDesc().fontSize, c.fontSize) << c.xml;
        EXPECT_FLOAT_EQ (box->getDesc().disabledOpacity, c.opacity) << c.xml;
    }
}

TEST (CheckBoxBuilder, boundsComeFromBoundsElseThePositionAttributesAndAreKeptAsGiven)
{
    TestSkinArchive archive;

    // An empty bounds falls back to the single attributes, with 0 for those not given: positionX 4
    // and width 100 make 4, 0, 100, 0. A filled bounds wins and the single attributes are then
    // ignored.
    const struct
    {
        const char* xml;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "<Widget bounds=\"\" positionX=\"4\" width=\"100\"/>", { 4, 0, 100, 0 } },
        { "<Widget bounds=\"1,2,3,4\" positionX=\"4\" width=\"100\"/>", { 1, 2, 3, 4 } },
        // A width of 0 is not filled in from the text, as the widget library's reader would.
        { "<Widget bounds=\"10,10,0,20\" text=\"Long enough text\" fontSize=\"12\"/>", { 10, 10, 0, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (build (archive.getSkin(), c.xml)->getBounds(), c.expected) << c.xml;
}

TEST (CheckBoxBuilder, aFontTheSkinLacksLeavesTheDefaultFontWithoutAStandIn)
{
    TestSkinArchive archive;
    EXPECT_EQ (build (archive.getSkin(), "<Widget font=\"fonts/none.ttf\"/>")->getDesc().font.getTypefaceName(),
               juce::Font().getTypefaceName());

    // A skin with a missing-font stand-in gives that instead, as for every skin widget.
    TestSkinArchive withStandIn (true);
    EXPECT_EQ (build (withStandIn.getSkin(), "<Widget font=\"fonts/none.ttf\"/>")->getDesc().font.getTypefaceName(), "MissingFace");
}
