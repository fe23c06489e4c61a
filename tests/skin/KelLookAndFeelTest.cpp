/*
 * Loads skins into the look-and-feel and compares the colours, fonts, numbers and pictures it
 * takes from them with expected values, without drawing anything. The skins come from two places:
 * the embedded editor skin, which covers the full set of styles, and a small test archive whose
 * component tree is replaced by XML written in the test, which covers missing, repeated and
 * malformed entries. In both cases the button builder is set first and loadSkin() then copies the
 * values into fields and JUCE colour ids. Further tests cover the two text parsers, the values
 * that hold before a skin is loaded, and what the choice of builder means for the owned buttons.
 */
#include <gtest/gtest.h>

#include "skin/EmbeddedSkins.h"
#include "skin/KelLookAndFeel.h"
#include "skin/KelSkinElementReader.h"
#include "skin/PlainImageButtonBuilder.h"
#include "skin/SkinManager.h"
#include "skin/TestSkinArchive.h"
#include "widgets/buttons/ImageButtonBuilder.h"

namespace
{
    // Some skin colours are stored under JUCE's own colour ids and come back through findColour().
    // Others are public fields, which the tests read directly.
    juce::uint32 argbOf (const KelLookAndFeel& lookAndFeel, int colourId)
    {
        return lookAndFeel.findColour (colourId).getARGB();
    }

    /** Puts a component tree written in the test into the small test skin, keeping its images and fonts. */
    void useComponentTree (SkinManager& skin, const char* xml)
    {
        // The block takes the bytes without the terminating zero.
        const juce::MemoryBlock block (xml, std::strlen (xml));
        const auto result = skin.checkSkinHeader (&block);
        // A fatal assertion leaves just this helper: the caller goes on, with the failure
        // recorded.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    /** Wraps a section in a valid skin root. */
    juce::String skinWith (const juce::String& sections)
    {
        return "<SKIN skinEngineVersion=\"2.0\" skin=\"resources.zip\">" + sections + "</SKIN>";
    }

    struct LoadedFromText
    {
        explicit LoadedFromText (const juce::String& sections, bool withMissingFont = false)
            : archive (withMissingFont)
        {
            // Kept in a variable because toRawUTF8() points into the String, which must outlive
            // the call that reads the text.
            const auto xml = skinWith (sections);
            useComponentTree (archive.getSkin(), xml.toRawUTF8());
            lookAndFeel.setImageButtonBuilder (buildPlainImageButton);
            lookAndFeel.loadSkin (&archive.getSkin());
        }

        // The look-and-feel keeps a pointer to the archive's skin, so the archive is declared
        // first and destroyed last.
        TestSkinArchive archive;
        KelLookAndFeel lookAndFeel;
    };

    // A constructor cannot use googletest's fatal assertions, so the outcome of loading is kept in
    // a flag that each test asserts before it looks at any style.
    struct EditorSkin
    {
        EditorSkin()
        {
            const auto bytes = EmbeddedSkins::getEditorSkinArchive();
            loaded = skin.loadSkinArchive (bytes.data, bytes.size).wasOk();
            lookAndFeel.setImageButtonBuilder (buildPlainImageButton);
            lookAndFeel.loadSkin (&skin);
        }

        bool loaded = false;
        SkinManager skin;
        KelLookAndFeel lookAndFeel;
    };

    // Images are looked up by the hash of their path, and the picture that stands for missing ones
    // has a path of its own. Comparing juce::Image objects asks whether they share the same pixel
    // data, so equality with this one means that the skin handed out its placeholder.
    juce::Image placeholderOf (const SkinManager& skin)
    {
        return skin.getImage (juce::String (SkinManager::missingImagePath).hashCode64());
    }
} // namespace

//==============================================================================
TEST (KelLookAndFeel, hexadecimalColoursAreReadDigitByDigitWithoutNames)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    // The results are those of shifting each hexadecimal digit in from the right, four bits at a
    // time. In white the letters w, h, i and t are skipped and e gives 0x0E; FF0000 fills just 24
    // bits, so the colour is fully transparent; and the ninth digit of 123456789 pushes the 1 out
    // at the top.
    const Case cases[] = {
        { "0xFFBABDBD", 0xFFBABDBD }, // the prefix's 0 and x: a leading zero and a skipped character
        { "FFBABDBD", 0xFFBABDBD },
        { "ffbabdbd", 0xFFBABDBD },
        { "", 0x00000000 },            // transparent
        { "white", 0x0000000E },       // only the e is a digit
        { "kelYellow", 0x000000EE },   // names mean nothing here
        { "#FF0000", 0x00FF0000 },     // six digits: alpha 0
        { "FF 88-88:88", 0xFF888888 }, // separators are skipped
        { "123456789", 0x23456789 },   // only the last eight digits count
        { "DD111111", 0xDD111111 },
    };

