#include "app/MainWindowPageServices.h"

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"

MainWindowPageServices::MainWindowPageServices (MainAppWindow& windowToUse, MainContentComponent& contentToUse)
    : window (windowToUse),
      content (contentToUse)
{
}

void MainWindowPageServices::showBlockInEditor (uint16_t, bool)
{
    // The block editor page takes the block once it is built; its stand-in shows nothing.
}

bool MainWindowPageServices::isAnyPopupPanelVisible() const
{
    for (auto slot : MainContentComponent::popupPanels)
        if (auto* page = content.getPage (slot); page != nullptr && page->isVisible())
            return true;

    return false;
}

uint8_t MainWindowPageServices::getPortsChangedFlag() const
{
    return (uint8_t) window.getPortsChangedFlag();
}

juce::ChangeBroadcaster& MainWindowPageServices::getWindowBroadcaster()
{
    return window;
}
