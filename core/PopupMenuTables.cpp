#include "core/PopupMenuTables.h"

#include <vector>

namespace
{
    juce::String nameOf (const MenuCommandRecord& record)
    {
        return PopupMenuTables::textOfField (record.name, MenuCommandRecord::nameSize);
    }

    void addItemFor (juce::PopupMenu& menu, const MenuCommandRecord& record, juce::ApplicationCommandManager* commandManager)
    {
        // The framework refuses id 0 for an item: it is the menu's answer for "nothing chosen".
        if (record.commandId == 0)
            return;

        if (commandManager != nullptr)
            menu.addCommandItem (commandManager, record.commandId, nameOf (record));
        else
            menu.addItem (record.commandId, nameOf (record), record.isEnabled(), record.isTicked());
    }
} // namespace

juce::String PopupMenuTables::textOfField (const char* field, size_t fieldSize)
{
    juce::String text;

    if (field == nullptr)
        return text;

    for (size_t i = 0; i < fieldSize && field[i] != 0; ++i)
        text += (juce::juce_wchar) (uint8_t) field[i];

    return text;
}

void PopupMenuTables::buildPopupMenu (juce::PopupMenu* menu, MenuCommandTable table, juce::ApplicationCommandManager* commandManager)
{
    if (menu == nullptr || ! table.isPresent())
        return;

    struct OpenSubmenu
    {
        juce::PopupMenu menu;
        juce::String title;
    };

    // The given menu is the bottom of the stack; open submenus sit above it. Menus nest by
    // owning their submenus, so a runaway nesting would make destroying the menu recurse that
    // deep: beyond maxSubmenuDepth a start row opens nothing, and its end row closes nothing.
    std::vector<OpenSubmenu> openSubmenus;
    size_t ignoredStarts = 0;

    const auto currentMenu = [&]() -> juce::PopupMenu&
    {
        return openSubmenus.empty() ? *menu : openSubmenus.back().menu;
    };

    // Returns false when there was no open submenu, that is when the given menu itself closes.
    const auto closeSubmenu = [&]
    {
        if (openSubmenus.empty())
            return false;

        auto closed = std::move (openSubmenus.back());
        openSubmenus.pop_back();

        // The framework disables a submenu item that has no items; an empty submenu of a
        // table is still shown enabled under its title.
        juce::PopupMenu::Item item (closed.title);
        item.subMenu = std::make_unique<juce::PopupMenu> (std::move (closed.menu));
        item.isEnabled = true;
        currentMenu().addItem (std::move (item));
        return true;
    };

    const auto closeAllSubmenus = [&]
    {
        while (closeSubmenu())
        {
        }
    };

    for (const auto& record : table)
    {
        switch (record.commandId)
        {
            case MenuCommandRecord::separatorId:
                currentMenu().addSeparator();
                break;

            case MenuCommandRecord::submenuStartId:
                if (openSubmenus.size() < maxSubmenuDepth)
                    openSubmenus.push_back ({ juce::PopupMenu(), nameOf (record) });
                else
                    ++ignoredStarts;

                break;

            case MenuCommandRecord::submenuEndId:
                if (ignoredStarts > 0)
                    --ignoredStarts;
                else if (! closeSubmenu())
                    return;

                break;

            case MenuCommandRecord::endOfTableId:
                // Rows after the end row belong to no table: close what is open and stop here.
                closeAllSubmenus();
                return;

            default:
                addItemFor (currentMenu(), record, commandManager);
                break;
        }
    }

    // The view ended without an end-of-table row.
    closeAllSubmenus();
}

void PopupMenuTables::collectCommandIds (MenuCommandTable table, juce::Array<juce::CommandID>* ids)
{
    if (ids == nullptr || ! table.isPresent())
        return;

    for (const auto& record : table)
    {
        if (record.commandId == MenuCommandRecord::endOfTableId)
            return;

        if (! record.isMarker())
            ids->addIfNotAlreadyThere (record.commandId);
    }
}

bool PopupMenuTables::findMenuItem (MenuCommandTable table, int32_t commandId,
                                    juce::String& name, juce::String& description, juce::String& category)
{
    if (! table.isPresent())
        return false;

    for (const auto& record : table)
    {
        if (record.commandId == MenuCommandRecord::endOfTableId)
            return false;

        if (record.commandId == commandId)
        {
            name = textOfField (record.name, MenuCommandRecord::nameSize);
            description = textOfField (record.description, MenuCommandRecord::descriptionSize);
            category = textOfField (record.category, MenuCommandRecord::categorySize);
            return true;
        }
    }

    return false;
}
