#pragma once

#include "device/MoxComponentComm.h"
#include "files/CabIRProcessor.h"
#include "librarian/VMMenuBarModel.h"
#include "pages/PageServices.h"
#include "librarian/VarnManageListState.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class CorvaDeviceManager;
class ImageDepot;
class MidiProcessing;
class PresetTranslator;
class SkinManager;
class StringTable;

/**
    The preset and cab manager ("Manage Presets" / "Manage Cabs"): an overlay over the whole design
    area with a panel (24, 90, 1234, 808) holding the unit's lists of presets, factory cabs, user
    cabs and profiles, one per tab, beside a file-browser pane, with the "Browser" menu bar.

    So far the window is its construction: the seven services of the singleton container (each null
    without one), its panel and inner rectangles, colours, the four list records with the blank
    images of the two cab lists (8192 and 262144 bytes of 0xFF named "<EMPTY>"), the impulse-response
    processor, and the menu bar placed at the skin's "menuBar" widget of "Varn-Manage-Dialog".
    Reading and writing the lists come with the librarian.

    The command target drives it through the virtual operations below (opened on one of its tabs,
    its browser pane and browser list run by the browser menus' commands); until the librarian
    fills them, showing a tab shows the window on that tab and the browser operations do nothing.
    Tabs: 0 presets, 1 cabs, 2 DeepRes cabs, 3 profiles.

    Built once by the main content (as an OstraVarnManageDialog), hidden. Message thread only.
*/
class VarnManageDialog : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Button::Listener,
                         public juce::DragAndDropContainer,
                         public juce::Timer,
                         public KELResizableComponent,
                         public MoxComponentComm
{
public:
    static constexpr int numTabs = 4;
    static constexpr size_t factoryCabBlankSize = 8192;
    static constexpr size_t userCabBlankSize = 262144;

    static juce::Rectangle<int> getPanelArea() noexcept { return { 24, 90, 1234, 808 }; }
    static juce::Rectangle<int> getInnerArea() noexcept { return { 25, 146, 1232, 694 }; }

    /** Hears the window closing and its tabs changing (the command target is one). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void managerWindowClosed() = 0;
        virtual void managerTabChanged (int tab) = 0;
    };

    /** Builds the window with the main content's services and skin (none given: no skin, no unit). */
    explicit VarnManageDialog (const PageServices& services = {});
    ~VarnManageDialog() override;

    /** Reads the window's widgets and the menu bar's place from the skin section "Varn-Manage-Dialog". */
    void buildFromSkin();

    /** Whether the window is shown. */
    virtual bool isWindowShown() const { return isShowing(); }
    /** Shows the window on the tab (rebuilding it), with the listener that hears it. */
    virtual void showTab (int tab, Listener* listenerToUse);
    /**
        The window's close as the main content uses it: hides the window (it stops wanting the
        keyboard focus) and tells the listener that showed it (managerWindowClosed). Returns whether
        the window closed; the folder-scan reset and the question about unfinished work of the
        librarian's window come with that window, which may then refuse.
    */
    virtual bool closeManager();

    /** Rebuilds a tab from the device model's lists. */
    virtual void rebuildTab (int) {}

    /** Shows or hides the browser pane. */
    virtual void toggleBrowserPane() {}
    /** Shows the audition help. */
    virtual void showAuditionHelp() {}
    /** Auditions the selected cab to scratchpad 0-15. */
    virtual void auditionToScratchpad (int) {}

    /** The browser list: open files, save its entries as a bank, reveal the selected files. */
    virtual void openBrowserFiles() {}
    virtual void saveBrowserBank() {}
    virtual void revealBrowserSelection() {}
    /** Selection: 1 all, 0 none, -1 inverted. */
    virtual void selectBrowserEntries (int) {}
    /** Favourites of the selected entries: 1 mark, 0 unmark, 2 toggle. */
    virtual void markBrowserFavourites (int) {}
    virtual void clearBrowserFavourites() {}
    /** Clears the selected (false) or all (true) entries. */
    virtual void clearBrowserEntries (bool) {}
    /** Sorts in mode 1-4. */
    virtual void sortBrowser (int) {}
    /** Opens the folder-scan dialog of the current browser list on its folder. */
    virtual void openBrowserDirectory() {}
    /** Inverts the current browser list's favourites-only flag and rebuilds the list. */
    virtual void toggleBrowserFavouritesOnly() {}
    /** Inverts the current browser list's auto-audition flag (on without a list) and shows it on the window's button. */
    virtual void toggleBrowserAutoAudition() {}

    const VarnManageListState& getListState (int tab) const noexcept { return listStates[(size_t) juce::jlimit (0, numTabs - 1, tab)]; }
    int getCurrentTab() const noexcept { return currentTab; }
    juce::Rectangle<int> getPanelRectangle() const noexcept { return panelRectangle; }
    juce::Rectangle<int> getInnerRectangle() const noexcept { return innerRectangle; }
    juce::Rectangle<int> getMenuBarBounds() const noexcept { return menuBarBounds; }
    juce::MenuBarComponent* getMenuBar() const noexcept { return menuBar.get(); }
    VMMenuBarModel& getMenuBarModel() noexcept { return menuBarModel; }
    double getStoredSplitProportion() const noexcept { return storedSplitProportion; }

    // Colours of the lists; the skin replaces the last three.
    uint32_t entryNameColour = 0xFF000000;
    uint32_t searchMatchColour = 0xFF0000FF;
    uint32_t numberColour = 0xFF808080;
    uint32_t stripeColour = 0xFFD3D3D3;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The window's "Close" button, at the top right of its panel: it closes the window as closeManager does. */
    juce::Button* getCloseButton() const noexcept { return closeButton.get(); }
    void timerCallback() override {}

private:
    void makeBlankImage (VarnManageListState& state, size_t size);

    juce::ApplicationCommandTarget* commandTarget = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    ImageDepot* imageDepot = nullptr;
    StringTable* stringStore = nullptr;
    MidiProcessing* engine = nullptr;
    SkinManager* skinManager = nullptr;
    PresetTranslator* presetTranslator = nullptr;

    juce::Rectangle<int> panelRectangle;
    juce::Rectangle<int> innerRectangle;
    int currentTab = 0;
    Listener* listener = nullptr;
    std::array<VarnManageListState, numTabs> listStates;
    double storedSplitProportion = -1.0;
    CabIRProcessor irProcessor;

    VMMenuBarModel menuBarModel;
    juce::Rectangle<int> menuBarBounds;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnManageDialog)
};

/** The Ostra's manager window; its worker thread comes with the librarian. */
class OstraVarnManageDialog : public VarnManageDialog
{
public:
    explicit OstraVarnManageDialog (const PageServices& services = {})
        : VarnManageDialog (services) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraVarnManageDialog)
};
