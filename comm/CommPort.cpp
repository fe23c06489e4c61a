/*
 * Opens MIDI ports picked from stored device lists, collects what the input receives and sends
 * through the output. The ways of opening by name and identifier search a list and go through the
 * opening by index, which checks the record and replaces the open port object. Received messages
 * go from the callback into a buffer, counted in bytes, until a caller takes them out. The
 * identity of an open port is kept apart from the port object under its own lock, so asking for a
 * name need not wait while a port is being opened or closed.
 */
#include "comm/CommPort.h"

#include "comm/MidiPortLayer.h"

void KELMidiInputCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (port != nullptr)
        port->addReceivedMessage (message);
}

//==============================================================================
CommPort::CommPort() = default;

CommPort::~CommPort()
{
    // The member input is declared before inputCallback and inputBuffer, so left to the member
    // destructors it would outlive both; closing it here ends the callbacks while they still
    // exist.
    closeInput();
    closeOutput();
}

//==============================================================================
bool CommPort::openInput (int index)
{
    const juce::ScopedLock devicesLock (inputDevicesLock);

    // Cleared before the checks, so a bad index or kind does not leave the answer of an earlier
    // attempt standing.
    inputHeldElsewhere = false;

    // With three listed inputs, 0 to 2 pass, while -1 and 3 return here and leave the open input
    // alone.
    if (! juce::isPositiveAndBelow (index, inputDevices.size()))
        return false;

    const auto record = inputDevices.getReference (index);
    if (record.kind != 0)
        return false;

    return openInputRecord (record);
}

bool CommPort::openOutput (int index)
{
    const juce::ScopedLock devicesLock (outputDevicesLock);

    outputHeldElsewhere = false;

    if (! juce::isPositiveAndBelow (index, outputDevices.size()))
        return false;

    const auto record = outputDevices.getReference (index);
    if (record.kind != 0)
        return false;

    return openOutputRecord (record);
}

bool CommPort::openInputRecord (const MidiPortIdentity& record)
{
    const juce::ScopedLock sl (inputLock);
    // The old input goes first, along with its buffered messages, and is not brought back if the
    // new one fails to open.
    closeInputLocked();

    input = MidiPortLayer::openInput (record.identifier, inputCallback);
    // The port layer is asked about another program only after a failed open; a success sets the
    // flag to false.
    inputHeldElsewhere = input == nullptr && MidiPortLayer::isHeldByAnotherProgram (record.identifier);

    if (input == nullptr)
        return false;

    input->start();

    // The identity is written once the port has opened, so a failed attempt leaves it empty from
    // the close above.
    const juce::ScopedLock portLock (inputPortLock);
    inputPort = record;
    inputPortOpen = true;
    return true;
}

// Works as openInputRecord does, with no start step and no buffer to empty. The caller holds the
// device-list lock, and outputLock is taken inside it, in the class's lock order.
bool CommPort::openOutputRecord (const MidiPortIdentity& record)
{
    const juce::ScopedLock sl (outputLock);
    closeOutputLocked();

    output = MidiPortLayer::openOutput (record.identifier);
    outputHeldElsewhere = output == nullptr && MidiPortLayer::isHeldByAnotherProgram (record.identifier);

    if (output == nullptr)
        return false;

    const juce::ScopedLock portLock (outputPortLock);
    outputPort = record;
    outputPortOpen = true;
    return true;
}

bool CommPort::nameMatches (const MidiPortIdentity& record, const juce::String& text, bool exact)
{
    // Both comparisons heed case: "Unit" is found in "Unit MIDI 1" when exact is false, but equals
    // only "Unit" when it is true.
    const auto matches = [&] (const juce::String& name) { return exact ? name == text : name.contains (text); };
    return matches (record.name) || matches (record.altName);
}

bool CommPort::openInputByName (const juce::String& text, bool exact)
{
    // Held over the whole search, so index i means the same record in the comparison and in
    // openInput. That method takes the lock again, which works because a juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock devicesLock (inputDevicesLock);

    // Told when any port that was tried is held by another program, not only the last.
    bool anyHeldElsewhere = false;

    for (int i = 0; i < inputDevices.size(); ++i)
    {
        if (nameMatches (inputDevices.getReference (i), text, exact))
        {
            if (openInput (i))
                return true;

            // Gathered after each try because openInput resets the flag: if the first match is
            // held elsewhere and the second fails otherwise, the flag alone would end up false.
            anyHeldElsewhere = anyHeldElsewhere || inputHeldElsewhere.load();
        }
    }

    inputHeldElsewhere = anyHeldElsewhere;
    return false;
}

