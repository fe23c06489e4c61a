/*
 * Connects the menus a derived model builds to the framework's menu bar and to the application's
 * command manager.
 */
#include "app/CorvaMenuBarModel.h"

#include "app/CorvaApplication.h"

CorvaMenuBarModel::CorvaMenuBarModel (CorvaCommandTarget* commandTargetToUse, CorvaDeviceManager* deviceManagerToUse)
    : commandTarget (commandTargetToUse),
      deviceManager (deviceManagerToUse)
{
}

CorvaMenuBarModel::~CorvaMenuBarModel()
{
    // Stops listening to the command manager while this object is still whole.
    setApplicationCommandManagerToWatch (nullptr);
}

std::unique_ptr<juce::MenuBarComponent> CorvaMenuBarModel::createMenuBar (juce::Component& parent)
{
    rebuildMenus();
    const auto bounds = getMenuBarBounds();

    auto* application = CorvaApplication::getRunning();
    setApplicationCommandManagerToWatch (application != nullptr ? &application->getCommandManager() : nullptr);

    auto menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setBounds (bounds);
    menuBar->setVisible (true);
    // The parent only displays the bar; ownership goes to the caller.
    parent.addChildComponent (*menuBar);
    return menuBar;
}

// An index out of range gives nullptr. The menu stays owned here, so the pointer ends when that
// menu is rebuilt.
const juce::PopupMenu* CorvaMenuBarModel::getBuiltMenu (int menuIndex) const noexcept
{
    return menuIndex >= 0 && menuIndex < numMenus ? menus[(size_t) menuIndex].get() : nullptr;
}
