/*
 * Checks that an 80-byte block state payload is decoded into its fields and written back at the
 * same offsets. One hand-made payload, with its fields laid out by byte offset, feeds the decoding
 * tests, so reader and setters are measured against the wire layout and not against each other.
 * From there the tests go through payload pointers, reply halves and a built and parsed parameter
 * message. Refused input is expected to come back as an empty optional, so the tests check
 * has_value() before they look inside a record.
 */
#include <gtest/gtest.h>

#include "comm/ParamCodec.h"
#include "device/BlockStateRecord.h"

#include <cstring>
#include <vector>

namespace
{
    void putU32 (std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        // Lowest byte first: 0xCAFEF00D at offset 12 becomes 0D F0 FE CA in bytes 12 to 15.
        // Nothing checks the range, so offset + 3 must lie inside the vector.
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = (uint8_t) (value >> (8 * i));
    }

    /** A record as the unit would send it, every field distinct, built from the wire layout. */
    std::vector<uint8_t> handBuiltRecord()
    {
        // The size is exact: the last field, written at offset 76, ends at byte 79.
        std::vector<uint8_t> bytes (80, 0);
        putU32 (bytes, 0, 118);          // Drive 1
        putU32 (bytes, 4, 25);           // Drive
        putU32 (bytes, 8, 2);            // third instance
        putU32 (bytes, 12, 0xCAFEF00D);  // unread
        putU32 (bytes, 16, 3);           // channel D
        putU32 (bytes, 20, 1);           // bypassed
        putU32 (bytes, 24, 4);
        putU32 (bytes, 28, 44);
        // Runs from 0xA0 at byte 32 to 0xBF at byte 63, each value different, so a byte that was
        // lost or moved would show when the whole record is compared.
        for (size_t i = 32; i < 64; ++i)
            bytes[i] = (uint8_t) (0x80 + i); // unread
        // Five characters and three zeros fill the name's eight bytes, up to the next field at 72.
        std::memcpy (bytes.data() + 64, "Drv 1\0\0\0", 8);
        putU32 (bytes, 72, 3);
        putU32 (bytes, 76, 1);
        return bytes;
    }
}

TEST (BlockStateRecord, decodesEveryFieldOfAHandBuiltPayload)
{
    const auto bytes = handBuiltRecord();
    const auto record = BlockStateRecord::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (record.has_value());

    EXPECT_EQ (record->getBlockId(), 118u);
    EXPECT_EQ (record->getEffectType(), 25u);
    EXPECT_EQ (record->getInstanceIndex(), 2u);
    EXPECT_EQ (record->getChannel(), 3u);
    EXPECT_EQ (record->getBypassState(), 1u);
    EXPECT_TRUE (record->isBypassed());
    EXPECT_EQ (record->getNumChannels(), 4u);
    EXPECT_EQ (record->getNumParameters(), 44u);
    EXPECT_EQ (record->getShortName(), "Drv 1");
    EXPECT_EQ (record->getGlobalBlockNumber(), 3u);
    EXPECT_TRUE (record->isLinkedToGlobalBlock());
    EXPECT_EQ (record->getSceneBypassAllFlag(), 1u);
    EXPECT_TRUE (record->isSkippedBySceneBypassAll());

    // The fields nobody reads travel on unchanged.
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), record->getBytes().begin()));
}

TEST (BlockStateRecord, aDefaultRecordIsBlockZeroEngagedAndUnlinked)
{
    BlockStateRecord record;
    EXPECT_EQ (record.getBlockId(), 0u);
    EXPECT_FALSE (record.isBypassed());
    EXPECT_FALSE (record.isLinkedToGlobalBlock());
    EXPECT_FALSE (record.isSkippedBySceneBypassAll());
    EXPECT_TRUE (record.getShortName().isEmpty());
}

// Two values mean "no link": 0, and 0xFFFFFFFF, which is minus one in an unsigned 32-bit field. A
// plain test for non-zero would take the second for a link.
TEST (BlockStateRecord, globalBlockZeroAndMinusOneAreNoLinkWhileThreeLinksToGlobalBlockThree)
{
    BlockStateRecord record;

    record.setGlobalBlockNumber (0);
    EXPECT_FALSE (record.isLinkedToGlobalBlock());

    record.setGlobalBlockNumber (3);
    EXPECT_TRUE (record.isLinkedToGlobalBlock());
    EXPECT_EQ (record.getGlobalBlockNumber(), 3u);

    record.setGlobalBlockNumber (0xFFFFFFFFu);
    EXPECT_FALSE (record.isLinkedToGlobalBlock());
}

TEST (BlockStateRecord, aShortNameWithoutItsZeroByteStopsAtItsEightBytes)
{
    auto bytes = handBuiltRecord();
    std::memcpy (bytes.data() + 64, "ABCDEFGH", 8); // the global block number follows directly
    // Replaces the C with a byte outside ASCII. The expected name has a space there and keeps the
    // other seven characters, so such a byte neither ends the name nor shifts it.
    bytes[66] = 0xC4;
    const auto record = BlockStateRecord::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->getShortName(), "AB DEFGH");
}

