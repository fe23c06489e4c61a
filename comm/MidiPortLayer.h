#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/**
    An open MIDI input of the port layer. Messages reach the callback given at opening, whole,
    on a thread that is not the message thread, between start() and stop().
    Destroying the object stops it first; after the destructor returns the callback is never called again.
*/
class MidiPortInput
{
public:
    virtual ~MidiPortInput() = default;
    virtual void start() = 0;
    virtual void stop() = 0;

    /**
        False once the port layer knows the port is dead: its device went away (the socket hung up,
        the pair was withdrawn), even when a port of the same identity has been listed again since.
        A port that cannot tell says true. Any thread.
    */
    virtual bool isAlive() const { return true; }
};

/** An open MIDI output of the port layer: sends a message at once, on the calling thread. */
class MidiPortOutput
{
public:
    virtual ~MidiPortOutput() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    /** False once the port is known to be dead (a write failed, the socket hung up); see MidiPortInput::isAlive. */
    virtual bool isAlive() const { return true; }
};

/**
    One source of MIDI ports, with the shape of JUCE's MidiInput/MidiOutput calls: list the ports
    with name and identifier, open an input with a callback, open an output. Opening returns
    nullptr when the port is gone or refuses. Implementations are thread-safe.
*/
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** The callback's source argument is nullptr for ports that are not JUCE's own. */
    virtual std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;
    virtual std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) = 0;

    /**
        Whether the last attempt to open this port was turned away because another program holds
        it, as far as the backend can tell; a backend that cannot tell says false.
    */
    virtual bool isHeldByAnotherProgram (const juce::String& identifier)
    {
        juce::ignoreUnused (identifier);
        return false;
    }
};

/**
    The ports the program sees: the system's ports (JUCE: ALSA on Linux, CoreMIDI on macOS)
    first, then the virtual ports that a simulated unit publishes (in this process, or in another
    process over a local socket). This is what the MIDI port pair lists and opens.

    Tests may replace the backends. Any thread may call these functions.
*/
namespace MidiPortLayer
{
    /** All inputs: the system's, then the virtual ones. */
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs();

    /** All outputs: the system's, then the virtual ones. */
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs();

    /** Opens the input with this identifier; nullptr when there is none or it refuses. */
    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback);

    /** Opens the output with this identifier; nullptr when there is none or it refuses. */
    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier);

    /** Whether the last attempt to open this port found it held by another program (see MidiPortBackend). */
    bool isHeldByAnotherProgram (const juce::String& identifier);

    /** Whether the system's own ports are listed (tests turn them off so a host's real ports never appear). */
    void setSystemPortsEnabled (bool enabled);

    /**
        Replaces the system's backend (tests put a fake one in its place to see the list order);
        nullptr brings back JUCE's own. Calls already running finish on the old backend.
    */
    void setSystemBackend (std::unique_ptr<MidiPortBackend> backend);
} // namespace MidiPortLayer