    for (const auto& c : cases)
    {
        // Names the table entry in the message when a check fails, since all entries share the
        // same line.
        SCOPED_TRACE (c.text);
        EXPECT_EQ (KelSkinElementReader::parseHexColour (c.text).getARGB(), c.argb);
    }
}

TEST (KelLookAndFeel, popupMenuShortcutTextShowsOnlyTheKeyAfterTheMarker)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };

    // What follows the marker loses its last character, the closing quote. In the entry with two
    // markers, A' shortcut: 'B' remains after the first one, and dropping the final quote leaves
    // A' shortcut: 'B. With nothing after the marker the result is empty.
    const Case cases[] = {
        { "shortcut: 'Ctrl+S'", "Ctrl+S" },
        { "Ctrl+S", "Ctrl+S" },                               // no marker: as it is
        { "shortcut: '", "" },                                // marker at the very end
        { "Save shortcut: 'F2'", "F2" },                      // text before the marker goes too
        { "shortcut: 'A' shortcut: 'B'", "A' shortcut: 'B" }, // the first marker counts
        { "Shortcut: 'X'", "Shortcut: 'X'" },                 // case-sensitive
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (KelLookAndFeel::shortcutTextToShow (c.text), juce::String (c.shown));
    }
}

TEST (KelLookAndFeel, constructionValuesHoldWithoutASkin)
{
    KelLookAndFeel lookAndFeel;
    // A null skin is accepted and changes nothing, so the checks below see the values from
    // construction. Sections that a skin leaves out keep these same values, which later tests rely
    // on.
    lookAndFeel.loadSkin (nullptr);

    EXPECT_FALSE (lookAndFeel.connected);
    EXPECT_FALSE (lookAndFeel.busy);
    EXPECT_EQ (lookAndFeel.menuBarSkin.topLevelTextColorSelected.getARGB(), 0xFFFFCC00u);
    EXPECT_EQ (lookAndFeel.menuBarSkin.topLevelTextColor.getARGB(), 0xFF909090u);
    EXPECT_EQ (lookAndFeel.vmMenuBarSkin.topLevelTextColorSelected.getARGB(), 0xFFFFCC00u);
    EXPECT_EQ (lookAndFeel.vmMenuBarSkin.topLevelTextColor.getARGB(), 0xFF000000u);
    EXPECT_EQ (lookAndFeel.titleBarHeight, 26);
    EXPECT_EQ (lookAndFeel.titleGradientTop.getARGB(), 0u);
    EXPECT_FALSE (lookAndFeel.dialogSkin.isLoaded);
    EXPECT_EQ (lookAndFeel.pauseButton, nullptr);
}