TEST (BlockStateRecord, shortMissingOrErrorRepliesGiveNothingAndLongOnesAreCutToTheRecord)
{
    auto bytes = handBuiltRecord();
    // One byte short of the record is already too little; there is no partial decoding.
    EXPECT_FALSE (BlockStateRecord::fromPayload (bytes.data(), 79).has_value());
    EXPECT_FALSE (BlockStateRecord::fromPayload (bytes.data(), 0).has_value());
    EXPECT_FALSE (BlockStateRecord::fromPayload (nullptr, 80).has_value());

    // The 120 added bytes follow the intact record, so the flag at offset 76 must still read 1. A
    // decoder that counted from the end would find 0x55555555 instead.
    bytes.resize (200, 0x55);
    const auto longer = BlockStateRecord::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (longer.has_value());
    EXPECT_EQ (longer->getSceneBypassAllFlag(), 1u);

    ParamMessageHalf reply;
    std::memcpy (reply.payload, bytes.data(), 80);
    reply.length = 80;
    EXPECT_TRUE (BlockStateRecord::fromReply (reply).has_value());

    // Payload and length are still the ones accepted just above, so the flag alone must cause the
    // refusal.
    reply.flag = 1;
    EXPECT_FALSE (BlockStateRecord::fromReply (reply).has_value());

    // With the flag cleared again, each refusal below can come only from the length.
    reply.flag = 0;
    // 0 and 79 are too short for a record; 1025 and 0xFFFFFFFF are refused as well, although
    // fromPayload cuts a 200-byte payload down. The bytes behind the reply stay valid throughout,
    // so it is the claimed length that is judged.
    for (uint32_t length : { 0u, 79u, 1025u, 0xFFFFFFFFu })
    {
        reply.length = length;
        EXPECT_FALSE (BlockStateRecord::fromReply (reply).has_value()) << "length " << length;
    }
}

// The payload holds bytes above 0x7F, such as 0xCA and 0xFE, which SysEx data bytes cannot carry
// as they are. The round trip therefore shows that the codec's packing and unpacking cancel out
// for this record.
TEST (BlockStateRecord, aReplyTravelsThroughTheParameterMessageIntact)
{
    const auto bytes = handBuiltRecord();

    ParamCodec unit (SysExCodec::modelOstra);
    ParamMessageHalf sent;
    sent.requestId = 1;
    sent.a = 118;
    sent.length = 80;
    std::memcpy (sent.payload, bytes.data(), bytes.size());
    juce::MidiMessage message;
    unit.build (message, sent);

    ParamMessageHalf received;
    ASSERT_TRUE (ParamCodec::parse (message, received));
    const auto record = BlockStateRecord::fromReply (received);
    ASSERT_TRUE (record.has_value());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), record->getBytes().begin()));
}

TEST (BlockStateRecord, settersWriteTheWireLayoutAndTheShortNameKeepsItsZeroByte)
{
    BlockStateRecord record;
    // Two different low bytes show the order: 0x01 must land at offset 0 and 0x02 at offset 1.
    record.setBlockId (0x0201);
    record.setEffectType (11);
    record.setInstanceIndex (1);
    record.setChannel (2);
    record.setBypassState (1);
    record.setNumChannels (4);
    record.setNumParameters (106);
    // Nine characters for an eight-byte field: seven are kept, "Cabinet", and the eighth byte
    // stays zero.
    record.setShortName ("Cabinet 1");
    record.setGlobalBlockNumber (7);
    record.setSceneBypassAllFlag (1);

    const auto& bytes = record.getBytes();
    EXPECT_EQ (bytes[0], 0x01);
    EXPECT_EQ (bytes[1], 0x02);
    EXPECT_EQ (bytes[4], 11);
    EXPECT_EQ (bytes[8], 1);
    EXPECT_EQ (bytes[16], 2);
    EXPECT_EQ (bytes[20], 1);
    EXPECT_EQ (bytes[24], 4);
    EXPECT_EQ (bytes[28], 106);
    // Both strings are given their length of 8, so the closing zero is compared too instead of
    // ending the comparison.
    EXPECT_EQ (std::string ((const char*) bytes.data() + 64, 8), std::string ("Cabinet\0", 8));
    EXPECT_EQ (bytes[72], 7);
    EXPECT_EQ (bytes[76], 1);
    EXPECT_EQ (record.getShortName(), "Cabinet");

    // Changing the copy's channel from 2 to 0 must make the two differ, which also shows that a
    // copy does not share its bytes with the original.
    auto copy = record;
    EXPECT_EQ (copy, record);
    copy.setChannel (0);
    EXPECT_NE (copy, record);
}
