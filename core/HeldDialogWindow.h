#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Opens the window the options describe, modal to the program's other windows but without a loop
    of its own, and puts it in holder, which owns it from then on.

    The framework tells the end of the modal state from its own queue, after the window has closed
    (a button ended it, or its close button or Escape hid it): holder then lets go of the window and
    closed runs with the window's result. A window deleted before that (holder reset or replaced, or
    gone with its owner) answers nothing; so while closed runs, holder and whatever owns it are
    still there.

    Message thread only.
*/
void openHeldDialogWindow (juce::DialogWindow::LaunchOptions& options, std::unique_ptr<juce::DialogWindow>& holder,
                           std::function<void (int result)> closed = {});
