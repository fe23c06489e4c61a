#include "app/MainContentComponent.h"

#include "app/CorvaApplication.h"
#include "app/MainAppWindow.h"
#include "app/MainWindowPageServices.h"
#include "app/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/PageStandIn.h"
#include "app/PausedCommContent.h"
#include "app/PreferencesDialog.h"
#include "comm/CorvaDeviceEnumerator.h"
#include "files/PresetCabBundleExport.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraControlManager.h"
#include "layout/OstraEffectLayoutManager.h"
#include "layout/OstraEffectManager.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/PickerWindow.h"
#include "librarian/VarnManageDialog.h"
#include "online/VarnChangeWindow.h"
#include "pages/AmpInfoPopup.h"
#include "pages/BlockLibrarySaveDlg.h"
#include "pages/GridUnitContent.h"
#include "pages/ModifierDialog.h"
#include "pages/OstraControlUnitContent.h"
#include "pages/OstraEffectEditorContent.h"
#include "pages/PxCsMidiDlg.h"
#include "pages/QuickBuildPanel.h"
#include "pages/SceneManagerPanel.h"
#include "pages/SequencerDialog.h"
#include "pages/TunerContent.h"
#include "skin/OstraImageDepot.h"
#include "skin/OstraSkinManager.h"
#include "widgets/KELProgressBar.h"
#include "widgets/MoxBubbleMessage.h"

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

    const juce::Rectangle<int> wholeDesign{ 0, 0, MainContentComponent::designWidth, MainContentComponent::designHeight };
    const juce::Rectangle<int> switchEditorArea{ 0, 147, 1280, 785 };

    /** Steps 7 to 27 of the creation order, each a hidden page. */
    const StandInStep laterSteps[] = {
        { "OstraPxSwitchEditor", Slot::switchEditor, switchEditorArea },
        { "PPSwitchEditor", Slot::perPresetSwitchEditor, switchEditorArea },
        { "PerformCtrlsPanel", Slot::performControls, switchEditorArea },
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
} // namespace

