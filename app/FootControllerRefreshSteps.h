#pragma once

#include "app/MainContentComponent.h"

#include <cstdint>

class CorvaGlobalConfiguration;

/**
    The heartbeat's refresh steps of the foot-controller layout editor and its layout links dialog:
    while connected the editor's bulk refresh (every bulk period, with at most 19 requests waiting in
    the engine) and the dialog's value refresh (every refresh period), each followed by the collection
    of their answers; while not connected only the collection.

    Keeps nothing of the pages (they keep their state) but which of the two each class of page in
    each slot is. Message thread only.
*/
struct FootControllerRefreshSteps
{
    /** Runs the connected step of the page in the slot when it is one of these; false otherwise. */
    static bool runConnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot,
                                  const CorvaGlobalConfiguration* settings, int queueLength, uint32_t nowMs);

    /** Collects the answered requests of the page in the slot while not connected; false as above. */
    static bool runDisconnectedStep (MainContentComponent& content, MainContentComponent::PageSlot slot);
};
