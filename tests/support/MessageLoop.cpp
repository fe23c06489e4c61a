#include "support/MessageLoop.h"

#include "core/WaitScale.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (its main loop calls it; it delivers what the
// window system, the descriptors and the message queue hold), which the modal loops it no longer
// builds used to wrap.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
    bool runLoopUntil (const std::function<bool()>& condition, int timeoutMs)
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
} // namespace

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return runLoopUntil (condition, WaitScale::scaled (timeoutMs));
}

bool waitWithoutDeliveringUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto waitMs = static_cast<juce::uint32> (WaitScale::scaled (timeoutMs));

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start >= waitMs)
            return condition();

        juce::Thread::sleep (1);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    runLoopUntil ([]
                  { return false; },
                  milliseconds);
}
