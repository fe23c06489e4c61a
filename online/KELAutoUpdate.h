#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/**
    The interactive program-update check: it reads the maker's program feed, asks the user whether
    to take a newer version and downloads it. It is also the content of the update dialog (a
    component the main window shows without owning it) and tells its listeners by a change message
    when the download has ended (getState then says how).

    Made by the update-check source (UpdateCheckSource) for the main window, which owns it.
    Message thread; the feed is read and the download runs on threads of the check's own, and
    nothing waits for them: the check answers through callbacks.
*/
class KELAutoUpdate : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    /** What showOffer found and the user answered. */
    enum OfferResult
    {
        noUpdate = 0,        ///< the program is current
        updateWanted = 1,    ///< the user wants the newer version: start the download
        installManually = 3, ///< the newer version has to be installed by hand
        checkTimedOut = 4,   ///< the feed did not arrive within its time-out and deadline
        checkCancelled = 5,  ///< the user stopped waiting for the feed
        serverUnreachable = 6, ///< no connection to the feed's server could be made
        feedUnreadable = 7   ///< the server answered with an error status or with no feed it could read
        // any other value: nothing more to do
    };

    /** Where the download stands after its change message. */
    enum DownloadState
    {
        notDownloaded = 0,
        downloaded = 1,   ///< getDownloadedFile holds the file
        cancelled = 2,
        downloadError = 3
    };

    /** Called once with an OfferResult or another value, on the message thread. */
    using OfferCallback = std::function<void (int)>;

    ~KELAutoUpdate() override = default;

    /**
        Fetches the program feed and asks the user, showing the wait and the offer around the
        component given (may be null); answered gets the outcome. It never runs once the check has
        been deleted (which ends a check under way), and a new showOffer ends the previous one
        without answering it.
    */
    virtual void showOffer (juce::Component* centreAround, OfferCallback answered) = 0;

    /** Called once with whether the download started, on the message thread. */
    using StartCallback = std::function<void (bool started)>;

    /**
        Asks the player where to save the offered version and starts its download; returns at once,
        and started gets true once the download runs, false when it does not start (the player
        cancelled, or it could not). It never runs once the check has been deleted; a request while
        the player is still being asked is ignored (its callback never runs).
    */
    virtual void startDownload (StartCallback started) = 0;

    /** The download's state (DownloadState). */
    virtual int getState() const = 0;

    /** The downloaded file once the state is downloaded. */
    virtual juce::File getDownloadedFile() const = 0;

protected:
    KELAutoUpdate() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (KELAutoUpdate)
};