//==============================================================================
TEST (KelLookAndFeel, theEditorSkinGivesItsStyles)
{
    // The expected numbers below are the contents of the embedded skin, so a change to that skin
    // has to be followed here.
    EditorSkin editor;
    ASSERT_TRUE (editor.loaded);
    const auto& lf = editor.lookAndFeel;

    // Popup menus.
    EXPECT_EQ (argbOf (lf, juce::PopupMenu::backgroundColourId), 0xFFE0E0E0u);
    EXPECT_EQ (lf.menuBorderColor.getARGB(), 0xFF111111u);
    EXPECT_EQ (argbOf (lf, juce::PopupMenu::textColourId), 0xFF060606u);
    EXPECT_EQ (argbOf (lf, juce::PopupMenu::highlightedBackgroundColourId), 0xDD111111u);
    EXPECT_EQ (argbOf (lf, juce::PopupMenu::highlightedTextColourId), 0xFFDCDCDCu);
    EXPECT_EQ (argbOf (lf, juce::PopupMenu::headerTextColourId), 0xFF909090u);
    EXPECT_EQ (lf.popupMenuFont.getTypefaceName(), "Ostra Sans");
    EXPECT_FLOAT_EQ (lf.popupMenuFont.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lf.popupMenuFontSize, 16.0f);

    // Menu bars.
    const auto& main = lf.menuBarSkin;
    EXPECT_EQ (juce::Rectangle<int> (main.positionX, main.positionY, main.width, main.height), juce::Rectangle<int> (290, 5, 400, 25));
    EXPECT_EQ (main.font.getTypefaceName(), "Ostra Sans");
    EXPECT_FLOAT_EQ (main.fontSize, 18.0f);
    EXPECT_EQ (main.topLevelTextColor.getARGB(), 0xFFA8A8A8u);
    EXPECT_EQ (main.topLevelTextColorSelected.getARGB(), 0xFFFFBC00u);
    EXPECT_EQ (main.itemHighlightedColor.getARGB(), 0xDD111111u);

    const auto& vm = lf.vmMenuBarSkin;
    EXPECT_EQ (juce::Rectangle<int> (vm.positionX, vm.positionY, vm.width, vm.height), juce::Rectangle<int> (40, 55, 100, 25));
    EXPECT_EQ (vm.font.getTypefaceName(), "Ostra Symbols");
    EXPECT_FLOAT_EQ (vm.fontSize, 16.0f);
    EXPECT_EQ (vm.topLevelTextColor.getARGB(), 0xFF000000u);
    EXPECT_EQ (vm.topLevelTextColorSelected.getARGB(), 0xFFF5F5F5u);
    EXPECT_EQ (vm.itemHighlightedColor.getARGB(), 0xFF7AA9F5u);

    // Alert windows.
    EXPECT_EQ (argbOf (lf, juce::AlertWindow::backgroundColourId), 0xFFACACACu);
    EXPECT_EQ (argbOf (lf, juce::AlertWindow::outlineColourId), 0xFF111111u);
    EXPECT_EQ (argbOf (lf, juce::AlertWindow::textColourId), 0xFF161616u);
    // Reached through the non-const object, because these JUCE overrides are not const member
    // functions.
    EXPECT_EQ (editor.lookAndFeel.getAlertWindowFont().getTypefaceName(), "Ostra Sans");
    EXPECT_FLOAT_EQ (editor.lookAndFeel.getAlertWindowFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (editor.lookAndFeel.getAlertWindowMessageFont().getHeight(), 15.0f);

    // Tooltips, scroll bars, table headers.
    EXPECT_EQ (argbOf (lf, juce::TooltipWindow::backgroundColourId), 0xFFBBBBBBu);
    EXPECT_EQ (argbOf (lf, juce::TooltipWindow::outlineColourId), 0x66909090u);
    EXPECT_EQ (argbOf (lf, juce::TooltipWindow::textColourId), 0xFF222222u);
    EXPECT_EQ (lf.tooltipFont.getTypefaceName(), "Ostra Text");
    EXPECT_FLOAT_EQ (lf.tooltipFont.getHeight(), 14.0f);
    // Fully transparent, so whatever lies behind the scroll bar shows through.
    EXPECT_EQ (argbOf (lf, juce::ScrollBar::backgroundColourId), 0u);
    EXPECT_EQ (argbOf (lf, juce::ScrollBar::thumbColourId), 0xFF616161u);
    EXPECT_EQ (argbOf (lf, juce::ScrollBar::trackColourId), 0xFFC1C1C1u);
    EXPECT_EQ (lf.tableHeaderFont.getTypefaceName(), "Ostra Text Bold");
    EXPECT_FLOAT_EQ (lf.tableHeaderFont.getHeight(), 14.0f);
    // The size is a field of its own and is not applied to the font: the font's height stays at 14
    // while 18 is kept beside it. Code that draws with this font has to set the height itself.
    EXPECT_FLOAT_EQ (lf.tableHeaderFontSize, 18.0f);
    EXPECT_EQ (lf.tableHeaderFontColor.getARGB(), 0xFF181818u);
    EXPECT_EQ (lf.tableHeaderGradientTop.getARGB(), 0xFFBABDBDu);
    EXPECT_EQ (lf.tableHeaderGradientBottom.getARGB(), 0xFF878889u);
    EXPECT_EQ (lf.columnDividerColor.getARGB(), 0xFFCCCCCCu);
    EXPECT_EQ (lf.columnDividerWidth, 1);

    // Generic dialogs.
    const auto& d = lf.dialogSkin;
    EXPECT_TRUE (d.isLoaded);
    EXPECT_EQ (d.backgroundColor.getARGB(), 0xFFACACACu);
    EXPECT_EQ (d.textFont.getTypefaceName(), "Ostra Sans");
    EXPECT_FLOAT_EQ (d.textFont.getHeight(), 14.0f);
    EXPECT_EQ (d.textFontColor.getARGB(), 0xFF161616u);
    EXPECT_EQ (d.yOffsetImage, 10);
    EXPECT_EQ (d.okButtonBounds, juce::Rectangle<int> (0, 0, 90, 30));
    EXPECT_EQ (d.okImageDown.getBounds(), d.okImageUp.getBounds());
    EXPECT_EQ (d.labelFont.getTypefaceName(), "Ostra Text");
    EXPECT_FLOAT_EQ (d.labelFont.getHeight(), 16.0f);
    EXPECT_EQ (d.labelFontColor.getARGB(), 0xFFE6E6E6u);
    EXPECT_EQ (d.labelFontColorOver.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (d.labelFontColorDown.getARGB(), 0xFFFFCC33u);
    EXPECT_EQ (d.labelFontColorActive.getARGB(), 0xFFFFCC33u);
    // Four numbers in the order x, y, width, height; a negative offset is allowed.
    EXPECT_EQ (d.labelTextRect, juce::Rectangle<int> (0, -2, 0, 0));
    // The number is a set of JUCE justification flags: 4 for horizontally centred plus 32 for
    // vertically centred.
    EXPECT_EQ (d.labelTextJustify, 36);

    // Every picture is the skin's own, not the placeholder.
    const auto placeholder = placeholderOf (editor.skin);

    for (const auto* image : { &d.iconQuestion, &d.iconWarning, &d.iconStop })
    {
        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (48, 48));
        EXPECT_NE (*image, placeholder);
    }

    for (const auto* image : { &d.iconQuestionSmall, &d.iconWarningSmall, &d.iconStopSmall })
        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (24, 24));

    EXPECT_NE (d.imageLogo, placeholder);
    // The bounds are not written in the skin but derived from the picture, starting at 0, 0.
    EXPECT_EQ (d.logoBounds, d.imageLogo.getBounds());
}

