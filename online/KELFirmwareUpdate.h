#pragma once

#include "online/FirmwareFeedInfo.h"

/**
    The firmware and factory-preset check: it reads the maker's firmware feed for the unit that the
    main window describes to it and says whether something newer is there.

    Made by the update-check source (UpdateCheckSource) for one check; the main window owns it and
    replaces it at the next check. Message thread.
*/
class KELFirmwareUpdate
{
public:
    /** What checkForUpdate found. */
    enum CheckResult
    {
        nothingNewer = 0,        ///< no feed, or nothing newer than the unit's firmware
        installableUpdate = 1,   ///< newer firmware that the firmware utility can install
        nothingToDo = 2,
        manualUpdate = 3         ///< newer firmware that has to be installed by hand
    };

    virtual ~KELFirmwareUpdate() = default;

    /** Reads the feed into feed and returns a CheckResult. */
    virtual int checkForUpdate (FirmwareFeedInfo& feed) = 0;

    /** The latest firmware's version as "%d.%02d" and its two numbers (empty and 0 before a check). */
    virtual void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const = 0;

    /** The address of the feed that was read: pages it names are trusted only on its host. */
    virtual juce::URL getFeedAddress() const = 0;
};
