#include "support/MessageQueueDrain.h"

#include "core/WaitScale.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

bool drainMessageQueue (int rounds, int timeoutMs)
{
    // The whole drain has the time-out, lengthened as each wait is; each wait is handed what is
    // left in the unlengthened measure that it takes.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) WaitScale::scaled (timeoutMs);

    for (int round = 0; round < rounds; ++round)
    {
        // Shared, so that a marker delivered after a failed wait has somewhere to write.
        auto delivered = std::make_shared<std::atomic<bool>> (false);

        if (! juce::MessageManager::callAsync ([delivered]
                                               { *delivered = true; }))
            return false;

        const auto now = juce::Time::getMillisecondCounter();
        const auto left = deadline > now ? (int) (deadline - now) / WaitScale::factor : 0;

        if (! runMessageLoopUntil ([delivered]
                                   { return delivered->load(); },
                                   left))
            return false;
    }

    return true;
}
