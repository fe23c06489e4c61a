/*
 * Hands the application's managers and the block selected on the grid page to a BlockMenuBuilder
 * and forwards each menu request to it; the builder is made afresh per call, so the selection is
 * read anew each time.
 */
#include "app/VarnEditApplication.h"

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "device/OstraDeviceManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/grid/GridUnitContent.h"
#include "skin/OstraImageDepot.h"

BlockMenuBuilder VarnEditApplication::makeBlockMenuBuilder() const
{
    BlockMenuBuilder::Sources sources;
    sources.deviceManager = deviceManager;
    sources.imageDepot = imageDepot;
    sources.libraryManager = blockLibraryManager;
    // This method is const, which makes the member const here too; the cast gives the builder the
    // plain pointer it takes.
    sources.commandManager = const_cast<juce::ApplicationCommandManager*> (&commandManager);

    // Without a window, content or a grid page of this type, selectedBlockId keeps the value
    // Sources gave it.
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getMainContent())
            if (auto* grid = dynamic_cast<GridUnitContent*> (content->getPage (MainContentComponent::blockGrid)))
                sources.selectedBlockId = grid->getSelectedBlockId();

    return BlockMenuBuilder (sources);
}

std::unique_ptr<juce::PopupMenu> VarnEditApplication::buildBlockMenu (std::unique_ptr<juce::PopupMenu> menu) const
{
    return makeBlockMenuBuilder().buildBlockMenu (std::move (menu));
}

std::unique_ptr<juce::PopupMenu> VarnEditApplication::buildBlockLibraryMenu() const
{
    return makeBlockMenuBuilder().buildBlockLibraryMenu();
}

void VarnEditApplication::addBlockMenuItems (juce::PopupMenu* menu, int blockId, bool enabled, juce::Image& icon) const
{
    makeBlockMenuBuilder().addBlockMenuItems (menu, blockId, enabled, icon);
}
