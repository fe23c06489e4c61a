#pragma once

#include "device/MoxComponentComm.h"
#include "core/TimedHold.h"
#include "device/UndoManagerClient.h"
#include "layout/MoxEditorControl.h"
#include "layout/VersionControl.h"
#include "widgets/lists/NumberedPicker.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

class BlockLibraryManager;
class BlockRecord;
class CorvaControlManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectLayout;
class EffectLayoutManager;
class EffectManager;
struct PaintedButtonDesc;
class EffectPage;
class EffectVariant;
class GlobalBlockCtrl;
class ImageDepot;
class KELEffectParam;
class KELLabelComponent;
class MainWindowServices;
class MidiProcessing;
class MoxDropDownCtrl;
class MoxGraphCtrl;
class ParamBatchSetter;
class ParamValueBubble;
class NumberedPicker;
class PresetPicker;
class PxCsMidiDlg;
class SkinManager;
class StringTable;
class PageLayout;

/**
    The block editor page: shows one block of the current preset on the tabs and pages of its effect
    type's layout, sends the user's edits to the unit and shows the unit's answers, and keeps the
    block's header (name, icon, channels, type, library entry) and the preset and scene labels.

    The main content creates it once (the model subclass OstraEffectEditorContent) and it lives as
    long as the main window. It shows nothing until showBlock (supplied by the model subclass). Its
    behaviour is spread over several files of the class, one per concern: the page itself, its
    building (...Build.cpp), its event dispatch (...Events.cpp), its control state
    (...Controls.cpp), the unit's answers, edits, menus, library operations and the skin build.

    The services are not owned and outlive the page. Message thread only; state other threads write
    is read through its owner's lock.
*/
class EffectEditorContent : public juce::Component,
                            public juce::ChangeListener,
                            public juce::Label::Listener,
                            public KELResizableComponent,
                            public MoxComponentComm,
                            public BlockLibrarySaveDlg::Listener,
                            public UndoManagerClient
{
public:
    /** The application's services the page works with; any may be missing (then it does without). */
    struct Services
    {
        MainWindowServices* mainWindow = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        juce::ApplicationCommandTarget* commandTarget = nullptr;
        CorvaControlManager* controlManager = nullptr;
        EffectLayoutManager* layoutManager = nullptr;
        ImageDepot* imageDepot = nullptr;
        BlockLibraryManager* blockLibrary = nullptr;
        StringTable* stringTable = nullptr;
        SkinManager* skinManager = nullptr;

        // What the parameter mixin sends and reads through.
        MidiProcessing* engine = nullptr;
        EffectManager* effectManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;

        /** What the cabinet name labels import impulse-response files with. */
        CabNameLabel::IrConverter* cabIrConverter = nullptr;

        /** The page's services out of the main content's, for the main window given. */
        static Services from (const PageServices& pageServices, MainWindowServices* mainWindow);
    };

    /**
        The objects several pages share, which the main window holds and the page reaches through
        it. The main window sets them once it has them; any may be missing.
    */
    struct SharedObjects
    {
        /** What the shared picker reports, read under its lock: state 1 closed, 2 item chosen, 3 refresh asked, 4 manage. */
        struct PickerReport
        {
            int state = 0;
            uint32_t selection = 0;
            bool keepOpen = false;
        };

        NumberedPicker* picker = nullptr;                       ///< the shared picker of drop-downs
        juce::ChangeBroadcaster* pickerBroadcaster = nullptr; ///< its change messages
        std::function<PickerReport()> readPicker;             ///< its state and selection, read under its lock
        juce::ChangeBroadcaster* preferences = nullptr;       ///< the preferences dialog's change messages
        std::function<int()> readPreferencesChange;           ///< its change code, read under its lock
        juce::ChangeBroadcaster* modifierDialog = nullptr;    ///< the modifier dialog's change messages
        BlockLibrarySaveDlg* saveDialog = nullptr;            ///< the library save dialog
        juce::Component* performPanel = nullptr;              ///< the Perform panel (drag target of parameters)
        juce::Component* sequencerDialog = nullptr;           ///< hosted on the Controllers block's "Sequencer" page
        PxCsMidiDlg* switchMidiDialog = nullptr;              ///< the foot-controller editor's control-switch MIDI dialog
    };

    static constexpr int numTabs = 10;
    static constexpr int numEffectTypes = 59;
    static constexpr int numChannelButtons = 6;
    static constexpr int numScenes = 8;
    static constexpr uint16_t noParam = 0xFFFF;

    /** The name controls of the Cabinet block's two slots and of the IR Player. */
    static constexpr uint16_t cabinetNameParam1 = 65284, cabinetNameParam2 = 65285, irPlayerNameParam = 23;

    /** The header's type and library drop-downs show their lists in the picker from this many items on. */
    static constexpr int headerPickerThreshold = 25;

    /** The page's place in the main content's design coordinates. */
    static constexpr int designX = 0, designY = 518, designWidth = 1280, designHeight = 414;

    /** The page, empty (no block), with its ten page tabs when the skin is there. */
    EffectEditorContent (const Services& services);
    ~EffectEditorContent() override;

    /** Sets the shared objects (see SharedObjects) and listens to those that send change messages. */
    void setSharedObjects (const SharedObjects& objects);
    const SharedObjects& getSharedObjects() const noexcept { return shared; }
    const Services& getServices() const noexcept { return services; }

    //==============================================================================
    // Framework overrides.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    // The page's own virtual operations, in order.

    /** Shows a block (0: none); with refresh the block's values are read again. Supplied by the model subclass. */
    virtual void showBlock (uint16_t newBlockId, bool refresh) = 0;

    /** The event dispatch (EffectEditorContentEvents.cpp). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Preset and scene renaming (EffectEditorContentEvents.cpp). */
    void labelTextChanged (juce::Label* label) override;

    void applyScale (bool applyTransform) override;

    /** The library save dialog's verdicts. */
    void saveDialogAccepted() override;
    void saveDialogCancelled() override;

    /** The MIDI remote panel changed its settings: every tracked block is asked about again. */
    virtual void midiRemoteChanged();

    // The mixin's reply hooks, handed to the page's answer handling.
    void onParameterState (const ParamStateRecord& state) override;
    void onReadRefused (uint32_t requestId, uint32_t a, uint32_t b, uint32_t errorCode) override;
    void onReply25 (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void onReply34 (uint32_t a, uint32_t b, uint32_t value) override;
    void onReply35 (uint32_t a, uint32_t b, const uint8_t* data, int count) override;
    void onReply57 (uint32_t a, uint32_t b, uint32_t value) override;
    void onParamInfo (uint32_t a, uint32_t b) override;
    void onReply81 (uint32_t flag) override;
    void onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock& replyBytes) override;

    /** The answer handling of the page, by reply kind (answers of the unit). */
    virtual void onParameterAnswer (const ParamStateRecord& state);
    virtual void onCursorState (const ParamStateRecord& state);
    virtual void onSubId27State (const ParamStateRecord& state);
    virtual void onGraphSize (uint32_t blockId, uint32_t curveIndex, uint32_t size);
    virtual void onGraphData (uint32_t blockId, uint32_t curveIndex, const uint8_t* points, int count);
    virtual void onModifierState (uint32_t blockId, uint32_t paramId, uint32_t attached);
    virtual void onParamDefinition (uint32_t blockId, uint32_t paramId);
    virtual void onExportResult (uint32_t code);
    virtual void onChannelValues (uint32_t blockId, const ListReply& list, const juce::MemoryBlock& replyBytes);

    /** Called for every control an answer reached; keeps the picker's cabinet selection in step. */
    virtual void onAnswerApplied (KELEffectParam* binding, const ParamStateRecord& state);

    /** The tab title of a layout page: its name (empty without a page). */
    virtual void getPageTitle (const EffectPage* page, juce::String& title);

    /** Editor-side parameters of some block types; empty here. */
    virtual void onTimbrefitPseudoParam (KELEffectParam* control);
    virtual void onAmpPseudoParam (KELEffectParam* control, uint16_t paramId, float value);
    virtual void onCabPseudoParam (KELEffectParam* control, uint16_t paramId, float value);
    virtual void onGeqPseudoParam (KELEffectParam* control, uint16_t paramId, float value);

    /**
        Fills the cabinet choice (cabPickerItems in the groups cabPickerGroups) with the banks asked
        for; currentItem is the entry of the block's present cabinet (the model subclass).
    */
    virtual void fillCabPicker (bool factory, bool user, bool legacy, bool scratchpad, uint32_t currentItem);

    /** Links the shared picker to the cabinet parameters of a picker or name control, fills it and shows it (the model subclass). */
    virtual void openCabPicker (uint16_t paramId);

    /**
        The picker entry that the linked bank and number parameters' current values select (bank x
        1024 + number); false when a value is not known or no picker is linked.
    */
    bool getPickerLinkValue (uint32_t& item) const;

    /** Hides the shared picker when it shows this page's cabinet choice. */
    void hideCabPicker();

    /** Whether the page's cabinet choice is open in the shared picker (without a picker: whether it was opened). */
    bool isCabPickerOpen() const;

    /** The MIDI remote panel of the Global block's "MIDI/Remote" page; none until the panel is supplied. */
    virtual std::unique_ptr<juce::Component> createMidiRemotePanel();

    //==============================================================================
    // Page building (EffectEditorContentBuild.cpp).

    /** Choose the variant and rebuild the tabs; rebuild the page when the selected page changed. */
    void updatePageTabs();

    /** Mark one tab as selected (a null button does nothing). */
    void selectPageTab (KELLabelComponent* tabButton);

    /** Create the controls of selectedPage. */
    void buildPage();

    /** Create the controls of one item list. */
    void createItemControls (const PageLayout* pageLayout, const LayoutItemList& items, bool mixer);
    void openSequencer (const PageLayout* pageLayout);

    void clearPageControls();
    void resetBlockState();
    void setFocusOrder();

    /** 7 toggles and painted buttons, 2 drop-downs, 1 knobs and sliders, 0 anything else. */
    static int controlKind (const juce::Component* control);

    void updateLibraryDropDown();
    /** Shows the notice of a definitions read, or takes it down once the read has ended (it would lie over the bars for nothing). */
    void showDefinitionsNotice (bool show);

    /** The device model's firmware, the major without its beta bit (0.0 without a device model). */
    FirmwareVersion currentFirmware() const;

    /** The firmware test of a layout element (variant, page, item) for the device model's firmware. */
    bool passesFirmwareTest (const VersionControl& element) const;

    /** The current value of a parameter of the shown block in its current channel (0 when unknown). */
    int32_t readParameterValue (uint16_t paramId) const;

    //==============================================================================
    // Control state and preferences (EffectEditorContentControls.cpp).

    void setControlsEnabled (bool enable);
    void hideLabelEditors();

    /** The page's values as the unit gave them: refused reads with no value since show why the page is empty. */
    void noteValueRead();
    void updateReadErrorNotice();
    void selectTabFromButton (KELLabelComponent* tabButton);
    void applyKnobTracking();
    void applyKnobContrast();
    void applyMouseScrolling();

    /** An entry of a sorted block list for menus. */
    struct SortedBlock
    {
        juce::String name;
        uint16_t blockId = 0;
    };

    /** Inserts a copy of the entry at its sorted place (input and output blocks by id, others by name). */
    static void insertBlockSorted (juce::Array<SortedBlock>& list, const SortedBlock& entry);

    /** Whether the library controls show for a page of a block. */
    static bool libraryControlsApply (const EffectPage* page, uint16_t blockId);

    //==============================================================================
    // Operations other files of the class supply (header, answers, edits, menus, library, follow-ups).

    void updateChannelButtons();
    void hideChannelButtons();
    void updatePresetSceneLabels();
    void fillBlockTypeList (bool keepSelection);
    void saveBlockToLibrary (int commandId);
    bool getChannelName (uint16_t forBlockId, int channel, juce::String& name) const;
    void updateBlockHeader();

    // Answers and graphs.
    void applyAnswer (KELEffectParam* control, const ParamStateRecord& state);
    KELEffectParam* findControl (uint16_t forBlockId, uint16_t paramId) const;
    void findControlsForParam (uint16_t forBlockId, uint16_t paramId, juce::Array<KELEffectParam*>& found) const;
    void pollGraphControls (bool force);

    // Header menus. Each shows and returns; the choice is run when the player has made it.
    void showChannelMenu();
    void showPresetBlockMenu();
    void showLibraryMenu();
    void presetBlockChosen (int choice);

    /** What a menu's answer runs: the chosen command (nothing for no choice, or once the page is gone). */
    std::function<void (int)> runChosenCommand();

    // Start-up follow-ups.

    /**
        Once the unit is known (its reads behind the grid begin, or end without the page having seen
        them begin): the page takes the unit's model byte, the definitions for its firmware and the
        reads that follow. unitAccepted says it ran for the unit identified last.
    */
    void onUnitAccepted();
    bool unitAccepted = false;
    void onLibraryLoadEnded();
    void requestBlockRefresh();
    void onCabImportEnded();
    void closeOpenPopups (bool remember);

    // Library operations.
    void saveToLibraryEntry();
    void saveAllBlocks();
    void onLibrarySelection();
    void markLibraryEntryChanged();

    // Parameter edits.
    void onControlPressed (KELEffectParam* control);
    void onControlValueChanged (KELEffectParam* control);
    void onControlStep (KELEffectParam* control, bool up, bool fine);
    void onControlReset (KELEffectParam* control);
    void onControlTextEntered (KELEffectParam* control);
    void onControlSecondValue (KELEffectParam* control);

    // Parameter menu.
    void showParameterMenu (KELEffectParam* control);
    void parameterMenuChosen (KELEffectParam& control, int choice);
    void setInMultiplePresets (KELEffectParam& control, int32_t channel);
    void onControlKey (KELEffectParam* control);

    //==============================================================================
    // Block editor behaviour: the refresh step, answers, edits, menus and global-scale files
    // (EffectEditorContentRefresh.cpp, ...Answers.cpp, ...Edits.cpp, ...Menus.cpp, ...FollowUps.cpp,
    // ...Library.cpp, ...GlobalScale.cpp).

    /** The block editor's refresh step: the device-operation pump calls it on every connected tick. */
    void refreshFromDevice();

    /**
        The connection as the main window applies it on every tick; acts only when it differs from the
        page's own flag. Losing the unit forgets the shown block and its page (the channel stays),
        disables and clears the controls and the channel buttons and empties the preset and scene
        labels; both ways the block-type list is filled again.
    */
    void setConnected (bool isConnected);
    bool isConnected() const noexcept { return connected != 0; }

    // The refresh step's parts.
    void requestPageValues (uint32_t now, int queueLength);

    //==============================================================================
    // What the page's controls show is the unit's value of the preset, block and channel shown, or
    // nothing (EffectEditorContentRefresh.cpp).

    /**
        The page shows another preset (newPreset), block or channel: answers to requests made before
        are not shown, and every control that takes its value from the unit shows what was stored
        of it since the preset was shown, or that it was not read (showKnownValues).
    */
    void beginNewView (bool newPreset);

    /**
        Every bound control shows the value stored of it since the preset was shown; a control the
        unit gives the value of and whose value was not stored since shows that it was not read and
        is asked for on the next refresh.
    */
    void showKnownValues();

    /** Whether the answer being handled is to a request made before the preset, block or channel shown last changed. */
    bool isAnswerFromEarlierView() const noexcept;

    /** A value change or read of the parameter got no answer of its value: it is asked again on every refresh until one comes. */
    void onValueUnanswered (uint16_t forBlockId, uint16_t paramId) override;

    /** The parameters (block id << 16 | parameter id) whose value the page must ask for whatever the holds say. */
    std::set<uint32_t> valuesToRead;

    /** How many of its reads the page keeps in the engine at once (see requestPageValues). */
    static constexpr int maxPageReadsAtOnce = 4;

    /** The reads of the round under way not sent yet, oldest first; each asks nothing once its control has gone. */
    std::deque<std::function<void()>> pageReadRound;

    /** Adds the reads of the page's controls that are due to the round; askValue adds one control's value read. */
    void queueControlReads (uint32_t now, const std::function<void (KELEffectParam&, uint16_t, uint32_t)>& askValue);

    /** Adds a read of a control to the round: ask sends it, unless the control has gone by then. */
    void queueReadOf (juce::Component* control, std::function<void()> ask);

    /** Sends the round's next reads while the page has fewer than maxPageReadsAtOnce in the engine. */
    void sendNextPageReads();

    /**
        Hands the finished requests to the page; then, while the page is not covered, the round goes
        on with the reads their answers made room for, so that a page's values come at the pace of the
        unit's answers and a round with no read in the engine is a round answered.
    */
    void processPending() override;

    /** Whether a panel covered the page at its last refresh step: nothing is asked meanwhile. */
    bool pageCovered = false;

    /** The number of the first request whose answer belongs to the view shown (see beginNewView). */
    uint64_t firstRequestOfView = 0;

    /** The effect manager's first store of the preset shown: earlier values are another preset's. */
    uint64_t firstStoreOfPreset = 0;
    void updateLibraryColour();
    void updateGlobalBlockControl();
    void updatePerformMode();

    /** The firmware major and minor of the page's copy of the unit's identity (deviceInfo). */
    uint32_t getDeviceFirmwareMajor() const noexcept;
    uint32_t getDeviceFirmwareMinor() const noexcept;

    /** Shows or hides a control that applies only for some values of its controlling parameter. */
    void updateControlVisibility (KELEffectParam* binding);

    /** Refills the drop-downs whose choices follow the parameter's value (Multi Delay, Pitch Shifter). */
    void refreshChoiceLists (uint16_t paramId);

    /** Opens the modifier dialog titled for a block's parameter (text: the parameter's name, or empty). */
    void showModifierDialog (uint16_t forBlockId, uint16_t paramId, juce::String text);

    /** The Global block's editor-side parameters of the global-scale page (14910 and above). */
    void onGlobalPseudoParam (KELEffectParam* control, uint16_t paramId);

    /** Exports the page's global-scale values to a ".glblscale" file, or imports one and sends it. */
    void exportImportGlobalScale (bool exportScale);

    /** Sends imported global-scale values to the page's global-block scale controls, in page order (none once the page shows another block). */
    void sendGlobalScaleValues (const juce::StringArray& values);

    // The special cases of the edits.
    void sendDeviceName (KELEffectParam* control);
    void onTapTempo (bool clear);
    void copyControllerToScenes (uint16_t paramId);
    void setPresetSwitches (uint16_t paramId);
    void sendSceneMidi (KELEffectParam* control);

    /** The effect type of a block id: 6 (Shunt) for ids from 1024, 0 for ids the block table does not know. */
    static uint32_t getBlockEffectType (uint16_t forBlockId) noexcept;

    /** Whether the current preset has unsaved edits: the second word of the page's copy of the block list. */
    uint32_t getPresetModified() const noexcept;

    /** The number of presets the unit of a model holds (the control bar counts with it too); unitPresetCount is what the unit reports (0: nothing). */
    static int getExpectedPresetCount (uint8_t model, uint32_t firmwareMajor, uint32_t firmwareMinor, int unitPresetCount);

    /** The request holds of one control, which keep it to one unanswered request of each kind. */
    struct ControlHolds
    {
        TimedHold value, modifier, definition, secondValue, meter;
    };

    /** The holds of a control of the page (made on first use, forgotten with the page's controls). */
    ControlHolds& getControlHolds (const juce::Component* control);

    std::map<const juce::Component*, ControlHolds> controlHolds;
    bool performShown = false;

    /** The graph controls' request state, per curve: the size and cursor requests in flight and the curve's size. */
    struct GraphPoll
    {
        struct Curve
        {
            bool sizePending = false, cursorPending = false;
            uint32_t sizeSentMs = 0, cursorSentMs = 0, size = 0;
        };

        std::array<Curve, 4> curves;
    };

    /** The graph controls of the page that take part in the answers of a curve (enabled curves only). */
    void collectGraphControls (int curveIndex, juce::Array<MoxGraphCtrl*>& graphs) const;

    std::map<const juce::Component*, GraphPoll> graphPolls;

    /** The numbered preset picker that "Set In Multiple Presets" offers the presets in (the main window's). */
    PresetPicker* presetPicker = nullptr;

    /** The title the modifier dialog was last asked to show. */
    juce::String lastModifierDialogTitle;

    //==============================================================================
    // Read by the tests and the main window's refresh step.

    uint16_t getBlockId() const noexcept { return blockId; }
    int getNumPageControls() const noexcept { return pageControls.size(); }
    juce::Component* getPageControl (int index) const noexcept { return pageControls[index]; }
    KELLabelComponent* getTabButton (int slot) const noexcept;
    const EffectPage* getTabPage (int slot) const noexcept;
    const EffectPage* getSelectedPage() const noexcept { return selectedPage; }
    const EffectVariant* getSelectedVariant() const noexcept { return selectedVariant; }
    bool isPageBuilt() const noexcept { return pageBuilt != 0; }

    /** Runs an application command as from a menu. */
    void runCommand (int commandId);

    //==============================================================================
    // Construction from the skin, the header and the overview (EffectEditorContentSkin.cpp), and
    // the page and library commands (EffectEditorContentCommands.cpp).

    /**
        Builds the header widgets, overview labels and shapes from the skin's "EffectEditorSkin"
        section, gives the layout manager the "PageLayouts" geometry (the first of a kind wins) and
        sizes the value bubble from "ParamValueBubble". Called once, by the main content, right after
        constructing the page. Missing sections, elements or attributes leave their members empty.
    */
    void buildFromSkin();

    /** Makes the channel buttons A to F side by side from the description (none when it is not valid). */
    void createChannelButtons (const PaintedButtonDesc& desc);

    // The parts of buildFromSkin: each builds one kind of the section's widgets and says whether
    // the name was one of its kind; the field shapes take the rest.
    bool buildHeaderWidget (const juce::XmlElement& element, const juce::String& name);
    bool buildChannelAndLibraryWidget (const juce::XmlElement& element, const juce::String& name);
    void readFieldShape (const juce::XmlElement& element, const juce::String& name);
    std::unique_ptr<KELLabelComponent> createHeaderArrow (const juce::XmlElement& element);
    std::unique_ptr<MoxDropDownCtrl> createHeaderDropDown (const juce::XmlElement& element);

    /** Deletes the 19 overview labels, last first, leaving their slots empty. */
    void deleteOverviewLabels();

    /** The overview labels in order: instructions, preset number, preset name, then number and name of scenes 1 to 8. */
    juce::Array<KELLabelComponent*> getOverviewLabels() const;

    /**
        Selects the next (forward) or previous visible page tab, wrapping around; nothing without
        visible tabs, nor while the control-switch MIDI dialog shows any of its selector controls.
    */
    void selectAdjacentPage (bool forward);

    /** Disables and hides every page tab. */
    void hidePageTabs();

    /** Whether the library drop-down shows an entry. */
    bool hasLibrarySelection() const;

    /** Opens the library name dialog to rename the selected entry. */
    void renameLibraryBlock();

    /**
        Asks, and returns at once; after the player confirms, deletes the entry that was selected when
        asked, its links and its file, and refills the drop-down. Nothing while the question shows already.
    */
    void deleteLibraryBlock();
    void deleteLibraryEntry (uint16_t entryNumber);

    /** Shows the selected entry's file, or the library folder, in the desktop's file manager (no shell). */
    void showLibraryFolder();

    /**
        Assigns a control of the page to performance control slot 0-9 (per preset or global): the
        given block and parameter, or the control last touched when either is -1.
    */
    void assignPerformanceControl (int slot, bool global, int forBlockId, int paramId);

    /** The first graph control of the page whose first curve is in use, or nullptr. */
    KELEffectParam* findGraphControl() const;

    /** The pending library action that "Library Query" completes: none, Save or Save As. */
    enum LibraryAction : uint32_t { libraryNone = 0, librarySave = 1, librarySaveAs = 2 };

    /** The parameter the header's type drop-down is bound to (noParam: none, the drop-down hidden). */
    uint16_t typeDropDownParamId = noParam;

    /** The highlight colour of a file dragged over the page ("fileDropTarget"). */
    juce::Colour fileDropColour;

    /** The block type's vector image, fitted to the icon (a child of the icon); none without one. */
    std::unique_ptr<juce::Drawable> blockIconDrawable;

    //==============================================================================
    // State (see the class comment); message thread only.

    Services services;
    SharedObjects shared;

    uint8_t deviceInfo[65] = {};
    uint8_t& modelByte = deviceInfo[64];

    KELEffectParam* lastTouchedControl = nullptr;
    uint8_t pageBuilt = 0;

    uint8_t blockListValid = 0;
    uint8_t blockList[640] = {};
    uint8_t incomingBlockList[640] = {};

    /** The preset and scene labels' texts, made from the block list and number offset they were made from (see updatePresetSceneLabels). */
    struct PresetSceneTexts
    {
        bool made = false;
        bool listValid = false;
        int offset = 0;
        uint8_t list[sizeof (blockList)] = {};
        juce::String presetNumber, presetName;
        std::array<juce::String, numScenes> sceneNumbers, sceneNames;

        // The labels show these texts while labelsSet (every label took them, none was being edited;
        // cleared when the texts change and when labels are built) and the labels' text revisions
        // still add up to labelsRevision (a label whose text changed otherwise, typed for example,
        // is set again).
        bool labelsSet = false;
        uint32_t labelsRevision = 0;
    };

    /** The sum of the text revisions of the preset and scene labels. */
    uint32_t getPresetSceneLabelsRevision() const noexcept;

    PresetSceneTexts presetSceneTexts;

    uint16_t blockId = 0;
    uint16_t refreshedBlockId = 0xFFFF;
    uint32_t effectType = 0;
    uint16_t tabRefreshParamId = noParam;
    uint16_t typeParamId = noParam;
    int32_t currentChannel = -1;
    int32_t refreshedChannel = -1;
    const EffectLayout* layout = nullptr;
    const EffectVariant* selectedVariant = nullptr;
    const EffectPage* selectedPage = nullptr;
    const EffectPage* builtPage = nullptr;
    uint8_t graphPollPending = 0;
    TimedHold blockInfoHold;
    juce::StringArray channelNames;
    uint32_t lastValueRefreshMs = 0;
    uint32_t lastMeterRefreshMs = 0;
    uint32_t lastSlowRefreshMs = 0;
    uint8_t connected = 0;
    uint32_t lastMouseUpMs = 0;
    uint32_t tapTimes[11] = {};
    int32_t tapCount = 0;
    /** The clock the refresh and tap tempo read, in milliseconds (the framework's counter; tests set their own). */
    std::function<uint32_t()> clockMs = []
    { return juce::Time::getMillisecondCounter(); };

    /** The cabinet choice the model subclass builds for the shared picker: its entries and their groups. */
    std::vector<PickerItem> cabPickerItems;
    std::vector<PickerBank> cabPickerGroups;
    juce::String cabPickerTitle;

    uint16_t cabPickerParam = noParam;
    uint16_t cabPickerBlock = 0;
    uint16_t cabBankParamId = noParam;
    uint16_t cabNumberParamId = noParam;
    uint8_t savedPickerKeepOpen = 0;
    int savedPickerScroll = -1;
    juce::String savedPickerText;

    juce::Colour libraryMatchColour { 0xFFFFFFFF };
    juce::Colour libraryChangeColour { 0xFF808080 };

    uint16_t pendingLibraryBlockId = 0;
    uint32_t pendingLibraryMode = 0;
    std::unique_ptr<BlockRecord> pendingLibraryRecord;
    std::unique_ptr<ParamBatchSetter> batchSetter;

    /** What a library save that would overwrite an entry of the same name was asked with. */
    struct LibraryOverwrite
    {
        uint16_t blockId = 0;
        uint32_t effectType = 0;
        juce::String name;
        bool channelOnly = false;
        int channel = 0;
    };

    void libraryOverwriteAnswered (const LibraryOverwrite& overwrite, bool ok);
    void finishLibrarySave (BlockLibrarySaveDlg& dialog, BlockLibraryManager& library);

    /** A question of the page shows: the same one is not asked again until it is answered. */
    bool multiplePresetsQuestionOpen = false, libraryOverwriteQuestionOpen = false, libraryDeleteQuestionOpen = false;

    /** Reads of the page's values the unit refused since the last value it gave, with the last error code. */
    int readRefusals = 0;
    uint32_t readRefusalCode = 0;
    std::unique_ptr<juce::Label> readErrorNotice;

    // The header controls, built from the skin section "EffectEditorSkin"; any may be missing.
    std::unique_ptr<KELLabelComponent> labelInstructions;
    std::unique_ptr<KELLabelComponent> labelPresetNumber;
    std::unique_ptr<KELLabelComponent> labelPresetName;
    std::array<std::unique_ptr<KELLabelComponent>, numScenes> labelSceneNumber;
    std::array<std::unique_ptr<KELLabelComponent>, numScenes> labelSceneName;
    std::unique_ptr<KELLabelComponent> labelPerformWarning;
    std::unique_ptr<KELLabelComponent> blockName;
    SkinShapeDesc fieldBlockIcon;
    std::unique_ptr<juce::ImageComponent> blockIcon;
    juce::Rectangle<int> blockIconBounds;
    std::unique_ptr<KELLabelComponent> labelBlockArrow;
    juce::Colour blockArrowPerformColour, blockArrowNormalColour;
    std::unique_ptr<KELLabelComponent> labelChannel;
    std::unique_ptr<KELLabelComponent> labelChannelArrow;
    SkinShapeDesc fieldChannels;
    std::array<std::unique_ptr<juce::Button>, numChannelButtons> channelButtons;
    std::unique_ptr<MoxDropDownCtrl> typeDropDown;
    std::unique_ptr<KELLabelComponent> labelBlockLibArrow;
    std::unique_ptr<MoxDropDownCtrl> libraryDropDown;
    std::unique_ptr<GlobalBlockCtrl> globalBlockControl;
    SkinShapeDesc fieldSeparator;
    std::unique_ptr<ParamValueBubble> valueBubble;

    /** The parameter controls of the built page, in creation order (owned). */
    juce::OwnedArray<juce::Component> pageControls;

    /** Further owned components of the page (invisible bindings of the layout's dependent parameters). */
    juce::OwnedArray<juce::Component> extraControls;

    /** The panel of the Global block's "MIDI/Remote" page; null otherwise. */
    std::unique_ptr<juce::Component> embeddedPanel;

    SkinShapeDesc paramFieldStroke, paramPageStroke, paramFieldFill, paramPageFill, mixerDivider;
    int32_t mixerDividerSkinX = 0;
    uint8_t mixerDividerDrawn = 0;

    struct PageTab
    {
        std::unique_ptr<KELLabelComponent> button;
        const EffectPage* page = nullptr;
    };

    std::array<PageTab, numTabs> pageTabs;
    std::array<int32_t, numEffectTypes> tabIndexByType {};

    /** The description of a parameter control dragged to the Perform panel. */
    static constexpr const char* performDragDescription = "EFFECT_TO_PERFORM";

private:
    juce::Component* findPageControlOf (juce::Component* component) const;
    void createPageTabs();
    void addControlMouseListener (juce::Component& control);
    int findTabSlot (const juce::ChangeBroadcaster* source) const;
    void handleDeviceEvent();
    void handleControlEvent (KELEffectParam& control, bool isTabButton);
    bool handleHeaderEvent (juce::ChangeBroadcaster* source, bool presetValid);
    void handlePickerEvent();
    void handleGlobalBlockEvent();
    void handlePreferencesEvent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectEditorContent)
};
