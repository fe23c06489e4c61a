#pragma once

#include "online/OnlineFetch.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/**
    A file fetched on a worker thread named "Download Thread": read in pieces of at most 4096
    bytes within a byte limit and a stall time-out, its size and SHA-256 digest checked when the feed
    gave them, then handed to process(). Progress (0 to 1) goes into a value the owner shares, so a
    late store never reaches a freed owner.

    Results: 0 while running, 1 done, 2 cancelled, 3 failed (no connection, cut short, too large,
    or not the file the feed described). The owner reads the result and the data once the thread has
    ended. cancel() may be called from any thread; destruction cancels and waits for the thread to
    end (the fetch ends within its time-out, and at once when cancelled), never killing it.
*/
class DownloadThread : public juce::Thread
{
public:
    enum Result
    {
        running = 0,
        done = 1,
        cancelled = 2,
        failed = 3
    };

    /** What the feed said of the file. */
    struct Expected
    {
        int64_t size = -1;   ///< -1: not given
        juce::String sha256; ///< empty: not given
    };

    using Progress = std::shared_ptr<std::atomic<double>>;

    DownloadThread (const juce::URL& address, const Expected& expected, const OnlineFetch::Limits& limits, Progress progress);
    ~DownloadThread() override;

    void cancel();
    bool isCancelRequested() const noexcept { return cancelRequested.load(); }

    int getResult() const noexcept { return result.load(); }

    /** What arrived; read only after the thread has ended. */
    const juce::MemoryBlock& getData() const noexcept { return data; }

    /** Whether the bytes match what the feed said of them (size and SHA-256 where given). */
    static bool matches (const juce::MemoryBlock& bytes, const Expected& expected);

protected:
    /** Stops the thread; every subclass calls it in its destructor, so that process() never runs on a part-destroyed object. */
    void stopAndWait();

    /** Works on the verified data; returns the result. The default keeps the data: done. */
    virtual int process (juce::MemoryBlock& verified);

private:
    void run() override;

    const juce::URL address;
    const Expected expected;
    const OnlineFetch::Limits limits;
    const Progress progress;
    OnlineFetch fetcher;
    juce::MemoryBlock data;
    std::atomic<bool> cancelRequested{ false };
    std::atomic<int> result{ running };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadThread)
};

/**
    The program installer's download: after the checks, an encrypted installer container is opened
    with the installer key (a failure posts "An error was encountered while processing the installer."
    and ends cancelled, as the service has always had it), and the installer is written to its
    destination through a temporary file renamed over it; a failed write ends failed.
*/
class KELAutoUpdateDownloadThread final : public DownloadThread
{
public:
    KELAutoUpdateDownloadThread (const juce::URL& address, const juce::File& destination, const Expected& expected,
                                 Progress progress, bool encrypted, const juce::String& keyText, int timeoutMs = 15000);
    ~KELAutoUpdateDownloadThread() override;

    const juce::File& getDestination() const noexcept { return destination; }

    /** The most bytes an installer may have. */
    static constexpr int64_t maxInstallerBytes = 512 * 1024 * 1024;

private:
    int process (juce::MemoryBlock& verified) override;

    const juce::File destination;
    const bool encrypted;
    const juce::String keyText;
};

/** The firmware file's download for the firmware utility: the checked bytes stay in memory. */
class KELFirmwareUpdateDownloadThread final : public DownloadThread
{
public:
    KELFirmwareUpdateDownloadThread (const juce::URL& address, const Expected& expected, Progress progress, int timeoutMs = 15000);
    ~KELFirmwareUpdateDownloadThread() override;

    /** The most bytes a firmware file may have. */
    static constexpr int64_t maxFirmwareBytes = 64 * 1024 * 1024;
};
