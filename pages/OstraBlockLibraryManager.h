#pragma once

#include "pages/CorvaBlockLibraryManager.h"

/**
    The Ostra's block library: its compatibility rules for files saved with other models and
    firmware, and the conversion of their data. Created once by the application; see
    BlockLibraryManager for threads.
*/
class OstraBlockLibraryManager : public CorvaBlockLibraryManager
{
public:
    OstraBlockLibraryManager() = default;
    ~OstraBlockLibraryManager() override = default;

    /** The models registered at start-up: the Ostra from firmware 3.00, then the Pell and the Varnex Trio (converted). */
    static const CompatibleDevice firstTable[];
    static const CompatibleDevice secondTable[];

    /**
        Files of another model follow the compatible-device list. Files of the connected model give 8
        when their firmware is newer than the unit's; else 0, with needsTranslation set when the
        effect type's settings changed between the file's firmware and the unit's (majors compared
        without the beta bit 6).
    */
    int checkCompatibility (const BlockFileHead* head, uint32_t effectType, bool& needsTranslation) const override;

    /**
        Converting block data between firmware versions and models needs the preset translator,
        which this program does not have yet: such data cannot be converted (9), so it is never
        sent to the unit unconverted.
    */
    int translateBlockData (const BlockFileHead& source, juce::MemoryBlock& data) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraBlockLibraryManager)
};
