/*
 * Lets its callers reach the block editor, the pop-up panels and the main window through one small
 * object. Page requests look the page up in the content's slots on each call, while window
 * requests go straight to the window. Both are held by reference, so they must outlive this
 * object.
 */
#include "app/MainWindowPageServices.h"

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "pages/editor/EffectEditorContent.h"

MainWindowPageServices::MainWindowPageServices (MainAppWindow& windowToUse, MainContentComponent& contentToUse)
    : window (windowToUse),
      content (contentToUse)
{
}

EffectEditorContent* MainWindowPageServices::findBlockEditor() const
{
    return dynamic_cast<EffectEditorContent*> (content.getPage (MainContentComponent::blockEditor));
}

void MainWindowPageServices::showBlockInEditor (uint16_t blockId, bool refresh)
{
    if (auto* editor = findBlockEditor())
        editor->showBlock (blockId, refresh);
}

bool MainWindowPageServices::isAnyPopupPanelVisible() const
{
    for (auto slot : MainContentComponent::popupPanels)
        if (auto* page = content.getPage (slot); page != nullptr && page->isVisible())
            return true;

    return false;
}

// Tests three fixed slots rather than the whole pop-up list, so other open panels do not count
// here.
bool MainWindowPageServices::isCoveringPanelVisible() const
{
    for (auto slot : { MainContentComponent::quickBuild, MainContentComponent::switchEditor, MainContentComponent::sceneManager })
        if (auto* page = content.getPage (slot); page != nullptr && page->isVisible())
            return true;

    return false;
}

uint8_t MainWindowPageServices::getPortsChangedFlag() const
{
    return (uint8_t) window.getPortsChangedFlag();
}

// The window is itself the broadcaster; listeners must unregister before it is destroyed.
juce::ChangeBroadcaster& MainWindowPageServices::getWindowBroadcaster()
{
    return window;
}

void MainWindowPageServices::queueWindowAction (uint32_t code)
{
    window.queueWindowAction (code);
}

// Gives 0 when the slot holds no block editor.
uint16_t MainWindowPageServices::getBlockShownInEditor() const
{
    auto* editor = findBlockEditor();
    return editor != nullptr ? editor->getBlockId() : uint16_t (0);
}
