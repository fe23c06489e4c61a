/*
 * Checks what NorvaneBotLookAndFeel reads from a skin when it is constructed: colours, fonts,
 * title bar values and button images. The two helper structs each prepare a SkinManager, one with
 * the utility's archive as it is and one with that archive plus component sections written by the
 * test. A test builds the look-and-feel on that manager and compares its fields, its JUCE colour
 * ids and the buttons it creates and places. The remaining tests cover construction without a skin
 * and the colour arithmetic for inactive windows. No window is put on the desktop.
 */
#include "utility/NorvaneBotLookAndFeel.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"

#include <gtest/gtest.h>

namespace
{
    // Loads the archive in the constructor and keeps the outcome in a flag, because a GoogleTest
    // ASSERT cannot be used in a constructor. The test asserts the flag before it trusts any
    // value.
    struct UtilitySkin
    {
        UtilitySkin()
        {
            const auto archive = EmbeddedSkins::getUtilitySkinArchive();
            loaded = skin.loadSkinArchive (archive.data, archive.size).wasOk();
        }

        SkinManager skin;
        bool loaded = false;
    };

    /** A skin of the utility's resources with a component file of the test's own. */
    struct OwnComponents
    {
        explicit OwnComponents (const juce::String& sections)
        {
            // The archive goes in first and the test's own header second, so that the
            // look-and-feel finds the test's sections while images and fonts can still come from
            // the archive.
            const auto archive = EmbeddedSkins::getUtilitySkinArchive();
            skin.loadSkinArchive (archive.data, archive.size);
            const juce::String text = "<SKIN skinEngineVersion=\"2.0\" skin=\"resources.zip\">" + sections + "</SKIN>";
            // getNumBytesAsUTF8 leaves out the terminating zero, so the block holds the XML text
            // alone.
            const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
            headerAccepted = skin.checkSkinHeader (&block).wasOk();
        }

        SkinManager skin;
        bool headerAccepted = false;
    };
} // namespace

TEST (NorvaneBotLookAndFeel, takesTheUtilitySkinsMenuColoursFontsAndTitleBar)
{
    UtilitySkin utility;
    ASSERT_TRUE (utility.loaded);
    NorvaneBotLookAndFeel lf (&utility.skin);

    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (lf.popupMenuBorderColour, juce::Colour (0xFF111111));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xFF060606));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::headerTextColourId), juce::Colour (0xFF006010));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xDD111111));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xFFDCDCDC));
    // Asks through the virtual method that JUCE itself calls for menus, not through the field
    // behind it.
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 17.0f);

    // No menu bar or alert sections: their defaults stay.
    EXPECT_EQ (lf.menuBarTextColour, juce::Colour (0xFF909090));
    EXPECT_EQ (lf.menuBarTextColourSelected, juce::Colour (0xFFFFCC00));
    EXPECT_EQ (lf.alertWindowFont.getHeight(), juce::Font().getHeight());

    EXPECT_EQ (lf.titleGradientTop, juce::Colour (0xFF0F0F0F));
    EXPECT_EQ (lf.titleGradientBottom, juce::Colour (0xFF252525));
    EXPECT_EQ (lf.titleIconY, 4);
    EXPECT_FLOAT_EQ (lf.titleFont.getHeight(), 18.0f);
    EXPECT_EQ (lf.titleTextColourActive, juce::Colour (0xFF868686));
    EXPECT_EQ (lf.titleTextColourInactive, juce::Colour (0xFFA0A0A0));

    EXPECT_EQ (lf.closeButtonImages.name, "Close");
    EXPECT_EQ (lf.minimiseButtonImages.name, "Minimize");

    // Close 25 and minimise 52 pixels left of the title bar's right edge, 6 from the top; maximise has no images.
    std::unique_ptr<juce::Button> close (lf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> minimise (lf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    std::unique_ptr<juce::Button> maximise (lf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    EXPECT_EQ (close->getName(), "Close");

    // Made without buttons and not added to the desktop; it is here because the positioning call
    // takes a window.
    juce::DocumentWindow window ("NORVANE-BOT", juce::Colours::black, 0, false);
    // The title bar is given as x 0, y 0, 500 wide and 26 high, with the buttons on the right.
    // Close therefore lands at 500 - 25 = 475 and minimise at 500 - 52 = 448.
    lf.positionDocumentWindowButtons (window, 0, 0, 500, 26, minimise.get(), maximise.get(), close.get(), false);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (475, 6, 18, 18));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (448, 6, 18, 18));
    // A button without images gets no size and no offset, so it sits empty at the right edge, x
    // 500.
    EXPECT_EQ (maximise->getBounds(), juce::Rectangle<int> (500, 0, 0, 0));
}

