/*
 * Draws one cell of a 6 by 14 block grid and turns drops, dropped files and menu choices into
 * device requests or application commands. A new state record goes through setBlockState, which
 * refreshes the pictures, badge and accessibility text before paintButton draws from the stored
 * fields. During a drag, the tiles share the hovered block id through the listener: the tile under
 * the pointer writes it, and updateDragCursor reads it back to choose a cursor. Insert commands
 * carry no cell, so the code selects the target cell before it performs them. Device manager,
 * command target, listener and depot are plain pointers that may be null, and the steps that need
 * them are then skipped.
 */
#include "widgets/blocks/MoxBlockComponent.h"

#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "skin/ImageDepot.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "widgets/readouts/GlobalBlockLabel.h"

#include <cstdlib>

namespace
{
    constexpr int gridRows = 6;
    constexpr int gridColumns = 14;

    /** The commands of a tile's context menu: "Insert Block" carries the block id in its upper 16 bits. */
    constexpr int insertBlockCommand = 2000;
    constexpr int insertLibraryEntryCommand = 2002;

    // Cells are numbered down each column first, so row 2, column 3 gives 3 * 6 + 2 = 20. A
    // position outside the grid gives -1, which decideDrop uses as its range check.
    int cellIndexOf (int row, int column) noexcept
    {
        return row >= 0 && row < gridRows && column >= 0 && column < gridColumns ? column * gridRows + row : -1;
    }

    // Calls the target directly instead of going through a command manager, so ids with a payload
    // in their upper bits need no registration. The result of perform is dropped, and a null
    // target makes this a no-op.
    void performCommand (juce::ApplicationCommandTarget* target, int commandId)
    {
        if (target == nullptr)
            return;

        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        target->perform (info);
    }
} // namespace

std::unique_ptr<MoxBlockComponent> MoxBlockComponent::create (int row, int column, int x, int y, int width, int height, ImageDepot* depot)
{
    return std::make_unique<MoxBlockComponent> (row, column, juce::Rectangle<int> (x, y, juce::jmax (0, width), juce::jmax (0, height)), depot);
}

MoxBlockComponent::MoxBlockComponent (int row, int column, juce::Rectangle<int> bounds, ImageDepot* depot)
    : BlockComponent (row, column, bounds, depot)
{
}

MoxBlockComponent::~MoxBlockComponent()
{
    // Members are destroyed before the Component base, so the badge is detached here while both
    // the tile and the badge are still whole.
    listener = nullptr;

    if (globalBlockLabel != nullptr)
        removeChildComponent (globalBlockLabel.get());
}

void MoxBlockComponent::setServices (CorvaDeviceManager* manager, juce::ApplicationCommandTarget* target) noexcept
{
    deviceManager = manager;
    commandTarget = target;
}

void MoxBlockComponent::addAcceptedDragDescription (const juce::String& description)
{
    acceptedDescriptions.addIfNotAlreadyThere (description);
}

void MoxBlockComponent::setGlobalBlockLabel (std::unique_ptr<GlobalBlockLabel> label)
{
    // The old badge has to leave the child list before the assignment below deletes it.
    if (globalBlockLabel != nullptr)
        removeChildComponent (globalBlockLabel.get());

    globalBlockLabel = std::move (label);

    if (globalBlockLabel != nullptr)
    {
        // addChildComponent leaves visibility alone, so the badge stays hidden until
        // updateGlobalBlockLabel next finds the tile linked.
        globalBlockLabel->setVisible (false);
        addChildComponent (globalBlockLabel.get());
    }
}

//==============================================================================
void MoxBlockComponent::setBlockId (uint16_t newBlockId)
{
    if (newBlockId == blockId)
        return;

    // Both overlays are dropped first, so an id without an image set, or with a set of another
    // type, leaves the tile with no pictogram instead of the previous block's.
    normalOverlay.reset();
    bypassedOverlay.reset();

    if (imageDepot != nullptr)
    {
        if (auto* set = dynamic_cast<MOXBLOCK_IMAGES*> (imageDepot->findImageSet (newBlockId)))
        {
            // The tile keeps its own copy, so its overlay does not depend on the depot's drawable
            // afterwards. Either picture may be absent on its own.
            if (set->svgNormal != nullptr)
                normalOverlay = set->svgNormal->createCopy();

            if (set->svgBypassed != nullptr)
                bypassedOverlay = set->svgBypassed->createCopy();
        }
    }

    BlockComponent::setBlockId (newBlockId);
}

