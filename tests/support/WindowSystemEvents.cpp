// The framework's window-system declarations come with its module header only when asked for
// before the header's first inclusion, so this file goes without the precompiled headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "support/WindowSystemEvents.h"

bool deliverWindowSystemEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD

#if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    int connection = -1;

    {
        // The round trip's answer comes after every event the earlier requests caused, and taking it
        // reads those events into the connection's queue, where the loop's descriptor no longer shows them.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
        connection = juce::X11Symbols::getInstance()->xConnectionNumber (display);
    }

    // The framework's own handler for the connection: it delivers what waits in the queue.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}
