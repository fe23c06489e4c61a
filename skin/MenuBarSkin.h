#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The style of one menu bar, from a "MenuBarSkin" or "VM-MenuBarSkin" section: the font and the
    three colours the look-and-feel draws the bar's items with, and the bar's place in the window
    that owns it (which that window, not the look-and-feel, applies).

    A plain value. Message thread.
*/
struct MenuBarSkin
{
    juce::Font font;                              ///< "font"; drawn at fontSize
    float fontSize = 0.0f;                        ///< "fontSize"
    juce::Colour topLevelTextColorSelected{ 0u }; ///< "topLevelTextColorSelected": an item under the mouse or with its menu open
    juce::Colour topLevelTextColor{ 0u };         ///< "topLevelTextColor"
    juce::Colour itemHighlightedColor{ 0u };      ///< "itemHighlightedColor": fills an item under the mouse or with its menu open
    int32_t positionX = 0;                        ///< "positionX"
    int32_t positionY = 0;                        ///< "positionY"
    int32_t width = 0;                            ///< "width"
    int32_t height = 0;                           ///< "height"
};

/**
    Marks a menu-bar model whose bars the editor's look-and-feel draws in the "VM-MenuBarSkin"
    style instead of the "MenuBarSkin" one: the librarian window's VMMenuBarModel derives from it
    as well as from juce::MenuBarModel. The look-and-feel finds it with a run-time type test, so
    the skin engine need not know the librarian's classes.
*/
class VMMenuBarSkinUser
{
public:
    virtual ~VMMenuBarSkinUser() = default;
};
