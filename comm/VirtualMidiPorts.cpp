/*
 * Forwards each call to the transport that does the work: pairs within this process go to
 * InProcessMidiPorts, pairs for other processes and their socket folder to SocketMidiPorts. No
 * state is kept here.
 */
#include "comm/VirtualMidiPorts.h"

#include "comm/InProcessMidiPorts.h"
#include "comm/SocketMidiPorts.h"

namespace VirtualMidiPorts
{
    std::unique_ptr<VirtualPortPair> publishInProcess (const juce::String& inputName, const juce::String& outputName)
    {
        return InProcessMidiPorts::publish (inputName, outputName);
    }

    std::unique_ptr<VirtualPortPair> publishToOtherProcesses (const juce::String& inputName, const juce::String& outputName)
    {
        return SocketMidiPorts::publish (inputName, outputName);
    }

    juce::File getSocketFolder()
    {
        return SocketMidiPorts::getSocketFolder();
    }
} // namespace VirtualMidiPorts
