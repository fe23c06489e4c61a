/*
 * Checks the preset translator layer by layer: the mapping between firmware and table versions,
 * the tree coder for preset bodies, the 16384-byte preset image, and the SysEx dump that carries
 * an image as 16-bit words. makeOstraImage supplies the image that is written, read back or
 * damaged, and makeSmallDump does the same for dumps. Most damaged images get a fresh CRC, so that
 * the check under test is reached and not just the CRC check.
 */
#include "comm/SysExCodec.h"
#include "files/PresetTranslator.h"
#include "files/PresetTranslatorCorva.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Corva = PresetTranslatorCorva;

    Corva::Image makeOstraImage()
    {
        Corva::Image image;
        image.dataVersion = 326;
        const char name[] = "Crunch Stack";
        // sizeof counts the closing zero, so 12 of the 13 characters are copied and the terminator
        // is left out.
        std::copy (name, name + sizeof (name) - 1, image.name.begin());
        image.body.leadingValue = 0x01020304;
        image.body.block[0] = 'S';
        image.body.cells.resize (84);
        // 58 is the id of the record added below. The 62 in cell 12 has no record, and the image
        // must still survive the round trip.
        image.body.cells[6] = { 58, 0 };
        image.body.cells[12] = { 62, 1 };

        Corva::BlockRecord amp;
        amp.blockId = 58;
        amp.header[0] = 0x05;
        amp.numParameters = 3;
        amp.numChannels = 2;
        // The values must number numParameters times numChannels, here 3 * 2 = 6. 40000 and 65535
        // fit only in unsigned 16 bits; read as signed, 40000 would come back as -25536.
        amp.values = { 1, 2, 3, 40000, 5, 65535 };
        image.body.records.push_back (amp);
        return image;
    }

    FirmwareVersionRecord firmware (uint8_t model, uint32_t major, uint32_t minor)
    {
        FirmwareVersionRecord record;
        record.model = model;
        record.major = major;
        record.minor = minor;
        return record;
    }
} // namespace

