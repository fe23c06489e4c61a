/*
 * Checks what OstraDevice tells about itself and how it talks to the unit outside a transfer: its
 * ports and captions, the firmware gate for 0x5D files, and the parameter request that fetches the
 * preset number base. The request tests build the device's own request, attach a reply made with
 * ParamCodec and hand the pair back through handleRequestReply. A reply counts only if it mirrors
 * the request, and WatchedOstra counts the notifications so that a silent change or a needless one
 * is noticed.
 */
#include "utility/OstraDevice.h"
#include "comm/SysExTransaction.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint8_t ostra = 0x12;

    /** An Ostra device that notes when its preset numbering base arrives. */
    class WatchedOstra : public OstraDevice
    {
    public:
        // A counter and not a flag, so that two notifications for one reply would fail the test.
        int baseChanges = 0;

    protected:
        void presetNumberBaseChanged() override { ++baseChanges; }
    };

    /** A finished request as the window's queue hands it on: the device's request and one reply. */
    std::unique_ptr<SysExTransaction> answeredRequest (OstraDevice& device, const ParamMessageHalf& replyHalf, uint8_t replyModel = ostra)
    {
        auto request = std::make_unique<SysExTransaction> (3000);
        // The device writes the request itself, so the reply is matched against what it really
        // asks for and not against a copy kept in the test.
        device.buildRequest (request->request);

        ParamCodec codec (replyModel);
        juce::MidiMessage reply;
        codec.build (reply, replyHalf);
        request->addResponse (reply);
        return request;
    }

    // Repeats the identifying fields of the device's request, 27, 1 and 83, and adds a value. The
    // tests spoil one field at a time from this starting point.
    ParamMessageHalf baseReply (uint32_t value)
    {
        ParamMessageHalf half;
        half.requestId = 27;
        half.a = 1;
        half.b = 83;
        half.value = value;
        return half;
    }
} // namespace

TEST (OstraDevice, servesTheOstraWithBothPortsAndQueries)
{
    const OstraDevice device;
    EXPECT_TRUE (device.usesInputPort());
    EXPECT_TRUE (device.usesOutputPort());
    EXPECT_TRUE (device.queriesFirmwareVersion());
    EXPECT_TRUE (device.queriesSystemInfo());
    EXPECT_TRUE (device.checksFirmwareFeed());
    EXPECT_FALSE (device.engineFlag());
    EXPECT_EQ (device.postTransferWaitMs(), 0u);

    // The size is asserted first because the next line takes a reference to element 0.
    ASSERT_EQ (device.getChoices().size(), 1u);
    const auto& choice = device.getChoices()[0];
    EXPECT_EQ (choice.model, ostra);
    EXPECT_EQ (choice.name, "Ostra");
    EXPECT_EQ (choice.inputPortName, "Ostra");
    EXPECT_EQ (choice.outputPortName, "Ostra");
    EXPECT_EQ (choice.flags, 0);
    EXPECT_EQ (choice.bufferDelay, 0);
    EXPECT_EQ (choice.legacy, 0);

    EXPECT_EQ (device.presetBankCaptions,
               juce::StringArray ({ "Bank A (Presets 000 - 127)", "Bank B (Presets 128 - 255)", "Bank C (Presets 256 - 383)", "Bank D (Presets 384 - 511)" }));
    EXPECT_EQ (device.cabBankShortCaptions, juce::StringArray ("User"));
    EXPECT_EQ (device.cabBankCaptions, juce::StringArray ("User Bank (1-1024)"));

    juce::MidiMessage end;
    OstraDevice().buildEndOfTransferMessage (true, end);
    EXPECT_FALSE (nbIsPresent (end));
}

TEST (OstraDevice, anEmptyChoiceListServesNoModel)
{
    const DeviceChoiceList empty;

    // The sweep covers all 256 values a byte can have, so no model byte can pass as served when
    // the list is empty.
    for (int model = 0; model < 256; ++model)
        EXPECT_FALSE (empty.hasModel ((uint8_t) model));

    DeviceChoiceRecord record;
    // The name is filled beforehand to show that initialise empties a used record and does not
    // rely on a new one.
    record.name = "x";
    record.initialise();
    EXPECT_EQ (record.model, nbNoModel);
    EXPECT_TRUE (record.name.isEmpty());
}

