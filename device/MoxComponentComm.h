#pragma once

#include "comm/ParamCodec.h"
#include "device/BlockSetCnt.h"
#include "device/ParamStateRecord.h"
#include "device/ParamValueRequest.h"
#include "device/ParameterAction.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectManager;
class MidiProcessing;
class SysExTransaction;
struct ListReply;

/** A performance control as the performance page writes it: slot 0..9, per preset or global, three values and two names. */
struct PerformanceControlRecord
{
    int index = 0;
    bool global = false;
    int32_t values[3] = { 0, 0, 0 };
    juce::String names[2];
};

/**
    The mix-in through which every page, dialog and panel that talks to the unit directly sends its
    requests and receives the answers.

    It owns the page's pending requests, a function-0x01 codec with its record, two coalescing lanes
    for parameter changes, a set of tracked blocks and the state that merges rapid edits into one undo
    step. It sends through the communication engine and never blocks: the page calls processPending()
    on every tick of its timer, which hands each finished request, in the order the unit answered, to the virtual
    callbacks the page overrides, and then sends what the lanes hold back.

    The lanes: while a change of a parameter is unanswered, a newer change of the same parameter (with
    non-zero flags on lane 0, always on setParameterOnLane) waits in the lane instead of being sent,
    replacing any change already waiting, and goes out once the answer has been handled. While a lane
    holds a waiting change it holds the settings' busy counter at 1 at least, which suspends polling.

    Transactions carry this owner's flags in their userTag: keepTransaction (the page deletes it after
    its reply was handled; until then it is the mixin's), replyHandled, warnOnTimeOut.

    Destroying the mixin releases the busy counter its lanes hold, deletes its finished requests and
    cancels the rest, which are deleted once the engine has let go of them (TransactionReaper).

    Message thread only (or the one thread that owns the object, for a probe thread).
*/
class MoxComponentComm
{
public:
    /** The services a mixin works with; any may be missing, and then what needs it does nothing. */
    struct Services
    {
        MidiProcessing* engine = nullptr;
        EffectManager* effectManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;

        /**
            The block's current channel (0 to 3) as the device model knows it; false when it does not.
            Undo reads the value to restore on that channel. Without it the channel is 0.
        */
        std::function<bool (uint16_t blockId, int& channel)> blockChannel;
    };

    /** One coalescing lane. parked holds block id 0 when nothing waits. */
    struct ParamLane
    {
        bool counted = false;
        ParamValueRequest parked{ 0, ParamValueRequest::noParamId, 0, 0.0f };
        SysExTransaction* inFlight = nullptr;
        ParamValueRequest lastSent;
        float lastValue = 0.0f;
    };

    // The owner's flags in a transaction's userTag.
    static constexpr uint32_t keepTransaction = 1;
    static constexpr uint32_t replyHandled = 2;
    static constexpr uint32_t warnOnTimeOut = 4;
    static constexpr uint32_t pageRead = 8;

    /** Request ids of the function-0x01 requests the mixin builds or answers by name (on models 16 to 18). */
    enum RequestIds : uint32_t
    {
        subId25Request = 25,
        valueAndTextRequest = ParamCodec::requestValueAndText,
        subId27Request = ParamCodec::requestWholeValue,
        paramInfoRequest = ParamCodec::requestParamDefinition,
        valueTextRequest = ParamCodec::requestValueName,
        subId34Request = 34,
        subId35Request = 35,
        subId57Request = ParamCodec::requestModifierId,
        subId58Request = ParamCodec::requestAttachModifier,
        nameRequest = ParamCodec::requestCabinetName,
        subId81Request = 81,
        subId88Request = ParamCodec::requestAskSceneChannel,
        subId90Request = ParamCodec::requestAskSceneBypass,
        subId122Request = 122,
        trackedBlockRequest = 123
    };

    /** The global block: its parameters 1332 to 1347 report their value in the text, and it holds the global performance controls. */
    static constexpr uint16_t globalBlockId = 1;

    /** Time-out of every request the mixin sends. */
    static constexpr uint32_t requestTimeoutMs = 3000;

    /** The model byte of the codec until the page copies the unit's. */
    static constexpr uint8_t initialModelByte = 16;

    static constexpr int numLanes = 2;
    static constexpr int dataBufferSize = 512;

    /** The count that onReply35 receives with the data buffer. */
    static constexpr int reply35Count = 128;

    /** A mixin working with the given services (the singleton container's, for the program's pages). */
    explicit MoxComponentComm (const Services& services);

    /** See the class description. */
    virtual ~MoxComponentComm();

    //==============================================================================
    // Virtual operations, in the order of the class's virtual table. The callbacks do nothing here;
    // pages override those they need. All run on the message thread, from processPending().

