#pragma once

/**
    Makes sure the X server knows the window-manager atoms before the first window is made.

    JUCE 7.0.5 reads the WM_STATE property of every new window (to learn whether it is
    minimised) without checking that the atom exists. A bare X server such as Xvfb, with no
    window manager, has no such atom until some client creates it, and outside a standalone
    app JUCE leaves Xlib's default error handler in place, which ends the process on the
    resulting BadAtom error. Creating the atoms through a connection of our own that stays open
    (so that the server does not reset and forget them) avoids that. JUCE looks its atoms up
    once, when it first connects, so the test runners call this before starting JUCE.
    Does nothing where libX11 cannot be loaded or there is no display.
*/
bool ensureWindowManagerAtoms();
