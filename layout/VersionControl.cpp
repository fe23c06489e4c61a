/*
 * Limits a layout element to a half-open range of firmware versions: bounds are read from its
 * attributes, and a flag bit marks each one present, so a bound of 0.0 differs from none.
 */
#include "layout/VersionControl.h"

#include "layout/LayoutAttributes.h"

void VersionControl::setLowerBound (int32_t major, int32_t minor) noexcept
{
    boundFlags = static_cast<uint8_t> (boundFlags | lowerBoundFlag);
    lowerMajor = major;
    lowerMinor = minor;
}

void VersionControl::setUpperBound (int32_t major, int32_t minor) noexcept
{
    boundFlags = static_cast<uint8_t> (boundFlags | upperBoundFlag);
    upperMajor = major;
    upperMinor = minor;
}

bool VersionControl::appliesTo (FirmwareVersion firmware) const noexcept
{
    // Without the mask a reported major of 0x46 would compare as 70 instead of 6.
    const int32_t major = firmware.major & ~majorFlagBit;
    const int32_t minor = firmware.minor;

    if (hasLowerBound() && ! (major > lowerMajor || (major == lowerMajor && minor >= lowerMinor)))
        return false;

    // The minor number counts only when the majors are equal: with an upper bound of 6.2, 5.9 and
    // 6.1 pass and 6.2 fails.
    if (hasUpperBound() && ! (major < upperMajor || (major == upperMajor && minor < upperMinor)))
        return false;

    return true;
}

void VersionControl::readVersionBounds (const juce::XmlElement& element)
{
    const auto& lower = LayoutAttributes::getText (element, "version_gtet");

    if (lower.isNotEmpty())
    {
        const auto version = LayoutAttributes::readIntegerPair (lower);
        setLowerBound (version.x, version.y);
    }

    const auto& upper = LayoutAttributes::getText (element, "version_lt");

    if (upper.isNotEmpty())
    {
        const auto version = LayoutAttributes::readIntegerPair (upper);
        setUpperBound (version.x, version.y);
    }
}