TEST (PresetTranslatorTableVersions, firmwareVersionsMapToTheirModelsTableVersions)
{
    struct Case
    {
        uint8_t model;
        uint32_t major, minor;
        uint16_t expected;
    };

    // 0 means that no table version was found, as for 0x12 at 0.99 or model 0x13 at 5.0. The
    // result does not simply rise with the firmware: 0x12 gives 326 at 12.0 but 325 at 12.1, so
    // the lookup cannot be reduced to a rising threshold.
    const Case cases[] = {
        { 0x10, 16, 4, 293 },
        { 0x10, 16, 5, 294 },
        { 0x10, 1, 1, 0 },
        { 0x10, 33, 0, 326 },
        { 0x12, 11, 5, 324 },
        { 0x12, 12, 0, 326 },
        { 0x12, 12, 1, 325 },
        { 0x12, 0x48, 0, 315 },
        { 0x12, 9, 3, 319 },
        { 0x12, 0, 99, 0 },
        { 0x14, 1, 2, 259 },
        { 0x14, 1, 3, 260 },
        { 0x14, 5, 0, 260 },
        { 0x15, 1, 0, 259 },
        { 0x15, 1, 1, 307 },
        { 0x15, 0, 50, 0 },
        { 0x13, 5, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Corva::getTableVersion (firmware (c.model, c.major, c.minor)), c.expected)
            << (int) c.model << " " << c.major << "." << c.minor;
}

TEST (PresetTranslatorTableVersions, aTableVersionGivesTheFirmwareThatIntroducedIt)
{
    struct Case
    {
        int model;
        uint16_t version;
        uint32_t major, minor;
    };

    // This is not the inverse of getTableVersion: on 0x12, firmware 12.1 gives 325, yet 325 leads
    // back to 11.0. Low versions differ by model too, with 0x12 at 200 giving 0.0 and 0x10 at 100
    // giving 1.2.
    const Case cases[] = {
        { 0x11, 260, 1, 6 },
        { 0x10, 264, 3, 2 },
        { 0x12, 200, 0, 0 },
        { 0x12, 325, 11, 0 },
        { 0x12, 400, 12, 0 },
        { 0x10, 100, 1, 2 },
        { 0x11, 999, 13, 0 },
        { 0x14, 300, 0, 0 },
    };

    for (const auto& c : cases)
    {
        FirmwareVersionRecord record;
        Corva::getFirmwareForTableVersion (c.model, c.version, record);
        // The model is filled in even when the firmware comes out as 0.0.
        EXPECT_EQ (record.model, (uint8_t) c.model);
        EXPECT_EQ (record.major, c.major) << c.model << " " << c.version;
        EXPECT_EQ (record.minor, c.minor) << c.model << " " << c.version;
    }
}

TEST (PresetTranslatorTableVersions, theDestinationVersionIsTheLargestOfTheQualifyingRows)
{
    EXPECT_EQ (Corva::correspondingTableVersion (0x11, 0x10, 296), 269);
    EXPECT_EQ (Corva::correspondingTableVersion (0x10, 0x12, 259), 293);
    EXPECT_EQ (Corva::correspondingTableVersion (0x12, 0x11, 256), 325);
    // The version passed in decides which rows qualify: for this same pair of models 274 gives
    // 325, while 326 gives 326.
    EXPECT_EQ (Corva::correspondingTableVersion (0x12, 0x10, 274), 325);
    EXPECT_EQ (Corva::correspondingTableVersion (0x12, 0x10, 326), 326);
    EXPECT_EQ (Corva::correspondingTableVersion (0x13, 0x10, 326), 0);
}

//==============================================================================
TEST (PresetTranslatorBodyCoder, aBodyOfOneByteValueIsALoneLeafAndOneZeroBitPerByte)
{
    const std::vector<uint8_t> body (10, 0xA5);
    const auto coded = PresetTranslator::compressBody (body.data(), body.size());

    // 1, then 10100101, then ten 0 bits: 19 bits in 3 bytes.
    const std::vector<uint8_t> expected{ 0xD2, 0x80, 0x00 };
    // Bits fill each byte from the top: 1 and 1010010 make 0xD2, the leaf's last 1 and seven code
    // bits make 0x80, and the remaining three code bits with five bits of padding make 0x00.
    EXPECT_EQ (coded, expected);

    std::vector<uint8_t> decoded;
    // The stream holds no length, so the caller must pass the body's size. Without it the five
    // padding bits here would read as five more bytes.
    ASSERT_TRUE (PresetTranslator::expandBody (coded.data(), coded.size(), body.size(), decoded));
    EXPECT_EQ (decoded, body);
}

TEST (PresetTranslatorBodyCoder, theTwoLightestNodesJoinTheLighterOnTheLeft)
{
    // Counts: 'a' 3, 'b' 1, 'c' 1. First b and c join (c is the later, equally light: c left, b right),
    // then 'a' (3) and that node (2): the node is lighter and goes left.
    const std::vector<uint8_t> body{ 'a', 'b', 'a', 'c', 'a' };
    // Three leaves need 2 * 3 - 1 = 5 nodes: a, b and c stand at 0, 1 and 2, the joined pair at 3
    // and the root at 4. The tree travels in the stream, so a changed tie rule would still decode;
    // the index checks are what catches it.
    const auto nodes = PresetTranslator::buildCodeTree (body.data(), body.size());
    ASSERT_EQ (nodes.size(), 5u);
    EXPECT_EQ (nodes[3].left, 2);
    EXPECT_EQ (nodes[3].right, 1);
    EXPECT_EQ (nodes[4].left, 3);
    EXPECT_EQ (nodes[4].right, 0);

    const auto coded = PresetTranslator::compressBody (body.data(), body.size());
    std::vector<uint8_t> decoded;
    ASSERT_TRUE (PresetTranslator::expandBody (coded.data(), coded.size(), body.size(), decoded));
    EXPECT_EQ (decoded, body);
}

TEST (PresetTranslatorBodyCoder, everyBodyComesBackAsItWent)
{
    // The fixed seed makes a failing round repeatable.
    juce::Random random (7);

    for (int round = 0; round < 20; ++round)
    {
        // The size runs from 0 to 3999, so an empty body is allowed. A spread of 1 makes all bytes
        // 0, the lone-leaf case, and 256 lets every byte value occur.
        std::vector<uint8_t> body ((size_t) random.nextInt (4000));
        const auto spread = 1 + random.nextInt (256);

        for (auto& byte : body)
            byte = (uint8_t) random.nextInt (spread);

        const auto coded = PresetTranslator::compressBody (body.data(), body.size());
        std::vector<uint8_t> decoded;
        ASSERT_TRUE (PresetTranslator::expandBody (coded.data(), coded.size(), body.size(), decoded)) << round;
        EXPECT_EQ (decoded, body) << round;
    }
}

TEST (PresetTranslatorBodyCoder, damagedStreamsAreRefusedWithoutReadingPastThem)
{
    const std::vector<uint8_t> body{ 1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1 };
    const auto coded = PresetTranslator::compressBody (body.data(), body.size());
    std::vector<uint8_t> decoded;

    // Codes cut short.
    EXPECT_FALSE (PresetTranslator::expandBody (coded.data(), coded.size() - 2, body.size(), decoded));
    // A refused stream must not leave partly decoded bytes behind.
    EXPECT_TRUE (decoded.empty());

    // A tree of nothing but inner nodes asks for more nodes than a tree over bytes can have.
    const std::vector<uint8_t> zeros (200, 0);
    // A 0 bit marks an inner node, so these are 1600 of them in a row. 256 byte values need at
    // most 511 nodes, so the limit is passed long before the data runs out.
    EXPECT_FALSE (PresetTranslator::expandBody (zeros.data(), zeros.size(), 4, decoded));

    EXPECT_FALSE (PresetTranslator::expandBody (nullptr, 0, 4, decoded));
}

//==============================================================================
TEST (PresetTranslatorImage, anOstraImageReadsBackTheSameWhetherItsBodyIsPlainOrCompressed)
{
    const auto image = makeOstraImage();
    const auto plain = Corva::writeImage (image, Corva::ostraModel, false);
    const auto compressed = Corva::writeImage (image, Corva::ostraModel, true);

    ASSERT_EQ (plain.size(), 16384u);
    ASSERT_EQ (compressed.size(), 16384u);
    // The word at 74 tells the two forms apart: 0 for a plain body, otherwise the size of the
    // codes. The word at 72 is the body's size before compression, hence equal in both.
    EXPECT_EQ (PresetTranslator::readWord (plain.data(), plain.size(), 74), 0);
    EXPECT_GT (PresetTranslator::readWord (compressed.data(), compressed.size(), 74), 0);
    EXPECT_EQ (PresetTranslator::readWord (plain.data(), plain.size(), 72), PresetTranslator::readWord (compressed.data(), compressed.size(), 72));
    EXPECT_EQ (PresetTranslator::imageCrc (compressed.data(), compressed.size()), PresetTranslator::readWord (compressed.data(), compressed.size(), 4));

    for (const auto* bytes : { &plain, &compressed })
    {
        const auto read = Corva::readImage (bytes->data(), bytes->size(), Corva::ostraModel);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->dataVersion, 326);
        EXPECT_EQ (read->name, image.name);
        EXPECT_TRUE (read->body == image.body);
        EXPECT_EQ (PresetTranslator::readImageName (bytes->data(), bytes->size()), "Crunch Stack");
    }
}