TEST (KelLookAndFeel, theEditorSkinGivesItsTitleBar)
{
    EditorSkin editor;
    ASSERT_TRUE (editor.loaded);
    auto& lf = editor.lookAndFeel;

    EXPECT_EQ (lf.titleGradientTop.getARGB(), 0xFF3B3B3Bu);
    EXPECT_EQ (lf.titleGradientBottom.getARGB(), 0xFF2A2A2Au);
    // Replaces the construction value of 26.
    EXPECT_EQ (lf.titleBarHeight, 28);

    struct Expected
    {
        const ImageSet* set;
        int positionX;
        const char* toolTip;
    };

    const auto placeholder = placeholderOf (editor.skin);

    // The positions are negative because they count from the bar's right end. They are stored as
    // read, and the width of a real window is added when its buttons are placed.
    for (const auto& e : { Expected{ &lf.closeButtonImages, -25, "close" },
                           Expected{ &lf.maximizeButtonImages, -52, "Maximize" },
                           Expected{ &lf.minimizeButtonImages, -79, "Minimize" } })
    {
        SCOPED_TRACE (e.toolTip);
        EXPECT_EQ (e.set->positionX, e.positionX);
        EXPECT_EQ (e.set->positionY, 6);
        EXPECT_EQ (e.set->toolTip, e.toolTip);

        // Not being the placeholder shows that the skin's path for each of the three states led to
        // a picture.
        for (const auto* drawable : { &e.set->upImage, &e.set->overImage, &e.set->downImage })
            EXPECT_NE (drawable->getImage(), placeholder);
    }

    // Only the maximise button has a look of its own while toggled on: the restore symbol.
    EXPECT_NE (lf.maximizeButtonImages.upImageOn.getImage(), placeholder);
    EXPECT_NE (lf.maximizeButtonImages.upImageOn.getImage(), lf.maximizeButtonImages.upImage.getImage());

    ASSERT_NE (lf.pauseButton, nullptr);
    // This position counts from the left and is known while loading, so it is set on the button
    // itself.
    EXPECT_EQ (lf.pauseButton->getPosition(), juce::Point<int> (8, 6));
    // DrawableButton fills its background with this colour while toggled on; a transparent one
    // keeps the title bar visible behind the picture.
    EXPECT_EQ (lf.pauseButton->findColour (juce::DrawableButton::backgroundOnColourId).getARGB(), 0u);
    EXPECT_FALSE (lf.pauseButton->getClickingTogglesState());
    EXPECT_FALSE (lf.pauseButton->getWantsKeyboardFocus());

    ASSERT_NE (lf.netbookButton, nullptr);
    // Kept beside the button and not applied to it, because it counts from the right end and the
    // width of the window is not known while loading.
    EXPECT_EQ (lf.netbookButtonX, -106);
    EXPECT_FALSE (lf.netbookButton->getWantsKeyboardFocus());

    // The editor skin has neither a connection icon nor a settings button.
    EXPECT_EQ (lf.settingsButton, nullptr);
    EXPECT_FALSE (lf.iconConnected.isValid());
    EXPECT_FALSE (lf.iconDisconnected.isValid());
}

