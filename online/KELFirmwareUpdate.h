#pragma once

#include "online/FirmwareFeedInfo.h"

#include <functional>

/**
    The firmware and factory-preset check: it reads the maker's firmware feed for the unit that the
    main window describes to it and says whether something newer is there.

    Made by the update-check source (UpdateCheckSource) for one check; the main window owns it and
    replaces it at the next check. Message thread: the feed is read on a worker thread, and the
    answer comes back through a callback.
*/
class KELFirmwareUpdate
{
public:
    /** What checkForUpdate found. */
    enum CheckResult
    {
        nothingNewer = 0,      ///< the feed names nothing newer than the unit's firmware (or nothing for it)
        installableUpdate = 1, ///< newer firmware that the firmware utility can install
        nothingToDo = 2,
        manualUpdate = 3,      ///< newer firmware that has to be installed by hand
        checkTimedOut = 4,     ///< the feed did not arrive within its time-out and deadline
        serverUnreachable = 6, ///< no connection to the feed's server, or its address or a redirect was refused
        feedUnreadable = 7     ///< the server answered with an error status, too much, too little or no feed
    };

    /** Called once with a CheckResult and the feed's record for the unit, on the message thread. */
    using CheckCallback = std::function<void (int result, const FirmwareFeedInfo& feed)>;

    virtual ~KELFirmwareUpdate() = default;

    /**
        Reads the feed and answers through the callback. Deleting the check first ends it, and the
        callback then never runs; a new check ends the previous one unanswered.
    */
    virtual void checkForUpdate (CheckCallback answered) = 0;

    /** The latest firmware's version as "%d.%02d" and its two numbers (empty and 0 before a check). */
    virtual void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const = 0;

    /** The address of the feed that was read: pages it names are trusted only on its host. */
    virtual juce::URL getFeedAddress() const = 0;
};
