#include "online/OnlineTask.h"

#include <algorithm>
#include <vector>

struct OnlineTask::Run
{
    OnlineFetch fetcher;
    std::function<void (OnlineFetch&)> work;

    // Message thread only: cleared when the run is finished or cancelled.
    std::function<void()> finished;
    OnlineTask* owner = nullptr;
};

namespace
{
    /** One task's worker: runs its body, and cancels it when the program ends first. */
    class OnlineWorker final : public juce::Thread
    {
    public:
        OnlineWorker (std::function<void()> bodyToRun, std::function<void()> cancelToCall)
            : juce::Thread ("Online Fetch"), body (std::move (bodyToRun)), cancelBody (std::move (cancelToCall))
        {
        }

        ~OnlineWorker() override
        {
            cancelBody();
            stopThread (-1);
        }

        void run() override { body(); }

    private:
        std::function<void()> body, cancelBody;
    };

    /**
        The workers of every task: a finished worker is deleted when the next one starts, and the
        ones still running (all cancelled by then) are waited for when the framework shuts down,
        before the message manager goes.
    */
    class OnlineWorkers final : public juce::DeletedAtShutdown
    {
    public:
        OnlineWorkers() = default;

        ~OnlineWorkers() override
        {
            workers.clear();
            clearSingletonInstance();
        }

        bool launch (std::function<void()> body, std::function<void()> cancel)
        {
            reap();
            auto worker = std::make_unique<OnlineWorker> (std::move (body), std::move (cancel));

            if (! worker->startThread())
                return false;

            workers.push_back (std::move (worker));
            return true;
        }

        int countRunning()
        {
            reap();
            return (int) workers.size();
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OnlineWorkers)

    private:
        void reap()
        {
            workers.erase (std::remove_if (workers.begin(), workers.end(), [] (const std::unique_ptr<OnlineWorker>& w)
                                           { return ! w->isThreadRunning(); }),
                           workers.end());
        }

        std::vector<std::unique_ptr<OnlineWorker>> workers;
    };

    JUCE_IMPLEMENT_SINGLETON (OnlineWorkers)
} // namespace

//==============================================================================
OnlineTask::~OnlineTask()
{
    cancel();
}

void OnlineTask::startFetch (const juce::URL& address, const OnlineFetch::Limits& limits, bool usePost,
                             std::function<void (OnlineFetch::Result)> finished)
{
    start<OnlineFetch::Result> ([address, limits, usePost] (OnlineFetch& fetcher)
                                { return fetcher.fetch (address, limits, {}, usePost); },
                                std::move (finished));
}

void OnlineTask::startRun (std::function<void (OnlineFetch&)> work, std::function<void()> finished)
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancel();

    auto run = std::make_shared<Run>();
    run->work = std::move (work);
    run->finished = std::move (finished);
    run->owner = this;
    current = run;

    const auto deliver = [run]
    {
        if (auto* owner = run->owner)
            owner->finish (run);
    };

    const auto launched = OnlineWorkers::getInstance()->launch ([run, deliver]
                                                                {
                                                                    run->work (run->fetcher);
                                                                    juce::MessageManager::callAsync (deliver);
                                                                },
                                                                [run]
                                                                { run->fetcher.cancel(); });

    // Without a worker the work never runs: its owner hears of it all the same, with the value's default.
    if (! launched)
        juce::MessageManager::callAsync (deliver);
}

void OnlineTask::finish (const std::shared_ptr<Run>& run)
{
    if (current != run)
        return;

    current.reset();
    run->owner = nullptr;
    auto finished = std::move (run->finished);
    run->finished = nullptr;

    // The callback may delete this task: nothing here is touched after it.
    if (finished)
        finished();
}

void OnlineTask::cancel()
{
    if (current == nullptr)
        return;

    auto run = std::move (current);
    current = nullptr;
    run->owner = nullptr;
    run->fetcher.cancel();
    run->finished = nullptr;
}

int OnlineTask::countRunningWorkers()
{
    auto* workers = OnlineWorkers::getInstanceWithoutCreating();
    return workers != nullptr ? workers->countRunning() : 0;
}
