/*
 * Builds the main content's pages, dialogs and two separate windows in one fixed order and hands
 * each the services and callbacks it needs. createPages drives the run: the bubble, the home
 * pages, the slots of the laterSteps table, the progress bar, the windows and last the listener
 * wiring. The order matters because later pages put plain pointers to themselves into the block
 * editor's shared objects through shareWithEditor, which needs the editor in its slot already.
 * Links the other way, to pages built later, are callbacks that look the slot up with getPage when
 * they run. The slots own the pages, so the pointers passed around carry no ownership.
 */
#include "app/MainContentComponent.h"

#include "app/ContainerPageServices.h"
#include "app/VarnEditApplication.h"
#include "core/BlockIdFunctions.h"
#include "pages/library/BlockLibraryManager.h"
#include "app/CorvaCommandTarget.h"
#include "app/OstraMenuBarModel.h"
#include "app/MainAppWindow.h"
#include "app/MainWindowPageServices.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/PageStandIn.h"
#include "app/PausedCommContent.h"
#include "app/PreferencesDialog.h"
#include "widgets/devicechooser/CorvaDeviceEnumerator.h"
#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleImport.h"
#include "device/OstraDeviceManager.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/PickerWindow.h"
#include "librarian/VarnManageDialog.h"
#include "online/VarnChangeWindow.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "pages/footcontroller/OstraPxSwitchEditor.h"
#include "pages/performance/PerformCtrlsPanel.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "pages/footcontroller/PxHostedDialog.h"
#include "pages/footcontroller/PxLayoutLinksDlg.h"
#include "pages/tools/QuickBuildPanel.h"
#include "pages/performance/SceneManagerPanel.h"
#include "pages/editor/SequencerDialog.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/tools/TunerContent.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/readouts/MoxBubbleMessage.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    /** A page or dialog that is still held by a stand-in: its class name, slot, starting visibility and design bounds. */
    struct StandInStep
    {
        const char* className;
        Slot slot;
        juce::Rectangle<int> designBounds;
    };

    // The constants of this namespace are initialised in the order they are written, and
    // laterSteps copies these two rectangles, so both must stay above the table.
    const juce::Rectangle<int> wholeDesign{ 0, 0, MainContentComponent::designWidth, MainContentComponent::designHeight };
    // Full design width, from y = 147 down to the bottom edge: 147 + 785 = 932, which is
    // designHeight. A change to the design height has to be carried over here by hand.
    const juce::Rectangle<int> switchEditorArea{ 0, 147, 1280, 785 };

    /** Steps 7 to 27 of the creation order, each a hidden page. */
    const StandInStep laterSteps[] = {
        { "OstraPxSwitchEditor", Slot::switchEditor, switchEditorArea },
        { "PPSwitchEditor", Slot::perPresetSwitchEditor, switchEditorArea },
        { "PerformCtrlsPanel", Slot::performControls, PerformCtrlsPanel::getDesignArea() },
        { "AmpInfoPopup", Slot::ampInfoPopup, { 340, 147, 600, 220 } },
        { "PreferencesDialog", Slot::preferences, wholeDesign },
        { "TunerContent", Slot::tuner, wholeDesign },
        { "OstraVarnManageDialog", Slot::managerDialog, wholeDesign },
        { "BrowserChooserDlg", Slot::folderBrowser, wholeDesign },
        { "PausedCommContent", Slot::pausedOverlay, wholeDesign },
        { "SequencerDialog", Slot::sequencer, wholeDesign },
        { "BlockLibrarySaveDlg", Slot::blockLibrarySaveDialog, wholeDesign },
        { "CorvaDeviceEnumerator", Slot::deviceChooser, wholeDesign },
        { "PxDevicesDlg", Slot::footDevicesDialog, wholeDesign },
        { "PxConfigDlg", Slot::footConfigDialog, wholeDesign },
        { "PxCsMidiDlg", Slot::switchMidiDialog, wholeDesign },
        { "PxLayoutLinksDlg", Slot::layoutLinksDialog, wholeDesign },
        { "PresetCabBundleExport", Slot::bundleExportDialog, wholeDesign },
        { "PresetCabBundleImport", Slot::bundleImportDialog, wholeDesign },
        { "SongSetListDlg", Slot::setlistDialog, wholeDesign },
        { "ModifierDialog", Slot::modifierDialog, wholeDesign },
        { "PickerWindow", Slot::picker, wholeDesign },
    };

    /** What the grid's tiles ask of the block library, the command manager and the application's block menus. */
    MoxBlockComponent::TileServices makeTileServices (const PageServices& services)
    {
        // Each callback is set only when the object behind it exists, so the grid has to expect
        // empty ones.
        MoxBlockComponent::TileServices tiles;
        tiles.commandManager = services.commandManager;

        // The callback keeps a plain pointer to the library, which must therefore outlive the
        // grid's tiles.
        if (auto* library = services.blockLibrary)
            tiles.readBlockFile = [library] (const juce::File& file, bool& controllersEntry, juce::String& error) -> uint32_t
            {
                // The result code stays inside this callback; the tile learns the outcome from the
                // entry id and the error text.
                int code = 0;
                const auto entryId = library->readBlockFile (file, code, error);

                // An id of 0 means there is no entry to look up. In that case, and when the id
                // finds no record, controllersEntry keeps the value the caller put in it;
                // otherwise it tells whether the entry has the effect type of block 2.
                if (entryId != 0)
                    if (const auto* record = library->getBlockByEntryId (entryId))
                        controllersEntry = record->effectType == effectTypeOfBlockId (2);

                return entryId;
            };

        // The cast gives nullptr both when no application is running and when the running one is
        // of another class; the two menu builders then stay empty.
        if (auto* application = dynamic_cast<VarnEditApplication*> (CorvaApplication::getRunning()))
        {
            tiles.buildLibraryMenu = [application] { return application->buildBlockLibraryMenu(); };
            tiles.buildBlockTypeMenu = [application] { return application->buildBlockMenu(); };
        }

        return tiles;
    }

    /** Changes the block editor's shared objects (the picker, the dialogs it opens), when there is an editor. */
    void shareWithEditor (juce::Component* page, const std::function<void (EffectEditorContent::SharedObjects&)>& change)
    {
        // The cast also fails for an empty slot, and then the change function is not called at
        // all, so callers need no test of their own.
        if (auto* editorPage = dynamic_cast<EffectEditorContent*> (page))
        {
            // The change works on a copy that starts from what the editor holds now. A caller can
            // thus set its one or two members without clearing those that earlier pages have set;
            // nothing reaches the editor until setSharedObjects.
            auto shared = editorPage->getSharedObjects();
            change (shared);
            editorPage->setSharedObjects (shared);
        }
    }
} // namespace

