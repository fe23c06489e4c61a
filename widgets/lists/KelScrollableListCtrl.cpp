/*
 * Turns the owner's items into a grid of cells inside a scrolling view and keeps the cells' look
 * and selection in step with the list. A rebuild through setItems drops the old cells, measures
 * the widest texts, lets layoutCells fix rows and columns, then creates, configures and fills one
 * cell per grid place. The font and colour setters store their values in the list for later cells
 * and also push them to the existing ones. Sizes, spacer, layout mode and rename limits are read
 * during a rebuild, so the owner sets them before setItems. Selection works on grid indices and
 * reports through postEvent, except in selectItemById, which is silent.
 */
#include "widgets/lists/KelScrollableListCtrl.h"

#include <cmath>

// Building the grid, its look, the selection by the owner and the event slot. The mouse, keys,
// drags and cell events are in KelScrollableListCtrlInput.cpp.

/**
    Deletes cells that were replaced while one of them was still announcing an event: a cell is
    never deleted inside its own change broadcast (the owner may rebuild the list from there).
*/
class KelScrollableListCtrl::CellReaper : public juce::AsyncUpdater
{
public:
    // AsyncUpdater must not be destroyed with an update pending; the cells still held go with the
    // vector.
    ~CellReaper() override { cancelPendingUpdate(); }

    void retire (std::unique_ptr<ScrollableListCell> cell)
    {
        // The cell stays alive here until the message loop runs the update, by which time the
        // broadcast that was on the stack has returned.
        retired.push_back (std::move (cell));
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { retired.clear(); }

private:
    std::vector<std::unique_ptr<ScrollableListCell>> retired;
};

namespace
{
    /** The player is typing into a text field that is not one of the list's own (a cell's rename). */
    bool isTypingOutside (const juce::Component& list)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // With no focused component the cast gives null and the answer is false. isParentOf looks
        // through all levels, so an editor nested in a cell counts as the list's own.
        return dynamic_cast<juce::TextEditor*> (focused) != nullptr && ! list.isParentOf (focused);
    }

    int widthOf (const juce::Font& font, const juce::String& text)
    {
        // Rounded up so that a text 41.2 pixels wide gets 42 and is not cut.
        return (int) std::ceil (font.getStringWidthFloat (text));
    }
}

//==============================================================================
KelScrollableListCtrl::KelScrollableListCtrl (int x, int y, int width, int height)
    : content (std::make_unique<Content>()),
      reaper (std::make_unique<CellReaper>())
{
    setName ("KelScrollableListCtrl");
    setBounds (x, y, width, height);
    designRectangle = getBounds();

    editorOutlineColour = getLookAndFeel().findColour (juce::Label::outlineColourId);
    italicFont = juce::Font().italicised();
    boldFont = juce::Font().boldened();
    boldItalicFont = juce::Font().boldened().italicised();

    // The list, not its view or the view's scroll bars, takes the keyboard focus.
    setWantsKeyboardFocus (true);
    viewport.setWantsKeyboardFocus (false);
    viewport.getHorizontalScrollBar().setMouseClickGrabsKeyboardFocus (false);
    viewport.getVerticalScrollBar().setMouseClickGrabsKeyboardFocus (false);
    viewport.getHorizontalScrollBar().setWantsKeyboardFocus (false);
    viewport.getVerticalScrollBar().setWantsKeyboardFocus (false);
    // The false leaves ownership of the content with the list's unique_ptr; the viewport only
    // shows it.
    viewport.setViewedComponent (content.get(), false);
    viewport.setBounds (getLocalBounds());
    addAndMakeVisible (viewport);
}

KelScrollableListCtrl::~KelScrollableListCtrl()
{
    // The listeners and the parent links go first, so that nothing refers to a cell when
    // cells.clear() deletes it.
    for (auto& cell : cells)
        cell->removeChangeListener (this);

    content->removeAllChildren();
    cells.clear();
    viewport.setViewedComponent (nullptr, false);
}

bool KelScrollableListCtrl::replaceItem (const PickerItem& item)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& cell : cells)
    {
        if (cell->hasContent() && cell->getItem().id == item.id)
        {
            // Nothing is measured or laid out here: the cell keeps the bounds that the last
            // setItems gave it.
            cell->setItem (item);
            return true;
        }
    }

    return false;
}

