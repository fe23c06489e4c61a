/*
 * Reacts to what the user does on the grid and to what the device reports. Clicks come through
 * buttonClicked to the tile or jack handler, which clears old marks before setting new ones; a
 * second jack click can become a cable edit. Device, window and cable notices arrive in
 * changeListenerCallback, and device events lock, unlock or rebuild the grid. The tiles' toggle
 * states are the selection, while selectedJack, followedBlock, the parked selections and
 * gridFocusMode carry state between calls. The clearing helpers switch toggles without
 * notification, so they do not set off the click handlers.
 */
#include "pages/grid/GridUnitContent.h"

#include "pages/MainWindowServices.h"
#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceEvent.h"

namespace
{
    /** The operations whose begin and end events disable and enable the grid. */
    constexpr uint32_t disablingBeginEvents[] = {
        DeviceEvent::queryDeviceVersionBegin, DeviceEvent::initializationBegin, DeviceEvent::libraryLoadBegin,
        DeviceEvent::refreshCabinetNamesBegin, DeviceEvent::changePresetBegin, DeviceEvent::revertPresetBegin,
        DeviceEvent::clearPresetBegin, DeviceEvent::setPresetNameBegin, DeviceEvent::savePresetBegin,
        DeviceEvent::fileSnapshotBegin, DeviceEvent::fileExportToSysexBegin, DeviceEvent::getPresetDataBegin,
        DeviceEvent::fileExportToTemplatesBegin, DeviceEvent::pastePresetBegin, DeviceEvent::importPresetBundleBegin,
        DeviceEvent::exportPresetBundleBegin, DeviceEvent::changeSceneBegin, DeviceEvent::swapScenesBegin,
        DeviceEvent::deleteBlockBegin, DeviceEvent::insertBlockBegin, DeviceEvent::setChannelBegin,
        DeviceEvent::moveBlockBegin, DeviceEvent::resetBlockBegin, DeviceEvent::blockPasteBegin
    };
    // Not a mirror of the begin list. The ends of insert and move are left out because
    // handleDeviceEvent does more for them than unlock the grid, and the parameter definitions
    // query has its end here while its begin has a branch of its own.
    constexpr uint32_t enablingEndEvents[] = {
        DeviceEvent::queryDeviceVersionEnd, DeviceEvent::initializationEnd, DeviceEvent::libraryLoadEnd,
        DeviceEvent::queryAllParamDefinitionsEnd, DeviceEvent::refreshCabinetNamesEnd, DeviceEvent::changePresetEnd,
        DeviceEvent::revertPresetEnd, DeviceEvent::clearPresetEnd, DeviceEvent::setPresetNameEnd,
        DeviceEvent::savePresetEnd, DeviceEvent::fileSnapshotEnd, DeviceEvent::fileExportToSysexEnd,
        DeviceEvent::getPresetDataEnd, DeviceEvent::fileExportToTemplatesEnd, DeviceEvent::pastePresetEnd,
        DeviceEvent::importPresetBundleEnd, DeviceEvent::exportPresetBundleEnd, DeviceEvent::changeSceneEnd,
        DeviceEvent::swapScenesEnd, DeviceEvent::deleteBlockEnd, DeviceEvent::setChannelEnd,
        DeviceEvent::resetBlockEnd, DeviceEvent::blockPasteEnd
    };
} // namespace

//==============================================================================
template <typename Function>
void GridUnitContent::forEachCell (int row, int column, Function&& function)
{
    // A negative row or column matches all of them: (-1, -1) visits the whole grid and (2, -1)
    // only row 2. An index past the end matches nothing, and positions without a tile are skipped.
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if ((row < 0 || row == r) && (column < 0 || column == c))
                if (auto* cell = getCell (r, c))
                    function (*cell);
}

// Uses the same wildcards as forEachCell, but one call covers only one side, so callers loop over
// true and false to reach both the input and output jacks.
template <typename Function>
void GridUnitContent::forEachJack (int row, int column, bool isInput, Function&& function)
{
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if ((row < 0 || row == r) && (column < 0 || column == c))
                if (auto* jack = getJack (r, c, isInput))
                    function (*jack);
}

//==============================================================================
// Selection

