#pragma once

#include "app/MainContentComponent.h"

#include <cstdint>

class CorvaGlobalConfiguration;

/**
    The refresh steps of the preset view, the block editor and their pop-ups that the
    device-operation pump gives the pages on each heartbeat: the control bar's refresh, the grid's
    refresh tick, the block editor's, the tuner's, the modifier dialog's and the sequencer dialog's
    refresh, the quick-build tiles' availability and the amp information pop-up's data requests while
    connected, and the collection of their answered requests while not.

    Keeps nothing of the pages (they keep their state) but which step each class of page takes in
    each slot. Message thread only.
*/
struct PresetViewRefreshSteps
{
    /**
        Runs the connected refresh step of the page in the slot when it is one of these pages;
        returns false (nothing done) for any other page or a missing one.
    */
    static bool runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                  const CorvaGlobalConfiguration* settings, uint32_t nowMs);

    /** Collects the answered requests of the page in the slot while not connected; false as above. */
    static bool runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot);
};
