/*
 * Decides on each heartbeat what to ask the unit for, so that the cached records follow it without
 * flooding the link. refreshFromDevice limits the pace, pollPass walks the visible view, and
 * askValue or askValueAndText sends a request when needsAsking agrees. A record is asked again if
 * a pass is forced, its last request timed out, or the change counter of its block moved. The
 * counters are marked as seen after the records were checked, then requested anew for the next
 * pass.
 */
#include "pages/footcontroller/PPSwitchEditor.h"

#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

// What the heartbeat asks the unit for this page: the values of the visible view whose records
// need them, and then the tracked blocks' change counters.

void PPSwitchEditor::refreshFromDevice (uint32_t nowMs, uint32_t periodMs)
{
    // The page's requests are framed for the connected unit's model.
    if (auto* dm = services.comm.deviceManager; dm != nullptr && dm->isVersionValid())
        setModelByte (dm->getModelByte());

    // A period of 0 turns polling off. The unsigned subtraction survives the timer's wrap:
    // lastPollMs 4294967290 and nowMs 50 give 56.
    if (isVisible() && (viewMode == 0 || viewMode == 1) && periodMs != 0 && nowMs - lastPollMs > periodMs)
    {
        auto* engine = services.comm.engine;

        // With too many transactions queued the pass is skipped and lastPollMs stays put, so the
        // next heartbeat tries again.
        if (engine == nullptr || engine->getNumQueuedTransactions() < maxWaitingTransactions)
            pollPass (nowMs);
    }

    // Runs even when the page is hidden or no pass was due, since requests already made still need
    // handling.
    processPending();
}

bool PPSwitchEditor::needsAsking (CachedParam& record, uint16_t block, uint32_t nowMs, bool force)
{
    if (force)
        return true;

    // A request that got no answer within its hold counts as lost and is asked again.
    if (record.pending != 0)
        return nowMs - record.pendingSince > record.holdMs;

    auto& tracked = getTrackedBlocks();

    // Without change counters there is no telling what changed, so the record is asked on each
    // pass.
    if (! tracked.isSupported())
        return true;

    // A block that is not in the tracked list is treated as changed.
    const auto* entry = tracked.find (block);
    return entry == nullptr || entry->value != entry->seenValue;
}

void PPSwitchEditor::askValue (CachedParam& record, uint16_t block, uint16_t param, uint32_t nowMs, bool force)
{
    if (! needsAsking (record, block, nowMs, force))
        return;

    requestSubId27 (block, param);
    record.pending = 1;
    record.pendingSince = nowMs;
}

// Like askValue, but for records whose display text is needed as well, such as the tile texts and
// layout names.
void PPSwitchEditor::askValueAndText (CachedParam& record, uint16_t block, uint16_t param, uint32_t nowMs, bool force)
{
    if (! needsAsking (record, block, nowMs, force))
        return;

    requestValueAndText (block, param);
    record.pending = 1;
    record.pendingSince = nowMs;
}

void PPSwitchEditor::pollPass (uint32_t nowMs)
{
    lastPollMs = nowMs;
    // Read before the two flags are cleared below, so both views poll with the same answer.
    const bool force = refreshNeeded != 0 || viewChanged != 0;

    {
        // The inner block ends the scoped reads before the counters are requested.
        const ScopedPageReads reads (*this);

        if (definitionsContainer != nullptr && definitionsContainer->isVisible())
            pollDefinitions (nowMs, force);

        if (overridesContainer != nullptr && overridesContainer->isVisible())
            pollOverrides (nowMs, force);
    }

    refreshNeeded = 0;
    viewChanged = 0;

    auto& tracked = getTrackedBlocks();

    // This must follow the polling, or no counter would differ from its seen value. It also covers
    // blocks the visible view did not read, so a newly shown view relies on viewChanged to force
    // its first pass.
    for (int i = 0; i < tracked.getNumEntries(); ++i)
        tracked.getEntry (i).seenValue = tracked.getEntry (i).value;

    refreshTrackedBlocks();
}

void PPSwitchEditor::pollDefinitions (uint32_t nowMs, bool force)
{
    askValue (bankSize, globalBlock, bankSizeParam, nowMs, force);

    for (int i = 0; i < numColours; ++i)
        askValue (defaultColors[(size_t) i], globalBlock, defaultColourParams[i], nowMs, force);

    for (int p = 0; p < numSwitches; ++p)
    {
        auto& record = switches[(size_t) p];
        askValue (record.ring, perPresetBlock, (uint16_t) (firstRingParam + p), nowMs, force);
        askValueAndText (record.tapCategory, perPresetBlock, paramOf (true, fieldCategory, p), nowMs, force);
        askValueAndText (record.tapFunction, perPresetBlock, paramOf (true, fieldFunction, p), nowMs, force);
        askValueAndText (record.holdCategory, perPresetBlock, paramOf (false, fieldCategory, p), nowMs, force);
        askValueAndText (record.holdFunction, perPresetBlock, paramOf (false, fieldFunction, p), nowMs, force);

        // A one-time request: the flag is cleared as soon as the info is asked for.
        if (record.reloadFunctionInfo != 0)
        {
            requestParamInfo (perPresetBlock, paramOf (true, fieldFunction, p));
            record.reloadFunctionInfo = 0;
        }
    }

    for (bool tap : { true, false })
    {
        auto& records = side (tap);

        // Plain values are enough here, because the drop-downs supply the names from their own
        // lists.
        for (int field : { (int) fieldCategory, (int) fieldFunction, (int) fieldDisplay })
            askValue (records[(size_t) field], perPresetBlock, paramOf (tap, field, selectedSwitch), nowMs, force);

        askValueAndText (records[fieldCustom], perPresetBlock, paramOf (tap, fieldCustom, selectedSwitch), nowMs, force);

        // One bit per value, with index 0 for tap and 1 for hold; the third value, k = 2, has mask
        // 4. A set bit forces the request once. A hidden value keeps its bit, so it is asked when
        // it appears even though its block's counter was already marked as seen.
        auto& notAsked = valuesNotAsked[tap ? 0 : 1];

        for (int k = 0; k < 6; ++k)
            if (auto* dropDown = getSideDropDown (tap, fieldValue1 + k); dropDown != nullptr && dropDown->isVisible())
            {
                const auto bit = (uint8_t) (1u << k);
                askValue (records[(size_t) fieldValue1 + (size_t) k], perPresetBlock, paramOf (tap, fieldValue1 + k, selectedSwitch), nowMs,
                          force || (notAsked & bit) != 0);
                notAsked = (uint8_t) (notAsked & ~bit);
            }
    }
}

void PPSwitchEditor::pollOverrides (uint32_t nowMs, bool force)
{
    // Layout names lie 32 parameters apart: layout 2 starts at 1944 + 64 = 2008.
    for (int layout = 0; layout < numLayouts; ++layout)
        askValueAndText (layoutNames[(size_t) layout], layoutBlock, (uint16_t) (1944 + 32 * layout), nowMs, force);

    for (int i = 0; i < numLayoutSwitches; ++i)
    {
        // The layout switch index picks all three parameters: i = 5 reads the category at 5, the
        // function at 113 and the override at firstOverrideParam + 5. The last is in the preset's
        // block, the others in the layout block.
        auto& record = overrides[(size_t) i];
        askValueAndText (record.layoutTapCategory, layoutBlock, (uint16_t) i, nowMs, force);
        askValueAndText (record.layoutTapFunction, layoutBlock, (uint16_t) (108 + i), nowMs, force);
        askValue (record.override, perPresetBlock, (uint16_t) (firstOverrideParam + i), nowMs, force);
    }
}