void MoxBlockComponent::setBlockState (const BlockStateRecord& state)
{
    // An equal record ends here, before any repaint, so feeding the same state repeatedly costs
    // only the comparison.
    if (state == blockState)
        return;

    blockState = state;
    // When only the bypass or channel changed, the id is the same and setBlockId returns at once,
    // keeping the overlays already copied.
    setBlockId ((uint16_t) state.getBlockId());

    // A shunt is held as engaged on channel 0 whatever its record says; paintButton gives it the
    // bypassed border through a separate test.
    const bool isShunt = isShuntBlockId (state.getBlockId());
    engaged = isShunt || ! state.isBypassed();
    channel = isShunt ? 0u : state.getChannel();
    channelKnown = true;
    stateKnown = true;

    // Runs after the record and the id are both stored, because the linked test reads both.
    updateGlobalBlockLabel();
    updateAccessibilityText();
    repaint();
}

void MoxBlockComponent::resetState()
{
    // Must be worked out before the fields below are overwritten, since it compares their old
    // values with the empty state.
    const bool changed = blockState != BlockStateRecord() || blockId != 0 || ! engaged || channel != 0;

    blockState = BlockStateRecord();
    // The id is cleared directly below, not through setBlockId, so the overlays have to be
    // released here as well.
    normalOverlay.reset();
    bypassedOverlay.reset();
    blockId = 0;
    engaged = true;
    stateKnown = true;
    channel = 0;
    channelKnown = true;
    updateGlobalBlockLabel();

    if (changed)
    {
        updateAccessibilityText();
        repaint();
    }
}

void MoxBlockComponent::updateGlobalBlockLabel()
{
    // setInfoDisplayMode only stores the mode, so a caller that changes it has to call this for
    // the badge and tooltip to follow. The tooltip is set even on a tile that has no badge.
    const bool linked = displayMode == displayNormal && blockId != 0 && blockState.isLinkedToGlobalBlock();

    if (globalBlockLabel != nullptr)
    {
        globalBlockLabel->setText (juce::String ((int) blockState.getGlobalBlockNumber()), juce::dontSendNotification);
        globalBlockLabel->setVisible (linked);
    }

    setTooltip (linked ? "Linked to Global Block" : "");
}

juce::String MoxBlockComponent::getInformationText() const
{
    // Worked example: name "Amp", id 58, instance index 0, channel 1 of 4, linked to global block
    // 3. The text grows from "Amp" to "Amp 1", then "Amp 1B", then "Amp 1B (G3)".
    const auto id = blockState.getBlockId();
    auto information = blockState.getShortName().trim();

    if (information.isEmpty())
        return {};

    // Short names that already end in the instance number (the simulated unit's do) do not get it twice.
    const auto instance = " " + juce::String ((int) (blockState.getInstanceIndex() + 1));

    // Ids 33 to 45 get no instance number. The space at the front of the instance text matters:
    // "Amp 11" does not end in " 1", so it is not mistaken for a name already numbered 1.
    if ((id > 45 || (id >= 1 && id <= 32)) && ! information.endsWith (instance))
        information << instance;

    // The letter appears only when there is a choice of channels. The index is capped at 25, so
    // the result stays within A to Z.
    if (blockState.getNumChannels() > 1)
        information << juce::String::charToString ((juce::juce_wchar) ('A' + (int) juce::jmin (blockState.getChannel(), 25u)));

    if (blockState.isLinkedToGlobalBlock())
        information << " (G" << (int) blockState.getGlobalBlockNumber() << ")";

    return information;
}