//==============================================================================
TEST (KelLookAndFeel, aMissingSectionKeepsItsFieldsAndAMissingColourBecomesTransparent)
{
    {
        // The skin names one empty section, so the menu bar, title bar and dialog fields must keep
        // their construction values. The dialog icon is still a null image and not the
        // placeholder, which is given out only when its section is read.
        LoadedFromText loaded ("<PopupMenuSkin/>");
        EXPECT_EQ (loaded.lookAndFeel.menuBarSkin.topLevelTextColor.getARGB(), 0xFF909090u);
        EXPECT_EQ (loaded.lookAndFeel.titleBarHeight, 26);
        EXPECT_FALSE (loaded.lookAndFeel.dialogSkin.isLoaded);
        EXPECT_EQ (loaded.lookAndFeel.dialogSkin.iconStop, juce::Image());
    }

    {
        // Here the sections exist but lack most attributes, and a missing one is read as zero:
        // colours turn transparent and the title bar's height becomes 0 instead of staying at 26.
        // 7px gives 7, since reading stops after the leading digits.
        LoadedFromText loaded ("<MenuBarSkin fontSize=\"11\" positionX=\"7px\"/><TitlebarSkin/>");
        EXPECT_EQ (loaded.lookAndFeel.menuBarSkin.topLevelTextColor.getARGB(), 0u);
        EXPECT_EQ (loaded.lookAndFeel.menuBarSkin.topLevelTextColorSelected.getARGB(), 0u);
        EXPECT_EQ (loaded.lookAndFeel.menuBarSkin.positionX, 7);
        EXPECT_EQ (loaded.lookAndFeel.titleBarHeight, 0);

        // The librarian's record had no section and keeps its construction colours.
        EXPECT_EQ (loaded.lookAndFeel.vmMenuBarSkin.topLevelTextColor.getARGB(), 0xFF000000u);
    }
}

