#pragma once

#include <juce_core/juce_core.h>

/**
    The folder scan behind the librarian's browser pane: a thread that walks the folders and files it
    is given and collects the preset and cabinet files it finds, for the folder-scan dialog
    (BrowserChooserDlg) that owns it as a member.

    The dialog reads the results, the status text and the state under their own locks; the thread
    never touches a widget. It is created stopped and only a scan starts it; the walk itself comes
    with the browser pane, so a start ends at once and finds nothing yet.

    Owned by the dialog; the destructor asks a running scan to end and waits for it.
*/
class BrowserWorkerThread : public juce::Thread
{
public:
    /** The state of a worker that has been reset (or never ran): its results were given up. */
    static constexpr int stateReset = 3;

    BrowserWorkerThread();
    ~BrowserWorkerThread() override;

    void run() override;

    /** The state, under its lock. Any thread. */
    int getState() const;
    void setState (int newState);

    /** What the scan reports while it runs; empty until then. Any thread. */
    juce::String getStatusText() const;

    /** How many files the scan has found. Any thread. */
    int getNumResults() const;

    /** Forgets every file found. Any thread. */
    void clearResults();

private:
    juce::CriticalSection resultsLock, statusLock, stateLock;
    juce::Array<juce::File> results;   // resultsLock
    juce::String statusText;           // statusLock
    int state = stateReset;            // stateLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserWorkerThread)
};
