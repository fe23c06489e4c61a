/*
 * Keeps the link to the unit alive: it opens and closes the MIDI ports, asks the unit what it is
 * and records the answers. tick drives this, and on each call it either questions a reachable unit
 * or forgets a lost one and tries its ports again. Answers come in through firmwareVersionReceived
 * and systemInfoReceived, whose flags stop the repeated questions. A matching firmware answer sets
 * connected, which in turn releases the initial request. Choosing a port or losing the unit leads
 * to resetDeviceState, after which the questioning starts afresh.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "widgets/readouts/KELLabelComponent.h"

namespace
{
    bool names (const juce::String& portName)
    {
        // Both an empty name and the "no port" entry count as no port, so neither is ever handed
        // to the open calls.
        return portName.isNotEmpty() && portName != NorvaneBotDialog::noPortName;
    }
} // namespace

bool NorvaneBotDialog::isReachable() const
{
    if (engine == nullptr || ! engine->isThreadRunning())
        return false;

    // With no device chosen there are no port needs to check, so a running engine is enough. tick
    // then asks nothing, because it tests the device separately.
    if (device == nullptr)
        return true;

    // A port the device does not use cannot make it unreachable: a device that only sends passes
    // with its input closed.
    return (! device->usesInputPort() || engine->isInputOpen()) && (! device->usesOutputPort() || engine->isOutputOpen());
}

void NorvaneBotDialog::tick (uint32_t now)
{
    // Lamp and controls come first, so they show the state the previous tick left. The transfer
    // machines and time-outs run on every tick, also for a lost unit.
    blinkActivityLamp (now);
    refreshControls();

    const bool reachable = isReachable();

    if (reachable)
    {
        if (device != nullptr)
        {
            runQueries (now);

            if (connected && ! initialRequestSent)
                sendInitialRequest();
        }
    }
    else
    {
        handleUnreachable (now);
    }

    runTransferMachines (now, reachable);
    checkTimeouts();
}

void NorvaneBotDialog::runQueries (uint32_t now)
{
    if (device->queriesFirmwareVersion())
        runQuery (versionQuery, versionOk, now, true);

    if (device->queriesSystemInfo())
        runQuery (sysInfoQuery, sysInfoOk, now, false);
}

void NorvaneBotDialog::runQuery (QueryState& query, bool answered, uint32_t now, bool firmwareVersion)
{
    if (answered)
        return;

    // Asked again only once the interval has passed since the last question, also when an answer
    // came that could not be read: a unit answering garbage is not asked ten times a second.
    if (query.sentSinceReset && now - query.sentTime <= query.intervalMs)
        return;

    query.outstanding = false;

    if (firmwareVersion)
        requestFirmwareVersion();
    else
        requestSystemInfo();

    query.outstanding = true;
    query.sentSinceReset = true;
    query.sentTime = now;
}

void NorvaneBotDialog::sendInitialRequest()
{
    juce::MidiMessage request;
    device->buildRequest (request);

    if (nbIsPresent (request))
        sendMessage (request);

    // Set even when the device built no request. Otherwise a device without one would be asked to
    // build it again on each tick.
    initialRequestSent = true;
}

void NorvaneBotDialog::handleUnreachable (uint32_t now)
{
    // Without a chosen device entry there is nothing to forget and no port to reopen.
    if (deviceEntry.model == nbNoModel)
        return;

    // Forgotten once, when the unit goes away: a file chosen while it was away (one the editor
    // handed over before the ports were open) stays chosen.
    if (knowsAnythingOfTheUnit())
        resetDeviceState();

    if (mayReopenPorts && now - lastReopenAttempt >= reopenIntervalMs)
        reopenChosenPorts (now);
}

void NorvaneBotDialog::reopenChosenPorts (uint32_t now)
{
    // Noted before the attempt, so a failed attempt also waits out the full interval before the
    // next one.
    lastReopenAttempt = now;

    if (engine == nullptr)
        return;

    auto& port = engine->getCommPort();
    bool inputOpen = false, outputOpen = false;

    // A port that is still open is left as it is, since the test short-circuits before the open
    // call. After disconnect both names are empty, so nothing is reopened.
    if (names (inputPortName))
        inputOpen = port.isInputOpen() || port.openInputByName (inputPortName, false);

    if (names (outputPortName))
        outputOpen = port.isOutputOpen() || port.openOutputByName (outputPortName, false);

    // One open port is enough to start the engine. If the device needs both, isReachable stays
    // false and the missing port is tried again later.
    if (inputOpen || outputOpen)
        engine->start (deviceUsesInput(), deviceUsesOutput());
}

bool NorvaneBotDialog::knowsAnythingOfTheUnit() const noexcept
{
    // Each flag tested here is cleared by resetDeviceState. That is what makes the reset happen
    // once per loss and not on every tick; a new flag has to be added in both places.
    return connected || versionOk || sysInfoOk || initialRequestSent || versionQuery.sentSinceReset || sysInfoQuery.sentSinceReset;
}

//==============================================================================
void NorvaneBotDialog::firmwareVersionReceived (const FirmwareVersionRecord& record, bool ok)
{
    answeringModel = record.model;
    versionRecord = record;
    // An unreadable answer leaves this false, so runQuery asks again after its interval. A
    // readable answer from another model ends the questions too, but does not set connected.
    versionOk = ok;
    versionQuery.outstanding = false;

    if (ok && answeringModel == deviceEntry.model)
    {
        connected = true;
        juce::String name;
        SysExCodec::describeDevice (record, name, versionText);
        if (labelConnected != nullptr)
            labelConnected->setText ("Connected (FW: " + versionText + ")", juce::dontSendNotification);

        // The system information may come before or after the firmware version. Whatever is known
        // is stored here, and systemInfoReceived stores again once connected, so either order ends
        // with both records in the device.
        if (device != nullptr)
            device->storeDeviceInfo (answeringModel, versionRecord, sysInfoRecord);
    }
    else
    {
        if (labelConnected != nullptr)
            labelConnected->setText ({}, juce::dontSendNotification);
    }
}

void NorvaneBotDialog::systemInfoReceived (const SysInfoRecord& record, bool ok)
{
    sysInfoRecord = record;
    sysInfoOk = ok;
    sysInfoQuery.outstanding = false;

    if (connected && device != nullptr)
        device->storeDeviceInfo (answeringModel, versionRecord, sysInfoRecord);
}

void NorvaneBotDialog::replyReceived (const SysExTransaction& request, int, uint32_t)
{
    if (device != nullptr)
        device->handleRequestReply (request);
}

//==============================================================================
void NorvaneBotDialog::selectInputPort (const juce::String& name)
{
    selectPort (true, name);
}

void NorvaneBotDialog::selectOutputPort (const juce::String& name)
{
    selectPort (false, name);
}

void NorvaneBotDialog::selectPort (bool input, const juce::String& name)
{
    const bool withInput = deviceUsesInput();
    const bool withOutput = deviceUsesOutput();

    // Changing either port invalidates what is known about the unit, because the new port may lead
    // to a different one.
    resetDeviceState();
    (input ? inputPortName : outputPortName) = name;

    if (engine == nullptr)
        return;

    // The engine is stopped before a port is closed or opened. It starts again only if the new
    // port opens; until then isReachable reports false.
    if (engine->isThreadRunning())
        engine->stop();

    auto& port = engine->getCommPort();

    if (input)
        port.closeInput();
    else
        port.closeOutput();

    if (! names (name))
        return;

    if (input ? port.openInputByName (name, false) : port.openOutputByName (name, false))
        engine->start (withInput, withOutput);
}

// Takes over the names of ports that are already open. Unlike selectPort it neither resets the
// device state nor touches the engine.
void NorvaneBotDialog::adoptOpenPorts (const juce::String& inputName, const juce::String& outputName)
{
    inputPortName = inputName;
    outputPortName = outputName;
    inputPortState = outputPortState = 1;
}

void NorvaneBotDialog::disconnect (bool forgetDevice)
{
    // noPortName sends selectPort through its stopping and closing steps and makes it return
    // before the opening step.
    selectInputPort (noPortName);
    selectOutputPort (noPortName);
    resetDeviceState();

    if (forgetDevice)
    {
        // Forgotten only after the ports are closed, since selectPort still asks which ports the
        // device uses.
        device = nullptr;
        deviceEntry.initialise();
    }

    inputPortName.clear();
    outputPortName.clear();
    inputPortState = outputPortState = 0;

    if (portLock != nullptr)
    {
        // The lock is given up last, when the ports have been closed.
        portLock->exit();
        portLock.reset();
    }
}

void NorvaneBotDialog::resetDeviceState()
{
    versionOk = false;
    versionRecord = FirmwareVersionRecord();
    answeringModel = 0;
    sysInfoOk = false;
    sysInfoRecord = SysInfoRecord();
    connected = false;
    initialRequestSent = false;
    // Clearing sentSinceReset lets runQuery ask at once, without waiting for the rest of the old
    // interval.
    versionQuery.outstanding = versionQuery.sentSinceReset = false;
    sysInfoQuery.outstanding = sysInfoQuery.sentSinceReset = false;
    versionText.clear();
    if (labelConnected != nullptr)
        labelConnected->setText ({}, juce::dontSendNotification);
    forceOffer = false;
    resetTransferState();

    if (engine != nullptr)
        engine->getMultiMessageSender().forgetOutcome();
}
