#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The small window that says what the program is waiting for ("Checking for updates...",
    "Reading ...") and lets the player stop waiting: its Cancel button, its close button and Escape
    all cancel. It is no modal window: every other window keeps taking input meanwhile. Made with a
    progress bar, it shows the value last given to setProgress() under its text.

    A cancel is told twice: cancelPressed() at once, then cancelRequested() once the click's own
    handling has ended (posted, and not at all once the window has gone), so that the owner may
    delete the window from there. Message thread only.
*/
class WaitWindow : public juce::DocumentWindow
{
public:
    WaitWindow (const juce::String& title, const juce::String& text, bool withProgressBar);
    ~WaitWindow() override;

    /** The progress the bar shows, 0 to 1 (nothing without a bar). */
    void setProgress (double value) noexcept { progress = value; }

    juce::Button& getCancelButton() noexcept;

    /** @internal */
    void closeButtonPressed() override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** Told of the player's cancel at once, before anything else can happen. */
    virtual void cancelPressed() {}

    /** Told of the player's cancel after the click's handling: this window may be deleted from here. */
    virtual void cancelRequested() = 0;

private:
    class Content;
    void requestCancel();

    double progress = 0.0;
    std::unique_ptr<Content> content;

    JUCE_DECLARE_NON_COPYABLE (WaitWindow)
};
