#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One device operation as a small state machine: a fixed list of step codes, each required or
    optional, a cursor on the current step, a status, and how the operation shows itself while it
    runs. PresetStateMachine adds the arguments that the steps read.

    The device manager owns every operation, fills its steps once, and queues it on request; the
    step runner moves its cursor. Message thread only: operations have no lock.
*/
class KelStateMachine
{
public:
    /** The life of an operation. */
    enum Status : uint32_t
    {
        idle = 0,
        running = 1, // queued or running
        done = 2,
        aborted = 3,  // the communication engine had no open connection
        failed = 4,   // a required step timed out three times
        cancelled = 5 // dropped by the owner of the operation queue
    };

    static constexpr const char* defaultBusyText = "Please wait... Communicating";

    KelStateMachine();
    virtual ~KelStateMachine();

    /** Back to idle: status, active, cursor, queuedAtMs, endedAtMs and retries to 0. */
    virtual void reset();

    /** Moves the cursor to the next step and clears retries. */
    virtual void nextStep();

    /**
        Ends the operation: active 0, status as given, endStep the code at the cursor (1, "complete
        communications", when the cursor stands outside the step list), endedAtMs now and
        queuedAtCopy the time it was queued.
    */
    void setStatus (uint32_t newStatus);

    /** Appends a step code with its flag: required steps fail the operation, optional ones are skipped. */
    void addStep (uint32_t code, bool isRequired);

    /** The code at the cursor, or 1 ("complete communications") when the cursor stands outside the step list. */
    uint32_t getCurrentStepCode() const noexcept;

    /** Whether the cursor stands on one of the steps. */
    bool isCursorInsideSteps() const noexcept;

    //==============================================================================
    /** Set while the operation is queued or running; cleared when it ends. */
    uint8_t active = 0;

    /** Index of the current step in steps. */
    int32_t cursor = 0;

    /** Event codes posted by "begin communications" and "complete communications"; 0 posts nothing. */
    uint32_t beginEvent = 0;
    uint32_t endEvent = 0;

    /**
        Set once the begin event is posted, cleared when the end event is: an operation that ends
        any other way (failed, aborted, dropped) still owes its end event, which the device manager
        posts with the failed-end flag when it removes the operation.
    */
    uint8_t endEventOwed = 0;

    /** Step codes in the order they run, and one flag per step: 1 required, 0 optional. */
    juce::Array<uint32_t> steps;
    juce::Array<uint8_t> required;

    /** The display name, shown in the communication time-out alert. */
    juce::String name;

    /** The progress display's text; a running worker job replaces it with its own status. */
    juce::String busyText{ defaultBusyText };

    uint8_t showProgress = 1;
    uint32_t progressDelayMs = 125;
    uint8_t showWaitCursor = 1;
    uint8_t alertOnFailure = 1;

    /** Millisecond counter when queued and when ended; queuedAtCopy keeps the former once ended. */
    uint32_t queuedAtMs = 0;
    uint32_t endedAtMs = 0;
    uint32_t queuedAtCopy = 0;

    /** Time-outs of the current step so far. */
    uint8_t retries = 0;

    uint32_t status = idle;

    /** The step code at the cursor when the operation ended. */
    uint32_t endStep = 0;

private:
    JUCE_LEAK_DETECTOR (KelStateMachine)
};
