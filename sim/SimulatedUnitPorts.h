#pragma once

#include "comm/VirtualMidiPorts.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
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
    through the fault injector and then onto a queue, each due after the answer delay. A reply due at
    once is sent by the thread that received the request, as soon as it has been answered; the
    unit's own worker thread sends what is due later (delayed, late and held replies). Either way a
    reply reaches the program through the pair's own delivery, never on the thread that delivered
    the request, and the replies leave in the queue's order.

    Faults are deterministic: the fractions of faulty replies and the byte a corruption flips come
    from a random generator seeded at construction (setFaultSeed). The counted faults (drop,
    corrupt, garble, truncate, other model, late, stale, unsolicited, duplicate, reorder) apply only
    to replies whose request matches the fault target (setFaultTarget; by default every request).
    They apply in this order to each reply: silent, drop next, drop fraction, the mixed fractions,
    refuse, corrupt, garble, truncate, other model, late; then a stale or unsolicited message goes out
    before it and a duplicate after it, and a reordered reply waits for the next one. The vanishing
    count is taken when a reply is sent. Every fault can also be set by a text command
    (applyFaultCommand), as ostra-sim's command line and control channel give them.

    The log of received messages is bounded (maxLoggedMessages, maxLoggedBytes): the oldest
    messages leave it first, while the counts go on counting every message.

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

    /**
        The same unit with its ports not yet listed: it can be set up (state, faults) before any
        program can reach it, and publish() then lists its ports.
    */
    static std::unique_ptr<SimulatedUnitPorts> preparedForOtherProcesses (int64_t seed = 1,
                                                                          const juce::String& inputName = defaultPortName,
                                                                          const juce::String& outputName = defaultPortName);

    /** Lists the ports of a unit made by preparedForOtherProcesses; false when the socket cannot be made. */
    bool publish() { return replug(); }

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

    /**
        Sends the next count replies only after delayMilliseconds instead of the answer delay (after
        the requester's time-out, say). A late answer is timed against the requester's time-out, so
        it is lengthened by the build's wait scale as that is (core/WaitScale.h).
    */
    void answerNextLate (int count, int delayMilliseconds);

    /**
        Sends at once, in their order, the replies that wait for their time (an answer delay, a late
        answer): a test that holds an answer back for as long as it needs lets it go here.
    */
    void sendWaitingRepliesNow();

    /**
        Makes the unit vanish right after the next count replies have been sent, as a unit unplugged
        mid-transfer: it answers nothing more, and its ports leave the lists 50 ms later, or once the
        port layer has handed the last reply to the program if that takes longer. 0 vanishes at once.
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

    /** Which requests the counted faults act on; a field of -1 matches anything. */
    struct FaultTarget
    {
        int function = -1;      // the request's function byte
        int64_t requestId = -1; // a function-0x01 request's id
        int64_t a = -1;
        int64_t b = -1;
        int64_t value = -1;
        std::vector<uint8_t> data; // the first bytes after the function byte (empty: any)
        int skip = 0;           // replies to matching requests that pass before the faults act

        bool matches (const juce::MidiMessage& request) const;
    };

    /** Makes the counted faults act only on replies to requests that match (the default matches all). */
    void setFaultTarget (const FaultTarget& target);

    /**
        When the next request that matches target arrives (after target.skip matching ones have
        passed), the unit's current preset becomes preset, as when the player turns to it on the front
        panel, before the unit takes that request in. Each call arms one change, used once; several
        may wait at a time, each counting its own matches. backToPrevious turns it back to the preset
        it held before the last change made so (a turn away and back).
    */
    void changePresetOnRequest (const FaultTarget& target, int preset);

    /** The preset of changePresetOnRequest that turns the panel back to the one held before the last armed change. */
    static constexpr int backToPrevious = -1;

    /**
        Drops the replies to the next count requests that match target (after target.skip matching
        ones have passed), apart from the counted faults and their target. Each call arms a count of
        its own; several may wait at a time, each counting its own matches.
    */
    void dropRepliesTo (const FaultTarget& target, int count);

    /**
        When the next request that matches target arrives (after target.skip matching ones have
        passed), the replies that wait for their time (a late answer) are sent before that request's
        own: a late answer to an earlier asking lands first on the asking after it. Each call arms
        one release, used once.
    */
    void sendWaitingRepliesOnRequest (const FaultTarget& target);

    /**
        When the next request that matches target arrives (after target.skip matching ones have
        passed), the unit takes it in (acts on it, as it stores the end of an upload) and is
        unplugged before its answer leaves: it answers nothing more, and its ports leave the lists as
        after vanishAfterReplies. Used once.
    */
    void vanishOnRequest (const FaultTarget& target);

    /**
        The replies to the next request that matches target (after target.skip matching ones have
        passed) are held back until the unit receives its next request, and then leave before that
        request's own: a late answer lands on whatever is asked next. Each call arms one hold, used
        once.
    */
    void holdRepliesTo (const FaultTarget& target);

    /** How many faults armed on a request (preset changes, holds, a vanishing) still wait for it. */
    int getNumArmedRequestFaults() const;

    /** How many preset changes armed by changePresetOnRequest still wait for their request. */
    int getNumArmedPresetChanges() const;

    /**
        Each reply is dropped, sent late (after lateMilliseconds, lengthened as answerNextLate's) or
        corrupted with these probabilities, drawn from the seeded generator, whatever the target.
    */
    void setFaultFractions (double dropFraction, double lateFraction, double corruptFraction, int lateMilliseconds);

    /**
        Cuts the payload of the next count replies to half and frames it again with a valid checksum,
        so the reply passes the checksum but holds less than its own fields announce.
    */
    void garbleNextReplies (int count);

    /** Answers the next count function-0x01 requests with the unit's error flag (code) instead of their answer. */
    void refuseNextReplies (int count, uint32_t code = 1);

    /** Sends the next count replies twice. */
    void duplicateNextReplies (int count);

    /** Sends the reply to the previous request again before each of the next count replies. */
    void sendStaleBeforeNextReplies (int count);

    /**
        Sends an unasked message before each of the next count replies: for a function-0x01 reply, one
        with the same request id that names another block and value; else the previous reply again.
    */
    void sendUnsolicitedBeforeNextReplies (int count);

    /** Holds each of the next count replies back until the reply after it has gone (at most 200 ms). */
    void reorderNextReplies (int count);

    /** Sends the next count replies with another model byte (framed again with a valid checksum). */
    void answerNextWithOtherModel (int count, uint8_t otherModel = 0x10);

    /**
        While the unit's current preset is one of these, its answers to parameter reads and writes
        (requests 9 to 16, 26, 27 and 82) carry an error flag, as when that preset's block is broken.
    */
    void setValueErrorPresets (const juce::Array<int>& presets);

    /**
        Unplugs the unit and plugs it back at once under the same port names but a new port identity
        (a new pair): whoever holds the old ports sends into a dead pair. False when the new pair
        could not be published.
    */
    bool replug();

    /**
        Applies one fault command and returns the reply text ("ok ..." or "error: ..."). The commands:
        "drop N", "drop-fraction F", "corrupt N", "garble N", "refuse N [CODE]", "truncate N [BYTES]", "late N MS",
        "delay MS", "duplicate N", "stale N", "unsolicited N", "reorder N", "model N [BYTE]",
        "fractions DROP LATE CORRUPT MS", "target any" or "target [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]",
        "change-preset P [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]",
        "drop-to N [fn=X] [id=N] [a=N] [b=N] [value=N] [data=HEX] [skip=N]",
        "vanish-on [fn=X] [id=N] ... [skip=N]", "hold-to [fn=X] [id=N] ... [skip=N]",
        "value-errors [P ...]", "silent on|off", "vanish N", "withdraw", "republish", "replug",
        "seed N", "clear", "help". A leading "fault " is ignored. Any thread.
    */
    juce::String applyFaultCommand (const juce::String& line);

    /** The help text of applyFaultCommand, one command a line. */
    static juce::String getFaultCommandHelp();

    static constexpr int maxLoggedMessages = 4096;
    static constexpr size_t maxLoggedBytes = 8u * 1024u * 1024u;

    /** Clears every fault, the answer delay and the silent mode, and drops queued replies. */
    void clearFaults();

    //==============================================================================
    // What the unit received and sent.

    /**
        The messages the program sent to the unit, in order of receipt (also those it did not answer):
        the latest ones, within the log's bounds.
    */
    std::vector<juce::MidiMessage> getReceivedMessages() const;

    /** How many messages the unit received since the log was last cleared (every one, logged or not). */
    int getNumReceivedMessages() const;

    /** The number of received messages with this function byte (byte 5), every one counted. */
    int countReceived (uint8_t function) const;

    /** The number of received parameter requests (function 0x01) with this request id, every one counted. */
    int countReceivedRequests (uint32_t requestId) const;

    /** Waits until at least count messages have been received; false after the time-out (lengthened by the build's wait scale). */
    bool waitForReceivedMessages (int count, int timeoutMilliseconds) const;

    /**
        Waits until every received message has been answered (or dropped) and every queued reply,
        late ones included, has been handed to the ports; false after the time-out (lengthened by
        the build's wait scale).
    */
    bool waitUntilIdle (int timeoutMilliseconds) const;

    /** The number of replies put on the wire (after faults). */
    int getNumRepliesSent() const;

    /**
        The SysEx messages the unit answered with nothing at all (before faults), the latest 256:
        requests it does not know, messages it cannot read or meant for another model. An
        acknowledgement the program sends is never answered and is not counted.
    */
    std::vector<juce::MidiMessage> getUnansweredMessages() const;

    /** Empties the log of received and unanswered messages and the count of replies sent. */
    void clearLog();