//==============================================================================
void MainContentComponent::createPages()
{
    // This local ends with createPages, while many callbacks made further down run much later.
    // They therefore capture this or copies of single pointers out of it, and must not capture the
    // services reference they are built from.
    const auto services = pageServicesOf (OstraSingletonContainer::getRunning());

    // Step 1: the message bubble, shown and placed when there is something to say.
    auto messageBubble = std::make_unique<MoxBubbleMessage>();
    // Half of the design width (1280 / 2). It is set here because the bubble member holds the
    // object as a plain juce::Component, through which this field can't be reached without a cast.
    messageBubble->maxTextWidth = 640.0f;
    bubble = std::move (messageBubble);
    addChildComponent (*bubble);
    creationOrder.add ("MoxBubbleMessage");

    // What the pages ask of the main window.
    if (mainWindow != nullptr)
        pageServices = std::make_unique<MainWindowPageServices> (*mainWindow, *this);

    // Comes after pageServices is made, since the home pages are given its pointer (nullptr
    // without a main window), and before the loop, whose pages look for the block editor in its
    // slot.
    createHomePages (services);

    // Steps 7 to 27: the other pages and dialogs.
    for (const auto& step : laterSteps)
    {
        // The result may be empty. addPage then stores nullptr, and the test that follows finds
        // the slot still free.
        addPage (step.slot, createLaterPage (step.slot, services), false);

        if (getPage (step.slot) == nullptr)
            addPage (step.slot, std::make_unique<PageStandIn> (step.className, step.designBounds), false);

        creationOrder.add (step.className);
    }

    // Step 28: the progress bar, which the device manager shows during long operations.
    progressBar = std::make_unique<KELProgressBar>();
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xFF909090));
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xFF1A1A1A));
    // With the default bounds the bar is centred: x = 160 and a width of 960 leave 1280 - 1120 =
    // 160 on the right, and it ends at y = 928, 4 above the bottom of the design.
    progressBar->setBounds (progressBarDesignBounds);
    addChildComponent (*progressBar);
    creationOrder.add ("KELProgressBar");

    // The device manager gets a plain pointer while progressBar keeps the ownership, so the
    // manager must let go of it before the bar is deleted.
    if (deviceManager != nullptr)
        deviceManager->setProgressBar (progressBar.get());

    // Every child added goes in front of the earlier ones, so this has to follow the last
    // addChildComponent of the run. A child added after it would lie over the menu bar.
    keepMenuBarOnTop();

    // Steps 29 and 30: the two windows of their own.
    pages[Slot::exchangeWindow] = createExchangeWindow (services);
    creationOrder.add ("VarnChangeWindow");
    LevelingPanel::Services levelingServices;
    levelingServices.comm = services.comm();
    levelingServices.skinManager = services.skinManager;
    levelingServices.layoutManager = services.layoutManager;
    levelingServices.controlManager = services.controlManager;
    levelingServices.commandTarget = services.commandTarget;
    levelingServices.commandManager = services.commandManager;
    levelingServices.placeAround = this;
    // Stored straight into its slot, like the exchange window before it. addPage would make the
    // window a child of this component, and it would then no longer stand on the desktop by
    // itself.
    pages[Slot::levelingWindow] = std::make_unique<PresetLevelingWindow> (levelingServices);
    creationOrder.add ("PresetLevelingWindow");

    // Step 31.
    wireListeners();
    creationOrder.add ("wiring");
}

