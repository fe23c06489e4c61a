#pragma once

#include "device/CorvaDeviceManager.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The progress bar of long transfers: a juce::ProgressBar that owns the fraction it shows, can show
    a status text in place of its percentage, and scales with the window.

    The owner writes progress on the message thread (the base repaints on its own timer) and may set a
    status text; showProgressDisplay takes both, and the visibility, from the device manager's record
    of the running operation. The main content owns the bar and hands it to the device manager; it
    is hidden until an operation shows it. Message thread only.
*/
class KELProgressBar : public juce::ProgressBar,
                       public CorvaDeviceManager::ProgressView,
                       public KELResizableComponent
{
public:
    /** The progress-bar colour ids owners set from the skin's "backgroundColor" and "foregroundColor". */
    static constexpr int backgroundColourId = 0x1001900;
    static constexpr int foregroundColourId = 0x1001a00;

    KELProgressBar();
    ~KELProgressBar() override;

    /** The fraction shown, 0.0 to 1.0 (values outside are shown clipped). The owner writes it directly. */
    double progress = 0.0;

    void setProgress (double newProgress) noexcept { progress = newProgress; }
    double getProgress() const noexcept { return progress; }

    /** Shows the text instead of the percentage from now on; an empty text shows no text at all. */
    void setProgressText (const juce::String& text);
    const juce::String& getProgressText() const noexcept { return progressText; }

    /** Follows the step runner's record: shown while it is visible, with its value and text. */
    void showProgressDisplay (const CorvaDeviceManager::ProgressDisplay& display) override;

    void applyScale (bool applyTransform) override;

private:
    juce::String progressText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELProgressBar)
};