//==============================================================================
void MainContentComponent::createPages()
{
    // The services that only the builders need.
    auto* container = OstraSingletonContainer::getRunning();
    MidiProcessing* engine = container != nullptr ? container->getEngine() : nullptr;
    BlockLibraryManager* blockLibrary = container != nullptr ? container->getBlockLibraryManager() : nullptr;

    // Step 1: the message bubble, shown and placed when there is something to say.
    auto messageBubble = std::make_unique<MoxBubbleMessage>();
    messageBubble->maxTextWidth = 640.0f;
    bubble = std::move (messageBubble);
    addChildComponent (*bubble);
    creationOrder.add ("MoxBubbleMessage");

    // What the pages ask of the main window.
    if (mainWindow != nullptr)
        pageServices = std::make_unique<MainWindowPageServices> (*mainWindow, *this);

    // Step 2: the control bar, with the main menu bar.
    addPage (Slot::controlBar, std::make_unique<OstraControlUnitContent> (pageServices.get(), ControlUnitContent::Services::fromRunningApplication()), true);
    creationOrder.add ("OstraControlUnitContent");

    // Step 3: the block editor.
    EffectEditorContent::Services editorServices;
    editorServices.mainWindow = pageServices.get();
    editorServices.deviceManager = deviceManager;
    editorServices.commandTarget = commandTarget;
    editorServices.imageDepot = imageDepot;
    editorServices.stringTable = stringStore;
    editorServices.skinManager = skinManager;
    editorServices.blockLibrary = blockLibrary;
    editorServices.engine = engine;

    if (container != nullptr)
    {
        editorServices.controlManager = container->getControlManager();
        editorServices.layoutManager = container->getEffectLayoutManager();
        editorServices.effectManager = container->getEffectManager();
        editorServices.configuration = container->getSettings();
    }

    auto editor = std::make_unique<OstraEffectEditorContent> (editorServices);
    editor->buildFromSkin();
    editor->updateBlockHeader();
    editor->fillBlockTypeList (false);
    addPage (Slot::blockEditor, std::move (editor), true);
    creationOrder.add ("OstraEffectEditorContent");

    // Step 4: the block grid, which places itself.
    GridUnitContent::Services gridServices;
    gridServices.engine = engine;
    gridServices.skinManager = skinManager;
    gridServices.imageDepot = imageDepot;
    gridServices.commandTarget = commandTarget;
    gridServices.deviceManager = deviceManager;
    addPage (Slot::blockGrid, std::make_unique<GridUnitContent> (pageServices.get(), gridServices), true);
    creationOrder.add ("GridUnitContent");

    // Steps 5 and 6: the quick-build panel and the scene manager, over the block editor's area.
    addPage (Slot::quickBuild, std::make_unique<QuickBuildPanel> (mainWindow), false);
    creationOrder.add ("QuickBuildPanel");
    addPage (Slot::sceneManager, std::make_unique<SceneManagerPanel> (mainWindow), false);
    creationOrder.add ("SceneManagerPanel");

    // Steps 7 to 27: the other pages and dialogs.
    for (const auto& step : laterSteps)
    {
        if (step.slot == Slot::deviceChooser)
            addPage (step.slot, std::make_unique<CorvaDeviceEnumerator> (skinManager, engine), false);
        else if (step.slot == Slot::managerDialog)
            addPage (step.slot, std::make_unique<OstraVarnManageDialog>(), false);
        else if (step.slot == Slot::folderBrowser)
            addPage (step.slot, std::make_unique<BrowserChooserDlg> (stringStore, settings, skinManager), false);
        else if (step.slot == Slot::ampInfoPopup)
        {
            AmpInfoPopup::Services popupServices;
            popupServices.comm = ControlUnitContent::Services::fromRunningApplication().comm;
            popupServices.skinManager = skinManager;
            addPage (step.slot, std::make_unique<AmpInfoPopup> (popupServices), false);
        }
        else if (step.slot == Slot::bundleExportDialog)
            addPage (step.slot, std::make_unique<PresetCabBundleExport> (skinManager, container != nullptr ? container->getSettings() : nullptr), false);
        else if (step.slot == Slot::preferences)
            addPage (step.slot, std::make_unique<PreferencesDialog>(), false);
        else if (step.slot == Slot::tuner)
            addPage (step.slot, std::make_unique<TunerContent> (ControlUnitContent::Services::fromRunningApplication().comm), false);
        else if (step.slot == Slot::pausedOverlay)
        {
            auto overlay = std::make_unique<PausedCommContent>();

            if (auto* application = CorvaApplication::getRunning())
                overlay->setCommandManager (&application->getCommandManager());

            addPage (step.slot, std::move (overlay), false);
        }
        else if (step.slot == Slot::sequencer)
            addPage (step.slot, std::make_unique<SequencerDialog>(), false);
        else if (step.slot == Slot::blockLibrarySaveDialog)
            addPage (step.slot, std::make_unique<BlockLibrarySaveDlg> (skinManager, blockLibrary), false);
        else if (step.slot == Slot::picker)
        {
            // The shared numbered picker, in front of the pages; the block editor opens its cabinet choice
            // and its long drop-down lists in it.
            auto sharedPicker = std::make_unique<PickerWindow> (settings != nullptr ? &settings->colourAssignments : nullptr);
            auto* shown = sharedPicker.get();
            addPage (Slot::picker, std::move (sharedPicker), false);

            if (auto* editorPage = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)))
            {
                auto shared = editorPage->getSharedObjects();
                shared.picker = shown;
                shared.pickerBroadcaster = shown;
                shared.readPicker = [shown]
                {
                    const juce::ScopedLock sl (shown->getLock());
                    return EffectEditorContent::SharedObjects::PickerReport { shown->getAction(), shown->getFirstChosenNumber(), shown->isPinned() };
                };
                shared.saveDialog = dynamic_cast<BlockLibrarySaveDlg*> (getPage (Slot::blockLibrarySaveDialog));
                editorPage->setSharedObjects (shared);
            }
        }
        else if (step.slot == Slot::switchMidiDialog)
        {
            // The block editor leaves its page keys alone while this dialog is up.
            auto switchMidi = std::make_unique<PxCsMidiDlg> (skinManager);

            if (auto* editorPage = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)))
            {
                auto shared = editorPage->getSharedObjects();
                shared.switchMidiDialog = switchMidi.get();
                editorPage->setSharedObjects (shared);
            }

            addPage (step.slot, std::move (switchMidi), false);
        }
        else if (step.slot == Slot::modifierDialog)
        {
            // The block editor's parameter menu opens it and hears when it opens and closes.
            ModifierDialog::Services modifierServices;
            modifierServices.comm = ControlUnitContent::Services::fromRunningApplication().comm;
            modifierServices.skinManager = skinManager;
            modifierServices.controlManager = editorServices.controlManager;
            modifierServices.effectLayoutManager = editorServices.layoutManager;
            auto modifier = std::make_unique<ModifierDialog> (modifierServices);

            if (auto* editorPage = dynamic_cast<EffectEditorContent*> (getPage (Slot::blockEditor)))
            {
                auto shared = editorPage->getSharedObjects();
                shared.modifierDialog = modifier.get();
                editorPage->setSharedObjects (shared);
            }

            addPage (step.slot, std::move (modifier), false);
        }
        else
            addPage (step.slot, std::make_unique<PageStandIn> (step.className, step.designBounds), false);

        creationOrder.add (step.className);
    }

    // Step 28: the progress bar, which the device manager shows during long operations.
    progressBar = std::make_unique<KELProgressBar>();
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xFF909090));
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xFF1A1A1A));
    progressBar->setBounds (progressBarDesignBounds);
    addChildComponent (*progressBar);
    creationOrder.add ("KELProgressBar");

    if (deviceManager != nullptr)
        deviceManager->setProgressBar (progressBar.get());

    // Steps 29 and 30: the two windows of their own.
    pages[Slot::exchangeWindow] = std::make_unique<VarnChangeWindow>();
    creationOrder.add ("VarnChangeWindow");
    pages[Slot::levelingWindow] = std::make_unique<WindowStandIn> ("PresetLevelingWindow");
    creationOrder.add ("PresetLevelingWindow");

    // Step 31.
    wireListeners();
    creationOrder.add ("wiring");
}

void MainContentComponent::addPage (PageSlot slot, std::unique_ptr<juce::Component> page, bool makeVisible)
{
    if (auto* previous = pages[(size_t) slot].get())
        removeChildComponent (previous);

    pages[(size_t) slot] = std::move (page);

    if (auto* added = pages[(size_t) slot].get())
    {
        if (makeVisible)
            added->setVisible (true);

        addChildComponent (added);
    }
}
