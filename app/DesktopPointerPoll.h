#pragma once

/**
    The framework's desktop asks the window system where the pointer is ten times a second (a round
    trip to the window server, and two wake-ups of the message thread) for as long as any
    desktop-wide mouse listener exists, and every text field is one. It does so only to send the
    pointer's moves outside the editor's windows to those listeners as made-up moves; the editor
    has none that use them (the text fields listen for presses, which come as they are; menus get
    their moves over a blocked window sent directly). rest() stops that poll; the framework starts
    it again with each pointer event or new listener, and the main window's heartbeat rests it
    again, long before its first tick. Message thread only.
*/
namespace DesktopPointerPoll
{
    /** Stops the desktop's pointer poll if it runs. */
    void rest();

    /** Whether the desktop's pointer poll runs. */
    bool isRunning();
} // namespace DesktopPointerPoll
