#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Lies over the exchange browser while a request to the exchange runs: it takes the browser's
    clicks and keys, so that nothing in the browser starts another request meanwhile, but no other
    window's (the editor goes on taking input), and shows the wait cursor. Once the request has lasted
    a moment it dims the browser and says what is under way, with a Cancel button. Escape is left to
    the browser, whose window it closes (which cancels the request too).

    The browser owns it and sizes it to itself. Message thread only.
*/
class VarnChangeBusyOverlay final : public juce::Component,
                                    private juce::Timer
{
public:
    explicit VarnChangeBusyOverlay (std::function<void()> onCancel);
    ~VarnChangeBusyOverlay() override;

    /** How long a request runs before the overlay dims the browser and offers Cancel. */
    static constexpr int dimDelayMs = 400;

    /** Covers the browser (still clear) and says what runs once the delay has passed. */
    void start (const juce::String& whatRuns);

    /** Uncovers the browser. */
    void stop();

    bool isDimmed() const noexcept { return dimmed; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }
    juce::String getText() const { return message.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void timerCallback() override;

    std::function<void()> onCancel;
    juce::Label message;
    juce::TextButton cancelButton { "Cancel" };
    bool dimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnChangeBusyOverlay)
};
