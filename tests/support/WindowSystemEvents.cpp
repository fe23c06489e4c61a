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

#if JUCE_LINUX
namespace
{
    /** The channel of a pixel under one of the image's colour masks, as 0 to 255. */
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        int shift = 0;

        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto top = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / top);
    }
} // namespace
#endif

juce::Image grabWindowFromScreen (const juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD

#if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || peer == nullptr)
        return {};

    auto* display = windowSystem->getDisplay();
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11->xSync (display, False);
    XWindowAttributes attributes;

    if (x11->xGetWindowAttributes (display, handle, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    auto* shown = x11->xGetImage (display, handle, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (shown == nullptr)
        return {};

    juce::Image picture (juce::Image::RGB, attributes.width, attributes.height, false);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = shown->f.get_pixel (shown, x, y);
            picture.setPixelAt (x, y, juce::Colour (channel (pixel, shown->red_mask), channel (pixel, shown->green_mask), channel (pixel, shown->blue_mask)));
        }

    shown->f.destroy_image (shown);
    return picture;
#else
    juce::ignoreUnused (window);
    return {};
#endif
}
