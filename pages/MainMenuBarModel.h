#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The main menu bar's model as the control bar sees it: the control bar owns the model and the
    framework menu bar that shows it; each menu is built from the current state as it opens. The
    application's menu bar model implements it; the control bar is handed a way to make one.

    Message thread only.
*/
class MainMenuBarModel : public juce::MenuBarModel
{
public:
    /** Builds every menu again from the current state. */
    virtual void rebuildMenus() = 0;

    /** A new framework menu bar on this model, placed and visible, added to parent; the caller owns it. */
    virtual std::unique_ptr<juce::MenuBarComponent> createMenuBar (juce::Component& parent) = 0;
};