//==============================================================================
void MoxBlockComponent::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Paint order is fill, background picture, overlays or text, then border, so the border stays
    // visible over the pictures.
    const auto& style = blockId != 0 ? effectStyle : emptyStyle;
    const bool isShunt = isShuntBlockId (blockId);
    const auto area = getLocalBounds().toFloat();
    const float opacity = moveInProgress ? style.opacityMoving : style.opacityNormal;

    int borderWidth = style.borderWidth;
    auto borderColour = style.borderColour;

    // The first match wins: pressed, selected or moving beats hovered, which beats bypassed. A
    // selected bypassed tile therefore shows the pressed border.
    if (isButtonDown || getToggleState() || moving)
    {
        borderWidth = style.borderWidthDown;
        borderColour = style.borderColourDown;
    }
    else if (isMouseOver || dragOver || highlighted)
    {
        borderWidth = style.borderWidthOver;
        borderColour = style.borderColourOver;
    }
    else if (isShunt || (blockId != 0 && ! engaged))
    {
        borderWidth = style.borderWidthBypassed;
        borderColour = style.borderColourBypassed;
    }

    g.setColour (style.fillColour);
    g.fillRoundedRectangle (area, style.borderRadius);

    if (imageDepot != nullptr && blockId != 0)
    {
        if (const auto* set = imageDepot->findImageSet (blockId))
        {
            const auto& image = engaged ? set->bgNormal : set->bgBypassed;

            if (image.isValid())
            {
                // Only the pictures take the moving opacity; the fill beneath was painted without
                // it, so a tile being moved fades towards its fill colour.
                g.setOpacity (opacity);
                g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
            }
        }
    }

    if (blockId != 0)
    {
        if (displayMode == displayBlockInformation)
        {
            const auto information = isShunt ? juce::String() : getInformationText();

            if (information.isNotEmpty())
            {
                // Clears the opacity left by the background picture, so the text does not fade
                // with it.
                g.setOpacity (1.0f);
                g.setColour (style.fontColour);

                if (style.hasFont)
                    g.setFont (style.font);

                // The whole tile inside its border (no overlay is drawn in this mode): a long name
                // takes a second line or a narrower face rather than being cut.
                const auto inside = getLocalBounds().reduced (juce::jmax (2, 2 * borderWidth));
                // The inset follows the border chosen for the current state: width 3 insets the
                // text by 6 pixels, width 0 by the minimum of 2. The text may be squeezed to 70
                // percent of its width before it is cut.
                g.drawFittedText (information, inside, juce::Justification::centred, 2, 0.7f);
            }
        }
        else
        {
            if (normalOverlay != nullptr)
                normalOverlay->drawAt (g, 0.0f, 0.0f, opacity);

            // Drawn over the normal overlay, not in place of it, so both show on a bypassed block.
            if (! engaged && ! isShunt && bypassedOverlay != nullptr)
                bypassedOverlay->drawAt (g, 0.0f, 0.0f, opacity);

            // The number depends on the id in the state record, not on the tile's own id. A tile
            // given only setBlockId shows its pictures but no instance number.
            const auto id = blockState.getBlockId();

            if (displayMode == displayInstance && ! isShunt && id != 0 && ! (id >= 37 && id <= 45))
            {
                // Taken from the style and not from the current border width, so the number does
                // not shift when hovering or pressing changes the border. With margin 3 and height
                // 60 the text box starts at 6 and is 27 high.
                const auto margin = style.getWidestBorder();
                g.setColour (engaged ? style.fontColour : style.fontColour.withAlpha ((juce::uint8) 0x7A));

                if (style.hasFont)
                    g.setFont (style.font);

                g.drawText (juce::String ((int) blockState.getInstanceIndex() + 1), 0, 2 * margin, getWidth(),
                            getHeight() / 2 - margin, juce::Justification::centred);
            }
        }
    }

    if (borderWidth > 0 && ! borderColour.isTransparent())
    {
        // A stroke is centred on its path, so the rectangle is inset by half the width to keep the
        // whole border inside the tile; a border of 3 insets by 1.5.
        const auto half = (float) borderWidth * 0.5f;
        g.setOpacity (1.0f);
        g.setColour (borderColour);
        g.drawRoundedRectangle (area.reduced (half), style.borderRadius, (float) borderWidth);
    }
}

