#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    The program's single-instance lock, kept per user: a lock file in the user's runtime folder
    (never the machine-wide temporary folder, so one user's editor never keeps another user's from
    starting). The instance that holds it watches the same folder for the notices a second start
    leaves there and hands each to onNotice; the second start leaves its notice and stops.

    The lock is the operating system's advisory file lock: it ends with the process that holds it,
    however that process ends. On Linux a thread of the lock sleeps until a file arrives in the
    folder (inotify) and the notices are read on the message thread then; elsewhere, or when the
    folder cannot be watched, a timer looks every noticePollMs. Message thread.
*/
class SingleInstanceLock : private juce::Timer,
                           private juce::AsyncUpdater
{
public:
    /** A lock named name in folder (created, readable by the user only, when missing). */
    SingleInstanceLock (const juce::String& name, const juce::File& folder);
    ~SingleInstanceLock() override;

    /** Takes the lock when no other process holds it; true when this object holds it (then notices are watched). */
    bool acquire();

    /** Whether this object holds the lock. */
    bool isHeld() const noexcept;

    /** From a second start: leaves a notice (at most maxNoticeBytes of text) for the holder. Returns whether it was written. */
    bool sendNotice (const juce::String& text) const;

    /** Called on the message thread with each notice a second start left, while this object holds the lock. */
    std::function<void (const juce::String&)> onNotice;

    /** The user's runtime folder for the program's lock: below the tests' root override when one is set, else $XDG_RUNTIME_DIR, else the per-user application data. */
    static juce::File getRuntimeFolder();

    static constexpr int maxNoticeBytes = 4096;
    static constexpr int noticePollMs = 200;

private:
    void startWatching();
    void readNotices();
    void timerCallback() override;
    void handleAsyncUpdate() override;
    juce::String noticePrefix() const;

    juce::String name;
    juce::File folder;

    struct Holder;
    std::unique_ptr<Holder> holder;

    class FolderWatch;
    std::unique_ptr<FolderWatch> folderWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstanceLock)
};
