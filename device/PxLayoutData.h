#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/**
    One tap or hold function of a foot-controller switch, as read from the unit or a layout file.

    A plain value: copying copies every field, the custom display text included. The numbers are
    the unit's own (category and function numbering of the switch tables); the record does not
    check them, because a layout file or a newer firmware may carry values this editor has no
    name for and they must survive a round trip. Any thread may use a record it owns.
*/
struct PxSwitchFunction
{
    static constexpr int numValues = 6;
    static constexpr int numLinks = 3;

    /** Set when the fields below were read; a function that is not valid is never written to the unit. */
    uint8_t valid = 0;
    int32_t category = 0;
    int32_t function = 0;
    int32_t displayFunc = 0;
    /** The unit shows at most 11 characters of it. */
    juce::String displayCustom;
    /** The function's parameters; the unit keeps them as signed 16-bit values. */
    std::array<int32_t, numValues> values {};
    /** Ring colour of a tap function; 0 for a hold function. */
    int32_t ringColor = 0;
    std::array<int32_t, numLinks> linkLayout {};
    std::array<int32_t, numLinks> linkView {};

    /** Parameter index (0..5), or 0 for an index outside that range. */
    int32_t getValue (int index) const noexcept;

    /** Sets parameter index (0..5); an index outside that range changes nothing. */
    void setValue (int index, int32_t newValue) noexcept;

    /** Every field back to its constructed state: not valid, every number 0, no custom text. */
    void reset();

    bool operator== (const PxSwitchFunction& other) const;
    bool operator!= (const PxSwitchFunction& other) const { return ! operator== (other); }
};

/** One foot-controller switch: its tap and hold functions and its per-preset override (-1: none). Also the switch clipboard. */
struct PxLayoutSwitch
{
    static constexpr int32_t noOverride = -1;

    PxSwitchFunction tap;
    PxSwitchFunction hold;
    int32_t perPresetOverride = noOverride;

    /** Both functions reset and the override back to none. */
    void reset();

    bool operator== (const PxLayoutSwitch& other) const;
    bool operator!= (const PxLayoutSwitch& other) const { return ! operator== (other); }
};

/**
    One of the unit's foot-controller layouts: a valid flag, its name and its 12 switches, switch 0 first.

    Shared by the layout jobs, the device model's layout clipboard, the layout editor pages and the
    layout files. A plain value that any thread may copy; it has no lock of its own, so whoever shares
    one between threads guards it.
*/
struct PxLayoutData
{
    static constexpr int numSwitches = 12;

    /** Set once the layout's name was read from the unit or a file supplied the layout. */
    uint8_t valid = 0;
    juce::String name;
    std::array<PxLayoutSwitch, numSwitches> switches;

    /** Switch index (0..11), or nullptr for an index outside that range. */
    PxLayoutSwitch* getSwitch (int index) noexcept;
    const PxLayoutSwitch* getSwitch (int index) const noexcept;

    /** Back to the constructed state: not valid, empty name, every switch reset with no override. */
    void reset();

    bool operator== (const PxLayoutData& other) const;
    bool operator!= (const PxLayoutData& other) const { return ! operator== (other); }
};

/** The layouts of a layout file or the layout clipboard, held by value in order. */
class PxLayoutDataArray : public juce::Array<PxLayoutData>
{
public:
    using juce::Array<PxLayoutData>::Array;

    /** Makes this array a copy of another one, record by record (nothing happens when both are the same array). */
    void assign (const PxLayoutDataArray& other);
};
