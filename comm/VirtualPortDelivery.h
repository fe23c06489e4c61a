#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

/**
    The pieces that virtual ports share for handing messages to the program and to the
    simulated unit: a delivery thread with its queue, the receiving end of an open input, and a
    swappable message handler. Internal to the port layer.
*/
namespace VirtualPortDelivery
{
    /** The largest message a virtual port carries; larger ones are refused (dropped). */
    inline constexpr size_t maxMessageSize = 1024 * 1024;

    /** Messages waiting on one delivery thread before new ones are dropped, as a cable would overflow. */
    inline constexpr size_t maxQueuedMessages = 65536;

    /**
        Whether these bytes are one whole MIDI message as another process may hand it over: a
        status byte first; SysEx of any length up to maxMessageSize (its contents are for the
        receiver's parser to judge); every other message exactly as long as its status byte says,
        with data bytes below 0x80. Any thread.
    */
    bool isWholeMessage (const uint8_t* data, size_t size) noexcept;
} // namespace VirtualPortDelivery

/**
    A thread that hands queued messages, one at a time and in order, to a function. It is never
    the message thread. Created started; the destructor stops it after the delivery in progress,
    so it must not be destroyed from inside its own delivery function.
*/
class MidiDeliveryThread final : private juce::Thread
{
public:
    using Deliver = std::function<void (const juce::MidiMessage&)>;

    /** Starts a thread with this name (at most 15 characters show in the system's tools). */
    MidiDeliveryThread (const juce::String& nameOfThread, Deliver deliverFunction);
    ~MidiDeliveryThread() override;

    /** Whether the thread could be started. */
    bool isRunning() const { return isThreadRunning(); }

    /** Queues a message; false (message dropped) when the queue is full. Any thread. */
    bool post (const juce::MidiMessage& message);

    /** Drops every queued message. Any thread. */
    void clear();

    /** Whether a message is queued or being delivered. Any thread. */
    bool isBusy() const;

    /** Whether the caller is this delivery thread. */
    bool isCallerThisThread() const noexcept;

private:
    void run() override;

    const Deliver deliver;
    juce::CriticalSection queueLock;
    std::deque<juce::MidiMessage> queue;
    bool delivering = false;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeliveryThread)
};

/**
    The receiving end of one open virtual input: passes messages to the program's callback only
    between start and stop, and never after it was detached (its pair withdrawn). Stopping or
    detaching waits for a call in progress on another thread, so once setStarted (false) or
    detach() returns the callback is not running and is not called again. Any thread.
*/
class MidiInputEndpoint final
{
public:
    explicit MidiInputEndpoint (juce::MidiInputCallback& callbackToUse);

    void setStarted (bool shouldBeStarted);
    bool isStarted() const;

    /** Cuts the endpoint off for good: its pair has gone. */
    void detach();

    /** Calls the callback (source nullptr) when started and attached. */
    void deliver (const juce::MidiMessage& message);

private:
    juce::MidiInputCallback& callback;
    juce::CriticalSection callLock;
    bool started = false;
    bool detached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputEndpoint)
};

/**
    The simulated unit's handler for messages from the program. Setting a new handler waits for
    a call of the old one in progress on another thread, so the old one is never called after
    set() returns; a handler may replace itself from inside a call. Any thread.
*/
class MidiMessageHandlerSlot final
{
public:
    using Handler = std::function<void (const juce::MidiMessage&)>;

    MidiMessageHandlerSlot() = default;

    void set (Handler newHandler);

    /**
        While disabled (the pair withdrawn) nothing is called. Disabling waits for a call in
        progress on another thread, so no call happens after it returns.
    */
    void setEnabled (bool shouldBeEnabled);

    /** Calls the handler when there is one and the slot is enabled. */
    void call (const juce::MidiMessage& message);

private:
    juce::CriticalSection swapLock, callLock;
    std::shared_ptr<const Handler> handler;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageHandlerSlot)
};
