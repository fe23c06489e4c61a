/*
 * Moves a cursor through an operation's step list and records how the run ended; a reset keeps the
 * steps for another run.
 */
#include "device/KelStateMachine.h"

#include "device/DeviceOperationTable.h"

KelStateMachine::KelStateMachine() = default;

KelStateMachine::~KelStateMachine() = default;

void KelStateMachine::reset()
{
    status = idle;
    active = 0;
    cursor = 0;
    queuedAtMs = 0;
    endedAtMs = 0;
    retries = 0;
    endEventOwed = 0;
}

void KelStateMachine::nextStep()
{
    ++cursor;
    retries = 0;
}

void KelStateMachine::setStatus (uint32_t newStatus)
{
    active = 0;
    status = newStatus;
    // Read at the cursor, so a reset before this call would record the first step instead.
    endStep = getCurrentStepCode();
    endedAtMs = juce::Time::getMillisecondCounter();
    queuedAtCopy = queuedAtMs;
}

void KelStateMachine::addStep (uint32_t code, bool isRequired)
{
    steps.add (code);
    required.add (isRequired ? 1 : 0);
}

bool KelStateMachine::isCursorInsideSteps() const noexcept
{
    // With 3 steps, nextStep() on the last one leaves the cursor at 3, which is outside.
    return juce::isPositiveAndBelow (cursor, steps.size());
}

uint32_t KelStateMachine::getCurrentStepCode() const noexcept
{
    return isCursorInsideSteps() ? steps.getUnchecked (cursor) : (uint32_t)stepCompleteCommunications;
}
