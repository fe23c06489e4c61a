#include "comm/SysExCodec.h"
#include "files/PresetCabBundleThread.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock join (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock out;

        for (const auto& message : messages)
            out.append (message.getRawData(), (size_t) message.getRawDataSize());

        return out;
    }

    std::vector<int> uploadResults (SimulatedUnit& unit, const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<int> results;

        for (const auto& message : messages)
        {
            AckRecord ack;
            const auto replies = unit.respond (message);
            results.push_back (replies.size() == 1 && SysExCodec::parseAck (replies[0], ack) ? (int) ack.result : -1);
        }

        return results;
    }

    juce::MidiMessage dumpRequest (uint32_t number)
    {
        uint8_t payload[2];
        SysExCodec::encode7BitInt (number, payload, 2);
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, SimulatedCabinets::dumpRequestFunction, payload, 2, SimulatedUnitState::modelByte);
        return out;
    }
} // namespace

TEST (SimulatedCabinets, aUserCabinetIsSentAsTheUnitsDumpAndAnUploadReplacesIt)
{
    SimulatedUnitState state (11);
    SimulatedUnit unit (state);
    constexpr int slot = 5;
    const auto number = SimulatedCabinets::userBase + slot;

    const auto sent = unit.respond (dumpRequest (number));
    ASSERT_EQ (sent.size(), 10u); // header, 8 data messages, end
    juce::MemoryBlock image;
    ASSERT_TRUE (PresetCabBundleThread::readCabImage (join (sent), SimulatedUnitState::modelByte, image));
    const auto seeded = SimulatedCabinets::getImage (state, SimulatedCabinets::userBank, slot);
    EXPECT_EQ (image, juce::MemoryBlock (seeded.data(), seeded.size()));

    // An upload of another image: every message accepted, the slot holds it and is named after it.
    std::vector<uint8_t> other ((size_t) SimulatedCabinets::imageBytes, 0x5A);
    std::fill (other.begin(), other.begin() + SimulatedCabinets::nameLength, (uint8_t) ' ');
    const char name[] = "Uploaded Room";
    std::copy (name, name + sizeof (name) - 1, other.begin());
    EXPECT_EQ (uploadResults (unit, SimulatedCabinets::makeDump (other, number)), std::vector<int> (10, 0));
    ASSERT_TRUE (state.getCabinetImage (SimulatedCabinets::userBank, slot).has_value());
    EXPECT_EQ (*state.getCabinetImage (SimulatedCabinets::userBank, slot), other);
    EXPECT_EQ (SimulatedCabinets::readName (other), "Uploaded Room");
    ASSERT_TRUE (PresetCabBundleThread::readCabImage (join (unit.respond (dumpRequest (number))), SimulatedUnitState::modelByte, image));
    EXPECT_EQ (image, juce::MemoryBlock (other.data(), other.size()));

    // Factory cabinets are neither sent nor stored.
    EXPECT_TRUE (unit.respond (dumpRequest (7)).empty());
    EXPECT_EQ (uploadResults (unit, { SimulatedCabinets::makeDump (other, 7).front() }), std::vector<int> { SimulatedPresetDumps::invalidBankNumber });
}

TEST (SimulatedCabinets, anUploadThatIsNotWholeStoresNothing)
{
    std::vector<uint8_t> image ((size_t) SimulatedCabinets::imageBytes, 0x11);
    const auto number = SimulatedCabinets::scratchpadBase + 2;

    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        int lastResult;
    };

    auto whole = SimulatedCabinets::makeDump (image, number);
    auto shortOfData = whole;
    shortOfData.erase (shortOfData.begin() + 3);
    auto badXor = whole;
    uint8_t wrongXor[5] = { 1, 0, 0, 0, 0 };
    SysExCodec::buildFrame (badXor.back(), 0x7C, wrongXor, 5, SimulatedUnitState::modelByte);
    std::vector<uint8_t> small (64, 0x11);

    const Case cases[] = {
        { "a data message missing", shortOfData, SimulatedPresetDumps::wrongCount },
        { "the end's XOR wrong", badXor, SimulatedPresetDumps::badImageChecksum },
        { "another size", { SimulatedCabinets::makeDump (small, number).front() }, SimulatedPresetDumps::imageSizeIncorrect },
        { "no header", { whole[1] }, SimulatedPresetDumps::illegalMessage },
    };

    for (const auto& c : cases)
    {
        SimulatedUnitState state (11);
        SimulatedUnit unit (state);
        const auto results = uploadResults (unit, c.messages);
        EXPECT_EQ (results.back(), c.lastResult) << c.what;
        EXPECT_FALSE (state.getCabinetImage (SimulatedCabinets::scratchpadBank, 2).has_value()) << c.what;
    }
}