    /**
        Hands every finished request to its callback in the order the unit answered them (the order
        the engine sent them in; one never sent waits for every request queued before it); then sends
        what each lane holds back when the lane is free. A call made from inside one of its callbacks
        returns at once.
    */
    virtual void processPending();

    /** Asks the engine to drop every pending request unsent; those not yet sent come back cancelled. */
    virtual void cancelPending();

    /** Replies to requests 9 to 16, 82 and 26. */
    virtual void onParameterState (const ParamStateRecord& state);

    /**
        A read of a value (requests 25, 26 and 27) that the unit answered with its error flag: what
        was asked (a, b) and the unit's error code. Nothing reaches the value callbacks for it.
    */
    virtual void onReadRefused (uint32_t requestId, uint32_t a, uint32_t b, uint32_t errorCode);

    /** Reply to request 25. */
    virtual void onReply25 (const ParamStateRecord& state);

    /** Reply to request 27: blockId, paramId and the reply's value as intValue. */
    virtual void onReply27 (const ParamStateRecord& state);

    /** Reply to request 34: its a, b and value (b is kept as the data parameter id). */
    virtual void onReply34 (uint32_t a, uint32_t b, uint32_t value);

    /** Reply to request 35: data is the mixin's data buffer (dataBufferSize bytes), count is reply35Count. */
    virtual void onReply35 (uint32_t a, uint32_t b, const uint8_t* data, int count);

    /** Replies to requests 57 and 58. */
    virtual void onReply57 (uint32_t a, uint32_t b, uint32_t value);

    /** Reply to request 28, after the effect manager took in the definition. */
    virtual void onParamInfo (uint32_t a, uint32_t b);

    /** Reply to request 122: the block and its global-block link. */
    virtual void onReply122 (uint32_t a, uint32_t value);

    /** Reply to request 81, whatever its flag. */
    virtual void onReply81 (uint32_t flag);

    /** Reply to a function-0x1F request: the header's first field, the list and all reply bytes. */
    virtual void onListReply (uint32_t first, const ListReply& list, const juce::MemoryBlock& replyBytes);

    /** Reply to request 31; a reply with a non-zero flag arrives as a = 0, b = 0 and an empty text. */
    virtual void onTextReply (uint32_t a, uint32_t b, uint32_t zero, const juce::String& text);

    /** Reply to request 75. */
    virtual void onNameReply (const juce::String& text, uint32_t value);

    /** Replies to requests 88 and 90: their a and value. */
    virtual void onReply88 (uint32_t a, uint32_t value);
    virtual void onReply90 (uint32_t a, uint32_t value);

    /** Reply to request 123, after the tracked block's entry was updated (also when none matched). */
    virtual void onTrackedBlockReply (uint32_t a, uint32_t value);

    /** Any completed request of a function other than 0x01 and 0x1F. */
    virtual void onOtherReply (SysExTransaction& transaction, uint32_t flags);

    /**
        A change or read of a parameter's value (requests 9 to 15, 82, 26 and 27) ended without the
        unit's value of that parameter: it timed out, its answer was garbled or named another
        parameter, or the unit refused it. What the page shows of the parameter may not be what the
        unit holds. Not called for a request that was cancelled.
    */
    virtual void onValueUnanswered (uint16_t blockId, uint16_t paramId);

    /**
        Sends one parameter change. With an undo manager the change is recorded as a ParameterAction
        (merged with the last one when the same block, parameter and request id changed less than
        100 ms before) and the undo manager performs it, which calls this again without one. With
        non-zero flags, a change of the parameter lane 0 has in flight waits in lane 0; otherwise it is
        sent at once, and takes lane 0 when the lane is free.
    */
    virtual void setParameter (const ParamValueRequest& request, uint8_t flags, juce::UndoManager* undoManager);

    /**
        Sends one parameter change meant for a channel of the block (0 to 3): as setParameter without
        an undo manager when the channel is -1 or the block's current channel (as the device model
        knows it); otherwise the block is switched to that channel for the change (request 22), back
        to its current channel after it, and the value of the current channel asked again, so that the
        change lands in the channel it was meant for and the page goes on showing the current one.
    */
    void setParameterOnChannel (const ParamValueRequest& request, uint8_t flags, int channel);

    /** Writes a performance control (request 9, flags 0): block 201, or with the global flag block 1 from parameter 8309. */
    virtual void setPerformanceControl (const PerformanceControlRecord& control);

    /** Turns a completed function-0x01 request into the callback of its request id. */
    virtual void handleReply (SysExTransaction& transaction, uint32_t flags);

    //==============================================================================
    // Sending.

    /**
        Queues a built message as a new request (3000 ms unless given) with userTag 0 and lists it as
        pending; returns it (owned by the mixin until its reply was handled), or nullptr without an engine.
    */
    SysExTransaction* sendRequest (const juce::MidiMessage& message, uint32_t timeoutMs = requestTimeoutMs);

