#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class BlockLibraryManager;
class CorvaDeviceManager;
class ImageDepot;

/**
    Builds the two pop-up menus through which the player inserts a block into the current preset
    ("Insert": one item per block the unit offers) and recalls a saved block from the block library
    ("Library": the library commands and a "Recall" submenu of entries grouped by effect type).

    An item does not act by itself: its id carries a command in the low 16 bits and an argument in
    the high 16 bits, (block id x 65536) + 2000 or (entry id x 65536) + 2002, which the menu's owner
    hands to the command target. Both menus are made anew from the unit's block availability, the
    preset's grid, the grid's selection, the library and the current state of commands 2000 and 2002.

    The application object builds one with its services for each menu; every source may be missing
    (a missing device manager offers no block). Message thread only.
*/
class BlockMenuBuilder
{
public:
    /** What the menus are made from; none of it is owned. */
    struct Sources
    {
        CorvaDeviceManager* deviceManager = nullptr;
        ImageDepot* imageDepot = nullptr;
        BlockLibraryManager* libraryManager = nullptr;
        juce::ApplicationCommandManager* commandManager = nullptr;

        /** The block of the grid's first selected cell; 0 when none is selected or there is no grid. */
        uint16_t selectedBlockId = 0;
    };

    static constexpr int insertBlockCommand = 2000;
    static constexpr int recallLibraryBlockCommand = 2002;

    /** The shunt item: (1024 x 65536) + 2000. */
    static constexpr int shuntItemId = 0x040007D0;

    /** The effect types whose instances share a submenu of their own, as a mask with bit t for type t. */
    static constexpr uint64_t groupedEffectTypes = 0x4001EE777F7FC8ull;

    explicit BlockMenuBuilder (const Sources& sourcesToUse)
        : sources (sourcesToUse) {}

    /** The item id of a command with an argument: (argument x 65536) + command. */
    static constexpr int makeItemId (int command, int argument) noexcept { return (int) (((uint32_t) argument << 16) + (uint32_t) command); }

    /** Fills menu (or a new menu when it is nullptr) with the block-type items; a new menu belongs to the caller. */
    std::unique_ptr<juce::PopupMenu> buildBlockMenu (std::unique_ptr<juce::PopupMenu> menu) const;

    /** A new block-library menu; nullptr without a block library manager. */
    std::unique_ptr<juce::PopupMenu> buildBlockLibraryMenu() const;

    /**
        Adds one block-type item (block id x 65536 + 2000) to menu (nothing when menu is nullptr):
        its text the block's menu name, its icon the block's picture (stored in icon, which is
        cleared when there is none), enabled when enabled is set and the block is not in a known grid.
    */
    void addBlockMenuItems (juce::PopupMenu* menu, int blockId, bool enabled, juce::Image& icon) const;

    /** Whether the command manager has the command and its current target does not mark it disabled. */
    static bool canChooseCommand (juce::ApplicationCommandManager* commandManager, int commandId);

    /** The small picture of a block id: that of the first image set that holds it; a null image when none does. */
    juce::Image getBlockIcon (int blockId) const;

    /**
        The menus' order of names: letters without regard to case, spaces skipped, runs of digits
        by value. Negative, zero or positive as a sorts before, with or after b.
    */
    static int compareNatural (const juce::String& a, const juce::String& b);

    /** The effect type of a block id as the menus see it: 6 from 1024 on, 0 for an id the block-type table lacks. */
    static int effectTypeOfBlock (int blockId);

private:
    bool isInPresetGrid (int blockId) const;

    Sources sources;
};
