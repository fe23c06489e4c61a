#pragma once

#include "comm/ParamCodec.h"
#include "utility/nbDevice.h"

/**
    The firmware utility's description of the Ostra (model byte 18): both ports, both identity
    queries and the firmware feed check; the files it takes (presets, banks, cabinets, system
    backups, firmware, foot-controller files and, from firmware 5 on, Kinecab data); four preset
    banks of 128 and one user cabinet bank; and its one request per connection, which asks the unit
    for the first preset number it shows.

    Message thread only.
*/
class OstraDevice : public nbDevice
{
public:
    static constexpr uint8_t modelByte = 18;

    /** The request id, block and parameter of the preset numbering base. */
    static constexpr uint32_t numberingBaseRequestId = 27;
    static constexpr uint32_t numberingBaseBlock = 1;
    static constexpr uint32_t numberingBaseParameter = 83;

    /** The firmware major from which the Ostra takes Kinecab data. */
    static constexpr uint32_t firstKinecabMajor = 5;

    OstraDevice();
    ~OstraDevice() override;

    void buildRequest (juce::MidiMessage& out) override;
    void handleRequestReply (const SysExTransaction& request) override;
    void storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& sysInfo) override;
    void getProgrammingText (juce::String& text) const override;

    /** Whether the connected unit's firmware takes Kinecab data. */
    bool isKinecabAccepted() const noexcept { return kinecabGate; }

    /** The captions of the preset banks, the cab banks' short names and the cab banks' captions. */
    juce::StringArray presetBankCaptions;
    juce::StringArray cabBankShortCaptions;
    juce::StringArray cabBankCaptions;

protected:
    bool acceptsKinecab() const override { return kinecabGate; }

private:
    ParamCodec codec;
    bool kinecabGate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDevice)
};
