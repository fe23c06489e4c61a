/*
 * Each timer callback runs one tick stamped with the current millisecond counter.
 */
#include "utility/NorvaneBotDialog.h"

void NorvaneBotDialog::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
    ++timerTicks;
}
