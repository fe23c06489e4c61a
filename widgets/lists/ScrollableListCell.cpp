/*
 * Draws one cell of the list and turns mouse, key, rename and file-drop input into events for it.
 * postEvent puts each event in a bounded queue under cellLock and sends a change message, upon
 * which the list collects the queue with takeEvents. Drags bypass the queue and call the list
 * directly, found through the parent chain, so they need the cell to be inside a list. The rename
 * label is made on first use, styled from the cell's fields, and its result is written into the
 * item before the event is posted.
 */
#include "widgets/lists/ScrollableListCell.h"

#include "core/DialogService.h"
#include "widgets/lists/KelScrollableListCtrl.h"

#include <cmath>

namespace
{
    // With Shift and Command both held neither test is true, so computeDragMode treats the pair
    // like no key at all.
    bool isShiftAlone (juce::ModifierKeys keys) noexcept { return keys.isShiftDown() && ! keys.isCommandDown(); }
    bool isCommandAlone (juce::ModifierKeys keys) noexcept { return keys.isCommandDown() && ! keys.isShiftDown(); }

    int widthOf (const juce::Font& font, const juce::String& text)
    {
        // Rounded up, so that a text 40.2 pixels wide counts as 41 and is not judged to fit when
        // it does not.
        return (int) std::ceil (font.getStringWidthFloat (text));
    }
}

//==============================================================================
AutoVisibleLabel::AutoVisibleLabel() = default;

AutoVisibleLabel::~AutoVisibleLabel()
{
    // An open editor holds the filter without owning it, and outlives it.
    if (auto* textEditor = getCurrentTextEditor())
        textEditor->setInputFilter (nullptr, false);
}

void AutoVisibleLabel::editorShown (juce::TextEditor* textEditor)
{
    if (textEditor != nullptr && (maxLength > 0 || allowedCharacters.isNotEmpty()))
    {
        // The filter is reused from edit to edit and replaced when the limits differ. A negative
        // maxLength is compared as 0.
        if (nameFilter == nullptr || nameFilter->getMaxLength() != juce::jmax (0, maxLength) || (allowedCharacters.isNotEmpty() && nameFilter->getAllowedCharacters() != allowedCharacters))
            nameFilter = std::make_unique<NameInputFilter> (maxLength, allowedCharacters);

        // Called for each new editor, with the text the label has before anything is typed.
        nameFilter->beginEdit (*textEditor, getText());
    }

    // The label hides itself whenever its editor closes, so it has to be shown again for each
    // edit.
    setVisible (true);
}

void AutoVisibleLabel::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    // The filter must hear of the cancel first: the base class closes the editor, which runs
    // editorAboutToBeHidden and its settleIn.
    if (nameFilter != nullptr)
        nameFilter->cancelEdit();

    juce::Label::textEditorEscapeKeyPressed (textEditor);
}

void AutoVisibleLabel::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // What the edit stores is settled before the label takes the editor's text (Return, a click
    // elsewhere and the loss of focus all end the edit here).
    if (nameFilter != nullptr)
        nameFilter->settleIn (textEditor);

    juce::Label::textEditorReturnKeyPressed (textEditor);
}

void AutoVisibleLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    // An editor closed by its owner keeping what was typed is settled too.
    if (nameFilter != nullptr && textEditor != nullptr)
        nameFilter->settleIn (*textEditor);

    // Hiding the label uncovers the name that the cell paints, and the list takes the focus back
    // so that the arrow keys work again after an edit.
    setVisible (false);

    if (auto* list = findParentComponentOfClass<KelScrollableListCtrl>())
        list->grabKeyboardFocus();
}

//==============================================================================
ScrollableListCell::ScrollableListCell (int rowToUse, int columnToUse)
    : row (rowToUse), column (columnToUse)
{
    // A click on a cell gives the keyboard focus to the list, which handles the keys.
    setWantsKeyboardFocus (false);
}

ScrollableListCell::~ScrollableListCell()
{
    if (renameLabel != nullptr)
        renameLabel->removeListener (this);
}

// Looked up on each call instead of stored, so it follows the cell if its parent changes. It is
// null while the cell is outside a list, and the callers here test for that.
KelScrollableListCtrl* ScrollableListCell::getList() const
{
    return findParentComponentOfClass<KelScrollableListCtrl>();
}

