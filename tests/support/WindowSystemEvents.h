#pragma once

/**
    Hands the window the events the window system has for it now: waits until the server has
    carried out every request sent so far (a pointer moved with juce::Desktop::setMousePosition,
    a window shown or moved) and then delivers the events those requests caused, as the message
    loop would on its next turn. A test that moves the real pointer calls it before its next
    event, so that the server's report of the move never arrives in the middle of a press.
    Message thread. Returns false where there is no window system connection.
*/
bool deliverWindowSystemEvents();
