#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The small window that says what the editor is waiting for from the maker's services
    ("Checking for updates...") and lets the player stop waiting: its Cancel button, its close
    button and Escape all call the cancel function (posted, so the owner may delete this object
    from it). It is no modal window: every other window keeps taking input meanwhile.

    It appears only once the wait has lasted the delay given (a quick answer shows nothing), centred
    on the component given (on the screen without one), and closes when this object is deleted.
    Message thread only.
*/
class OnlineWaitWindow final : private juce::Timer
{
public:
    OnlineWaitWindow (const juce::String& title, const juce::String& text, juce::Component* centreAround,
                      std::function<void()> onCancel, int delayMs = defaultDelayMs);
    ~OnlineWaitWindow() override;

    /** How long a wait lasts before the window appears. */
    static constexpr int defaultDelayMs = 400;

    /** Shows the window now rather than after the delay. */
    void show();

    /** The window once it is shown (null before). */
    juce::DocumentWindow* getWindow() const noexcept;
    juce::Button* getCancelButton() const noexcept;

private:
    class Window;
    void timerCallback() override;

    const juce::String title, text;
    juce::Component::SafePointer<juce::Component> centreAround;
    std::function<void()> onCancel;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (OnlineWaitWindow)
};
