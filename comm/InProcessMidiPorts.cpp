/*
 * Carries MIDI messages between the program and a simulated unit in memory, as a cable would. A
 * pair's shared state owns two delivery threads: what the unit sends is queued on one and handed
 * to the open inputs, and what the program sends is queued on the other and handed to the pair's
 * message handler. The backend finds a pair by its identifier in a process-wide registry and opens
 * ports that keep the state alive themselves. A pair is registered first, then gets its threads,
 * and is shut down before it leaves the registry.
 */
#include "comm/InProcessMidiPorts.h"

#include "comm/VirtualPortDelivery.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
    /**
        One pair's state, shared by the pair object and the program's open ports, so that a port
        left open after the pair is destroyed stays harmless.

        Withdrawing detaches the open inputs and bumps the generation, which outputs opened before
        compare against: ports opened before a withdraw stay dead after a republish, as the handle
        of an unplugged device does, and the program reopens them by identifier.
    */
    class PairState
    {
    public:
        // Starts out published but without threads. Until startThreads has succeeded the two
        // queues are null, and openInput and openOutput refuse on that account.
        PairState (int numberToUse, const juce::String& inputNameToUse, const juce::String& outputNameToUse)
            : number (numberToUse), inputName (inputNameToUse), outputName (outputNameToUse)
        {
        }

        // Number and names are fixed for the pair's life, so they are read without the lock.
        const int number;
        const juce::String inputName, outputName;

        // Builds the text that parseIdentifier takes apart again: pair 12 gives
        // "ostra-virtual:12:in" for its input and "ostra-virtual:12:out" for its output. The two
        // must change together.
        juce::String getIdentifier (bool input) const
        {
            return juce::String (InProcessMidiPorts::identifierPrefix) + juce::String (number) + (input ? ":in" : ":out");
        }

        // Creates both threads before storing either, so the pair has both queues or none. On
        // false the locals are destroyed on return and the pair stays impossible to open.
        bool startThreads()
        {
            // The functions capture a bare pointer to this object, so the threads must be gone
            // before it is. That is why shutDown has to run before the last owner lets go.
            auto toProgram = std::make_unique<MidiDeliveryThread> ("MidiVirtualIn", [this] (const juce::MidiMessage& m)
                                                                   { deliverToInputs (m); });
            auto toUnit = std::make_unique<MidiDeliveryThread> ("MidiVirtualOut", [this] (const juce::MidiMessage& m)
                                                                { handler.call (m); });

            if (! toProgram->isRunning() || ! toUnit->isRunning())
                return false;

            // The lock is needed here because the pair is already in the registry, and another
            // thread may be trying to open it while the queues are being stored.
            const juce::ScopedLock sl (lock);
            toHost = std::move (toProgram);
            fromHost = std::move (toUnit);
            return true;
        }

        /** Withdraws the pair and joins its threads; the threads' functions use this object. */
        void shutDown()
        {
            // Withdrawn first, so that nothing new is queued and the open inputs are detached
            // before the threads go. When the pair was already withdrawn this returns at once and
            // the steps below still run.
            withdraw();

            std::unique_ptr<MidiDeliveryThread> oldToHost, oldFromHost;
            {
                // The pointers are moved out under the lock, so a sender sees either a live queue
                // or null, never one that is being destroyed. The null also keeps a later
                // republish from reviving the pair.
                const juce::ScopedLock sl (lock);
                oldToHost = std::move (toHost);
                oldFromHost = std::move (fromHost);
            }
            // Joined outside the lock: a delivery in progress may still take it.
            oldToHost.reset();
            oldFromHost.reset();
            // Cleared only after both threads are joined, since the outgoing thread calls the
            // handler until then.
            handler.set (nullptr);
        }

        // Cuts the pair off as unplugging would: it leaves the lists, queued messages are dropped
        // and the ports open now go dead. A second call does nothing, so the generation rises once
        // per withdrawal.
        void withdraw()
        {
            std::vector<std::shared_ptr<MidiInputEndpoint>> cut;
            {
                const juce::ScopedLock sl (lock);
                if (! published)
                    return;

                published = false;
                // Worked through: an output opened at generation 0 keeps 0; this step makes it 1
                // and republish leaves it at 1. The old output then compares 0 with 1 and stays
                // dead, while one opened after the republish gets 1 and works.
                ++generation;
                // Swapping empties the shared list in one step and keeps the endpoints alive in
                // the local one, so they can be detached after the lock is released.
                cut.swap (inputs);

                if (toHost != nullptr)
                    toHost->clear();

                if (fromHost != nullptr)
                    fromHost->clear();
            }

            // Detaching waits for a callback in progress; done outside the lock so that a
            // callback which sends on an output cannot deadlock against us.
            for (auto& endpoint : cut)
                endpoint->detach();

            handler.setEnabled (false);
        }

        // Lists the pair again under its old number. Does nothing while it is published, or once
        // shutDown has taken the threads away. The generation is left alone because the withdrawal
        // has already raised it.
        void republish()
        {
            {
                const juce::ScopedLock sl (lock);
                if (published || toHost == nullptr)
                    return;
            }

            // Enabled before the pair is listed again, so that the first message of an output
            // opened at once is not lost; outside the lock, as the handler may send.
            handler.setEnabled (true);

            const juce::ScopedLock sl (lock);
            published = true;
        }

        bool isPublished() const
        {
            const juce::ScopedLock sl (lock);
            return published;
        }

        // Affects later openings only: the pair stays listed and ports already open go on working.
        // This lets a port be seen but not opened.
        void setRefusesToOpen (bool shouldRefuse)
        {
            const juce::ScopedLock sl (lock);
            refuses = shouldRefuse;
        }

        // Adds a new endpoint for this callback, so several inputs may be open on one pair and
        // each gets the messages. Returns null when the pair is withdrawn, refuses or has no
        // threads. The caller must hand the endpoint back to closeInput.
        std::shared_ptr<MidiInputEndpoint> openInput (juce::MidiInputCallback& callback)
        {
            const juce::ScopedLock sl (lock);
            if (! published || refuses || toHost == nullptr)
                return {};

            auto endpoint = std::make_shared<MidiInputEndpoint> (callback);
            inputs.push_back (endpoint);
            return endpoint;
        }

        void closeInput (const std::shared_ptr<MidiInputEndpoint>& endpoint)
        {
            // Detached before the list is touched and without holding the lock, because detaching
            // waits for a running callback, and that callback may itself need the lock to send.
            endpoint->detach();

            const juce::ScopedLock sl (lock);
            // After a withdrawal the list no longer holds this endpoint; the search then finds
            // nothing and erases an empty range.
            inputs.erase (std::remove (inputs.begin(), inputs.end(), endpoint), inputs.end());
        }

        /** Whether a port opened in this generation still reaches the unit: the pair has not been withdrawn since. */
        bool isCurrent (uint32_t portGeneration) const
        {
            const juce::ScopedLock sl (lock);
            return published && generation == portGeneration;
        }

        // Read on its own by the backend when it opens an input. Outputs get theirs from
        // openOutput, which checks and reads in one locked step.
        uint32_t getGeneration() const
        {
            const juce::ScopedLock sl (lock);
            return generation;
        }

        /** The generation an output opened now belongs to; nothing when the pair cannot be opened. */
        std::optional<uint32_t> openOutput() const
        {
            const juce::ScopedLock sl (lock);
            if (! published || refuses || fromHost == nullptr)
                return std::nullopt;

            return generation;
        }

        // Queues a message from the unit and returns without waiting for its delivery. Empty or
        // oversized messages and those sent while withdrawn are dropped without a report.
        void sendToHost (const juce::MidiMessage& message)
        {
            if (! isCarried (message))
                return;

            const juce::ScopedLock sl (lock);
            // As on a cable: what is sent while nobody listens is gone.
            if (published && toHost != nullptr && ! inputs.empty())
                toHost->post (message);
        }

        // False also when the threads are gone, so code that waits for the queue to run dry does
        // not wait on a pair that has been shut down.
        bool isSendingToHost() const
        {
            const juce::ScopedLock sl (lock);
            return toHost != nullptr && toHost->isBusy();
        }

        // The check and the posting share one lock with withdraw, so a message is either queued
        // before the queue is cleared or refused. None can slip in after the clearing and turn up
        // once the pair is republished.
        void sendFromHost (const juce::MidiMessage& message, uint32_t outputGeneration)
        {
            if (! isCarried (message))
                return;

            const juce::ScopedLock sl (lock);
            if (published && generation == outputGeneration && fromHost != nullptr)
                fromHost->post (message);
        }

        // Not covered by the lock: the calls on it are made without holding it, because the
        // handler may send and would then come back for the lock.
        MidiMessageHandlerSlot handler;

    private:
        // The size is tested for being positive before the cast, as a negative int would become a
        // huge unsigned value. A message of exactly maxMessageSize bytes still passes.
        static bool isCarried (const juce::MidiMessage& message)
        {
            const auto size = message.getRawDataSize();
            return size > 0 && static_cast<size_t> (size) <= VirtualPortDelivery::maxMessageSize;
        }

        // Runs on the thread that feeds the program. The callbacks are called from a copy of the
        // list with the lock released, so they may send or close ports; the shared pointers keep
        // an endpoint alive even if it is closed halfway through the loop.
        void deliverToInputs (const juce::MidiMessage& message)
        {
            std::vector<std::shared_ptr<MidiInputEndpoint>> targets;
            {
                const juce::ScopedLock sl (lock);
                targets = inputs;
            }

            for (auto& endpoint : targets)
                endpoint->deliver (message);
        }

        // Guards the members below it. It is not held while waiting for a callback, calling the
        // handler or joining a thread.
        juce::CriticalSection lock;
        bool published = true;
        bool refuses = false;
        // Counts withdrawals. Ports compare it for equality only.
        uint32_t generation = 0;
        // The endpoints open in the current generation, owned jointly with the port objects that
        // opened them.
        std::vector<std::shared_ptr<MidiInputEndpoint>> inputs;
        // Directions are seen from the program: toHost feeds its inputs, fromHost takes what it
        // sends. Both are null before startThreads and after shutDown.
        std::unique_ptr<MidiDeliveryThread> toHost, fromHost;

        JUCE_DECLARE_NON_COPYABLE (PairState)
    };

    //==============================================================================
    /** Every pair alive in the process, in publication order. */
    class Registry
    {
    public:
        // Makes the number and the list entry under one lock, so numbers rise in list order and
        // two pairs created at the same time cannot share one.
        std::shared_ptr<PairState> create (const juce::String& inputName, const juce::String& outputName)
        {
            const juce::ScopedLock sl (lock);
            auto state = std::make_shared<PairState> (nextNumber++, inputName, outputName);
            pairs.push_back (state);
            return state;
        }

        // Takes only the registry's share of the state. Ports still open hold their own, so the
        // state lives until the last of them closes.
        void remove (const std::shared_ptr<PairState>& state)
        {
            const juce::ScopedLock sl (lock);
            pairs.erase (std::remove (pairs.begin(), pairs.end(), state), pairs.end());
        }

        // Returns a copy, so the caller can query the pairs, which take their own locks, without
        // holding this one.
        std::vector<std::shared_ptr<PairState>> getAll() const
        {
            const juce::ScopedLock sl (lock);
            return pairs;
        }

        // Finds withdrawn pairs too, as they stay registered; whether one may be opened is left to
        // the pair itself.
        std::shared_ptr<PairState> find (int number) const
        {
            const juce::ScopedLock sl (lock);
            for (auto& pair : pairs)
                if (pair->number == number)
                    return pair;

            return {};
        }

    private:
        juce::CriticalSection lock;
        int nextNumber = 1;
        std::vector<std::shared_ptr<PairState>> pairs;
    };

    Registry& getRegistry()
    {
        // Never destroyed: a pair or port that outlives static destruction must still find it.
        static auto* registry = new Registry();
        return *registry;
    }

    /** The pair number and direction in an identifier of ours; nothing for any other text. */
    struct ParsedIdentifier
    {
        int number = 0;
        bool input = false;
    };

    // Splits at the first colon after the prefix: "ostra-virtual:12:in" leaves "12:in", hence
    // number 12 and direction "in". Text without a second colon gives an empty direction and is
    // refused, and so is "12:in:x", whose direction reads "in:x".
    std::optional<ParsedIdentifier> parseIdentifier (const juce::String& identifier)
    {
        const juce::String prefix (InProcessMidiPorts::identifierPrefix);
        if (! identifier.startsWith (prefix))
            return std::nullopt;

        const auto rest = identifier.substring (prefix.length());
        const auto numberText = rest.upToFirstOccurrenceOf (":", false, false);
        const auto direction = rest.fromFirstOccurrenceOf (":", false, false);

        // Nine digits reach at most 999999999, which fits an int, so the conversion below cannot
        // overflow.
        if (numberText.isEmpty() || numberText.length() > 9 || ! numberText.containsOnly ("0123456789"))
            return std::nullopt;

        if (direction != "in" && direction != "out")
            return std::nullopt;

        return ParsedIdentifier{ numberText.getIntValue(), direction == "in" };
    }

    //==============================================================================
    class InProcessInput final : public MidiPortInput
    {
    public:
        // Holds the state as well as the endpoint, because closing needs the state even when the
        // pair object has gone first.
        InProcessInput (std::shared_ptr<PairState> stateToUse, std::shared_ptr<MidiInputEndpoint> endpointToUse, uint32_t generationToUse)
            : state (std::move (stateToUse)), endpoint (std::move (endpointToUse)), generation (generationToUse)
        {
        }

        // Waits for a callback in progress through closeInput, so once this returns the owner of
        // the callback may destroy it.
        ~InProcessInput() override
        {
            state->closeInput (endpoint);
        }

        void start() override { endpoint->setStarted (true); }
        void stop() override { endpoint->setStarted (false); }
        // Turns false on withdrawal and stays false after a republish, which tells the program to
        // open the port again.
        bool isAlive() const override { return state->isCurrent (generation); }

    private:
        std::shared_ptr<PairState> state;
        std::shared_ptr<MidiInputEndpoint> endpoint;
        const uint32_t generation;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InProcessInput)
    };

    class InProcessOutput final : public MidiPortOutput
    {
    public:
        InProcessOutput (std::shared_ptr<PairState> stateToUse, uint32_t generationToUse)
            : state (std::move (stateToUse)), generation (generationToUse)
        {
        }

        // Only queues the message; the unit's handler runs later on the pair's own thread. On a
        // dead port the message is dropped and the caller is not told.
        void sendMessageNow (const juce::MidiMessage& message) override
        {
            state->sendFromHost (message, generation);
        }

        bool isAlive() const override { return state->isCurrent (generation); }

    private:
        std::shared_ptr<PairState> state;
        const uint32_t generation;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InProcessOutput)
    };

    class InProcessBackend final : public MidiPortBackend
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return list (true); }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return list (false); }

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            // An identifier of the other direction or of an unknown pair ends here with null, as
            // does one this backend did not make.
            auto state = findPair (identifier, true);
            if (state == nullptr)
                return nullptr;

            // Taken first: a withdrawal in between leaves the input counted dead, never a dead one alive.
            const auto generation = state->getGeneration();
            auto endpoint = state->openInput (callback);
            if (endpoint == nullptr)
                return nullptr;

            return std::make_unique<InProcessInput> (std::move (state), std::move (endpoint), generation);
        }

        std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
        {
            auto state = findPair (identifier, false);
            if (state == nullptr)
                return nullptr;

            const auto generation = state->openOutput();
            if (! generation.has_value())
                return nullptr;

            return std::make_unique<InProcessOutput> (std::move (state), *generation);
        }

    private:
        // Leaves out withdrawn pairs but not those that refuse to open. The order is that of the
        // registry, so a republished pair returns to its old place.
        static juce::Array<juce::MidiDeviceInfo> list (bool inputs)
        {
            juce::Array<juce::MidiDeviceInfo> result;
            for (auto& pair : getRegistry().getAll())
                if (pair->isPublished())
                    result.add ({ inputs ? pair->inputName : pair->outputName, pair->getIdentifier (inputs) });

            return result;
        }

        static std::shared_ptr<PairState> findPair (const juce::String& identifier, bool input)
        {
            const auto parsed = parseIdentifier (identifier);
            // The direction must match, so an output's identifier cannot open an input even though
            // both name the same pair.
            if (! parsed.has_value() || parsed->input != input)
                return {};

            return getRegistry().find (parsed->number);
        }
    };

    //==============================================================================
    class InProcessPortPair final : public VirtualPortPair
    {
    public:
        explicit InProcessPortPair (std::shared_ptr<PairState> stateToUse)
            : state (std::move (stateToUse))
        {
        }

        // Stops the threads before giving up the state, as they use it through a bare pointer.
        // Ports still open then find no queues and report themselves dead.
        ~InProcessPortPair() override
        {
            state->shutDown();
            getRegistry().remove (state);
        }

        void setMessageHandler (std::function<void (const juce::MidiMessage&)> handler) override
        {
            state->handler.set (std::move (handler));
        }

        void sendToHost (const juce::MidiMessage& message) override { state->sendToHost (message); }
        bool isSendingToHost() const override { return state->isSendingToHost(); }
        void setRefusesToOpen (bool shouldRefuse) override { state->setRefusesToOpen (shouldRefuse); }
        void withdraw() override { state->withdraw(); }
        void republish() override { state->republish(); }

        juce::String getInputIdentifier() const override { return state->getIdentifier (true); }
        juce::String getOutputIdentifier() const override { return state->getIdentifier (false); }

    private:
        std::shared_ptr<PairState> state;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InProcessPortPair)
    };
} // namespace

namespace InProcessMidiPorts
{
    std::unique_ptr<VirtualPortPair> publish (const juce::String& inputName, const juce::String& outputName)
    {
        // Registering comes first because that is where the number is given out. If the threads do
        // not start, the entry is taken back, and its number is not used again.
        auto state = getRegistry().create (inputName, outputName);
        if (! state->startThreads())
        {
            state->shutDown();
            getRegistry().remove (state);
            return nullptr;
        }

        return std::make_unique<InProcessPortPair> (std::move (state));
    }

    MidiPortBackend& getBackend()
    {
        // Has no data of its own, the pairs being in the registry, so one shared object serves all
        // callers.
        static InProcessBackend backend;
        return backend;
    }
} // namespace InProcessMidiPorts