// The bit 0x40 has no say in the version: 0x44 is 68 as a plain number yet stays shut like 4,
// while 0x45 opens like 5. A high version does not help another model, as 12 on model 0x10 shows.
TEST (OstraDevice, theKinecabGateOpensFromFirmwareFiveOfAnOstra)
{
    const struct
    {
        uint32_t major;
        uint8_t model;
        bool open;
    } cases[] = { { 4, ostra, false }, { 0x44, ostra, false }, { 5, ostra, true }, { 6, ostra, true }, { 0x45, ostra, true }, { 12, 0x10, false }, { 5, 0x11, false } };

    for (const auto& c : cases)
    {
        OstraDevice device;
        FirmwareVersionRecord firmware;
        firmware.major = c.major;
        firmware.model = c.model;
        device.storeDeviceInfo (c.model, firmware, {});
        EXPECT_EQ (device.isKinecabAccepted(), c.open) << c.major << " model " << (int) c.model;
        // The model is stored even when the gate stays shut, so a refused version does not hide
        // which unit is connected.
        EXPECT_EQ (device.getDeviceModel(), c.model);
    }
}

TEST (OstraDevice, itsRequestAsksForThePresetNumberBaseFramedForTheOstra)
{
    OstraDevice device;
    juce::MidiMessage request;
    device.buildRequest (request);

    // The raw bytes at index 4 and 5 are read next, so a missing request must end the test here.
    ASSERT_TRUE (nbIsPresent (request));
    EXPECT_EQ (request.getRawData()[4], ostra);
    EXPECT_EQ (request.getRawData()[5], 0x01);

    ParamMessageHalf half;
    ASSERT_TRUE (ParamCodec::parse (request, half));
    EXPECT_EQ (half.requestId, 27u);
    EXPECT_EQ (half.a, 1u);
    EXPECT_EQ (half.b, 83u);
    EXPECT_EQ (half.flag, 0u);
}

TEST (OstraDevice, onlyAnAnswerToItsOwnRequestSetsThePresetNumberBase)
{
    struct Case
    {
        const char* name;
        ParamMessageHalf reply;
        bool taken;
    };

    // Each spoiled reply differs from the right one in a single field and still carries the value
    // 1. If the device took it by mistake, the base would move from 0 to 1 and give it away.
    auto withBlock = baseReply (1);
    withBlock.a = 2;
    auto withParameter = baseReply (1);
    withParameter.b = 84;
    auto withFlag = baseReply (1);
    withFlag.flag = 1;
    auto withRequestId = baseReply (1);
    withRequestId.requestId = 26;

    const Case cases[] = { { "the answer", baseReply (1), true },
                           { "block 2", withBlock, false },
                           { "parameter 84", withParameter, false },
                           { "flag 1", withFlag, false },
                           { "request id 26", withRequestId, false } };

    for (const auto& c : cases)
    {
        // A new device per reply makes the base start at 0 and the counter at 0.
        WatchedOstra device;
        auto request = answeredRequest (device, c.reply);
        device.handleRequestReply (*request);
        // The base and the notification go together: an accepted answer gives 1 and one call, a
        // rejected one gives 0 and none.
        EXPECT_EQ (device.getPresetNumberBase(), c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ (device.baseChanges, c.taken ? 1 : 0) << c.name;
    }

    // No reply at all, or a reply cut short, changes nothing either.
    WatchedOstra device;
    SysExTransaction unanswered (3000);
    device.buildRequest (unanswered.request);
    device.handleRequestReply (unanswered);

    SysExTransaction cutShort (3000);
    device.buildRequest (cutShort.request);
    // The bytes 27 and 0 carry the right request id, but the message ends before the block, the
    // parameter and the value. A matching id alone must not be enough.
    const uint8_t shortReply[] = { 0xF0, 0x00, 0x01, 0x74, ostra, 0x01, 27, 0, 0xF7 };
    cutShort.addResponse (juce::MidiMessage (shortReply, (int) sizeof (shortReply)));
    device.handleRequestReply (cutShort);
    EXPECT_EQ (device.baseChanges, 0);
}
