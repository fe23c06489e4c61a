// The framework's window-system declarations come with its module header only when asked for
// before the header's first inclusion, so this file goes without the precompiled headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>
#include <functional>
#endif

#include "support/WindowSystemEvents.h"
#include "support/MessageQueueDrain.h"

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

#if JUCE_LINUX
namespace
{
    /** The test extension's three calls, taken from its library at first use (the tests do not link it). */
    struct FakeInput
    {
        using KeyEvent = int (*) (::Display*, unsigned int, int, unsigned long);
        using ButtonEvent = int (*) (::Display*, unsigned int, int, unsigned long);
        using MotionEvent = int (*) (::Display*, int, int, int, unsigned long);

        FakeInput()
        {
            library = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

            if (library != nullptr)
            {
                key = reinterpret_cast<KeyEvent> (dlsym (library, "XTestFakeKeyEvent"));
                button = reinterpret_cast<ButtonEvent> (dlsym (library, "XTestFakeButtonEvent"));
                motion = reinterpret_cast<MotionEvent> (dlsym (library, "XTestFakeMotionEvent"));
            }
        }

        bool isUsable() const noexcept { return key != nullptr && button != nullptr && motion != nullptr; }

        static FakeInput& get()
        {
            static FakeInput instance;
            return instance;
        }

        void* library = nullptr;
        KeyEvent key = nullptr;
        ButtonEvent button = nullptr;
        MotionEvent motion = nullptr;
    };

    ::Display* displayForFakeInput()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || ! FakeInput::get().isUsable())
            return nullptr;

        return windowSystem->getDisplay();
    }

    /** Lets the server carry out what was sent, then the events it caused reach their windows. */
    bool carryOut()
    {
        if (! deliverWindowSystemEvents())
            return false;

        // What a delivered event posted (a press handed on as a message) runs as the loop would run it.
        return drainMessageQueue() && deliverWindowSystemEvents();
    }

    /**
        Has send queue its fake input under the display's lock (it returns false to give up), flushes
        it to the server and lets the server carry it out. False where there is no window system
        connection, no test extension, or send gave up.
    */
    bool sendFakeInput (const std::function<bool (::Display*, FakeInput&)>& send)
    {
        auto* display = displayForFakeInput();

        if (display == nullptr)
            return false;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;

            if (! send (display, FakeInput::get()))
                return false;

            juce::X11Symbols::getInstance()->xFlush (display);
        }

        return carryOut();
    }

    bool pressOrReleaseButton (bool press)
    {
        return sendFakeInput ([press] (::Display* display, FakeInput& fake)
                              {
                                  fake.button (display, 1, press ? True : False, CurrentTime);
                                  return true;
                              });
    }
} // namespace
#endif

bool typeKeyThroughWindowSystem (unsigned long keysym)
{
    JUCE_ASSERT_MESSAGE_THREAD

#if JUCE_LINUX
    return sendFakeInput ([keysym] (::Display* display, FakeInput& fake)
                          {
                              const auto code = juce::X11Symbols::getInstance()->xKeysymToKeycode (display, (KeySym) keysym);

                              if (code == 0)
                                  return false;

                              fake.key (display, code, True, CurrentTime);
                              fake.key (display, code, False, CurrentTime);
                              return true;
                          });
#else
    juce::ignoreUnused (keysym);
    return false;
#endif
}

bool clickThroughWindowSystem (int screenX, int screenY)
{
    JUCE_ASSERT_MESSAGE_THREAD

#if JUCE_LINUX
    // Each step is carried out before the next, so that the server knows where the pointer is when the button goes down.
    return movePointerThroughWindowSystem (screenX, screenY) && pressOrReleaseButton (true) && pressOrReleaseButton (false);
#else
    juce::ignoreUnused (screenX, screenY);
    return false;
#endif
}

bool movePointerThroughWindowSystem (int screenX, int screenY)
{
    JUCE_ASSERT_MESSAGE_THREAD

#if JUCE_LINUX
    return sendFakeInput ([screenX, screenY] (::Display* display, FakeInput& fake)
                          {
                              fake.motion (display, -1, screenX, screenY, CurrentTime);
                              return true;
                          });
#else
    juce::ignoreUnused (screenX, screenY);
    return false;
#endif
}