void ScrollableListCell::setItem (const PickerItem& newItem)
{
    item = newItem;
    itemGiven = true;
    // Copied out of the item because the list's cellReleased reads the cell's own flag.
    renamable = item.renamable;
    repaint();
}

// The icon does not come from setItem: paint draws the drawable given here, and only while the
// item's showIcon is set.
void ScrollableListCell::setIcon (std::shared_ptr<const juce::Drawable> drawable, int columnWidth, int size)
{
    icon = std::move (drawable);
    iconColumnWidth = columnWidth;
    iconSize = size;
    repaint();
}

void ScrollableListCell::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void ScrollableListCell::setCurrent (bool shouldBeCurrent)
{
    if (current != shouldBeCurrent)
    {
        current = shouldBeCurrent;
        repaint();
    }
}

void ScrollableListCell::setDropTarget (bool shouldBeTarget)
{
    // During a drag the list may set this on all of its cells at each mouse move, so only a real
    // change repaints.
    if (dropTarget != shouldBeTarget)
    {
        dropTarget = shouldBeTarget;
        repaint();
    }
}

void ScrollableListCell::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted != shouldBeHighlighted)
    {
        highlighted = shouldBeHighlighted;
        repaint();
    }
}

// A null font is replaced by the default font in the matching style, and a selected or hovered
// colour whose ARGB is 0 by the normal colour. The height is kept apart and applied when drawing
// or measuring, so the heights of the fonts passed in do not matter.
void ScrollableListCell::setNameFonts (const juce::Font* regular, const juce::Font* italic, const juce::Font* bold, const juce::Font* boldItalic,
                                       juce::Colour colour, juce::Colour selectedColour, juce::Colour hoveredColour, float height)
{
    regularFont = regular != nullptr ? *regular : juce::Font();
    italicFont = italic != nullptr ? *italic : juce::Font().italicised();
    boldFont = bold != nullptr ? *bold : juce::Font().boldened();
    boldItalicFont = boldItalic != nullptr ? *boldItalic : juce::Font().boldened().italicised();
    nameColour = colour;
    selectedNameColour = selectedColour.getARGB() != 0 ? selectedColour : colour;
    hoveredNameColour = hoveredColour.getARGB() != 0 ? hoveredColour : colour;
    nameFontHeight = height;
    styleRenameLabel();
    repaint();
}

void ScrollableListCell::setNameColours (juce::Colour colour, juce::Colour selectedColour)
{
    nameColour = colour;
    selectedNameColour = selectedColour;
    styleRenameLabel();
}

// Adds the width of the number to that of the name plus a "W" as spare room. A number 30 wide and
// a name of 95 with its "W" need 125, so a cell 120 wide posts textTooWide, and the list lays its
// items out again if it is set to. The name is measured in the regular font, whatever style it is
// drawn in.
void ScrollableListCell::checkTextFits (const juce::String& number, const juce::String& name)
{
    const auto needed = widthOf (numberFont.withHeight (numberFontHeight), number) + widthOf (regularFont.withHeight (nameFontHeight), name + "W");

    if (needed > getWidth())
        postEvent (textTooWide, 0);

    repaint();
}

// Chooses the mode from what the item allows and the keys held. With the four drag settings at
// their defaults, no key moves, Shift alone copies and Command alone inserts. A key whose mode the
// item does not allow falls back to the item's default.
int ScrollableListCell::computeDragMode (const PickerItem& forItem, juce::ModifierKeys keys) noexcept
{
    if (forItem.defaultMove)
    {
        if (isShiftAlone (keys))
            return forItem.shiftCopy ? dragCopy : dragMove;

        if (isCommandAlone (keys) && forItem.commandInsert)
            return dragInsert;

        return dragMove;
    }

    // Without defaultMove, inserting needs no key, and Shift alone turns it into a copy where that
    // is allowed.
    if (forItem.commandInsert)
        return isShiftAlone (keys) && forItem.shiftCopy ? dragCopy : dragInsert;

    // With neither moving nor inserting allowed, the keys no longer matter: the item is copied if
    // it may be, else dragged plainly.
    return forItem.shiftCopy ? dragCopy : dragPlain;
}

