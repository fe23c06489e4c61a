/*
 * Checks that a PresetBlockList reads, writes and compares a 640-byte record correctly. The
 * helpers write the bytes at literal offsets and not through the class's setters, so a mistake
 * shared by its getters and setters would still show. Most tests pass those bytes to fromPayload
 * or fromReply and look at the decoded fields; one sends them through a ParamCodec message first.
 * The setters are tested the other way round, from a default list to its raw bytes. No state is
 * shared between tests.
 */
#include <gtest/gtest.h>

#include "comm/ParamCodec.h"
#include "device/PresetBlockList.h"

#include <cstring>
#include <vector>

namespace
{
    // The lowest byte goes first: 291 is 0x00000123 and is stored as 23 01 00 00.
    void putU32 (std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = (uint8_t) (value >> (8 * i));
    }

    // The text is laid over 32 spaces without a terminator, so it must be at most 32 bytes or it
    // would run into the next field.
    void putText (std::vector<uint8_t>& bytes, size_t offset, const char* text)
    {
        std::memset (bytes.data() + offset, ' ', 32);
        std::memcpy (bytes.data() + offset, text, std::strlen (text));
    }

    void putCell (std::vector<uint8_t>& bytes, int cell, uint16_t blockId, uint16_t mask)
    {
        // The grid starts after the 16 bytes of numbers, the 32-byte preset name and eight 32-byte
        // scene names: 16 + 32 + 256 = 304. Cell 83 then takes bytes 636 to 639, the last of the
        // record.
        const auto offset = (size_t) (304 + 4 * cell);
        bytes[offset] = (uint8_t) (blockId & 0xFF);
        bytes[offset + 1] = (uint8_t) (blockId >> 8);
        bytes[offset + 2] = (uint8_t) (mask & 0xFF);
        bytes[offset + 3] = (uint8_t) (mask >> 8);
    }

    /** A list as the unit would send it, built byte by byte from the wire layout. */
    std::vector<uint8_t> handBuiltList()
    {
        std::vector<uint8_t> bytes (640, 0);
        putU32 (bytes, 0, 0x00000123);  // preset 291
        putU32 (bytes, 4, 1);           // edited
        putU32 (bytes, 8, 5);           // scene 6
        const float cpu = 37.5f;
        std::memcpy (bytes.data() + 12, &cpu, 4);
        // 0xE9 is outside ASCII; the decoding test expects it to come back as a space.
        putText (bytes, 16, "Clean\xE9Tone");
        // The temporary string lives until the call ends, so its raw pointer stays valid while
        // putText copies from it.
        for (int s = 0; s < 8; ++s)
            putText (bytes, (size_t) (48 + 32 * s), ("Scene " + juce::String (s + 1)).toRawUTF8());
        putCell (bytes, 0, 37, 0);
        putCell (bytes, 6, 46, 0x01);
        putCell (bytes, 12, 58, 0x05);
        // Block 46 is already in cell 6; this second copy lets the search test tell the first
        // match from a later one.
        putCell (bytes, 13, 46, 0x02);
        putCell (bytes, 83, 1024, 0x3F);
        return bytes;
    }
}

TEST (PresetBlockList, aDefaultListIsAllZeroWithAnEmptyGrid)
{
    PresetBlockList list;
    EXPECT_EQ (list.getPresetNumber(), 0u);
    EXPECT_FALSE (list.isEdited());
    // A zeroed name ends at its first byte, whereas one padded with spaces comes back with its
    // padding.
    EXPECT_TRUE (list.getPresetName().isEmpty());

    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
        EXPECT_TRUE (list.getCell (cell).isEmpty());
}