ScrollableListCell* KelScrollableListCtrl::getCell (int index) const noexcept
{
    // Indices such as -1 or one past the end give null, which callers use as their range check.
    return juce::isPositiveAndBelow (index, (int) cells.size()) ? cells[(size_t) index].get() : nullptr;
}

int KelScrollableListCtrl::indexOf (const ScrollableListCell& cell) const noexcept
{
    // The position is computed from the cell's own row and column, then checked against the grid,
    // so a cell of another list or a replaced one gives -1. With 4 rows, column 2, row 1 is index
    // 9.
    const auto index = cell.getColumn() * rows + cell.getRow();
    return getCell (index) == &cell ? index : -1;
}

int KelScrollableListCtrl::countSelected() const noexcept
{
    int count = 0;

    for (const auto& cell : cells)
        count += cell->isSelected() ? 1 : 0;

    return count;
}

int KelScrollableListCtrl::getFirstSelected() const noexcept
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->isSelected())
            return (int) i;

    return -1;
}

juce::Array<int> KelScrollableListCtrl::getSelectedIndices() const
{
    juce::Array<int> selected;

    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->isSelected())
            selected.add ((int) i);

    return selected;
}

//==============================================================================
void KelScrollableListCtrl::deleteCells()
{
    content->removeAllChildren();

    for (auto& cell : cells)
    {
        cell->removeChangeListener (this);

        // During a dispatch ownership moves to the reaper and leaves a null entry behind;
        // otherwise the cell stays in the vector and is deleted by the clear below.
        if (dispatchDepth > 0)
            reaper->retire (std::move (cell));
    }

    cells.clear();
}

void KelScrollableListCtrl::setItems (const std::vector<PickerItem>& items)
{
    std::vector<const PickerItem*> pointers;
    pointers.reserve (items.size());

    for (const auto& item : items)
        pointers.push_back (&item);

    // The pointers refer into the caller's vector and are needed only until this call returns.
    setItems (pointers);
}

// The items must not be stored inside this list's own cells, because the old cells are dropped
// before the items are read.
void KelScrollableListCtrl::setItems (const std::vector<const PickerItem*>& items)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deleteCells();

    // Each rebuild starts again from the configured size. Otherwise the spacer would be added
    // again every time and the cells could never become narrower.
    cellWidth = configuredCellWidth;
    cellHeight = configuredCellHeight;

    const auto measuredNumberFont = numberFont.withHeight (numberFontHeight);
    const auto measuredNameFont = regularFont.withHeight (nameFontHeight);
    int numberWidth = 0, nameWidth = 0;

    for (const auto* item : items)
    {
        if (item == nullptr)
            continue;

        // Number and name are measured separately because all cells share one number column; the
        // extra "W" leaves some room after the longest name.
        numberWidth = juce::jmax (numberWidth, widthOf (measuredNumberFont, item->numberText));
        nameWidth = juce::jmax (nameWidth, widthOf (measuredNameFont, item->nameText + "W"));
    }

    // With a configured width of 100, numbers 30 wide, names 90 wide and a spacer of 20, the width
    // becomes max(100, 120) + 20 = 140.
    cellWidth = juce::jmax (cellWidth, numberWidth + nameWidth);
    cellHeight = juce::jmax (cellHeight, juce::roundToInt (juce::jmax (numberFontHeight, nameFontHeight)));
    cellWidth += spacer;

    // Null entries are counted too, so they keep their place in the grid.
    layoutCells (cellWidth, cellHeight, (int) items.size());

    if (rows >= 1 && columns >= 1)
    {
        // This can exceed the number of items: 10 items in 4 rows make 3 columns and 12 cells, the
        // last two without an item.
        const auto places = (size_t) rows * (size_t) columns;
        cells.reserve (places);

        for (int c = 0; c < columns; ++c)
        {
            for (int r = 0; r < rows; ++r)
            {
                auto cell = std::make_unique<ScrollableListCell> (r, c);
                cell->setBounds (cellWidth * c, cellHeight * r + 1, cellWidth, cellHeight);
                // Configured before the item is applied, because an item may override the list's
                // name colours and rename limits.
                configureCell (*cell, numberWidth);

                // Runs down the columns and must match both the order of the push_back calls and
                // the formula in indexOf.
                const auto index = (size_t) c * (size_t) rows + (size_t) r;

                if (index < items.size() && items[index] != nullptr)
                    applyItem (*cell, *items[index]);

                // Visible before it is added: a component made visible inside a shown parent costs a repaint each.
                cell->setVisible (true);
                content->addChildComponent (*cell);
                cells.push_back (std::move (cell));
            }
        }
    }

    // The old anchor pointed into the deleted grid. currentItemId is kept, but no new cell is
    // marked current or selected here.
    anchorIndex = 0;
    changedOnPress = false;

    // The list takes the keys after a rebuild, unless the player is typing elsewhere (a search
    // field that filters this list as it goes keeps its editor and its focus).
    if (isShowing() && ! isTypingOutside (*this))
        grabKeyboardFocus();

    // Paint depends on whether there are cells, as the empty-list text may have to appear or
    // vanish.
    repaint();
}

