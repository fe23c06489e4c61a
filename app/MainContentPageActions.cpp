/*
 * Carries out the commands' page actions and answers their questions by looking up the page in its
 * slot on every call, casting it to its real type and forwarding to it. Since no page pointer is
 * kept, a page may be built or replaced between two calls. A missing page turns an action into a
 * no-op and a query into false, 0, null or an empty string. Undo, redo and their enabled state
 * share one search for the history to act on. The window's actions depend instead on a window
 * pointer that is fixed at construction and may be null.
 */
#include "app/MainContentPageActions.h"

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "device/UndoManagerClient.h"
#include "pages/controlbar/ControlUnitContent.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    // The cast gives null both for an empty slot and for a component of another type, so callers
    // need only one test. The same holds for the two lookups below.
    GridUnitContent* gridOf (const MainContentComponent& content)
    {
        return dynamic_cast<GridUnitContent*> (content.getPage (MainContentComponent::blockGrid));
    }

    EffectEditorContent* editorOf (const MainContentComponent& content)
    {
        return dynamic_cast<EffectEditorContent*> (content.getPage (MainContentComponent::blockEditor));
    }

    ControlUnitContent* controlBarOf (const MainContentComponent& content)
    {
        return dynamic_cast<ControlUnitContent*> (content.getPage (MainContentComponent::controlBar));
    }

    // Reads the page's own visible flag, not isShowing(), so a page counts even while a parent of
    // it is hidden.
    bool isPageVisible (const MainContentComponent& content, MainContentComponent::PageSlot slot)
    {
        auto* page = content.getPage (slot);
        return page != nullptr && page->isVisible();
    }
} // namespace

bool MainContentPageActions::hasGrid() const { return gridOf (content) != nullptr; }

// The three outputs are written only on success; on false the caller's variables keep their old
// values, so test the result before using them.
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

// Derives the new state from what the grid reports, so there is no second copy of the flag here to
// fall out of step with it.
void MainContentPageActions::toggleBlockInformation()
{
    if (auto* grid = gridOf (content))
        grid->setBlockInfoShown (! grid->isBlockInfoShown());
}

bool MainContentPageActions::hasBlockEditor() const { return editorOf (content) != nullptr; }

// Gives 0 when there is no editor. Opening the scene manager can also ask the editor to show block
// 0, so 0 alone does not prove that the editor is missing; hasBlockEditor does.
uint16_t MainContentPageActions::getEditorBlockId() const
{
    auto* editor = editorOf (content);
    return editor != nullptr ? editor->getBlockId() : (uint16_t) 0;
}

// True means that an editor was there to take the request, not that the value reached the device.
bool MainContentPageActions::sendEditorParameter (const ParamValueRequest& request)
{
    auto* editor = editorOf (content);

    if (editor == nullptr)
        return false;

    // Hands over the editor's own history, the same one findUndoManagerForCommands can return, so
    // that a change recorded there is within reach of the Undo command.
    editor->setParameter (request, 0, &editor->undoManager);
    return true;
}

bool MainContentPageActions::isAnyFloatingPanelVisible() const
{
    // The sixteen pop-up panels; the performance-controls panel and the lower panels are not among them.
    for (auto slot : MainContentComponent::popupPanels)
        if (isPageVisible (content, slot))
            return true;

    return false;
}

bool MainContentPageActions::hidePopups()
{
    return content.hidePopups (true, true);
}

// Must use the same search as canUndo and canRedo; otherwise a command enabled for one history
// would act on another.
juce::UndoManager* MainContentPageActions::findFocusedUndoManager()
{
    return findUndoManagerForCommands();
}

