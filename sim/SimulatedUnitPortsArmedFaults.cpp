#include "sim/SimulatedUnitPorts.h"

// The faults armed on a request the unit receives: a preset change on its front panel, the replies
// to a request dropped, held back until the next request or released before another's, and the unit
// gone as it takes a request in. Each picks its moment by what the unit receives, never by time.

namespace
{
    constexpr int noChange = -2;

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
} // namespace

void SimulatedUnitPorts::changePresetOnRequest (const FaultTarget& target, int preset)
{
    const juce::ScopedLock sl (lock);
    presetChangesOnRequest.push_back ({ target, juce::jmax (0, target.skip), preset });
}

void SimulatedUnitPorts::dropRepliesTo (const FaultTarget& target, int count)
{
    const juce::ScopedLock sl (lock);

    if (count > 0)
        armedDrops.push_back ({ target, juce::jmax (0, target.skip), count });
}

bool SimulatedUnitPorts::takeArmedDrop (const juce::MidiMessage& request)
{
    // Called under the fault lock. Every armed drop counts each request it matches.
    bool dropped = false;

    for (auto drop = armedDrops.begin(); drop != armedDrops.end();)
    {
        if (drop->target.matches (request))
        {
            if (drop->skipsLeft > 0)
            {
                --drop->skipsLeft;
            }
            else
            {
                dropped = true;

                if (--drop->count <= 0)
                {
                    drop = armedDrops.erase (drop);
                    continue;
                }
            }
        }

        ++drop;
    }

    return dropped;
}

int SimulatedUnitPorts::getNumArmedPresetChanges() const
{
    const juce::ScopedLock sl (lock);
    return (int) presetChangesOnRequest.size();
}

void SimulatedUnitPorts::changePresetIfArmed (const juce::MidiMessage& request)
{
    int preset = noChange;

    {
        const juce::ScopedLock sl (lock);

        for (auto change = presetChangesOnRequest.begin(); change != presetChangesOnRequest.end();)
        {
            if (change->target.matches (request))
            {
                if (change->skipsLeft > 0)
                {
                    --change->skipsLeft;
                }
                else if (preset == noChange)
                {
                    preset = change->preset;
                    change = presetChangesOnRequest.erase (change);
                    continue;
                }
            }

            ++change;
        }
    }

    if (preset == noChange)
        return;

    // The state has its own lock; the fault lock is never held while calling into it.
    const auto held = state.getCurrentPreset();
    state.setCurrentPreset (preset == backToPrevious ? presetBeforeChange.load() : preset);
    presetBeforeChange = held;
}

void SimulatedUnitPorts::bringWaitingRepliesForward (double dueAtMs)
{
    // Called under the fault lock. Due times never decrease along the map, so neither do these:
    // the order stays.
    std::multimap<double, juce::MidiMessage> due;

    for (const auto& [dueAt, reply] : pendingReplies)
        due.emplace_hint (due.end(), juce::jmin (dueAt, dueAtMs), reply);

    pendingReplies.swap (due);
}

void SimulatedUnitPorts::sendWaitingRepliesNow()
{
    {
        const juce::ScopedLock sl (lock);
        bringWaitingRepliesForward (nowMs());
    }

    notify();
}

void SimulatedUnitPorts::sendWaitingRepliesOnRequest (const FaultTarget& target)
{
    const juce::ScopedLock sl (lock);
    releasesOnRequest.push_back ({ target, juce::jmax (0, target.skip) });
}

void SimulatedUnitPorts::releaseWaitingRepliesIfArmed (const juce::MidiMessage& request, double receivedAtMs)
{
    {
        const juce::ScopedLock sl (lock);
        bool armed = false;

        for (auto release = releasesOnRequest.begin(); release != releasesOnRequest.end();)
        {
            if (release->target.matches (request))
            {
                if (release->skipsLeft > 0)
                {
                    --release->skipsLeft;
                }
                else if (! armed)
                {
                    armed = true;
                    release = releasesOnRequest.erase (release);
                    continue;
                }
            }

            ++release;
        }

        if (! armed)
            return;

        // Due before this request's own replies, so that they leave first whichever thread sends.
        bringWaitingRepliesForward (receivedAtMs - 1.0);
    }

    if (! sendDueReplies (true))
        notify();
}

bool SimulatedUnitPorts::takeArmed (std::vector<ReleaseOnRequest>& armed, const juce::MidiMessage& request)
{
    // Called under the fault lock. Every armed fault counts each request it matches; the first one
    // that has let its skips pass fires.
    bool fired = false;

    for (auto fault = armed.begin(); fault != armed.end();)
    {
        if (fault->target.matches (request))
        {
            if (fault->skipsLeft > 0)
            {
                --fault->skipsLeft;
            }
            else if (! fired)
            {
                fired = true;
                fault = armed.erase (fault);
                continue;
            }
        }

        ++fault;
    }

    return fired;
}

void SimulatedUnitPorts::vanishOnRequest (const FaultTarget& target)
{
    const juce::ScopedLock sl (lock);
    vanishesOnRequest.push_back ({ target, juce::jmax (0, target.skip) });
}

void SimulatedUnitPorts::holdRepliesTo (const FaultTarget& target)
{
    const juce::ScopedLock sl (lock);
    holdsOnRequest.push_back ({ target, juce::jmax (0, target.skip) });
}

int SimulatedUnitPorts::getNumArmedRequestFaults() const
{
    const juce::ScopedLock sl (lock);
    return (int) (presetChangesOnRequest.size() + vanishesOnRequest.size() + holdsOnRequest.size());
}

void SimulatedUnitPorts::releaseHeldReplies (double receivedAtMs)
{
    {
        const juce::ScopedLock sl (lock);

        if (! releaseHeldOnNextRequest)
            return;

        releaseHeldOnNextRequest = false;

        // Due before this request's own replies, so that they leave first whichever thread sends.
        bringWaitingRepliesForward (receivedAtMs - 1.0);
    }

    if (! sendDueReplies (true))
        notify();
}
