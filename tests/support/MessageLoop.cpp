#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (its main loop calls it; it delivers what the
// window system, the descriptors and the message queue hold), which the modal loops it no longer
// builds used to wrap.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() - start >= static_cast<juce::uint32> (timeoutMs))
            return condition();

        // Everything that is waiting is delivered before the condition is asked again; with
        // nothing waiting, the loop rests a millisecond as the framework's own loop does.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

bool waitWithoutDeliveringUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start >= static_cast<juce::uint32> (timeoutMs))
            return condition();

        juce::Thread::sleep (1);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}