// A focused panel's own history comes first, and the block editor's is only the fallback. Focus on
// a child of the content that findFocusedPanel does not claim gives null, so Undo and Redo are
// then disabled rather than changing an editor the user is not working in.
juce::UndoManager* MainContentPageActions::findUndoManagerForCommands() const
{
    if (auto* undo = findFocusedUndoManagerOfPanels())
        return undo;

    // While an item of the menu bar runs, its menu (outside the main content) holds the focus: the
    // Block menu's Undo and Redo then act on the block editor, as its keys do there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* editor = editorOf (content);

    // isShowing() also requires the editor's parents to be visible, so an editor that is out of
    // sight is not changed. isParentOf() is false for the content itself, so focus resting
    // directly on the content still reaches the editor.
    if (editor != nullptr && editor->isShowing() && (focused == nullptr || ! content.isParentOf (focused)))
        return &editor->undoManager;

    return nullptr;
}

// The answer changes as the focus moves, so ask again for each command instead of keeping the
// pointer.
juce::UndoManager* MainContentPageActions::findFocusedUndoManagerOfPanels() const
{
    // The panel of the main content's fixed list (the block editor first) that holds the keyboard focus.
    auto* client = content.findFocusedPanel();
    return client != nullptr ? &client->undoManager : nullptr;
}

// The result is true in every case: it says that the request was passed on, not that the utility
// has opened.
bool MainContentPageActions::openFirmwareUtilityLater (const juce::String& firmwareFilePath)
{
    content.openFirmwareUtilityLater (firmwareFilePath);
    return true;
}

//==============================================================================
// The block editor's page and library commands

void MainContentPageActions::stepEditorPage (bool forward)
{
    if (auto* editor = editorOf (content))
        editor->selectAdjacentPage (forward);
}

void MainContentPageActions::saveEditorBlockToLibrary (bool underNewName)
{
    if (auto* editor = editorOf (content))
        editor->saveBlockToLibrary (underNewName ? 1 : 0);
}

void MainContentPageActions::editorLibraryAction (int action)
{
    auto* editor = editorOf (content);

    if (editor == nullptr)
        return;

    // The numbers are an agreement with the caller: 0 renames, 1 deletes, 2 shows the folder.
    // Renumbering one side alone could turn a rename into a deletion. Other values, such as 3 or
    // -1, do nothing.
    switch (action)
    {
        case 0: editor->renameLibraryBlock(); break;
        case 1: editor->deleteLibraryBlock(); break;
        case 2: editor->showLibraryFolder(); break;
        default: break;
    }
}

void MainContentPageActions::addPerformanceControl (int slot, bool global)
{
    // The shown parameter: the control last touched on the page.
    if (auto* editor = editorOf (content))
        editor->assignPerformanceControl (slot, global, -1, -1);
}

//==============================================================================
// The control bar's in-place editors

namespace
{
    // Null can mean no control bar, a field without a case here, or a readout the bar does not
    // find. The strings are lookup keys and have to match the bar's names exactly, as do those in
    // focusGrid.
    VarnexReadout* findControlBarField (const MainContentComponent& content, CommandPageActions::ControlBarField field)
    {
        auto* bar = controlBarOf (content);

        if (bar == nullptr)
            return nullptr;

        switch (field)
        {
            case CommandPageActions::ControlBarField::presetNumber: return bar->getReadout ("editPresetNumber");
            case CommandPageActions::ControlBarField::presetName: return bar->getReadout ("editPresetName");
            case CommandPageActions::ControlBarField::sceneNumber: return bar->getReadout ("editSceneNumber");
            case CommandPageActions::ControlBarField::sceneName: return bar->getReadout ("editSceneName");
            default: return nullptr;
        }
    }
} // namespace

bool MainContentPageActions::isPresetNameBeingEdited() const
{
    auto* field = findControlBarField (content, ControlBarField::presetName);
    return field != nullptr && field->isValueEditorOpen();
}

void MainContentPageActions::editControlBarField (ControlBarField field)
{
    if (auto* readout = findControlBarField (content, field))
        readout->beginEditing();
}

//==============================================================================
// The main window

void MainContentPageActions::setFullScreen (bool fullScreen)
{
    if (window == nullptr)
        return;

    if (fullScreen)
        window->applyFullScreenSize();
    else
        window->applyNormalSize();
}

void MainContentPageActions::requestPauseToggle()
{
    if (window != nullptr)
        window->requestPauseToggle();
}

