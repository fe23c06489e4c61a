/*
 * Hands out the objects that check for updates and lets a test swap the source that makes them.
 * Callers go through getInstance, which returns the source a ScopedReplacement has put in force,
 * or the built-in one when there is none. The two share one pointer, which replacements save and
 * restore like a stack.
 */
#include "online/UpdateCheckSource.h"

#include "online/OstraAutoUpdate.h"
#include "online/OstraFirmwareUpdate.h"

namespace
{
    UpdateFeed::Version versionOf (UpdateCheckSource::ProgramVersion v)
    {
        return { (uint32_t) v.major, (uint32_t) v.minor, (uint32_t) v.revision };
    }

    /** The program's checks: the maker's feeds at the address of the settings. */
    class FeedSource final : public UpdateCheckSource
    {
    public:
        std::unique_ptr<KELAutoUpdateThread> createUpdateThread (juce::PropertySet* settings, ProgramVersion version, uint32_t unitMajor,
                                                                 uint32_t unitMinor) override
        {
            // The unit's revision is not known here, so firmware 2.5 goes on as 2.5.0, and
            // UpdateFeed::compare ranks 2.5.1 above it.
            return std::make_unique<OstraAutoUpdateThread> (settings, versionOf (version), UpdateFeed::Version{ unitMajor, unitMinor, 0 });
        }

        std::unique_ptr<KELAutoUpdate> createProgramCheck (SkinManager* skin, ProgramVersion version, juce::PropertySet* settings) override
        {
            return std::make_unique<OstraAutoUpdate> (skin, versionOf (version), settings);
        }

        std::unique_ptr<KELFirmwareUpdate> createFirmwareCheck (uint8_t modelByte, uint32_t major, uint32_t minor, const juce::String& versionText,
                                                                juce::PropertySet* settings) override
        {
            return std::make_unique<OstraFirmwareUpdate> (nullptr, modelByte, major, minor, versionText, settings);
        }
    };

    UpdateCheckSource* replacementSource = nullptr;
} // namespace

UpdateCheckSource& UpdateCheckSource::getInstance()
{
    static FeedSource programSource;
    return replacementSource != nullptr ? *replacementSource : programSource;
}

// Replacements may nest if they end in reverse order: with A, then B, the end of B puts A back and
// the end of A restores what A found.
UpdateCheckSource::ScopedReplacement::ScopedReplacement (UpdateCheckSource& replacement)
    : previous (replacementSource)
{
    replacementSource = &replacement;
}

UpdateCheckSource::ScopedReplacement::~ScopedReplacement()
{
    replacementSource = previous;
}