bool CommPort::openOutputByName (const juce::String& text, bool exact)
{
    const juce::ScopedLock devicesLock (outputDevicesLock);

    // Told when any port that was tried is held by another program, not only the last.
    bool anyHeldElsewhere = false;

    for (int i = 0; i < outputDevices.size(); ++i)
    {
        if (nameMatches (outputDevices.getReference (i), text, exact))
        {
            if (openOutput (i))
                return true;

            anyHeldElsewhere = anyHeldElsewhere || outputHeldElsewhere.load();
        }
    }

    // Also reached when no name matched, which stores false.
    outputHeldElsewhere = anyHeldElsewhere;
    return false;
}

bool CommPort::openInputByIdentifier (const juce::String& identifier)
{
    const juce::ScopedLock devicesLock (inputDevicesLock);

    // Told when any port that was tried is held by another program, not only the last.
    bool anyHeldElsewhere = false;

    for (int i = 0; i < inputDevices.size(); ++i)
    {
        // Several records may share an identifier; if one fails to open, the search goes on to the
        // next.
        if (inputDevices.getReference (i).identifier == identifier)
        {
            if (openInput (i))
                return true;

            anyHeldElsewhere = anyHeldElsewhere || inputHeldElsewhere.load();
        }
    }

    inputHeldElsewhere = anyHeldElsewhere;
    return false;
}

bool CommPort::openOutputByIdentifier (const juce::String& identifier)
{
    const juce::ScopedLock devicesLock (outputDevicesLock);

    // Told when any port that was tried is held by another program, not only the last.
    bool anyHeldElsewhere = false;

    for (int i = 0; i < outputDevices.size(); ++i)
    {
        if (outputDevices.getReference (i).identifier == identifier)
        {
            if (openOutput (i))
                return true;

            anyHeldElsewhere = anyHeldElsewhere || outputHeldElsewhere.load();
        }
    }

    outputHeldElsewhere = anyHeldElsewhere;
    return false;
}

//==============================================================================
bool CommPort::closeInput()
{
    const juce::ScopedLock sl (inputLock);
    return closeInputLocked();
}

bool CommPort::closeOutput()
{
    const juce::ScopedLock sl (outputLock);
    return closeOutputLocked();
}

// The caller must hold inputLock, as closeInput and openInputRecord do.
bool CommPort::closeInputLocked()
{
    if (input == nullptr)
        return false;

    // After stop() and deletion the callback never runs again, so nothing from this port can
    // reach the buffer once it has been emptied below.
    input->stop();
    input.reset();

    {
        const juce::ScopedLock portLock (inputPortLock);
        inputPort = {};
        inputPortOpen = false;
    }

    const juce::ScopedLock bufferLock (inputBufferLock);
    inputBuffer.clear();
    // Reset with the buffer under the same lock, since bufferedBytes must equal the summed sizes
    // of the messages kept; a stale count would make addReceivedMessage turn messages away too
    // early.
    bufferedBytes = 0;
    return true;
}

bool CommPort::closeOutputLocked()
{
    if (output == nullptr)
        return false;

    output.reset();

    const juce::ScopedLock portLock (outputPortLock);
    outputPort = {};
    outputPortOpen = false;
    return true;
}

//==============================================================================
bool CommPort::getInputName (bool primary, juce::String& out) const
{
    const juce::ScopedLock sl (inputPortLock);
    if (! inputPortOpen)
        return false;

    out = primary ? inputPort.name : inputPort.altName;
    return true;
}

bool CommPort::getOutputName (bool primary, juce::String& out) const
{
    const juce::ScopedLock sl (outputPortLock);
    if (! outputPortOpen)
        return false;

    out = primary ? outputPort.name : outputPort.altName;
    return true;
}

bool CommPort::getInputIdentifier (juce::String& out) const
{
    const juce::ScopedLock sl (inputPortLock);
    if (! inputPortOpen)
        return false;

    out = inputPort.identifier;
    return true;
}

bool CommPort::getOutputIdentifier (juce::String& out) const
{
    const juce::ScopedLock sl (outputPortLock);
    if (! outputPortOpen)
        return false;

    out = outputPort.identifier;
    return true;
}

bool CommPort::isInputOpen() const
{
    const juce::ScopedLock sl (inputPortLock);
    return inputPortOpen;
}

bool CommPort::isOutputOpen() const
{
    const juce::ScopedLock sl (outputPortLock);
    return outputPortOpen;
}

bool CommPort::hasInputNamed (const juce::String& name) const
{
    const juce::ScopedLock sl (inputDevicesLock);

    // Looks at name alone, unlike nameMatches, which accepts altName as well.
    for (const auto& record : inputDevices)
        if (record.name == name)
            return true;

    return false;
}

