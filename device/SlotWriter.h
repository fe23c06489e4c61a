#pragma once

#include "comm/ParamCodec.h"
#include "device/PresetBlockList.h"
#include "device/SlotOutcome.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

class SysExTransaction;

/**
    The one way the editor changes what the unit stores in a preset or cabinet slot. Every job that
    writes a slot (the player's Save, Save a Copy, the batch edit, the librarian's SAVE and amp jobs,
    the bundle import, pasting a preset into a slot, importing a cabinet) runs its writes through it,
    on its own worker thread.

    A write never relies on the edit buffer: the unit's front panel can change the current preset
    at any moment. An image goes straight into its slot, its header naming the slot; the slot is read
    first (what it held) and read back after (what it holds now), and compared: the same as what was
    meant is written, the same as before is as it was (the stream is sent again when only its answers
    were lost), anything else is put back as it was. Where the edit buffer must be stored (the
    player's edits, a job's changes made on the unit), its image is captured first between two looks
    at which preset the unit holds and whether it is edited, and the image itself must prove to be the
    meant one (its name, and the caller's own test): a preset turned away and back reloads without its
    edits, and a late image of another preset can never pass. Then the image goes straight into the
    slot like any other.

    Every read takes only replies that match its request by function and content (a dump of the slot
    asked for, a reply echoing the request), and is asked again when a part of it was lost; a dump
    whose end arrives before all its parts is known at once to be broken. A surprising read-back is
    read once more, so that a late answer never decides what a slot holds.

    It calls nothing but its link and keeps no state between writes. Made and used on one job thread.
*/
class SlotWriter
{
public:
    /** What a paced upload ended with. */
    struct UploadEnd
    {
        uint32_t state = 0;     // the sender's end state (SysExMultiMsgTimer::State)
        uint32_t sent = 0;      // the messages the sender queued
        uint32_t total = 0;     // the messages of the stream
        uint32_t errorCode = 0; // the unit's refusal, when state is a device error

        bool isDone() const noexcept;

        /** Whether the stream's last message went out: the unit may have stored it. */
        bool lastMessageSent() const noexcept { return total > 0 && sent >= total; }
    };

    /** How the writer reaches the unit: the job thread that runs it. */
    class Link
    {
    public:
        virtual ~Link() = default;

        /**
            Queues the transaction on the engine and sleeps until the engine has let go of it; its
            final status (SysExTransaction::Status), 0 when it was never queued.
        */
        virtual uint32_t exchange (SysExTransaction& transaction) = 0;

        /** Sends a stream through the engine's paced sender and waits for its end. */
        virtual UploadEnd upload (const juce::MemoryBlock& stream) = 0;

        /** Whether the job was asked to stop (then nothing more is begun). */
        virtual bool shouldStop() = 0;

        /** Whether the unit's ports are still there. */
        virtual bool isConnected() = 0;

        /** The time-outs of a short request and of a dump. */
        virtual uint32_t getRequestTimeoutMs() = 0;
        virtual uint32_t getDumpTimeoutMs() = 0;

        /** The request id sent for a function-0x01 request on this unit's model byte. */
        virtual uint32_t wireRequestId (uint32_t requestId) = 0;

        /** Marks a transaction before it is queued (a librarian transfer's priority, say). */
        virtual void prepare (SysExTransaction&) {}

        /**
            What the slot holds as far as the write knows now, published as the write goes: a job
            cut short tells the player what its last word was. Called on the job's thread.
        */
        virtual void noteSlot (int /*number*/, const SlotOutcome& /*outcome*/) {}
    };

    /** One preset as the unit sent it: the dump's messages and the image's words. */
    struct PresetImage
    {
        juce::MemoryBlock dump;
        juce::MemoryBlock words;

        /** The name the image holds, as the unit shows it (up to its first 0, 7-bit, trailing blanks cut). */
        juce::String getName() const;
    };

    /** What the edit buffer must be for a capture to take it. */
    struct Expectation
    {
        /** The preset the unit must hold; -1: whichever it holds at the first look. */
        int preset = -1;

        /** Whether the edit buffer must hold changes not stored (the caller made them, or the player has). */
        bool mustBeEdited = false;

        /**
            The caller's own test of the image (empty: none): that it is the slot's with the
            caller's change, say. Called on the job's thread between the second look and the write.
        */
        std::function<bool (const PresetImage& image, const PresetBlockList& held)> isMeant;
    };

    /** Why a capture did not take the edit buffer. */
    enum class Capture
    {
        taken,
        presetChanged, // the unit holds another preset
        changesLost,   // the unit holds the preset without the changes (reloaded, or stored on the unit)
        notMeant,      // the image read is not the one meant
        failed         // the unit did not answer (or the job was asked to stop)
    };

