/*
 * Builds both menus from scratch on each call, with every item id carrying a command and its
 * argument. Names go through compareNatural first, because the grouping loop in buildBlockMenu
 * gathers numbered instances of an effect only when they are neighbours. Block items are added by
 * addBlockMenuItems, which also hands the block's picture back through a shared icon variable, and
 * a submenu then takes the picture left by its last item. The library menu collects its groups
 * under the library's lock, sorts them, and looks up each entry again by key while filling the
 * submenus.
 */
#include "app/BlockMenuBuilder.h"

#include "app/BlockMenuNameTable.h"
#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "core/CommandMenuTables.h"
#include "core/PopupMenuTables.h"
#include "device/CorvaDeviceManager.h"
#include "device/IdList.h"
#include "pages/library/BlockLibraryManager.h"
#include "skin/ImageDepot.h"

#include <algorithm>
#include <vector>

namespace
{
    constexpr int firstInputBlock = 37, lastInputBlock = 41;
    constexpr int firstOutputBlock = 42, lastOutputBlock = 45;
    constexpr int firstGroupedBlock = 46, lastOfferedBlock = 205;
    constexpr int shuntBlockId = 1024;
    constexpr int performanceType = 58;
    constexpr int highestEffectType = 58;

    bool isGroupedType (int effectType)
    {
        // The range test must come first, since shifting a 64-bit value by a negative count or by
        // 64 and more is undefined. Example: the mask's lowest byte is 0xC8, so of types 0 to 7
        // only 3, 6 and 7 are grouped, and type 0, the fallback of effectTypeOfBlock, is not.
        return effectType >= 0 && effectType < 64 && ((BlockMenuBuilder::groupedEffectTypes >> effectType) & 1u) != 0;
    }

    bool isOffered (const CorvaDeviceManager* deviceManager, int blockId)
    {
        // Negative ids are rejected before the cast, which would turn -1 into 4294967295.
        return deviceManager != nullptr && blockId >= 0 && deviceManager->isBlockAvailable ((uint32_t) blockId);
    }

    /** The names of the menu table in table order, each with the id of the first entry of that name. */
    struct MenuName
    {
        juce::String name;
        int blockId;
    };

    std::vector<MenuName> sortedMenuNames()
    {
        // Keeps one element per table row. A null text becomes an empty name, and a repeated name
        // takes the id found by scanning the rows before it.
        std::vector<MenuName> names;

        for (auto* entry = BlockMenuNameTable; entry->id != IdNameEntry::endOfTable; ++entry)
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (entry->text != nullptr ? entry->text : ""));
            int firstId = entry->id;

            for (auto* earlier = BlockMenuNameTable; earlier != entry; ++earlier)
                if (earlier->text != nullptr && name == juce::CharPointer_UTF8 (earlier->text))
                {
                    firstId = earlier->id;
                    break;
                }

            names.push_back ({ name, firstId });
        }

        // A stable sort keeps table order among names that compareNatural treats as equal.
        std::stable_sort (names.begin(), names.end(),
                          [] (const MenuName& a, const MenuName& b)
                          { return BlockMenuBuilder::compareNatural (a.name, b.name) < 0; });
        return names;
    }

    /** The first block id that the block-type table gives the effect type; -1 when none. */
    int firstBlockOfType (int effectType)
    {
        for (const auto& pair : BlockTypeTable)
            if (pair.blockId >= 0 && pair.effectType == effectType)
                return pair.blockId;

        // getBlockIcon answers -1 with a null image, so a type without a block simply has no icon.
        return -1;
    }
} // namespace

//==============================================================================
int BlockMenuBuilder::compareNatural (const juce::String& a, const juce::String& b)
{
    // Walks both strings in step. "Delay 2" sorts before "Delay 10" because the digit run 2 is
    // shorter than 10, while "Delay 02" and "Delay2" compare as equal.
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        while (*p == ' ')
            ++p;

        while (*q == ' ')
            ++q;

        // The string that runs out first sorts first; this test follows the skipping of spaces, so
        // trailing spaces do not count.
        if (p.isEmpty() || q.isEmpty())
            return p.isEmpty() ? (q.isEmpty() ? 0 : -1) : 1;

        if (p.isDigit() && q.isDigit())
        {
            // Compare the runs by value: leading zeros aside, the longer run is larger, then digit by digit.
            while (*p == '0')
                ++p;

            while (*q == '0')
                ++q;

            // The runs are measured after their leading zeros are gone, so "0" and "00" both have
            // length 0 and count as equal.
            auto endP = p, endQ = q;
            int lengthP = 0, lengthQ = 0;

            while (endP.isDigit())
            {
                ++endP;
                ++lengthP;
            }

            while (endQ.isDigit())
            {
                ++endQ;
                ++lengthQ;
            }

            if (lengthP != lengthQ)
                return lengthP < lengthQ ? -1 : 1;

            for (; p != endP; ++p, ++q)
                if (*p != *q)
                    return *p < *q ? -1 : 1;

            // Both pointers have moved past at least one digit here, so the loop makes progress
            // even when the runs were all zeros.
            continue;
        }

        const auto c = juce::CharacterFunctions::toLowerCase (*p);
        const auto d = juce::CharacterFunctions::toLowerCase (*q);

        if (c != d)
            return c < d ? -1 : 1;

        ++p;
        ++q;
    }
}

