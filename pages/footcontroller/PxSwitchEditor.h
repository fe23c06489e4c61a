#pragma once

#include "core/TimedHold.h"
#include "device/MoxComponentComm.h"
#include "device/PresetBlockList.h"
#include "device/PxLayoutData.h"
#include "pages/footcontroller/FootswitchCtrl.h"
#include "pages/PageHost.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class KELLabelComponent;
class KELPaintedButton;
class MoxDropDownCtrl;
class NumberedPicker;
class PxLayoutLinksDlg;
class SkinManager;
class VarnexReadout;

/**
    The foot-controller layout editor: the unit's nine layouts of twelve foot switches, each with a
    tap and a hold function, a ring colour, mini-display texts, layout links and a per-preset
    override. Every value is a parameter of the foot-controller block (199) or of the per-preset block
    (200); the page asks the unit for them on the main window's heartbeat while it is shown, sends
    single edits as parameter requests and whole-layout or whole-switch edits as the device model's
    layout operations, and shows only what the unit reports back.

    Built from the skin sections "PxSwitchEditor" (LAYOUTS, SWITCHES and FUNCTIONS) and
    "PxFootSwitch" (the tile). Layout files (".pxlayout") are written and read by PxLayoutFile.

    Replies of an earlier layout are dropped: the page cancels what it still waits for when the
    layout changes and applies a tile report only for the layout it shows.

    Message thread only.
*/
class PxSwitchEditor : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public FootswitchCtrl::DragListener,
                       public KELResizableComponent,
                       public MoxComponentComm,
                       public juce::DragAndDropContainer
{
public:
    struct Services
    {
        MoxComponentComm::Services comm;
        const SkinManager* skinManager = nullptr;
        CorvaControlManager* controlManager = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        juce::ApplicationCommandTarget* commandTarget = nullptr;
        PageHost* host = nullptr;

        /**
            Before "PX Per-Preset" brings up the per-preset switch editor: shows its definitions and
            selects its switch n (0-23; -1 selects none). Empty without that editor.
        */
        std::function<void (int perPresetSwitch)> selectPerPresetSwitch;

        /** The shared numbered picker, in which a value that names a preset is chosen; may give nullptr. */
        std::function<NumberedPicker*()> picker;
    };

    static constexpr int numLayouts = 9;
    static constexpr int numSwitches = 12;
    static constexpr int numSwatches = 13;
    static constexpr uint16_t globalBlock = 1, layoutBlock = 199, perPresetBlock = 200;
    /** The characters of a switch's custom label the unit keeps: one parameter each. */
    static constexpr int customLabelLength = 11;
    static constexpr int perPresetCommand = 2513;

    explicit PxSwitchEditor (const Services& services);
    ~PxSwitchEditor() override;

    //==============================================================================
    /** Called when the page is shown: copies the unit's identity, rebinds and fills the category lists. */
    virtual void refreshFromDevice();

    /** Called when the page is hidden: stops listening, cancels requests and turns EZ mode off. */
    void closePage();

    /** While the page shows, the device manager reads no block states (the polling thread's block-state hold). */
    void holdBlockStates (bool hold);

    /** The heartbeat's refresh step while connected (see the class comment); queueLength is the engine's. */
    void refreshStep (uint32_t nowMs, uint32_t bulkPeriodMs, int queueLength);

    //==============================================================================
    void setLayout (int layout, bool force);

    /** The player's choice of a layout; the Master Layout (9) is asked about first when the settings say so, then chosen on OK. */
    void selectLayout (int layout);

    /** Whether a "Show Edits On" button is on: the chosen controllers then show the layout and view edited. */
    bool isFollowing() const noexcept { return following; }
    void bindSwitchControls (int switchIndex);
    void setSwitchViewMode (int mode);
    void setView (int view);
    void setFunctionView (int view);
    void arrangeTiles();

    int getCurrentLayout() const noexcept { return currentLayout; }
    int getSelectedSwitch() const noexcept { return selectedSwitch; }
    int getSwitchViewMode() const noexcept { return switchViewMode; }
    int getView() const noexcept { return currentView; }
    int getFunctionView() const noexcept { return functionView; }

    /** The editing actions (menu items and buttons). Message thread. */
    void layoutMenuAction (int itemId);
    void switchMenuAction (int itemId);
    void copyFunction (bool tap);
    void pasteFunction (bool tap);
    void resetFunction (bool tap);
    void setRingColour (int colour);
    void editLayoutLinks();

    /** Opens the foot-controller devices, configuration or control-switch MIDI dialog for its button. */
    void openFootControllerDialog (juce::Component* button);
    void clearOverride();
    void editOverride();

    /** The tap (or hold) function's "Edit": for a per-preset placeholder, opens the per-preset switch it names. */
    void editPerPresetSwitch (bool tap);

    /** Selects a per-preset switch (-1: none) in the per-preset editor and brings that page up. */
    void openPerPresetSwitch (int perPresetSwitch);

    /**
        Asks for a layout file and, once the player has chosen one that passed its checks, pastes it
        into a layout (all: into all nine; intoLayout is then ignored). Returns at once.
    */
    void importLayoutFile (bool all, uint32_t intoLayout);

    const PxLayoutData& getLayoutClipboard() const noexcept { return layoutClipboard; }
    const PxLayoutSwitch& getSwitchClipboard() const noexcept { return switchClipboard; }
    int32_t getOverrideClipboard() const noexcept { return overrideClipboard; }

    //==============================================================================
    // The widgets, by their skin names; nullptr when the skin lacks them.
    juce::Component* findWidget (const juce::String& name) const;
    FootswitchCtrl* getTile (int slot) const noexcept;
    KELPaintedButton* getLayoutButton (int index) const noexcept;
    /** What the page says when the unit's list of switch categories disagrees with the editor's function table. */
    static constexpr const char* categoryMismatchText = "The unit's list of switch categories does not match this editor's function table.";

    /** Lights the button of the layout shown and no other. */
    void lightCurrentLayoutButton();
    KELPaintedButton* getSwatch (int colour) const noexcept;
    MoxDropDownCtrl* getFunctionDropDown (bool tap, int row) const noexcept;
    MoxDropDownCtrl* getShowAsDropDown() const noexcept;

    /** A function value of the selected switch as the unit last reported it (rows as below); -1 before its first report. */
    int32_t getFunctionValue (bool tap, int row) const noexcept;

    /** The function drop-down rows: 0 category, 1 function, 2 display, 3 custom, 4-9 values 1-6. */
    static constexpr int numFunctionRows = 10;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void footswitchDropped (FootswitchCtrl* source, FootswitchCtrl* target, int mode) override;
    void applyScale (bool applyTransform) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;

protected:
    /** One value of the unit as the page tracks it. */
    struct Tracked
    {
        TimedHold hold;
        int32_t value = 0;
        int changeCount = 0;
        juce::String text, auxText;

        /** Stores a report; true when it is the first one or changes the value. */
        bool report (int32_t newValue);
    };

    struct TileState
    {
        Tracked texts, ring, tapCategory, tapFunction, holdCategory, holdFunction, tapValue1, holdValue1, override;
        int32_t overrideValue = -1;
        bool looper = false; ///< the tap category became the looper's: its function's definition is read once
    };

    struct FunctionState
    {
        Tracked category, function, display, custom;
        std::array<Tracked, 6> values;
    };

    Services services;
    CorvaDeviceManager* deviceManager = nullptr;
    uint8_t model = 0;
    uint32_t firmwareMajor = 0, firmwareMinor = 0;

private:
    friend class PxSwitchEditorBuilder;

    void buildFromSkin();
    void numberFocusOrder();
    void resetFunctionState();
    void refreshTileLabels (int switchIndex);
    void refreshRingColour (int switchIndex);
    void refreshOverrideArea();
    void refreshEzMode();
    void fillFunctionEditor (bool tap);
    void refreshFunctionChoice (bool tap, bool functionIsNew);

    /** The tap (or hold) "Edit" shows exactly when the selected switch's function is a per-preset placeholder. */
    void refreshPerPresetEdit (bool tap);

    /** After a report of value k+1 of the selected switch: a block value sets the channel lists of the channel functions. */
    void refreshBlockChannelChoices (bool tap, int k);
    void refreshDisplayLabel (bool tap);
    void fillValueChoices (MoxDropDownCtrl* dropDown, const char* const* names, int64_t count, int first, int selected);
    /** Fills a value's list with the unit's presets, by number and name, chosen in the shared picker. */
    void fillPresetChoices (MoxDropDownCtrl* dropDown, int selected);
    void fillCategoryChoices();
    /** Tells the player once when the unit's category list disagrees with the function table of its firmware. */
    void checkCategoryList (const juce::Array<int>& values);
    void enterValue (MoxDropDownCtrl& dropDown);
    void setLayoutName();
    void sendValue (uint16_t block, uint16_t param, int value, bool coalesce);
    void writeText (uint16_t block, uint16_t firstParam, int count, const juce::String& text);
    void showLayoutMenu();
    void showSwitchMenu (juce::Component* anchor);
    void exportLayouts();
    void deviceEvent (uint32_t code);
    void setShowEdits();
    void pushShowEdits();
    void followCheck (uint16_t block, uint16_t param, int32_t value);
    bool queue (int operationId, uint32_t argument);
    void requestTileValues (int switchIndex, bool force, uint32_t nowMs);
    bool due (Tracked& value, bool force, uint32_t nowMs);
    int ringColourFor (int category, int function) const;
    FootswitchCtrl* tileShowing (int switchIndex) const;
    void warn (const juce::String& text);

    /**
        Asks an OK/Cancel question and returns at once; onConfirmed runs after an OK, and only while
        the editor is still there (so it may use the editor). Nothing is asked while a question shows.
    */
    void confirm (const juce::String& text, std::function<void()> onConfirmed, std::function<void()> onCancelled = {});

    /** What a menu's answer runs: the action with the chosen item, as long as the editor is there. */
    std::function<void (int)> whenChosen (void (PxSwitchEditor::*action) (int));

    void pasteImportedLayouts (const PxLayoutDataArray& layouts, uint32_t intoLayout);

    int currentLayout = -1;
    int selectedSwitch = -1;
    int switchViewMode = 0;
    int functionView = 0;
    int currentView = 0;
    bool relayoutPending = false;
    /** Set once the player has been told that the unit's category list disagrees with the function table. */
    bool categoryListMismatchShown = false;
    bool overlayDismissed = false;
    int miniDisplayLayout = -1;
    bool pendingExport = false;
    bool exportChooserOpen = false;
    bool questionOpen = false;
    bool listening = false;
    bool blockStatesHeld = false;
    static constexpr int32_t looperCategory = 8;
    bool refreshing = false;
    bool refreshAll = true;
    uint32_t lastBulkMs = 0;
    PresetBlockList blockList;
    bool blockListValid = false;

    bool watchValid = false;
    uint32_t watchBlock1 = 0, watchParam1 = 0xFFFF, watchBlock2 = 0, watchParam2 = 0xFFFF;

    Tracked bankSize, px6Mode, ezMode, ezController, ezCount, ezSwitchCount, ezLayout, ezView, ezSelected;

    // Per side (tap, hold): the bank size was reported for the first time or changed since that side's lists were built.
    std::array<bool, 2> bankSizeNews { { false, false } };
    std::array<Tracked, numLayouts> layoutNames;
    std::array<Tracked, 11> defaultColours;
    std::array<TileState, numSwitches> tiles;
    FunctionState tapState, holdState;
    std::array<Tracked, 24> perPresetRing, perPresetCategory, perPresetFunction;

    /** A controller that follows the layout or view being edited ("Show Edits On"): block 0 when unset. */
    struct FollowTarget
    {
        uint16_t block = 0, param = 0;
        bool view = false;
        int pendingEchoes = 0;
        Tracked value;
    };

    std::array<FollowTarget, 8> followTargets {};
    bool following = false;

    PxSwitchFunction functionClipboard;
    PxLayoutSwitch switchClipboard;
    PxLayoutData layoutClipboard;
    int32_t overrideClipboard = 65535;

    // Widgets: owned children by skin name, and the arranged roles.
    std::map<juce::String, std::unique_ptr<juce::Component>> widgets;
    std::array<std::unique_ptr<FootswitchCtrl>, numSwitches> footswitches;
    std::array<std::unique_ptr<KELPaintedButton>, 8> layoutButtons;
    std::array<KELPaintedButton*, numSwatches> swatches {};
    std::array<std::array<MoxDropDownCtrl*, numFunctionRows>, 2> functionDropDowns {};
    juce::StringArray ringImages;
    juce::String selectionImage;
    juce::Rectangle<int> layoutBackground, layoutNameBackground, switchesBackground, functionsBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PxSwitchEditor)
};
