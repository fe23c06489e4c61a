#include "librarian/BrowserWorkerThread.h"

BrowserWorkerThread::BrowserWorkerThread()
    : juce::Thread ("BrowserWorkerThread")
{
}

BrowserWorkerThread::~BrowserWorkerThread()
{
    // Never killed: a scan is asked to end and waited for.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void BrowserWorkerThread::run()
{
    // The folder walk belongs to the browser pane; until it exists a started scan finds nothing.
}

int BrowserWorkerThread::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

void BrowserWorkerThread::setState (int newState)
{
    const juce::ScopedLock sl (stateLock);
    state = newState;
}

juce::String BrowserWorkerThread::getStatusText() const
{
    const juce::ScopedLock sl (statusLock);
    return statusText;
}

int BrowserWorkerThread::getNumResults() const
{
    const juce::ScopedLock sl (resultsLock);
    return results.size();
}

void BrowserWorkerThread::clearResults()
{
    const juce::ScopedLock sl (resultsLock);
    results.clear();
}