// Fills steps 2 to 6. The control bar, the block editor and the grid start visible, the
// quick-build panel and the scene manager hidden. Since both hidden panels are added after the
// block editor, they lie in front of it once they are shown.
void MainContentComponent::createHomePages (const PageServices& services)
{
    // Step 2: the control bar, with the main menu bar.
    auto barServices = ControlUnitContent::Services::from (services);
    // Copied into a local so that the callbacks capture the pointer itself and not this. It may be
    // nullptr, which the menu bar model is then given as it is.
    auto* target = commandTarget;
    barServices.createMenuBarModel = [target, manager = deviceManager]
    { return std::unique_ptr<MainMenuBarModel> (std::make_unique<OstraMenuBarModel> (target, manager)); };

    // Without a command target openFile stays unset, so the lambda can use target without a test.
    if (target != nullptr)
        barServices.openFile = [target] (const juce::File& file) { target->openFile (file, true); };

    addPage (Slot::controlBar, std::make_unique<OstraControlUnitContent> (pageServices.get(), barServices), true);
    creationOrder.add ("OstraControlUnitContent");

    // Step 3: the block editor.
    auto editor = std::make_unique<OstraEffectEditorContent> (EffectEditorContent::Services::from (services, pageServices.get()));
    // The editor is built and its header and type list are filled before addPage makes it visible,
    // so that it is not shown half filled.
    editor->buildFromSkin();
    editor->updateBlockHeader();
    editor->fillBlockTypeList (false);
    addPage (Slot::blockEditor, std::move (editor), true);
    creationOrder.add ("OstraEffectEditorContent");

    // Step 4: the block grid, which places itself.
    GridUnitContent::Services gridServices;
    gridServices.engine = services.engine;
    gridServices.skinManager = services.skinManager;
    gridServices.imageDepot = services.imageDepot;
    gridServices.commandTarget = services.commandTarget;
    gridServices.deviceManager = services.deviceManager;
    gridServices.tileServices = makeTileServices (services);
    addPage (Slot::blockGrid, std::make_unique<GridUnitContent> (pageServices.get(), gridServices), true);
    creationOrder.add ("GridUnitContent");

    // Steps 5 and 6: the quick-build panel and the scene manager, over the block editor's area.
    addPage (Slot::quickBuild, std::make_unique<QuickBuildPanel> (pageServices.get(), services), false);
    creationOrder.add ("QuickBuildPanel");
    addPage (Slot::sceneManager, std::make_unique<SceneManagerPanel> (pageServices.get(), services), false);
    creationOrder.add ("SceneManagerPanel");
}

