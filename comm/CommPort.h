#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CommPort;
class MidiPortInput;
class MidiPortOutput;

/** One MIDI port of the computer as the port layer lists it. Only kind 0 (a MIDI port) is ever opened. */
struct MidiPortIdentity
{
    juce::String name;
    juce::String altName;    // matched like name; for MIDI ports the same text
    juce::String identifier; // what the port is opened by
    uint32_t kind = 0;

    bool operator== (const MidiPortIdentity& other) const noexcept
    {
        return name == other.name && altName == other.altName && identifier == other.identifier && kind == other.kind;
    }

    bool operator!= (const MidiPortIdentity& other) const noexcept { return ! operator== (other); }
};

/** The computer's MIDI inputs or outputs, in the port layer's order. Copied by value. */
using MidiDeviceList = juce::Array<MidiPortIdentity>;

/**
    The callback given to every input the port pair opens. It runs on the port layer's MIDI
    thread and does nothing but hand complete messages to the port's input buffer, so that the
    MIDI thread never waits on the engine.
*/
class KELMidiInputCallback : public juce::MidiInputCallback
{
public:
    explicit KELMidiInputCallback (CommPort* owner) noexcept : port (owner) {}

    /** Buffers the message in the owning port (MIDI thread). */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Partial SysEx deliveries are ignored: only complete messages are buffered. */
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}

private:
    CommPort* port;

    JUCE_DECLARE_NON_COPYABLE (KELMidiInputCallback)
};

/**
    The editor's connection to the unit: one MIDI input and one MIDI output, opened from the
    last listed ports by index, name or identifier, plus the buffer into which the MIDI thread
    drops every received message and two activity flags.

    Ports are reached through MidiPortLayer, never through JUCE's MidiInput/MidiOutput directly.

    Threads: the MIDI thread buffers messages and tells the receive listener, which may then drain
    the buffer and send on that thread (the engine's pass); the communication engine's thread drains
    the buffer, sends, and closes and reopens ports in its port check; the message thread and the
    device chooser's probe thread open, close and list. Every operation is safe from any of these
    threads: replacing the open input or output and using it (sending, closing) are serialised by
    a lock per direction, so the engine's port check and a caller on the message thread never
    replace or delete the same port object at once.

    Lock order where two are held together: a direction's device-list lock, then its port-object
    lock, then its identity lock or (closing the input) the input buffer lock; the input buffer
    lock before the received-flag lock. The MIDI thread takes only the last two, and the output's
    lock when the listener sends.
*/
class CommPort
{
public:
    CommPort();

    /** Closes both directions. */
    ~CommPort();

    //==============================================================================
    /**
        Opens input record index of the last listed inputs, closing the open input first.
        False for an index outside the list or a record whose kind is not 0 (nothing changes),
        or when the port refuses (the input is then closed).
    */
    bool openInput (int index);

    /** The same for the outputs. */
    bool openOutput (int index);

    /**
        Tries, in list order, every input whose name (or else altName) equals the text (exact)
        or contains it (not exact), stopping at the first that opens. False when none opened.
    */
    bool openInputByName (const juce::String& text, bool exact);

    /** The same for the outputs. */
    bool openOutputByName (const juce::String& text, bool exact);

    /** Tries every listed input whose identifier equals this one exactly, stopping at the first that opens. */
    bool openInputByIdentifier (const juce::String& identifier);

    /** The same for the outputs. */
    bool openOutputByIdentifier (const juce::String& identifier);

    /**
        Stops and deletes the open input and forgets its identity. Messages still buffered from it
        are discarded, so an answer from one port is never taken for an answer from the next.
        False when no input was open.
    */
    bool closeInput();

    /** Deletes the open output and forgets its identity; false when no output was open. */
    bool closeOutput();

    /**
        Whether the last attempt to open the input or the output was turned away because another
        program holds the port (as far as the port layer can tell). Any thread.
    */
    bool isHeldByAnotherProgram() const noexcept { return inputHeldElsewhere.load() || outputHeldElsewhere.load(); }

    //==============================================================================
    /** Writes the open input's name (primary) or altName to out; false, out untouched, when closed. */
    bool getInputName (bool primary, juce::String& out) const;

    /** The same for the output. */
    bool getOutputName (bool primary, juce::String& out) const;

    /** Writes the open input's identifier to out; false, out untouched, when closed. */
    bool getInputIdentifier (juce::String& out) const;

    /** The same for the output. */
    bool getOutputIdentifier (juce::String& out) const;

    /** Whether an input is open. */
    bool isInputOpen() const;

    /** Whether an output is open. */
    bool isOutputOpen() const;

