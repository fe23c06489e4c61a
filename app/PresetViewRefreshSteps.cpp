/*
 * Gives the page in one slot its share of a heartbeat, by one of two tables of small functions:
 * one table for ticks with the unit connected, one for ticks without it. Each function casts the
 * page to one class and, if the cast succeeds, steps it, so finding a page's kind and stepping it
 * are the same call. The place of the matching entry is then remembered per slot and exact class,
 * separately for each table, and later ticks go straight to it. Both memories are shared by all
 * calls and taken without a lock here, so the calls must stay on one thread.
 */
#include "app/PresetViewRefreshSteps.h"

#include "app/PageKindMemo.h"

#include "core/CorvaGlobalConfiguration.h"
#include "files/PresetCabBundleImport.h"
#include "pages/controlbar/AmpInfoPopup.h"
#include "pages/controlbar/ControlUnitContent.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/performance/PerformCtrlsPanel.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "pages/footcontroller/PxHostedDialog.h"
#include "pages/tools/QuickBuildPanel.h"
#include "pages/performance/SceneControl.h"
#include "pages/performance/SceneManagerPanel.h"
#include "comm/MidiProcessing.h"
#include "pages/editor/SequencerDialog.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/tools/TunerContent.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    /** What a connected step needs besides its page. */
    struct StepContext
    {
        MainContentComponent& content;
        // May be null; the periods below then read as 0 instead of failing.
        const CorvaGlobalConfiguration* settings;
        // One reading of the clock, taken by the caller and handed unchanged to the page's step.
        uint32_t nowMs;

        // Loaded anew at each call, so a changed setting reaches the pages on their next step
        // without anything being rebuilt.
        uint32_t refreshPeriod() const { return settings != nullptr ? settings->refreshPeriodMs.load() : 0u; }
        uint32_t slowPeriod() const { return settings != nullptr ? settings->slowPeriodMs.load() : 0u; }
        uint32_t refreshPeriod2() const { return settings != nullptr ? settings->refreshPeriod2Ms.load() : 0u; }
    };

    /** Runs a page kind's step when the page is of that kind (known: a page of its class was found to be). */
    template <typename Page, typename Step>
    bool stepIf (juce::Component* page, bool known, Step&& step)
    {
        // The static cast checks nothing, so known may be true only when this same function has
        // already matched a page of exactly this class; a wrong true is undefined behaviour. The
        // dynamic cast also accepts classes derived from Page, which are then remembered under
        // their own class. The page must not be null on the known path.
        if (auto* kind = known ? static_cast<Page*> (page) : dynamic_cast<Page*> (page))
        {
            step (*kind);
            // True means that the page has been stepped, not just recognised: a caller that went
            // on trying entries after it could step the page twice in one tick.
            return true;
        }

        return false;
    }

    /** One page kind's connected step, and the slot such a page lives in (a kind in two slots has two). */
    struct ConnectedStep
    {
        // Compared with the slot asked for, to choose which entries are tried first; it does not
        // keep the entry from serving a page in another slot.
        Slot usualSlot;
        // A plain function pointer, so the lambdas in the table must capture nothing; what they
        // need of the tick comes in through the context.
        bool (*run) (juce::Component*, bool known, const StepContext&);
    };

    // In the order a page is tried against them when its slot is not its kind's usual one.
    constexpr ConnectedStep connectedSteps[] = {
        { Slot::controlBar, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<ControlUnitContent> (page, known, [] (auto& bar) { bar.refreshFromDevice(); }); } },
        { Slot::blockGrid, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<GridUnitContent> (page, known, [] (auto& grid) { grid.refreshTick(); }); } },
        { Slot::blockEditor, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<EffectEditorContent> (page, known, [] (auto& editor) { editor.refreshFromDevice(); }); } },
        { Slot::tuner, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<TunerContent> (page, known, [&] (auto& tuner) { tuner.refreshFromDevice (c.nowMs, c.refreshPeriod()); }); } },
        { Slot::modifierDialog, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<ModifierDialog> (page, known, [] (auto& modifier) { modifier.refreshFromDevice(); }); } },
        { Slot::sequencer, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<SequencerDialog> (page, known, [&] (auto& sequencer) { sequencer.refreshFromDevice (c.nowMs, c.refreshPeriod(), c.slowPeriod()); }); } },
        { Slot::quickBuild, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<QuickBuildPanel> (page, known, [&] (auto& quickBuild) { quickBuild.refreshFromDevice (c.nowMs, c.refreshPeriod2()); }); } },
        { Slot::performControls, [] (juce::Component* page, bool known, const StepContext& c)
          {
              return stepIf<PerformCtrlsPanel> (page, known, [&] (auto& perform)
                                                {
                                                    // True when at least one of the pop-up panels is
                                                    // visible. isVisible gives a panel's own flag and
                                                    // does not ask whether its parents are showing. An
                                                    // empty slot counts as not covering.
                                                    bool covered = false;

                                                    for (auto panelSlot : MainContentComponent::popupPanels)
                                                        if (auto* panel = c.content.getPage (panelSlot); panel != nullptr && panel->isVisible())
                                                            covered = true;

                                                    // Called whether covered or not; the panel gets the
                                                    // flag and decides for itself what to do with it.
                                                    perform.refresh (c.nowMs, c.refreshPeriod(), c.slowPeriod(), covered);
                                                });
          } },
        { Slot::sceneManager, [] (juce::Component* page, bool known, const StepContext& c)
          {
              return stepIf<SceneManagerPanel> (page, known, [&] (auto& scenes)
                                                {
                                                    // Without an engine the scenes are stepped all the
                                                    // same, with a queue length of 0.
                                                    auto* engine = scenes.getServices().engine;
                                                    // The period comes before the time here, the reverse
                                                    // of the other steps. Both are uint32_t, so the
                                                    // compiler would not notice a swap.
                                                    scenes.refreshFromDevice (engine != nullptr ? engine->getNumQueuedTransactions() : 0,
                                                                              c.refreshPeriod(), c.nowMs);
                                                });
          } },
        { Slot::perPresetSwitchEditor, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<PPSwitchEditor> (page, known, [&] (auto& perPreset) { perPreset.refreshFromDevice (c.nowMs, c.refreshPeriod()); }); } },
        { Slot::footConfigDialog, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<PxHostedDialog> (page, known, [&] (auto& dialog) { dialog.refreshFromDevice (c.nowMs, c.refreshPeriod()); }); } },
        { Slot::footDevicesDialog, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<PxHostedDialog> (page, known, [&] (auto& dialog) { dialog.refreshFromDevice (c.nowMs, c.refreshPeriod()); }); } },
        { Slot::switchMidiDialog, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<PxCsMidiDlg> (page, known, [&] (auto& switchMidi) { switchMidi.refreshFromDevice (c.nowMs, c.refreshPeriod()); }); } },
        { Slot::levelingWindow, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<PresetLevelingWindow> (page, known, [] (auto& leveling) { leveling.update(); }); } },
        { Slot::ampInfoPopup, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<AmpInfoPopup> (page, known, [&] (auto& popup) { popup.refreshStep (c.nowMs, c.refreshPeriod2()); }); } },
        // Ticked whether shown or not: it also follows its worker and writes a finished export.
        { Slot::setlistDialog, [] (juce::Component* page, bool known, const StepContext&)
          { return stepIf<SongSetListDlg> (page, known, [] (auto& setlists) { setlists.update (true); }); } },
        { Slot::bundleImportDialog, [] (juce::Component* page, bool known, const StepContext& c)
          { return stepIf<PresetCabBundleImport> (page, known, [&] (auto& bundleImport) { bundleImport.refreshSelectionStatus (c.nowMs); }); } },
    };

    /** The slots whose pages have their steps elsewhere (the foot-controller steps, the librarian). */
    constexpr Slot slotsSteppedElsewhere[] = { Slot::switchEditor, Slot::layoutLinksDialog, Slot::managerDialog };

    /** The connected step (its place in connectedSteps, -1 for none) of each class of page met in a slot. */
    PageKindMemo connectedKinds;

    /**
        What each page kind does on a tick while the unit is away: it still takes the answers that
        came (the foot-controller dialogs and the levelling panel too); the setlists follow their
        worker. In the order a page is tried against them.
    */
    constexpr bool (*disconnectedSteps[]) (juce::Component*, bool known) = {
        [] (juce::Component* page, bool known) { return stepIf<ControlUnitContent> (page, known, [] (auto& bar) { bar.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<EffectEditorContent> (page, known, [] (auto& editor) { editor.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<TunerContent> (page, known, [] (auto& tuner) { tuner.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<ModifierDialog> (page, known, [] (auto& modifier) { modifier.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<SequencerDialog> (page, known, [] (auto& sequencer) { sequencer.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<PerformCtrlsPanel> (page, known, [] (auto& perform) { perform.processAllPending(); }); },
        [] (juce::Component* page, bool known)
        {
            return stepIf<SceneManagerPanel> (page, known, [] (auto& scenes)
                                              {
                                                  // The panel collects its own answers first, then
                                                  // each row that exists; the rows have a
                                                  // processPending of their own, called here one by
                                                  // one.
                                                  scenes.processPending();

                                                  for (int scene = 0; scene < SceneManagerPanel::numScenes; ++scene)
                                                      if (auto* row = scenes.getRow (scene))
                                                          row->processPending();
                                              });
        },
        [] (juce::Component* page, bool known) { return stepIf<PPSwitchEditor> (page, known, [] (auto& perPreset) { perPreset.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<PxHostedDialog> (page, known, [] (auto& dialog) { dialog.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<PxCsMidiDlg> (page, known, [] (auto& switchMidi) { switchMidi.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<PresetLevelingWindow> (page, known, [] (auto& leveling) { leveling.getPanel().processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<AmpInfoPopup> (page, known, [] (auto& popup) { popup.processPending(); }); },
        [] (juce::Component* page, bool known) { return stepIf<SongSetListDlg> (page, known, [] (auto& setlists) { setlists.update (false); }); },
    };

    /** The disconnected step (its place in disconnectedSteps, -1 for none) of each class of page met in a slot. */
    PageKindMemo disconnectedKinds;
} // namespace

bool PresetViewRefreshSteps::runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                               const CorvaGlobalConfiguration* settings, uint32_t nowMs)
{
    auto* page = content.getPage (slot);

    if (page == nullptr)
        return false;

    const StepContext context { content, settings, nowMs };

    // Must follow the null check, as typeid of a dereferenced null pointer throws. It yields the
    // object's real class, not juce::Component. The reference stays good even if a step deletes
    // the page, because type information lives as long as the program.
    const auto& pageClass = typeid (*page);

    // Tests whether the class has been met in this slot, not whether it has a step: a remembered
    // -1 also enters here and returns false at once, with no further casts.
    if (const auto known = connectedKinds.find (slot, pageClass))
        return *known >= 0 && connectedSteps[(size_t) *known].run (page, true, context);

    // Found once per class of page: tried against the kind its slot holds first, then (one of
    // another kind, or a stand-in) against them all, in order.
    const auto found = [slot, &pageClass] (int kind)
    {
        // Runs after the step itself, so a first meeting costs the casts and later ones only the
        // lookup.
        connectedKinds.remember (slot, pageClass, kind);
        return kind >= 0;
    };

    // The slot is compared before run is called, so entries for other slots are neither cast nor
    // stepped in this pass.
    for (size_t i = 0; i < std::size (connectedSteps); ++i)
        if (connectedSteps[i].usualSlot == slot && connectedSteps[i].run (page, false, context))
            return found ((int) i);

    // Ends the search before the pass over the other kinds. Without it, a page in one of these
    // slots whose class matches a table entry would be stepped here as well as in its own place.
    for (auto elsewhere : slotsSteppedElsewhere)
        if (elsewhere == slot)
            return found (-1);

    // Skips the entries already tried above. For example, an AmpInfoPopup in the tuner slot fails
    // entry 3 in the first pass, matches entry 14 here, and from the next tick runs entry 14
    // directly.
    for (size_t i = 0; i < std::size (connectedSteps); ++i)
        if (connectedSteps[i].usualSlot != slot && connectedSteps[i].run (page, false, context))
            return found ((int) i);

    return found (-1);
}

// Needs neither settings nor time, as these steps only collect what has arrived. Kinds missing
// from the table, such as the grid and the quick-build panel, get false.
bool PresetViewRefreshSteps::runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot)
{
    auto* page = content.getPage (slot);

    if (page == nullptr)
        return false;

    const auto& pageClass = typeid (*page);

    // The number is a place in disconnectedSteps and means nothing in the other table: the tuner
    // is 2 here and 3 there, which is why each table has its own memory.
    if (const auto known = disconnectedKinds.find (slot, pageClass))
        return *known >= 0 && disconnectedSteps[(size_t) *known] (page, true);

    // Found once per class of page by trying the kinds in order; the try that finds it also steps it.
    for (size_t i = 0; i < std::size (disconnectedSteps); ++i)
    {
        // The slot plays no part in the choice here; it is only half of the key under which the
        // result is kept.
        if (disconnectedSteps[i] (page, false))
        {
            disconnectedKinds.remember (slot, pageClass, (int) i);
            return true;
        }
    }

    // Remembering the failure too spares a page without a step the whole row of casts on every
    // later tick.
    disconnectedKinds.remember (slot, pageClass, -1);
    return false;
}
