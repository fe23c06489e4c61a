/*
 * Checks a label that shows a longer note as wrapped text which cannot be edited: its look, the
 * font it takes from a skin, and that clicks and keys leave its text and caret alone. The tests
 * build their labels through noteLabel, which fixes bounds, colours and text, so the expectations
 * can quote those numbers. Skin and font name vary, and a null skin is a valid input. The last
 * test writes a picture of the label to disk.
 */
#include <gtest/gtest.h>

#include "skin/TestSkinArchive.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/readouts/KELMultiLineLabelComponent.h"

namespace
{
    const juce::String note ("Backs up the unit's system settings: global blocks, MIDI, the tuner and the I/O settings.");

    std::unique_ptr<KELMultiLineLabelComponent> noteLabel (const SkinManager* skin, const juce::String& fontName = {})
    {
        return std::make_unique<KELMultiLineLabelComponent> (skin, 10, 20, 200, 60, "SystemDescription", note,
                                                             juce::Colour (0xFF2A2A2A), juce::Colour (0xFFD0D0D0), fontName);
    }
}

//==============================================================================
TEST (KELMultiLineLabelComponent, isAReadOnlyWrappedTextWithoutCaretOrVisibleSelection)
{
    const auto label = noteLabel (nullptr);

    EXPECT_EQ (label->getName(), "SystemDescription");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 20, 200, 60));
    EXPECT_EQ (label->getText(), note);
    EXPECT_TRUE (label->isMultiLine());
    EXPECT_TRUE (label->isReadOnly());
    EXPECT_FALSE (label->isCaretVisible());
    EXPECT_EQ (label->findColour (juce::TextEditor::textColourId).getARGB(), 0xFFD0D0D0u);
    EXPECT_EQ (label->findColour (juce::TextEditor::highlightedTextColourId).getARGB(), 0xFFD0D0D0u);

    // The highlight and shadow colours equal the background, and selected text keeps the normal
    // text colour, so neither a selection nor an inner shadow stands out.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::shadowColourId, juce::TextEditor::highlightColourId })
        EXPECT_EQ (label->findColour (id).getARGB(), 0xFF2A2A2Au);
}

TEST (KELMultiLineLabelComponent, theSkinFontOfTheGivenNameBecomesTheLabelsFont)
{
    TestSkinArchive archive (true);

    EXPECT_EQ (noteLabel (&archive.getSkin(), "fonts/test.stf")->getFont().getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (noteLabel (&archive.getSkin(), "fonts/test.stf")->getFont().getHeight(), 14.0f);
    EXPECT_EQ (noteLabel (&archive.getSkin(), "fonts/none.stf")->getFont().getTypefaceName(), "MissingFace");

    // The default typeface differs between systems, so its name is asked of JUCE. It is expected
    // both when no font name is given and when there is no skin to look the name up in.
    const auto defaultName = juce::Font().getTypefaceName();
    EXPECT_EQ (noteLabel (&archive.getSkin())->getFont().getTypefaceName(), defaultName);
    EXPECT_EQ (noteLabel (nullptr, "fonts/test.stf")->getFont().getTypefaceName(), defaultName);

    // A skin without even the stand-in font leaves the default.
    TestSkinArchive bare;
    EXPECT_EQ (noteLabel (&bare.getSkin(), "fonts/none.stf")->getFont().getTypefaceName(), defaultName);
}

TEST (KELMultiLineLabelComponent, clickingNeitherMovesACaretNorEditsTheText)
{
    WidgetTestHost host;
    const auto label = noteLabel (nullptr);
    host.addAndMakeVisible (*label);
    // Position 5 lies inside the text, so a caret sent to either end would be noticed.
    label->setCaretPosition (5);

    host.clickOn (*label);
    host.clickOn (*label, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_EQ (label->getCaretPosition(), 5);
    EXPECT_TRUE (label->getHighlightedRegion().isEmpty());
    // dismissAllActiveMenus returns true if it closed a menu, so false shows that the right click
    // opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // The keys are handed straight to the label, so the check does not depend on keyboard focus.
    label->keyPressed (juce::KeyPress ('x', {}, 'x'));
    label->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (label->getText(), note);
}

//==============================================================================
TEST (KELMultiLineLabelComponent, savesAPictureOfItsLooksForReview)
{
    const auto label = noteLabel (nullptr);
    ScreenshotSheet sheet;
    sheet.add ("read-only note", paintedImageOf (*label));
    EXPECT_TRUE (sheet.save ("KELMultiLineLabelComponent.png").existsAsFile());
}
