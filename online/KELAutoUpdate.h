#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The interactive program-update check: it reads the maker's program feed, asks the user whether
    to take a newer version and downloads it. It is also the content of the update dialog (a
    component the main window shows without owning it) and tells its listeners by a change message
    when the download has ended (getState then says how).

    Made by the update-check source (UpdateCheckSource) for the main window, which owns it.
    Message thread; the download runs on the check's own thread.
*/
class KELAutoUpdate : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    /** What showOffer found and the user answered. */
    enum OfferResult
    {
        noUpdate = 0,       ///< the program is current (or the feed could not be read)
        updateWanted = 1,   ///< the user wants the newer version: start the download
        installManually = 3 ///< the newer version has to be installed by hand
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

    ~KELAutoUpdate() override = default;

    /** Fetches the program feed and asks the user; returns an OfferResult or another value. Waits for the user. */
    virtual int showOffer() = 0;

    /** Starts the download of the offered version; false when it does not start. */
    virtual bool startDownload() = 0;

    /** The download's state (DownloadState). */
    virtual int getState() const = 0;

    /** The downloaded file once the state is downloaded. */
    virtual juce::File getDownloadedFile() const = 0;

protected:
    KELAutoUpdate() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (KELAutoUpdate)
};