    /**
        Whether the open input (output) is still alive as far as the port layer can tell: false for
        a port whose device went away, even when a port of the same name and identifier is listed
        again (a quick replug). False when closed.
    */
    bool isInputAlive() const;
    bool isOutputAlive() const;

    /** Whether some listed input has exactly this name. */
    bool hasInputNamed (const juce::String& name) const;

    /** Whether some listed output has exactly this name. */
    bool hasOutputNamed (const juce::String& name) const;

    //==============================================================================
    /** Replaces the listed inputs. */
    void setInputDevices (const MidiDeviceList& devices);

    /** Replaces the listed outputs. */
    void setOutputDevices (const MidiDeviceList& devices);

    /** Empties out, then copies the listed inputs into it. */
    void getInputDevices (MidiDeviceList& out) const;

    /** Empties out, then copies the listed outputs into it. */
    void getOutputDevices (MidiDeviceList& out) const;

    //==============================================================================
    /**
        Sends the message at once on the open output; false when no output is open.
        Called by the engine's passes (on its thread or the input's) and by requesters that send at once.
    */
    bool sendMessageNow (const juce::MidiMessage& message);

    /** Moves every buffered message into out (appended in arrival order) and empties the buffer. */
    void takeReceivedMessages (juce::MidiBuffer& out);

    /** The number of received messages waiting for the engine. */
    int getNumBufferedMessages() const;

    /**
        Appends one received message to the buffer and sets the received flag (the MIDI thread,
        through the input callback). A message longer than maxMessageBytes is not kept, nor is one
        that would take the waiting messages over maxBufferedBytes.
    */
    void addReceivedMessage (const juce::MidiMessage& message);

    /** Told whenever a message has been buffered. */
    struct ReceiveListener
    {
        virtual ~ReceiveListener() = default;

        /** Called on the input's thread after each buffered message, with no lock of the port held. */
        virtual void messageBuffered() = 0;
    };

    /**
        Who is told whenever a message has been buffered (after the buffer's lock is let go), so that
        the engine need not spin while it waits for an answer; nullptr for nobody. The listener must
        outlive the open input. Any thread.
    */
    void setReceiveListener (ReceiveListener* listener) noexcept { receiveListener.store (listener); }

    /**
        The longest message the input buffer keeps. juce::MidiBuffer records each event's length
        in 16 bits, and walking it adds a 6-byte event header to that length in 16 bits too, so an
        event of more than 65529 bytes would make the walk read out of bounds.
    */
    static constexpr int maxMessageBytes = 65535 - 6;

    /** Sets the sent flag (the engine, after each request). */
    void markSent();

    /** Reads and clears both activity flags, for whoever shows MIDI activity. */
    void readAndClearActivity (bool& received, bool& sent);

    /**
        Bytes that may wait in the input buffer. The unit only ever answers requests, so this
        is far above anything it sends; it keeps a runaway sender from exhausting memory while
        the engine is stopped.
    */
    static constexpr size_t maxBufferedBytes = 8 * 1024 * 1024;

private:
    std::atomic<ReceiveListener*> receiveListener { nullptr };
    bool openInputRecord (const MidiPortIdentity& record);
    bool openOutputRecord (const MidiPortIdentity& record);
    bool closeInputLocked();
    bool closeOutputLocked();

    static bool nameMatches (const MidiPortIdentity& record, const juce::String& text, bool exact);

    // Guards the input object's replacement and use; held across open, start, stop and delete.
    juce::CriticalSection inputLock;
    std::unique_ptr<MidiPortInput> input;

    // Guards the output object's replacement and sending.
    juce::CriticalSection outputLock;
    std::unique_ptr<MidiPortOutput> output;

    KELMidiInputCallback inputCallback { this };

    std::atomic<bool> inputHeldElsewhere{ false }, outputHeldElsewhere{ false };

    juce::MidiBuffer inputBuffer;
    size_t bufferedBytes = 0;
    juce::CriticalSection inputBufferLock;

    bool receivedFlag = false;
    juce::CriticalSection receivedLock;

    bool sentFlag = false;
    juce::CriticalSection sentLock;

    // The list record of the open port, all empty while closed; the flag tells an open port
    // with an empty name from a closed one.
    MidiPortIdentity inputPort;
    bool inputPortOpen = false;
    juce::CriticalSection inputPortLock;

    MidiPortIdentity outputPort;
    bool outputPortOpen = false;
    juce::CriticalSection outputPortLock;

    juce::CriticalSection inputDevicesLock;
    MidiDeviceList inputDevices;

    juce::CriticalSection outputDevicesLock;
    MidiDeviceList outputDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommPort)
};