TEST (PresetTranslatorImage, imagesThatDoNotCheckOutAreRefused)
{
    const auto good = Corva::writeImage (makeOstraImage(), Corva::ostraModel, true);

    auto withCrcFixed = [] (std::vector<uint8_t> bytes)
    {
        // The old CRC still stands in bytes 4 and 5 here, so this relies on imageCrc giving the
        // same result whatever they hold.
        const auto crc = PresetTranslator::imageCrc (bytes.data(), bytes.size());
        bytes[4] = (uint8_t) (crc & 0xFF);
        bytes[5] = (uint8_t) (crc >> 8);
        return bytes;
    };

    auto changed = [&] (size_t offset, uint8_t value)
    {
        auto bytes = good;
        bytes[offset] = value;
        return withCrcFixed (bytes);
    };

    auto flipped = good;
    flipped[300] ^= 1;

    // A plain body claiming more records than it holds.
    auto plain = Corva::writeImage (makeOstraImage(), Corva::ostraModel, false);
    // The first record starts 4 + 256 + 336 = 596 bytes into the body. The body has to be plain
    // for this, as in a compressed one the count has no fixed place.
    const auto recordStart = (size_t) PresetTranslator::bodyOffset + 4 + 256 + 84 * 4;
    plain[recordStart + 2 + 2 * 20] = 0xFF; // N of the first record

    // Only the flipped and the shortened image go without a new CRC; the other four must be
    // refused by a different check. Setting byte 73 to 0x7F makes the body size at least 0x7F00,
    // or 32512, beyond the 16384 bytes of the image.
    const std::vector<uint8_t> cases[] = {
        flipped,                                                  // CRC
        changed (2, 0),                                           // no marker
        changed (74, 4),                                          // codes cut short
        changed (73, 0x7F),                                       // body longer than the image
        withCrcFixed (plain),                                     // a record past the body's end
        std::vector<uint8_t> (good.begin(), good.begin() + 8192), // too short for the model
    };

    for (const auto& bytes : cases)
        EXPECT_FALSE (Corva::readImage (bytes.data(), bytes.size(), Corva::ostraModel).has_value());
}

