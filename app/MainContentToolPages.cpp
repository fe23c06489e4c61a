#include "app/MainContentComponent.h"

#include "app/PageStandIn.h"
#include "app/PreferencesDialog.h"
#include "core/BlockIdFunctions.h"
#include "core/GlobalConfiguration.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/performance/PerformCtrlsPanel.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/tools/QuickBuildPanel.h"
#include "pages/performance/SceneManagerPanel.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/tools/TunerContent.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/blocks/MoxBlockComponent.h"

#include <algorithm>
#include <vector>

// The tool pages that the Tools menu, the control bar and the key shortcuts open and close: the
// shared "open" and "return" sequences and what each page prepares before it shows.

namespace
{
    using ToolPage = CommandPageActions::ToolPage;
    using Slot = MainContentComponent::PageSlot;

    Slot slotOf (ToolPage page) noexcept
    {
        switch (page)
        {
            case ToolPage::performControls: return Slot::performControls;
            case ToolPage::pxEditor: return Slot::switchEditor;
            case ToolPage::pxPerPreset: return Slot::perPresetSwitchEditor;
            case ToolPage::quickBuild: return Slot::quickBuild;
            case ToolPage::sceneManager: return Slot::sceneManager;
            case ToolPage::setlists: return Slot::setlistDialog;
            case ToolPage::tuner: return Slot::tuner;
            case ToolPage::leveling: return Slot::levelingWindow;
        }

        return Slot::numPageSlots;
    }

    /** The pages the grid leaves its cable and cell modes for when they open. */
    bool resetsGridOnOpen (ToolPage page) noexcept
    {
        return page == ToolPage::pxEditor || page == ToolPage::pxPerPreset;
    }

    /** The instance of a block within its effect type: its id minus the first id of the type. */
    uint32_t instanceOf (uint32_t blockId) noexcept
    {
        const auto type = effectTypeOfBlockId (blockId);

        if (type < 1 || type > 58)
            return 0;

        auto first = blockId;

        while (first > 0 && effectTypeOfBlockId (first - 1) == type)
            --first;

        return blockId - first;
    }

    /**
        The blocks from 37 to 205 that the unit of this model offers, sorted by their short names; the
        input and output blocks (37 to 45) by id, ahead of the rest.
    */
    std::vector<uint16_t> offeredBlocksInListOrder (uint8_t model)
    {
        struct Entry
        {
            uint16_t blockId;
            juce::String name;
        };

        std::vector<Entry> entries;

        for (uint32_t blockId = 37; blockId <= 205; ++blockId)
        {
            if (! isBlockIdAvailable (blockId, model))
                continue;

            juce::String name;
            getBlockIdShortName (blockId, name);
            entries.push_back ({ (uint16_t) blockId, name });
        }

        std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
        {
            const bool aInOut = a.blockId <= 45, bInOut = b.blockId <= 45;

            if (aInOut || bInOut)
                return aInOut && bInOut ? a.blockId < b.blockId : aInOut;

            return a.name.compareNatural (b.name) < 0;
        });

        std::vector<uint16_t> ids;

        for (const auto& entry : entries)
            ids.push_back (entry.blockId);

        return ids;
    }

    /** Lays the block list over the panel's tiles, row by row, one block a tile until the list runs out. */
    void fillQuickBuildTiles (QuickBuildPanel& panel, const std::vector<uint16_t>& blockIds)
    {
        size_t next = 0;

        for (int row = 0; row < QuickBuildPanel::numRows && next < blockIds.size(); ++row)
            for (int column = 0; column < QuickBuildPanel::numColumns && next < blockIds.size(); ++column)
            {
                auto* tile = panel.getTile (row, column);

                if (tile == nullptr)
                    continue;

                const auto blockId = blockIds[next++];
                BlockStateRecord state;
                state.setBlockId (blockId);
                state.setInstanceIndex (instanceOf (blockId));
                state.setGlobalBlockNumber (0xFFFFFFFFu);
                tile->setBlockId (blockId);
                tile->setBlockState (state);
                tile->updateGlobalBlockLabel();
            }
    }
} // namespace

