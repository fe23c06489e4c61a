#pragma once

#include "device/BlockStateRecord.h"
#include "widgets/blocks/BlockComponent.h"

#include <cstdint>
#include <functional>
#include <memory>

class CorvaDeviceManager;
class GlobalBlockLabel;

/**
    One tile of the block grid: draws the block in its cell (background picture, pictogram or name,
    bypass mark, borders for the selected, hovered and bypassed looks), takes another tile dropped on
    it (moving, swapping or inserting blocks on the unit), picks the drag cursor of a tile being
    dragged, shows the global-block badge and opens the block's context menu.

    The grid page creates the tiles, feeds them the unit's block states (setBlockState) and listens
    to them through Listener. A tile owns its badge and its copies of the pictures. Message thread.
*/
class MoxBlockComponent : public BlockComponent,
                          public juce::FileDragAndDropTarget
{
public:
    /** What the tiles ask of the page that holds them (the grid page). */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The block id of the tile a drag is over, as last set; 0 for none or an empty tile. */
        virtual uint16_t getDragOverBlockId() = 0;
        virtual void setDragOverBlockId (int blockId) = 0;

        /** Whether the input (isInput) or output jack of a cell shows a cable option; false outside the grid. */
        virtual bool isJackCableOptionShown (int row, int column, bool isInput) = 0;

        /** Selects the cell now, or (deferred) once the grid has been rebuilt from the unit. */
        virtual void selectCellAt (int row, int column, bool deferred) = 0;

        /** Selects the first cell holding the block now, or (deferred) once the grid has been rebuilt. */
        virtual void selectCellWithBlockId (uint16_t blockId, bool deferred) = 0;
    };

    /** How a drop on a tile is decided (and which cursor the dragged tile shows). */
    enum class DropAction
    {
        notAllowed, ///< onto the dragged tile itself, or a drag this tile does not take
        move,       ///< a grid block into an empty cell of its row or column: "Move Block"
        swap,       ///< a grid block onto another cell: "Swap Blocks"
        copy        ///< a block of the quick-build panel: the block is inserted here
    };

    /** The info display modes. */
    static constexpr int displayNormal = 0;
    static constexpr int displayInstance = 1;
    static constexpr int displayBlockInformation = 2;

    /** A grid tile at row and column with these bounds (negative sizes become 0), empty, no listener. */
    static std::unique_ptr<MoxBlockComponent> create (int row, int column, int x, int y, int width, int height, ImageDepot* depot);

    MoxBlockComponent (int row, int column, juce::Rectangle<int> bounds, ImageDepot* depot);
    ~MoxBlockComponent() override;

    /**
        The drop decision for a drag with this description from (sourceRow, sourceColumn) onto the cell
        (targetRow, targetColumn) that holds targetBlockId. A swap onto an empty cell, or made with the
        command key held, asks the unit to move the block there (swap mode 1) rather than exchange.
    */
    static DropAction decideDrop (const juce::String& description, bool fromThisTile, int sourceRow, int sourceColumn,
                                  int targetRow, int targetColumn, uint16_t targetBlockId);

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    Listener* getListener() const noexcept { return listener; }

    /** The services that drops and the menu use; either may be missing (then those do nothing). */
    void setServices (CorvaDeviceManager* manager, juce::ApplicationCommandTarget* target) noexcept;

    /**
        What a tile asks of the program beyond the unit: the command manager its context menu runs
        through, the block library a dropped ".blk" file goes into, and the menus of library entries
        and block types the context menu ends with. Any may be missing; what needs it is left out.
    */
    struct TileServices
    {
        juce::ApplicationCommandManager* commandManager = nullptr;

        /**
            Reads a block file into the library: the new entry's id, with controllersEntry set for an
            entry of the Controllers block; 0 with error saying why when it could not be read.
        */
        std::function<uint32_t (const juce::File& file, bool& controllersEntry, juce::String& error)> readBlockFile;

        /** The "Library" submenu (null: none) and the block-type menu with icons. */
        std::function<std::unique_ptr<juce::PopupMenu>()> buildLibraryMenu;
        std::function<std::unique_ptr<juce::PopupMenu>()> buildBlockTypeMenu;
    };

    void setTileServices (const TileServices& newServices) { tileServices = newServices; }

    /** Grid tiles take one ".blk" file dropped from the desktop; the quick-build tiles do not. */
    void setFileDropAllowed (bool allowed) noexcept { fileDropAllowed = allowed; }
    bool isFileDropAllowed() const noexcept { return fileDropAllowed; }

    /** Adds a drag description the tile takes, once. */
    void addAcceptedDragDescription (const juce::String& description);
    const juce::StringArray& getAcceptedDragDescriptions() const noexcept { return acceptedDescriptions; }

    /** Replaces the badge (the old one is removed and deleted); added to the tile hidden. */
    void setGlobalBlockLabel (std::unique_ptr<GlobalBlockLabel> label);
    GlobalBlockLabel* getGlobalBlockLabel() const noexcept { return globalBlockLabel.get(); }

    /** Takes the block's pictures when the id changes. */
    void setBlockId (uint16_t newBlockId) override;

    /** Takes the unit's 80-byte state of the block: ignored when equal to the stored one. */
    void setBlockState (const BlockStateRecord& state);
    const BlockStateRecord& getBlockState() const noexcept { return blockState; }

    /** Back to an empty, engaged tile on channel A with no stored state (the grid's rebuild). */
    void resetState();

    /** Shows the badge with the global-block number while linked (in the normal display mode only). */
    void updateGlobalBlockLabel();

    bool isStateValid() const noexcept { return stateValid; }
    void setStateValid (bool isValid) noexcept { stateValid = isValid; }

    int getInfoDisplayMode() const noexcept { return displayMode; }
    void setInfoDisplayMode (int mode) noexcept { displayMode = mode; }

    /** The pictures in use; null when the block's kind has none. */
    const juce::Drawable* getNormalOverlay() const noexcept { return normalOverlay.get(); }
    const juce::Drawable* getBypassedOverlay() const noexcept { return bypassedOverlay.get(); }

    /** The text the block-information mode writes: name, instance, channel letter and global block. */
    juce::String getInformationText() const;

    bool isInterestedInDragSource (const SourceDetails& source) override;
    void itemDropped (const SourceDetails& source) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void enablementChanged() override;
    void showContextMenu() override;
    void updateDragCursor() override;
    void dragEntered() override;
    void dragLeft() override;
    void dragStarted() override;

private:
    bool isCommandHeld() const;
    void setDragOver (bool isOver);

    Listener* listener = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    juce::StringArray acceptedDescriptions;
    std::unique_ptr<GlobalBlockLabel> globalBlockLabel;
    std::unique_ptr<juce::Drawable> normalOverlay;
    std::unique_ptr<juce::Drawable> bypassedOverlay;
    BlockStateRecord blockState;
    bool stateValid = false;
    int displayMode = displayNormal;
    DropAction cursorAction = DropAction::notAllowed;
    bool cursorShown = false;
    bool fileDropAllowed = true;
    TileServices tileServices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxBlockComponent)
};