TEST (KelLookAndFeel, headerTextColourWinsOverFontHeaderColor)
{
    // The old attribute on its own leaves the header colour transparent, so it is not even used as
    // a fallback.
    LoadedFromText onlyOld ("<PopupMenuSkin fontHeaderColor=\"FF909090\"/>");
    EXPECT_EQ (argbOf (onlyOld.lookAndFeel, juce::PopupMenu::headerTextColourId), 0u);

    LoadedFromText both ("<PopupMenuSkin headerTextColour=\"FF123456\" fontHeaderColor=\"FF909090\"/>");
    EXPECT_EQ (argbOf (both.lookAndFeel, juce::PopupMenu::headerTextColourId), 0xFF123456u);
}

TEST (KelLookAndFeel, aFontTheSkinLacksKeepsThePreviousFaceButTakesTheSize)
{
    // The archive has the first font but not the second, so the two attributes show a hit and a
    // miss side by side.
    LoadedFromText loaded ("<AlertWindowSkin font=\"fonts/test.stf\" fontSize=\"12\" msgFont=\"nothing.stf\" msgFontSize=\"15\"/>");
    // The face of a plain juce::Font, which the message font has from construction and must keep
    // when its file is not found.
    const auto defaultFace = juce::Font().getTypefaceName();

    EXPECT_EQ (loaded.lookAndFeel.alertWindowFont.getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (loaded.lookAndFeel.alertWindowFont.getHeight(), 12.0f);
    EXPECT_EQ (loaded.lookAndFeel.alertMessageFont.getTypefaceName(), defaultFace);
    EXPECT_FLOAT_EQ (loaded.lookAndFeel.alertMessageFont.getHeight(), 15.0f);

    // A skin with a stand-in font gives it for every name it lacks.
    LoadedFromText withStandIn ("<AlertWindowSkin msgFont=\"nothing.stf\" msgFontSize=\"15\"/>", true);
    EXPECT_EQ (withStandIn.lookAndFeel.alertMessageFont.getTypefaceName(), "MissingFace");
}

TEST (KelLookAndFeel, genericDialogReadsItsOkButtonAndNumbersOnly)
{
    // Holds a widget with another name, which must be ignored, and two okButton widgets. The
    // second replaces the first completely: its unreadable justification gives 0 and does not
    // leave the earlier 36 in place.
    LoadedFromText loaded ("<GenericDialog imageLogo=\"img/dot.png\" textFontSize=\"14\" yOffsetImage=\"-3\">"
                           "  <Widget name=\"cancelButton\" labelTextJustify=\"9\"/>"
                           "  <Widget name=\"okButton\" imageUp=\"img/dot.png\" labelTextJustify=\"36\"/>"
                           "  <Widget name=\"okButton\" imageUp=\"img/dot.png\" labelTextJustify=\"centred\""
                           "          labelTextRect=\"1,2,3,4\" labelFontColor=\"white\"/>"
                           "</GenericDialog>");
    const auto& d = loaded.lookAndFeel.dialogSkin;

    EXPECT_TRUE (d.isLoaded);
    // img/dot.png is 4 by 3 pixels, and the bounds of both logo and button follow from the
    // picture's size.
    EXPECT_EQ (d.logoBounds, juce::Rectangle<int> (0, 0, 4, 3));
    EXPECT_EQ (d.okButtonBounds, juce::Rectangle<int> (0, 0, 4, 3));
    EXPECT_EQ (d.yOffsetImage, -3);
    EXPECT_FLOAT_EQ (d.textFont.getHeight(), 14.0f);

    // The second okButton wins; a justification name is not a number.
    EXPECT_EQ (d.labelTextJustify, 0);
    EXPECT_EQ (d.labelTextRect, juce::Rectangle<int> (1, 2, 3, 4));
    // Read by the same digit rule as in the table above: only the e of white counts.
    EXPECT_EQ (d.labelFontColor.getARGB(), 0xEu);

    // Images the section does not name are the skin's placeholder.
    EXPECT_EQ (d.iconStop, placeholderOf (loaded.archive.getSkin()));
    EXPECT_EQ (d.okImageDown, placeholderOf (loaded.archive.getSkin()));
}

TEST (KelLookAndFeel, titleBarWidgetsFillTheirFieldsAndALaterWidgetOverwrites)
{
    // The two closeButton widgets differ in every value but the picture, so each check below shows
    // which one was kept. The widget with the unknown name must have no effect.
    LoadedFromText loaded ("<TitlebarSkin gradientTop=\"0xFF102030\" height=\"30\">"
                           "  <Widget name=\"closeButton\" positionX=\"-10\" positionY=\"1\" toolTip=\"first\" upImage=\"img/dot.png\"/>"
                           "  <Widget name=\"closeButton\" positionX=\"-25\" positionY=\"6\" toolTip=\"close\" upImage=\"img/dot.png\"/>"
                           "  <Widget name=\"connectedIcon\" iconConnected=\"img/dot.png\" positionX=\"5\" positionY=\"4\""
                           "          font=\"fonts/test.stf\" fontColor=\"FF00FF00\" fontSize=\"13.5\"/>"
                           "  <Widget name=\"netbookButton\" positionX=\"-106\" positionY=\"6\" upImage=\"img/dot.png\"/>"
                           "  <Widget name=\"somethingElse\" positionX=\"99\"/>"
                           "</TitlebarSkin>");
    const auto& lf = loaded.lookAndFeel;
    const auto placeholder = placeholderOf (loaded.archive.getSkin());

    EXPECT_EQ (lf.titleGradientTop.getARGB(), 0xFF102030u);
    EXPECT_EQ (lf.titleGradientBottom.getARGB(), 0u);
    EXPECT_EQ (lf.titleBarHeight, 30);

    EXPECT_EQ (lf.closeButtonImages.positionX, -25);
    EXPECT_EQ (lf.closeButtonImages.positionY, 6);
    EXPECT_EQ (lf.closeButtonImages.toolTip, "close");
    EXPECT_EQ (lf.closeButtonImages.upImage.getImage().getBounds(), juce::Rectangle<int> (4, 3));
    EXPECT_EQ (lf.closeButtonImages.overImage.getImage(), placeholder); // named nowhere

    EXPECT_EQ (lf.iconConnected.getBounds(), juce::Rectangle<int> (4, 3));
    // The connectedIcon widget names just one of its two pictures, so the other becomes the
    // placeholder. Without the widget both would stay invalid, as with the editor skin.
    EXPECT_EQ (lf.iconDisconnected, placeholder);
    EXPECT_EQ (lf.connectedIconX, 5);
    EXPECT_EQ (lf.connectedIconY, 4);
    EXPECT_EQ (lf.titleFont.getTypefaceName(), "SkinTestFace");
    EXPECT_EQ (lf.titleFontColor.getARGB(), 0xFF00FF00u);
    // The fraction is kept: font sizes are read as floating point, unlike positions.
    EXPECT_FLOAT_EQ (lf.titleFontSize, 13.5f);

    EXPECT_EQ (lf.netbookButtonX, -106);
    // The section has no widget for either of these buttons, so they are not made even though a
    // builder is set.
    EXPECT_EQ (lf.pauseButton, nullptr);
    EXPECT_EQ (lf.settingsButton, nullptr);
}

TEST (KelLookAndFeel, aSkinThatFailedItsHeaderCheckChangesNothing)
{
    TestSkinArchive archive;
    // The root asks for engine version 3.0, while the accepted skins here have 2.0. The sections
    // inside carry values that would be noticed: a height of 40, and a menu bar whose missing
    // colours would turn transparent.
    const char* badHeader = "<SKIN skinEngineVersion=\"3.0\" skin=\"resources.zip\">"
                            "<TitlebarSkin height=\"40\"/><MenuBarSkin/></SKIN>";
    const juce::MemoryBlock block (badHeader, std::strlen (badHeader));
    EXPECT_TRUE (archive.getSkin().checkSkinHeader (&block).failed());

    KelLookAndFeel lookAndFeel;
    lookAndFeel.loadSkin (&archive.getSkin());

    EXPECT_EQ (lookAndFeel.titleBarHeight, 26);
    EXPECT_EQ (lookAndFeel.menuBarSkin.topLevelTextColor.getARGB(), 0xFF909090u);
    // The pointer is stored even though no style was taken, so the skin has to outlive the
    // look-and-feel in this case too.
    EXPECT_EQ (lookAndFeel.skin, &archive.getSkin());
}

TEST (KelLookAndFeel, withoutAButtonBuilderTheOwnedButtonsStayEmpty)
{
    TestSkinArchive archive;
    // The String made here is a temporary that lives until the end of the full statement, so the
    // pointer into it is valid during the call.
    useComponentTree (archive.getSkin(), skinWith ("<TitlebarSkin><Widget name=\"pauseButton\" upImage=\"img/dot.png\"/>"
                                                   "<Widget name=\"netbookButton\" positionX=\"-50\"/></TitlebarSkin>")
                                             .toRawUTF8());

    KelLookAndFeel lookAndFeel;
    // Null is a permitted builder and means that no button is made.
    lookAndFeel.setImageButtonBuilder (nullptr);
    lookAndFeel.loadSkin (&archive.getSkin());

    EXPECT_EQ (lookAndFeel.pauseButton, nullptr);
    EXPECT_EQ (lookAndFeel.netbookButton, nullptr);
    // The widget says -50, yet the field stays 0: the position is taken over only together with a
    // button that was really made.
    EXPECT_EQ (lookAndFeel.netbookButtonX, 0);
}

// The counterpart of the test above, with the same sections and a real builder. Both buttons now
// exist and the position of -50 arrives, even though the netbook widget names no picture.
TEST (KelLookAndFeel, theSkinnedImageButtonBuilderTheApplicationGivesItMakesTheOwnedButtons)
{
    TestSkinArchive archive;
    useComponentTree (archive.getSkin(), skinWith ("<TitlebarSkin><Widget name=\"pauseButton\" upImage=\"img/dot.png\"/>"
                                                   "<Widget name=\"netbookButton\" positionX=\"-50\"/></TitlebarSkin>")
                                             .toRawUTF8());

    KelLookAndFeel lookAndFeel;
    lookAndFeel.setImageButtonBuilder (titleBarButtonBuilder());
    lookAndFeel.loadSkin (&archive.getSkin());

    EXPECT_NE (lookAndFeel.pauseButton, nullptr);
    EXPECT_NE (lookAndFeel.netbookButton, nullptr);
    EXPECT_EQ (lookAndFeel.netbookButtonX, -50);
}

TEST (KelLookAndFeel, sectionTagsMatchExactly)
{
    // The misspelt tag comes first, so a search that ignored case would find it and give 3. The
    // exact one gives 2.
    LoadedFromText loaded ("<tablEHeaderSkin columnDividerWidth=\"3\"/><TableHeaderSkin columnDividerWidth=\"2\"/>");
    EXPECT_EQ (loaded.lookAndFeel.columnDividerWidth, 2);
}
