#pragma once

#include "app/CommandPageActions.h"
#include "controls/CorvaControlManager.h"
#include "pages/PageHost.h"
#include "pages/PageServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CorvaCommandTarget;
class CorvaDeviceManager;
class FirmwareUtilitySession;
class GlobalConfiguration;
class ImageDepot;
class KELProgressBar;
class MainAppWindow;
class MidiProcessing;
class MoxBubbleMessage;
class MainWindowPageServices;
class NorvaneBotDialog;
class SkinManager;
class StringTable;
class UndoManagerClient;

/**
    The one content component of the main window. It builds every page, panel and dialog of the
    editor once, in a fixed order (createPages), owns them, keeps them as hidden children (the two
    separate windows excepted), lays them all out in one design space of 1280 by 932 pixels and
    draws them through a uniform scale transform that follows the window's width. It also owns the
    message bubble, the progress bar of long device operations and, only while it is open, the
    built-in firmware utility (launched by handleAsyncUpdate).

    Pages whose own code is not built yet are held by stand-ins (PageStandIn) of their class name in
    their slots, so that order, ownership, scaling and wiring are already those of the real pages.

    The main window creates it inside its own constructor and deletes it when it goes.
    Message thread only.
*/
class MainContentComponent : public juce::Component,
                             public PageHost,
                             public juce::DragAndDropContainer,
                             public juce::AsyncUpdater,
                             private juce::FocusChangeListener
{
public:
    /** The sixteen pop-up panels that cover the home pages while one of them is visible. */
    static constexpr PageSlot popupPanels[] = {
        picker,          preferences,       tuner,          modifierDialog,     sequencer,          managerDialog,
        folderBrowser,   blockLibrarySaveDialog, footDevicesDialog, footConfigDialog, switchMidiDialog, layoutLinksDialog,
        bundleExportDialog, bundleImportDialog, deviceChooser, setlistDialog,
    };

    static constexpr int designWidth = 1280;
    static constexpr int designHeight = 932;

    /** Builds the content for the window (which must outlive it): reads the skin's shared resources, then createPages(). */
    explicit MainContentComponent (MainAppWindow* ownerWindow);

    /** Unhooks the progress bar and every listener it added, then deletes the pages, the bubble and the bar. */
    ~MainContentComponent() override;

    //==============================================================================
    /** The page in a slot, or nullptr. The two windows are juce::DocumentWindows. */
    juce::Component* getPage (PageSlot slot) const noexcept override;

    KELProgressBar* getProgressBar() const noexcept { return progressBar.get(); }
    juce::Component* getBubble() const noexcept { return bubble.get(); }

    /** The firmware utility's panel while the utility's window is open, else nullptr. */
    NorvaneBotDialog* getFirmwareUtility() const noexcept;

    /** The class names of what createPages built, in the order it built them ("wiring" for the last step). */
    const juce::StringArray& getCreationOrder() const noexcept { return creationOrder; }

    /** The change-listener registrations the last step made, in their order ("broadcaster > listener"); the destructor undoes them last first. */
    const juce::StringArray& getListenerWiring() const noexcept { return listenerWiring; }

    //==============================================================================
    /** The scale of the pages: the largest at which the whole design fits the main window's content; 1.0 before the window has adopted its content. */
    double getScaleFactor() const;

    /** Where the scaled design's top-left corner lies: the design is centred when the content has another shape. */
    juce::Point<int> getScaledOrigin() const;

    /**
        Closes the open pop-up panels and dialogs, in a fixed order: the picker, the preferences
        (only with alsoPreferences), the tuner, the modifier dialog, the sequencer, the bundle export
        and import dialogs, the setlist dialog, the manager window, the folder-scan dialog, the
        block-library save dialog, the four foot-controller dialogs and the device chooser (only with
        alsoDeviceChooser). Returns the manager window's close result when it was open, else true.
    */
    bool hidePopups (bool alsoPreferences, bool alsoDeviceChooser);

    /**
        Closes the open lower panels: the quick-build panel, the scene manager (its pending requests
        cancelled), the two switch editors and, only with alsoPerformancePanel, the performance page.
    */
    void closeDialogs (bool alsoPerformancePanel);

    /**
        The panel whose undo history Undo and Redo act on: the first panel of a fixed list (the block
        editor first) that is showing, holds the keyboard focus itself or in a child and keeps an undo
        history; nullptr when none does.
    */
    UndoManagerClient* findFocusedPanel() const;

    /**
        Asks for the built-in firmware utility to open once the current message has been handled,
        with the file at the path loaded ready to send (none when empty). Does nothing while the
        utility is open; several requests before it opens open it once, with the last path.
    */
    void openFirmwareUtilityLater (const juce::String& firmwareFilePath);

    /** How many times the firmware utility's window has opened since the main content was built. */
    int getFirmwareUtilityOpenings() const noexcept { return firmwareUtilityOpenings; }

    //==============================================================================
    // The tool pages that the commands open and close (MainContentToolPages.cpp)

    /** Whether the tool page is built in this version (not a stand-in). */
    bool isToolPageBuilt (CommandPageActions::ToolPage page) const;
    bool isToolPageShown (CommandPageActions::ToolPage page) const;

    /** Hides the floating panels, closes the dialogs (and resets the grid where the page asks), prepares the page and shows it with the focus. */
    void openToolPage (CommandPageActions::ToolPage page);

    /** Hides the page, resets the grid and switches its selected cell on again, which reopens its block. */
    void closeToolPage (CommandPageActions::ToolPage page);

    /** Shows block 1 or 2 in the block editor after closing the dialogs, or switches on the first grid cell holding the block. */
    void selectEffect (uint16_t blockId);

    /** Hides the floating panels and runs the preferences' open sequence. */
    void showPreferences();

    /** Opens the device chooser on the configured port names with the engine's ports closed. */
    void showDeviceChooser();

    /** The pop-up panel in front: the visible one of popupPanels highest among the pages, or nullptr. */
    juce::Component* findFrontPopupPanel() const;

    /**
        Escape that reached the content or its window unanswered: handed to the pop-up panel in
        front, which closes as its own Escape closes it. True when a panel took it.
    */
    bool passEscapeToFrontPanel();

    const juce::String& getPendingFirmwareFile() const noexcept { return pendingFirmwareFile; }

    /**
        Shows a message in the bubble (MoxBubbleMessage) pointing at the top centre of the pages for
        durationMs milliseconds (below 0: bubbleDisplayTimeMs; 0: until the next mouse click), in the
        bubble font at bubbleFontHeight and laid out within the bubble's text width, both times the
        pages' scale; a newer message replaces it. A message on screen follows the window's size.
        The bubble also goes at the next mouse click when it was on screen as the message came.
    */
    void showBubbleMessage (const juce::String& text, int durationMs) override;
    void hideBubbleMessage (const juce::String& text) override;

    /** The text of the message the bubble shows (or showed last). */
    const juce::String& getBubbleText() const noexcept { return bubbleText; }

    //==============================================================================
    // The message bubble's style, from the skin's "PauseModeBubbleMsgSkin".
    juce::Font bubbleFont;
    float bubbleFontHeight = 12.0f;
    uint32_t bubbleTextColour = 0xFF000000;
    uint32_t bubbleBackgroundColour = 0xFFFFFFFF;
    int bubbleDisplayTimeMs = 2000;

    /** Where the progress bar sits at scale 1.0. */
    juce::Rectangle<int> progressBarDesignBounds { 160, 908, 960, 20 };

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /**
        Opens the firmware utility's window and returns at once; the editor gets its ports back when
        the window has closed.
    */
    void handleAsyncUpdate() override;

private:
    void readSharedSkinResources();
    void createPages();
    void createHomePages (const PageServices& services);
    std::unique_ptr<juce::Component> createLaterPage (PageSlot slot, const PageServices& services);
    std::unique_ptr<juce::Component> createSharedPicker (const PageServices& services);
    std::unique_ptr<juce::Component> createLayoutEditor (const PageServices& services);
    std::unique_ptr<juce::Component> createSetlistDialog (const PageServices& services);
    std::unique_ptr<juce::Component> createExchangeWindow (const PageServices& services);
    void addPage (PageSlot slot, std::unique_ptr<juce::Component> page, bool makeVisible);
    void wireListeners();
    void unwireListeners();
    void layOutBubble (MoxBubbleMessage& messageBubble);
    void keepMenuBarOnTop();
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void launchFirmwareUtility();
    void closeFirmwareUtility (bool editorGoesOn);
    void takeEditorPorts (NorvaneBotDialog& panel, int choiceIndex, MidiProcessing* engine, const juce::String& editorInput,
                          const juce::String& editorOutput);
    void giveBackEditorPorts (MidiProcessing* engine, const juce::String& editorInput, const juce::String& editorOutput,
                              uint8_t editorModel, bool editorGoesOn);

    CorvaCommandTarget* commandTarget = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    GlobalConfiguration* settings = nullptr;
    ImageDepot* imageDepot = nullptr;
    CorvaControlManager::StateDrawables cabIconStates;
    StringTable* stringStore = nullptr;
    SkinManager* skinManager = nullptr;
    MainAppWindow* mainWindow = nullptr;

    juce::String pendingFirmwareFile;
    juce::String bubbleText;
    std::unique_ptr<KELProgressBar> progressBar;
    std::unique_ptr<juce::Component> bubble;
    std::array<std::unique_ptr<juce::Component>, numPageSlots> pages;
    std::unique_ptr<FirmwareUtilitySession> firmwareUtility;
    int firmwareUtilityOpenings = 0; ///< tells a closed window's late report from the open one's
    std::unique_ptr<MainWindowPageServices> pageServices;
    juce::Rectangle<int> menuBarDesignBounds; ///< the main menu bar's place within the control bar

    /** One change-listener registration of the last step. */
    struct ListenerRegistration
    {
        juce::ChangeBroadcaster* broadcaster = nullptr;
        juce::ChangeListener* listener = nullptr;
        const char* name = "";
    };

    juce::StringArray creationOrder;
    juce::StringArray listenerWiring;
    std::vector<ListenerRegistration> listenerRegistrations;
    bool listenersWired = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
