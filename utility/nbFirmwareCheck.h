#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SkinManager;

/** The firmware feed's record for the connected model, as the utility uses it. A plain value. */
struct nbFeedInfo
{
    /** One file of a zipped firmware download. */
    struct ZipAsset
    {
        juce::String fileName, name, description, releaseNotes;
    };

    uint16_t model = 0; ///< the model byte of the feed's entry; 0 when none matched
    juce::String productName;
    int32_t latestMajor = 0, latestMinor = 0;
    juce::String firmwareAddress;
    bool isZip = false;
    std::vector<ZipAsset> zipAssets;
    juce::String releaseNotes;
};

/**
    The firmware check and download the utility window is handed (the online services build it; the
    window never reaches them itself). It tells its listeners when a download has ended.
    Message thread only.
*/
class nbFirmwareCheck : public juce::ChangeBroadcaster
{
public:
    enum Result
    {
        nothingNewer = 0,
        installableUpdate = 1,
        manualUpdate = 3
    };

    /** Called once with a Result (nothingNewer when the feed cannot be read or holds nothing newer) and the feed's record. */
    using CheckCallback = std::function<void (int result, const nbFeedInfo& feed)>;

    ~nbFirmwareCheck() override = default;

    /**
        Reads the feed without holding up the message thread and answers through the callback, on
        the message thread; deleting the check first ends it, and the callback then never runs.
    */
    virtual void checkForUpdate (CheckCallback answered) = 0;

    /** The newest firmware as "%d.%02d" and as numbers. */
    virtual void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const = 0;

    /** Fetches the offered firmware in a window of its own centred on the component; false when there is nothing to fetch. */
    virtual bool startDownload (juce::Component* centreAround) = 0;

    /** 0 until a download ends, then 1 done, 2 cancelled, 3 failed. */
    virtual int getDownloadResult() const = 0;

    /** The checked bytes once the result is 1. */
    virtual juce::MemoryBlock getDownloadedData() const = 0;

    /** Makes the check for the unit: skin, model byte, installed major and minor, its version text, the utility's settings. */
    using Factory = std::function<std::unique_ptr<nbFirmwareCheck> (SkinManager* skin, uint8_t model, uint32_t major, uint32_t minor,
                                                                    const juce::String& versionText, juce::PropertySet* settings)>;
};