// True exactly when computeDragMode would give dragInsert for this cell's item; the two must be
// changed together, or the insertion line would promise something other than the drop does.
bool ScrollableListCell::wouldInsert (juce::ModifierKeys keys) const noexcept
{
    if (item.defaultMove)
        return isCommandAlone (keys) && item.commandInsert;

    return item.commandInsert && ! (isShiftAlone (keys) && item.shiftCopy);
}

void ScrollableListCell::postEvent (int32_t code, int32_t argument, juce::ModifierKeys keys)
{
    {
        // Two records are kept: the newest event for getEvent, and the queue for takeEvents. The
        // lock covers only the storing and is released before the change message is sent.
        const juce::ScopedLock hold (cellLock);
        eventCode = code;
        eventArgument = argument;
        eventKeys = keys;

        // A press and its release can both come before the change message is delivered: the list
        // takes them in order. A list that stopped listening leaves only the newest few.
        if (pendingEvents.size() >= maxPendingEvents)
            pendingEvents.erase (pendingEvents.begin());

        pendingEvents.push_back ({ code, argument, keys });
    }

    // Several messages sent before delivery arrive as one callback, so the queue, not the number
    // of callbacks, tells how many events there were.
    sendChangeMessage();
}

std::vector<ScrollableListCell::PostedEvent> ScrollableListCell::takeEvents()
{
    const juce::ScopedLock hold (cellLock);
    std::vector<PostedEvent> taken;
    // The swap leaves the queue empty, so each event is handed out once, and the list can work
    // through its copy without holding the lock.
    taken.swap (pendingEvents);
    return taken;
}

// Gives the newest event without removing it; takeEvents does not clear it either, so it can still
// be read after the queue has been collected.
int32_t ScrollableListCell::getEvent (int32_t& argument, juce::ModifierKeys& keys) const
{
    const juce::ScopedLock hold (cellLock);
    argument = eventArgument;
    keys = eventKeys;
    return eventCode;
}

bool ScrollableListCell::isOnIcon (juce::Point<int> position) const
{
    return icon != nullptr && iconArea.contains (position);
}

//==============================================================================
AutoVisibleLabel& ScrollableListCell::getRenameLabel()
{
    if (renameLabel == nullptr)
    {
        // Made on first use: a long list would otherwise carry thousands of hidden editors.
        renameLabel = std::make_unique<AutoVisibleLabel>();
        // No click opens the editor by itself: a rename starts only through showRenameEditor.
        renameLabel->setEditable (false, false, false);
        renameLabel->setColour (juce::Label::backgroundColourId, juce::Colours::white);
        renameLabel->addListener (this);
        addChildComponent (*renameLabel);
        // Needed here because earlier calls of styleRenameLabel returned at once while there was
        // no label.
        styleRenameLabel();
    }

    return *renameLabel;
}

void ScrollableListCell::showRenameEditor()
{
    auto& label = getRenameLabel();
    // Without a notification, or filling in the old name would itself reach labelTextChanged as a
    // rename.
    label.setText (item.nameText, juce::dontSendNotification);

    // Shown first: its editor takes the keyboard focus, which only a showing component can.
    label.setVisible (true);
    label.showEditor();
}

bool ScrollableListCell::isRenameEditorOpen() const
{
    return renameLabel != nullptr && renameLabel->isBeingEdited();
}

void ScrollableListCell::styleRenameLabel()
{
    // The setters and resized call this whether or not a label exists; the values stay in the
    // cell's fields until getRenameLabel makes one.
    if (renameLabel == nullptr)
        return;

    renameLabel->setBounds (getLocalBounds());
    renameLabel->setFont (regularFont.withHeight (nameFontHeight));
    renameLabel->setColour (juce::Label::textColourId, nameColour);
    renameLabel->setColour (juce::TextEditor::focusedOutlineColourId, editorOutlineColour);
    // The label looks at these limits when an editor opens, so a change during an edit counts from
    // the next one.
    renameLabel->maxLength = renameMaxLength;
    renameLabel->allowedCharacters = renameAllowedCharacters;
}