int BlockMenuBuilder::effectTypeOfBlock (int blockId)
{
    // Unknown ids and types above 58 become 0. In the library menu 0 matches no group, since types
    // up to 6 are left out there.
    if (blockId < 0)
        return 0;

    const auto type = (int) layoutTypeOfBlockId ((uint32_t) blockId);
    return type > highestEffectType ? 0 : type;
}

bool BlockMenuBuilder::canChooseCommand (juce::ApplicationCommandManager* commandManager, int commandId)
{
    if (commandManager == nullptr)
        return false;

    const auto* registered = commandManager->getCommandForID (commandId);

    if (registered == nullptr)
        return false;

    // Works on a copy because getTargetForCommand overwrites it with the target's current state;
    // without a target the registered flags decide.
    juce::ApplicationCommandInfo info (*registered);

    if (commandManager->getTargetForCommand (commandId, info) == nullptr)
        info = *registered;

    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

juce::Image BlockMenuBuilder::getBlockIcon (int blockId) const
{
    // Ids beyond 16 bits are refused because the cast would wrap them: 65537 would fetch the
    // picture of block 1.
    if (sources.imageDepot == nullptr || blockId < 0 || blockId > 0xFFFF)
        return {};

    if (const auto* set = sources.imageDepot->findImageSet ((juce::uint16) blockId))
        return set->iconMenu;

    return {};
}

bool BlockMenuBuilder::isInPresetGrid (int blockId) const
{
    auto* deviceManager = sources.deviceManager;

    // Without a valid preset no block counts as placed, so this check disables nothing.
    if (deviceManager == nullptr || ! deviceManager->isPresetValid())
        return false;

    juce::Array<uint32_t> cells;
    deviceManager->getPresetBlocks (cells);

    // Only the low 16 bits of a cell are the block id: a cell of 0x0003003A matches block 58.
    for (const auto cell : cells)
        if ((int) (cell & 0xFFFFu) == blockId)
            return true;

    return false;
}

//==============================================================================
void BlockMenuBuilder::addBlockMenuItems (juce::PopupMenu* menu, int blockId, bool enabled, juce::Image& icon) const
{
    // Set before the null test, so the caller receives the picture even when there is no menu to
    // add to.
    icon = getBlockIcon (blockId);

    if (menu == nullptr)
        return;

    const auto text = lookupTextById (BlockMenuNameTable, blockId);
    // A block already in the grid stays listed but cannot be chosen. For block 58 the item id is
    // 58 x 65536 + 2000 = 3803088.
    const bool isEnabled = enabled && ! isInPresetGrid (blockId);
    menu->addItem (makeItemId (insertBlockCommand, blockId), text, isEnabled, false, icon);
}

std::unique_ptr<juce::PopupMenu> BlockMenuBuilder::buildBlockMenu (std::unique_ptr<juce::PopupMenu> menu) const
{
    auto* deviceManager = sources.deviceManager;
    juce::Array<int32_t> presetBlockIds;

    if (deviceManager != nullptr)
    {
        juce::Array<uint32_t> cells;
        deviceManager->getPresetBlocks (cells);

        for (const auto cell : cells)
            presetBlockIds.add ((int32_t) (cell & 0xFFFFu));
    }

    // Asked once, so all the items of one menu share the same answer.
    const bool insertAllowed = canChooseCommand (sources.commandManager, insertBlockCommand);
    const auto names = sortedMenuNames();

    if (menu == nullptr)
        menu = std::make_unique<juce::PopupMenu>();

    auto icon = getBlockIcon (shuntBlockId);
    const IdList noObjects;
    // A negative result means no shunt id is left. The shunt item is added directly, not through
    // addBlockMenuItems, so a shunt already in the grid does not disable it.
    const bool shuntFree = noObjects.firstFreeShuntId (&presetBlockIds) >= 0;
    menu->addItem (shuntItemId, "Shunt", insertAllowed && shuntFree, false, icon);
    menu->addSeparator();

    const auto addRangeSubmenu = [&] (const char* title, int firstId, int lastId)
    {
        juce::PopupMenu submenu;

        for (int id = firstId; id <= lastId; ++id)
            if (isOffered (deviceManager, id))
                addBlockMenuItems (&submenu, id, insertAllowed, icon);

        // The title's icon is that of the last offered block; if none was offered, the previous
        // icon stays and JUCE greys the empty submenu.
        menu->addSubMenu (title, submenu, true, icon);
    };

    addRangeSubmenu ("Input", firstInputBlock, lastInputBlock);
    addRangeSubmenu ("Output", firstOutputBlock, lastOutputBlock);
    menu->addSeparator();

    juce::String currentTitle;
    std::unique_ptr<juce::PopupMenu> submenu;

    // currentTitle is kept after closing, so a later entry with the same title starts a submenu
    // again. addSubMenu takes the menu by value, which lets the original be released.
    const auto closeSubmenu = [&]
    {
        if (submenu != nullptr)
        {
            menu->addSubMenu (currentTitle, *submenu, true, icon);
            submenu.reset();
        }
    };

    for (const auto& entry : names)
    {
        // Inputs and outputs have their own submenus above and the shunt its own item, so only ids
        // 46 to 205 are listed here.
        if (entry.blockId < firstGroupedBlock || entry.blockId > lastOfferedBlock || ! isOffered (deviceManager, entry.blockId))
            continue;

        // Dropping the last character and the space before it turns "Delay 2" into "Delay", the
        // title its instances share.
        const auto title = entry.name.dropLastCharacters (1).trim();
        juce::PopupMenu* target = menu.get();

        if (title == currentTitle)
        {
            if (submenu == nullptr)
                submenu = std::make_unique<juce::PopupMenu>();

            target = submenu.get();
        }
        else
        {
            // Must run before the next block is added, because addBlockMenuItems replaces the icon
            // that the finished submenu still needs.
            closeSubmenu();

            // Only the entry that starts a title is tested for grouping; those that follow with
            // the same title join its submenu. Other types go straight into the main menu.
            if (isGroupedType (effectTypeOfBlock (entry.blockId)))
            {
                submenu = std::make_unique<juce::PopupMenu>();
                currentTitle = title;
                target = submenu.get();
            }
        }

        addBlockMenuItems (target, entry.blockId, insertAllowed, icon);
    }

    // No later entry closes the last group, so it is added here.
    closeSubmenu();
    return menu;
}

//==============================================================================
std::unique_ptr<juce::PopupMenu> BlockMenuBuilder::buildBlockLibraryMenu() const
{
    auto* library = sources.libraryManager;

    if (library == nullptr)
        return nullptr;

    const int selectedType = sources.selectedBlockId != 0 ? effectTypeOfBlock (sources.selectedBlockId) : 0;
    const bool recallAllowed = canChooseCommand (sources.commandManager, recallLibraryBlockCommand);

    auto menu = std::make_unique<juce::PopupMenu>();
    PopupMenuTables::buildPopupMenu (menu.get(), CommandMenuTables::blockLibraryCommands, sources.commandManager);

    struct Group
    {
        int effectType;
        juce::String name;
        juce::Image icon;
        // Keys rather than entry pointers, because the lock is released before the entries are
        // used and the library may change in between.
        juce::Array<juce::Uuid> keys;
    };

    std::vector<Group> groups;

    {
        // Held while the entries are walked and each group's keys are fetched, so both come from
        // the same state of the library.
        const juce::ScopedLock libraryScope (library->getLock());

        for (const auto* entry : library->entries)
        {
            const auto type = (int) entry->effectType;

            if (type <= 6 || type == performanceType)
                continue;

            // The first entry of a type creates its group and fetches all its keys, so later
            // entries of that type are skipped.
            if (std::any_of (groups.begin(), groups.end(), [type] (const Group& g)
                             { return g.effectType == type; }))
                continue;

            Group group;
            group.effectType = type;
            getEffectTypeName (type, group.name);
            group.icon = getBlockIcon (firstBlockOfType (type));
            library->getBlocksOfType ((uint32_t) type, group.keys);
            groups.push_back (std::move (group));
        }
    }

    std::stable_sort (groups.begin(), groups.end(), [] (const Group& a, const Group& b)
                      { return compareNatural (a.name, b.name) < 0; });

    juce::PopupMenu recallMenu;

    for (const auto& group : groups)
    {
        uint32_t freeBlock = 0;
        // The unit is asked only when the selected block is not of this type. An unusable type
        // keeps its entries in the menu, disabled.
        const bool typeUsable = group.effectType == selectedType || (sources.deviceManager != nullptr && sources.deviceManager->getBlockIdsOfType (group.effectType, freeBlock));
        juce::PopupMenu groupMenu;

        for (const auto& key : group.keys)
        {
            // Covers the lookup and every use of the entry pointer; an entry removed since its key
            // was collected is skipped.
            const juce::ScopedLock libraryScope (library->getLock());
            const auto* entry = library->getBlockByUuid (key);

            if (entry == nullptr)
                continue;

            juce::PopupMenu::Item item (entry->name);
            // Entry 3 gives 3 x 65536 + 2002 = 198610.
            item.itemID = makeItemId (recallLibraryBlockCommand, entry->entryId);
            item.isEnabled = recallAllowed && typeUsable;

            if (sources.imageDepot != nullptr)
            {
                // A library entry shows whether it holds the whole block or one of its channels.
                const auto& picture = entry->channelOnly != 0 ? sources.imageDepot->blockLibraryMenuChannelImage
                                                              : sources.imageDepot->blockLibraryMenuBlockImage;

                // The item owns its drawable, so it gets a copy and the depot keeps the original.
                if (picture != nullptr)
                    item.image = picture->createCopy();
            }

            groupMenu.addItem (std::move (item));
        }

        recallMenu.addSubMenu (group.name, groupMenu, true, group.icon);
    }

    menu->addSubMenu ("Recall", recallMenu);
    return menu;
}
