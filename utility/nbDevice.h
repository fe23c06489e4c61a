#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SkinManager;

/** One unit the firmware utility can be told it talks to: its model byte, three names, two flags and its default buffer delay. */
struct nbDeviceChoice
{
    uint8_t model = 0;
    std::array<juce::String, 3> names;
    std::array<bool, 2> flags { { false, false } };
    int defaultBufferDelay = 0;
};

/** A SysEx function code the utility counts when it classifies a file, with its count. */
struct nbFunctionCount
{
    uint8_t code = 0;
    int count = 0;
};

/**
    The firmware utility's description of one kind of unit: what ports it opens, which units it
    stands for, how its files are classified, the captions of its banks, its request record and its
    multi-file firmware panel.

    So far the least that opening the utility from the editor needs; the utility's own code
    (transfers, backups, panels) builds on it. Message thread only.
*/
class nbDevice
{
public:
    /** The capability flags in their order of storage. */
    enum Capability
    {
        opensInputPort,
        opensOutputPort,
        deviceListFlag,
        capability4,
        capability5,
        capability6,
        numCapabilities
    };

    /** The multi-file firmware panel's placement and the model byte it starts with. */
    struct MultiFirmwarePanel
    {
        juce::Rectangle<int> bounds { 250, 50, 550, 465 };
        uint8_t model = 0xFE;
    };

    /** The record of the utility's requests: its first byte, and the message buffer. */
    struct RequestRecord
    {
        static constexpr size_t bufferBytes = 2096;

        uint8_t firstByte = 0;
        juce::MemoryBlock buffer { bufferBytes, true };
    };

    nbDevice() = default;
    virtual ~nbDevice() = default;

    bool hasCapability (Capability capability) const noexcept { return capabilities[(size_t) capability]; }

    /** Whether a choice for the model byte is listed. */
    bool hasChoiceFor (uint8_t model) const noexcept;

    /** Adds the code with a count of 0 unless it is listed. */
    void addCountedFunction (uint8_t code);

    /** Creates the device's backup options panel from the utility's skin; the device owns it. */
    virtual void createPanel (SkinManager& utilitySkin);

    std::array<bool, numCapabilities> capabilities { { false, false, false, false, false, false } };
    int waitAfterTransferMs = 0;
    std::vector<nbDeviceChoice> choices;
    std::vector<nbFunctionCount> countedFunctions;
    juce::StringArray presetBankCaptions;
    juce::StringArray cabBankShortCaptions;
    juce::StringArray cabBankCaptions;
    RequestRecord requestRecord;
    MultiFirmwarePanel multiFirmwarePanel;
    std::unique_ptr<juce::Component> backupPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbDevice)
};
