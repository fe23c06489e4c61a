#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    A firmware version as the unit reports it. Bit 0x40 of the major number is a flag of the unit,
    not part of the version: the version test ignores it.
*/
struct FirmwareVersion
{
    int32_t major = 0;
    int32_t minor = 0;
};

/**
    Optional firmware bounds of a layout element: the element applies only to firmware at or above
    its lower bound ("version_gtet") and below its upper bound ("version_lt"). The base of every
    layout record that can be limited to some firmware versions.

    Built on the message thread by the layout reader, read-only afterwards; reading it from any
    thread is then safe.
*/
class VersionControl
{
public:
    VersionControl() = default;
    VersionControl (const VersionControl&) = default;
    VersionControl& operator= (const VersionControl&) = default;
    virtual ~VersionControl() = default;

    /** Bit of boundFlags set while an upper bound is present. */
    static constexpr uint8_t upperBoundFlag = 0x01;

    /** Bit of boundFlags set while a lower bound is present. */
    static constexpr uint8_t lowerBoundFlag = 0x02;

    /** The bit of a firmware major number that the version test clears before comparing. */
    static constexpr int32_t majorFlagBit = 0x40;

    uint8_t boundFlags = 0;
    int32_t lowerMajor = 0;
    int32_t lowerMinor = 0;
    int32_t upperMajor = 0;
    int32_t upperMinor = 0;

    /** Sets the lower bound: the element applies from this version on. */
    void setLowerBound (int32_t major, int32_t minor) noexcept;

    /** Sets the upper bound: the element applies only below this version. */
    void setUpperBound (int32_t major, int32_t minor) noexcept;

    bool hasLowerBound() const noexcept { return (boundFlags & lowerBoundFlag) != 0; }
    bool hasUpperBound() const noexcept { return (boundFlags & upperBoundFlag) != 0; }

    /**
        The version test: whether the element applies to this firmware. Bit 0x40 of the major is
        cleared first; an element without bounds always applies.
    */
    bool appliesTo (FirmwareVersion firmware) const noexcept;

    /**
        Reads "version_gtet" and "version_lt" of a layout element ("major,minor"; "6" is 6.0, "2,03"
        is 2.3); each non-empty attribute sets its bound, an empty or missing one leaves it as it was.
    */
    void readVersionBounds (const juce::XmlElement& element);
};
