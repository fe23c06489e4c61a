#pragma once

#include "online/KELAutoUpdate.h"
#include "online/KELAutoUpdateThread.h"
#include "online/KELFirmwareUpdate.h"

#include <memory>

class SkinManager;

/**
    Where the main window gets its update checks from: the background program check, the
    interactive program check and the firmware check, each made for one run with what the window
    knows (the program's version, the unit's firmware, the user's settings, which must outlive the checks).

    The program's own checks read the maker's feeds at the service address of the user's settings
    (OnlineSettings). Tests put a source of their own in force. Message thread only.
*/
class UpdateCheckSource
{
public:
    /** The program's version as the checks are given it. */
    struct ProgramVersion
    {
        int32_t major = 1;
        int32_t minor = 3;
        int32_t revision = 21;
    };

    virtual ~UpdateCheckSource() = default;

    /** A background program check, not started, for a unit at unitMajor.unitMinor (0xFFFFFFFF and 0 when unknown). */
    virtual std::unique_ptr<KELAutoUpdateThread> createUpdateThread (juce::PropertySet* settings, ProgramVersion version,
                                                                     uint32_t unitMajor, uint32_t unitMinor) = 0;

    /** An interactive program check. */
    virtual std::unique_ptr<KELAutoUpdate> createProgramCheck (SkinManager* skin, ProgramVersion version, juce::PropertySet* settings) = 0;

    /** A firmware check for the unit described by its model byte, firmware version and version text. */
    virtual std::unique_ptr<KELFirmwareUpdate> createFirmwareCheck (uint8_t modelByte, uint32_t major, uint32_t minor,
                                                                    const juce::String& versionText, juce::PropertySet* settings) = 0;

    //==============================================================================
    /** The source in force: the replacement set for testing, else the program's. Message thread. */
    static UpdateCheckSource& getInstance();

    /** Puts a replacement in force (not owned) for the lifetime of this object, then restores the previous one. */
    class ScopedReplacement
    {
    public:
        explicit ScopedReplacement (UpdateCheckSource& replacement);
        ~ScopedReplacement();

    private:
        UpdateCheckSource* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedReplacement)
    };
};