void ScrollableListCell::labelTextChanged (juce::Label* label)
{
    if (label != renameLabel.get())
        return;

    const auto newName = label->getText();

    // Letter case is ignored: with "Init" reserved, "INIT" is refused too. The item then keeps its
    // old name, no event is posted, and the editor opens again behind the message.
    if (reservedNames.contains (newName, true))
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Warning",
                                                          "This name is reserved.\nPlease enter a different name.");
        label->showEditor();
    }
    else
    {
        // The cell's item is what the owner reads the new name from.
        item.nameText = newName;
        postEvent (renamed, 0);
    }

    repaint();
}

//==============================================================================
void ScrollableListCell::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        setHighlighted (true);

    if (auto* list = getList())
        list->cellMouseEnter (*this);
}

void ScrollableListCell::mouseExit (const juce::MouseEvent&)
{
    // Cleared even when the cell is disabled, so that one disabled under the pointer does not stay
    // highlighted.
    setHighlighted (false);

    if (auto* list = getList())
        list->cellMouseExit (*this);
}

void ScrollableListCell::focusGained (FocusChangeType)
{
    setHighlighted (hasKeyboardFocus (true));
}

void ScrollableListCell::focusLost (FocusChangeType)
{
    // Child components count as well, so the highlight stays when the focus passes to the rename
    // editor inside the cell.
    setHighlighted (hasKeyboardFocus (true));
}

void ScrollableListCell::mouseDown (const juce::MouseEvent& event)
{
    if (! hasContent() || ! isEnabled())
        return;

    const auto onIcon = isOnIcon (event.getPosition()) ? 1 : 0;

    // The context button is tested first, so it does not select or activate however often it is
    // clicked. A double click posts pressed, released and then activated; its second release posts
    // nothing.
    if (event.mods.isPopupMenu())
        postEvent (contextPressed, onIcon, event.mods);
    else if (event.getNumberOfClicks() == 1)
        postEvent (pressed, onIcon, event.mods);
    else
        postEvent (activated, 0, event.mods);

    // Drags keep arriving while the mouse is held still, so that the list scrolls on.
    beginDragAutoRepeat (250);
}

void ScrollableListCell::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || event.mods.isPopupMenu() || ! item.draggable || ! event.mouseWasDraggedSinceMouseDown() || ! hasContent())
        return;

    auto* list = getList();

    if (list == nullptr || list->getDragContainer() == nullptr)
        return;

    // While the pointer is outside the list, a drag neither starts nor scrolls the list from here.
    if (! list->getLocalBounds().contains (list->getLocalPoint (this, event.getPosition())))
        return;

    if (! dragStarted)
    {
        // Asked once per drag. If the list refuses, dragStarted stays false and the next mouse
        // move asks again.
        dragStarted = list->startDragging (*this);

        if (! dragStarted)
            return;
    }

    list->autoScrollDuringDrag (*this, event.getPosition(), event.mods.isCommandDown());

    const auto mode = computeDragMode (item, event.mods);

    // The keys are read at each drag event, repeats included, so pressing Shift in mid-drag
    // changes the mode even if the mouse is still. A mode without a cursor of its own leaves the
    // previous one showing.
    if (mode != dragMode)
    {
        if (const auto* modeCursor = list->getDragCursor (mode))
            setMouseCursor (*modeCursor);

        dragMode = mode;
    }
}

void ScrollableListCell::mouseUp (const juce::MouseEvent& event)
{
    // Done before any return, so that the repeat started in mouseDown also ends after a drag or on
    // a cell that has since been disabled.
    beginDragAutoRepeat (0);

    // The release that ends a drag posts nothing; otherwise cellReleased would reduce the dragged
    // selection to one cell or ask for a rename.
    if (dragStarted)
    {
        dragStarted = false;
        dragMode = dragPlain;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        return;
    }

    if (! isEnabled() || ! hasContent())
        return;

    const auto onIcon = isOnIcon (event.getPosition()) ? 1 : 0;

    if (event.mods.isPopupMenu())
        postEvent (contextReleased, onIcon, event.mods);
    else if (event.getNumberOfClicks() == 1)
        postEvent (released, onIcon, event.mods);
}

bool ScrollableListCell::keyPressed (const juce::KeyPress& key)
{
    // Return does the same as a double click. Other keys are returned as unhandled and go on to
    // the parent.
    if (key == juce::KeyPress::returnKey && hasContent())
    {
        postEvent (activated, 0);
        return true;
    }

    return false;
}

