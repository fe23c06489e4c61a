#pragma once

#include "device/MoxComponentComm.h"
#include "device/PxLayoutData.h"
#include "pages/footcontroller/PPFootSwitchCtrl.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CorvaControlManager;
class KELLabelComponent;
class KELPaintedButton;
class MoxDropDownCtrl;
class NumberedPicker;
class SkinManager;
struct DropDownStyle;
struct PaintedButtonDesc;

/**
    The per-preset switch editor: the page on which the player edits the 24 per-preset switch
    definitions of the current preset ("PP# 1" to "PP# 24", each with a tap and a hold function and
    a ring colour) and the overrides with which the preset replaces any of the 12 switches of the 9
    foot-controller layouts. All of it lives in the unit as block 200 of the current preset.

    The page holds no copy of the preset: it keeps one cached record per value it shows, fills the
    records from the unit's answers to the reads its heartbeat step sends (refreshFromDevice), and
    changes the unit with parameter requests. Whole-switch copy, paste and reset are device
    operations of the device model.

    Two views, chosen by the page labels: "Overrides" (view 0), the 108 layout switches with their
    override choice, and "Definitions" (view 1), the 24 switch tiles above the Functions panel of the
    selected switch. Each view's widgets live in one container ("parentOverrides",
    "parentDefinitions"), so that showing a view is showing its container.

    Answers are checked against what is shown: a late answer about a switch that is no longer
    selected never lands in the Functions panel.

    The main content owns the page. Message thread only.
*/
class PPSwitchEditor : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public KELResizableComponent,
                       public MoxComponentComm
{
public:
    /** What the page works with; any may be missing, and then what needs it does nothing. */
    struct Services
    {
        MoxComponentComm::Services comm;
        const SkinManager* skinManager = nullptr;
        CorvaControlManager* controlManager = nullptr;

        /** The shared numbered picker, in which the preset lists are chosen; may give nullptr. */
        std::function<NumberedPicker*()> picker;

        /** Opens the layout links dialog for a switch: layout -1 names a per-preset switch. */
        std::function<void (int layout, int switchIndex)> showLayoutLinks;
    };

    /** One value the page shows, as the unit last answered it. */
    struct CachedParam
    {
        uint8_t pending = 0;
        uint32_t pendingSince = 0;
        int32_t replyCount = 0;
        int32_t previousValue = 0;
        uint32_t holdMs = 3000;
        int32_t value = 0;
        juce::String text;

        /** Stores an answer: pending cleared, the value shifted into previousValue, the count raised. */
        void take (int32_t newValue) noexcept;

        /** After take(): whether the answer was the first one, or changed the value. */
        bool isFirstOrChanged() const noexcept { return replyCount == 1 || (replyCount > 1 && value != previousValue); }
    };

    struct SwitchRecord
    {
        CachedParam ring, tapCategory, tapFunction, holdCategory, holdFunction;
        uint8_t reloadFunctionInfo = 0;
    };

    struct OverrideRecord
    {
        CachedParam layoutTapCategory, layoutTapFunction, override;
    };

    struct AwaitedReply
    {
        uint8_t active = 0;
        uint16_t block = 0;
        uint16_t parameter = 0;
        uint32_t requestKind = 0;
        float value = 0.0f;
    };

    /** The ten function values of a side, in this order. */
    enum SideField
    {
        fieldCategory,
        fieldFunction,
        fieldDisplay,
        fieldCustom,
        fieldValue1,
        numSideFields = 10
    };

    static constexpr uint16_t globalBlock = 1;
    static constexpr uint16_t layoutBlock = 199;
    static constexpr uint16_t perPresetBlock = 200;
    static constexpr int numSwitches = 24;
    static constexpr int numLayouts = 9;
    static constexpr int switchesPerLayout = 12;
    static constexpr int numLayoutSwitches = numLayouts * switchesPerLayout;
    static constexpr int numColours = 11;
    static constexpr int customLabelLength = 11;
    static constexpr uint16_t firstOverrideParam = 960;
    static constexpr uint16_t firstRingParam = 1069;
    static constexpr uint16_t bankSizeParam = 78;
    static constexpr uint16_t defaultColourParams[numColours] = { 6119, 6120, 6121, 6122, 6123, 6124, 6125, 7440, 14896, 14897, 14898 };
    static constexpr int maxWaitingTransactions = 20;

    /** The first block-200 parameter of a side's field for switch p (custom: its first character). */
    static uint16_t paramOf (bool tap, int field, int p) noexcept;

    /** Builds the whole page from the skin; hidden, over the switch editors' area. */
    explicit PPSwitchEditor (const Services& services);
    ~PPSwitchEditor() override;

    //==============================================================================
    /** Makes p (clamped to 0-23) the selected switch and binds the Functions panel to it. */
    void bindSwitchControls (int p);
    int getSelectedSwitch() const noexcept { return selectedSwitch; }

    /** 0 Overrides, 1 Definitions; any other mode hides both views. */
    void setViewMode (int mode);
    int getViewMode() const noexcept { return viewMode; }

    /**
        The heartbeat's step while connected: a poll pass (see pollPass) when the page shows a view,
        the period is not 0 and has passed since the last pass, and fewer than 20 requests wait in the
        engine; then the answers that arrived are handed out.
    */
    void refreshFromDevice (uint32_t nowMs, uint32_t periodMs);

    /** Asks for what the visible view shows (values whose records need it) and the tracked blocks' state. */
    void pollPass (uint32_t nowMs);

    /** Fills a drop-down with the unit's value choices of block 200, that parameter; nothing for nullptr. */
    void loadParamChoices (MoxDropDownCtrl* dropDown, uint16_t paramId);

    /** What the command target runs each time it shows the page: the category choices of both sides. */
    void prepareToShow();

    //==============================================================================
    // Commands (also reached by tests).

    void copySwitch();
    void pasteSwitch();
    void resetSwitch();
    void copyFunction (bool tap);
    void pasteFunction (bool tap);
    void resetFunction (bool tap);
    void clearAllOverrides();
    void showLayoutLinks();

    //==============================================================================
    // The page's state, read by tests and by the layout editor.

    const CachedParam& getSideRecord (bool tap, int field) const { return (tap ? tapSide : holdSide)[(size_t) field]; }
    const SwitchRecord& getSwitchRecord (int p) const { return switches[(size_t) juce::jlimit (0, numSwitches - 1, p)]; }
    const OverrideRecord& getOverrideRecord (int layout, int s) const { return overrides[(size_t) juce::jlimit (0, numLayoutSwitches - 1, layout * switchesPerLayout + s)]; }
    const CachedParam& getLayoutName (int layout) const { return layoutNames[(size_t) juce::jlimit (0, numLayouts - 1, layout)]; }
    const PxSwitchFunction& getFunctionClipboard() const noexcept { return functionClipboard; }
    const PxLayoutSwitch& getSwitchClipboard() const noexcept { return switchClipboard; }
    const AwaitedReply& getAwaitedReply() const noexcept { return awaitedReply; }
    bool isRefreshNeeded() const noexcept { return refreshNeeded != 0; }

    PPFootSwitchCtrl* getTile (int p) const { return p >= 0 && p < numSwitches ? tiles[(size_t) p].get() : nullptr; }
    MoxDropDownCtrl* getSideDropDown (bool tap, int field) const { return (tap ? tapDropDowns : holdDropDowns)[(size_t) field].get(); }
    MoxDropDownCtrl* getOverrideChoice (int i) const { return i >= 0 && i < numLayoutSwitches ? overrideChoices[(size_t) i].get() : nullptr; }
    KELLabelComponent* getJumpLabel (int i) const { return i >= 0 && i < numLayoutSwitches ? jumpLabels[(size_t) i].get() : nullptr; }
    KELLabelComponent* getTypeLabel (int i) const { return i >= 0 && i < numLayoutSwitches ? typeLabels[(size_t) i].get() : nullptr; }
    KELLabelComponent* getLayoutHeader (int layout) const { return layout >= 0 && layout < numLayouts ? headers[(size_t) layout].get() : nullptr; }
    KELLabelComponent* getPageLabel (int index) const { return index == 0 || index == 1 ? pageLabels[(size_t) index].get() : nullptr; }
    KELPaintedButton* getButton (const juce::String& name) const;
    KELPaintedButton* getSwatch (int colour) const { return colour >= 1 && colour <= numColours ? swatches[(size_t) colour - 1].get() : nullptr; }
    KELPaintedButton* getDefaultColourButton() const noexcept { return btnColorDefault.get(); }
    juce::Component* getOverridesView() const noexcept { return overridesContainer.get(); }
    juce::Component* getDefinitionsView() const noexcept { return definitionsContainer.get(); }
    const juce::StringArray& getRingImagePaths() const noexcept { return ringImagePaths; }

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void applyScale (bool applyTransform) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;

    /** The two reply rules: a value-and-text answer and a raw-value answer of one parameter. */
    void handleParamState (uint16_t block, uint16_t param, int32_t value, const juce::String& text);
    void handleParamValue (uint16_t block, uint16_t param, int32_t value);

private:
    // Building (PPSwitchEditorSkin.cpp).
    void buildFromSkin();
    void buildPagePass (const juce::XmlElement& section);
    void buildOverridesPass (const juce::XmlElement& section);
    void buildOverrideRows (const juce::XmlElement& section, const char* rowTag, int kind, const juce::XmlElement& element);
    void buildSwitchesPass (const juce::XmlElement& section);
    void buildFunctionsPass (const juce::XmlElement& section);
    void buildFunctionDropDowns (const juce::XmlElement& section, const DropDownStyle& style);
    void buildColourSwatches (const juce::XmlElement& section, const PaintedButtonDesc& desc);
    void buildTiles (const juce::XmlElement& tileSection);
    void setFocusOrder();

    // The Functions panel (PPSwitchEditorPanel.cpp).
    void categoryStep (bool tap, bool firstOrChanged);
    void fillFunctionLists (bool tap);
    void functionChanged (bool tap);
    void displayChanged (bool tap);
    void valueStep (bool tap, int k);
    void fillChannelLists (bool tap, int k);
    void fillDropDown (MoxDropDownCtrl* dropDown, const char* const* names, int count, int firstValue, int selected);
    void fillPresetDropDown (MoxDropDownCtrl* dropDown, int selected);
    void sendControlValue (MoxDropDownCtrl& dropDown);
    void sendText (uint16_t firstParam, const juce::String& text);
    void setRingColor (int colour);
    void ringColorChanged (int p);
    void updateTileTexts (int p);
    bool handlePanelChange (juce::ChangeBroadcaster* source);

    // Commands and the Overrides view (PPSwitchEditorCommands.cpp).
    bool handleCommandChange (juce::ChangeBroadcaster* source);
    void updateOverrideRow (int layout, int s);
    void handleDeviceEvent();
    void send (uint16_t param, uint32_t kind, float value);

    /**
        Asks an OK/Cancel question and returns at once; onConfirmed runs after an OK, and only while
        the page is still there (so it may use the page). Nothing is asked while a question shows.
    */
    void confirm (const juce::String& text, std::function<void()> onConfirmed);

    // Polling (PPSwitchEditorPoll.cpp).
    bool needsAsking (CachedParam& record, uint16_t block, uint32_t nowMs, bool force);
    void askValue (CachedParam& record, uint16_t block, uint16_t param, uint32_t nowMs, bool force);
    void askValueAndText (CachedParam& record, uint16_t block, uint16_t param, uint32_t nowMs, bool force);
    void pollDefinitions (uint32_t nowMs, bool force);
    void pollOverrides (uint32_t nowMs, bool force);

    int sideOfParam (uint16_t param, bool& tap, int& p) const noexcept;
    std::array<CachedParam, numSideFields>& side (bool tap) noexcept { return tap ? tapSide : holdSide; }
    std::array<std::unique_ptr<MoxDropDownCtrl>, numSideFields>& dropDowns (bool tap) noexcept { return tap ? tapDropDowns : holdDropDowns; }

    Services services;

    int selectedSwitch = 0;
    uint8_t refreshNeeded = 0;
    bool questionOpen = false;

    // Per side, one bit per value field not yet asked for the selected switch: a value drop-down
    // shown only once its function's answer arrived is asked then, not at the next counter change.
    std::array<uint8_t, 2> valuesNotAsked { { 0, 0 } };
    uint8_t linksFlag = 0;
    uint32_t lastPollMs = 0;
    CachedParam bankSize;
    std::array<SwitchRecord, numSwitches> switches;
    std::array<CachedParam, numSideFields> tapSide, holdSide;
    std::array<CachedParam, numColours> defaultColors;
    std::array<OverrideRecord, numLayoutSwitches> overrides;
    std::array<CachedParam, numLayouts> layoutNames;
    PxSwitchFunction functionClipboard;
    PxLayoutSwitch switchClipboard;
    AwaitedReply awaitedReply;
    int viewMode = 1;
    uint8_t viewChanged = 1;
    bool bankSizeFirstOrChanged = false;

    juce::StringArray ringImagePaths;
    juce::String selectionImage;
    juce::Rectangle<int> selectionPlacement;

    SkinShapeDesc pageStroke, pageFill, overridesStroke, overridesFill, switchesStroke, switchesFill, functionsField;
    juce::Point<int> overridesOrigin, switchesOrigin, functionsOrigin;

    std::array<std::unique_ptr<KELLabelComponent>, 2> pageLabels;
    std::unique_ptr<juce::Component> overridesContainer, definitionsContainer;
    std::array<std::unique_ptr<KELLabelComponent>, numLayouts> headers;
    std::array<std::unique_ptr<KELLabelComponent>, numLayoutSwitches> numberLabels, typeLabels, jumpLabels;
    std::array<std::unique_ptr<MoxDropDownCtrl>, numLayoutSwitches> overrideChoices;
    std::unique_ptr<KELPaintedButton> btnClearAll;
    juce::OwnedArray<KELLabelComponent> functionLabels;
    std::array<std::unique_ptr<MoxDropDownCtrl>, numSideFields> tapDropDowns, holdDropDowns;
    std::array<std::unique_ptr<KELPaintedButton>, 7> functionButtons; // tap copy, paste, clear, hold copy, paste, clear, links
    std::array<std::unique_ptr<KELPaintedButton>, numColours> swatches;
    std::unique_ptr<KELPaintedButton> btnColorDefault, btnColorOff;
    std::array<std::unique_ptr<PPFootSwitchCtrl>, numSwitches> tiles;
    std::array<std::unique_ptr<juce::Drawable>, numColours + 2> selectionMarks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PPSwitchEditor)
};