//==============================================================================
bool MainContentComponent::isToolPageBuilt (CommandPageActions::ToolPage page) const
{
    auto* component = getPage (slotOf (page));
    return component != nullptr && dynamic_cast<PageStandIn*> (component) == nullptr && dynamic_cast<WindowStandIn*> (component) == nullptr;
}

bool MainContentComponent::isToolPageShown (CommandPageActions::ToolPage page) const
{
    auto* component = getPage (slotOf (page));
    return component != nullptr && component->isVisible();
}

void MainContentComponent::openToolPage (CommandPageActions::ToolPage page)
{
    auto* component = getPage (slotOf (page));

    if (component == nullptr)
        return;

    // The tuner closes the other floating pages itself; the levelling window is a window of its own.
    if (auto* tunerPage = dynamic_cast<TunerContent*> (component))
        return tunerPage->open();

    if (auto* leveling = dynamic_cast<PresetLevelingWindow*> (component))
        return leveling->open();

    hidePopups (false, false);
    closeDialogs (true);

    if (resetsGridOnOpen (page))
        if (auto* grid = dynamic_cast<GridUnitContent*> (getPage (Slot::blockGrid)))
            grid->resetGrid();

    if (page == ToolPage::quickBuild)
    {
        if (auto* panel = dynamic_cast<QuickBuildPanel*> (component); panel != nullptr && deviceManager != nullptr)
            fillQuickBuildTiles (*panel, offeredBlocksInListOrder (deviceManager->getModelByte()));
    }
    else if (page == ToolPage::performControls)
    {
        if (auto* panel = dynamic_cast<PerformCtrlsPanel*> (component))
            panel->prepareToShow();
    }
    else if (page == ToolPage::pxPerPreset)
    {
        // The category choices follow the connected unit's definitions.
        if (auto* editor = dynamic_cast<PPSwitchEditor*> (component))
            editor->prepareToShow();
    }
    else if (page == ToolPage::sceneManager)
    {
        if (auto* panel = dynamic_cast<SceneManagerPanel*> (component))
            panel->prepareToShow();

        // The scene manager covers the block editor's place: the global blocks' pages make way.
        if (auto* editor = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)))
            if (const auto shown = editor->getBlockId(); shown == 1 || shown == 2 || shown == 201)
                editor->showBlock (0, false);
    }
    else if (page == ToolPage::setlists)
    {
        if (auto* dialog = dynamic_cast<SongSetListDlg*> (component); dialog != nullptr && deviceManager != nullptr)
            dialog->prepareToOpen (deviceManager->getDeviceInformation());
    }

    component->setVisible (true);
    component->setWantsKeyboardFocus (true);

    if (component->isShowing())
        component->grabKeyboardFocus();
}

void MainContentComponent::closeToolPage (CommandPageActions::ToolPage page)
{
    if (auto* tunerPage = dynamic_cast<TunerContent*> (getPage (slotOf (page))))
        return tunerPage->close();

    if (auto* leveling = dynamic_cast<PresetLevelingWindow*> (getPage (slotOf (page))))
        return leveling->closeButtonPressed();

    if (auto* setlists = dynamic_cast<SongSetListDlg*> (getPage (slotOf (page))))
        setlists->close();

    if (auto* component = getPage (slotOf (page)))
    {
        component->setWantsKeyboardFocus (false);
        component->setVisible (false);

        if (page == ToolPage::sceneManager || page == ToolPage::pxPerPreset)
            if (auto* comm = dynamic_cast<MoxComponentComm*> (component))
                comm->cancelPending();
    }

    auto* grid = dynamic_cast<GridUnitContent*> (getPage (Slot::blockGrid));

    if (grid == nullptr)
        return;

    int row = -1, column = -1;
    const bool selected = grid->getSelectedPosition (row, column);
    grid->resetGrid();

    if (selected && row >= 0 && row < GridUnitContent::numRows && column >= 0 && column < GridUnitContent::numColumns)
        grid->selectCellAt (row, column, false);
}

void MainContentComponent::selectEffect (uint16_t blockId)
{
    auto* grid = dynamic_cast<GridUnitContent*> (getPage (Slot::blockGrid));

    if (blockId == 1 || blockId == 2)
    {
        closeDialogs (false);

        if (grid != nullptr)
            grid->resetGrid();

        if (auto* editor = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)); editor != nullptr && editor->getBlockId() != blockId)
            editor->showBlock (blockId, false);

        return;
    }

    if (grid != nullptr)
        grid->selectCellWithBlockId (blockId, false);
}

