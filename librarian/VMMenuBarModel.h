#pragma once

#include "skin/MenuBarSkin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The manager window's menu bar: one menu, "Browser" followed by the symbol font's small
    triangle, built from the preset browser's command table (list kinds 0 and 3) or the cab
    browser's (1 and 2). Its items are commands of the application's command manager, which
    performs them; menuItemSelected has nothing left to do.

    A member of the manager window. Message thread only.
*/
class VMMenuBarModel : public juce::MenuBarModel,
                       public VMMenuBarSkinUser
{
public:
    VMMenuBarModel() = default;
    ~VMMenuBarModel() override;

    /** The list the window shows: 0 presets, 1 factory cabs, 2 user cabs, 3 profiles. */
    int listKind = 0;

    /** The application's command manager, whose commands the menu holds (plain items without one). */
    juce::ApplicationCommandManager* commandManager = nullptr;

    /** Builds the menu of index 0 anew for the list kind; any other index, or an unknown kind, builds nothing. */
    void rebuildMenu (int menuIndex);

    /** The last menu built, or nullptr. */
    const juce::PopupMenu* getBuiltMenu() const noexcept { return builtMenu.get(); }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

private:
    std::unique_ptr<juce::PopupMenu> builtMenu;
    juce::PopupMenu emptyMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMMenuBarModel)
};
