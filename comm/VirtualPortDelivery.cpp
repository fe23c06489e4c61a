#include "comm/VirtualPortDelivery.h"

#include <optional>

namespace VirtualPortDelivery
{
    bool isWholeMessage (const uint8_t* data, size_t size) noexcept
    {
        if (data == nullptr || size == 0 || size > maxMessageSize)
            return false;

        const auto status = data[0];
        if (status < 0x80)
            return false;

        // A SysEx passes even when cut short or garbled: judging its frame is the receiver's
        // business, and the simulated unit's fault injection relies on it arriving as sent.
        if (status == 0xf0)
            return true;

        if (size != static_cast<size_t> (juce::MidiMessage::getMessageLengthFromFirstByte (status)))
            return false;

        for (size_t i = 1; i < size; ++i)
            if (data[i] >= 0x80)
                return false;

        return true;
    }
} // namespace VirtualPortDelivery

//==============================================================================
MidiDeliveryThread::MidiDeliveryThread (const juce::String& nameOfThread, Deliver deliverFunction)
    : juce::Thread (nameOfThread),
      deliver (std::move (deliverFunction))
{
    startThread();
}

MidiDeliveryThread::~MidiDeliveryThread()
{
    // A delivery function that never returns is the caller's fault; the wait itself is bounded
    // by the queue wait below, which wakes at once.
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (-1);
}

bool MidiDeliveryThread::post (const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (queueLock);
        if (queue.size() >= VirtualPortDelivery::maxQueuedMessages)
            return false;

        queue.push_back (message);
    }

    wakeUp.signal();
    return true;
}

void MidiDeliveryThread::clear()
{
    const juce::ScopedLock sl (queueLock);
    queue.clear();
}

bool MidiDeliveryThread::isBusy() const
{
    const juce::ScopedLock sl (queueLock);
    return delivering || ! queue.empty();
}

bool MidiDeliveryThread::isCallerThisThread() const noexcept
{
    return juce::Thread::getCurrentThread() == this;
}

void MidiDeliveryThread::run()
{
    while (! threadShouldExit())
    {
        // Move-constructed, never move-assigned: JUCE 7.0.5's MidiMessage move assignment
        // leaks the heap data of the message it overwrites.
        std::optional<juce::MidiMessage> next;

        {
            const juce::ScopedLock sl (queueLock);
            if (! queue.empty())
            {
                next.emplace (std::move (queue.front()));
                queue.pop_front();
                delivering = true;
            }
        }

        if (next.has_value())
        {
            deliver (*next);
            const juce::ScopedLock sl (queueLock);
            delivering = false;
        }
        else
        {
            wakeUp.wait (250);
        }
    }
}

//==============================================================================
MidiInputEndpoint::MidiInputEndpoint (juce::MidiInputCallback& callbackToUse)
    : callback (callbackToUse)
{
}

void MidiInputEndpoint::setStarted (bool shouldBeStarted)
{
    const juce::ScopedLock sl (callLock);
    started = shouldBeStarted && ! detached;
}

bool MidiInputEndpoint::isStarted() const
{
    const juce::ScopedLock sl (callLock);
    return started;
}

void MidiInputEndpoint::detach()
{
    const juce::ScopedLock sl (callLock);
    detached = true;
    started = false;
}

void MidiInputEndpoint::deliver (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (callLock);
    if (started)
        callback.handleIncomingMidiMessage (nullptr, message);
}

//==============================================================================
void MidiMessageHandlerSlot::set (Handler newHandler)
{
    auto replacement = newHandler != nullptr ? std::make_shared<const Handler> (std::move (newHandler))
                                             : std::shared_ptr<const Handler>();
    {
        const juce::ScopedLock sl (swapLock);
        handler.swap (replacement);
    }

    // Waits for a call of the old handler on another thread; on the calling thread the lock is
    // re-entered at once and the running handler stays alive through call()'s own reference.
    const juce::ScopedLock waitForCall (callLock);
}

void MidiMessageHandlerSlot::setEnabled (bool shouldBeEnabled)
{
    const juce::ScopedLock cl (callLock);
    enabled = shouldBeEnabled;
}

void MidiMessageHandlerSlot::call (const juce::MidiMessage& message)
{
    const juce::ScopedLock cl (callLock);
    if (! enabled)
        return;

    std::shared_ptr<const Handler> current;
    {
        const juce::ScopedLock sl (swapLock);
        current = handler;
    }

    if (current != nullptr)
        (*current) (message);
}
