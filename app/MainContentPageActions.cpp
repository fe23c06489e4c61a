#include "app/MainContentPageActions.h"

#include "app/MainContentComponent.h"
#include "pages/EffectEditorContent.h"
#include "pages/GridUnitContent.h"

namespace
{
    GridUnitContent* gridOf (const MainContentComponent& content)
    {
        return dynamic_cast<GridUnitContent*> (content.getPage (MainContentComponent::blockGrid));
    }

    EffectEditorContent* editorOf (const MainContentComponent& content)
    {
        return dynamic_cast<EffectEditorContent*> (content.getPage (MainContentComponent::blockEditor));
    }

    /** The pages that stay in place; every other slot holds a floating panel or a dialog. */
    bool isFixedPage (int slot) noexcept
    {
        return slot == MainContentComponent::controlBar || slot == MainContentComponent::blockGrid
            || slot == MainContentComponent::blockEditor;
    }
}

bool MainContentPageActions::hasGrid() const { return gridOf (content) != nullptr; }

bool MainContentPageActions::getSelectedCell (int& row, int& column, uint16_t& blockId) const
{
    auto* grid = gridOf (content);
    GridUnitContent::SelectedCell selection;

    if (grid == nullptr || ! grid->getSelectedCell (selection))
        return false;

    row = selection.row;
    column = selection.column;
    blockId = selection.blockId;
    return true;
}

void MainContentPageActions::deleteSelectedBlock()
{
    if (auto* grid = gridOf (content))
        grid->deleteSelectedBlock();
}

void MainContentPageActions::disconnectSelectedBlock()
{
    if (auto* grid = gridOf (content))
        grid->disconnectSelectedBlock();
}

void MainContentPageActions::insertBlockAtSelection (uint16_t blockId)
{
    if (auto* grid = gridOf (content))
        grid->insertBlockAtSelection (blockId);
}

void MainContentPageActions::selectCellWhenRebuilt (int row, int column)
{
    if (auto* grid = gridOf (content))
        grid->selectCellAt (row, column, true);
}

void MainContentPageActions::selectBlockWhenRebuilt (uint16_t blockId)
{
    if (auto* grid = gridOf (content))
        grid->selectCellWithBlockId (blockId, true);
}

void MainContentPageActions::toggleBlockInformation()
{
    if (auto* grid = gridOf (content))
        grid->setBlockInfoShown (! grid->isBlockInfoShown());
}

bool MainContentPageActions::hasBlockEditor() const { return editorOf (content) != nullptr; }

uint16_t MainContentPageActions::getEditorBlockId() const
{
    auto* editor = editorOf (content);
    return editor != nullptr ? editor->getBlockId() : (uint16_t) 0;
}

bool MainContentPageActions::sendEditorParameter (const ParamValueRequest& request)
{
    auto* editor = editorOf (content);

    if (editor == nullptr)
        return false;

    editor->setParameter (request, 0, &editor->undoManager);
    return true;
}

bool MainContentPageActions::isAnyFloatingPanelVisible() const
{
    for (int slot = 0; slot < MainContentComponent::numPageSlots; ++slot)
        if (! isFixedPage (slot))
            if (auto* page = content.getPage ((MainContentComponent::PageSlot) slot); page != nullptr && page->isVisible())
                return true;

    return false;
}

bool MainContentPageActions::hidePopups()
{
    return content.hidePopups (true, true);
}

juce::UndoManager* MainContentPageActions::findFocusedUndoManager()
{
    // The floating panel (or the block editor) that holds the keyboard focus, as an undo client.
    for (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr; focused = focused->getParentComponent())
        if (auto* client = dynamic_cast<UndoManagerClient*> (focused))
            return &client->undoManager;

    return nullptr;
}

bool MainContentPageActions::openFirmwareUtilityLater (const juce::String& firmwareFilePath)
{
    content.openFirmwareUtilityLater (firmwareFilePath);
    return true;
}
