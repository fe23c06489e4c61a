#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

/**
    The one process-wide instance of a long-lived service, with a lock of its own.

    getInstance() returns the instance when it exists; otherwise it creates it under the lock, at
    most once per run. A request made while the instance is being constructed (from inside its
    own constructor, or from a service that constructor builds) returns nullptr, and so does every
    request after deleteInstance(): the services of the program are made once and never again.

    Any thread; creation and deletion happen on the message thread in practice, run by the
    singleton container.
*/
template <typename Service>
class ServiceSingleton
{
public:
    /**
        The instance, created with make() (which returns a std::unique_ptr to the Service or to a
        class derived from it) when there is none yet and none was ever made or is being made.
    */
    template <typename Maker>
    static Service* getInstance (Maker&& make)
    {
        const juce::ScopedLock sl (getState().lock);
        auto& state = getState();

        if (state.instance != nullptr || state.beingCreated || state.deleted)
            return state.instance;

        state.beingCreated = true;
        std::unique_ptr<Service> made = make();
        state.beingCreated = false;
        state.instance = made.release();
        return state.instance;
    }

    /** The instance, or nullptr; never creates one. */
    static Service* getExistingInstance()
    {
        const juce::ScopedLock sl (getState().lock);
        return getState().instance;
    }

    /** Clears the pointer under the lock, then deletes the instance; later requests return nullptr. */
    static void deleteInstance()
    {
        Service* toDelete = nullptr;

        {
            const juce::ScopedLock sl (getState().lock);
            toDelete = getState().instance;
            getState().instance = nullptr;
            getState().deleted = true;
        }

        delete toDelete;
    }

private:
    struct State
    {
        juce::CriticalSection lock;
        Service* instance = nullptr;
        bool beingCreated = false;
        bool deleted = false;
    };

    static State& getState()
    {
        static State state;
        return state;
    }
};
