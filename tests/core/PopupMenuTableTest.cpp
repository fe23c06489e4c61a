/*
 * Checks how tables of menu rows become JUCE popup menus, and how the same tables are searched for
 * an item or for command ids. Special ids mark separators, the start and end of submenus, and the
 * end of the table. Most tests build a menu, turn it into one line of text with describe and
 * compare that line, so order, nesting and state are checked together. The last test adds a
 * command manager, which then supplies the state of the items in place of the row flags.
 */
#include "core/PopupMenuTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Short names for the marker ids and the enabled flag, to keep the tables below readable.
    constexpr auto separator = MenuCommandRecord::separatorId;
    constexpr auto submenuStart = MenuCommandRecord::submenuStartId;
    constexpr auto submenuEnd = MenuCommandRecord::submenuEndId;
    constexpr auto endOfTable = MenuCommandRecord::endOfTableId;
    constexpr auto on = MenuCommandRecord::enabledFlag;

    // A context menu of the setlist dialog.
    constexpr MenuCommandRecord setlistMenu[] = {
        { submenuStart, "Copy" },
        { 5001, "Copy to Section 1", "", "Setlist", on },
        { 5002, "Copy to Section 2", "", "Setlist", on },
        { 5003, "Copy to Section 3", "", "Setlist", on },
        { 5004, "Copy to Section 4", "", "Setlist", on },
        { 5005, "Copy to Section 5", "", "Setlist", on },
        { 5006, "Copy to Section 6", "", "Setlist", on },
        { separator },
        { 5013, "Copy Preset to all Sections", "Copies the preset", "Setlist", on },
        { submenuEnd },
        { submenuStart, "Swap" },
        { 5007, "Swap with Section 1", "", "Setlist", on },
        { 5008, "Swap with Section 2", "", "Setlist", on },
        { 5009, "Swap with Section 3", "", "Setlist", on },
        { 5010, "Swap with Section 4", "", "Setlist", on },
        { 5011, "Swap with Section 5", "", "Setlist", on },
        { 5012, "Swap with Section 6", "", "Setlist", on },
        { submenuEnd },
        { 5000, "Clear Section", "", "Setlist", on },
        { endOfTable }
    };

    /**
        The menu as one line: items as "id:text", "-" for a separator, "Title{...}" for a
        submenu; "(off)" marks a disabled item, "(v)" a ticked one, "(cmd)" a command item.
    */
    juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray parts;

        // The iterator starts ahead of the first item, so next must be called before getItem. It
        // stays on this level; submenus are reached by the recursive call below.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            juce::String part;

            if (item.isSeparator)
                part = "-";
            else if (item.subMenu != nullptr)
                part = item.text + "{" + describe (*item.subMenu) + "}";
            else
                part = juce::String (item.itemID) + ":" + item.text;

            // The enabled state of a separator is left out, as it says nothing about an item to
            // choose.
            if (! item.isSeparator && ! item.isEnabled)
                part << "(off)";

            if (item.isTicked)
                part << "(v)";

            // JUCE sets this pointer on items added as commands; plain items leave it null.
            if (item.commandManager != nullptr)
                part << "(cmd)";

            parts.add (part);
        }

        return parts.joinIntoString (" ");
    }

    // Builds into a fresh menu, so the line describes the rows of this table and nothing else.
    // Arrays and vectors both convert to the table view, which takes the length along.
    juce::String menuOf (MenuCommandTable table, juce::ApplicationCommandManager* commandManager = nullptr)
    {
        juce::PopupMenu menu;
        PopupMenuTables::buildPopupMenu (&menu, table, commandManager);
        return describe (menu);
    }
} // namespace

//==============================================================================
TEST (PopupMenuTable, theSetlistMenuHasTwoSubmenusAndAnItemAllEnabledAndUnticked)
{
    // Id 5013 stands before 5007 and 5000 comes last: the menu follows the order of the rows, not
    // of the ids.
    EXPECT_EQ (menuOf (setlistMenu),
               "Copy{5001:Copy to Section 1 5002:Copy to Section 2 5003:Copy to Section 3 5004:Copy to Section 4 "
               "5005:Copy to Section 5 5006:Copy to Section 6 - 5013:Copy Preset to all Sections} "
               "Swap{5007:Swap with Section 1 5008:Swap with Section 2 5009:Swap with Section 3 5010:Swap with Section 4 "
               "5011:Swap with Section 5 5012:Swap with Section 6} "
               "5000:Clear Section");
}