//==============================================================================
MoxBlockComponent::DropAction MoxBlockComponent::decideDrop (const juce::String& description, bool fromThisTile,
                                                             int sourceRow, int sourceColumn, int targetRow, int targetColumn,
                                                             uint16_t targetBlockId)
{
    if (fromThisTile)
        return DropAction::notAllowed;

    // Tested before the grid range, so a quick-build tile is accepted even when its own row and
    // column are no grid cell.
    if (description == "Quick Block")
        return DropAction::copy;

    if (description != "Grid Block" || cellIndexOf (sourceRow, sourceColumn) < 0 || cellIndexOf (targetRow, targetColumn) < 0)
        return DropAction::notAllowed;

    // From row 2, column 3, an empty cell at row 2, column 7 gives move, while an empty cell at
    // row 4, column 7 gives swap because neither line is shared. An occupied target gives swap in
    // both places.
    const bool sharesLine = sourceRow == targetRow || sourceColumn == targetColumn;
    return targetBlockId == 0 && sharesLine ? DropAction::move : DropAction::swap;
}

bool MoxBlockComponent::isCommandHeld() const
{
    // Reads the keys as they are at the time of the call, so pressing or releasing the command key
    // during a drag changes the outcome.
    return juce::ModifierKeys::currentModifiers.isCommandDown();
}

bool MoxBlockComponent::isInterestedInDragSource (const SourceDetails& source)
{
    // The accepted list starts empty, so a tile takes no drags until addAcceptedDragDescription
    // has been called. Descriptions must match exactly.
    return source.sourceComponent.get() != this && acceptedDescriptions.contains (source.description.toString());
}

void MoxBlockComponent::itemDropped (const SourceDetails& source)
{
    auto* sourceTile = dynamic_cast<MoxBlockComponent*> (source.sourceComponent.get());
    const auto description = source.description.toString();
    const int row = getGridRow(), column = getGridColumn();

    if (sourceTile != nullptr && sourceTile != this)
    {
        const int sourceRow = sourceTile->getGridRow(), sourceColumn = sourceTile->getGridColumn();
        const auto action = decideDrop (description, false, sourceRow, sourceColumn, row, column, blockId);
        // An outside cell's -1 would become a huge unsigned number here, but decideDrop has
        // already ruled out move and swap for such cells, and copy does not use the indices.
        const auto sourceIndex = (uint32_t) cellIndexOf (sourceRow, sourceColumn);
        const auto targetIndex = (uint32_t) cellIndexOf (row, column);

        if (action == DropAction::move && deviceManager != nullptr)
        {
            auto& operation = deviceManager->getOperation (OperationId::moveBlock);

            // The parameters are written only when the request is accepted, so a refused one
            // leaves the operation's fields as they were.
            if (deviceManager->queueOperation (&operation))
            {
                const bool sameRow = sourceRow == row;
                operation.gridPosition = sourceIndex;
                // Direction codes: 0 left, 1 right, 2 up, 3 down, with loopCount as the distance
                // in cells. Dragging from row 2, column 3 to row 2, column 7 gives position 20,
                // direction 1 and count 4.
                operation.number = sameRow ? (column > sourceColumn ? 1u : 0u) : (row < sourceRow ? 2u : 3u);
                operation.loopCount = (uint32_t) (sameRow ? std::abs (column - sourceColumn) : std::abs (row - sourceRow));
            }

            if (listener != nullptr)
                listener->selectCellAt (row, column, true);
        }
        else if (action == DropAction::swap && deviceManager != nullptr)
        {
            // Into an empty cell, or with the command key, the unit moves the block there (mode 1).
            const bool movesThere = blockId == 0 || isCommandHeld();
            // From row 2, column 3 to an empty cell at row 4, column 7 this sends indices 20 and
            // 46 with mode 1. A plain exchange sends mode 0 and leaves the selection alone.
            deviceManager->requestSwapBlocks (sourceTile->getBlockId(), sourceIndex, targetIndex, movesThere ? 1 : 0);

            if (movesThere && listener != nullptr)
                listener->selectCellAt (row, column, true);
        }
        else if (action == DropAction::copy)
        {
            // Selects at once, not deferred, because the command that follows names only the block
            // and not the cell.
            if (listener != nullptr)
                listener->selectCellAt (row, column, false);

            // Block id 58 becomes 58 * 65536 + 2000 = 3803088.
            performCommand (commandTarget, ((int) sourceTile->getBlockId() << 16) | insertBlockCommand);
        }
    }

    // Reached for every drop, including one whose source is gone or is not a tile, so the hover
    // look cannot stick.
    dragOver = false;
    repaint();
}

