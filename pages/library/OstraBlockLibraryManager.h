#pragma once

#include "pages/library/CorvaBlockLibraryManager.h"

#include <vector>

/**
    The Ostra's block library: its compatibility rules for files saved with other models and
    firmware, and the conversion of their data. Created once by the application with the folder
    of the translator's log; see BlockLibraryManager for threads.
*/
class OstraBlockLibraryManager : public CorvaBlockLibraryManager
{
public:
    /** A library whose conversions log their problems in "preset_translator.log" of that folder (empty: none). */
    explicit OstraBlockLibraryManager (const juce::String& translatorLogFolderToUse = {})
        : translatorLogFolder (translatorLogFolderToUse)
    {
    }

    /** Stops a load first: its thread calls this class's conversions. */
    ~OstraBlockLibraryManager() override { stopLoading(); }

    /** The folder given at start-up for the translator's log. */
    const juce::String& getTranslatorLogFolder() const noexcept { return translatorLogFolder; }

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
        Converts a block dump saved by another model or older firmware for the unit (model 18 at its
        firmware): the values of each channel move through the preset translator's tables into the
        unit's layout, and the dump is rebuilt as a 0x74 header, 0x75 messages of at most 256 values
        and an empty 0x76 end. Returns 0, or 9 with data unchanged when the data is no dump of the
        file's model, its value count does not fit the model's channels, or the translator cannot
        carry the effect type's parameters between the two table versions. The conversion uses a
        preset translator of its own, made with the log folder, whose log receives the reason
        when the translator's tables cannot convert the block; a log that cannot be written changes
        nothing of the result.
    */
    int translateBlockData (const BlockFileHead& source, juce::MemoryBlock& data) const override;

    /** The values each 0x75 message of a rebuilt dump carries at most. */
    static constexpr int valuesPerDataMessage = 256;

    /** A block dump of values (channel after channel) framed for a model: header, data messages, end. */
    static juce::MemoryBlock makeBlockDump (uint8_t model, uint16_t blockId, const std::vector<uint16_t>& values);

private:
    const juce::String translatorLogFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraBlockLibraryManager)
};