namespace
{
    /**
        The dialogs that need nothing of the main content but their services (and the picker, which
        comes later in the creation order: the bundle import dialog asks for it when a bundle is set);
        nullptr for any other slot.
    */
    std::unique_ptr<juce::Component> makeServiceDialog (Slot slot, const PageServices& services, GlobalConfiguration* settings,
                                                        std::function<NumberedPicker*()> picker)
    {
        switch (slot)
        {
            case Slot::deviceChooser:
                return std::make_unique<CorvaDeviceEnumerator> (services.skinManager);
            case Slot::folderBrowser:
                return std::make_unique<BrowserChooserDlg> (services.stringStore, settings, services.skinManager);
            case Slot::ampInfoPopup:
            {
                AmpInfoPopup::Services popupServices;
                popupServices.comm = services.comm();
                popupServices.skinManager = services.skinManager;
                return std::make_unique<AmpInfoPopup> (popupServices);
            }
            case Slot::bundleExportDialog:
                return std::make_unique<PresetCabBundleExport> (services.skinManager, services.configuration, services.imageDepot);
            case Slot::bundleImportDialog:
            {
                PresetCabBundleImport::Services importServices;
                importServices.skin = services.skinManager;
                importServices.deviceManager = services.deviceManager;
                importServices.settings = services.configuration;
                importServices.controlManager = services.controlManager;
                importServices.picker = std::move (picker);
                return std::make_unique<PresetCabBundleImport> (importServices);
            }
            // An empty result is no failure here: it sends createLaterPage on to its own switch.
            default:
                return nullptr;
        }
    }
} // namespace

