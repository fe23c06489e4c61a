#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The progress bar of long device operations, at the foot of the main content: a framework
    progress bar over a fraction it holds itself, with a text of its own, scaled with the pages.

    The main content owns it and hands it to the device manager, which sets the fraction and the
    text and shows it while an operation runs. Hidden, at 0, with no parent when made.
    Message thread only.
*/
class KELProgressBar : public juce::ProgressBar,
                       public KELResizableComponent
{
public:
    KELProgressBar();

    /** The fraction shown, 0 to 1 (values outside show as an indeterminate bar, as the framework does). */
    void setProgress (double newProgress) noexcept { progress = newProgress; }
    double getProgress() const noexcept { return progress; }

    /** The text shown on the bar. */
    void setProgressText (const juce::String& text) { setTextToDisplay (text); }

    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

private:
    double progress = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELProgressBar)
};
