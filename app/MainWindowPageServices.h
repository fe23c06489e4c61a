#pragma once

#include "pages/MainWindowServices.h"

class EffectEditorContent;
class MainAppWindow;
class MainContentComponent;

/**
    The main window as the pages of the main content see it (MainWindowServices): its change
    messages, ports-changed flag and action queue, whether one of the main content's pop-up panels
    covers the pages, and the block editor that shows a block.

    The main content owns it for its pages; the window outlives both. Message thread only.
*/
class MainWindowPageServices : public MainWindowServices
{
public:
    MainWindowPageServices (MainAppWindow& window, MainContentComponent& content);

    void showBlockInEditor (uint16_t blockId, bool refresh) override;
    uint16_t getBlockShownInEditor() const override;
    bool isAnyPopupPanelVisible() const override;
    bool isCoveringPanelVisible() const override;
    uint8_t getPortsChangedFlag() const override;
    juce::ChangeBroadcaster& getWindowBroadcaster() override;
    void queueWindowAction (uint32_t code) override;

private:
    EffectEditorContent* findBlockEditor() const;

    MainAppWindow& window;
    MainContentComponent& content;

    JUCE_DECLARE_NON_COPYABLE (MainWindowPageServices)
};