    /** Sends a change through lane 0 or 1: a change of the parameter in flight on that lane always waits. */
    void setParameterOnLane (const ParamValueRequest& request, int lane);

    /**
        Sends an undo or redo of a parameter edit (through setParameter without an undo manager) by
        the lane its edit went through: it replaces a change of that parameter still waiting there
        (whatever its request id), and waits behind the one in flight, so that no late edit
        overrides it. Without an edit of the parameter in a lane it is sent at once. With a channel
        other than the block's current one it is sent on that channel as setParameterOnChannel does.
    */
    void sendUndoOrRedo (const ParamValueRequest& request, uint8_t flags, int channel = -1);

    /**
        The value of a parameter that an undo step must go back to, in the units of undoRequestId:
        the value the editor last sent (or holds waiting in a lane) when no answer about the
        parameter has been handled since; false when the unit's answer is as new or newer, or the
        last change sent no value of that kind (a step), so that the reported value holds.
    */
    bool getNewerSentValue (uint16_t blockId, uint16_t paramId, uint32_t undoRequestId, float& value) const;

    /**
        Whether the newest change of a parameter the mixin sent (or holds waiting in a lane) has not
        been answered yet: what the unit reports of the parameter until then is older than what the
        player set. Inside a callback, the answer being handled counts as handled.
    */
    bool isChangeOnItsWay (uint16_t blockId, uint16_t paramId) const;

    // Request builders; the request id is sent on models 16 to 18 (0 otherwise), the value is kept
    // from the previous message except where given. Each returns the request or nullptr.
    SysExTransaction* requestSubId25 (uint32_t a, uint32_t b);
    SysExTransaction* requestValueAndText (uint32_t a, uint32_t b);
    SysExTransaction* requestSubId27 (uint32_t a, uint32_t b);
    SysExTransaction* requestParamInfo (uint32_t a, uint32_t b);
    SysExTransaction* requestSubId34 (uint32_t a, uint32_t b);
    SysExTransaction* requestSubId35 (uint32_t a, uint32_t b);
    SysExTransaction* requestSubId57 (uint32_t a, uint32_t b);

    /** Request 114 (models 16, 17) or 121 (model 18); its reply calls nothing. */
    SysExTransaction* requestModelSubId (uint32_t a, uint32_t value, uint32_t b);

    /** Asks for the state of every tracked block whose hold is not in force (request 123 on the Ostra), when the unit supports it. */
    void refreshTrackedBlocks();

    /** Asks for the value list of n (function 0x1F); the answer arrives in onListReply. */
    SysExTransaction* requestFunction1F (uint32_t n);

    /** Writes up to 10 characters of text, two per parameter, into parameters first to first + 4 of a block. */
    void setTextParameters (uint16_t blockId, uint16_t firstParamId, const juce::String& text);

    /** Sends the MIDI control change (controller, value 0) on the unit's channel; no answer is expected. */
    SysExTransaction* sendControlChange (int controller);

    //==============================================================================
    // State.

    /** The codec: its model byte is the page's copy of the unit's, which the page sets when it refreshes from the device. */
    ParamCodec& getCodec() noexcept { return codec; }
    void setModelByte (uint8_t model) noexcept { codec.model = model; }

    int getNumPending() const noexcept { return pending.size(); }

    /**
        Requests are numbered as they are queued, from 1: the number the next request will get, and
        (inside a callback) the number of the request whose answer is being handled. Answers are
        handled in the order the unit gave them, which need not be the order of these numbers (an
        edit goes out before the reads queued ahead of it).
    */
    uint64_t getNextRequestNumber() const noexcept { return queuedCount + 1; }
    uint64_t getNumberOfAnswerBeingHandled() const noexcept { return answerNumber; }

    /** Whether the reply being handled (inside a callback) answers a change of a value (requests 9 to 16 and 82), not a read. */
    bool isHandlingAnswerToChange() const noexcept { return handlingAnswerToChange; }

    /**
        While one of these lives, the edits recorded for undo belong to the player's gesture given (0
        for none): the edits of one gesture of one parameter form one undo step, however far apart.
    */
    class ScopedEditGesture
    {
    public:
        ScopedEditGesture (MoxComponentComm& owner, uint32_t gesture) : setter (owner.editGesture, gesture) {}

    private:
        juce::ScopedValueSetter<uint32_t> setter;
    };

    /**
        While one of these lives, the requests the mixin sends are reads that only refresh the page
        (its periodic polling): they carry pageRead and go to the engine as background requests, so
        that the page's edits go before them.
    */
    class ScopedPageReads
    {
    public:
        explicit ScopedPageReads (MoxComponentComm& owner) : setter (owner.sendingPageReads, true) {}

