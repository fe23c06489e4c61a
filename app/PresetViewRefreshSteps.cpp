#include "app/PresetViewRefreshSteps.h"

#include "core/CorvaGlobalConfiguration.h"
#include "files/PresetCabBundleImport.h"
#include "pages/AmpInfoPopup.h"
#include "pages/ControlUnitContent.h"
#include "pages/EffectEditorContent.h"
#include "pages/GridUnitContent.h"
#include "pages/ModifierDialog.h"
#include "pages/PPSwitchEditor.h"
#include "pages/PerformCtrlsPanel.h"
#include "pages/PresetLevelingWindow.h"
#include "pages/PxCsMidiDlg.h"
#include "pages/PxHostedDialog.h"
#include "pages/QuickBuildPanel.h"
#include "pages/SceneControl.h"
#include "pages/SceneManagerPanel.h"
#include "comm/MidiProcessing.h"
#include "pages/SequencerDialog.h"
#include "pages/SongSetListDlg.h"
#include "pages/TunerContent.h"

bool PresetViewRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                               const CorvaGlobalConfiguration* settings, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (auto* bar = dynamic_cast<ControlUnitContent*> (page))
    {
        bar->refreshFromDevice();
        return true;
    }

    if (auto* grid = dynamic_cast<GridUnitContent*> (page))
    {
        grid->refreshTick();
        return true;
    }

    if (auto* editor = dynamic_cast<EffectEditorContent*> (page))
    {
        editor->refreshFromDevice();
        return true;
    }

    if (auto* tuner = dynamic_cast<TunerContent*> (page))
    {
        tuner->refreshFromDevice (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u);
        return true;
    }

    if (auto* modifier = dynamic_cast<ModifierDialog*> (page))
    {
        modifier->refreshFromDevice();
        return true;
    }

    if (auto* sequencer = dynamic_cast<SequencerDialog*> (page))
    {
        sequencer->refreshFromDevice (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u,
                                      settings != nullptr ? settings->slowPeriodMs.load() : 0u);
        return true;
    }

    if (auto* quickBuild = dynamic_cast<QuickBuildPanel*> (page))
    {
        quickBuild->refreshFromDevice (nowMs, settings != nullptr ? settings->refreshPeriod2Ms.load() : 0u);
        return true;
    }

    if (auto* perform = dynamic_cast<PerformCtrlsPanel*> (page))
    {
        bool covered = false;

        for (auto panelSlot : MainContentComponent::popupPanels)
            if (auto* panel = content.getPage (panelSlot); panel != nullptr && panel->isVisible())
                covered = true;

        perform->refresh (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u,
                          settings != nullptr ? settings->slowPeriodMs.load() : 0u, covered);
        return true;
    }

    if (auto* scenes = dynamic_cast<SceneManagerPanel*> (page))
    {
        auto* engine = scenes->getServices().engine;
        scenes->refreshFromDevice (engine != nullptr ? engine->getNumQueuedTransactions() : 0,
                                   settings != nullptr ? settings->refreshPeriodMs.load() : 0u, nowMs);
        return true;
    }

    if (auto* perPreset = dynamic_cast<PPSwitchEditor*> (page))
    {
        perPreset->refreshFromDevice (nowMs, settings != nullptr ? settings->refreshPeriodMs.load() : 0u);
        return true;
    }

    const auto valuePeriod = settings != nullptr ? settings->refreshPeriodMs.load() : 0u;

    if (auto* dialog = dynamic_cast<PxHostedDialog*> (page))
    {
        dialog->refreshFromDevice (nowMs, valuePeriod);
        return true;
    }

    if (auto* switchMidi = dynamic_cast<PxCsMidiDlg*> (page))
    {
        switchMidi->refreshFromDevice (nowMs, valuePeriod);
        return true;
    }

    if (auto* leveling = dynamic_cast<PresetLevelingWindow*> (page))
    {
        leveling->update();
        return true;
    }

    if (auto* popup = dynamic_cast<AmpInfoPopup*> (page))
    {
        popup->refreshStep (nowMs, settings != nullptr ? settings->refreshPeriod2Ms.load() : 0u);
        return true;
    }

    // Ticked whether shown or not: it also follows its worker and writes a finished export.
    if (auto* setlists = dynamic_cast<SongSetListDlg*> (page))
    {
        setlists->update (true);
        return true;
    }

    if (auto* bundleImport = dynamic_cast<PresetCabBundleImport*> (page))
    {
        bundleImport->refreshSelectionStatus (nowMs);
        return true;
    }

    return false;
}

bool PresetViewRefreshSteps::runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot)
{
    auto* page = content.getPage (slot);

    if (auto* bar = dynamic_cast<ControlUnitContent*> (page))
    {
        bar->processPending();
        return true;
    }

    if (auto* editor = dynamic_cast<EffectEditorContent*> (page))
    {
        editor->processPending();
        return true;
    }

    if (auto* tuner = dynamic_cast<TunerContent*> (page))
    {
        tuner->processPending();
        return true;
    }

    if (auto* modifier = dynamic_cast<ModifierDialog*> (page))
    {
        modifier->processPending();
        return true;
    }

    if (auto* sequencer = dynamic_cast<SequencerDialog*> (page))
    {
        sequencer->processPending();
        return true;
    }

    if (auto* perform = dynamic_cast<PerformCtrlsPanel*> (page))
    {
        perform->processAllPending();
        return true;
    }

    if (auto* scenes = dynamic_cast<SceneManagerPanel*> (page))
    {
        scenes->processPending();

        for (int scene = 0; scene < SceneManagerPanel::numScenes; ++scene)
            if (auto* row = scenes->getRow (scene))
                row->processPending();
        return true;
    }

    if (auto* perPreset = dynamic_cast<PPSwitchEditor*> (page))
    {
        perPreset->processPending();
        return true;
    }

    // The foot-controller dialogs and the levelling panel still take the answers that came.
    if (auto* dialog = dynamic_cast<PxHostedDialog*> (page))
    {
        dialog->processPending();
        return true;
    }

    if (auto* switchMidi = dynamic_cast<PxCsMidiDlg*> (page))
    {
        switchMidi->processPending();
        return true;
    }

    if (auto* leveling = dynamic_cast<PresetLevelingWindow*> (page))
    {
        leveling->getPanel().processPending();
        return true;
    }

    if (auto* popup = dynamic_cast<AmpInfoPopup*> (page))
    {
        popup->processPending();
        return true;
    }

    if (auto* setlists = dynamic_cast<SongSetListDlg*> (page))
    {
        setlists->update (false);
        return true;
    }

    return false;
}
