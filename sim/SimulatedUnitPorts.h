#pragma once

#include "comm/VirtualMidiPorts.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/**
    A simulated Ostra plugged in: its state and responder bound to a virtual port pair.

    The pair is named as a real unit's USB port would be: the program lists an input and an output
    both called "Ostra" by default (the main window looks for ports whose names hold the model's
    name). A second, silent unit is usually published as "Ostra 2", so a scan meets one pair that
    answers and one that does not.

    Every message the program sends is logged, answered by the responder, and the replies go
    through the fault injector and then onto a queue that the unit's own worker thread sends from,
    each after the answer delay, so replies never reach the program on the thread that delivered
    the request.

    Faults are deterministic: the fraction of dropped replies and the byte a corruption flips come
    from a random generator seeded at construction (setFaultSeed). The faults apply in this order to
    each reply: silent, drop next, drop fraction, corrupt, truncate, late; then the vanishing count
    is taken when a reply is sent.

    All public functions may be called from any thread.
*/
class SimulatedUnitPorts : private juce::Thread
{
public:
    static constexpr const char* defaultPortName = "Ostra";
    static constexpr const char* defaultSilentPortName = "Ostra 2";

    /**
        Binds a new unit (state made from seed) to a published pair. A null pair gives a unit that
        never receives anything (isPublished() is false); the publish helpers below return nullptr
        instead.
    */
    SimulatedUnitPorts (std::unique_ptr<VirtualPortPair> pair, int64_t seed = 1);

    /** Stops the worker thread, then withdraws the pair; nothing is sent after this returns. */
    ~SimulatedUnitPorts() override;

    /** A unit whose ports only this process sees (tests). */
    static std::unique_ptr<SimulatedUnitPorts> publishInProcess (int64_t seed = 1,
                                                                 const juce::String& inputName = defaultPortName,
                                                                 const juce::String& outputName = defaultPortName);

    /** A unit whose ports other processes see through a local socket; nullptr when the socket cannot be made. */
    static std::unique_ptr<SimulatedUnitPorts> publishToOtherProcesses (int64_t seed = 1,
                                                                        const juce::String& inputName = defaultPortName,
                                                                        const juce::String& outputName = defaultPortName);

    bool isPublished() const noexcept { return pair != nullptr; }

    /** The pair's identifiers, as the port layer lists them; empty when not published. */
    juce::String getInputIdentifier() const;
    juce::String getOutputIdentifier() const;

    SimulatedUnitState& getState() noexcept { return state; }
    SimulatedUnit& getUnit() noexcept { return unit; }

    //==============================================================================
    // Timing and faults.

    /** Delay of every reply, from the receipt of its request (default 0). */
    void setAnswerDelay (int milliseconds);

    /** No answers at all while set (the requests are still logged). */
    void setSilent (bool shouldBeSilent);

    /** Drops the next count replies. */
    void dropNextReplies (int count);

    /** Drops each reply with this probability (0 to 1), drawn from the seeded generator. */
    void setDropFraction (double fraction);

    /** Flips one bit of a payload byte (the checksum byte for a reply without payload) in the next count replies, so their checksums fail. */
    void corruptNextReplies (int count);

    /**
        Cuts the next count replies to their first keepBytes bytes (at least 1; by default half of
        the message) and ends them with F7, as a message that lost its tail would arrive.
    */
    void truncateNextReplies (int count, int keepBytes = -1);

    /** Sends the next count replies only after delayMilliseconds instead of the answer delay (after the requester's time-out, say). */
    void answerNextLate (int count, int delayMilliseconds);

    /**
        Makes the unit vanish right after the next count replies have been sent, as a unit unplugged
        mid-transfer: it answers nothing more, and its ports leave the lists 50 ms later, once the
        last reply has had time to arrive. 0 vanishes at once.
    */
    void vanishAfterReplies (int count);

    /** Withdraws the ports now; replies still queued are dropped. */
    void withdraw();

    /** Lists the ports again after a withdrawal. */
    void republish();

    /** Whether the unit is gone (withdrawn, or vanished after its replies). */
    bool isWithdrawn() const;

    /** While set, the port layer refuses to open either port. */
    void setRefusesToOpen (bool shouldRefuse);

    /** Reseeds the fault generator. */
    void setFaultSeed (int64_t seed);

    /** Clears every fault, the answer delay and the silent mode, and drops queued replies. */
    void clearFaults();

    //==============================================================================
    // What the unit received and sent.

    /** Every message the program sent to the unit, in order of receipt (also those it did not answer). */
    std::vector<juce::MidiMessage> getReceivedMessages() const;
    int getNumReceivedMessages() const;

    /** The number of received messages with this function byte (byte 5). */
    int countReceived (uint8_t function) const;

    /** Waits until at least count messages have been received; false after the time-out. */
    bool waitForReceivedMessages (int count, int timeoutMilliseconds) const;

    /**
        Waits until every received message has been answered (or dropped) and every queued reply,
        late ones included, has been handed to the ports; false after the time-out.
    */
    bool waitUntilIdle (int timeoutMilliseconds) const;

    /** The number of replies put on the wire (after faults). */
    int getNumRepliesSent() const;

    /** Empties the log of received messages and the count of replies sent. */
    void clearLog();

private:
    void handleMessageFromHost (const juce::MidiMessage& message);
    void queueReply (juce::MidiMessage reply, double receivedAtMs);
    void run() override;

    SimulatedUnitState state;
    SimulatedUnit unit;

    // Fault settings, the queue and the log share one lock; it is never held while calling into the pair.
    juce::CriticalSection lock;
    juce::Random faultRandom;
    int answerDelayMs = 0;
    bool silent = false;
    int dropCount = 0;
    double dropFraction = 0.0;
    int corruptCount = 0;
    int truncateCount = 0;
    int truncateKeepBytes = -1;
    int lateCount = 0;
    int lateDelayMs = 0;
    int vanishCountdown = -1;
    bool withdrawn = false;
    double withdrawAt = 0.0;   // when a vanished unit's ports leave the lists; 0 for none

    std::multimap<double, juce::MidiMessage> pendingReplies;   // by due time; equal times keep their order
    std::vector<juce::MidiMessage> receivedMessages;
    size_t messagesHandled = 0;
    int repliesBeingSent = 0;
    int repliesSent = 0;

    mutable juce::WaitableEvent messageReceived;

    std::unique_ptr<VirtualPortPair> pair;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnitPorts)
};
