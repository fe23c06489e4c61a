/*
 * Ties the framework's bar to this object's own fraction, initially hidden.
 */
#include "widgets/KELProgressBar.h"

KELProgressBar::KELProgressBar()
    : juce::ProgressBar (progress)
{
    setVisible (false);
}
