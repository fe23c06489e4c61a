/*
 * Walks the computer's MIDI port pairs on a worker thread and records the units that answer, or
 * pings one named pair. startProbe stores the inputs while no thread runs, run picks the engine
 * and the mode, and both modes fall back into run, which closes the ports. In a scan, each pair
 * that opens goes through the probe, the firmware version and the name, and a missing answer to
 * either of the first two ends that pair without a row. Transactions are owned here while the
 * engine holds a bare pointer to them, so each one has to pass through finishTransaction before it
 * goes.
 */
#include "comm/DeviceEnumeratorThread.h"

#include "comm/CommPort.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"

namespace
{
    constexpr int pollIntervalMs = 100;

    // A stop waits this long before it says so; it then goes on waiting, since killing the
    // thread could leave a lock held or a transaction in the engine's hands.
    constexpr int stopWarningMs = 5000;

    // Counts from the 0xF0 start byte at index 0. A message of five bytes or fewer yields 0, so
    // such requests would share the late-answer count of function 0.
    uint8_t functionOf (const juce::MidiMessage& request) noexcept
    {
        return request.getRawDataSize() > 5 ? request.getRawData()[5] : 0;
    }
} // namespace

DeviceEnumeratorThread::DeviceEnumeratorThread (MidiProcessing* engineToUse)
    : juce::Thread ("DeviceEnumeratorThread"),
      engineOverride (engineToUse)
{
}

DeviceEnumeratorThread::~DeviceEnumeratorThread()
{
    stopProbe();
}

//==============================================================================
bool DeviceEnumeratorThread::startProbe (uint32_t newMode, const juce::String& newInputText, const juce::String& newOutputText)
{
    // The results and filter texts have no lock; refusing to touch them while the thread runs is
    // what keeps the two threads apart.
    if (isThreadRunning())
        return false;

    inputText = newInputText;
    outputText = newOutputText;
    mode = newMode;
    results.clear();
    // Held as an int so that -1 can mean "none": 0 to 255 are all possible model bytes.
    foundModel = -1;
    setProgress (0.0);

    return startThread (juce::Thread::Priority::normal);
}

void DeviceEnumeratorThread::stopProbe()
{
    signalThreadShouldExit();
    // Cuts short a wait() in the poll loop or in the pause between pings, so the exit flag is seen
    // without sitting out the interval.
    notify();

    if (! waitForThreadToExit (stopWarningMs))
    {
        // The thread gives up its request within one poll; reaching this means a port call hangs.
        jassertfalse;
        waitForThreadToExit (-1);
    }
}

double DeviceEnumeratorThread::getProgress() const
{
    const juce::ScopedLock sl (progressLock);
    return progress;
}

std::optional<uint8_t> DeviceEnumeratorThread::getFoundModel() const
{
    const auto model = foundModel.load();
    if (model < 0)
        return std::nullopt;

    return static_cast<uint8_t> (model);
}

void DeviceEnumeratorThread::setProgress (double newProgress)
{
    const juce::ScopedLock sl (progressLock);
    progress = newProgress;
}

//==============================================================================
void DeviceEnumeratorThread::queryDeviceName (uint8_t, juce::String& out)
{
    out = juce::String();
}

std::unique_ptr<SysExTransaction> DeviceEnumeratorThread::sendProbe()
{
    if (engine == nullptr)
        return nullptr;

    auto transaction = std::make_unique<SysExTransaction> (probeTimeoutMs);
    SysExCodec::buildProbe (transaction->request);
    engine->queueTransaction (transaction.get());
    return transaction;
}

uint32_t DeviceEnumeratorThread::waitForTransaction (SysExTransaction* transaction)
{
    if (transaction == nullptr)
        return 0;

    for (;;)
    {
        const auto status = transaction->getStatus();
        if (status != SysExTransaction::pending)
            return status;

        wait (pollIntervalMs);

        if (threadShouldExit())
            return 0;
    }
}

std::unique_ptr<SysExTransaction> DeviceEnumeratorThread::sendAndWait (const juce::MidiMessage& request, uint32_t timeoutMs)
{
    // The output is not part of the key, because a late answer comes in on the same input
    // whichever output its request went to.
    const auto key = std::make_pair (currentInput, functionOf (request));

    for (;;)
    {
        if (engine == nullptr)
            return nullptr;

        auto transaction = std::make_unique<SysExTransaction> (timeoutMs);
        transaction->request = request;
        engine->queueTransaction (transaction.get());

        const auto status = waitForTransaction (transaction.get());

        if (status == SysExTransaction::pending)
        {
            finishTransaction (std::move (transaction));
            return nullptr;
        }

        // Outside a scan no late answers are tracked, so the first final status is handed back as
        // it is.
        if (currentInput < 0)
            return transaction;

        if (status == SysExTransaction::timedOut)
        {
            ++unansweredRequests[key];
            return transaction;
        }

        // With two earlier time-outs on this input and function, the first answer lowers the count
        // to 1 and the second to 0, each followed by a fresh request; the third answer is
        // returned. If a repeat times out instead, the count rises again and the timed-out
        // transaction is returned.
        const auto unanswered = unansweredRequests.find (key);

        if (status == SysExTransaction::complete && unanswered != unansweredRequests.end() && unanswered->second > 0)
        {
            // This may be the late answer to an earlier pair's request: ask again to hear this pair.
            --unanswered->second;
            finishTransaction (std::move (transaction));
            continue;
        }

        return transaction;
    }
}

