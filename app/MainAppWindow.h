#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CorvaCommandTarget;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class MainContentComponent;
class MidiProcessing;
class MostRecentPresetList;
class StringTable;

/**
    The editor's main window. It builds the main content (at 1280 by 932, the design size, owned
    by the window) and hands its pages to the command target, restores its size and place and the
    recent presets, opens the unit's ports and runs the 33 ms heartbeat that delivers the device
    manager's events to its listeners, synchronously on the message thread.

    So far the least the application shell needs; the menu bar, the title-bar controls, pausing,
    the connection state and the firmware notice come with the main window's own code.

    The application object creates it at the end of start-up and deletes it at shutdown. Its close
    button asks the application to quit. Message thread only.
*/
class MainAppWindow : public juce::DocumentWindow,
                      public juce::ChangeBroadcaster,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    /** The heartbeat's period. */
    static constexpr int heartbeatMs = 33;

    /** Builds the window with its content (see the class comment) and shows it. */
    MainAppWindow();
    ~MainAppWindow() override;

    /** The main content once the window has adopted it, else nullptr. */
    MainContentComponent* getMainContent() const noexcept { return mainContent; }

    CorvaGlobalConfiguration* getSettings() const noexcept { return settings; }

    /** One heartbeat: delivers a pending device event; keeps polling off while the firmware utility is open. */
    void timerCallback() override;

    /** Asks the running application to quit. */
    void closeButtonPressed() override;

    /** The device manager's events: tells this window's own listeners (the home pages). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /**
        Reads the recent presets as stored by the quit ("12,7,": the most recent first, each
        followed by a comma) back into the device manager's list, keeping their order; pieces
        that are not a preset number from 0 to maximumPresetNumber are skipped.
    */
    static void restoreRecentPresets (const juce::String& storedText, MostRecentPresetList& list);

    /** The largest preset number a menu item can carry (its id holds the number in 16 bits). */
    static constexpr int maximumPresetNumber = 32767;

private:
    void restoreWindowState();
    void openUnitPorts();

    CorvaDeviceManager* deviceManager = nullptr;
    CorvaGlobalConfiguration* settings = nullptr;
    MidiProcessing* engine = nullptr;
    StringTable* stringStore = nullptr;
    CorvaCommandTarget* commandTarget = nullptr;
    MainContentComponent* mainContent = nullptr;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