MoxBlockComponent* GridUnitContent::findFirstSelectedCell() const
{
    // Reads the toggle states and not selectedCell, because jackClicked turns a tile on while
    // selectedCell stays null. The scan goes row by row, so the topmost, then leftmost, tile wins
    // if several are on.
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if (auto* cell = getCell (r, c); cell != nullptr && cell->getToggleState())
                return cell;

    return nullptr;
}

// 0 comes back both when no tile is on and when the chosen tile itself reports block id 0. Use
// getSelectedCell to tell the two apart.
uint16_t GridUnitContent::getSelectedBlockId() const
{
    const auto* cell = findFirstSelectedCell();
    return cell != nullptr ? cell->getBlockId() : 0;
}

// Leaves the argument untouched when it returns false, so the caller's earlier values survive.
bool GridUnitContent::getSelectedCell (SelectedCell& selection) const
{
    const auto* cell = findFirstSelectedCell();

    if (cell == nullptr)
        return false;

    selection = { cell->getBlockId(), cell->getGridRow(), cell->getGridColumn() };
    return true;
}

bool GridUnitContent::getSelectedPosition (int& row, int& column) const
{
    SelectedCell selection;

    if (! getSelectedCell (selection))
        return false;

    row = selection.row;
    column = selection.column;
    return true;
}

bool GridUnitContent::findCell (const juce::Component* component, int& row, int& column) const
{
    // The null test matters because getCell can return null as well: a null component would
    // otherwise match the first position without a tile.
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if (component != nullptr && getCell (r, c) == component)
            {
                row = r;
                column = c;
                return true;
            }

    return false;
}

bool GridUnitContent::findJack (const juce::Component* component, int& row, int& column, bool& isInput) const
{
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            for (const bool input : { true, false })
                if (component != nullptr && getJack (r, c, input) == component)
                {
                    row = r;
                    column = c;
                    isInput = input;
                    return true;
                }

    return false;
}

void GridUnitContent::showInEditor (uint16_t blockId)
{
    if (mainWindow != nullptr)
        mainWindow->showBlockInEditor (blockId, true);
}

//==============================================================================
// Marks and display flags

void GridUnitContent::clearMarks()
{
    // Makes the jacks visible again, since jackClicked hides the ones that cannot be a target. The
    // break flag is not touched here; jackClicked resets it before offering new targets.
    setBlocksHighlighted (-1, -1, false, false);

    for (const bool isInput : { true, false })
    {
        setJacksCableOptionShown (-1, -1, isInput, false);
        setJacksVisible (-1, -1, isInput, true);
        setJacksShownWhenIdle (-1, -1, isInput, false);
    }
}

void GridUnitContent::untoggleAllCables()
{
    for (auto* cable : cables)
        cable->setToggleState (false, juce::dontSendNotification);
}

// Ends the following of a moved block too, so a caller that still needs followedBlock has to copy
// it first. Passing 0 to the editor stands for no block.
void GridUnitContent::deselectAllCells()
{
    forEachCell (-1, -1, [] (MoxBlockComponent& cell)
                 { cell.setToggleState (false, juce::dontSendNotification); });
    selectedCell = nullptr;
    followedBlock = 0;
    showInEditor (0);
}

void GridUnitContent::deselectAllJacks()
{
    for (const bool isInput : { true, false })
        forEachJack (-1, -1, isInput, [] (JackComponent& jack)
                     { jack.setToggleState (false, juce::dontSendNotification); });

    // Has to go together with the toggles, or makeCable would pair the next jack clicked with one
    // that no longer looks selected.
    selectedJack = nullptr;
}

void GridUnitContent::setBlocksHighlighted (int row, int column, bool on, bool exclusive)
{
    // Returning before the exclusive step means that a position past the grid leaves the present
    // highlights as they are, instead of clearing them and setting none.
    if (row >= numRows || column >= numColumns)
        return;

    if (exclusive)
        forEachCell (-1, -1, [] (MoxBlockComponent& cell)
                     { cell.setHighlighted (false); });

    forEachCell (row, column, [on] (MoxBlockComponent& cell)
                 { cell.setHighlighted (on); });
}

void GridUnitContent::setCellsMoving (int row, int column, bool on, bool exclusive)
{
    // Comes before the range check, so even a position past the grid drops the selection.
    deselectAllCells();

    if (row >= numRows || column >= numColumns)
        return;

    if (exclusive)
        forEachCell (-1, -1, [] (MoxBlockComponent& cell)
                     { cell.setMoving (false); });

    forEachCell (row, column, [on] (MoxBlockComponent& cell)
                 { cell.setMoving (on); });
}

