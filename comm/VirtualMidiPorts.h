#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

/**
    The far end of a virtual port pair: what a simulated unit holds.

    The program sees the pair as one MIDI input (named inputName) and one MIDI output (named
    outputName) listed after the system's ports. Messages the program sends to the output reach
    the handler of setMessageHandler(); messages given to sendToHost() reach the program's open
    input, whole and in order, on a delivery thread that is not the message thread. A message sent
    while the program has no open input is lost, as on a real cable.

    Destroying the object (or calling withdraw()) makes both ports vanish from the lists; a
    program that still has them open stops receiving, and what it sends is dropped.
*/
class VirtualPortPair
{
public:
    virtual ~VirtualPortPair() = default;

    /** Called with every message the program sends to this pair's output (on a thread of the layer). */
    virtual void setMessageHandler (std::function<void (const juce::MidiMessage&)> handler) = 0;

    /** Queues a message for delivery to the program's open input. Any thread. */
    virtual void sendToHost (const juce::MidiMessage& message) = 0;

    /** Whether messages that sendToHost() queued are still on their way: queued, or being handed over. Any thread. */
    virtual bool isSendingToHost() const = 0;

    /** While set, opening either port fails (as a port that the platform refuses). */
    virtual void setRefusesToOpen (bool shouldRefuse) = 0;

    /** Makes both ports vanish from the lists, as when a unit is unplugged. */
    virtual void withdraw() = 0;

    /** Lists the ports again after a withdraw(), as when a unit is plugged back in. */
    virtual void republish() = 0;

    virtual juce::String getInputIdentifier() const = 0;
    virtual juce::String getOutputIdentifier() const = 0;
};

/** Virtual MIDI ports published by simulated units. Any thread. */
namespace VirtualMidiPorts
{
    /**
        Publishes a port pair in this process. inputName is the name under which the program
        lists the input that receives the pair's messages; outputName the output it sends to.
        Two pairs may carry the same names; their identifiers always differ.
    */
    std::unique_ptr<VirtualPortPair> publishInProcess (const juce::String& inputName, const juce::String& outputName);

    /**
        Publishes a port pair to other processes over a local socket in the user's runtime folder
        (a SOCK_SEQPACKET Unix socket keeps message boundaries). Returns nullptr when the socket
        cannot be made.
    */
    std::unique_ptr<VirtualPortPair> publishToOtherProcesses (const juce::String& inputName, const juce::String& outputName);

    /**
        The folder where pairs published to other processes place their sockets:
        "<root>/runtime/ostra-midi" while UserFolders has a root override, else
        "$XDG_RUNTIME_DIR/ostra-midi", else "/tmp/ostra-midi-<uid>". Publishing creates it
        with mode 0700; a folder that is not private to the user is not used.
    */
    juce::File getSocketFolder();
} // namespace VirtualMidiPorts