private:
    // The parts of applyFaultCommand: each applies the commands of its kind from the command's
    // words and answers, or answers nothing when the command is not of its kind.
    juce::String applyShapedFault (const juce::StringArray& words);
    juce::String applyFaultTarget (const juce::StringArray& words);
    juce::String applyPresetChangeOnRequest (const juce::StringArray& words);
    juce::String applyArmedDrop (const juce::StringArray& words);
    bool takeArmedDrop (const juce::MidiMessage& request);
    juce::String applyArmedOnRequest (const juce::StringArray& words);
    void releaseHeldReplies (double receivedAtMs);
    void beginVanishing();
    void changePresetIfArmed (const juce::MidiMessage& request);
    void releaseWaitingRepliesIfArmed (const juce::MidiMessage& request, double receivedAtMs);
    void bringWaitingRepliesForward (double dueAtMs);
    juce::String applyStateFault (const juce::StringArray& words);

    void handleMessageFromHost (const juce::MidiMessage& message);
    void logReceived (const juce::MidiMessage& message);
    void queueReply (juce::MidiMessage reply, double receivedAtMs, const juce::MidiMessage& request, bool holdUntilNextRequest = false);
    void applyValueErrors (const juce::MidiMessage& request, std::vector<juce::MidiMessage>& replies) const;
    void run() override;

    /**
        Sends, in order, every queued reply whose time has come; whether any was sent. On the thread
        that received the request it gives up at once when the pair is busy, and the worker sends.
    */
    bool sendDueReplies (bool onReceivingThread);

    /** Whether the worker has something to wait for: a reply not yet due, a held reply or a withdrawal. */
    bool needsWorker() const;

    using Publisher = std::unique_ptr<VirtualPortPair> (*) (const juce::String&, const juce::String&);

    /** A unit that publishes (and republishes) its ports with publisher: now when listNow, else at publish(); nullptr when listing fails. */
    static std::unique_ptr<SimulatedUnitPorts> create (Publisher publisher, bool listNow, int64_t seed, const juce::String& inputName,
                                                       const juce::String& outputName);

    Publisher publisher = nullptr;
    juce::String publishedInputName, publishedOutputName;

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
    double vanishStartedMs = 0.0;

    FaultTarget faultTarget;
    int targetSkipsLeft = 0;

    struct PresetChangeOnRequest
    {
        FaultTarget target;
        int skipsLeft = 0;
        int preset = 0;
    };

    std::vector<PresetChangeOnRequest> presetChangesOnRequest;
    std::atomic<int> presetBeforeChange{ 0 };

    struct ReleaseOnRequest
    {
        FaultTarget target;
        int skipsLeft = 0;
    };

    /** Takes (removes) the first of these armed faults that the request fires, counting its skips; whether one fired. */
    static bool takeArmed (std::vector<ReleaseOnRequest>& armed, const juce::MidiMessage& request);

    std::vector<ReleaseOnRequest> releasesOnRequest;
    std::vector<ReleaseOnRequest> vanishesOnRequest;
    std::vector<ReleaseOnRequest> holdsOnRequest;
    bool releaseHeldOnNextRequest = false;

    struct ArmedDrop
    {
        FaultTarget target;
        int skipsLeft = 0;
        int count = 0;
    };

    std::vector<ArmedDrop> armedDrops;
    double mixedDropFraction = 0.0, mixedLateFraction = 0.0, mixedCorruptFraction = 0.0;
    int mixedLateDelayMs = 0;
    int garbleCount = 0;
    int refuseCount = 0;
    uint32_t refuseCode = 1;
    int duplicateCount = 0;
    int staleCount = 0;
    int unsolicitedCount = 0;
    int reorderCount = 0;
    int otherModelCount = 0;
    uint8_t otherModelByte = 0x10;
    juce::Array<int> valueErrorPresets;
    juce::MidiMessage previousReply;
    bool havePreviousReply = false;
    juce::MidiMessage heldReply;
    bool haveHeldReply = false;
    double heldReplyDueAt = 0.0;

    std::multimap<double, juce::MidiMessage> pendingReplies;   // by due time; equal times keep their order
    std::deque<juce::MidiMessage> receivedMessages;            // the latest, within the bounds
    size_t loggedBytes = 0;
    size_t messagesReceived = 0;
    std::map<uint8_t, int> receivedByFunction;
    std::map<uint32_t, int> receivedByRequestId;               // parameter requests (function 0x01)
    std::deque<juce::MidiMessage> unansweredMessages;
    size_t messagesHandled = 0;
    int repliesBeingSent = 0;
    int repliesSent = 0;

    mutable juce::WaitableEvent messageReceived;

    // Held by whoever sends replies (the receiving thread or the worker), before the pair's lock.
    juce::CriticalSection sendLock;

    // The pair is replaced by a replug; replies are sent under this lock, never while holding the other.
    juce::CriticalSection pairLock;
    std::unique_ptr<VirtualPortPair> pair;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnitPorts)
};
