#pragma once

#include "core/MenuCommandRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

/**
    The operations that read the program's static menu tables (MenuCommandRecord rows): the menu
    bars, the context menus of pages and dialogs and the image buttons build their pop-up menus
    with buildPopupMenu(), and a command list can be gathered and described with
    collectCommandIds() and findMenuItem(). These read a table only up to its end-of-table row and
    never past the length its MenuCommandTable view carries, so a table that lacks its end row, or
    whose submenu rows do not pair up, still gives a menu and nothing is read out of bounds.

    Message thread only for the menus (the menu tables themselves are read-only data).
*/
namespace PopupMenuTables
{
    /** The deepest nesting of submenus that buildPopupMenu() builds (the program's tables use two). */
    inline constexpr size_t maxSubmenuDepth = 16;

    /**
        Appends the table's rows to menu: separator rows become separators, each submenu-start
        row opens a submenu titled with its name that its submenu-end row closes and adds,
        enabled, to the menu around it (an empty one too). Other rows become items whose
        result id is the row's command id: with a command manager, the manager's command item
        for that id under the row's name (enabled and ticked as the command's information
        says; commands the manager does not know are left out); without one, a plain item with
        the row's name and its enabled and ticked flags. Rows with command id 0 are left out,
        since a menu answers 0 for "nothing chosen".

        Reading stops at the end-of-table row, at a submenu-end row that has no submenu to
        close, or at the end of the table view. Submenus still open when reading stops are
        closed and added as though their end rows had followed. Submenus nest at most
        maxSubmenuDepth deep: the rows of a deeper one go into the submenu around it.

        Does nothing when menu is nullptr or the table is absent.
    */
    void buildPopupMenu (juce::PopupMenu* menu, MenuCommandTable table, juce::ApplicationCommandManager* commandManager);

    /**
        Appends to ids every command id of the table that ids does not hold yet (including ids
        it held before the call), in table order, up to the end-of-table row; the separator
        and submenu rows add nothing. Does nothing when ids is nullptr or the table is absent.
    */
    void collectCommandIds (MenuCommandTable table, juce::Array<juce::CommandID>* ids);

    /**
        Finds the first row before the end-of-table row whose command id is commandId (any id
        but the end-of-table id, marker ids included) and fills name, description and category
        from it. Returns false, leaving the strings as they were, when the table is absent or
        has no such row.
    */
    bool findMenuItem (MenuCommandTable table, int32_t commandId,
                       juce::String& name, juce::String& description, juce::String& category);

    /**
        The text of a row's field: its bytes up to the first zero byte (or the whole field when
        it has none), each byte taken as the character of that ISO 8859-1 code.
    */
    juce::String textOfField (const char* field, size_t fieldSize);
} // namespace PopupMenuTables