void MoxBlockComponent::enablementChanged()
{
    // A tile is drawn the same enabled or not: only a hover or a press it loses or finds again
    // changes its look. The grid is held and let go at the start and end of many operations (a
    // click on a cabinet block reads the scratchpad names), and a repaint of every tile each time
    // painted the whole grid twice for nothing.
    if (getState() != buttonNormal || isMouseOver (true) || isMouseButtonDown())
        BlockComponent::enablementChanged();
}

void MoxBlockComponent::updateDragCursor()
{
    // Move is the default, which also covers a drag over an empty cell or over no tile. Holding
    // the command key keeps the move cursor over an occupied cell, matching the move that
    // itemDropped then requests.
    auto action = DropAction::move;

    if (! isEnabled())
        action = DropAction::notAllowed;
    else if (dragDescription == "Quick Block")
        action = DropAction::copy;
    else if (! isCommandHeld() && listener != nullptr && listener->getDragOverBlockId() != 0)
        action = DropAction::swap;

    // Skips setting the same cursor again. The separate flag is needed because cursorAction holds
    // a value before any cursor has been set.
    if (cursorShown && action == cursorAction)
        return;

    cursorAction = action;
    cursorShown = true;

    if (imageDepot == nullptr)
        return;

    const juce::MouseCursor* dragCursor = nullptr;

    switch (action)
    {
        case DropAction::move:
            dragCursor = imageDepot->moveCursor.get();
            break;
        case DropAction::swap:
            dragCursor = imageDepot->swapCursor.get();
            break;
        case DropAction::copy:
            dragCursor = imageDepot->copyCursor.get();
            break;
        case DropAction::notAllowed:
            dragCursor = imageDepot->notAllowedCursor.get();
            break;
    }

    // A cursor the depot lacks leaves the present one in place.
    if (dragCursor != nullptr)
        setMouseCursor (*dragCursor);
}

void MoxBlockComponent::dragEntered()
{
    if (listener != nullptr)
        listener->setDragOverBlockId (blockId);
}

void MoxBlockComponent::dragLeft()
{
    if (listener != nullptr)
        listener->setDragOverBlockId (0);
}

void MoxBlockComponent::dragStarted()
{
    // Forgets the last drag's cursor, so the first update of the new drag sets one even if the
    // action is the same.
    cursorShown = false;

    if (listener != nullptr)
        listener->setDragOverBlockId (0);
}

