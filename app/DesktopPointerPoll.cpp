#include "app/DesktopPointerPoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** The desktop's own timer. It is a private base of the desktop, which only a C-style conversion reaches (the language allows it for a base out of reach). */
    juce::Timer& desktopTimer()
    {
        return (juce::Timer&) juce::Desktop::getInstance(); // NOLINT(google-readability-casting)
    }
} // namespace

void DesktopPointerPoll::rest()
{
    if (desktopTimer().isTimerRunning())
        desktopTimer().stopTimer();
}

bool DesktopPointerPoll::isRunning()
{
    return desktopTimer().isTimerRunning();
}