    /** The most times one read is asked; a try that brought no answer at all counts as silentTryCost tries. */
    static constexpr int maxReadTries = 8;
    static constexpr int silentTryCost = 4;

    /** The most times one write is sent while the slot reads back as it was and only answers were lost. */
    static constexpr int maxWriteTries = 8;

    /** The most captures begun when a look at the unit went unanswered or the image read was not the one looked at. */
    static constexpr int maxCaptureRounds = 4;

    /** Why a slot is unknown while its image goes out: from its first message on, the unit may take it. */
    /** Why a slot a write was to change holds what it held: the write had not begun. */
    static constexpr const char* notBegunReason = "the write had not begun";

    static constexpr const char* whileWrittenReason = "the connection to the unit was lost while it was being written: it holds "
                                                      "either the new contents or what it held before";

    /** Why a slot whose write stopped before its last message is as it was. */
    static constexpr const char* cutOffReason = "the write was cut off before its last message, and the unit stores what is written "
                                                "only once it has all of it";

    /**
        What a slot noted as being written holds, given the stream that goes out: while its last
        message has not gone (sent of total), as it was; else the outcome as noted.
    */
    static SlotOutcome whileUploading (const SlotOutcome& noted, uint32_t sent, uint32_t total);

    /** The dump request's bank that names the edit buffer. */
    static constexpr int editBufferBank = 127;

    static constexpr int presetsPerBank = 128;

    SlotWriter (Link& linkToUse, uint8_t modelByte);

    //==============================================================================
    /** Reads one stored preset (or the edit buffer for bank 127); false when no whole dump of it came. */
    bool readPreset (int bank, int slot, PresetImage& out);
    bool readPreset (int number, PresetImage& out) { return number >= 0 && readPreset (number / presetsPerBank, number % presetsPerBank, out); }

    /**
        Request 46: which preset the unit holds, and whether edited. With firstTryOnly a lost or
        late answer is not asked again (the answer of a repeat might be the late one).
    */
    bool readBlockList (PresetBlockList& out, bool firstTryOnly = false);

    /**
        Reads one cabinet slot (its dump number: user 2048 + slot, scratchpad 3072 + slot). True when
        the unit answered: words holds the image, or is empty for an empty slot.
    */
    bool readCabinet (int dumpNumber, juce::MemoryBlock& dump, juce::MemoryBlock& words);

    //==============================================================================
    /**
        Writes a preset dump straight into stored preset number, its header pointed at the slot.
        previous is what the slot holds when the caller has read it already (else it is read here).
        Whatever happens, the slot ends holding the new preset or what it held.
    */
    SlotOutcome writePreset (int number, const juce::MemoryBlock& dump, const PresetImage* previous = nullptr);

    /**
        Writes a cabinet upload (0x7A header naming dumpNumber, 0x7B data, 0x7C end) into its slot,
        read before and after like a preset.
    */
    SlotOutcome writeCabinet (int dumpNumber, const juce::MemoryBlock& messages);

    //==============================================================================
    /**
        Reads the edit buffer's image between two looks at the unit: taken only when both looks
        find the expected preset, edited as expected, the second with the image's own name, and the
        caller's test passes. held receives the second look.
    */
    Capture captureEditBuffer (const Expectation& expectation, PresetImage& image, PresetBlockList& held);

    //==============================================================================
    /** The 16-bit words of a preset upload stream's data messages, in order; false when it holds none or is malformed. */
    static bool readStreamWords (const juce::MemoryBlock& stream, uint8_t dataFunction, int bytesPerWord, juce::MemoryBlock& words);

    /** A name field of the unit as it shows it: up to the first 0, bytes of 128 or more as blanks, trailing blanks cut. */
    static juce::String unitName (const uint8_t* bytes, int maxLength);

private:
    enum class ReadBack
    {
        meant,
        previous,
        other,
        none
    };

    ReadBack readBackPreset (int number, const juce::MemoryBlock& meant, const juce::String& meantName, const PresetImage& previous);

    /**
        The write of every slot: the stream sent, the slot read back; sent again while it reads back as
        it was and only answers were lost, put back when it holds something else. What it holds is
        noted as it goes.
    */
    SlotOutcome sendAndReadBack (int number, const juce::MemoryBlock& stream, const std::function<ReadBack()>& readBack,
                                 const std::function<SlotOutcome()>& putBack);
    SlotOutcome notWritten (int number, const juce::String& reason);
    SlotOutcome putBackPreset (int number, const PresetImage& previous);
    SlotOutcome afterLostReadBack (const UploadEnd& end) const;

    Link& link;
    ParamCodec codec;

    JUCE_DECLARE_NON_COPYABLE (SlotWriter)
};
