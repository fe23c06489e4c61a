/*
 * Feeds a JUCE progress bar from its own public fraction and from the device manager's display
 * records.
 */
#include "widgets/meters/KELProgressBar.h"

// The base keeps a reference to the progress member, so a plain write to it is enough to move the
// bar.
KELProgressBar::KELProgressBar()
    : juce::ProgressBar (progress)
{
    setVisible (false);
}

KELProgressBar::~KELProgressBar() = default;

void KELProgressBar::setProgressText (const juce::String& text)
{
    progressText = text;
    setTextToDisplay (text);
}

void KELProgressBar::showProgressDisplay (const CorvaDeviceManager::ProgressDisplay& display)
{
    progress = display.value;

    // The stored text starts empty, so records without a text leave the percentage showing until a
    // first text has been set.
    if (display.text != progressText)
        setProgressText (display.text);

    setVisible (display.visible);
}

void KELProgressBar::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}