// Opens one port per call: true the input, false the output. Renewing both takes two calls.
void MainContentPageActions::reopenMidiPort (bool input)
{
    if (window == nullptr)
        return;

    if (input)
        window->openMidiInput();
    else
        window->openMidiOutput();
}

void MainContentPageActions::showAboutBox()
{
    if (window != nullptr)
        window->showAboutBox();
}

void MainContentPageActions::setDeviceChooserOpen (bool isOpen)
{
    if (window != nullptr)
        window->setDeviceChooserOpen (isOpen);
}

// Unlike the other window actions, this one reports a missing window, so the caller can tell that
// the code was not queued. True says nothing about whether the action has run yet.
bool MainContentPageActions::queueWindowAction (uint32_t code)
{
    if (window == nullptr)
        return false;

    window->queueWindowAction (code);
    return true;
}

// Open field editors are ended before the grid enters its focus mode, so that none stays open once
// the grid is in use. The tempo field is included although editControlBarField has no case for it.
void MainContentPageActions::focusGrid()
{
    if (auto* bar = controlBarOf (content))
        for (const auto* name : { "editPresetNumber", "editPresetName", "editSceneNumber", "editSceneName", "editTempo" })
            if (auto* readout = bar->getReadout (name); readout != nullptr && readout->isValueEditorOpen())
                readout->endEditing();

    if (auto* grid = gridOf (content))
        grid->enterGridFocusMode();
}

//==============================================================================
// What the commands ask

bool MainContentPageActions::isManagerWindowVisible() const
{
    return isPageVisible (content, MainContentComponent::managerDialog);
}

// isAnyFloatingPanelVisible leaves this panel out, so a caller that needs both has to ask both.
bool MainContentPageActions::isPerformancePanelVisible() const
{
    return isPageVisible (content, MainContentComponent::performControls);
}

bool MainContentPageActions::isSequencerVisible() const
{
    return isPageVisible (content, MainContentComponent::sequencer);
}

// The editor fills the string by reference; without an editor it stays empty.
juce::String MainContentPageActions::getEditorChannelName (uint16_t blockId, int channel) const
{
    juce::String name;

    if (auto* editor = editorOf (content))
        editor->getChannelName (blockId, channel, name);

    return name;
}

bool MainContentPageActions::hasLibrarySelection() const
{
    auto* editor = editorOf (content);
    return editor != nullptr && editor->hasLibrarySelection();
}

bool MainContentPageActions::getSelectedCell (int& row, int& column) const
{
    uint16_t blockId = 0;
    return getSelectedCell (row, column, blockId);
}

// The && reduces the grid's answer to true or false. False may also mean that there is no grid.
bool MainContentPageActions::hasConnectionAt (int row, int column) const
{
    auto* grid = gridOf (content);
    return grid != nullptr && grid->getCellConnections (row, column);
}

bool MainContentPageActions::canUndo() const
{
    auto* undo = findUndoManagerForCommands();
    return undo != nullptr && undo->canUndo();
}

bool MainContentPageActions::canRedo() const
{
    auto* undo = findUndoManagerForCommands();
    return undo != nullptr && undo->canRedo();
}

//==============================================================================
bool MainContentPageActions::isToolPageBuilt (ToolPage page) const { return content.isToolPageBuilt (page); }
bool MainContentPageActions::isToolPageShown (ToolPage page) const { return content.isToolPageShown (page); }
void MainContentPageActions::openToolPage (ToolPage page) { content.openToolPage (page); }
// For pages other than the tuner and the levelling window, closing also resets the grid and then
// selects the former cell again.
void MainContentPageActions::closeToolPage (ToolPage page) { content.closeToolPage (page); }
// Ids 1 and 2 open in the block editor and reset the grid; other ids select their cell on the
// grid.
void MainContentPageActions::selectEffect (uint16_t blockId) { content.selectEffect (blockId); }
void MainContentPageActions::showPreferences() { content.showPreferences(); }
void MainContentPageActions::showDeviceChooser() { content.showDeviceChooser(); }