void MainContentComponent::showPreferences()
{
    auto* dialog = dynamic_cast<PreferencesDialog*> (getPage (Slot::preferences));

    if (dialog == nullptr)
        return;

    hidePopups (false, false);
    dialog->open();
}

void MainContentComponent::showDeviceChooser()
{
    auto* chooser = dynamic_cast<DeviceEnumerator*> (getPage (Slot::deviceChooser));

    if (chooser == nullptr)
        return;

    const auto* configuration = settings;
    chooser->startChoosing (configuration != nullptr ? configuration->midiIn : juce::String(),
                            configuration != nullptr ? configuration->midiOut : juce::String());
}

//==============================================================================
// The pop-up panels in front of the pages: the menu bar above them, their keys and Escape.

void MainContentComponent::keepMenuBarOnTop()
{
    // The menu bar lives in the control bar's top row, and the pop-up panels cover the whole design,
    // the control bar included (the setlists page hid the menus so). Lifted out of the bar to lie
    // above every page, at the same place and scale, the menus stay in reach whatever is open.
    auto* bar = dynamic_cast<OstraControlUnitContent*> (getPage (Slot::controlBar));
    auto* menu = bar != nullptr ? bar->getMenuBar() : nullptr;

    if (menu == nullptr)
        return;

    if (menu->getParentComponent() != this)
    {
        menuBarDesignBounds = menu->getBounds();
        addChildComponent (menu);
        menu->setAlwaysOnTop (true);
    }

    menu->setBounds (menuBarDesignBounds + bar->getPosition());
    menu->setTransform (bar->getTransform());
    menu->setVisible (bar->isVisible());
}

juce::Component* MainContentComponent::findFrontPopupPanel() const
{
    juce::Component* front = nullptr;
    int frontIndex = -1;

    for (auto slot : popupPanels)
    {
        auto* page = getPage (slot);

        if (page == nullptr || ! page->isVisible() || page->getParentComponent() != this)
            continue;

        if (const auto index = getIndexOfChildComponent (page); index > frontIndex)
        {
            front = page;
            frontIndex = index;
        }
    }

    return front;
}

bool MainContentComponent::passEscapeToFrontPanel()
{
    auto* front = findFrontPopupPanel();
    return front != nullptr && front->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    return key == juce::KeyPress::escapeKey && passEscapeToFrontPanel();
}

void MainContentComponent::globalFocusChanged (juce::Component* focusedComponent)
{
    // A panel opened from a menu takes the focus while the menu's own window holds the window
    // system's; when the main window gets it back, the framework hands it to what held it before
    // the menu opened (a grid cell, under the panel), and the panel never saw its keys, Escape
    // among them. Focus that lands in the content outside the panel in front, or on the main
    // window itself (where it goes when nothing held it before), goes to the panel.
    if (focusedComponent == nullptr || ! (isParentOf (focusedComponent) || focusedComponent == getTopLevelComponent()))
        return;

    // The pause covers every page and takes the keys itself, the space bar among them.
    auto* overlay = getPage (Slot::pausedOverlay);
    auto* front = overlay != nullptr && overlay->isVisible() && overlay->getWantsKeyboardFocus() ? overlay : findFrontPopupPanel();

    if (front == nullptr || front == focusedComponent || front->isParentOf (focusedComponent) || ! front->isShowing() || ! front->isEnabled())
        return;

    for (auto* above : { bubble.get(), static_cast<juce::Component*> (progressBar.get()) })
        if (above != nullptr && (above == focusedComponent || above->isParentOf (focusedComponent)))
            return;

    if (auto* bar = dynamic_cast<OstraControlUnitContent*> (getPage (Slot::controlBar)))
        if (auto* menu = bar->getMenuBar(); menu != nullptr && (menu == focusedComponent || menu->isParentOf (focusedComponent)))
            return;

    // A panel that takes no keys itself gives them to its first control that does (the bundle
    // export's Cancel); one with none is left alone, so that the focus never goes round in a loop.
    auto* target = front->getWantsKeyboardFocus() ? front : juce::KeyboardFocusTraverser().getDefaultComponent (front);

    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
}
