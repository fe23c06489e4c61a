#pragma once

namespace juce
{
    class Component;
    class Image;
} // namespace juce

/**
    Hands the window the events the window system has for it now: waits until the server has
    carried out every request sent so far (a pointer moved with juce::Desktop::setMousePosition,
    a window shown or moved) and then delivers the events those requests caused, as the message
    loop would on its next turn. A test that moves the real pointer calls it before its next
    event, so that the server's report of the move never arrives in the middle of a press.
    Message thread. Returns false where there is no window system connection.
*/
bool deliverWindowSystemEvents();

/**
    What the window system shows of a desktop window now, as the player sees it on the screen
    (after every request sent so far has been carried out), read back from the server; an invalid
    image where there is no window system connection or the component has no window. Unlike a
    component snapshot, which paints afresh, it shows what was last painted there, or left there
    by a window that has gone. Message thread.
*/
juce::Image grabWindowFromScreen (const juce::Component& window);

/**
    Presses and releases a key (an X keysym, e.g. 0xff0d for Return) through the window system's test
    extension, as the keyboard would: the server hands it to whichever window has the keyboard focus
    there, not to a window the test picks. Then delivers the events it caused. Message thread. False
    where there is no window system connection or no test extension.
*/
bool typeKeyThroughWindowSystem (unsigned long keysym);

/**
    Moves the real pointer to the screen point and presses and releases the left button there through
    the window system's test extension, as the mouse would: the server decides which window each event
    goes to. Then delivers the events it caused. Message thread. False as typeKeyThroughWindowSystem.
*/
bool clickThroughWindowSystem (int screenX, int screenY);

/** Moves the real pointer to the screen point through the window system's test extension, then delivers the events it caused. */
bool movePointerThroughWindowSystem (int screenX, int screenY);