bool CommPort::hasOutputNamed (const juce::String& name) const
{
    const juce::ScopedLock sl (outputDevicesLock);

    for (const auto& record : outputDevices)
        if (record.name == name)
            return true;

    return false;
}

//==============================================================================
void CommPort::setInputDevices (const MidiDeviceList& devices)
{
    const juce::ScopedLock sl (inputDevicesLock);
    // An open input is not affected by a new list, as openInputRecord kept its own copy of the
    // record.
    inputDevices = devices;
}

void CommPort::setOutputDevices (const MidiDeviceList& devices)
{
    const juce::ScopedLock sl (outputDevicesLock);
    outputDevices = devices;
}

void CommPort::getInputDevices (MidiDeviceList& out) const
{
    const juce::ScopedLock sl (inputDevicesLock);
    // clearQuick keeps the array's storage, so a caller that refreshes the same list often need
    // not allocate each time.
    out.clearQuick();
    out.addArray (inputDevices);
}

void CommPort::getOutputDevices (MidiDeviceList& out) const
{
    const juce::ScopedLock sl (outputDevicesLock);
    out.clearQuick();
    out.addArray (outputDevices);
}

//==============================================================================
bool CommPort::isInputAlive() const
{
    const juce::ScopedLock sl (inputLock);
    // The lock keeps another thread from deleting the input between the null test and the call.
    return input != nullptr && input->isAlive();
}

bool CommPort::isOutputAlive() const
{
    const juce::ScopedLock sl (outputLock);
    return output != nullptr && output->isAlive();
}

bool CommPort::sendMessageNow (const juce::MidiMessage& message)
{
    // Held through the send, so closing or replacing the output waits until the message has been
    // handed over.
    const juce::ScopedLock sl (outputLock);
    if (output == nullptr)
        return false;

    output->sendMessageNow (message);
    return true;
}

void CommPort::takeReceivedMessages (juce::MidiBuffer& out)
{
    const juce::ScopedLock sl (inputBufferLock);
    // With nothing waiting, out keeps whatever it already held.
    if (inputBuffer.isEmpty())
        return;

    // An empty out trades contents with the buffer, which copies no events; otherwise they are
    // added, with -1 meaning no end limit. Events are stored at position 0, so those added follow
    // the ones out already has there.
    if (out.isEmpty())
        out.swapWith (inputBuffer);
    else
        out.addEvents (inputBuffer, 0, -1, 0);

    inputBuffer.clear();
    bufferedBytes = 0;
}

int CommPort::getNumBufferedMessages() const
{
    const juce::ScopedLock sl (inputBufferLock);
    return inputBuffer.getNumEvents();
}

void CommPort::addReceivedMessage (const juce::MidiMessage& message)
{
    const auto size = static_cast<size_t> (juce::jmax (0, message.getRawDataSize()));
    if (size == 0)
        return;

    {
        const juce::ScopedLock sl (inputBufferLock);

        // The total may reach the limit exactly: with 8388600 bytes waiting, a message of 8 bytes
        // fits and one of 9 does not.
        const auto fits = size <= static_cast<size_t> (maxMessageBytes) && bufferedBytes + size <= maxBufferedBytes;

        // Bytes are counted only if the event was really added, which keeps the count in step with
        // the buffer.
        if (fits && inputBuffer.addEvent (message.getRawData(), message.getRawDataSize(), 0))
            bufferedBytes += size;

        const juce::ScopedLock flagLock (receivedLock);
        // Set even for a message that did not fit, since it still counts as activity.
        receivedFlag = true;
    }

    // Loaded once, so the pointer tested is the one called even if setReceiveListener changes it
    // meanwhile. The buffer lock is released by now, so a listener that drains and sends does not
    // hold up other users of the buffer.
    if (auto* listener = receiveListener.load())
        listener->messageBuffered();
}

// sendMessageNow does not set this flag, so whoever sends has to call this for the activity to
// show.
void CommPort::markSent()
{
    const juce::ScopedLock sl (sentLock);
    sentFlag = true;
}

// Each flag is read and cleared under one hold of its lock, so activity arriving in between is not
// lost. Three messages between two calls show as a single true, and the next call gives false if
// nothing more came.
void CommPort::readAndClearActivity (bool& received, bool& sent)
{
    {
        const juce::ScopedLock sl (receivedLock);
        received = receivedFlag;
        receivedFlag = false;
    }

    const juce::ScopedLock sl (sentLock);
    sent = sentFlag;
    sentFlag = false;
}
