#include "online/UpdateCheckSource.h"

namespace
{
    /** Checks that find no feed: the program's until its feed readers exist. */
    class NoFeedThread final : public KELAutoUpdateThread
    {
    public:
        ~NoFeedThread() override { stopAndWait(); }

    protected:
        int32_t runCheck() override { return 0; }
    };

    class NoFeedProgramCheck final : public KELAutoUpdate
    {
    public:
        int showOffer() override { return noUpdate; }
        bool startDownload() override { return false; }
        int getState() const override { return notDownloaded; }
        juce::File getDownloadedFile() const override { return {}; }
    };

    class NoFeedFirmwareCheck final : public KELFirmwareUpdate
    {
    public:
        int checkForUpdate (FirmwareFeedInfo& feed) override
        {
            feed = {};
            return nothingNewer;
        }

        void getLatestVersionText (juce::String& text, int32_t& major, int32_t& minor) const override
        {
            text = {};
            major = minor = 0;
        }

        juce::URL getFeedAddress() const override { return {}; }
    };

    class NoFeedSource final : public UpdateCheckSource
    {
    public:
        std::unique_ptr<KELAutoUpdateThread> createUpdateThread (const juce::File&, ProgramVersion, uint32_t, uint32_t) override
        {
            return std::make_unique<NoFeedThread>();
        }

        std::unique_ptr<KELAutoUpdate> createProgramCheck (SkinManager*, ProgramVersion, const juce::File&) override
        {
            return std::make_unique<NoFeedProgramCheck>();
        }

        std::unique_ptr<KELFirmwareUpdate> createFirmwareCheck (uint8_t, uint32_t, uint32_t, const juce::String&, const juce::File&) override
        {
            return std::make_unique<NoFeedFirmwareCheck>();
        }
    };

    UpdateCheckSource* replacementSource = nullptr;
} // namespace

UpdateCheckSource& UpdateCheckSource::getInstance()
{
    static NoFeedSource programSource;
    return replacementSource != nullptr ? *replacementSource : programSource;
}

UpdateCheckSource::ScopedReplacement::ScopedReplacement (UpdateCheckSource& replacement)
    : previous (replacementSource)
{
    replacementSource = &replacement;
}

UpdateCheckSource::ScopedReplacement::~ScopedReplacement()
{
    replacementSource = previous;
}
