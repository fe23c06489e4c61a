#pragma once

#include "app/BlockMenuBuilder.h"
#include "app/CorvaApplication.h"
#include "app/OstraSingletonContainer.h"
#include "skin/EmbeddedSkins.h"

#include <memory>

class BlockLibraryManager;
class SingleInstanceLock;
class MainAppWindow;
class MidiProcessing;
class OstraControlManager;
class OstraDeviceManager;
class OstraEffectLayoutManager;
class OstraGlobalConfiguration;
class OstraImageDepot;
class OstraSkinManager;
class StringTable;
class WindowRepaintPump;

/**
    The editor's application object, the one instance the program entry creates.

    Building it builds the singleton container, which creates every service and loads the settings
    (before the framework's single-instance test reads them). initialise() turns the embedded skin
    and layout files into usable resources and opens the main window; systemRequestedQuit() stores
    the window state and the recent presets and ends the message loop (refusing while the preset
    and cab manager is open); shutdown() deletes the main window, stops the device manager's
    workers, closes the ports and saves the settings; destruction deletes the services in the
    container's order.

    Message thread only.
*/
class VarnEditApplication : public CorvaApplication
{
public:
    /** The program's application: the process-wide services and the skin built into the program. */
    VarnEditApplication();

    /** An application whose services come from the factory (which must outlive it) and whose editor skin is the given archive. */
    VarnEditApplication (OstraSingletonContainer::Factory& factory, EmbeddedSkins::Archive editorSkin);

    ~VarnEditApplication() override;

    /** The start-up sequence; the command line is ignored. */
    void initialise (const juce::String& commandLine) override;

    /** Deletes the main window, closes the ports, saves the settings. */
    void shutdown() override;

    /** The quit sequence: the platform's quit, the main window's close button, and a failed start-up. */
    void systemRequestedQuit() override;

    /**
        With the per-user lock in use (the program entry's application), the framework's own
        machine-wide test is never made: a start that finds the lock held by this user's running
        editor leaves its notice there and stops before any window opens; otherwise this start
        holds the lock and hears later starts' notices (anotherInstanceStarted). Without it
        (applications that tests build), this only answers the setting.
    */
    bool moreThanOneInstanceAllowed() override;

    /** Uses the per-user single-instance lock in folder (the program entry: the user's runtime folder). */
    void useInstanceLock (const juce::File& folder);

    /** Whether this start found another instance of this user running and stopped. */
    bool foundRunningInstance() const noexcept { return anotherInstanceRunning; }

    //==============================================================================
    // The block-type and block-library menus (the main menu bar's "Insert" and "Library").

    /** Fills menu (a new one when it is nullptr) with the blocks the player can insert; see BlockMenuBuilder. */
    std::unique_ptr<juce::PopupMenu> buildBlockMenu (std::unique_ptr<juce::PopupMenu> menu = nullptr) const;

    /** A new block-library menu for the grid's selected block; nullptr without a block library manager. */
    std::unique_ptr<juce::PopupMenu> buildBlockLibraryMenu() const;

    /** Adds one block-type item to menu (nothing when it is nullptr) and puts the block's picture into icon. */
    void addBlockMenuItems (juce::PopupMenu* menu, int blockId, bool enabled, juce::Image& icon) const;

    //==============================================================================
    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** What paints the windows while the main window lives (null before it is made and after shutdown). */
    WindowRepaintPump* getRepaintPump() const noexcept { return repaintPump.get(); }

    /** The layout files that start-up read into the layout manager, in the order it read them. */
    const juce::StringArray& getLoadedLayoutFiles() const noexcept { return loadedLayoutFiles; }

    /** The text of the box that a fatal start-up failure shows. */
    static constexpr const char* resourceFailureText = "Unable to load application resources.";

    /** The served-model entry the device manager is given: the Ostra with firmware 3.0. */
    static constexpr int32_t servedModel[4] = { 18, 3, 0, 0 };

protected:
    /** Ends the framework's message loop (JUCEApplicationBase::quit). Tests replace it. */
    virtual void quitFramework();

private:
    BlockMenuBuilder makeBlockMenuBuilder() const;
    bool loadSkinResources();
    void prepareBlockLibrary();
    void loadLayouts (juce::ZipFile& archive);

    EmbeddedSkins::Archive editorSkinArchive;
    std::unique_ptr<SingleInstanceLock> instanceLock;
    bool anotherInstanceRunning = false;
    std::unique_ptr<WindowRepaintPump> repaintPump; // made before the window, gone after it
    std::unique_ptr<MainAppWindow> mainWindow;
    OstraSingletonContainer container;

    OstraSkinManager* skinManager = nullptr;
    MidiProcessing* engine = nullptr;
    OstraGlobalConfiguration* settings = nullptr;
    OstraEffectLayoutManager* effectLayoutManager = nullptr;
    BlockLibraryManager* blockLibraryManager = nullptr;
    StringTable* stringStore = nullptr;
    OstraImageDepot* imageDepot = nullptr;
    OstraDeviceManager* deviceManager = nullptr;
    OstraControlManager* controlManager = nullptr;

    juce::StringArray loadedLayoutFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnEditApplication)
};