//==============================================================================
void ScrollableListCell::paint (juce::Graphics& g)
{
    // The open label fills the whole cell with its own background, so there is nothing to draw
    // beneath it.
    if (isRenameEditorOpen())
        return;

    auto numberInk = numberColour, nameInk = nameColour;
    juce::Colour background;

    // Selection comes before the mouse highlight, the highlight before the drop mark, and the
    // item's own background is used last. A selected cell that is also highlighted or a drop
    // target gets overlappingColour.
    if (selected)
    {
        background = highlighted || dropTarget ? overlappingColour : selectionColour;
        numberInk = selectedNumberColour;
        nameInk = selectedNameColour;
    }
    else if (hasContent())
    {
        if (highlighted)
        {
            background = mouseOverColour;
            nameInk = hoveredNameColour;
        }
        else if (dropTarget)
            background = mouseOverColour;
        else if (item.hasItemBackground)
            background = item.itemBackground;
    }

    // Most cells have no background: filling with a transparent colour would cost a blend per pixel.
    if (! background.isTransparent())
    {
        g.setColour (background);
        // Leaves one pixel free on the left and right. The limit at 0 matters for very narrow
        // cells: a width of 1 would otherwise give -1.
        g.fillRect (1, 0, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight()));
    }

    // Applied after the state colours, so an item's own number colour also shows while the cell is
    // selected.
    if (item.hasNumberColour)
        numberInk = item.numberColour;

    g.setFont (numberFont.withHeight (numberFontHeight));

    if (item.hasNumberBackground)
    {
        g.setColour (item.numberBackground);
        g.fillRoundedRectangle (numberArea.reduced (1).toFloat(), item.numberCornerSize);
    }

    g.setColour (numberInk);
    g.drawText (item.numberText, numberArea, item.numberJustification, true);

    // The current item is drawn in italics whatever its own style: one that is bold as well gets
    // the bold italic font.
    const auto emphasised = current || item.italic;
    auto font = emphasised ? (item.bold ? boldItalicFont : italicFont) : (item.bold ? boldFont : regularFont);
    font = font.withHeight (nameFontHeight);

    if (current && underlineCurrent)
        font.setUnderline (true);

    if (item.hasNameBackground)
    {
        g.setColour (item.nameBackground);
        g.fillRoundedRectangle (nameArea.reduced (1).toFloat(), item.nameCornerSize);
    }

    g.setFont (font);
    g.setColour (nameInk);
    g.drawText (item.nameText, nameArea, item.nameJustification, true);

    if (dropTarget && hasContent() && insertionLine != noLine)
    {
        // Drawn one pixel inside the edge: in a cell 20 high, y is 1 or 19.
        const auto y = insertionLine == lineAtTop ? 1.0f : (float) getHeight() - 1.0f;
        g.setColour (juce::Colours::black);
        g.drawLine (0.0f, y, (float) getWidth(), y, 1.0f);
    }

    if (item.showIcon && icon != nullptr)
    {
        const auto size = (float) iconSize;
        // Centres the icon in its column: a size of 16 in a column of 24 starts at 4. An icon
        // larger than the column starts at 0 instead of outside the cell.
        const auto x = juce::jmax (0.0f, (float) iconColumnWidth / 2.0f - size / 2.0f);
        const auto y = juce::jmax (0.0f, (float) getHeight() / 2.0f - size / 2.0f);
        icon->drawWithin (g, { x, y, size, size }, juce::RectanglePlacement::centred, getAlpha());
    }
}

void ScrollableListCell::resized()
{
    styleRenameLabel();
}

void ScrollableListCell::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
bool ScrollableListCell::isInterestedInDragSource (const SourceDetails& details)
{
    // The draggable flag works both ways here: an item that may not be dragged takes no dropped
    // items either. The cell being dragged does not accept itself.
    if (! item.draggable || ! isEnabled() || details.sourceComponent.get() == this)
        return false;

    auto* list = getList();

    if (list == nullptr)
        return false;

    const auto description = details.description.toString();

    // With the list's own description the source must be a cell, though it may belong to another
    // list that uses the same one. Other descriptions count only if the list accepts them.
    if (description == list->dragDescription)
        return dynamic_cast<ScrollableListCell*> (details.sourceComponent.get()) != nullptr;

    return list->acceptedDescriptions.contains (description);
}