// Makes the page for one slot in two tries, first makeServiceDialog and then the switch below. The
// new page is not in its slot yet while this runs, so only pages of earlier steps can be fetched
// directly. Pointers taken from a unique_ptr before it is returned stay good, because the move
// into the slot changes the owner and not the object.
std::unique_ptr<juce::Component> MainContentComponent::createLaterPage (PageSlot slot, const PageServices& services)
{
    // The callback gives nullptr while the picker's slot is empty or holds something that is no
    // NumberedPicker, so its user has to test the result.
    if (auto dialog = makeServiceDialog (slot, services, settings, [this] { return dynamic_cast<NumberedPicker*> (getPage (Slot::picker)); }))
        return dialog;

    switch (slot)
    {
        case Slot::performControls:
        {
            // The block editor's controls are dragged onto its slots.
            auto perform = std::make_unique<PerformCtrlsPanel> (services);
            // This panel is step 9 and the save dialog step 17, so a lookup made now would find an
            // empty slot; the function looks each time it is called.
            perform->findSaveDialog = [this] { return dynamic_cast<BlockLibrarySaveDlg*> (getPage (Slot::blockLibrarySaveDialog)); };
            shareWithEditor (getPage (Slot::blockEditor), [panel = perform.get()] (EffectEditorContent::SharedObjects& shared) { shared.performPanel = panel; });
            return perform;
        }
        case Slot::managerDialog:
        {
            // The folder-scan dialog closes with the manager; notices go to the main content's bubble.
            auto manager = std::make_unique<OstraVarnManageDialog> (services);
            VarnManageDialog::HostActions actions;
            // The manager is step 13 and the folder browser step 14, which is why the chooser is
            // looked up at closing time. When it is hidden already, nothing is done and its
            // results are kept.
            actions.closeFolderBrowser = [this]
            {
                if (auto* chooser = dynamic_cast<BrowserChooserDlg*> (getPage (Slot::folderBrowser)); chooser != nullptr && chooser->isVisible())
                {
                    chooser->resetResults();
                    chooser->setVisible (false);
                    chooser->setWantsKeyboardFocus (false);
                }
            };
            // A negative duration stands for the bubble's own display time, bubbleDisplayTimeMs.
            actions.showBubble = [this] (const juce::String& text) { showBubbleMessage (text, -1); };
            actions.storeInBlockLibrary = [library = services.blockLibrary] (juce::OwnedArray<BlockRecord>& records)
            {
                // Unlike the tile callbacks, this one is set even without a block library; the
                // records are then left untouched.
                if (library != nullptr)
                    library->addBlocksAndWrite (records);
            };
            manager->setHostActions (std::move (actions));
            return manager;
        }
        case Slot::preferences:
        {
            // The block editor hears the General page's control changes through the dialog.
            auto dialog = std::make_unique<PreferencesDialog> (services);
            shareWithEditor (getPage (Slot::blockEditor), [shown = dialog.get()] (EffectEditorContent::SharedObjects& shared)
            {
                shared.preferences = shown;
                // A function and not a value, so that the editor reads the change that is pending
                // when it asks, not the one from the time of building.
                shared.readPreferencesChange = [shown] { return shown->getPendingControlChange(); };
            });
            return dialog;
        }
        case Slot::tuner:
        {
            TunerContent::Services tunerServices;
            tunerServices.comm = services.comm();
            tunerServices.skinManager = services.skinManager;
            tunerServices.layoutManager = services.layoutManager;
            tunerServices.controlManager = services.controlManager;
            // With both flags true the preferences and the device chooser close as well.
            // hidePopups has the tuner itself on its list, so a tuner that is already visible when
            // it calls this is closed too.
            tunerServices.hideFloatingPages = [this] { hidePopups (true, true); };
            return std::make_unique<TunerContent> (tunerServices);
        }
        case Slot::perPresetSwitchEditor:
        {
            // The picker comes later in the creation order: the page asks for it when it needs it.
            PPSwitchEditor::Services editorServices;
            editorServices.comm = services.comm();
            editorServices.skinManager = services.skinManager;
            editorServices.controlManager = services.controlManager;
            editorServices.picker = [this] { return dynamic_cast<NumberedPicker*> (getPage (Slot::picker)); };

            // "Edit Links" opens the layout links dialog, built later in the order, on the per-preset switch.
            editorServices.showLayoutLinks = [this, dm = services.deviceManager] (int layout, int switchIndex)
            {
                // Both pointers are tested when the link is used, and the model byte is read then
                // too, so the dialog opens for the model the device manager holds at that moment.
                // If either is missing, nothing happens.
                if (auto* links = dynamic_cast<PxLayoutLinksDlg*> (getPage (Slot::layoutLinksDialog)); links != nullptr && dm != nullptr)
                    links->showForSwitch (dm->getModelByte(), layout, switchIndex);
            };
            return std::make_unique<PPSwitchEditor> (editorServices);
        }
        case Slot::footDevicesDialog:
        case Slot::footConfigDialog:
        {
            // Filled by position, so the values must follow the member order of
            // PxHostedDialog::Services; the last member is deliberately nullptr. Both
            // foot-controller dialogs take the same set, hence the shared case.
            PxHostedDialog::Services dialogServices { services.comm(), services.skinManager, services.layoutManager, services.controlManager, nullptr };

            if (slot == Slot::footDevicesDialog)
                return std::make_unique<PxDevicesDlg> (dialogServices);

            return std::make_unique<PxConfigDlg> (dialogServices);
        }
        case Slot::pausedOverlay:
        {
            auto overlay = std::make_unique<PausedCommContent> (services.skinManager, services.stringStore);
            overlay->setCommandManager (services.commandManager);
            return overlay;
        }
        case Slot::sequencer:
        {
            // The block editor's "Sequencer" page of the Controllers block opens it with the page's controls.
            auto sequencerDialog = std::make_unique<SequencerDialog> (services);
            shareWithEditor (getPage (Slot::blockEditor), [dialog = sequencerDialog.get()] (EffectEditorContent::SharedObjects& shared)
                             { shared.sequencerDialog = dialog; });
            return sequencerDialog;
        }
        case Slot::blockLibrarySaveDialog:
            return std::make_unique<BlockLibrarySaveDlg> (services.skinManager, services.blockLibrary);
        case Slot::picker:
            return createSharedPicker (services);
        case Slot::setlistDialog:
            return createSetlistDialog (services);
        case Slot::switchEditor:
            return createLayoutEditor (services);
        case Slot::layoutLinksDialog:
            return std::make_unique<PxLayoutLinksDlg> (services.comm(), services.skinManager);
        case Slot::switchMidiDialog:
        {
            // The block editor leaves its page keys alone while this dialog is up.
            auto switchMidi = std::make_unique<PxCsMidiDlg> (PxCsMidiDlg::Services { services.comm(), services.skinManager, services.controlManager });
            shareWithEditor (getPage (Slot::blockEditor), [dialog = switchMidi.get()] (EffectEditorContent::SharedObjects& shared) { shared.switchMidiDialog = dialog; });
            return switchMidi;
        }
        case Slot::modifierDialog:
        {
            // The block editor's parameter menu opens it and hears when it opens and closes.
            ModifierDialog::Services modifierServices;
            modifierServices.comm = services.comm();
            modifierServices.skinManager = services.skinManager;
            modifierServices.controlManager = services.controlManager;
            modifierServices.effectLayoutManager = services.layoutManager;
            auto modifier = std::make_unique<ModifierDialog> (modifierServices);
            shareWithEditor (getPage (Slot::blockEditor), [dialog = modifier.get()] (EffectEditorContent::SharedObjects& shared) { shared.modifierDialog = dialog; });
            return modifier;
        }
        default:
            return {};
    }
}

