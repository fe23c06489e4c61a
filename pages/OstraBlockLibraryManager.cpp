/*
 * Decides whether a block file suits the connected unit, and whether its data must be translated
 * first. Files from another device id go to the base class; for the unit's own id, a file newer
 * than the unit is refused and older ones are checked per effect type against the firmware
 * versions listed here. translateBlockData leaves the data alone and answers
 * incompatibleEffectType for every block.
 */
#include "pages/OstraBlockLibraryManager.h"

#include "pages/BlockFileReader.h"

const CompatibleDevice OstraBlockLibraryManager::firstTable[] = {
    { 18, 3, 0, 0 },
    { BlockLibraryManager::endOfTable, 0, 0, 0 },
};

const CompatibleDevice OstraBlockLibraryManager::secondTable[] = {
    { 18, 1, 0, 0 }, // without effect: the first entry of a device id wins
    { 17, 1, 0, 1 },
    { 16, 1, 0, 1 },
    { BlockLibraryManager::endOfTable, 0, 0, 0 },
};

namespace
{
    constexpr uint32_t betaBit = 64;

    /** A firmware version as one comparable number: major (without the beta bit) and minor. */
    constexpr uint32_t versionNumber (uint32_t major, uint32_t minor) noexcept
    {
        // Major 66 with minor 3 loses the beta bit and gives 2 * 256 + 3 = 515, the same as plain
        // 2.3.
        return ((major & ~betaBit) << 8) | (minor & 0xFF);
    }
} // namespace

// needsTranslation is only ever set to true here, so the caller must pass it in as false.
int OstraBlockLibraryManager::checkCompatibility (const BlockFileHead* head, uint32_t effectType, bool& needsTranslation) const
{
    if (head == nullptr)
        return BlockFileReader::deviceMismatch;

    uint32_t unitMajor = 0, unitMinor = 0;

    {
        const juce::ScopedLock sl (getLock());

        if (head->deviceId != deviceId)
            return BlockLibraryManager::checkCompatibility (head, effectType, needsTranslation);

        // Both halves are copied under one lock, so the comparison never mixes two versions.
        unitMajor = firmwareMajor;
        unitMinor = firmwareMinor;
    }

    const auto file = versionNumber (head->firmwareMajor, head->firmwareMinor);
    const auto unit = versionNumber (unitMajor, unitMinor);

    if (file > unit)
        return BlockFileReader::firmwareMismatch;

    const auto fileMajor = head->firmwareMajor & ~betaBit;
    const auto unitMajorNoBeta = unitMajor & ~betaBit;
    const bool amp = effectType == 10;

    // Translation is due only when the file and the unit lie on opposite sides of a version: 2.2
    // to 2.3 needs it, 2.3 to 2.4 does not.
    if ((amp || effectType == 12 || effectType == 13) && file < versionNumber (2, 3) && unit >= versionNumber (2, 3))
        needsTranslation = true;

    if (amp && fileMajor < 4 && unitMajorNoBeta >= 4)
        needsTranslation = true;

    if ((amp || effectType == 23 || effectType == 35 || (effectType >= 41 && effectType <= 45)) && fileMajor < 12 && unitMajorNoBeta >= 12)
        needsTranslation = true;

    if (effectType == 11 && file <= versionNumber (7, 0) && unit >= versionNumber (7, 1))
        needsTranslation = true;

    return BlockFileReader::loaded;
}

int OstraBlockLibraryManager::translateBlockData (const BlockFileHead&, juce::MemoryBlock&) const
{
    return BlockFileReader::incompatibleEffectType;
}
