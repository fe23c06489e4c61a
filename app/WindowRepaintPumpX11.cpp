// The window system's side of the pump's frames. The framework's own frame timer takes the window
// system's receipts for earlier frames before it paints, and its frames go out whenever something
// next flushes the connection; a pump that paints between those ticks does both itself, or a window
// at rest would show each change only on the next tick of the resting timer, a second later.
// The framework's window-system declarations come with its module header only when asked for
// before the header's first inclusion, so this file goes without the precompiled headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/WindowRepaintPump.h"

WindowRepaintPump::WindowFrame WindowRepaintPump::paintWindow (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());

        // A frame still on its way keeps the peer from painting over its image: not a frame now.
        windowSystem->processPendingPaintsForWindow (window);

        if (windowSystem->getNumPaintsPendingForWindow (window) > 0)
            return WindowFrame::waiting;

        peer.performAnyPendingRepaintsNow();

        // Counted only when frames go through shared memory; otherwise the pump cannot tell.
        return windowSystem->getNumPaintsPendingForWindow (window) > 0 ? WindowFrame::painted : WindowFrame::unknown;
    }
   #endif

    peer.performAnyPendingRepaintsNow();
    return WindowFrame::unknown;
}

void WindowRepaintPump::sendFrames()
{
   #if JUCE_LINUX
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
    }
   #endif
}