void GridUnitContent::setMoveInProgress (bool on)
{
    deselectAllCells();
    forEachCell (-1, -1, [on] (MoxBlockComponent& cell)
                 { cell.setMoveInProgress (on); });
}

void GridUnitContent::setJacksCableOptionShown (int row, int column, bool isInput, bool on)
{
    forEachJack (row, column, isInput, [on] (JackComponent& jack)
                 { jack.setCableOptionShown (on); });
}

void GridUnitContent::setJacksVisible (int row, int column, bool isInput, bool visible)
{
    forEachJack (row, column, isInput, [visible] (JackComponent& jack)
                 { jack.setVisible (visible); });
}

void GridUnitContent::setJacksShownWhenIdle (int row, int column, bool isInput, bool on)
{
    forEachJack (row, column, isInput, [on] (JackComponent& jack)
                 { jack.setShownWhenIdle (on); });
}

void GridUnitContent::setJacksCableOptionIsBreak (int row, int column, bool isInput, bool on)
{
    forEachJack (row, column, isInput, [on] (JackComponent& jack)
                 { jack.setCableOptionIsBreak (on); });
}

bool GridUnitContent::isJackCableOptionShown (int row, int column, bool isInput)
{
    const auto* jack = getJack (row, column, isInput);
    return jack != nullptr && jack->isCableOptionShown();
}

// Locks or unlocks tiles, jacks, cables and both selectors together. Unlocking can also change the
// selection, because a click held back by mouseDown is carried out at the end, once the tiles
// accept input again.
void GridUnitContent::setGridEnabled (bool shouldBeEnabled)
{
    forEachCell (-1, -1, [shouldBeEnabled] (MoxBlockComponent& cell)
                 { cell.setEnabled (shouldBeEnabled); });

    for (const bool isInput : { true, false })
        forEachJack (-1, -1, isInput, [shouldBeEnabled] (JackComponent& jack)
                     { jack.setEnabled (shouldBeEnabled); });

    for (auto* cable : cables)
        cable->setEnabled (shouldBeEnabled);

    if (columnSelector != nullptr)
        columnSelector->setEnabled (shouldBeEnabled);

    if (rowSelector != nullptr)
        rowSelector->setEnabled (shouldBeEnabled);

    if (shouldBeEnabled && clickWhileHeld.isSet)
    {
        // Cleared first, so the held click is spent even if its tile has gone or is still
        // disabled. In JUCE a component also counts as disabled while a parent is.
        clickWhileHeld.isSet = false;

        if (auto* cell = getCell (clickWhileHeld.row, clickWhileHeld.column); cell != nullptr && cell->isEnabled())
        {
            // The user's click is newer than a parked selection, which would otherwise be able to
            // replace it later. The notification then lets the choice act like a normal click.
            pendingSelectCell.isSet = false;
            pendingSelectBlockId.isSet = false;
            cell->setToggleState (true, juce::sendNotificationSync);
        }
    }
}

void GridUnitContent::resetGrid()
{
    // Leaving focus mode is a step of its own: the first call only ends the mode and keeps the
    // selection and marks, and a second call clears them.
    if (gridFocusMode)
    {
        gridFocusMode = false;
        repaint();
        return;
    }

    untoggleAllCables();
    deselectAllJacks();
    deselectAllCells();
    clearMarks();
}

// Does what resetGrid does outside focus mode, except that the tiles keep their toggle states and
// the editor keeps its block. In focus mode it only ends the mode.
void GridUnitContent::clearMarksKeepingSelection()
{
    if (gridFocusMode)
    {
        resetGrid();
        return;
    }

    untoggleAllCables();
    deselectAllJacks();
    clearMarks();
}

void GridUnitContent::enterGridFocusMode()
{
    // The selection has to be read before deselectAllCells wipes it. The copy stays in
    // savedSelection so that Escape can go back to it.
    const bool hadSelection = getSelectedCell (savedSelection);
    untoggleAllCables();
    deselectAllJacks();
    deselectAllCells();
    clearMarks();

    if (hadSelection)
        if (auto* cell = getCell (savedSelection.row, savedSelection.column))
            cell->triggerClick();

    grabKeyboardFocus();
    gridFocusMode = true;
    repaint();
}

