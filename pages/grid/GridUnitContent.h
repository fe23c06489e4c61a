#pragma once

#include "device/PresetBlockList.h"
#include "widgets/blocks/BlockCellStyle.h"
#include "pages/grid/CableComponent.h"
#include "pages/grid/GridSliderComponent.h"
#include "pages/grid/JackComponent.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/blocks/MoxBlockComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class CorvaDeviceManager;
class ImageDepot;
class MainWindowServices;
class MidiProcessing;
class SkinManager;

/**
    The preset's routing grid: 6 rows by 14 columns of block cells, the cables between them, an
    input jack on the left and an output jack on the right of each cell, a row selector along the
    left edge and a column selector along the bottom. Built from the skin section "GridUnitSkin".

    It shows what the device model holds (refreshTick, run by the main window's refresh step while
    the unit is connected) and turns clicks, double clicks, keys and drags into selections, device
    operations queued on the device model ("Block Connect", "Insert Block", "Delete Block", the
    moves and swaps of its tiles) and commands performed on the command target ("Bypass/Engage",
    "Move"). It never changes its own picture of the grid: that follows the unit.

    The main content owns the page; the services it is given belong to others and outlive it.
    Message thread only; the device model's grid and block table are read under their locks.
*/
class GridUnitContent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        public juce::DragAndDropContainer,
                        public GridSliderComponent::Listener,
                        public MoxBlockComponent::Listener,
                        public KELResizableComponent
{
public:
    /** The application's services the page works with; any may be missing (then it does without). */
    struct Services
    {
        MidiProcessing* engine = nullptr;
        SkinManager* skinManager = nullptr;
        ImageDepot* imageDepot = nullptr;
        juce::ApplicationCommandTarget* commandTarget = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        /** The block library, the command manager and the menus the tiles use. */
        MoxBlockComponent::TileServices tileServices;
    };

    static constexpr int numRows = PresetBlockList::numRows;
    static constexpr int numColumns = PresetBlockList::numColumns;

    /** The page's place in the main content's design coordinates. */
    static constexpr int designX = 0, designY = 147, designWidth = 1280, designHeight = 375;

    /** Commands the page performs on the command target. */
    static constexpr int bypassEngageCommand = 1206;
    static constexpr int moveCommand = 2001;

    /** The move modes of the packed move argument. */
    static constexpr int moveColumnLeft = 4, moveColumnRight = 5, moveRowUp = 6, moveRowDown = 7;

    /** Builds the whole page from the skin (cells, jacks, labels, selectors, image sets, cursors). */
    GridUnitContent (MainWindowServices* mainWindow, const Services& services);
    ~GridUnitContent() override;

    //==============================================================================
    // Selection (the first selected cell is found row by row, columns left to right)

    struct SelectedCell
    {
        uint16_t blockId = 0;
        int row = -1;
        int column = -1;
    };

    uint16_t getSelectedBlockId() const;
    bool getSelectedCell (SelectedCell& selection) const;
    bool getSelectedPosition (int& row, int& column) const;

    void enterGridFocusMode();
    bool isGridFocusMode() const noexcept { return gridFocusMode; }
    void resetGrid();
    void setGridEnabled (bool shouldBeEnabled);

    //==============================================================================
    // Editing requests: each queues a device operation while it is idle

    bool makeCable (juce::Button* target);
    bool toggleCable (CableComponent* cable);
    bool disconnectSelectedCable();
    bool deleteSelectedBlock();
    void insertBlockAtSelection (uint16_t blockId);
    void disconnectSelectedBlock();
    bool getCellConnections (int row, int column) const;
    void showInsertFailure();

    /** The warning shown when a cable would need more shunts than are free. */
    static const char* const shuntWarningTitle;
    static const char* const shuntWarningText;

    //==============================================================================
    // Display flags; -1 for a row or column means every row or column

    void deselectAllCells();
    void deselectAllJacks();
    void setBlocksHighlighted (int row, int column, bool on, bool exclusive);
    void setCellsMoving (int row, int column, bool on, bool exclusive);
    void setMoveInProgress (bool on);
    void setJacksCableOptionShown (int row, int column, bool isInput, bool on);
    void setJacksVisible (int row, int column, bool isInput, bool visible);
    void setJacksShownWhenIdle (int row, int column, bool isInput, bool on);
    void setJacksCableOptionIsBreak (int row, int column, bool isInput, bool on);

    //==============================================================================
    // Refresh from the device model

    /** Copies the 84 cell states into the tiles (nothing while a row or column is dragged). */
    void refreshFromDevice();

    /** Rebuilds tiles and cables from the applied block list, then applies a parked selection. */
    void rebuildGeneratedComponents();

    /** Sets every tile's display mode: 0 normal, 2 block information. */
    void setAllBlocksFlag (int mode);

    /**
        The main window's refresh step: the states, then the block list, each read from the device
        model only when the model counted a change since the page last looked, then the display mode.
    */
    void refreshTick();

    /** How many times the page has read the device model's block list or block table (what tests count). */
    int getModelReadCount() const noexcept { return modelReads; }

    /** The command "Block Information" flips it; losing the connection clears it. */
    bool isBlockInfoShown() const noexcept { return blockInfoShown; }
    void setBlockInfoShown (bool shouldShow);

    /** Connection loss or gain, as the main window stores it; losing it resets and disables the page. */
    void setConnected (bool isConnected);
    bool isConnected() const noexcept { return connected; }

    //==============================================================================
    // Row and column moves

    /** The 16-bit move argument for a row (or column) dragged from one slot to another. */
    static uint16_t packMove (bool isRow, int from, int to);

    void showMovePreview (int from, int mode, int distance);
    bool previewDiffersFromGrid();
    void showMoveImage (int row, int column);

    //==============================================================================
    // What the page is made of

    MoxBlockComponent* getCell (int row, int column) const;
    JackComponent* getJack (int row, int column, bool isInput) const;
    const juce::OwnedArray<CableComponent>& getCables() const noexcept { return cables; }
    GridSliderComponent* getColumnSelector() const noexcept { return columnSelector.get(); }
    GridSliderComponent* getRowSelector() const noexcept { return rowSelector.get(); }
    juce::Component* getDragImage() const noexcept { return dragImage.get(); }
    int getBlockSpacingX() const noexcept { return blockSpacingX; }
    int getBlockSpacingY() const noexcept { return blockSpacingY; }
    juce::Rectangle<int> getGridBlockBounds() const noexcept { return gridBlockBounds; }
    const SkinShapeDesc& getFieldGridShape() const noexcept { return fieldGridShape; }
    const JackProps& getInputJackProps() const noexcept { return inputJackProps; }
    const JackProps& getOutputJackProps() const noexcept { return outputJackProps; }
    const BlockCellStyle& getEmptyBlockStyle() const noexcept { return emptyBlockStyle; }
    const BlockCellStyle& getEffectBlockStyle() const noexcept { return effectBlockStyle; }
    float getCableThickness() const noexcept { return cableThickness; }
    juce::Colour getCableColour() const noexcept { return cableColor; }
    juce::Colour getCableColourSelected() const noexcept { return cableColorSelected; }
    const juce::String& getCableToolTip() const noexcept { return cableToolTip; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void gridSliderDragStarted (GridSliderButton* handle) override;
    void gridSliderDragMoved (GridSliderButton* handle) override;
    void gridSliderDragEnded (GridSliderButton* handle) override;

    uint16_t getDragOverBlockId() override { return dragOverBlockId; }
    void setDragOverBlockId (int blockId) override { dragOverBlockId = (uint16_t) blockId; }
    bool isJackCableOptionShown (int row, int column, bool isInput) override;
    void selectCellAt (int row, int column, bool deferred) override;
    void selectCellWithBlockId (uint16_t blockId, bool deferred) override;

    void applyScale (bool applyTransform) override;

private:
    struct JackPair
    {
        std::unique_ptr<JackComponent> input;
        std::unique_ptr<JackComponent> output;
    };

    // Construction (GridUnitContent.cpp)
    void readSkin();
    void createCellsAndJacks();
    void createCursor (const juce::XmlElement& element);
    void addImageSet (const juce::XmlElement& element);

    // Interaction (GridUnitContentInteraction.cpp)
    void clearMarks();
    void untoggleAllCables();
    MoxBlockComponent* findFirstSelectedCell() const;
    bool findCell (const juce::Component* component, int& row, int& column) const;
    bool findJack (const juce::Component* component, int& row, int& column, bool& isInput) const;
    void cellClicked (MoxBlockComponent& cell);
    void jackClicked (JackComponent& jack, int row, int column, bool isInput);
    void handleDeviceEvent();
    void showInEditor (uint16_t blockId);
    template <typename Function>
    void forEachCell (int row, int column, Function&& function);
    template <typename Function>
    void forEachJack (int row, int column, bool isInput, Function&& function);

    // Editing (GridUnitContentEditing.cpp)
    bool cableExists (int fromRow, int fromColumn, int toRow, int toColumn) const;
    void parkCellSelection (int row, int column);
    void parkBlockSelection (uint16_t blockId);
    void selectFollowedBlock();
    void clearMarksKeepingSelection();

    // Refresh and moves (GridUnitContentRefresh.cpp, GridUnitContentMoves.cpp)
    CableComponent* makeCableComponent (int fromRow, int fromColumn, int toRow, int toColumn);
    void removeAllCables();

    /** Puts the cables below the jacks, so that a jack under a cable takes its clicks. */
    void placeCablesUnderTheJacks();

    /** Reads the model's block list and rebuilds the grid when its cells, preset or scene changed; false without a list. */
    bool applyPolledBlockList();

    /** Gives up waiting for the block list of a move that ended done, once it is long overdue. */
    void endMoveWithoutBlockList();

    MainWindowServices* mainWindow = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    MoxBlockComponent::TileServices tileServices;
    CorvaDeviceManager* deviceManager = nullptr;
    ImageDepot* imageDepot = nullptr;
    MidiProcessing* midiProcessing = nullptr;
    SkinManager* skinManager = nullptr;

    int blockSpacingX = 0;
    int blockSpacingY = 0;
    MoxBlockComponent* selectedCell = nullptr;
    JackComponent* selectedJack = nullptr;
    BlockCellStyle emptyBlockStyle;
    BlockCellStyle effectBlockStyle;
    JackProps inputJackProps;
    JackProps outputJackProps;
    float cableThickness = 0.0f;
    juce::Colour cableColor;
    juce::Colour cableColorSelected;
    juce::String cableToolTip;
    uint16_t dragOverBlockId = 0;

    struct PendingCell
    {
        bool isSet = false;
        int row = 0;
        int column = 0;
    } pendingSelectCell;

    /** A click on a tile while the grid was held by an operation, chosen when the grid takes input again. */
    PendingCell clickWhileHeld;

    struct PendingBlock
    {
        bool isSet = false;
        uint16_t blockId = 0;
    } pendingSelectBlockId;

    bool connected = false;
    bool gridFocusMode = false;
    SelectedCell savedSelection;
    bool blockInfoShown = false;
    // The display mode every cell was last given (-1: cells made since, or none given yet).
    int blocksFlagApplied = -1;
    bool blockListValid = false;
    PresetBlockList appliedBlockList;

    // What the cells last showed of the device model's block table: whether it was valid and the
    // table's generation (set again on every change). Cleared whenever the cells are set otherwise.
    struct ShownStates
    {
        bool shown = false;
        bool valid = false;
        uint32_t generation = 0;
    };

    ShownStates shownStates;

    // The device model's preset generation when the page last compared the block list (never during a
    // drag), and whether the model held a list then. Cleared when the page forgets its grid.
    struct ComparedList
    {
        bool made = false;
        uint32_t generation = 0;
        bool valid = false;
    };

    ComparedList comparedList;
    int modelReads = 0;
    PresetBlockList polledBlockList;
    uint16_t selectionBeforeMove = 0;

    /**
        The block selected before a row or column move the unit carries out. The unit's grid can
        reach the page before the move's last answer, half moved between its steps, or after it:
        whatever order they come in, every rebuild selects the tile now holding this block, until
        the first grid shown after the move ended, or until the player selects something else.
    */
    uint16_t followedBlock = 0;
    bool followedMoveEnded = false;

    /** Set while a move the command target accepted waits for the unit's grid to change. */
    bool awaitingMove = false;
    bool moveChangesGrid = false; // the preview of the move awaited differs from the grid shown before it
    uint32_t moveEndedAtMs = 0;   // when the move awaited ended done, waiting for its block list; 0: not ended

    juce::Rectangle<int> lastSliderButtonBounds;
    std::unique_ptr<juce::ImageComponent> dragImage;
    SkinShapeDesc fieldGridShape;
    juce::Rectangle<int> gridBlockBounds;
    std::array<std::array<std::unique_ptr<MoxBlockComponent>, numColumns>, numRows> cells;
    std::array<std::array<JackPair, numColumns>, numRows> jacks;
    juce::OwnedArray<CableComponent> cables;
    std::unique_ptr<GridSliderComponent> columnSelector;
    std::unique_ptr<GridSliderComponent> rowSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridUnitContent)
};
