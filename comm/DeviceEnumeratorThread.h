#pragma once

#include "comm/DeviceRow.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class MidiProcessing;
class SysExTransaction;
struct MidiPortIdentity;

/**
    The device chooser's worker: finds units by talking to the computer's MIDI port pairs.

    A scan takes the communication engine over: for every input and output whose names pass the
    filters it opens the pair, starts the engine, sends the device probe (which every unit answers
    with its own model byte) and, on an answer, asks for the firmware version and the unit's name.
    The pairs that answered become the results. A test opens one named pair and sends the probe
    three times, half a second apart, so that the user can watch the unit's MIDI input light.
    Either way the thread ends with the engine stopped and its ports closed; whoever started the
    chooser reconnects afterwards.

    The thread never writes SysExCodec::currentModel: it builds every request with the model byte
    it found, and getFoundModel() tells the message thread which byte that was.

    The object is made, started once and deleted on the message thread. Deleting it, or calling
    stopProbe(), stops a running probe: the thread cancels what it waits for by stopping the
    engine, which lets go of every transaction at once, and the caller waits for it. It is never
    killed.
*/
class DeviceEnumeratorThread : public juce::Thread
{
public:
    /** The modes of startProbe. Any other value only closes the engine's ports. */
    enum Mode : uint32_t
    {
        modeNone = 0,
        modeTest = 1,
        modeScan = 2
    };

    /** Time-outs of the probe and of the firmware-version question, in milliseconds. */
    static constexpr uint32_t probeTimeoutMs = 1000;
    static constexpr uint32_t questionTimeoutMs = 3000;

    /** How many probes a test sends, and the pause after each. */
    static constexpr int testPingCount = 3;
    static constexpr int testPingPauseMs = 500;

    /**
        A probe that talks to engineToUse, or, when that is null, to MidiProcessing::getInstance()
        as it is when the thread starts. Message thread.
    */
    explicit DeviceEnumeratorThread (MidiProcessing* engineToUse = nullptr);

    /** Stops a running probe and waits for it (see stopProbe). Message thread. */
    ~DeviceEnumeratorThread() override;

    //==============================================================================
    /**
        Starts a scan (modeScan: the texts are filters, a port passes when its name or second name
        contains its text; empty texts let every port through) or a test (modeTest: the texts are
        the exact input and output port names). Only when the thread is not running: it stores the
        three values, deletes the previous results and starts the thread; returns false and does
        nothing while it runs or when no thread could be made. Message thread.
    */
    bool startProbe (uint32_t mode, const juce::String& inputText, const juce::String& outputText);

    /**
        Asks the thread to stop and waits until it has ended. The thread gives up what it waits
        for at once (it stops the engine, which releases every transaction), closes the engine's
        ports and ends, so this returns promptly. Message thread.
    */
    void stopProbe();

    /** The mode of the last startProbe; modeNone before. Any thread. */
    uint32_t getMode() const noexcept { return mode.load(); }

    /** The fraction of the scan done, 0 to 1 (read under the progress lock). Any thread. */
    double getProgress() const;

    /**
        The pairs on which a unit answered, in the order found. Written only by the thread: read it
        only once the thread has ended. Message thread.
    */
    const juce::OwnedArray<DeviceRow>& getResults() const noexcept { return results; }

    /**
        The model byte of the last pair that answered the probe, for the message thread to put into
        SysExCodec::currentModel if it wants the program to speak to that unit; nothing when no
        pair answered. Any thread; final once the thread has ended.
    */
    std::optional<uint8_t> getFoundModel() const;

    //==============================================================================
    /**
        Asks for the unit's own name on the pair being probed. This base class knows no such
        question and sets out to empty. Probe thread.
    */
    virtual void queryDeviceName (uint8_t model, juce::String& out);

    /** Builds the probe, queues it on the engine with a 1000 ms time-out and returns it; nullptr without an engine. Probe thread. */
    std::unique_ptr<SysExTransaction> sendProbe();

    /**
        Polls the transaction every 100 ms until its status is final and returns it (1 complete,
        2 timed out, 3 cancelled); 0 for a null transaction, or as soon as the thread is asked to
        exit (the transaction may then still be held by the engine: see finishTransaction). Probe thread.
    */
    uint32_t waitForTransaction (SysExTransaction* transaction);

protected:
    /**
        Queues a transaction for the request and waits for it. Returns it once its status is final,
        or nullptr when there is no engine or the thread was asked to exit meanwhile (the request is
        then given up safely).

        While a pair is scanned, an answer may still be on its way to an earlier pair's request on
        the same input that timed out; such a late answer would look like this request's. So when
        requests of this function did time out earlier on this input, an answer is taken as one of
        those and the question is asked again, once for each of them. Probe thread.
    */
    std::unique_ptr<SysExTransaction> sendAndWait (const juce::MidiMessage& request, uint32_t timeoutMs);

    /**
        Deletes a transaction, but never while the engine still holds it: one still held is given
        up by stopping the engine, which releases every transaction it holds. Probe thread.
    */
    void finishTransaction (std::unique_ptr<SysExTransaction> transaction);

    /** The engine of the running probe; null before the thread starts. Probe thread. */
    MidiProcessing* getEngine() const noexcept { return engine; }

    void run() override;

private:
    void runScan();
    void runTest();
    bool openPair (const MidiPortIdentity& input, const MidiPortIdentity& output);
    void probePair (const MidiPortIdentity& input, int inputIndex, const MidiPortIdentity& output, int outputIndex);
    void setProgress (double newProgress);

    static bool passesFilter (const MidiPortIdentity& port, const juce::String& filter);

    MidiProcessing* const engineOverride;
    MidiProcessing* engine = nullptr; // probe thread only, once started

    juce::OwnedArray<DeviceRow> results;

    double progress = 0.0;
    juce::CriticalSection progressLock;

    // Written by startProbe before the thread starts, read only by the thread.
    juce::String inputText;
    juce::String outputText;
    std::atomic<uint32_t> mode{ modeNone };

    std::atomic<int> foundModel{ -1 };

    // Requests that timed out, by input index and request function: each may still be answered late.
    std::map<std::pair<int, uint8_t>, int> unansweredRequests; // probe thread only
    int currentInput = -1;                                     // probe thread only; -1 outside a scan

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceEnumeratorThread)
};
