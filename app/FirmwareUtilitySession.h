#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class MidiProcessing;
class NorvaneBotDialog;
class NorvaneBotLookAndFeel;
class OstraDevice;
class SkinManager;

/**
    Norvane-Bot while it is open over the editor: what one opening of the utility builds (the
    Ostra's device object, the utility's own skin and look-and-feel, the utility's panel and the
    dialog window that shows it) and what the editor lent it (its ports and its model byte).

    The window is modal, so that clicks and keys reach only the utility, but no loop runs for it:
    open() returns at once, and the window's end (its close button, Escape, or exitModalState from
    whoever ends it) reaches the callback given to open() later, from the message loop. The owner
    then destroys the session.

    Destroying it takes the parts down so that none is left using one already gone: the device's
    confirmation panel, the utility's window, the look-and-feel taken off the panel, the panel, the
    look-and-feel, the skin and last the device (the panel holds panels the device lends it). The
    editor's ports are the owner's to give back once the session has gone.

    Message thread only.
*/
class FirmwareUtilitySession
{
public:
    /**
        Builds the utility for one opening, talking through the engine (may be nullptr). When the
        utility's skin does not load nothing else is built and isValid() is false.
    */
    explicit FirmwareUtilitySession (MidiProcessing* engineToUse);

    ~FirmwareUtilitySession();

    /** Whether the skin loaded and the panel was built. */
    bool isValid() const noexcept { return panel != nullptr; }

    /** The utility's panel; valid sessions only. */
    NorvaneBotDialog& getPanel() const noexcept { return *panel; }

    /** The Ostra's device object of this opening. */
    OstraDevice& getDevice() const noexcept { return *device; }

    /** The engine the utility talks through (may be nullptr). */
    MidiProcessing* getEngine() const noexcept { return engine; }

    /** The window while it is open, else nullptr. */
    juce::DialogWindow* getWindow() const noexcept { return window.get(); }

    /**
        Shows the panel in a modal window titled "Norvane-Bot" and returns at once. closed is called
        from the message loop with the window's result once the window has closed (not when the
        session is destroyed first).
    */
    void open (std::function<void (int result)> closed);

    /** The editor's ports and model byte when the utility took them, given back after it. */
    juce::String editorInput, editorOutput;
    uint8_t editorModel = 0;

private:
    MidiProcessing* engine = nullptr;
    std::unique_ptr<OstraDevice> device;
    std::unique_ptr<SkinManager> skin;
    std::unique_ptr<NorvaneBotLookAndFeel> lookAndFeel;
    std::unique_ptr<NorvaneBotDialog> panel;
    std::unique_ptr<juce::DialogWindow> window;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUtilitySession)
};
