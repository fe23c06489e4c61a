#pragma once

#include "device/DeviceInformation.h"
#include "device/MoxComponentComm.h"
#include "device/PresetBlockList.h"
#include "pages/PageServices.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CorvaControlManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class ImageDepot;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class MainWindowServices;
class MoxDropDownCtrl;
class SceneControl;
class SkinManager;

/**
    The scene manager: the preset's eight scenes as rows (SceneControl), with four block columns
    that the header's block drop-downs choose. Each row shows, per column, the block's bypass state
    and channel in its scene and sets them on the unit. The header has a menu per column (bypass,
    engage or set a channel in all scenes), a menu over the names ("Clear All Names"), a button that
    makes column 1 follow the grid's selected block, Reset (Amp 1, Cab 1, Drive 1, Delay 1) and a
    close button.

    Built once by the main content, hidden, in the lower part of the window (design rectangle 0,
    522, 1280, 410), from the skin sections "SceneManagerPanel" and its row template "SceneControl";
    shown and hidden by the "Scene Manager" command. The heartbeat's refresh (refreshFromDevice)
    copies the unit's preset block list, shows the current scene and the scene names, refills the
    block drop-downs when the grid changed and lets the rows poll.

    The main content owns it; it owns its header widgets and rows; the services are not owned.
    Message thread only.
*/
class SceneManagerPanel : public juce::Component,
                          public juce::ChangeListener,
                          public juce::Button::Listener,
                          public KELResizableComponent,
                          public MoxComponentComm
{
public:
    /** The panel's place in the main content's design space. */
    static juce::Rectangle<int> getDesignArea() noexcept { return { 0, 522, 1280, 410 }; }

    static constexpr int numScenes = 8;
    static constexpr int numColumns = 4;

    /** The blocks Reset shows: Amp 1, Cab 1, Drive 1, Delay 1. */
    static constexpr uint32_t defaultBlocks[numColumns] = { 58, 62, 118, 70 };

    /** The command that shows and hides the panel. */
    static constexpr int sceneManagerCommand = 2407;

    /** Builds the panel with the main content's services (none given: no skin, no unit). */
    explicit SceneManagerPanel (MainWindowServices* ownerWindow, const PageServices& services = {});
    ~SceneManagerPanel() override;

    /** Makes the header widgets and the scene rows from the skin (once). */
    void buildFromLayout();

    MainWindowServices* getOwnerWindow() const noexcept { return mainWindow; }

    /** The row of scene index (0-7), or nullptr outside. */
    SceneControl* getRow (int index) const noexcept { return rows[index]; }

    MoxDropDownCtrl* getBlockDropDown (int column) const noexcept;
    KELPaintedButton* getTrackingButton() const noexcept { return btnTracking.get(); }
    KELPaintedButton* getResetButton() const noexcept { return btnReset.get(); }
    KELDrawableButton* getCloseButton() const noexcept { return btnClose.get(); }

    //==============================================================================
    /** Called when the command shows the panel: takes the unit's model byte and device information. */
    void prepareToShow();

    /**
        The heartbeat's step while the unit is connected (see the class comment): queueLength is the
        communication engine's count of waiting transactions (the rows poll only at 19 or fewer),
        periodMs the value period (0: no polling).
    */
    void refreshFromDevice (int queueLength, uint32_t periodMs, uint32_t nowMs);

    /** Chooses a column's block after the drop-downs were refilled: the block, else the default, else the first free one. */
    void updateColumn (int column, uint32_t blockId, uint32_t defaultBlockId);

    /** Shows the block in a column of every row. */
    void setColumnBlock (int column, uint32_t blockId);

    /** Reset: the four default blocks (or the first free ones). */
    void resetColumns();

    /** Acts on a column menu choice (1 bypass, 2 engage, 3-6 channel A-D, 7 A-B-C-D-A-B-C-D, 8 A-A-B-B-C-C-D-D in all scenes). */
    void performColumnChoice (int column, int id);

    /** Opens a column's menu at its arrow and returns; the choice is acted on once the player has made it. */
    void showColumnMenu (int column);

    /**
        Opens the names menu and returns; "Clear All Names" asks first (not while that question shows
        already), then blanks the eight names on the unit.
    */
    void showNamesMenu();
    void confirmClearAllNames();

    /** Blanks the eight scene names on the unit (request 43 for each scene). */
    void clearAllNames();

    bool isListValid() const noexcept { return listValid; }
    bool isTracking() const noexcept { return tracking; }
    uint8_t getModelByte() const noexcept { return modelByte; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

private:
    void buildHeaderWidget (const juce::XmlElement& widget);
    void buildRows (const juce::XmlElement& placement, const juce::XmlElement* rowTemplate);
    void copyBlockList();
    void refillBlockDropDowns();
    void followGridSelection();
    uint32_t selectedBlockOf (int column) const;

    MainWindowServices* mainWindow = nullptr;
    PageServices pageServices;
    CorvaDeviceManager* deviceManager = nullptr;
    juce::ApplicationCommandTarget* commandTarget = nullptr;
    SkinManager* skinManager = nullptr;
    CorvaControlManager* controlManager = nullptr;

    bool listValid = false;
    bool listChanged = true;
    bool tracking = false;
    bool clearNamesQuestionOpen = false;
    PresetBlockList blockList;
    DeviceInformation deviceInfo;
    uint8_t modelByte = 0;

    SkinShapeDesc fieldShape;
    juce::OwnedArray<SceneControl> rows;
    std::unique_ptr<KELLabelComponent> labelSceneNum, labelSceneName, labelSceneNameArrow;
    std::array<std::unique_ptr<KELLabelComponent>, numColumns> labelArrow;
    std::array<std::unique_ptr<MoxDropDownCtrl>, numColumns> ddBlock;
    std::unique_ptr<KELPaintedButton> btnTracking, btnReset;
    std::unique_ptr<KELDrawableButton> btnClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneManagerPanel)
};