//==============================================================================
// Mouse and keys

void GridUnitContent::mouseDown (const juce::MouseEvent& event)
{
    int row = 0, column = 0;

    if (findCell (event.eventComponent, row, column))
    {
        // A plain click on a tile while an operation holds the grid (a preset change, say) is not
        // lost: the tile is chosen as soon as the grid takes input again.
        if (! event.eventComponent->isEnabled() && connected && event.mods.isLeftButtonDown() && ! event.mods.isAnyModifierKeyDown())
            clickWhileHeld = { true, row, column };

        return;
    }

    // The event may come from a child component, so its position is converted to this component
    // before it is compared with the grid's bounds. A press inside the bounds but not on a tile
    // clears selection and marks.
    const auto position = event.getEventRelativeTo (this).position;

    if (! fieldGridShape.bounds.contains (position))
        return;

    untoggleAllCables();
    deselectAllJacks();
    deselectAllCells();
    clearMarks();
}

void GridUnitContent::mouseDoubleClick (const juce::MouseEvent& event)
{
    int row = 0, column = 0;

    // Without a command target (no application around the page) the double click does nothing.
    if (! findCell (event.eventComponent, row, column) || commandTarget == nullptr)
        return;

    juce::ApplicationCommandTarget::InvocationInfo info (bypassEngageCommand);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    commandTarget->perform (info);
}

// Returning false passes the key on to the parent components. That is done for any key with a
// modifier, so shortcuts still work, and while a popup panel is open.
bool GridUnitContent::keyPressed (const juce::KeyPress& key)
{
    if (mainWindow != nullptr && mainWindow->isAnyPopupPanelVisible())
        return false;

    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        if (gridFocusMode)
        {
            // The mode is ended before the click is posted, so cellClicked shows the tile reached
            // with the arrow keys in the editor. Outside focus mode Return is used up without
            // effect.
            gridFocusMode = false;
            repaint();

            if (auto* cell = findFirstSelectedCell())
                cell->triggerClick();
        }

        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        // resetGrid turns the mode off, so it has to be remembered first. In focus mode Escape
        // drops the moves made with the arrows and goes back to the tile that was selected on
        // entry, with its block in the editor.
        const bool wasFocusMode = gridFocusMode;
        resetGrid();

        if (wasFocusMode)
            if (auto* cell = getCell (savedSelection.row, savedSelection.column))
                cell->setToggleState (true, juce::sendNotificationSync);

        return true;
    }

    // A selected tile takes precedence over a cable. Clicking a tile turns cables off and clicking
    // a cable turns tiles off, so normally just one of them is selected.
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        return findFirstSelectedCell() != nullptr ? deleteSelectedBlock() : disconnectSelectedCable();

    const bool isUp = code == juce::KeyPress::upKey, isDown = code == juce::KeyPress::downKey;
    const bool isLeft = code == juce::KeyPress::leftKey, isRight = code == juce::KeyPress::rightKey;

    if (isUp || isDown || isLeft || isRight)
    {
        int row = 0, column = 0;

        // Without a selection the step is skipped and the tile at row 0, column 0 is clicked. At
        // an edge the limit keeps the position: Up in row 0 gives -1, which becomes 0, and the
        // same tile is clicked again.
        if (getSelectedPosition (row, column))
        {
            row = juce::jlimit (0, numRows - 1, row + (isDown ? 1 : 0) - (isUp ? 1 : 0));
            column = juce::jlimit (0, numColumns - 1, column + (isRight ? 1 : 0) - (isLeft ? 1 : 0));
        }

        if (auto* cell = getCell (row, column))
            cell->triggerClick();

        return true;
    }

    return false;
}

//==============================================================================
// Clicks on cells, jacks and cables

void GridUnitContent::buttonClicked (juce::Button* button)
{
    int row = 0, column = 0;
    bool isInput = false;

    // findCell and findJack compare against the grid's own components, so the position they return
    // is known to hold a tile or jack and can be dereferenced. The cable branch leaves the cable's
    // own toggle state alone, as disconnectSelectedCable reads it.
    if (findCell (button, row, column))
        cellClicked (*getCell (row, column));
    else if (findJack (button, row, column, isInput))
        jackClicked (*getJack (row, column, isInput), row, column, isInput);
    else if (dynamic_cast<CableComponent*> (button) != nullptr)
    {
        deselectAllCells();
        deselectAllJacks();
        clearMarks();
    }

    // Clicking a button can move the keyboard focus to it; focus mode needs it here so that the
    // arrow keys still reach keyPressed.
    if (gridFocusMode)
        grabKeyboardFocus();
}

