/*
 * Adapts the online firmware update to the interface that the firmware utility works with, so that
 * the utility needs no online types. The factory makes one adapter per call, and each adapter owns
 * its own update object. Questions and downloads are forwarded straight to that object; a check's
 * answer comes back through a callback that copies the feed record into the utility's own type.
 * Change messages travel the other way, from the update through the adapter to the adapter's
 * listeners.
 */
#include "app/UtilityFirmwareCheck.h"

#include "online/OstraFirmwareUpdate.h"

namespace
{
    /** Hands the utility the online firmware update's answers and passes its end of download on. */
    class OnlineFirmwareCheck final : public nbFirmwareCheck,
                                      private juce::ChangeListener
    {
    public:
        OnlineFirmwareCheck (SkinManager* skin, uint8_t model, uint32_t major, uint32_t minor, const juce::String& versionText,
                             juce::PropertySet* settings)
            : update (skin, model, major, minor, versionText, settings)
        {
            update.addChangeListener (this);
        }

        // Runs before the update member is destroyed, so the listener is taken off a live
        // broadcaster.
        ~OnlineFirmwareCheck() override { update.removeChangeListener (this); }

        void checkForUpdate (CheckCallback answered) override
        {
            // The lambda holds a copy of the callback and not this adapter, so converting the
            // answer touches no member.
            update.checkForUpdate ([answered] (int result, const FirmwareFeedInfo& record)
                                   {
                                       nbFeedInfo feed;
                                       feed.model = record.model;
                                       feed.productName = record.productName;
                                       feed.latestMajor = record.latestMajor;
                                       feed.latestMinor = record.latestMinor;
                                       feed.firmwareAddress = record.firmwareAddress;
                                       feed.isZip = record.isZip;

                                       // The four texts are matched by position, so their order
                                       // here must follow the utility's asset type.
                                       for (const auto& asset : record.zipAssets)
                                           feed.zipAssets.push_back ({ asset.fileName, asset.name, asset.description, asset.releaseNotes });

                                       feed.releaseNotes = record.releaseNotes;

                                       // With an empty callback the answer is dropped.
                                       if (answered)
                                           answered (result, feed);
                                   });
        }

        void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const override
        {
            update.getLatestVersionText (text, major, minor);
        }

        bool startDownload (juce::Component* centreAround) override { return update.startDownload (centreAround); }
        int getDownloadResult() const override { return update.getDownloadResult(); }
        juce::MemoryBlock getDownloadedData() const override { return update.getDownloadedData(); }

    private:
        // Listeners are called before this returns, and they see the adapter as the sender, not
        // the inner update.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { sendSynchronousChangeMessage(); }

        OstraFirmwareUpdate update;
    };
} // namespace

nbFirmwareCheck::Factory UtilityFirmwareCheck::makeFactory()
{
    return [] (SkinManager* skin, uint8_t model, uint32_t major, uint32_t minor, const juce::String& versionText, juce::PropertySet* settings)
    { return std::make_unique<OnlineFirmwareCheck> (skin, model, major, minor, versionText, settings); };
}
