#pragma once

#include "skin/KELResizableComponent.h"
#include "widgets/lists/PickerItem.h"
#include "widgets/lists/ScrollableListCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/**
    A list of numbered, named items shown as a grid of cells (ScrollableListCell) in a scrolling
    view: items run down a column and continue at the top of the next, and the view scrolls
    sideways. The list keeps which cells are selected, moves the selection with the mouse and the
    keys, lets the user drag cells onto cells (inside one list or between lists), accepts files
    dropped from the desktop, lets its owner rename an item in place, and reports every user action
    to its owner as one event code (getLastEvent) with a change message.

    Events: 1 a press chose a cell (single selection) or pressed a selected one; 2 (or the
    configured code) an item was activated: double-click or Return on a cell, Return on the one
    selected cell, an arrow-key move while keyboard activation is on; 3, 4, 5 a drag was dropped on
    a cell in drag mode 2, 1 (or 0), 3; 6 files dropped on a cell; 7 files dropped on the list
    outside the cells; 8 a rename was asked for; 9 a cell was renamed (delivered synchronously); 10 a
    pop-up-menu click was released on a cell; 11 the selection changed; 12 a cell's icon was clicked
    or Space pressed while something is selected. All but 9 are delivered asynchronously, so several
    events before delivery reach the owner once, with the last code.

    The owner builds the list, sets its public properties, adds it and fills it with setItems
    (again whenever its items change: a rebuild from inside the owner's event handling is safe).
    A list of a few thousand items builds and scrolls without a visible stall: cells share their
    fonts and icons, and their rename editors are made only when opened.

    Message thread only, except getLastEvent, which takes the list's lock.
*/
class KelScrollableListCtrl : public juce::Component,
                              public juce::ChangeListener,
                              public juce::ChangeBroadcaster,
                              public juce::DragAndDropContainer,
                              public juce::FileDragAndDropTarget,
                              public KELResizableComponent
{
public:
    /** The events posted to the owner. */
    enum Event : int32_t
    {
        noEvent = 0,
        cellChosen = 1,
        itemActivated = 2,
        droppedCopy = 3,
        droppedInsert = 4,
        droppedMove = 5,
        filesDroppedOnCell = 6,
        filesDroppedOnList = 7,
        renameRequested = 8,
        itemRenamed = 9,
        contextMenuReleased = 10,
        selectionChanged = 11,
        iconActivated = 12
    };

    /** How the grid is laid out: rows fitted to the view's height, a fixed number of columns or of rows. */
    enum LayoutMode : int
    {
        rowsFitView = 0,
        fixedColumns = 1,
        fixedRows = 2
    };

    /** Builds an empty list at those bounds, which become its design bounds. */
    KelScrollableListCtrl (int x, int y, int width, int height);
    ~KelScrollableListCtrl() override;

    //==============================================================================
    /**
        Deletes all cells and builds one per grid place, giving each a copy of its item (null
        entries leave their cells empty). The cell size grows to fit the widest number and name.
    */
    void setItems (const std::vector<const PickerItem*>& items);
    /** The same from a list of items. */
    void setItems (const std::vector<PickerItem>& items);

    /** Computes rows and columns for count items of that size and sizes the content; setItems calls it. */
    void layoutCells (int cellWidth, int cellHeight, int count);

    /**
        Index -1: every cell gets the selected state. Otherwise with exclusive the cell at index is
        selected and all others deselected; without, only that cell changes. With notify, event 11.
    */
    void setSelected (int index, bool selected, bool exclusive, bool notify);

    /** Selects every cell with a number or a name and deselects the empty ones; event 11. */
    void selectAll();

    /**
        Makes the first cell with content whose item id is id the current and only selected cell (and
        the anchor), scrolled into view when asked; every other cell loses both states. Returns
        whether such a cell exists. Posts no event.
    */
    bool selectItemById (int id, bool scrollTo);

    /**
        Gives the item to the first cell with content whose item id is the item's, in place: no cell is
        built again, so the selection, the current cell and the scroll stay as they are. False when no
        cell shows that id.
    */
    bool replaceItem (const PickerItem& item);

    /** Stores the event under the lock and announces it: synchronously for 9, asynchronously otherwise. */
    void postEvent (int32_t code);
    /** The last event, read under the lock. Any thread. */
    int32_t getLastEvent() const;

    /** The icon drawn in every cell whose item has none (cells built afterwards). */
    void setCellIcon (const juce::Image& image);
    /** The number font (null: a default font), its colour (selected too) and height; applied to existing cells. */
    void setNumberFont (const juce::Font* font, juce::Colour colour, float height);
    /** The four name fonts (null: default fonts), the name colours and height; applied to existing cells. */
    void setCellFonts (const juce::Font* regular, const juce::Font* italic, const juce::Font* bold, const juce::Font* boldItalic,
                       juce::Colour colour, float height);
    /** The background colours of hovered, selected, and selected-and-hovered (or drop-target) cells. */
    void setCellColours (juce::Colour mouseOver, juce::Colour selection, juce::Colour overlapping);
    /** Scroll bars 18 pixels thick. */
    void useThickScrollBars();

    //==============================================================================
    // Reading the grid
    int getNumCells() const noexcept { return (int) cells.size(); }
    ScrollableListCell* getCell (int index) const noexcept;
    int getRows() const noexcept { return rows; }
    int getColumns() const noexcept { return columns; }
    int getCellWidth() const noexcept { return cellWidth; }
    int getCellHeight() const noexcept { return cellHeight; }
    /** The grid index of a cell of this list (column x rows + row), or -1. */
    int indexOf (const ScrollableListCell& cell) const noexcept;
    int countSelected() const noexcept;
    /** The index of the first selected cell, or -1. */
    int getFirstSelected() const noexcept;
    juce::Array<int> getSelectedIndices() const;
    int getAnchorIndex() const noexcept { return anchorIndex; }
    int getCurrentItemId() const noexcept { return currentItemId; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    /** Scrolls the view so that the cell at index is fully visible (as far as it fits). */
    void scrollCellIntoView (int index);

    //==============================================================================
    // The drag and drop state of the last drag or drop
    juce::Array<int> draggedIndices;
    bool dragSourceIsThisList = true;
    juce::Component::SafePointer<juce::Component> dragSource;
    int dropTargetIndex = -1;
    int dropArgument = 0;
    juce::StringArray droppedFiles;

    //==============================================================================
    // Properties the owner sets after construction
    int configuredCellWidth = 0, configuredCellHeight = 0;
    int spacer = 0;
    int layoutMode = rowsFitView;
    int fixedCount = 0;

    juce::String emptyListText;
    juce::Font emptyListFont;
    juce::Colour emptyListColour { 0x00000000 };
    juce::Justification emptyListJustification { juce::Justification::centred };
    juce::Rectangle<int> emptyListArea;

    bool fillBackground = false;
    juce::Colour backgroundColour { 0xFFFFFFFF };
    juce::Colour editorOutlineColour;

    bool dragEnabled = false;
    bool useOwnDragContainer = false;
    bool multiSelection = false;
    bool underlineCurrent = true;
    bool renamable = false;
    int renameMaxLength = 0;
    juce::String renameAllowedCharacters;
    bool refitOnOverflow = false;
    bool keyboardActivation = false;
    int32_t keyboardActivationCode = itemActivated;
    int32_t returnEventCode = itemActivated;
    bool spaceActivates = true;
    bool iconClickActivates = false;

    /** Identifies drags from this list; cells accept drags of this and of the accepted descriptions. */
    juce::String dragDescription;
    juce::StringArray acceptedDescriptions;
    /** The cursors shown while dragging in mode 0 or 1, 2 and 3. */
    std::array<std::optional<juce::MouseCursor>, 3> dragCursors;

    //==============================================================================
    // What the cells call
    void cellMouseEnter (ScrollableListCell&) {}
    void cellMouseExit (ScrollableListCell&) {}
    /** A cell begins a drag: false while dragging is disabled. */
    bool startDragging (ScrollableListCell& source);
    /** Scrolls the view while a drag stays near its edge. */
    void autoScrollDuringDrag (ScrollableListCell& cell, juce::Point<int> positionInCell, bool fast);
    /** Marks count cells from the cell on as drop targets (on, count of 2 or more), or clears all (off). */
    void setDropHighlight (ScrollableListCell& cell, int count, bool on);
    /** A drop on a cell in a drag mode, with the cell's insertion line as its argument. */
    void handleDrop (ScrollableListCell& target, juce::Component* source, int mode, int argument);
    /** The container that runs this list's drags: the list itself or the closest enclosing one. */
    juce::DragAndDropContainer* getDragContainer() const;
    /** The cursor for a drag mode, or null. */
    const juce::MouseCursor* getDragCursor (int mode) const;

    /** Keys: the selection moves across columns (right) and down rows (down); both return the target cell or null. */
    ScrollableListCell* moveSelectionAcross (bool right);
    ScrollableListCell* moveSelectionDown (bool down);

    //==============================================================================
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void resized() override;
    /** @internal */
    void moved() override;
    /** @internal */
    void applyScale (bool applyTransform) override;
    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** @internal */
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    /** @internal */
    void fileDragEnter (const juce::StringArray&, int, int) override {}
    /** @internal */
    void fileDragMove (const juce::StringArray&, int, int) override {}
    /** @internal */
    void fileDragExit (const juce::StringArray&) override {}
    /** @internal */
    void filesDropped (const juce::StringArray&, int, int) override;

private:
    /** The viewed component of the list's view: it holds the cells. */
    class Content : public juce::Component
    {
    public:
        Content() { setName ("ScrollableListContent"); }
    };

    class CellReaper;

    void cellPressed (ScrollableListCell& cell, bool onIcon, juce::ModifierKeys keys);
    void cellReleased (ScrollableListCell& cell, bool onIcon, juce::ModifierKeys keys);
    void cellFilesDropped (ScrollableListCell& cell);
    void cellRenamed (ScrollableListCell& cell);
    void cellContextPressed (ScrollableListCell& cell);
    void cellContextReleased (ScrollableListCell& cell);
    void cellActivated (ScrollableListCell& cell, int32_t code);
    void cellTextTooWide (ScrollableListCell& cell);

    void deleteCells();
    void configureCell (ScrollableListCell& cell, int numberWidth);
    void applyItem (ScrollableListCell& cell, const PickerItem& item);
    void selectOnly (int index);
    ScrollableListCell* moveSelectionTo (int index);
    /** The cell of the current item, where a keyboard move without a selection starts; 0 when none is current. */
    int currentCellIndex() const;

    std::unique_ptr<Content> content;
    juce::Viewport viewport;
    std::vector<std::unique_ptr<ScrollableListCell>> cells;
    std::unique_ptr<CellReaper> reaper;
    int dispatchDepth = 0;

    int rows = 0, columns = 0;
    int cellWidth = 0, cellHeight = 0;

    juce::Font numberFont;
    float numberFontHeight = 12.0f;
    juce::Colour numberColour { 0xFF000000 }, selectedNumberColour { 0xFF000000 };
    juce::Font regularFont, italicFont, boldFont, boldItalicFont;
    float nameFontHeight = 12.0f;
    juce::Colour nameColour { 0xFF000000 }, selectedNameColour { 0xFF000000 }, hoveredNameColour { 0xFF000000 };
    juce::Colour mouseOverColour { 0xFFADD8E6 }, selectionColour { 0xFF00008B }, overlappingColour { 0xFFEE82EE };
    std::shared_ptr<const juce::Drawable> defaultIcon;

    int currentItemId = 0;
    int anchorIndex = 0;
    bool changedOnPress = false;

    struct AutoScroll
    {
        enum Stage { idle, armed, scrolling };
        Stage stage = idle;
        juce::Point<int> start, last;
        juce::uint32 lastTime = 0;
    };
    AutoScroll autoScroll;

    mutable juce::CriticalSection listLock;
    int32_t lastEvent = noEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelScrollableListCtrl)
};