TEST (PresetTranslatorImage, aBlankImageHasNoMarkerAndIsNamedEmpty)
{
    const std::vector<uint8_t> blank (16384, 0xFF);
    EXPECT_TRUE (Corva::isBlankImage (blank.data(), blank.size()));
    EXPECT_EQ (PresetTranslator::readImageName (blank.data(), blank.size()), "EMPTY");

    auto image = Corva::writeImage (makeOstraImage(), Corva::ostraModel, true);
    EXPECT_FALSE (Corva::isBlankImage (image.data(), image.size()));

    // A name of 32 characters is cut to 31; one of blanks only is "EMPTY".
    std::fill (image.begin() + 8, image.begin() + 40, (uint8_t) 'x');
    // The CRC is not renewed after the name is overwritten: readImageName reads the name without
    // checking it.
    EXPECT_EQ (PresetTranslator::readImageName (image.data(), image.size()), juce::String::repeatedString ("x", 31));
    std::fill (image.begin() + 8, image.begin() + 40, (uint8_t) ' ');
    EXPECT_EQ (PresetTranslator::readImageName (image.data(), image.size()), "EMPTY");
}

//==============================================================================
namespace
{
    /** A dump of 4 words as the unit sends it: header, one data message, end. */
    std::vector<juce::MidiMessage> makeSmallDump (uint8_t model = 0x12)
    {
        const uint16_t words[] = { 0x1234, 0xAA55, 0x0F0F, 0x8001 };
        std::vector<juce::MidiMessage> messages (3);
        uint8_t header[] = { 0x7F, 0x7F, 4, 0, 0 };
        SysExCodec::buildFrame (messages[0], 0x77, header, (int) sizeof (header), model);

        // The data message has room for 1024 triples however few are used. The count in its first
        // two bytes says that only four matter, and the rest stay zero.
        std::vector<uint8_t> data (2 + 3 * 1024, 0);
        SysExCodec::encode7BitInt (4, data.data(), 2);
        uint32_t xorOfWords = 0;

        for (int i = 0; i < 4; ++i)
        {
            SysExCodec::encodeWordTriple (words[i], data.data() + 2 + 3 * i);
            xorOfWords ^= words[i];
        }

        SysExCodec::buildFrame (messages[1], 0x78, data.data(), (int) data.size(), model);
        uint8_t end[3] = {};
        // The XOR has 16 bits and two 7-bit bytes hold only 14, so it takes three. For these words
        // it is 0x376F.
        SysExCodec::encode7BitInt (xorOfWords, end, 3);
        SysExCodec::buildFrame (messages[2], 0x79, end, 3, model);
        return messages;
    }

    juce::MemoryBlock joined (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock block;

        for (const auto& message : messages)
            block.append (message.getRawData(), (size_t) message.getRawDataSize());

        return block;
    }
} // namespace

TEST (PresetTranslatorWords, aDumpUnpacksOnlyWhenEveryMessagesChecksumHolds)
{
    std::vector<uint8_t> image;
    ASSERT_TRUE (PresetTranslator::unpackWords (joined (makeSmallDump()), 0x12, image));
    // Words unpack low byte first, so 0x1234 becomes 34 12. Eight bytes come out, not 2048,
    // because the unused triples are dropped.
    EXPECT_EQ (image, (std::vector<uint8_t> { 0x34, 0x12, 0x55, 0xAA, 0x0F, 0x0F, 0x01, 0x80 }));

    // One bit of any message's checksum flipped: the dump is refused, though its words' XOR still holds.
    for (size_t damaged = 0; damaged < 3; ++damaged)
    {
        auto messages = makeSmallDump();
        std::vector<uint8_t> bytes (messages[damaged].getRawData(), messages[damaged].getRawData() + messages[damaged].getRawDataSize());
        // The last byte is the closing 0xF7 and the one before it the checksum. Flipping its
        // lowest bit keeps it below 0x80, so the message is still well-formed SysEx and only the
        // checksum is wrong.
        bytes[bytes.size() - 2] ^= 0x01;
        SysExCodec::assignMessage (messages[damaged], juce::MidiMessage (bytes.data(), (int) bytes.size()));
        EXPECT_FALSE (PresetTranslator::unpackWords (joined (messages), 0x12, image)) << "message " << damaged;
    }
}
