#pragma once

#include "device/ParamValueRequest.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

/**
    What the command target asks the main window, the main content and its pages to do when it
    carries out a command: the grid's edits and pending selections, the block editor's page and
    library actions, the control bar's in-place editors, the main content's floating panels and
    the main window's own actions. The main window implements it once the main content exists and
    hands it to the command target (CorvaCommandTarget::setPageActions); until then the commands
    that need a page do nothing.

    Each call returns at once (what it starts runs on later ticks). Message thread.
*/
class CommandPageActions
{
public:
    virtual ~CommandPageActions() = default;

    //==============================================================================
    // The routing grid (GridUnitContent)

    /** Whether the grid page exists. */
    virtual bool hasGrid() const = 0;
    /** The grid's selected cell: true with row 0-5, column 0-13 and its block id (0 empty) when one is selected. */
    virtual bool getSelectedCell (int& row, int& column, uint16_t& blockId) const = 0;
    /** "Delete Block" for the selected cell (the grid queues it). */
    virtual void deleteSelectedBlock() = 0;
    /** Disconnects the selected block's cables. */
    virtual void disconnectSelectedBlock() = 0;
    /** Inserts the block at the selected cell ("Insert Block", queued by the grid). */
    virtual void insertBlockAtSelection (uint16_t blockId) = 0;
    /** Selects the cell at the position when the grid next rebuilds its cells. */
    virtual void selectCellWhenRebuilt (int row, int column) = 0;
    /** Selects the cell holding the block when the grid next rebuilds its cells. */
    virtual void selectBlockWhenRebuilt (uint16_t blockId) = 0;
    /** Flips the grid's block-information display (and the matching flag of every cell). */
    virtual void toggleBlockInformation() = 0;

    //==============================================================================
    // The block editor (EffectEditorContent)

    /** Whether the block editor page exists. */
    virtual bool hasBlockEditor() const = 0;
    /** The block the block editor shows: 0 none, 2 the Controllers block. */
    virtual uint16_t getEditorBlockId() const = 0;
    /** Steps the block editor to its next (true) or previous page. */
    virtual void stepEditorPage (bool forward) = 0;
    /** Saves the shown block to the library, as itself (false) or under a new name (true). */
    virtual void saveEditorBlockToLibrary (bool underNewName) = 0;
    /** The library list's actions: 0 rename, 1 delete the selected entry, 2 show the library folder. */
    virtual void editorLibraryAction (int action) = 0;
    /** Adds a performance control at slot 0-9, per preset or global. */
    virtual void addPerformanceControl (int slot, bool global) = 0;
    /**
        Sends one parameter value through the block editor's device mixin with the page's undo
        manager, so that it becomes an undoable change. False without a block editor.
    */
    virtual bool sendEditorParameter (const ParamValueRequest& request) = 0;

    //==============================================================================
    // The main content and its control bar

    /** Whether any floating panel of the main content is shown. */
    virtual bool isAnyFloatingPanelVisible() const = 0;
    /** Hides the floating panels (and the dialogs); false when one refused to close. */
    virtual bool hidePopups() = 0;
    /** The undo manager of the floating panel that holds the keyboard focus, or nullptr. */
    virtual juce::UndoManager* findFocusedUndoManager() = 0;
    /** Opens the firmware utility with the file once the current event has been handled; false without a main content. */
    virtual bool openFirmwareUtilityLater (const juce::String& firmwareFilePath) = 0;

    /** The control bar's fields with an in-place editor. */
    enum class ControlBarField
    {
        presetNumber,
        presetName,
        sceneNumber,
        sceneName
    };

    /** Whether the control bar's preset-name field is being edited in place. */
    virtual bool isPresetNameBeingEdited() const = 0;
    /** Opens the field's in-place editor with its current text. */
    virtual void editControlBarField (ControlBarField field) = 0;

    //==============================================================================
    // The tool pages and windows of the main content

    /** The tool pages that the Tools menu and the control bar open and close. */
    enum class ToolPage
    {
        performControls,
        pxEditor,
        pxPerPreset,
        quickBuild,
        sceneManager,
        setlists,
        tuner,
        leveling
    };

    /** Whether the page is built in this version (false while only its place is held). */
    virtual bool isToolPageBuilt (ToolPage page) const { juce::ignoreUnused (page); return false; }
    /** Whether the page is shown. */
    virtual bool isToolPageShown (ToolPage page) const { juce::ignoreUnused (page); return false; }
    /** Opens the page: hides the floating panels, closes the dialogs, prepares the page and shows it with the focus. */
    virtual void openToolPage (ToolPage page) { juce::ignoreUnused (page); }
    /** Closes the page and switches the grid's selected cell on again, which reopens its block. */
    virtual void closeToolPage (ToolPage page) { juce::ignoreUnused (page); }
    /** Shows block 1 or 2 in the block editor, or switches on the first grid cell holding the block. */
    virtual void selectEffect (uint16_t blockId) { juce::ignoreUnused (blockId); }
    /** Hides the floating panels and opens the preferences. */
    virtual void showPreferences() {}
    /** Opens the device chooser on the configured port names, the engine's ports closed. */
    virtual void showDeviceChooser() {}

    //==============================================================================
    // The main window

    /** Applies the full-screen (true) or the normal size. */
    virtual void setFullScreen (bool fullScreen) = 0;
    /** Raises the pause request when the window holds its port pair. */
    virtual void requestPauseToggle() = 0;
    /** Reopens the MIDI input (true) or output. */
    virtual void reopenMidiPort (bool input) = 0;
    /** Shows the About box. */
    virtual void showAboutBox() = 0;
    /** The main window's flag that the device chooser is open (the heartbeat leaves the ports alone meanwhile). */
    virtual void setDeviceChooserOpen (bool isOpen) = 0;

    /**
        Appends a pending action to the main window's queue (2 the editor's update check, 3 the
        firmware check, 4 the factory-preset check, as the main window numbers them) unless the same
        one waits already. False without a main window.
    */
    virtual bool queueWindowAction (uint32_t code)
    {
        juce::ignoreUnused (code);
        return false;
    }

    /**
        "Move focus to Grid": ends the control bar's open in-place editors, discarding what was
        typed, and gives the grid the keyboard focus in its cell mode, with its selected cell
        selected again. Nothing without a grid.
    */
    virtual void focusGrid() {}
};
