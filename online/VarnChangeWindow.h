#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VarnChange;

/**
    The window of the online preset exchange: a separate desktop window, created hidden by the main
    content and shown by the "Varn-Change" command; its close button hides it.

    So far the window is what the main window's connection handling needs of it: the connection state
    it last heard, its busy state (set while a download goes to the unit) and its browser, which it
    owns once one is given. When the unit goes away while the window knew it connected, the busy
    state ends, the search starts again from its defaults without its results, and the window closes.

    The main content owns it. Message thread only.
*/
class VarnChangeWindow : public juce::DocumentWindow
{
public:
    /** A hidden window titled "Varn-Change" with only a close button. */
    VarnChangeWindow();
    ~VarnChangeWindow() override;

    /** Gives the window its browser (owned); null removes it. */
    void setBrowser (std::unique_ptr<VarnChange> newBrowser);
    VarnChange* getBrowser() const noexcept { return browser.get(); }

    void setBusy (bool isBusy) noexcept { busy = isBusy; }
    bool isBusy() const noexcept { return busy; }

    bool isConnected() const noexcept { return connected; }

    /** Takes the connection state (see the class comment); called by the main window on every change. */
    void setConnectionState (bool isConnected);

    /** Hides the window. */
    void closeButtonPressed() override;

private:
    std::unique_ptr<VarnChange> browser;
    bool connected = false;
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeWindow)
};
