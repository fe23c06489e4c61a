/*
 * Carries one parameter edit through its undo life: the page sends the new value on the first
 * perform and again on each redo, and the old value on undo. The merge test and field copy serve
 * records of past edits, so rapid changes can share one step.
 */
#include "device/ParameterAction.h"

#include "device/MoxComponentComm.h"

ParameterAction::ParameterAction() = default;

ParameterAction::ParameterAction (MoxComponentComm* ownerToUse, uint16_t blockIdToUse, uint16_t paramIdToUse,
                                  uint32_t requestIdToUse, float newValueToUse, uint8_t flagsToUse,
                                  uint32_t undoRequestIdToUse, float oldValueToUse, uint32_t timeMsToUse)
    : owner (ownerToUse),
      blockId (blockIdToUse),
      paramId (paramIdToUse),
      requestId (requestIdToUse),
      newValue (newValueToUse),
      flags (flagsToUse),
      undoRequestId (undoRequestIdToUse),
      oldValue (oldValueToUse),
      timeMs (timeMsToUse),
      recorded (true)
{
}

ParameterAction::~ParameterAction() = default;

bool ParameterAction::perform()
{
    auto* page = owner.get();

    if (page == nullptr)
        return false;

    // The first time the edit itself; a redo goes through the parameter's lane like an undo. Either
    // lands in the channel the edit was made on.
    if (performed)
        page->sendUndoOrRedo ({ blockId, paramId, requestId, newValue }, flags, channel);
    else
        page->setParameterOnChannel ({ blockId, paramId, requestId, newValue }, flags, channel);

    // Undo leaves this set, so each later perform takes the redo path.
    performed = true;
    return true;
}

bool ParameterAction::undo()
{
    auto* page = owner.get();

    if (page == nullptr)
        return false;

    // Flags are 0 here: those stored with the edit apply only to sending its new value.
    page->sendUndoOrRedo ({ blockId, paramId, undoRequestId, oldValue }, 0, channel);
    return true;
}

int ParameterAction::getSizeInUnits()
{
    return 10;
}

bool ParameterAction::isMergedWith (const ParameterAction& later) const noexcept
{
    if (! recorded || ! later.recorded)
        return false;

    if (blockId != later.blockId || paramId != later.paramId)
        return false;

    // Gesture 0 means none, so two such edits must not match here. A shared gesture joins them
    // whatever their request ids or the time between them.
    if (gesture != 0 && gesture == later.gesture)
        return true;

    if (requestId != later.requestId)
        return false;

    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x20 gives 48, which
    // merges. The opposite difference is then huge, so one test suffices for either order. Times
    // 1000 and 1100 differ by exactly 100 and stay separate.
    const auto forward = later.timeMs - timeMs;
    const auto backward = timeMs - later.timeMs;
    return forward < mergeWindowMs || backward < mergeWindowMs;
}

// Leaves performed as well as owner untouched.
void ParameterAction::copyFieldsFrom (const ParameterAction& other) noexcept
{
    blockId = other.blockId;
    paramId = other.paramId;
    requestId = other.requestId;
    newValue = other.newValue;
    flags = other.flags;
    undoRequestId = other.undoRequestId;
    oldValue = other.oldValue;
    timeMs = other.timeMs;
    channel = other.channel;
    gesture = other.gesture;
    recorded = other.recorded;
}