    private:
        juce::ScopedValueSetter<bool> setter;
    };

    /** How many of the page's reads (see ScopedPageReads) are still unhandled: a page polls again only once they are 0. */
    int getNumPendingPageReads() const noexcept;
    SysExTransaction* getPending (int index) const noexcept { return pending[index]; }

    const ParamLane& getLane (int lane) const noexcept { return lanes[juce::jlimit (0, numLanes - 1, lane)]; }

    BlockSetCnt& getTrackedBlocks() noexcept { return trackedBlocks; }

    const uint8_t* getDataBuffer() const noexcept { return dataBuffer; }
    uint32_t getDataParamId() const noexcept { return dataParamId; }

    /** The last edit recorded for undo, as a plain record. */
    const ParameterAction& getLastEdit() const noexcept { return lastEdit; }

    const Services& getServices() const noexcept { return mixinServices; }

    /** Replaces the millisecond counter that undo merging and block tracking read (tests). */
    void setMillisecondClock (std::function<uint32_t()> clock);

protected:
    /** The settings' busy counter is taken by the lanes through these. */
    void raiseBusyCount (ParamLane& lane);
    void lowerBusyCount (ParamLane& lane);

private:
    /** Sends the edit with an undo step; false, nothing sent, when the old value was never read (no undo is possible). */
    bool recordUndoableChange (const ParamValueRequest& request, uint8_t flags, juce::UndoManager& undoManager);
    void setParameterOn (int lane, const ParamValueRequest& request, bool mayWait);
    void park (ParamLane& lane, const ParamValueRequest& request);
    void setParameterReplacingLanes (const ParamValueRequest& request);
    void addPending (SysExTransaction* transaction);
    void rememberSent (const ParamValueRequest& request, uint64_t sequence);
    void rememberConfirmed (uint32_t blockId, uint32_t paramId);
    SysExTransaction* sendChange (const ParamValueRequest& request);
    SysExTransaction* sendSimpleRequest (uint32_t requestId, uint32_t a, uint32_t b);
    void finishTransaction (SysExTransaction* transaction);
    SysExTransaction* findNextFinished() const;
    void handleFinished (SysExTransaction& transaction);
    void noteChangeFinished (const SysExTransaction& transaction);
    void handleParameterTransaction (SysExTransaction& transaction, uint32_t flags);
    void noteAnswered (uint32_t blockId, uint32_t paramId) noexcept;
    void sendParkedChanges();
    void reportTimeOut (const SysExTransaction& transaction, uint32_t flags);
    uint32_t requestIdFor (uint32_t id) const noexcept;
    uint32_t now() const;
    int getMidiChannel() const;

    // The reply rules of the parameter replies.
    void fillUnitsValue (ParamStateRecord& state, bool withOnOff, bool withDisplayKind14) const;
    static void applyGlobalBlockRule (ParamStateRecord& state);
    void handleParameterReply (const juce::MidiMessage& reply);
    void handleReply25 (const ParamMessageHalf& half);
    void handleReply26 (const ParamMessageHalf& half);
    void handleReply123 (const ParamMessageHalf& half);

    JUCE_DECLARE_WEAK_REFERENCEABLE (MoxComponentComm)

    Services mixinServices;
    juce::Array<SysExTransaction*> pending;
    juce::Array<uint64_t> pendingNumbers; // the number each pending request was queued with
    ParamCodec codec{ initialModelByte };
    ParamLane lanes[numLanes];
    uint8_t dataBuffer[dataBufferSize] = {};
    uint32_t dataParamId = 0;
    BlockSetCnt trackedBlocks;
    ParameterAction lastEdit;

    /**
        Per parameter (block id << 16 | parameter id): the last value sent or parked, with the number
        of its request (parkedSequence while it waits in a lane); finished once that request has been
        handled, confirmed once an answer about the parameter has been handled since (answers are
        handled in the order the unit gave them, so that answer tells of the unit after the change).
    */
    struct SentValue
    {
        uint32_t requestId = 0;
        float value = 0.0f;
        uint64_t sentSequence = 0;
        bool finished = false;
        bool confirmed = false;
    };

    static constexpr uint64_t parkedSequence = ~(uint64_t) 0;
    static constexpr size_t maxSentValues = 4096;

    std::map<uint32_t, SentValue> sentValues;
    uint64_t queuedCount = 0;
    uint64_t answerNumber = 0;

    std::function<uint32_t()> millisecondClock;
    bool processing = false;
    bool sendingUndoOrRedo = false;
    bool sendingPageReads = false;
    uint32_t editGesture = 0;
    bool handlingAnswerToChange = false;

    /** The parameter (block id << 16 | parameter id) whose value the reply being handled gave, if any. */
    std::optional<uint32_t> answeredParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxComponentComm)
};
