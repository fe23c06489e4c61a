#pragma once

#include "comm/CommPort.h"
#include "comm/DeviceLock.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/WakeEvent.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

class SysExTransaction;

/**
    The one communication engine of the program.

    It owns the MIDI port pair and a first-in-first-out queue of SysExTransactions, and runs a
    thread named "MidiProcessing" that takes received messages out of the port's buffer, matches
    them to the one transaction in flight, times that transaction out, sends the next queued one
    and checks about once a second that the open ports still exist: the very ports it opened,
    by identifier, so that a port replaced by a new one of the same name is reopened. A timer on
    the message thread re-reads the computer's MIDI port lists every two seconds.

    The exchange (taking what was received, matching it, letting go of the transaction in flight
    and sending the next) runs one pass at a time, under the pass lock: on the engine's thread, or,
    while the engine runs, on the input port's thread as soon as a message is buffered there, so that
    an answer and the next request cost no wake-up of the engine's thread. The port's thread only
    tries the lock: when the engine's thread holds it, that thread is woken to pass again instead.
    Time-outs, port checks and purges stay on the engine's thread.

    Nothing is called back: requesters queue a transaction and poll SysExTransaction::getStatus
    until it is final. Transactions are sent in queue order, one at a time for the whole program.

    The engine runs only between start() and stop(). Stopping lets go of every transaction it
    holds, so that nobody polls for ever: the one in flight and the queued ones that cannot be
    cancelled end with status 2 (never answered), the cancellable queued ones with status 3.
    A transaction queued while the engine is stopped ends with status 2 at once.

    Lock order where two are held together: the pass lock before the send lock and the queue lock,
    the pause lock before the queue lock, the send lock before the queue lock, the queue lock before
    a transaction's locks and the ports' locks.
*/
class MidiProcessing : public juce::Thread,
                       public juce::Timer,
                       private juce::Thread::Listener,
                       private CommPort::ReceiveListener
{
public:
    /**
        The program's engine, created on the first call (under a process-wide lock). Returns
        nullptr while it is being created and once deleteInstance() has run, and callers then do
        nothing. Any thread; the first call should come from the message thread (it starts a timer).
    */
    static MidiProcessing* getInstance();

    /** Deletes the program's engine for good; later getInstance() calls return nullptr. Message thread, at shutdown. */
    static void deleteInstance();

    /** Builds an engine with the port lists read once and its timer started; the thread is not started. Message thread. */
    MidiProcessing();

    /** Stops the thread (letting go of every transaction), then closes both ports. Message thread. */
    ~MidiProcessing() override;

    //==============================================================================
    /**
        Hands a transaction to the engine. It must stay alive until its getStatus() reads non-zero.
        While paused, a cancellable transaction is marked for cancellation. A null pointer does nothing.
        Transactions go out in the order queued, except that one marked transfer goes before every
        queued one not so marked, one marked neither background nor bulk before the background and
        bulk ones still queued, a background one that follows before the other background ones, and
        a background one before the bulk ones; off the message thread, one with nothing ahead is
        sent at once.
    */
    void queueTransaction (SysExTransaction* transaction);

    /** How many transactions wait in the queue (the one in flight not counted), read under the queue lock. Any thread. */
    int getNumQueuedTransactions() const;

    /**
        Whether the unit answers as another model: since the last reply that was taken, a reply came
        framed for another model byte than the request's (and was dropped). answered is that reply's
        model byte, expected the request's. Any thread.
    */
    bool isAnsweringAsOtherModel (uint8_t& answered, uint8_t& expected) const;

    /**
        How long the unit has been silent: the milliseconds since a request first went unanswered
        (timed out) after the last reply that was taken; 0 while every request is answered, and
        after a stop. Any thread.
    */
    uint32_t getUnansweredForMs() const noexcept;

    /**
        Starts the thread for the open ports. With either flag set, the names of the open ports
        asked for are remembered (the port check reopens by them) and false is returned, with
        nothing started, when none of them is open. With both flags false the engine runs
        without ports: requests go nowhere and time out. A running thread keeps running.
        False too when no thread could be started. Message thread or the device chooser's probe thread.
    */
    bool start (bool withInput, bool withOutput);

    /**
        Opens the input, then the output, by name (exactly, or the first whose name contains the
        text), then starts the engine for both. When the output does not open, stops the engine,
        closes both ports and returns false. Message thread or the probe thread.
    */
    bool openPorts (const juce::String& inputName, const juce::String& outputName, bool exact);

    /**
        Stops the thread and waits for it (never kills it), lets go of every transaction the engine
        holds, and marks both connections closed. The ports stay open. Message thread or the probe thread.
    */
    void stop();

    /** stop(), then closes both ports. Message thread or the probe thread. */
    void closePorts();

    /**
        Pausing marks every queued cancellable transaction for cancellation (again, if called again);
        while paused, so is every new one. The transaction in flight finishes normally. Message thread.
    */
    void setCommPaused (bool shouldPause);

    /** Whether communication is paused. Any thread. */
    bool isCommPaused() const;

    /**
        Asks the engine thread to remove, on its next pass, every queued transaction marked for
        cancellation (status 3), instead of waiting for each to reach the head of the queue.
        Used by worker threads that were asked to exit while their request waits. Any thread.
    */
    void requestPurge();

    //==============================================================================
    /** Whether both ports are open and present. False while running without ports. Any thread. */
    bool isConnected() const;

    /** Whether the input is open and present. False while running without ports. Any thread. */
    bool isInputOpen() const;

    /** Whether the output is open and present. False while running without ports. Any thread. */
    bool isOutputOpen() const;

    /** The open input's name (primary) or altName; out unchanged and false when it is closed. Any thread. */
    bool getInputName (bool primary, juce::String& out) const;

    /** The open output's name (primary) or altName; out unchanged and false when it is closed. Any thread. */
    bool getOutputName (bool primary, juce::String& out) const;

    //==============================================================================
    /** Lists the computer's MIDI inputs and outputs anew. Any thread; the timer calls it every 2001 ms. */
    void refreshDeviceLists();

    /** Empties out and copies the last listed inputs into it. Any thread. */
    void getInputDevices (MidiDeviceList& out) const;

    /** Empties out and copies the last listed outputs into it. Any thread. */
    void getOutputDevices (MidiDeviceList& out) const;

    /** Opens the first listed input (or output) with exactly this identifier that opens. Message thread or the probe thread. */
    bool openPortByIdentifier (bool input, const juce::String& identifier);

    /** Writes the open input's (or output's) identifier to out; out unchanged when it is closed. Any thread. */
    void getPortIdentifier (bool input, juce::String& out) const;

    /**
        Takes the inter-process lock for a unit's ports into the caller's slot, letting go of the
        slot's previous lock first; false, the slot empty, when another program holds it (with
        showWarning, the user is told). See DeviceLock. Message thread.
    */
    static bool acquireDeviceLock (DeviceLockSlot& slot, uint32_t modelByte, const juce::String& inputName, const juce::String& outputName, bool showWarning);

    /** The port pair, for callers that open ports by index or read the activity flags. */
    CommPort& getCommPort() noexcept { return commPort; }

    /** The paced sender of stored message streams, which queues its messages here. Message thread. */
    SysExMultiMsgTimer& getMultiMessageSender() noexcept { return multiMessageSender; }

    //==============================================================================
    /** Re-reads the port lists once 2001 ms have passed since the last re-read. Message thread, every 100 ms. */
    void timerCallback() override;

private:
    void run() override;

    /** Wakes the thread when it is asked to exit, however that is asked. */
    void exitSignalSent() override;

    /** The input port's thread, after each buffered message: a pass of the exchange, or a wake-up of the engine's thread. */
    void messageBuffered() override;

    void exchange();
    bool engineSleepsTooLong();
    int nextWaitMs();
    void takeReceivedMessages();
    void matchReceivedMessages();
    void finishInFlightWhenDone();
    void sendNextTransaction();
    bool startAtOnce (SysExTransaction& transaction, bool& wakeEngine);

    /**
        Where a transaction stands in the queue's order: transfers 4, edits and operations 3, the
        background reads that follow what the unit holds 2, other background reads 1, long reads of lists 0.
    */
    static int rankOf (const SysExTransaction& transaction) noexcept;
    void sendInFlight (SysExTransaction& transaction);
    void checkPorts();
    bool isOpenPortListed (bool input) const;
    void cancelMarkedTransactions();
    void releaseEverything();
    void setInFlight (SysExTransaction* transaction);

    //==============================================================================
    // Written under queueLock: set by a pass of the exchange, or by a requester whose transaction is
    // sent at once (only when it is null); let go of only by a pass, or by a stop once no pass runs.
    std::atomic<SysExTransaction*> inFlight { nullptr };

    // Held for each pass of the exchange, by the engine's thread, the input port's or a stop.
    juce::CriticalSection passLock;

    // Whether the input port's thread may run passes: from a start until a stop (set under passLock).
    std::atomic<bool> portPasses { false };

    // When the engine's thread means to wake next at the latest (millisecond counter); under queueLock.
    uint32_t plannedWakeMs = 0;

    // Held while a transaction is taken for sending and sent, by the engine or a requester; taken
    // before queueLock, and by a requester only when free.
    juce::CriticalSection sendLock;

    CommPort commPort;

    // false: no-port mode. Set back to true by every stop.
    std::atomic<bool> usePorts { true };

    juce::Array<SysExTransaction*> queue;
    bool accepting = false; // between start and stop; guarded by queueLock
    mutable juce::CriticalSection queueLock;

    // In no-port mode requests are "sent" here; only the latest is kept, since nothing reads it.
    juce::MidiBuffer offlineOutput;
    juce::CriticalSection offlineOutputLock;

    // In no-port mode received messages would come from here; nothing writes it.
    juce::MidiBuffer offlineInput;
    juce::CriticalSection offlineInputLock;

    bool inputOpen = false;
    bool outputOpen = false;
    juce::CriticalSection connectionLock;

    juce::String startInputName;
    juce::String startOutputName;
    juce::CriticalSection startNamesLock;

    uint32_t lastPortCheckMs = 0; // engine thread only

    bool paused = false;
    juce::CriticalSection pauseLock;

    // When a request first went unanswered since the last reply taken (0: none); written by a pass.
    std::atomic<uint32_t> unansweredSinceMs { 0 };

    // What isAnsweringAsOtherModel reports; written by a pass.
    bool otherModelSinceMatch = false;
    uint8_t otherModelAnswered = 0, otherModelExpected = 0;
    mutable juce::CriticalSection otherModelLock;

    bool purgeRequested = false;
    juce::CriticalSection purgeLock;

    // Serialises start and stop between the message thread and the probe thread.
    juce::CriticalSection lifecycleLock;

    juce::MidiBuffer received; // under passLock

    // What the engine's thread sleeps on between passes: set by a received message the port's thread
    // did not take itself, a queued transaction, a purge or a stop. Signalled only with no lock of
    // the engine held.
    WakeEvent wakeEvent;

    // Last, so that it is destroyed first, while the queue it may still touch is alive.
    SysExMultiMsgTimer multiMessageSender { this, 3000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiProcessing)
};