// Needs the cell's bounds to be set and cellWidth and cellHeight to be final, since the scaling
// step records the bounds and the three areas are cut from that size.
void KelScrollableListCtrl::configureCell (ScrollableListCell& cell, int numberWidth)
{
    cell.addChangeListener (this);
    cell.setScaleFactor (scaleFactor);
    cell.numberFont = numberFont;
    cell.numberFontHeight = numberFontHeight;
    cell.numberColour = numberColour;
    // A colour value of 0 counts as not set, and the selected number then keeps the normal number
    // colour.
    cell.selectedNumberColour = selectedNumberColour.getARGB() != 0 ? selectedNumberColour : numberColour;
    cell.setNameFonts (&regularFont, &italicFont, &boldFont, &boldItalicFont, nameColour, selectedNameColour, hoveredNameColour, nameFontHeight);
    cell.mouseOverColour = mouseOverColour;
    cell.selectionColour = selectionColour;
    cell.overlappingColour = overlappingColour;
    cell.editorOutlineColour = editorOutlineColour;
    cell.underlineCurrent = underlineCurrent;
    cell.renamable = renamable;
    cell.renameMaxLength = renameMaxLength;
    cell.renameAllowedCharacters = renameAllowedCharacters;
    cell.applyScale (false);

    // Icon, number and name lie side by side. With a spacer of 20, numbers 30 wide and a cell 140
    // wide, they span 0 to 20, 20 to 50 and 50 to 140.
    cell.iconArea = { 0, 0, spacer, cellHeight };
    cell.numberArea = { spacer, 0, numberWidth, cellHeight };
    cell.nameArea = juce::Rectangle<int>::leftTopRightBottom (spacer + numberWidth, 0, cellWidth, cellHeight);
}

void KelScrollableListCtrl::applyItem (ScrollableListCell& cell, const PickerItem& item)
{
    cell.setItem (item);

    // A negative column width means the list's spacer and a negative size means the drawable's own
    // height; 0 is taken as given. The list's default icon is used only when the item brings none.
    if (item.icon != nullptr)
        cell.setIcon (item.icon, item.iconColumnWidth < 0 ? spacer : item.iconColumnWidth,
                      item.iconSize >= 0 ? item.iconSize : juce::roundToInt (item.icon->getDrawableBounds().getHeight()));
    else if (defaultIcon != nullptr)
        cell.setIcon (defaultIcon, spacer, juce::roundToInt (defaultIcon->getDrawableBounds().getHeight()));

    // The item's colour also serves as the selected colour, but only if the cell has none set
    // (value 0).
    if (item.hasNameColour)
        cell.setNameColours (item.nameColour, cell.getSelectedNameColour().getARGB() == 0 ? item.nameColour : cell.getSelectedNameColour());

    // Replaces the list-wide limits that configureCell has just given the cell.
    if (item.hasRenameRestrictions)
    {
        cell.renameMaxLength = item.renameMaxLength;
        cell.renameAllowedCharacters = item.renameAllowedCharacters;
    }
}

