#pragma once

#include "app/MainContentComponent.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class MidiProcessing;

/**
    The message-thread half of the device model, run by the main window once per heartbeat: steps
    the head operation of the device manager's queue, as many steps as finish at once within a
    short budget (or, while the unit is not connected, drains the queue), reports a failed operation with the "Communication time-out:" warning, copies the
    polling thread's results (the preset names it read again among them) into the device model with try-locks, lets the device manager process
    its own answers and gives the pages their refresh steps in a fixed order.

    It keeps no state of its own: everything lives in the device manager, its operations and the
    pages. It waits only briefly, within the tick's step budget, for a step's request or job to
    finish (a quick unit answers within it); what takes longer is collected on a later tick.
    Message thread only.
*/
class DeviceOperationPump
{
public:
    /** What one call works with; every pointer may be null (then the steps that need it are skipped). */
    struct Context
    {
        CorvaDeviceManager* deviceManager = nullptr;
        MidiProcessing* engine = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        MainContentComponent* content = nullptr;

        /** The connection state the main window last applied. */
        bool connected = false;
    };

    /** One call of the pump (see the class comment). Message thread. */
    static void pump (const Context& context);

    /** The pages given a refresh step on a connected tick, in their order. */
    static constexpr MainContentComponent::PageSlot connectedRefreshOrder[] = {
        MainContentComponent::controlBar,       MainContentComponent::blockGrid,
        MainContentComponent::blockEditor,      MainContentComponent::tuner,
        MainContentComponent::modifierDialog,   MainContentComponent::sequencer,
        MainContentComponent::quickBuild,       MainContentComponent::ampInfoPopup,
        MainContentComponent::switchEditor,     MainContentComponent::footDevicesDialog,
        MainContentComponent::footConfigDialog, MainContentComponent::switchMidiDialog,
        MainContentComponent::layoutLinksDialog, MainContentComponent::perPresetSwitchEditor,
        MainContentComponent::performControls,  MainContentComponent::sceneManager,
        MainContentComponent::levelingWindow,   MainContentComponent::managerDialog,
        MainContentComponent::bundleImportDialog, MainContentComponent::setlistDialog
    };

    /** The pages whose answered requests are still collected on a tick without connection, in their order. */
    static constexpr MainContentComponent::PageSlot disconnectedPendingOrder[] = {
        MainContentComponent::controlBar,        MainContentComponent::blockEditor,
        MainContentComponent::tuner,             MainContentComponent::modifierDialog,
        MainContentComponent::sequencer,         MainContentComponent::ampInfoPopup,
        MainContentComponent::switchEditor,      MainContentComponent::footDevicesDialog,
        MainContentComponent::footConfigDialog,  MainContentComponent::switchMidiDialog,
        MainContentComponent::layoutLinksDialog, MainContentComponent::perPresetSwitchEditor,
        MainContentComponent::performControls,   MainContentComponent::sceneManager,
        MainContentComponent::managerDialog,     MainContentComponent::setlistDialog
    };

    /** The most operation steps one heartbeat runs while each finishes at once. */
    static constexpr int maxStepsPerTick = 64;

    /** The message-thread time one heartbeat may spend on steps (including the waits below), in ms. */
    static constexpr double stepBudgetMs = 8.0;

    /** The longest one step's request or job is waited for within the budget, in ms. */
    static constexpr int answerWaitMs = 4;

    /** How long a long read of names or definitions waits at the head for the current preset to be read first, in ms. */
    static constexpr uint32_t longReadWaitForPresetMs = 8000;

private:
    static void runQuickSteps (const Context& context);
    static void stepHeadOperation (const Context& context);
    static void drainQueue (const Context& context);
    static void copyPolledResults (const Context& context);
    static void runPageSteps (const Context& context);
};
