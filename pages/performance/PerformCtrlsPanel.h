#pragma once

#include "device/MoxComponentComm.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/PageServices.h"
#include "pages/performance/PerformCtrl.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

class BlockLibraryManager;
class BlockRecord;
class KELLabelComponent;
class KELPaintedButton;
class ParamValueBubble;

/**
    The performance controls page: ten per-preset slots (block 201) and ten global slots (block 1)
    as tiles (PerformCtrl) in two framed groups, with buttons that copy and paste one slot, copy a
    whole group to the other, clear a group and reset labels. Built once by the main content,
    hidden, at (0, 147) with the design size 1280 by 375, from the skin sections
    "PerformCtrlsPanel" and "PerformCtrl"; the "Performance Controls" command shows and hides it.

    The heartbeat's refresh reads the tiles' slots when the unit reports a change of block 201 or 1
    (or after the panel marked them changed), re-reads the hosted parameters when their hold ends,
    polls their modifiers and enables the buttons. A group operation suspends it for 2000 ms.

    The library arrow's menu saves the per-preset set (block 201) to the block library as a
    "Performance" entry and loads such entries back; the value bubble shows a hovered knob's value
    when its tile hides the knob's own value field.

    The main content owns it; it owns its tiles and widgets. Message thread only.
*/
class PerformCtrlsPanel : public juce::Component,
                          public juce::DragAndDropContainer,
                          public juce::ChangeListener,
                          public KELResizableComponent,
                          public MoxComponentComm,
                          public BlockLibrarySaveDlg::Listener,
                          public PerformCtrl::PerformListener
{
public:
    static constexpr int numSlots = 10;
    static constexpr uint32_t busyMs = 2000;
    static juce::Rectangle<int> getDesignArea() noexcept { return { 0, 147, 1280, 375 }; }

    explicit PerformCtrlsPanel (const PageServices& services = {});
    ~PerformCtrlsPanel() override;

    PerformCtrl* getTile (bool global, int index) const noexcept;
    KELPaintedButton* getButton (const juce::String& name) const;

    /** The first selected tile, per-preset tiles first, or nullptr. */
    PerformCtrl* getSelectedControl() const;

    /** Before the panel shows: every tile forgets what the unit reported, and every slot is read again. */
    void prepareToShow();

    /**
        The heartbeat's step while the unit is connected; covered tells whether a dialog of the main
        content lies over the page (then nothing is asked). Periods as the settings give them (0: none).
    */
    void refresh (uint32_t nowMs, uint32_t valuePeriodMs, uint32_t modifierPeriodMs, bool covered);

    /** Lets every mixin of the page hand out its finished answers. */
    void processAllPending();

    void copySelected();
    void pasteToSelected();
    /** 0: per-preset to global, 1: global to per-preset. */
    void copyGroup (int direction);
    /** Asks first, then clears the group's ten slots on the unit (nothing while the question shows already). */
    void clearGroup (bool global);
    void resetLabels (bool all);

    bool hasClipboard() const noexcept { return clipboardValid; }
    bool isBusy() const noexcept { return busy; }

    /** Marks every tracked block changed, so that the next refresh reads every tile again. */
    void markTrackedBlocksChanged();

    //==============================================================================
    // The block library (PerformCtrlsPanelLibrary.cpp).

    /** The effect type of the library's performance entries, and the command that loads an entry. */
    static constexpr uint32_t performanceEffectType = 58;
    static constexpr int saveToLibraryCommand = 1700, showFolderCommand = 1704, refreshLibraryCommand = 1705, loadEntryCommand = 2002;

    /** Where the panel finds the main content's block-library save dialog (none: saving ends there). */
    std::function<BlockLibrarySaveDlg*()> findSaveDialog;

    /** Shows the library menu at the library arrow and runs the choice. */
    void showLibraryMenu();

    /** The library menu's items: Save to library, the Load submenu of performance entries, Refresh, Show Folder. */
    juce::PopupMenu buildLibraryMenu() const;

    /** Runs a choice of the library menu (its item id; 0 does nothing). */
    void libraryMenuChosen (int id);

    /** Block 201's data from the unit: becomes the pending library record, and the save dialog opens. */
    void blockDataReceived (uint32_t blockId, const juce::MemoryBlock& data);

    void saveDialogAccepted() override;
    void saveDialogCancelled() override;

    bool hasPendingLibraryRecord() const noexcept { return pendingLibraryRecord != nullptr; }
    KELLabelComponent* getLibraryArrow() const noexcept { return libraryArrow.get(); }
    KELLabelComponent* getTitleArrow() const noexcept { return titleArrow.get(); }

    //==============================================================================
    /** Shows (or hides) the value bubble above the tile of a hovered knob. */
    void showValueBubble (bool show, KELEffectParam* knob);
    ParamValueBubble* getValueBubble() const noexcept { return valueBubble.get(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock& replyBytes) override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void performParameterDropped (int index, bool global, KELEffectParam* widget) override;
    void performValueReceived (const ParamStateRecord& reply) override;
    void performAssignmentWritten (uint32_t blockId) override;
    void performTargetRemoved (uint32_t blockId, uint32_t paramId) override;
    void performTargetAdded (uint32_t blockId, uint32_t paramId) override;

    void visibilityChanged() override;

private:
    void updateSelectionButtons();

    void buildFromSkin();
    void buildArrow (const juce::XmlElement& widget, bool library);
    void buildTiles (const juce::XmlElement& placement);
    void setBusy();
    void clearGroupNow (bool global);
    void endSave (BlockLibrarySaveDlg& dialog);
    void finishSave (BlockLibrarySaveDlg& dialog, BlockLibraryManager& library);

    /** The player's answer to "overwrite the entry of that name?" for the pending save. */
    void overwriteAnswered (const juce::String& name, bool ok);

    PageServices services;
    PerformCtrlDesc tileStyle;
    SkinShapeDesc fieldGrid, fieldPreset, fieldGlobal;
    std::array<std::unique_ptr<PerformCtrl>, numSlots> presetTiles, globalTiles;
    std::vector<std::unique_ptr<KELLabelComponent>> labels;
    std::map<juce::String, std::unique_ptr<KELPaintedButton>> buttons;
    std::unique_ptr<KELLabelComponent> titleArrow, libraryArrow;
    std::unique_ptr<ParamValueBubble> valueBubble;
    std::unique_ptr<BlockRecord> pendingLibraryRecord;
    uint32_t knobMouseUpMs = 0;

    bool clipboardValid = false;
    PerformAssignment clipboard;

    /** A question of the page shows: the same one is not asked again until it is answered. */
    bool clearQuestionOpen = false, overwriteQuestionOpen = false;
    bool busy = false;
    uint32_t busyStartMs = 0;
    uint32_t lastRefreshMs = 0, lastModifierMs = 0;

    /** Per hosted widget: when its value and its modifier were last asked for. */
    std::map<const KELEffectParam*, uint32_t> valueAskedMs, modifierAskedMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformCtrlsPanel)
};