TEST (NorvaneBotLookAndFeel, readsEverySectionAttributeByItsRules)
{
    // Each section probes one rule: a lower-case section name with a duplicate after it, a menu
    // bar section with some attributes left out, and two widgets of the same name. The values
    // differ between the duplicates, so the result shows which one was taken.
    OwnComponents own ("<popupmenuskin menuBackgroundColor=\"black\" menuBorderColor=\"0xFFBABDBD\"/>"
                       "<PopupMenuSkin menuBackgroundColor=\"ff00ff00\"/>"
                       "<MenuBarSkin topLevelTextColor=\"ff010203\" font=\"Fonts/Roboto_SemiCondensed-Bold.ttf\"/>"
                       "<TitlebarSkin><Widget name=\"closeButton\" positionX=\"-10\" upImage=\"btn-window-close.png\"/>"
                       "<Widget name=\"closeButton\" toolTip=\"Later\" positionX=\"-40\" positionY=\"3\" upImage=\"btn-window-min.png\"/>"
                       "<Widget name=\"other\" positionX=\"5\"/></TitlebarSkin>");
    ASSERT_TRUE (own.headerAccepted);
    NorvaneBotLookAndFeel lf (&own.skin);

    // The first section of a name, found without regard to case; a colour name reads by its hexadecimal letters.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0x00000BAC));
    // The "0x" in front changes nothing: the leading zero adds no value and the x is not a digit.
    EXPECT_EQ (lf.popupMenuBorderColour, juce::Colour (0xFFBABDBD));
    // A present section without its colour sets it transparent; without its size the font is 0.1 high.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), juce::Colour (0x00000000));
    EXPECT_NEAR (lf.popupMenuFont.getHeight(), 0.1f, 0.001f);
    EXPECT_EQ (lf.menuBarTextColour, juce::Colour (0xFF010203));
    EXPECT_EQ (lf.menuBarTextColourSelected, juce::Colour (0x00000000));
    EXPECT_NEAR (lf.menuBarFont.getHeight(), 0.1f, 0.001f);

    // Two close buttons: the later wins; a missing over image gives the skin's placeholder.
    EXPECT_EQ (lf.closeButtonImages.name, "Later");
    // Position and name both come from the second widget, so nothing of the first one's -10
    // remains.
    EXPECT_EQ (lf.closeButtonImages.positionX, -40);
    EXPECT_EQ (lf.closeButtonImages.positionY, 3);
    EXPECT_TRUE (lf.closeButtonImages.overImage.getImage().isValid());
    EXPECT_EQ (lf.minimiseButtonImages.name, "");
}

TEST (NorvaneBotLookAndFeel, withoutASkinEverythingKeepsItsDefault)
{
    // A null skin is a valid argument: fields keep the values they are initialised with, some
    // transparent and some, like the selected menu bar text, a real colour.
    NorvaneBotLookAndFeel lf (nullptr);
    EXPECT_EQ (lf.popupMenuBorderColour, juce::Colour (0x00000000));
    EXPECT_EQ (lf.titleGradientTop, juce::Colour (0x00000000));
    EXPECT_EQ (lf.menuBarTextColourSelected, juce::Colour (0xFFFFCC00));

    std::unique_ptr<juce::Button> close (lf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    juce::DocumentWindow window ("x", juce::Colours::black, 0, false);
    // Null is passed for the two buttons this window does not have, so the positioning must skip
    // them and still place close.
    lf.positionDocumentWindowButtons (window, 0, 0, 300, 26, nullptr, nullptr, close.get(), false);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (300, 0, 0, 0));
}

TEST (NorvaneBotLookAndFeel, inactiveTitleColoursAreLightenedChannelByChannel)
{
    // A channel gains less the brighter it is: red 15 becomes 46 (31 more), green 37 becomes 65
    // (28 more) and blue 0 becomes 33.
    EXPECT_EQ (NorvaneBotLookAndFeel::lightenForInactive (juce::Colour (0xFF0F2500)), juce::Colour (0xFF2E4121));
    // A full channel has nothing left to gain, so white stays white, and the alpha of 0x80 is
    // carried over unchanged.
    EXPECT_EQ (NorvaneBotLookAndFeel::lightenForInactive (juce::Colour (0x80FFFFFF)), juce::Colour (0x80FFFFFF));
}
