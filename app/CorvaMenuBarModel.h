#pragma once

#include "pages/MainMenuBarModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class CorvaCommandTarget;
class CorvaDeviceManager;

/**
    The generic part of the editor's main menu-bar model: the command target and device manager it
    works with, the five top-level menus (each replaced whenever it is built) and the empty menu it
    answers for an empty menu name. A model for a unit (OstraMenuBarModel) supplies the menus.

    The control bar owns the model and the framework menu bar that shows it (createMenuBar).
    The command target and device manager are not owned and may be null. Message thread only.
*/
class CorvaMenuBarModel : public MainMenuBarModel
{
public:
    static constexpr int numMenus = 5;

    CorvaMenuBarModel (CorvaCommandTarget* commandTargetToUse, CorvaDeviceManager* deviceManagerToUse);
    ~CorvaMenuBarModel() override;

    /** Builds the five menus, in order. */
    void rebuildMenus() override = 0;

    /** Builds the menu of that index anew, replacing the previous one. */
    virtual void buildMenu (int menuIndex) = 0;

    /** Where the menu bar sits in the control bar: the skin's menu-bar rectangle; empty without an application. */
    virtual juce::Rectangle<int> getMenuBarBounds() = 0;

    /**
        Sets the model up and shows it in parent: builds the menus, watches the application's
        command manager (none without an application), and returns a new framework menu bar on this
        model, placed at getMenuBarBounds(), visible and added to parent. The caller owns the bar
        and deletes it before the model.
    */
    std::unique_ptr<juce::MenuBarComponent> createMenuBar (juce::Component& parent) override;

    /** The last menu built for the index, or nullptr. */
    const juce::PopupMenu* getBuiltMenu (int menuIndex) const noexcept;

protected:
    CorvaCommandTarget* commandTarget = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    std::array<std::unique_ptr<juce::PopupMenu>, numMenus> menus;
    juce::PopupMenu emptyMenu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaMenuBarModel)
};