void DeviceEnumeratorThread::finishTransaction (std::unique_ptr<SysExTransaction> transaction)
{
    if (transaction == nullptr)
        return;

    if (transaction->isInEngine())
    {
        // Stopping lets go of every transaction the engine holds; the probe ends the engine's run anyway.
        transaction->requestCancel();

        if (engine != nullptr)
            engine->stop();
    }

    if (transaction->isInEngine())
    {
        // Cannot happen once the engine has stopped; a leak is still better than a dangling pointer.
        jassertfalse;
        juce::ignoreUnused (transaction.release());
    }
}

//==============================================================================
void DeviceEnumeratorThread::run()
{
    engine = engineOverride != nullptr ? engineOverride : MidiProcessing::getInstance();

    if (engine == nullptr)
        return;

    switch (mode.load())
    {
        case modeScan:
            runScan();
            break;

        case modeTest:
            runTest();
            break;

        default:
            break;
    }

    currentInput = -1;
    engine->closePorts();
}

void DeviceEnumeratorThread::runScan()
{
    MidiDeviceList inputs, outputs;
    engine->getInputDevices (inputs);
    engine->getOutputDevices (outputs);

    setProgress (0.0);
    // The keys are indexes into this run's input list, so counts from another list could be
    // charged to the wrong port.
    unansweredRequests.clear();

    const int numPairs = inputs.size() * outputs.size();
    int visited = 0;

    for (int i = 0; i < inputs.size() && ! threadShouldExit(); ++i)
    {
        const auto& input = inputs.getReference (i);

        if (! passesFilter (input, inputText))
            continue;

        for (int j = 0; j < outputs.size() && ! threadShouldExit(); ++j)
        {
            // Counted before the filter and the opening, so skipped outputs also move the
            // progress. With 2 inputs and 3 outputs the first pair gives 1/6. The divisor cannot
            // be 0 here, since both lists have an entry.
            setProgress (static_cast<double> (++visited) / static_cast<double> (numPairs));

            const auto& output = outputs.getReference (j);

            if (! passesFilter (output, outputText) || ! openPair (input, output))
                continue;

            // A stop requested while the ports were opening ends the scan before anything is sent;
            // run still closes the pair.
            if (threadShouldExit())
                return;

            probePair (input, i, output, j);
        }
    }
}

bool DeviceEnumeratorThread::openPair (const MidiPortIdentity& input, const MidiPortIdentity& output)
{
    engine->closePorts();

    // By identifier rather than index: the engine re-reads the port lists while the scan runs, so an
    // index of the list copied at the start could name another port by now.
    if (engine->openPortByIdentifier (true, input.identifier) && engine->openPortByIdentifier (false, output.identifier) && engine->start (true, true))
        return true;

    // Nothing is sent to a pair that did not open: the stopped engine could never answer.
    engine->closePorts();
    return false;
}

void DeviceEnumeratorThread::probePair (const MidiPortIdentity& input, int inputIndex,
                                        const MidiPortIdentity& output, int outputIndex)
{
    // Must be set before the first sendAndWait, which builds its late-answer key from it.
    currentInput = inputIndex;

    juce::MidiMessage message;
    SysExCodec::buildProbe (message);

    auto probe = sendAndWait (message, probeTimeoutMs);
    if (probe == nullptr)
        return;

    juce::MidiMessage reply;
    uint8_t model = 0;
    // Read before finishTransaction, which deletes the transaction on the next line whether or not
    // the reply parsed.
    const bool answered = probe->getResponse (reply, 0) && SysExCodec::parseProbeReply (reply, model);
    finishTransaction (std::move (probe));

    if (! answered)
        return;

    // Stored before the version question, so a unit that answers only the probe sets the found
    // model yet gets no row.
    foundModel = model;

    SysExCodec::buildFirmwareVersionRequest (message, model);
    auto question = sendAndWait (message, questionTimeoutMs);
    if (question == nullptr)
        return;

    FirmwareVersionRecord record;
    const bool hasVersion = question->getResponse (reply, 0) && SysExCodec::parseFirmwareVersion (reply, record);
    finishTransaction (std::move (question));

    if (! hasVersion)
        return;

    juce::String name;
    // Uses the model byte from the version reply, not the probe's. An unanswered name question
    // leaves the name empty and the row is still added.
    queryDeviceName (record.model, name);

    auto* row = results.add (new DeviceRow());
    row->version = record;
    row->deviceName = name;
    row->inputName = input.name;
    row->inputIndex = inputIndex;
    row->outputName = output.name;
    row->outputIndex = outputIndex;
}

void DeviceEnumeratorThread::runTest()
{
    currentInput = -1;

    if (! engine->openPorts (inputText, outputText, true) || threadShouldExit())
        return;

    for (int ping = 0; ping < testPingCount && ! threadShouldExit(); ++ping)
    {
        // The answer is not examined: the user watches the unit's MIDI input light.
        auto probe = sendProbe();
        waitForTransaction (probe.get());
        // Needed after an aborted wait too, as the engine may still hold the pointer. Three
        // unanswered pings take about 4.5 seconds: 1000 ms of time-out and 500 ms of pause each.
        finishTransaction (std::move (probe));

        if (threadShouldExit())
            break;

        wait (testPingPauseMs);
    }
}

// The match is case-sensitive and may fall anywhere in either name.
bool DeviceEnumeratorThread::passesFilter (const MidiPortIdentity& port, const juce::String& filter)
{
    return filter.isEmpty() || port.name.contains (filter) || port.altName.contains (filter);
}
