#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

/**
    One item of a numbered list: the scrollable list's cells (KelScrollableListCtrl), the numbered
    picker and the librarian's lists are filled with these. It carries the number and name texts
    and how they are drawn, an optional icon, how the item may be dragged, dropped on and renamed,
    and a few values that the picker and the drop-downs carry along.

    A plain value: copies share the icon drawable, which nobody changes once it is in an item (an
    item that needs another icon gets a new one). Message thread.
*/
struct PickerItem
{
    /** A text the lists do not read (owners keep a file path or a key in it). */
    juce::String text;

    int32_t id = 0;
    juce::String numberText;
    juce::Justification numberJustification { juce::Justification::centredLeft };
    juce::String nameText;
    juce::Justification nameJustification { juce::Justification::centredLeft };

    bool bold = false;
    bool italic = false;

    /** The icon, drawn in the cell's icon column while showIcon is set. */
    bool showIcon = false;
    std::shared_ptr<const juce::Drawable> icon;
    int32_t iconColumnWidth = -1; ///< -1: the list's spacer
    int32_t iconSize = -1;        ///< -1: the drawable's own height

    /** How the item may be dragged; see ScrollableListCell's drag modes. */
    bool draggable = true;
    bool defaultMove = true;
    bool shiftCopy = true;
    bool commandInsert = true;

    /** A drop on the item shows a line above or below it where an insert would go. */
    bool insertionLine = false;

    bool hasItemBackground = false;
    juce::Colour itemBackground;
    bool hasNumberBackground = false;
    juce::Colour numberBackground;
    float numberCornerSize = 4.0f;
    bool hasNameBackground = false;
    juce::Colour nameBackground;
    float nameCornerSize = 4.0f;

    bool hasNumberColour = false;
    juce::Colour numberColour;
    bool hasNameColour = false;
    juce::Colour nameColour;

    /** The item's own rename restrictions replace the list's while hasRenameRestrictions is set. */
    bool hasRenameRestrictions = false;
    bool renamable = false;
    int32_t renameMaxLength = 0;
    juce::String renameAllowedCharacters;

    /** A colour the picker marks the item with, and its emphasis. */
    bool hasColour = false;
    juce::Colour colour;
    bool emphasis = false;

    //==============================================================================
    // What the drop-downs and the picker carry along.
    bool flag = false;
    bool extraFlag = false;
    int32_t extraValue = 0;

    /** Drawn in the text colour at alpha 0x99 (an empty cabinet slot that is not the current one). */
    bool dimmed = false;

    /** The colour the player gave the name (ARGB, 0: none); set by the picker while it marks colour groups. */
    uint32_t tagColour = 0;

    /** Whether the item shows anything: a number or a name. */
    bool hasContent() const noexcept { return numberText.isNotEmpty() || nameText.isNotEmpty(); }
};
