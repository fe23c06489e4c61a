#pragma once

#include "device/MoxComponentComm.h"
#include "pages/PageServices.h"
#include "device/PresetBlockList.h"
#include "core/TimedHold.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/SkinRoundedRectDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class KELDrawableButton;
class KELLabelComponent;
class KELLedComponent;
class KELMeter;
class KELPaintedButton;
class PageHost;
class MainMenuBarModel;
class MainWindowServices;
class SkinManager;
class SnapshotList;
class StringTable;
class VarnexReadout;
struct PaintedButtonDesc;

/**
    The control bar across the top of the main content, 1280 by 147 design pixels: the logo, the
    connection state and the connected unit, the eight scene buttons, the preset and scene number
    and name fields with their step and picker buttons, the amp line, the tempo with its beat lamp,
    the tuner and tap buttons, the CPU meter, the snapshot and save buttons and the row of page
    buttons. Everything on it is built from the skin section "ControlUnitSkin"; a control the skin
    does not give is null and skipped everywhere.

    It shows the device model (refreshFromDevice, run by the main window's refresh step while the
    unit is connected), reacts to the device model's operation events and to the main window's
    change messages, asks the unit for the amp types, the tempo, two global parameters and the CPU
    load through its own parameter mixin, and turns the player's clicks and typing into commands
    and device operations. It writes the snapshot and export files the device operations fetched.

    The abstract base of OstraControlUnitContent, which the main content creates and owns; the
    services it is given belong to others and outlive it. Message thread only.
*/
class ControlUnitContent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::ChangeListener,
                           public juce::FileDragAndDropTarget,
                           public KELResizableComponent,
                           public MoxComponentComm
{
public:
    /** The application's services the bar works with; any may be missing (then it does without). */
    struct Services
    {
        MoxComponentComm::Services comm;
        juce::ApplicationCommandTarget* commandTarget = nullptr;
        SkinManager* skinManager = nullptr;
        StringTable* stringStore = nullptr;
        SnapshotList* snapshotList = nullptr;
        /** The application's command manager: the bar's menus show its commands with their keys. */
        juce::ApplicationCommandManager* commandManager = nullptr;
        /** Makes the main menu bar's model the bar shows in its top row (no menu bar without it). */
        std::function<std::unique_ptr<MainMenuBarModel>()> createMenuBarModel;
        /** Opens a file the player dropped on the bar, as File > Open does. */
        std::function<void (const juce::File&)> openFile;

        /** The bar's services out of the main content's. */
        static Services from (const PageServices& pageServices);
    };

    static constexpr int designWidth = 1280;
    static constexpr int designHeight = 147;

    static constexpr uint16_t amp1Block = 58, amp2Block = 59, ampTypeParam = 10;
    static constexpr uint16_t tempoBlock = 2, tempoParam = 32;
    static constexpr uint16_t globalBlock = 1, presetOffsetParam = 83, global78Param = 78;

    /**
        The snapshot menu's label names its glyph by character 201 of the unit editor's symbol font, a
        downward arrow: the bar draws that arrow, in the label's text colour, rather than the letter
        the character is in the skin's text font.
    */
    static constexpr juce::juce_wchar snapshotArrowCharacter = 201;

    /** The component name of the two amp labels, which the amp pop-up's outside-click rule leaves to them. */
    static constexpr const char* ampPopupLauncherName = "AmpInfoPopopLauncher";

    ~ControlUnitContent() override;

    //==============================================================================
    // Refresh and device display

    /** The periodic refresh from the device model; run once per connected heartbeat. */
    virtual void refreshFromDevice() = 0;

    /** The warning and overload thresholds; the base answers false to both. */
    virtual bool isCpuWarning (float fraction) const;
    virtual bool isCpuOverload (float percentage) const;

    /** The information box of the INFO button. */
    virtual void showCpuInfo() = 0;

    /** Takes the unit's identity from the device model (end of "Query device version"). */
    virtual void updateFromDevice();
    virtual void updatePresetNumber();
    virtual void onDeviceInfoChanged() {}

    void setCpuUsage (float percentage);
    void updateDeviceText (bool useGiven, const juce::String& text);
    void updateSceneDisplay();
    void updateSceneButtons();
    void updatePageButtons();
    void updateAmpInfoLabels();
    void setControlsEnabled (bool enabled);
    bool areControlsEnabled() const noexcept { return controlsEnabled; }

    /** Connection found or lost, as the main window applies it; acts only on a change. */
    void setConnected (bool isConnected);
    bool isConnected() const noexcept { return connected; }

    /**
        Why the connection is not what it seems, shown in place of "Connected!" or "Disconnected!"
        (shortText) with longText as its tooltip: another program holds the unit, the unit answers as
        another model. Empty texts show the connection state again.
    */
    void setConnectionNote (const juce::String& shortText, const juce::String& longText);
    const juce::String& getConnectionNote() const noexcept { return connectionNote; }

    /**
        Whether the connected unit answers. While it does not, the connection light shows it as not
        connected and the CPU meter shows no load, so that neither claims a live unit beside the
        note that says it has stopped answering; its next answer brings both back. Message thread.
    */
    void setUnitAnswering (bool answering);
    bool isUnitAnswering() const noexcept { return unitAnswering; }

    /** Forgets the preset so that the next refresh treats it as changed. */
    void invalidateState();

    //==============================================================================
    // Actions

    void showMenuForControl (juce::Component* control);
    void setTempoFromEditor();
    void applyNameMasking();
    void toggleAmpInfoPopup();
    void stepScene (bool up);
    void tapTempo (double nowMs);
    void enterPresetNumber (const juce::String& text);
    void enterSceneNumber (const juce::String& text);

    /** Runs a command at once on the command target, as from a menu. */
    bool runCommand (int commandId);

    //==============================================================================
    // Operation results

    void showBubble (const juce::String& text, juce::Component* target);
    void showPresetSavedBubble();
    void saveSnapshot();
    /**
        Exports the preset read last to a ".syx" file the player chooses. Returns at once; the file
        is written once the player has answered. Nothing happens while an export's question shows.
    */
    void exportPresetFile (bool asTemplate);
    void showBundleExportDialog();

    /** The preset name of the bar's block list made into a legal file name (may be empty). */
    juce::String getPresetFileName() const;

    //==============================================================================
    // What the bar is made of (each may be null)

    KELPaintedButton* getPaintedButton (const juce::String& name) const;
    KELDrawableButton* getDrawableButton (const juce::String& name) const;
    KELLabelComponent* getLabel (const juce::String& name) const;
    VarnexReadout* getReadout (const juce::String& name) const;
    KELPaintedButton* getSceneButton (int index) const;
    KELLedComponent* getSaveLed() const noexcept { return ledSave.get(); }
    KELLedComponent* getTempoLed() const noexcept { return ledTempo.get(); }
    KELMeter* getCpuMeter() const noexcept { return meterCpu.get(); }
    juce::Component* getConnectedImage() const noexcept { return svgConnected.get(); }
    juce::Component* getDisconnectedImage() const noexcept { return svgDisconnected.get(); }
    const PresetBlockList& getStateCopy() const noexcept { return presetBlockList; }
    bool isStateValid() const noexcept { return stateValid; }
    int getModelReadCount() const noexcept { return modelReads; }
    int getAmpCell (int amp) const noexcept { return amp == 1 ? amp1Cell : amp2Cell; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    juce::Rectangle<int> getDropHighlightBounds() const noexcept { return dropHighlightBounds; }
    int getTempoBpm() const noexcept { return tempoBpm; }
    int getBeatPeriodMs() const noexcept { return beatPeriodMs; }
    bool isTapArmed() const noexcept { return tapArmed; }
    juce::BubbleMessageComponent& getBubble() noexcept { return bubble; }
    const juce::String& getLastBubbleText() const noexcept { return lastBubbleText; }

    /** The 29 buttons that the refresh and setControlsEnabled switch, in their order. */
    juce::Array<juce::Component*> getSwitchedButtons() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;

protected:
    /** Builds the bar (construction steps 1 to 7); the subclass adds its own part after. */
    ControlUnitContent (MainWindowServices* mainWindow, const Services& services);

    void buildFromSkin();
    void buildSceneButtons (const PaintedButtonDesc& templateDesc);

    // The parts of buildFromSkin: each builds one kind of widget of the skin section and returns
    // whether the widget's name was one of its kind.
    bool buildButtonFromSkin (const juce::XmlElement& element, const juce::String& name);
    bool buildLabelFromSkin (const juce::XmlElement& element, const juce::String& name);
    void buildOtherWidgetFromSkin (const juce::XmlElement& element, const juce::String& name, PaintedButtonDesc& sceneTemplate);
    void buildReadoutFromSkin (const juce::XmlElement& element, const juce::String& name);
    void buildPaintedButton (std::unique_ptr<KELPaintedButton>& slot, const juce::XmlElement& element, int commandId, bool visible);
    void buildDrawableButton (std::unique_ptr<KELDrawableButton>& slot, const juce::XmlElement& element, int commandId);
    void buildLabel (std::unique_ptr<KELLabelComponent>& slot, const juce::XmlElement& element, bool visible);
    void buildImage (std::unique_ptr<juce::Drawable>& slot, const juce::XmlElement& element, bool visible);
    /** A field typing at most maxLength of the allowed characters; with none given, a name the unit keeps. */
    void buildReadout (std::unique_ptr<VarnexReadout>& slot, const juce::XmlElement& element, int commandId,
                       const juce::String& allowed, int maxLength);
    void buildLed (std::unique_ptr<KELLedComponent>& slot, const juce::XmlElement& element, const juce::String& name);
    void setCommandTooltip (juce::SettableTooltipClient* control, int commandId);

    void handleDeviceEvent (uint32_t code);
    void onDeviceInitialised();
    void updateAmpInfoPopup();
    void setTextFieldsEnabled (bool enabled);
    bool isAnyTextFieldEditing() const;
    PageHost* findMainContent() const;

    /** The amp information pop-up of the main content, or nullptr. */
    juce::Component* findAmpInfoPopup() const;

    /** The current preset number offset (0 or 1) from the settings; 0 without them. */
    int getPresetNumberOffset() const;

    //==============================================================================
    Services services;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    CorvaGlobalConfiguration* settings = nullptr;
    SkinManager* skinManager = nullptr;
    StringTable* stringStore = nullptr;
    SnapshotList* snapshotList = nullptr;
    MainWindowServices* mainWindow = nullptr;

    /** The main menu bar's model, owned by the subclass that shows it (null until then). */
    MainMenuBarModel* menuBarModel = nullptr;

    bool tapArmed = false;
    double lastTapMs = 0.0;
    int32_t tempoBpm = 0;
    int32_t beatPeriodMs = 0;
    uint32_t lastBeatMs = 0;

    juce::Font bubbleFont;
    juce::Colour bubbleTextColour { 0xFF222222 };
    juce::Colour bubbleBackgroundColour { 0xFFBBBBBB };
    int32_t bubblePopTimeMs = 2000;

    bool stateValid = false;
    PresetBlockList presetBlockList;

    /**
        The texts the refresh shows, kept with what they were made from: formatting them on every
        heartbeat cost more than the rest of the bar's refresh, so they are made again only when
        the list, the numbering or the processor load changed. The fields are still set each time.
    */
    struct ShownTexts
    {
        bool made = false;
        bool valid = false;
        int offset = 0;
        PresetBlockList list;
        juce::String presetNumber, presetName, sceneName, sceneNumber;
        bool edited = false;

        bool cpuMade = false;
        uint32_t cpuBits = 0;
        juce::String cpu;
    };

    ShownTexts shownTexts;

    /** The shown texts for the current list and numbering, made again when either changed. */
    const ShownTexts& getShownTexts();
    int32_t amp1Cell = -1, amp2Cell = -1;
    int32_t amp1Channel = 0, amp2Channel = 0;
    juce::String amp1TypeName, amp2TypeName;

    /**
        The amps' types follow the block page's answers too: the effect manager's count of stored
        values when the bar last took an amp's type, so that a type the page heard later (its own
        change of it, say) replaces the bar's older one.
    */
    uint64_t amp1TypeStore = 0, amp2TypeStore = 0;

    /** Takes an amp's type from the effect manager when the page stored a newer report of it than the bar had. */
    void followStoredAmpType (uint16_t ampBlock, int32_t cell, int32_t channel, juce::String& typeName, uint64_t& typeStore);

    // What the amp information labels were last set from (made again only when it changes), and
    // whether the buttons a pop-up or an open text field disables were last enabled or not; both
    // forgotten when the skin builds the bar again.
    struct ShownAmpLines
    {
        bool made = false;
        bool amp2Available = false;
        int32_t cells[2] {}, channels[2] {};
        juce::String typeNames[2];
    };

    ShownAmpLines shownAmpLines;
    std::optional<bool> switchedButtonsEnabled;

    /**
        What the preset, scene and amp part of the bar was last refreshed from: the device model's
        counts of its changes, and the bar's own side (the numbering, amp 2, its text fields being
        edited and how often their editors closed). The refresh reads the model and sets that part
        again only when one of them moved; forgotten whenever the bar lets go of its state or the
        skin builds it again.
    */
    struct ShownModel
    {
        bool made = false;
        uint32_t presetGeneration = 0, blockTableGeneration = 0;
        int offset = 0;
        bool amp2Available = false;
        bool editing = false;
        uint32_t editorClosings = 0;

        bool operator== (const ShownModel& other) const noexcept
        {
            return made == other.made && presetGeneration == other.presetGeneration && blockTableGeneration == other.blockTableGeneration
                && offset == other.offset && amp2Available == other.amp2Available && editing == other.editing
                && editorClosings == other.editorClosings;
        }
    };

    ShownModel shownModel;

    /** What the preset part would be refreshed from now (made set). */
    ShownModel getModelToShow() const;

    /** How many times the refresh has read the device model's preset (what tests count). */
    int modelReads = 0;
    bool connected = false, unitAnswering = true;
    juce::String connectionNote, connectionNoteDetail;
    void updateConnectionLabel();
    void updateConnectionLight();
    TimedHold amp1Hold, amp2Hold, tempoHold, global83Hold, global78Hold;

    bool deviceInfoValid = false;
    uint8_t deviceModel = 0;
    juce::String deviceName;

    bool dropHighlight = false;
    juce::Rectangle<int> dropHighlightBounds;
    juce::Colour dropHighlightColour { 0xFFFFCC00 };

    bool controlsEnabled = true;
    bool amp2Available = false;

    juce::BubbleMessageComponent bubble;
    juce::String lastBubbleText;

    // The controls, one per skin element name.
    std::unique_ptr<KELLabelComponent> labelLogo;
    std::unique_ptr<KELDrawableButton> btnLogo;
    std::unique_ptr<juce::Drawable> svgConnected, svgDisconnected, svgInfo;
    std::unique_ptr<KELPaintedButton> btnTuner, btnTap, btnSnapshot, btnSave, btnControllers, btnQuickBuild, btnBlockInfo,
        btnSetup, btnPerform, btnPerPresetPx, btnSetlists, btnPxMasking, btnFootControl, btnSceneManager, btnCpuInfo;
    std::unique_ptr<KELDrawableButton> btnPresetUp, btnPresetDown, btnSceneUp, btnSceneDown, btnPresetPicker, btnScenePicker;
    std::unique_ptr<KELLabelComponent> labelCpu, labelCpuWarning, labelCpuOverload, labelConnectedStatus, labelConnectedDevice,
        labelSceneSelect, labelSnapshotArrow, labelEdited, labelInfoAmp1, labelInfoAmp2;
    std::unique_ptr<VarnexReadout> editPresetNumber, editPresetName, editSceneNumber, editSceneName, editTempo;
    std::unique_ptr<KELLedComponent> ledSave, ledTempo;
    std::unique_ptr<KELMeter> meterCpu;
    std::array<std::unique_ptr<KELPaintedButton>, 8> sceneButtons;

    SkinRoundedRectDesc slotSceneButton, slotSnapshot, slotSave, slotDivider;
    SkinShapeDesc fieldPreset, fieldScene, fieldInfo;
    std::unique_ptr<juce::Drawable> svgBackground;

private:
    void handleControlEvent (juce::ChangeBroadcaster* source);
    void showRecentPresetMenu();
    void recentPresetChosen (int result);
    void controlMenuChosen (bool forScenePicker, int chosen);
    void presetExportFileChosen (const juce::File& chosen, const juce::MemoryBlock& data);
    void writePresetExport (const juce::File& target, const juce::MemoryBlock& data);

    bool exportQuestionOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlUnitContent)
};
