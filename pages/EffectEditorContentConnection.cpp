// The block editor page's side of the connection: what it forgets when the unit goes.

#include "pages/EffectEditorContent.h"

void EffectEditorContent::setConnected (bool isConnected)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if ((connected != 0) == isConnected)
        return;

    connected = isConnected ? 1 : 0;

    if (! isConnected)
    {
        blockListValid = 0;
        blockId = 0;
        refreshedBlockId = noParam;
        effectType = 0;
        tabRefreshParamId = noParam;
        typeParamId = noParam;
        refreshedChannel = -1;
        layout = nullptr;
        selectedVariant = nullptr;
        selectedPage = nullptr;
        builtPage = nullptr;

        setControlsEnabled (false);
        clearPageControls();
        hideChannelButtons();
        updateChannelButtons();
        updatePresetSceneLabels();

        // With no block shown, neither its name nor its page tabs stay on the page.
        updateBlockHeader();
        hidePageTabs();
    }

    fillBlockTypeList (false);
    repaint();
}