std::unique_ptr<juce::Component> MainContentComponent::createSetlistDialog (const PageServices& services)
{
    // The section preset lists borrow the shared picker, which is made after the dialog; the
    // dialog's own song picker is a picker window of its own.
    SongSetListDlg::Services dialogServices;
    dialogServices.pages = services;
    dialogServices.presetPicker = [this] { return dynamic_cast<NumberedPicker*> (getPage (Slot::picker)); };
    // The picker services are copied into the callback, because the dialog may call it after
    // createPages has returned and its services are gone. Every call makes a new picker, which
    // then belongs to the caller.
    dialogServices.createSongPicker = [pickerServices = PickerWindow::Services { services.skinManager, services.configuration, services.imageDepot }] (int width, int height)
    {
        auto songPicker = std::make_unique<PickerWindow> (pickerServices);
        songPicker->setBounds (0, 0, width, height);
        return std::unique_ptr<juce::Component> (std::move (songPicker));
    };
    return std::make_unique<SongSetListDlg> (dialogServices);
}

std::unique_ptr<juce::Component> MainContentComponent::createLayoutEditor (const PageServices& services)
{
    PxSwitchEditor::Services editorServices;
    editorServices.comm = services.comm();
    editorServices.skinManager = services.skinManager;
    editorServices.controlManager = services.controlManager;
    editorServices.settings = services.configuration;
    editorServices.commandTarget = services.commandTarget;
    editorServices.host = this;
    editorServices.picker = [this]
    { return dynamic_cast<NumberedPicker*> (getPage (Slot::picker)); };
    // The per-preset editor is step 8, one after this page, so it is looked up when a switch is
    // chosen and not captured here.
    editorServices.selectPerPresetSwitch = [this] (int perPresetSwitch)
    {
        if (auto* perPreset = dynamic_cast<PPSwitchEditor*> (getPage (Slot::perPresetSwitchEditor)))
        {
            perPreset->setViewMode (1);

            // For a number without a tile the view mode has already changed, but no switch is
            // selected.
            if (auto* tile = perPreset->getTile (perPresetSwitch))
                tile->triggerClick(); // selects the switch once the click arrives
        }
    };
    return std::make_unique<OstraPxSwitchEditor> (editorServices);
}

