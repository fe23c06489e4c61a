#pragma once

#include "app/CommandPageActions.h"

class MainContentComponent;

/**
    The command target's view of the main content's real pages: the block grid (GridUnitContent),
    the block editor (EffectEditorContent) and the floating panels, found in the main content's page
    slots each time they are asked for. What the main window itself does (full screen, pause, the
    MIDI ports, the About box, the device chooser's flag) and the control bar's in-place editors belong to their own pages;
    until those offer it, the calls do nothing.

    The command target owns one while a main content is set (CorvaCommandTarget::setMainContent);
    the main content outlives it. Message thread only.
*/
class MainContentPageActions final : public CommandPageActions
{
public:
    explicit MainContentPageActions (MainContentComponent& contentToUse) : content (contentToUse) {}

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
    void stepEditorPage (bool) override {}
    void saveEditorBlockToLibrary (bool) override {}
    void editorLibraryAction (int) override {}
    void addPerformanceControl (int, bool) override {}
    bool sendEditorParameter (const ParamValueRequest& request) override;

    bool isAnyFloatingPanelVisible() const override;
    bool hidePopups() override;
    juce::UndoManager* findFocusedUndoManager() override;
    bool openFirmwareUtilityLater (const juce::String& firmwareFilePath) override;

    bool isPresetNameBeingEdited() const override { return false; }
    void editControlBarField (ControlBarField) override {}
    void setFullScreen (bool) override {}
    void requestPauseToggle() override {}
    void reopenMidiPort (bool) override {}
    void showAboutBox() override {}
    void setDeviceChooserOpen (bool) override {}

private:
    MainContentComponent& content;

    JUCE_DECLARE_NON_COPYABLE (MainContentPageActions)
};