void MoxBlockComponent::showContextMenu()
{
    // Without a target the items handled below would have no receiver, so no menu opens at all.
    if (commandTarget == nullptr)
        return;

    auto* manager = tileServices.commandManager;
    const auto add = [manager] (juce::PopupMenu& menu, int commandId, const juce::String& itemText)
    {
        // Through the command manager the item shows its key and whether it can be chosen now.
        if (manager != nullptr && manager->getCommandForID (commandId) != nullptr)
            menu.addCommandItem (manager, commandId, itemText);
        else
            menu.addItem (commandId, itemText);
    };

    juce::PopupMenu edit, move, channels, menu;
    add (edit, 1200, "Cut Block");
    add (edit, 1201, "Copy Block");
    add (edit, 1202, "Paste Block");
    edit.addSeparator();
    add (edit, 1203, "Delete Block");
    add (edit, 1208, "Reset Current Channel");
    edit.addSeparator();
    add (edit, 1205, "Disconnect All");
    add (move, 1210, "Move Entire Row Up");
    add (move, 1211, "Move Entire Row Down");
    move.addSeparator();
    add (move, 1212, "Move Entire Column Left");
    add (move, 1213, "Move Entire Column Right");

    // Ids 2408 to 2413 stand for channels A to F, so c = 2 gives 2410 and "Channel C".
    for (int c = 0; c < 6; ++c)
        add (channels, 2408 + c, "Channel " + juce::String::charToString ((juce::juce_wchar) ('A' + c)));

    channels.addSeparator();
    add (channels, 1207, "Next Channel");

    menu.addSubMenu ("Edit", edit);
    menu.addSubMenu ("Move", move);
    menu.addSeparator();
    add (menu, 1206, "Bypass/Engage");
    menu.addSubMenu ("Channel", channels);

    // Two checks are needed: the function itself may be unset, and it may return null when there
    // is no library menu.
    if (tileServices.buildLibraryMenu)
    {
        if (auto library = tileServices.buildLibraryMenu())
        {
            menu.addSeparator();
            menu.addSubMenu ("Library", *library);
        }
    }

    if (tileServices.buildBlockTypeMenu)
    {
        if (auto blocks = tileServices.buildBlockTypeMenu())
        {
            menu.addSeparator();

            // The items are copied one by one into the main menu, so the block types appear at its
            // top level and outlive the temporary menu they came from.
            for (juce::PopupMenu::MenuItemIterator it (*blocks); it.next();)
                menu.addItem (it.getItem());
        }
    }

    juce::Component::SafePointer<MoxBlockComponent> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (this),
                                                [self] (int result)
                                                {
                                                    // The tile may have gone with its grid while the menu showed.
                                                    if (self == nullptr || result == 0 || self->commandTarget == nullptr)
                                                        return;

                                                    // The command items ran through the command manager; the library and
                                                    // block-type items come back here.
                                                    auto* commands = self->tileServices.commandManager;

                                                    // Mirrors the test in the add helper above: an id
                                                    // the manager knows has already been run by it, and
                                                    // performing it here would run it twice. With no
                                                    // manager, every choice is performed here.
                                                    if (commands == nullptr || commands->getCommandForID (result) == nullptr)
                                                        performCommand (self->commandTarget, result);
                                                });
}

//==============================================================================
bool MoxBlockComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the number of files is tested at this point; whether the file can be read is settled by
    // readBlockFile on the drop.
    return fileDropAllowed && files.size() == 1;
}

void MoxBlockComponent::fileDragEnter (const juce::StringArray&, int, int) { setDragOver (true); }
void MoxBlockComponent::fileDragMove (const juce::StringArray&, int, int) { setDragOver (true); }
void MoxBlockComponent::fileDragExit (const juce::StringArray&) { setDragOver (false); }

void MoxBlockComponent::setDragOver (bool isOver)
{
    // fileDragMove calls this for every pointer movement, so an unchanged value must not trigger a
    // repaint.
    if (dragOver == isOver)
        return;

    dragOver = isOver;
    repaint();
}

void MoxBlockComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.size() == 1 && fileDropAllowed && tileServices.readBlockFile && commandTarget != nullptr)
    {
        bool controllersEntry = false;
        juce::String error;
        const auto entryId = tileServices.readBlockFile (juce::File (files[0]), controllersEntry, error);

        if (entryId != 0)
        {
            // The entry goes into this cell, or into the Controllers block, which has no cell.
            if (listener != nullptr)
            {
                // The selection comes before the command, as the command carries only the entry
                // id. Id 2 selects the Controllers block.
                if (controllersEntry)
                    listener->selectCellWithBlockId (2, false);
                else
                    listener->selectCellAt (getGridRow(), getGridColumn(), false);
            }

            // Entry 5 becomes 5 * 65536 + 2002 = 329682. The entry id has to fit in 16 bits to
            // survive the shift.
            performCommand (commandTarget, (int) ((entryId << 16) | (uint32_t) insertLibraryEntryCommand));
        }
        else
        {
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Block Libary Insert", error);
        }
    }

    // Ends the hover look whether the file was inserted, failed to read or was not taken.
    setDragOver (false);
}