TEST (PopupMenuTable, tablesBuildTheseMenus)
{
    struct Case
    {
        const char* what;
        // A vector carries its own length, which lets cases leave out the end row.
        std::vector<MenuCommandRecord> table;
        const char* expected;
    };

    // A row without flags is disabled, hence "7:After(off)", and ticked and enabled are
    // independent of each other, hence "3:C(off)(v)". An end row or the end of the data inside an
    // open submenu still attaches that submenu to its parent, as in "S{T{1:A}}".
    const Case cases[] = {
        { "only the end row", { { endOfTable } }, "" },
        { "flags of plain items",
          { { 1, "A", "", "", 0 }, { 2, "B", "", "", on | MenuCommandRecord::tickedFlag }, { 3, "C", "", "", MenuCommandRecord::tickedFlag }, { endOfTable } },
          "1:A(off) 2:B(v) 3:C(off)(v)" },
        { "an empty submenu is added enabled", { { submenuStart, "Empty" }, { submenuEnd }, { 7, "After" }, { endOfTable } }, "Empty{} 7:After(off)" },
        { "nested submenus", { { submenuStart, "Outer" }, { submenuStart, "Inner" }, { 1, "X", "", "", on }, { submenuEnd }, { 2, "Y", "", "", on }, { submenuEnd }, { endOfTable } }, "Outer{Inner{1:X} 2:Y}" },
        { "rows after the end row are not read", { { 1, "A", "", "", on }, { endOfTable }, { 2, "B", "", "", on } }, "1:A" },
        { "a submenu end at the top level ends the build", { { 1, "A", "", "", on }, { submenuEnd }, { 2, "B", "", "", on }, { endOfTable } }, "1:A" },
        { "no end row: the build stops at the table's length", { { 1, "A", "", "", on }, { 2, "B", "", "", on } }, "1:A 2:B" },
        { "the end row closes open submenus", { { submenuStart, "Open" }, { 1, "A", "", "", on }, { endOfTable }, { 2, "B", "", "", on } }, "Open{1:A}" },
        { "no end rows at all close open submenus", { { submenuStart, "S" }, { submenuStart, "T" }, { 1, "A", "", "", on } }, "S{T{1:A}}" },
        { "id 0 cannot be chosen and is left out", { { 0, "Zero", "", "", on }, { 1, "One", "", "", on }, { endOfTable } }, "1:One" },
        { "leading and doubled separators are dropped", { { separator }, { 1, "A", "", "", on }, { separator }, { separator }, { 2, "B", "", "", on }, { endOfTable } }, "1:A - 2:B" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (menuOf (c.table), c.expected) << c.what;
}

TEST (PopupMenuTable, theRowsAreAppendedToWhatTheMenuAlreadyHolds)
{
    juce::PopupMenu menu;
    menu.addItem (99, "Existing");

    const MenuCommandRecord onlyEnd[] = { { endOfTable } };
    // A table with nothing but its end row must leave the existing item alone.
    PopupMenuTables::buildPopupMenu (&menu, onlyEnd, nullptr);
    EXPECT_EQ (describe (menu), "99:Existing");

    PopupMenuTables::buildPopupMenu (&menu, setlistMenu, nullptr);
    EXPECT_TRUE (describe (menu).startsWith ("99:Existing Copy{"));
}

TEST (PopupMenuTable, absentMenusTablesAndArraysAreIgnored)
{
    juce::PopupMenu menu;
    // Nothing can be checked after a null menu; the call just has to return.
    PopupMenuTables::buildPopupMenu (nullptr, setlistMenu, nullptr);
    PopupMenuTables::buildPopupMenu (&menu, MenuCommandTable(), nullptr);
    // A count of 5 with a null pointer must still be treated as an empty table.
    PopupMenuTables::buildPopupMenu (&menu, MenuCommandTable (nullptr, 5), nullptr);
    EXPECT_EQ (menu.getNumItems(), 0);

    juce::Array<juce::CommandID> ids;
    PopupMenuTables::collectCommandIds (setlistMenu, nullptr);
    PopupMenuTables::collectCommandIds (MenuCommandTable(), &ids);
    EXPECT_TRUE (ids.isEmpty());

    // Preset texts: a search that fails must leave all three as they are, which "ndc" shows.
    juce::String name ("n"), description ("d"), category ("c");
    EXPECT_FALSE (PopupMenuTables::findMenuItem (MenuCommandTable(), 5000, name, description, category));
    EXPECT_EQ (name + description + category, "ndc");
}

TEST (PopupMenuTable, deepNestingIsCappedAndItsRowsStayInTheDeepestSubmenu)
{
    const auto depth = (size_t) PopupMenuTables::maxSubmenuDepth;
    // Opens 20 submenus more than the cap allows. An equal number of end rows follows the one real
    // item.
    std::vector<MenuCommandRecord> table (depth + 20, MenuCommandRecord{ submenuStart, "S" });
    table.push_back ({ 1, "Deep", "", "", on });
    table.insert (table.end(), depth + 20, MenuCommandRecord{ submenuEnd });
    // Lands at the top level only if the surplus end rows are matched with the surplus starts.
    // Otherwise the submenus would be closed too early, and the next end row at the top level
    // would stop the build before this row.
    table.push_back ({ 2, "Top", "", "", on });
    table.push_back ({ endOfTable });

    juce::PopupMenu menu;
    PopupMenuTables::buildPopupMenu (&menu, table, nullptr);

    size_t levels = 0;
    const juce::PopupMenu* level = &menu;

    // Goes down through the first item of each level and counts the levels, until it meets an item
    // that has no submenu.
    while (level->getNumItems() > 0 && juce::PopupMenu::MenuItemIterator (*level).next())
    {
        // A new iterator, because the one in the loop condition was a temporary and is gone.
        juce::PopupMenu::MenuItemIterator it (*level);
        it.next();

        if (it.getItem().subMenu == nullptr)
            break;

        // The pointer stays valid because the parent item holds the submenu, and menu outlives the
        // walk.
        level = it.getItem().subMenu.get();
        ++levels;
    }

    EXPECT_EQ (levels, depth);
    // The deepest level holds the item alone: the starts beyond the cap added no submenus of their
    // own.
    EXPECT_EQ (describe (*level), "1:Deep");
    EXPECT_TRUE (describe (menu).endsWith ("} 2:Top")) << "the surplus end rows close only the surplus starts";
}

TEST (PopupMenuTable, aHugeCountIsReadNoFurtherThanTheViewsCap)
{
    const MenuCommandRecord row[] = { { 1, "A", "", "", on }, { endOfTable } };
    // -1 as a size_t is the largest value there is. The view lowers the count to its cap, and the
    // end row stops the reading after the first item, well before that cap.
    const MenuCommandTable view (row, (size_t) -1);
    EXPECT_EQ (view.getNumRecords(), MenuCommandTable::maxRecords);
    EXPECT_EQ (menuOf (view), "1:A");
}

//==============================================================================
TEST (PopupMenuTable, textsAreLatinOneAndBoundedByTheirFields)
{
    MenuCommandRecord record{ 1 };
    record.name[0] = 'C';
    record.name[1] = 'a';
    record.name[2] = 'f';
    // 0xE9 is "é" in Latin-1 but not valid UTF-8 on its own, so reading the field as UTF-8 would
    // not give the expected name.
    record.name[3] = (char) 0xE9;

    for (auto& c : record.description)
        c = 'd'; // no terminating zero: the field's size ends the text

    const std::vector<MenuCommandRecord> table{ record, { endOfTable } };
    // The category starts with a text so that the check below shows it being replaced by the row's
    // empty one.
    juce::String name, description, category ("old");
    ASSERT_TRUE (PopupMenuTables::findMenuItem (table, 1, name, description, category));
    EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    // The text is as long as the field, so the reading stopped there instead of running on into
    // the next one.
    EXPECT_EQ (description, juce::String::repeatedString ("d", (int) MenuCommandRecord::descriptionSize));
    EXPECT_EQ (category, "");
    EXPECT_EQ (menuOf (table), juce::String ("1:") + name + "(off)");
}

TEST (PopupMenuTable, findMenuItemTakesTheFirstRowWithTheIdBeforeTheEnd)
{
    // Holds id 5013 twice and a row behind the end mark, to show which row wins and where the
    // search stops.
    const MenuCommandRecord table[] = {
        { submenuStart, "Copy" },
        { separator },
        { 5013, "Copy Preset to all Sections", "Copies the preset", "Setlist", on },
        { 5013, "Second", "", "", on },
        { endOfTable },
        { 6000, "Beyond", "", "", on }
    };

    juce::String name, description, category;
    ASSERT_TRUE (PopupMenuTables::findMenuItem (table, 5013, name, description, category));
    EXPECT_EQ (name, "Copy Preset to all Sections");
    EXPECT_EQ (description, "Copies the preset");
    EXPECT_EQ (category, "Setlist");

    name = "unchanged";
    // Separators and submenu starts can be found by their ids like other rows, and their texts
    // replace the old ones.
    EXPECT_TRUE (PopupMenuTables::findMenuItem (table, separator, name, description, category));
    EXPECT_EQ (name + description + category, "") << "the separator row has empty texts";

    EXPECT_TRUE (PopupMenuTables::findMenuItem (table, submenuStart, name, description, category));
    EXPECT_EQ (name, "Copy");

    name = "unchanged";
    // Neither the row behind the end mark nor the end mark itself can be found, and a failed
    // search leaves the name untouched.
    EXPECT_FALSE (PopupMenuTables::findMenuItem (table, 6000, name, description, category));
    EXPECT_FALSE (PopupMenuTables::findMenuItem (table, endOfTable, name, description, category));
    EXPECT_EQ (name, "unchanged");

    const MenuCommandRecord onlyEnd[] = { { endOfTable } };
    EXPECT_FALSE (PopupMenuTables::findMenuItem (onlyEnd, endOfTable, name, description, category));
}

TEST (PopupMenuTable, collectingIdsSkipsMarkersDuplicatesAndRowsAfterTheEnd)
{
    const MenuCommandRecord table[] = {
        { submenuStart, "S" }, { 3, "C" }, { separator }, { 1, "A" }, { submenuEnd }, { 3, "C again" }, { 0, "Zero" }, { 2, "B" }, { endOfTable }, { 4, "Beyond" }
    };

    // Holds 2 beforehand, so the row with id 2 is a duplicate of an entry that did not come from
    // the table.
    juce::Array<juce::CommandID> ids{ 2 };
    PopupMenuTables::collectCommandIds (table, &ids);
    // New ids follow the existing 2 in row order: 3, 1, 0. The second 3 is skipped. Id 0 is
    // collected here although buildPopupMenu leaves such a row out of the menu.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 2, 3, 1, 0 }));

    PopupMenuTables::collectCommandIds (table, &ids);
    EXPECT_EQ (ids.size(), 4) << "a second pass adds nothing";

    juce::Array<juce::CommandID> fromOnlyEnd;
    const MenuCommandRecord onlyEnd[] = { { endOfTable } };
    PopupMenuTables::collectCommandIds (onlyEnd, &fromOnlyEnd);
    EXPECT_TRUE (fromOnlyEnd.isEmpty());

    juce::Array<juce::CommandID> withoutEnd;
    // Without an end row, the length of the array stops the collecting.
    const MenuCommandRecord noEnd[] = { { 7, "G" }, { 8, "H" } };
    PopupMenuTables::collectCommandIds (noEnd, &withoutEnd);
    EXPECT_EQ (withoutEnd, juce::Array<juce::CommandID> ({ 7, 8 }));
}

//==============================================================================
namespace
{
    /** Knows commands 5001 (enabled, ticked, short name "Registered") and 5002 (disabled). */
    class TestCommandTarget : public juce::ApplicationCommandTarget
    {
    public:
        // Null ends the chain, so the manager looks no further than this target.
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

        // Registering the target asks for this list first and then for the details of each id in
        // it.
        void getAllCommands (juce::Array<juce::CommandID>& commands) override
        {
            commands.addArray ({ 5001, 5002 });
        }

        // Fills in the name and the state from the id alone: 5001 is ticked and active, and 5002
        // is neither.
        void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override
        {
            result.setInfo (commandID == 5001 ? "Registered" : "Other", "", "Setlist", 0);
            result.setTicked (commandID == 5001);
            result.setActive (commandID == 5001);
        }

        bool perform (const InvocationInfo&) override { return true; }
    };
} // namespace

TEST (PopupMenuTable, withACommandManagerRowsBecomeCommandItemsStatedByTheirCommands)
{
    TestCommandTarget target;
    juce::ApplicationCommandManager commandManager;
    // Registering makes the ids and their names known to the manager. Setting the first target
    // gives it an object to ask for their current state. The menu needs both.
    commandManager.registerAllCommandsForTarget (&target);
    commandManager.setFirstCommandTarget (&target);

    // 5001 has no enabled flag and 5002 has one, the reverse of what the target reports, so the
    // result shows which side decides. 5003 is not registered.
    const MenuCommandRecord table[] = {
        { 5001, "Shown Name", "", "", 0 }, // the row's flags do not count
        { 5002, "Disabled Command", "", "", on },
        { 5003, "Unknown Command", "", "", on },
        { submenuStart, "More" },
        { 5001, "" },
        { submenuEnd },
        { endOfTable }
    };

    // 5003 is missing because the manager does not know it. In the submenu, the empty name of the
    // row is replaced by the command's registered one.
    EXPECT_EQ (menuOf (table, &commandManager),
               "5001:Shown Name(v)(cmd) 5002:Disabled Command(off)(cmd) More{5001:Registered(v)(cmd)}");

    // The manager holds a plain pointer to the target, so it is cleared before the two objects are
    // destroyed.
    commandManager.setFirstCommandTarget (nullptr);
}
