/*
 * Supplies a JUCE menu bar with a single menu. Each request for it by name rebuilds the menu for
 * the current listKind, so a change of list shows at the next opening.
 */
#include "librarian/VMMenuBarModel.h"

#include "core/CommandMenuTables.h"
#include "core/PopupMenuTables.h"

namespace
{
    constexpr size_t presetBrowserTable = 9;
    constexpr size_t cabBrowserTable = 10;
} // namespace

VMMenuBarModel::~VMMenuBarModel() = default;

juce::StringArray VMMenuBarModel::getMenuBarNames()
{
    // Character 214 is the small downward triangle of the menu bar's symbol font.
    return { juce::String ("Browser ") + juce::String::charToString ((juce::juce_wchar) 214) };
}

juce::PopupMenu VMMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    // An empty name neither rebuilds nor returns the built menu.
    if (menuName.isNotEmpty())
        rebuildMenu (topLevelMenuIndex);

    if (topLevelMenuIndex == 0 && menuName.isNotEmpty() && builtMenu != nullptr)
        return *builtMenu;

    return emptyMenu;
}

void VMMenuBarModel::rebuildMenu (int menuIndex)
{
    if (menuIndex != 0)
        return;

    // Dropping the old menu first means that an unknown list kind leaves none behind, and
    // getMenuForIndex then returns the empty one.
    builtMenu.reset();

    size_t table = 0;

    if (listKind == 1 || listKind == 2)
        table = cabBrowserTable;
    else if (listKind == 0 || listKind == 3)
        table = presetBrowserTable;
    else
        return;

    auto menu = std::make_unique<juce::PopupMenu>();
    PopupMenuTables::buildPopupMenu (menu.get(), CommandMenuTables::allMenuTables()[table],
                                     commandManager);
    builtMenu = std::move (menu);
}
