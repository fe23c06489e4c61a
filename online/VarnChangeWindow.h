#pragma once

#include "online/MoxVarnChangeDlg.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalConfiguration;

/**
    The window of the online preset exchange: a separate desktop window titled "Varn-Change", created
    hidden by the main content and shown by the "Varn-Change" command. It holds the browser
    (MoxVarnChangeDlg) as its content, sized to the browser's skin rectangle and fixed at that size.
    Its close button (and the browser's Escape key) stores the window's place under
    VARNCHANGE_WINDOW_STATE, closes the browser and hides the window.

    It also follows the connection: when the unit goes away while the window knew it connected, the
    busy state (set while a download goes to the unit) ends, the search starts again from its
    defaults and the window closes.

    The main content owns it. Message thread only.
*/
class VarnChangeWindow : public juce::DocumentWindow
{
public:
    /** What the window and its browser work with; any may be missing. */
    struct Services
    {
        VarnChange::Services browser;
        MoxVarnChangeDlg::DeviceServices device;

        /** The window it opens centred on (the main window), the first time it shows without a place stored. */
        juce::Component::SafePointer<juce::Component> placeAround;
    };

    /** A hidden window with its browser built from the skin and its place restored from the settings. */
    explicit VarnChangeWindow (const Services& services = {});
    ~VarnChangeWindow() override;

    MoxVarnChangeDlg& getBrowser() noexcept { return browser; }

    void setBusy (bool isBusy) noexcept { busy = isBusy; }
    bool isBusy() const noexcept { return busy; }

    bool isConnected() const noexcept { return connected; }

    /** Takes the connection state (see the class comment); called by the main window on every change. */
    void setConnectionState (bool isConnected);

    /** Stores the window's place, closes the browser and hides the window. */
    void closeButtonPressed() override;

    /** Escape, when the browser has not taken it, closes the window as its close button does. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Shown for the first time without a stored place, it centres itself on the window it was given. */
    void visibilityChanged() override;

private:
    MoxVarnChangeDlg browser;
    GlobalConfiguration* configuration = nullptr;
    juce::Component::SafePointer<juce::Component> placeAround;
    juce::ComponentBoundsConstrainer sizeLimits;
    bool placed = false;
    bool connected = false;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeWindow)
};