void GridUnitContent::cellClicked (MoxBlockComponent& cell)
{
    // Another tile chosen (not one turned off as its group's choice moves on) ends the following.
    if (cell.getToggleState() && cell.getBlockId() != followedBlock)
        followedBlock = 0;

    // Clears everything except the tiles. deselectAllCells must not be used here, because it would
    // turn off the tile that was just clicked.
    clearMarks();
    untoggleAllCables();
    deselectAllJacks();

    // In focus mode the selection can move from tile to tile while the editor stays on its block;
    // the editor follows again when Return ends the mode.
    if (! gridFocusMode)
    {
        selectedCell = &cell;
        SelectedCell selection;

        if (getSelectedCell (selection))
            showInEditor (selection.blockId);
    }

    int row = 0, column = 0;
    getSelectedPosition (row, column);

    for (const bool input : { true, false })
    {
        // All idle jacks are hidden before those of the selected tile are shown, so the previously
        // selected tile does not keep its own.
        setJacksShownWhenIdle (-1, -1, input, false);
        setJacksShownWhenIdle (row, column, input, true);
    }
}

void GridUnitContent::jackClicked (JackComponent& jack, int row, int column, bool isInput)
{
    // Has to run before anything is cleared, since makeCable pairs this jack with the one still
    // held in selectedJack. After a successful edit the marks stay until the operation's end event
    // removes them.
    if (makeCable (&jack))
        return;

    clearMarks();
    untoggleAllCables();
    deselectAllCells();
    selectedJack = &jack;
    jack.setToggleState (true, juce::dontSendNotification);

    // Turned on without notification, so cellClicked does not run and clear the jack choice just
    // made. The editor therefore stays without a block.
    if (auto* cell = getCell (row, column))
        cell->setToggleState (true, juce::dontSendNotification);

    clearMarks();

    for (const bool input : { true, false })
    {
        // Hides all jacks first; the clicked one and the valid targets are then shown again one by
        // one. The order matters, as hiding later would take the offered targets away.
        setJacksVisible (-1, -1, input, false);
        setJacksCableOptionIsBreak (-1, -1, input, false);
    }

    jack.setVisible (true);

    // The rule of the routing grid: a cable runs to the next column (any row) or further along the same row.
    const auto offer = [this] (int r, int c, bool offerInput, bool isBreak)
    {
        setBlocksHighlighted (r, c, true, false);

        if (auto* target = getJack (r, c, offerInput))
        {
            target->setCableOptionShown (true);
            target->setVisible (true);

            if (isBreak)
                target->setCableOptionIsBreak (true);
        }
    };

    // An output at row 2, column 3 offers the inputs of row 2 from column 4 on and the inputs of
    // column 4 in each row. Row 2, column 4 is offered twice with the same values, which changes
    // nothing. An output in the last column has no targets.
    if (! isInput && column < numColumns - 1)
    {
        for (int c = column + 1; c < numColumns; ++c)
            offer (row, c, true, cableExists (row, column, row, c));

        for (int r = 0; r < numRows; ++r)
            offer (r, column + 1, true, cableExists (row, column, r, column + 1));
    }
    else if (isInput && column > 0)
    {
        for (int c = 0; c < column; ++c)
            offer (row, c, false, cableExists (row, c, row, column));

        for (int r = 0; r < numRows; ++r)
            offer (r, column - 1, false, cableExists (r, column - 1, row, column));
    }
}

//==============================================================================
// Device events and the tiles' requests

void GridUnitContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (deviceManager != nullptr && source == deviceManager)
    {
        handleDeviceEvent();
        return;
    }

    if (mainWindow != nullptr && source == &mainWindow->getWindowBroadcaster())
    {
        // When the ports have changed, the grid is unlocked unless MIDI communication is paused.
        // Without a MIDI object it counts as not paused.
        if (mainWindow->getPortsChangedFlag() == 1)
            setGridEnabled (midiProcessing == nullptr || ! midiProcessing->isCommPaused());

        return;
    }

    // Anything else can only be a cable asking to be removed. The sender is looked up among the
    // present cables, so a source that is not one of them is ignored.
    for (auto* cable : cables)
    {
        if (cable == source)
        {
            if (cable->getDisconnectRequest() == 1)
                toggleCable (cable);

            return;
        }
    }
}

