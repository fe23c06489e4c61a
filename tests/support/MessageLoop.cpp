#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() - start >= static_cast<juce::uint32> (timeoutMs))
            return condition();

        messageManager->runDispatchLoopUntil (5);
    }
}

void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}