void KelScrollableListCtrl::layoutCells (int widthOfCells, int heightOfCells, int count)
{
    count = juce::jmax (0, count);

    // A layout with a cell height or a fixed count of 0 (a skin without them) counts one, not none.
    const auto divisor = [] (int value) { return juce::jmax (1, value); };

    switch (layoutMode)
    {
        case fixedRows:
            rows = divisor (fixedCount);
            // Division rounded up: 10 items in 4 rows give 2 full columns and one more for the
            // remaining 2.
            columns = count / rows + (count % rows != 0 ? 1 : 0);
            break;

        case fixedColumns:
            columns = divisor (fixedCount);
            rows = count / columns + (count % columns != 0 ? 1 : 0);
            break;

        case rowsFitView:
            // The scroll bar's thickness is held back so that a horizontal bar does not cover the
            // last row. A view 200 high with an 18 pixel bar and cells 20 high gives 182 / 20 = 9
            // rows; a view too low for one cell still gets one row.
            rows = juce::jmax (1, juce::jmax (0, viewport.getHeight() - viewport.getScrollBarThickness()) / divisor (heightOfCells));
            columns = count / rows + (count % rows != 0 ? 1 : 0);
            break;

        default:
            // An unknown mode gives an empty grid, and setItems then builds no cells.
            rows = columns = 0;
            break;
    }

    // The content's size sets how far the viewport can scroll.
    content->setBounds (0, 0, columns * widthOfCells, rows * heightOfCells);
}

//==============================================================================
void KelScrollableListCtrl::setSelected (int index, bool selected, bool exclusive, bool notify)
{
    // In this case exclusive has no effect.
    if (index == -1)
    {
        for (auto& cell : cells)
            cell->setSelected (selected);
    }
    else if (auto* target = getCell (index))
    {
        if (exclusive)
        {
            // Here the target always ends up selected, whatever the selected argument says.
            for (auto& cell : cells)
                cell->setSelected (cell.get() == target);
        }
        else
        {
            target->setSelected (selected);
        }
    }

    // Posted whether or not any cell changed its state, even for an index outside the grid.
    if (notify)
        postEvent (selectionChanged);
}

void KelScrollableListCtrl::selectAll()
{
    for (auto& cell : cells)
        cell->setSelected (cell->hasContent());

    postEvent (selectionChanged);
}

bool KelScrollableListCtrl::selectItemById (int id, bool scrollTo)
{
    // Stored before the search, so the id is remembered even when no cell shows it.
    currentItemId = id;
    int found = -1;

    for (size_t i = 0; i < cells.size(); ++i)
    {
        auto& cell = *cells[i];
        // The test on found lets only the first of several cells with the same id match.
        const auto isIt = found < 0 && cell.hasContent() && cell.getItem().id == id;

        if (isIt)
            found = (int) i;

        // Written to every cell, so the old current and selected marks are cleared in the same
        // pass, also when the id is not found.
        cell.setCurrent (isIt);
        cell.setSelected (isIt);
    }

    if (found < 0)
        return false;

    anchorIndex = found;

    if (scrollTo)
        scrollCellIntoView (found);

    return true;
}

void KelScrollableListCtrl::scrollCellIntoView (int index)
{
    const auto* cell = getCell (index);

    if (cell == nullptr)
        return;

    // The content's position is the negative of the scroll position: -100 means scrolled 100
    // pixels to the right.
    const auto origin = content->getPosition();
    auto x0 = origin.x, y0 = origin.y;
    const auto visibleWidth = viewport.getMaximumVisibleWidth(), visibleHeight = viewport.getMaximumVisibleHeight();

    const auto place = [] (int offset, int start, int size, int visible)
    {
        // A cell that begins before the visible part, or is larger than it, is aligned by its
        // start. At offset -100 a cell starting at 60 gives -60.
        if (offset + start < 0 || size > visible)
            return -start;

        // A cell that runs past the far edge moves the content just far enough: offset 0, start
        // 180, size 50 and 200 visible give -30.
        if (offset + start + size > visible)
            return offset - (offset + start + size - visible);

        return offset;
    };

    x0 = place (x0, cell->getX(), cell->getWidth(), visibleWidth);
    y0 = place (y0, cell->getY(), cell->getHeight(), visibleHeight);

    // The sign is turned back because the viewport expects the view's position over the content.
    if (x0 != origin.x || y0 != origin.y)
        viewport.setViewPosition (-x0, -y0);
}