std::unique_ptr<juce::Component> MainContentComponent::createSharedPicker (const PageServices& services)
{
    // The shared numbered picker, in front of the pages; the block editor opens its cabinet choice
    // and its long drop-down lists in it.
    auto sharedPicker = std::make_unique<PickerWindow> (PickerWindow::Services { services.skinManager, services.configuration, services.imageDepot });
    auto* shown = sharedPicker.get();

    shareWithEditor (getPage (Slot::blockEditor), [this, shown] (EffectEditorContent::SharedObjects& shared)
    {
        shared.picker = shown;
        shared.pickerBroadcaster = shown;
        shared.readPicker = [shown]
        {
            // One lock covers all three reads, so the action, the chosen number and the pinned
            // state belong to the same moment. The report is complete before the lock is released.
            const juce::ScopedLock sl (shown->getLock());
            return EffectEditorContent::SharedObjects::PickerReport { shown->getAction(), shown->getFirstChosenNumber(), shown->isPinned() };
        };
        // Can be fetched directly: the save dialog is step 17 and the picker step 27. If the
        // picker moved ahead of it in laterSteps, the editor would be given nullptr here.
        shared.saveDialog = dynamic_cast<BlockLibrarySaveDlg*> (getPage (Slot::blockLibrarySaveDialog));
    });

    return sharedPicker;
}

std::unique_ptr<juce::Component> MainContentComponent::createExchangeWindow (const PageServices& services)
{
    VarnChangeWindow::Services windowServices;
    windowServices.browser.skinManager = services.skinManager;
    windowServices.browser.configuration = settings;
    windowServices.browser.imageDepot = services.imageDepot;
    windowServices.device.deviceManager = services.deviceManager;
    windowServices.device.controlManager = services.controlManager;
    windowServices.placeAround = this;
    auto window = std::make_unique<VarnChangeWindow> (windowServices);

    // The browser's own picker, over the browser, where a download gets its place on the unit.
    auto& browser = window->getBrowser();
    // The picker takes the browser's size as it is now, so this must follow the making of the
    // window, which owns the browser. The reference stays good when the window is returned, since
    // only its owner changes.
    browser.setPicker (std::make_unique<PickerWindow> (PickerWindow::Services { services.skinManager, services.configuration, services.imageDepot },
                                                       browser.getWidth(), browser.getHeight(), "PickerWindowVarnChange"));

    return window;
}

void MainContentComponent::addPage (PageSlot slot, std::unique_ptr<juce::Component> page, bool makeVisible)
{
    // Taken out of the child list while it still exists, since the assignment that follows deletes
    // it.
    if (auto* previous = pages[(size_t) slot].get())
        removeChildComponent (previous);

    // Deletes the previous page. Plain pointers to it, such as those shareWithEditor gave to the
    // block editor, are not updated, so whoever replaces a shared page has to share the new one as
    // well.
    pages[(size_t) slot] = std::move (page);

    if (auto* added = pages[(size_t) slot].get())
    {
        // When makeVisible is false the page is not hidden here: it keeps the state it comes with,
        // which for a new juce::Component is hidden.
        if (makeVisible)
            added->setVisible (true);

        // addChildComponent leaves the visibility alone, where addAndMakeVisible would show the
        // hidden pages too. It also puts the page in front of its siblings, so the creation order
        // is the stacking order as well.
        addChildComponent (added);
    }
}