// Expects deviceManager to be set, which its caller has checked. Failure is tested first, so a
// failed operation never reaches the branches for normal begin and end events.
void GridUnitContent::handleDeviceEvent()
{
    uint8_t first = 0, second = 0;
    const auto code = deviceManager->getLastEvent (&first, &second);

    if (first == 1 && second == DeviceEvent::failedEnd)
    {
        // An operation that did not do its work: whatever the grid previewed or marked for it is
        // replaced by the device model's grid, and the grid takes input again. A moved block
        // stays selected wherever the unit left it.
        const auto followed = followedBlock;
        awaitingMove = false;
        moveEndedAtMs = 0;
        resetGrid();

        if (followed != 0)
            parkBlockSelection (followed);

        rebuildGeneratedComponents();
        setGridEnabled (true);
        return;
    }

    if (isListedEvent (disablingBeginEvents, code))
    {
        setGridEnabled (false);
    }
    else if (isListedEvent (enablingEndEvents, code))
    {
        setGridEnabled (true);
    }
    else if (code == DeviceEvent::queryAllParamDefinitionsBegin)
    {
        // Unlike the begin events in the list, this one also resets the grid before locking it.
        resetGrid();
        setGridEnabled (false);
    }
    else if (code == DeviceEvent::insertBlockEnd)
    {
        setGridEnabled (true);
        showInsertFailure();
    }
    else if (code == DeviceEvent::moveBlockEnd || code == DeviceEvent::blockConnectEnd)
    {
        // The tiles keep their selection: the grid the operation brought may already be shown,
        // with the selection parked for it.
        clearMarksKeepingSelection();
        setGridEnabled (true);

        // A move that did not change the unit's grid never brings a new block list, so the preview
        // (which left out every cable) is replaced by the device model's grid now. One that did is
        // shown when its block list arrives, or rebuilt from the model if none has come in time.
        if (code == DeviceEvent::moveBlockEnd && awaitingMove)
        {
            const bool done = deviceManager->getOperation (OperationId::moveBlock).status == KelStateMachine::done;

            if (done && moveChangesGrid)
            {
                // Stored as at least 1, since 0 is the value used for no recorded end: a counter
                // that reads 0 at this moment is kept as 1.
                moveEndedAtMs = juce::jmax (1u, juce::Time::getMillisecondCounter());
            }
            else
            {
                awaitingMove = false;
                rebuildGeneratedComponents();
                // Nothing has moved, so following ends here and the selectFollowedBlock call below
                // finds nothing to do.
                followedBlock = 0;
            }
        }

        if (code == DeviceEvent::moveBlockEnd)
        {
            followedMoveEnded = true;
            selectFollowedBlock();
        }
    }
    else if (code == DeviceEvent::blockConnectBegin)
    {
        setGridEnabled (false);
        // Some edits, such as disconnectSelectedBlock, do not park the selection themselves.
        // Parking it when the operation begins keeps their tile chosen as well.
        int row = 0, column = 0;

        if (getSelectedPosition (row, column))
            parkCellSelection (row, column);
    }

    // In focus mode the keyboard is taken back after such an event, so that the arrow keys keep
    // working on the grid.
    if (first != 0 && second == 0 && gridFocusMode)
        grabKeyboardFocus();
}

// Deferred only records the position for later; otherwise the tile is turned on now, with a
// notification so that the choice is handled like a click. A position without a tile is ignored.
void GridUnitContent::selectCellAt (int row, int column, bool deferred)
{
    if (deferred)
    {
        parkCellSelection (row, column);
        return;
    }

    if (auto* cell = getCell (row, column))
        cell->setToggleState (true, juce::sendNotificationSync);
}

void GridUnitContent::selectCellWithBlockId (uint16_t blockId, bool deferred)
{
    if (deferred)
    {
        parkBlockSelection (blockId);
        return;
    }

    // Only the first tile holding the block is chosen, going row by row. If none holds it, the
    // selection stays as it was.
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if (auto* cell = getCell (r, c); cell != nullptr && cell->getBlockId() == blockId)
            {
                cell->setToggleState (true, juce::sendNotificationSync);
                return;
            }
}
