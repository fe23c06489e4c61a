#pragma once

#include "app/CommandPageActions.h"
#include "app/CommandPageQueries.h"

class MainAppWindow;
class MainContentComponent;

/**
    The command target's view of the main content's real pages and of the main window: what the
    commands ask (CommandPageQueries) and what they do (CommandPageActions). The pages are found in
    the main content's page slots each time they are asked for: the block grid (GridUnitContent),
    the block editor (EffectEditorContent), the control bar (ControlUnitContent), the manager window
    (VarnManageDialog) and the floating panels. The main window's own actions (full screen, pause,
    the MIDI ports, the About box, the device chooser's flag) need the window; without one they do
    nothing.

    The main window owns one for its content and hands it to the command target while the content
    lives (CorvaCommandTarget::setPageQueries, setPageActions); without a window the command target
    keeps one of its own for a main content it is given. The content and the window outlive it.
    Message thread only.
*/
class MainContentPageActions final : public CommandPageActions,
                                     public CommandPageQueries
{
public:
    /** Works on the content's pages and, when given, on the window that holds the content. */
    explicit MainContentPageActions (MainContentComponent& contentToUse, MainAppWindow* windowToUse = nullptr)
        : content (contentToUse), window (windowToUse)
    {
    }

    //==============================================================================
    // CommandPageActions
    bool hasGrid() const override;
    bool getSelectedCell (int& row, int& column, uint16_t& blockId) const override;
    void deleteSelectedBlock() override;
    void disconnectSelectedBlock() override;
    void insertBlockAtSelection (uint16_t blockId) override;
    void selectCellWhenRebuilt (int row, int column) override;
    void selectBlockWhenRebuilt (uint16_t blockId) override;
    void toggleBlockInformation() override;

    bool hasBlockEditor() const override;
    uint16_t getEditorBlockId() const override;
    void stepEditorPage (bool forward) override;
    void saveEditorBlockToLibrary (bool underNewName) override;
    void editorLibraryAction (int action) override;
    void addPerformanceControl (int slot, bool global) override;
    bool sendEditorParameter (const ParamValueRequest& request) override;

    bool isAnyFloatingPanelVisible() const override;
    bool hidePopups() override;
    juce::UndoManager* findFocusedUndoManager() override;
    bool openFirmwareUtilityLater (const juce::String& firmwareFilePath) override;

    bool isPresetNameBeingEdited() const override;
    void editControlBarField (ControlBarField field) override;

    void setFullScreen (bool fullScreen) override;
    void requestPauseToggle() override;
    void reopenMidiPort (bool input) override;
    void showAboutBox() override;
    void setDeviceChooserOpen (bool isOpen) override;
    bool queueWindowAction (uint32_t code) override;
    void focusGrid() override;

    bool isToolPageBuilt (ToolPage page) const override;
    bool isToolPageShown (ToolPage page) const override;
    void openToolPage (ToolPage page) override;
    void closeToolPage (ToolPage page) override;
    void selectEffect (uint16_t blockId) override;
    void showPreferences() override;
    void showDeviceChooser() override;

    //==============================================================================
    // CommandPageQueries (isAnyFloatingPanelVisible and getEditorBlockId above serve both)
    bool isManagerWindowVisible() const override;
    bool isPerformancePanelVisible() const override;
    bool isSequencerVisible() const override;
    juce::String getEditorChannelName (uint16_t blockId, int channel) const override;
    bool hasLibrarySelection() const override;
    bool getSelectedCell (int& row, int& column) const override;
    bool hasConnectionAt (int row, int column) const override;

    // The manager window's browser list: what the Browser menu's commands are enabled and ticked by.
    int getBrowserEntryCount() const override;
    int getBrowserSelectedCount() const override;
    bool isBrowserShowingFavouritesOnly() const override;
    bool isBrowserAuditioningAutomatically() const override;
    int getBrowserAuditionScratchpad() const override;

    bool canUndo() const override;
    bool canRedo() const override;

private:
    juce::UndoManager* findFocusedUndoManagerOfPanels() const;

    /** The focused panel's history, or the block editor's while a menu of the menu bar holds the focus. */
    juce::UndoManager* findUndoManagerForCommands() const;

    MainContentComponent& content;
    MainAppWindow* const window;

    JUCE_DECLARE_NON_COPYABLE (MainContentPageActions)
};