void ScrollableListCell::updateInsertionLine (juce::Point<int> position)
{
    auto line = noLine;
    const auto* list = getList();
    const auto* container = list != nullptr ? list->getDragContainer() : nullptr;

    // Reads dropTarget, so callers set that first; once it is false, the line goes away. The
    // height test guards the division below.
    if (dropTarget && item.insertionLine && container != nullptr && container->isDragAndDropActive()
        && wouldInsert (juce::ModifierKeys::getCurrentModifiers()) && getHeight() > 0)
    {
        const auto share = (float) position.y / (float) getHeight();
        // The top third means above, the bottom third below, the middle no line. In a cell 30
        // high, y = 5 gives 0.17 and the top line, 15 gives 0.5 and none, 25 gives 0.83 and the
        // bottom line.
        line = share < 0.33f ? lineAtTop : share > 0.66f ? lineAtBottom : noLine;
    }

    if (line != insertionLine)
    {
        insertionLine = line;
        repaint();
    }
}

void ScrollableListCell::itemDragEnter (const SourceDetails& details)
{
    setDropTarget (true);
    updateInsertionLine (details.localPosition);
}

void ScrollableListCell::itemDragMove (const SourceDetails& details)
{
    setDropTarget (true);
    updateInsertionLine (details.localPosition);

    // The number of cells to mark is the number selected in the list the drag comes from; a source
    // that is not a cell counts as one.
    auto count = 1;

    if (auto* sourceCell = dynamic_cast<ScrollableListCell*> (details.sourceComponent.get()))
        if (auto* sourceList = sourceCell->getList())
            count = sourceList->countSelected();

    if (auto* list = getList())
    {
        list->setDropHighlight (*this, count, true);
        list->autoScrollDuringDrag (*this, details.localPosition, juce::ModifierKeys::getCurrentModifiers().isCommandDown());
    }
}

void ScrollableListCell::itemDragExit (const SourceDetails& details)
{
    setDropTarget (false);
    updateInsertionLine (details.localPosition);

    // With the flag off the count is not used, and the marks of all the list's cells are cleared.
    if (auto* list = getList())
        list->setDropHighlight (*this, 0, false);
}

void ScrollableListCell::itemDropped (const SourceDetails& details)
{
    // Worked out afresh from the item dropped on and the keys held at this moment; the source
    // cell's dragMode plays no part.
    const auto mode = computeDragMode (item, juce::ModifierKeys::getCurrentModifiers());
    const auto line = insertionLine;

    if (auto* list = getList())
        list->handleDrop (*this, details.sourceComponent.get(), mode, line);

    setDropTarget (false);
    // With dropTarget now false, this resets the insertion line.
    updateInsertionLine (details.localPosition);
}

//==============================================================================
bool ScrollableListCell::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A cell without content declines, so the files can go to the list around it, which posts
    // filesDroppedOnList instead.
    return hasContent() && isEnabled() && fileDropsEnabled && ! files.isEmpty();
}

void ScrollableListCell::fileDragEnter (const juce::StringArray&, int, int)
{
    if (fileDropsEnabled)
        setDropTarget (true);
}

void ScrollableListCell::fileDragMove (const juce::StringArray& files, int x, int y)
{
    if (fileDropsEnabled)
        setDropTarget (true);

    if (auto* list = getList())
    {
        // Marks one cell per file: three files over this cell mark it and the next two, if the
        // list has that many.
        list->setDropHighlight (*this, files.size(), true);
        list->autoScrollDuringDrag (*this, { x, y }, juce::ModifierKeys::getCurrentModifiers().isCommandDown());
    }
}

void ScrollableListCell::fileDragExit (const juce::StringArray&)
{
    setDropTarget (false);

    if (auto* list = getList())
        list->setDropHighlight (*this, 0, false);
}

void ScrollableListCell::filesDropped (const juce::StringArray& files, int, int)
{
    setDropTarget (false);

    if (fileDropsEnabled && ! files.isEmpty())
    {
        // The files stay in this cell and are stored before the event is posted; the list's
        // handler adds only the cell's index.
        droppedFiles = files;
        postEvent (filesDroppedOnCell, 0);
    }
}
