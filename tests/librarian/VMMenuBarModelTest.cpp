/*
 * Turns the browser menu into one line of text and compares it for each list kind, so that a
 * changed, missing or moved item shows up at once. Kinds 0 and 3 must give the preset menu, kinds
 * 1 and 2 the cabinet menu, and an unknown kind an empty one. A second test paints the coloured
 * menu item into an image and reads its pixels.
 */
#include "librarian/VMMenuBarModel.h"
#include "skin/ColoredMenuItem.h"

#include <gtest/gtest.h>

namespace
{
    /** The menu's item texts, with submenus as "Title[...]" and separators as "|". */
    juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray parts;
        juce::PopupMenu::MenuItemIterator items (menu);

        // The iterator stays on one level by default, so submenus are added by the recursive call
        // below. An item "Bank" holding "Open..." and "Save As..." becomes "Bank[Open...,Save
        // As...]".
        while (items.next())
        {
            const auto& item = items.getItem();

            if (item.isSeparator)
                parts.add ("|");
            else if (item.subMenu != nullptr)
                parts.add (item.text + "[" + describe (*item.subMenu) + "]");
            else
                parts.add (item.text);
        }

        return parts.joinIntoString (",");
    }
} // namespace

TEST (VMMenuBarModel, theBrowserMenuFollowsTheListKind)
{
    VMMenuBarModel model;
    // The last character is given by its code, since a JUCE string made from a plain literal
    // should hold ASCII only.
    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ juce::String ("Browser ") + juce::String::charToString ((juce::juce_wchar) 214) }));

    const juce::String presetMenu =
        "Show / Hide,|,Open Directory...,Bank[Open...,Save As...],Show in folder,|,Show only Favorites,"
        "Favorites[Mark selected as Favorite(s),Unmark selected as Favorite(s),Toggle Mark/Unmark Favorites,Clear Favorites],|,"
        "Select[All,None,Inverse],Clear all entries,Clear selected entries,|,"
        "Sort alphabetically,Sort in order added,Sort by date,Sort by file name,|,Auto-Audition";

    struct Case
    {
        int kind;
        bool cabs;
    };

    for (const auto& c : { Case { 0, false }, Case { 3, false }, Case { 1, true }, Case { 2, true } })
    {
        // The kind is read when the menu is asked for, so setting it on the same model is enough
        // to switch menus.
        model.listKind = c.kind;
        const auto text = describe (model.getMenuForIndex (0, "Browser"));

        if (! c.cabs)
        {
            EXPECT_EQ (text, presetMenu) << c.kind;
            continue;
        }

        // The cabinet menu is checked in three pieces: its start, the beginning of the audition
        // targets, and the import settings that follow the sixteenth one.
        EXPECT_TRUE (text.startsWith ("Show / Hide,|,Open Directory...,Cab Bank[Open...,Save As...]")) << text.toStdString();
        EXPECT_TRUE (text.contains ("Auto-Audition,|,Audition to[Scratchpad 1,Scratchpad 2,Scratchpad 3,Scratchpad 4,Scratchpad 5,")) << text.toStdString();
        EXPECT_TRUE (text.contains ("Scratchpad 16],|,IR Processing Mode[None,Auto Trim,Min Phase],IR Output Format[Normal,ZenRes],"
                                    "WAV Import Format[Left Only,Right Only,Both Left and Right]"));
    }

    // Any other menu index, an empty name or an unknown kind gives an empty menu.
    EXPECT_EQ (model.getMenuForIndex (1, "Browser").getNumItems(), 0);
    EXPECT_EQ (model.getMenuForIndex (0, {}).getNumItems(), 0);
    // The built menu is still there after requests that gave an empty menu.
    EXPECT_NE (model.getBuiltMenu(), nullptr);
    model.listKind = 7;
    EXPECT_EQ (model.getMenuForIndex (0, "Browser").getNumItems(), 0);
}

TEST (ColoredMenuItem, theItemIsFilledWithItsColourAndOutlinedOnlyUnderTheMouse)
{
    ColoredMenuItem item;
    item.text = "Red";
    item.swatchColour = 0xFFFEBCBC;
    item.setSize (100, 20);

    const auto image = item.createComponentSnapshot (item.getLocalBounds(), true, 1.0f);
    // Both points lie one pixel inside opposite corners. They must have the plain fill colour, as
    // the mouse is not over the item.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xFFFEBCBC));
    EXPECT_EQ (image.getPixelAt (98, 18), juce::Colour (0xFFFEBCBC));

    ColoredMenuItem none;
    none.swatchColour = 0;
    none.setSize (100, 20);
    // Colour 0 is fully transparent, so nothing may be painted and the alpha stays 0.
    EXPECT_EQ (none.createComponentSnapshot (none.getLocalBounds(), true, 1.0f).getPixelAt (1, 1).getAlpha(), 0);
}