//==============================================================================
void KelScrollableListCtrl::postEvent (int32_t code)
{
    {
        // The inner block releases the lock before the announcement, so listeners do not run while
        // it is held.
        const juce::ScopedLock hold (listLock);
        lastEvent = code;
    }

    if (code == itemRenamed)
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}

int32_t KelScrollableListCtrl::getLastEvent() const
{
    const juce::ScopedLock hold (listLock);
    return lastEvent;
}

//==============================================================================
void KelScrollableListCtrl::setCellIcon (const juce::Image& image)
{
    auto drawable = std::make_shared<juce::DrawableImage>();
    drawable->setImage (image);
    // applyItem hands this one shared drawable to the cells that need it, so the image is not
    // built once per cell.
    defaultIcon = std::move (drawable);
}

void KelScrollableListCtrl::setNumberFont (const juce::Font* font, juce::Colour colour, float height)
{
    numberFont = font != nullptr ? *font : juce::Font();
    numberColour = selectedNumberColour = colour;
    // Column widths are not measured again here; the new font affects them at the next setItems.
    numberFontHeight = height;

    for (auto& cell : cells)
    {
        cell->numberFont = numberFont;
        cell->numberFontHeight = height;
        cell->numberColour = cell->selectedNumberColour = colour;
        cell->repaint();
    }
}

void KelScrollableListCtrl::setCellFonts (const juce::Font* regular, const juce::Font* italic, const juce::Font* bold, const juce::Font* boldItalic,
                                          juce::Colour colour, float height)
{
    regularFont = regular != nullptr ? *regular : juce::Font();
    italicFont = italic != nullptr ? *italic : juce::Font().italicised();
    boldFont = bold != nullptr ? *bold : juce::Font().boldened();
    boldItalicFont = boldItalic != nullptr ? *boldItalic : juce::Font().boldened().italicised();
    nameColour = selectedNameColour = hoveredNameColour = colour;
    nameFontHeight = height;

    // The list's fonts must be assigned before this loop, because the cells are given the
    // addresses of these members.
    for (auto& cell : cells)
        cell->setNameFonts (&regularFont, &italicFont, &boldFont, &boldItalicFont, colour, colour, colour, height);
}

void KelScrollableListCtrl::setCellColours (juce::Colour mouseOver, juce::Colour selection, juce::Colour overlapping)
{
    mouseOverColour = mouseOver;
    selectionColour = selection;
    overlappingColour = overlapping;

    for (auto& cell : cells)
    {
        cell->mouseOverColour = mouseOver;
        cell->selectionColour = selection;
        cell->overlappingColour = overlapping;
        cell->repaint();
    }
}

void KelScrollableListCtrl::useThickScrollBars()
{
    // The rowsFitView layout subtracts this thickness but is not recomputed here, so call this
    // before setItems.
    viewport.setScrollBarThickness (18);
}

//==============================================================================
void KelScrollableListCtrl::paint (juce::Graphics& g)
{
    if (fillBackground)
        g.fillAll (backgroundColour);

    // Depends on grid places, not on content: a list holding only null entries has cells and shows
    // no text.
    if (cells.empty() && emptyListText.isNotEmpty())
    {
        g.setFont (emptyListFont);
        g.setColour (emptyListColour);
        // The 100 is the maximum number of lines, so a long text may wrap within its area.
        g.drawFittedText (emptyListText, emptyListArea, emptyListJustification, 100);
    }
}

void KelScrollableListCtrl::enablementChanged()
{
    // isEnabled is also false while a parent is disabled, and JUCE calls this method for such
    // changes too.
    const auto enabled = isEnabled();

    for (auto& cell : cells)
        cell->setEnabled (enabled);
}

void KelScrollableListCtrl::resized()
{
    // Only the view follows the new size; the number of rows stays as it is until the next
    // layoutCells.
    viewport.setBounds (getLocalBounds());
}

void KelScrollableListCtrl::moved()
{
    viewport.setBounds (getLocalBounds());
}

void KelScrollableListCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    // The cells sit inside the list, which carries the transform: they only record their design bounds.
    for (auto& cell : cells)
    {
        // The same two calls, in the same order, as configureCell makes for new cells, so old and
        // new cells agree on the factor.
        cell->setScaleFactor (scaleFactor);
        cell->applyScale (false);
    }
}
