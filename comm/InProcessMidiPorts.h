#pragma once

#include "comm/MidiPortLayer.h"
#include "comm/VirtualMidiPorts.h"

/**
    Port pairs published inside this process (the simulated unit of the tests): a registry of
    pairs and the backend through which the port layer lists and opens them.

    Identifiers read "ostra-virtual:<number>:in" and "ostra-virtual:<number>:out"; the number is
    given once per pair and never reused in the process, so pairs with equal names differ, and a
    withdrawn pair keeps its identifiers when it is republished. Any thread.
*/
namespace InProcessMidiPorts
{
    /** The prefix of every identifier of an in-process pair. */
    inline constexpr const char* identifierPrefix = "ostra-virtual:";

    /** Publishes a pair (see VirtualMidiPorts::publishInProcess); nullptr when its threads cannot start. */
    std::unique_ptr<VirtualPortPair> publish (const juce::String& inputName, const juce::String& outputName);

    /** Lists and opens the published pairs, in the order they were first published. */
    MidiPortBackend& getBackend();
} // namespace InProcessMidiPorts