TEST (PresetBlockList, decodesEveryFieldOfAHandBuiltPayload)
{
    const auto bytes = handBuiltList();
    const auto list = PresetBlockList::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (list.has_value());

    EXPECT_EQ (list->getPresetNumber(), 291u);
    EXPECT_EQ (list->getEditedFlag(), 1u);
    EXPECT_TRUE (list->isEdited());
    EXPECT_EQ (list->getScene(), 5u);
    EXPECT_FLOAT_EQ (list->getCpuUsage(), 37.5f);
    // Ten characters plus 22 spaces fill the 32-byte field: the getter doesn't trim.
    EXPECT_EQ (list->getPresetName(), "Clean Tone" + juce::String::repeatedString (" ", 22));

    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (list->getSceneName (s).trimEnd(), "Scene " + juce::String (s + 1));

    EXPECT_EQ (list->getCell (0), (PresetBlockList::GridCell { 37, 0 }));
    EXPECT_EQ (list->getCell (6), (PresetBlockList::GridCell { 46, 0x01 }));
    EXPECT_EQ (list->getCell (12), (PresetBlockList::GridCell { 58, 0x05 }));
    EXPECT_EQ (list->getCell (83), (PresetBlockList::GridCell { 1024, 0x3F }));
    EXPECT_TRUE (list->getCell (1).isEmpty());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), list->getBytes().begin()));
}

TEST (PresetBlockList, aNameWithoutPaddingEndsAtItsZeroByteOrItsField)
{
    auto bytes = handBuiltList();
    std::memset (bytes.data() + 16, 'A', 32);   // no terminator: the next field's bytes must not leak in
    bytes[48 + 3] = 0;                           // scene 1's name ends early
    const auto list = PresetBlockList::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (list.has_value());

    EXPECT_EQ (list->getPresetName(), juce::String::repeatedString ("A", 32));
    // Byte 51 is the fourth of the field, so three letters remain and the "ne 1" behind the zero
    // is dropped.
    EXPECT_EQ (list->getSceneName (0), "Sce");
}

TEST (PresetBlockList, shortMissingOrErrorRepliesGiveNothingAndLongOnesAreCutToTheRecord)
{
    auto bytes = handBuiltList();
    EXPECT_FALSE (PresetBlockList::fromPayload (bytes.data(), 639).has_value());
    EXPECT_FALSE (PresetBlockList::fromPayload (bytes.data(), 0).has_value());
    EXPECT_FALSE (PresetBlockList::fromPayload (nullptr, 640).has_value());

    // The first 640 bytes stay as they were, so the decoded values must not change.
    bytes.resize (1024, 0xEE);
    const auto longer = PresetBlockList::fromPayload (bytes.data(), bytes.size());
    ASSERT_TRUE (longer.has_value());
    EXPECT_EQ (longer->getPresetNumber(), 291u);
    EXPECT_EQ (longer->getCell (83), (PresetBlockList::GridCell { 1024, 0x3F }));

    ParamMessageHalf reply;
    std::memcpy (reply.payload, bytes.data(), 640);
    reply.length = 640;
    EXPECT_TRUE (PresetBlockList::fromReply (reply).has_value());

    reply.flag = 3;
    EXPECT_FALSE (PresetBlockList::fromReply (reply).has_value());

    // The flag goes back to 0 so that the length alone can cause the next refusals.
    reply.flag = 0;
    reply.length = 639;
    EXPECT_FALSE (PresetBlockList::fromReply (reply).has_value());

    // Unlike fromPayload, which accepted 1024 bytes above, a longer reply isn't simply cut to the
    // record here.
    reply.length = 1025;
    EXPECT_FALSE (PresetBlockList::fromReply (reply).has_value());

    reply.length = 0xFFFFFFFFu;
    EXPECT_FALSE (PresetBlockList::fromReply (reply).has_value());
}

TEST (PresetBlockList, aReplyTravelsThroughTheParameterMessageIntact)
{
    const auto bytes = handBuiltList();

    ParamCodec unit (SysExCodec::modelOstra);
    ParamMessageHalf sent;
    sent.requestId = 46;
    sent.length = 640;
    std::memcpy (sent.payload, bytes.data(), bytes.size());
    juce::MidiMessage message;
    unit.build (message, sent);

    ParamMessageHalf received;
    ASSERT_TRUE (ParamCodec::parse (message, received));
    const auto list = PresetBlockList::fromReply (received);
    ASSERT_TRUE (list.has_value());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), list->getBytes().begin()));
}

