#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    What a SysEx file holds, as the firmware utility's device tells it (nbDevice::classifyFile).
    The send preparation, the send engine and the result texts switch on these numbers.
*/
namespace nbFileKind
{
    enum Kind : int
    {
        nothing = 0,    ///< no maker's header, or no counted function
        refused = 1,    ///< refused with a text
        otherModel = 2, ///< made for another model
        preset = 3,
        bank = 4,
        allBanks = 5,
        factoryBanks = 6,
        cab = 7,
        cabBank = 8,
        allCabBanks = 9,
        systemBackup = 10,
        firmware = 11,
        firmwareImage = 12, ///< a firmware-like image
        footController = 13,
        kinecab = 14,
        firmwareLikeA = 15,
        firmwareLikeB = 16
    };

    /** Whether the unit programs what was sent (firmware and the kinds like it): the programming notice follows. */
    inline bool isFirmwareLike (int kind) noexcept
    {
        return kind == firmware || kind == firmwareImage || kind == kinecab || kind == firmwareLikeA || kind == firmwareLikeB;
    }
} // namespace nbFileKind

/** The model byte of a device choice while none is chosen. */
constexpr uint8_t nbNoModel = 0xFE;

/** One model a device object serves, as the utility's device menu offers it. */
struct DeviceChoiceRecord
{
    uint8_t model = nbNoModel;
    juce::String name;           ///< shown in the device menu
    juce::String inputPortName;  ///< the MIDI input to select for it
    juce::String outputPortName; ///< the MIDI output to select for it
    uint8_t flags = 0;           ///< non-zero: the send-delay slider is shown
    int32_t bufferDelay = 0;     ///< the send delay put on the slider for this model, ms
    uint8_t legacy = 0;          ///< hidden while legacy devices are hidden

    /** Back to no model: model byte 0xFE, names empty, flags and numbers 0. */
    void initialise() { *this = DeviceChoiceRecord(); }
};

/** The models a device object serves, or the utility's device menu. */
class DeviceChoiceList
{
public:
    void add (const DeviceChoiceRecord& record) { records.push_back (record); }
    void clear()
    {
        records.clear();
        records.shrink_to_fit();
    }
    void reserve (size_t capacity) { records.reserve (capacity); }

    size_t size() const noexcept { return records.size(); }
    bool isEmpty() const noexcept { return records.empty(); }
    const DeviceChoiceRecord& operator[] (size_t index) const { return records[index]; }
    DeviceChoiceRecord& operator[] (size_t index) { return records[index]; }

    /** The position of the first record with the model byte, or -1. */
    int indexOf (uint8_t model) const noexcept
    {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].model == model)
                return (int) i;

        return -1;
    }

    /** Whether any record carries the model byte. */
    bool hasModel (uint8_t model) const noexcept { return indexOf (model) >= 0; }

    auto begin() const noexcept { return records.begin(); }
    auto end() const noexcept { return records.end(); }

private:
    std::vector<DeviceChoiceRecord> records;
};

/** The firmware utility's empty message: F0 F7 stands for no message. */
inline juce::MidiMessage nbEmptyMessage()
{
    const uint8_t bytes[] = { 0xF0, 0xF7 };
    return juce::MidiMessage (bytes, 2);
}

/** Whether a message counts as present: it starts with F0 and is longer than two bytes. */
inline bool nbIsPresent (const juce::MidiMessage& message)
{
    return message.getRawDataSize() > 2 && message.getRawData()[0] == 0xF0;
}

/** The plan of one transfer, filled by the device's send preparation and run by the window's send engine. */
struct SendList
{
    /** A data message with this function byte waits this long for its answer; function 0 sets the default for all. */
    struct FunctionTimeout
    {
        uint8_t function = 0;
        uint32_t milliseconds = 0;
    };

    juce::MemoryBlock data;                      ///< complete SysEx messages back to back
    bool awaitReplies = true;                    ///< wait for each message's acknowledgement
    juce::MidiMessage leadIn = nbEmptyMessage(); ///< sent before the first data message; empty: none
    int leadInReplyCount = 1;
    uint32_t leadInDelayMs = 0;                         ///< between the lead-in and the first data message
    juce::MidiMessage queuedMessage = nbEmptyMessage(); ///< sent through the window's request queue first; empty: none
    std::vector<FunctionTimeout> timeouts;
};
