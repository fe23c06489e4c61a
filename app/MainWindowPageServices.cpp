#include "app/MainWindowPageServices.h"

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "pages/EffectEditorContent.h"

MainWindowPageServices::MainWindowPageServices (MainAppWindow& windowToUse, MainContentComponent& contentToUse)
    : window (windowToUse),
      content (contentToUse)
{
}

void MainWindowPageServices::showBlockInEditor (uint16_t blockId, bool refresh)
{
    if (auto* editor = dynamic_cast<EffectEditorContent*> (content.getPage (MainContentComponent::blockEditor)))
        editor->showBlock (blockId, refresh);
}

uint16_t MainWindowPageServices::getBlockShownInEditor() const
{
    if (auto* editor = dynamic_cast<EffectEditorContent*> (content.getPage (MainContentComponent::blockEditor)))
        return editor->getBlockId();

    return 0;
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