TEST (PresetBlockList, aChangeOfTheCpuUsageAloneCountsAsUnchanged)
{
    const auto bytes = handBuiltList();
    // Dereferencing without a check relies on the hand-built list having its full 640 bytes.
    const auto before = *PresetBlockList::fromPayload (bytes.data(), bytes.size());

    auto cpuOnly = before;
    cpuOnly.setCpuUsage (81.25f);
    EXPECT_NE (cpuOnly, before);
    EXPECT_TRUE (cpuOnly.isSameIgnoringCpuUsage (before));

    // Bytes 11 and 16 are the direct neighbours of the CPU float in bytes 12 to 15, so ignoring
    // even one byte too many fails here.
    for (size_t offset : { (size_t) 0, (size_t) 11, (size_t) 16, (size_t) 304, (size_t) 639 })
    {
        auto changed = bytes;
        changed[offset] ^= 0x01;
        const auto after = *PresetBlockList::fromPayload (changed.data(), changed.size());
        EXPECT_FALSE (after.isSameIgnoringCpuUsage (before)) << "offset " << offset;
    }
}

TEST (PresetBlockList, settersWriteTheWireLayout)
{
    PresetBlockList list;
    // Four different bytes make a wrong byte order visible.
    list.setPresetNumber (0x04030201);
    list.setEditedFlag (1);
    list.setScene (7);
    list.setPresetName ("Lead");
    list.setSceneName (7, "Solo");
    list.setCell (PresetBlockList::getCellIndex (2, 0), { 0x0102, 0x0009 });

    const auto& bytes = list.getBytes();
    EXPECT_EQ (bytes[0], 0x01);
    EXPECT_EQ (bytes[3], 0x04);
    EXPECT_EQ (bytes[4], 1);
    EXPECT_EQ (bytes[8], 7);
    // The explicit length compares the whole field, padding included, and wouldn't stop at a zero
    // byte.
    EXPECT_EQ (std::string ((const char*) bytes.data() + 16, 32), "Lead" + std::string (28, ' '));
    EXPECT_EQ (std::string ((const char*) bytes.data() + 48 + 7 * 32, 32), "Solo" + std::string (28, ' '));
    EXPECT_EQ (bytes[304 + 12 * 4], 0x02);
    EXPECT_EQ (bytes[304 + 12 * 4 + 1], 0x01);
    EXPECT_EQ (bytes[304 + 12 * 4 + 2], 0x09);
}

TEST (PresetBlockList, indicesOutsideTheGridOrTheScenesAreRefused)
{
    // The payload vector is gone after this statement, so the list must hold its own copy of the
    // bytes.
    auto list = *PresetBlockList::fromPayload (handBuiltList().data(), 640);
    const auto before = list;

    // Cells count down a column of six before moving to the next: 13 * 6 + 5 = 83.
    EXPECT_EQ (PresetBlockList::getCellIndex (13, 5), 83);
    EXPECT_EQ (PresetBlockList::getCellIndex (14, 0), -1);
    // Without a row check this would give 6, which is the valid cell (1, 0).
    EXPECT_EQ (PresetBlockList::getCellIndex (0, 6), -1);
    EXPECT_EQ (PresetBlockList::getCellIndex (-1, 0), -1);
    EXPECT_TRUE (list.getCell (84).isEmpty());
    EXPECT_TRUE (list.getCell (-1).isEmpty());
    EXPECT_TRUE (list.getSceneName (8).isEmpty());
    EXPECT_TRUE (list.getSceneName (-1).isEmpty());

    // Unchecked, cell 84 would start at byte 640, past the record, cell -1 would hit the last
    // scene name, and scene name 8 would overwrite the first grid cells.
    list.setCell (84, { 1, 1 });
    list.setCell (-1, { 1, 1 });
    list.setSceneName (8, "x");
    list.setSceneName (-1, "x");
    EXPECT_EQ (list, before);
}

TEST (PresetBlockList, aBlockInTwoCellsIsFoundInTheFirst)
{
    const auto list = *PresetBlockList::fromPayload (handBuiltList().data(), 640);
    EXPECT_EQ (list.findCellOfBlock (46), 6);
    EXPECT_EQ (list.findCellOfBlock (1024), 83);
    EXPECT_EQ (list.findCellOfBlock (99), -1);
    // Most cells hold block 0, yet it isn't found, because 0 stands for an empty cell.
    EXPECT_EQ (list.findCellOfBlock (0), -1);
    // Cut to 16 bits, 65582 would become 46 and wrongly match cell 6.
    EXPECT_EQ (list.findCellOfBlock (0x10000 + 46), -1);
}
