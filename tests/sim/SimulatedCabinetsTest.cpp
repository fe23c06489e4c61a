/*
 * Checks that cabinet images go into the simulated unit and come out again word for word, and that
 * uploads it cannot accept leave nothing behind. Images are made from a seed, sent as a stream of
 * messages and compared with the stored cabinet, with two kinds of dump and with the name request.
 * These address a slot differently: the small dump takes one number, 2048 + slot for bank 2 and
 * 3072 + slot for bank 4, the large dump takes bank and slot, and the name request takes bank *
 * 1024 + slot.
 */
#include "comm/SysExTransfers.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    constexpr int64_t seed = 3;

    // The state comes before the unit because members are built in the order declared and the unit
    // is built on the state.
    struct Unit
    {
        Unit() : state (seed), unit (state) {}

        SimulatedUnitState state;
        SimulatedUnit unit;
        ScopedOstraModel model;
    };

    /** The words of a cab dump as the editor's reply parser assembles them. */
    std::vector<uint32_t> wordsOf (const juce::MemoryBlock& block)
    {
        // Whole words only: a remainder of one to three bytes would be left out. The copy avoids
        // reading the block's bytes through a pointer to a wider type.
        std::vector<uint32_t> words (block.getSize() / 4);
        std::memcpy (words.data(), block.getData(), words.size() * 4);
        return words;
    }

    // Builds a repeatable image: the same name, type and length give the same words, and another
    // name gives other words. It must be longer than 100 words, as word 100 is overwritten.
    std::vector<uint32_t> makeImage (const juce::String& name, uint8_t type, int numWords)
    {
        auto words = SimulatedCabinets::makeSeededImage (77, 2, 9, name);
        words.resize ((size_t) numWords, 0x3C000000u);
        // The type sits in the top byte of word 7 and the other 24 bits stay as they were: type 2
        // would turn 0x11223344 into 0x02223344. The cast comes before the shift, which keeps the
        // arithmetic unsigned.
        words[7] = (words[7] & 0x00FFFFFFu) | (uint32_t) type << 24;
        words[100] = 0xDEADBEEFu; // a word with its top bits set survives the 5-byte packing
        return words;
    }

    /** One 0x19 request through the editor's builder and reply parser. */
    std::optional<CabDump> dumpCab (SimulatedUnit& unit, uint32_t number)
    {
        SysExTransaction transaction (10000);
        SysExCodec::buildFunction19 (transaction, number);
        CabDump dump;

        if (exchange (unit, transaction) && SysExCodec::parseFunction19Reply (transaction, dump))
            return dump;

        return std::nullopt;
    }

    // The counterpart of dumpCab() for the request that takes bank and slot separately, and so
    // reaches banks the single number does not. It also gives nothing on a refusal.
    std::optional<LargeCabDump> dumpLargeCab (SimulatedUnit& unit, uint32_t bank, uint32_t slot)
    {
        SysExTransaction transaction (10000);
        SysExCodec::buildFunction1A (transaction, bank, slot);
        LargeCabDump dump;

        if (exchange (unit, transaction) && SysExCodec::parseFunction1AReply (transaction, dump))
            return dump;

        return std::nullopt;
    }

    // Finds the first slot of a bank that is empty, or the first that is not. Banks have different
    // lengths, and a slot past a bank's end has no cabinet at all, so it does not count as empty.
    // Returns -1 if none fits.
    int firstSlot (const SimulatedUnitState& state, int bank, bool empty)
    {
        for (int slot = 0; slot < 1024; ++slot)
            if (const auto cabinet = SimulatedCabinets::getCabinet (state, bank, slot); cabinet && cabinet->isEmpty() == empty)
                return slot;

        return -1;
    }
} // namespace

TEST (SimulatedCabinets, cabDumpRequestsAnswerTheSlotsImageOrRefuseIt)
{
    Unit u;
    const auto named = firstSlot (u.state, 2, false);
    const auto empty = firstSlot (u.state, 2, true);
    const auto scratch = firstSlot (u.state, 4, false);
    // A result of -1 would turn into a number in the bank before, 2047 for bank 2, so the search
    // must have succeeded.
    ASSERT_GE (named, 0);
    ASSERT_GE (empty, 0);
    ASSERT_GE (scratch, 0);

    struct Case
    {
        uint32_t number;
        bool answered;
        int bank, slot;
    };

    const Case cases[] = {
        { (uint32_t) (2048 + named), true, 2, named },
        { (uint32_t) (3072 + scratch), true, 4, scratch },
        { (uint32_t) (2048 + empty), false, 0, 0 },
        { 3072 + 16, false, 0, 0 },     // past the scratchpad
        { 0x3FFF, false, 0, 0 },        // the index -1 the editor sends for other banks
        { 5, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto dump = dumpCab (u.unit, c.number);
        EXPECT_EQ (dump.has_value(), c.answered) << c.number;

        // An answer that was expected but did not come also goes to the other branch, where the
        // raw replies are then checked.
        if (c.answered && dump)
        {
            EXPECT_EQ (dump->number, c.number);
            EXPECT_EQ (wordsOf (dump->words), SimulatedCabinets::getCabinet (u.state, c.bank, c.slot)->words);
            EXPECT_EQ (SimulatedCabinets::readImageName (wordsOf (dump->words)), SimulatedCabinets::getCabinet (u.state, c.bank, c.slot)->name);
        }
        else
        {
            // Refused with one acknowledgement carrying the unit's error: the request ends at once.
            SysExTransaction transaction (10000);
            SysExCodec::buildFunction19 (transaction, c.number);
            // The unit is asked directly here, because dumpCab() gives nothing for any failure and
            // would hide which reply was sent.
            const auto replies = u.unit.respond (transaction.request);
            AckRecord ack;
            ASSERT_EQ (replies.size(), 1u);
            ASSERT_TRUE (SysExCodec::parseAck (replies[0], ack));
            EXPECT_EQ (ack.result, SimulatedCabinets::invalidCabNumber);
        }
    }

    // Any slot of any bank through the large request, factory and legacy included.
    for (const auto& [bank, slot] : { std::pair { 0, 0 }, std::pair { 1, 1023 }, std::pair { 3, 188 }, std::pair { 2, named } })
    {
        const auto dump = dumpLargeCab (u.unit, (uint32_t) bank, (uint32_t) slot);
        ASSERT_TRUE (dump.has_value()) << bank << " " << slot;
        // The reply repeats the bank and slot asked for, so an image from the wrong slot cannot
        // pass unnoticed.
        EXPECT_EQ (dump->field0, (uint32_t) bank);
        EXPECT_EQ (dump->field1, (uint32_t) slot);
        EXPECT_EQ (wordsOf (dump->words), SimulatedCabinets::getCabinet (u.state, bank, slot)->words);
    }

    // Slot 188 was answered above, so this is the first slot past the end of bank 3.
    EXPECT_FALSE (dumpLargeCab (u.unit, 3, 189).has_value());
}

TEST (SimulatedCabinets, anImageWrittenIsStoredNamedAndReadBackByteIdenticalInEveryResolution)
{
    Unit u;

    struct Case
    {
        const char* name;
        uint8_t type;
        int words;
        bool fullLength;
        int bank, slot;
        uint32_t code;
    };

    // The slots include the edges: 0 and 1023 in bank 2, and 15, the last in bank 4. The last case
    // sends an image of 2048 words by bank and slot, which shows that this form is not only for
    // the long ones.
    const Case cases[] = {
        { "Plain 4x12", SimulatedCabinets::typeStandard, 2048, false, 2, 0, 0 },
        { "Zen Greenback", SimulatedCabinets::typeZenRes, 2048, false, 4, 15, SimulatedCabinets::codeZenRes },
        { "Deep V30", SimulatedCabinets::typeDeepRes, 65536, true, 2, 1023, SimulatedCabinets::codeDeepRes },
        { "Zen by bank", SimulatedCabinets::typeZenRes, 2048, true, 4, 3, SimulatedCabinets::codeZenRes },
    };

    for (const auto& c : cases)
    {
        const auto image = makeImage (c.name, c.type, c.words);
        // The standard form addresses the slot by its single number, so slot 15 of bank 4 goes out
        // as 3072 + 15 = 3087.
        const auto messages = c.fullLength ? SimulatedCabinets::makeFullLengthMessages (image, c.bank, c.slot)
                                           : SimulatedCabinets::makeStandardMessages (image, c.bank == 2 ? 2048 + c.slot : 3072 + c.slot);
        const auto results = sendStream (u.unit, messages);
        EXPECT_EQ (results, std::vector<int> (messages.size(), 0)) << c.name;

        const auto stored = SimulatedCabinets::getCabinet (u.state, c.bank, c.slot);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ (stored->words, image) << c.name;
        // Nothing but the image was sent, so the name must have been read from its words.
        EXPECT_EQ (stored->name, c.name);

        // The name request reports it, with its resolution's status code.
        const auto reply = ask (u.unit, 75, 0, 0, (uint32_t) (c.bank * 1024 + c.slot));
        EXPECT_EQ (textOf (reply), c.name);
        EXPECT_EQ (reply.value, c.code);

        const auto large = dumpLargeCab (u.unit, (uint32_t) c.bank, (uint32_t) c.slot);
        ASSERT_TRUE (large.has_value());
        EXPECT_EQ (wordsOf (large->words), image) << c.name;

        // Only images of 2048 words are read back through the small dump too; the long one is
        // checked through the large dump alone.
        if (c.words == 2048)
        {
            const auto dump = dumpCab (u.unit, (uint32_t) (c.bank == 2 ? 2048 + c.slot : 3072 + c.slot));
            ASSERT_TRUE (dump.has_value());
            EXPECT_EQ (wordsOf (dump->words), image) << c.name;
        }
    }
}

TEST (SimulatedCabinets, aBrokenOrMisplacedUploadIsRefusedWithTheUnitsErrorAndStoresNothing)
{
    Unit u;
    const auto before = u.state.getCabinetChanges();
    const auto image = makeImage ("Refused", SimulatedCabinets::typeZenRes, 2048);

    auto badXor = SimulatedCabinets::makeStandardMessages (image, 2048);
    // The end comes from an image of the same length for the same slot, so count and address still
    // fit and only the checksum is wrong.
    badXor.back() = SimulatedCabinets::makeStandardMessages (makeImage ("Other", SimulatedCabinets::typeZenRes, 2048), 2048).back();

    auto shortImage = image;
    shortImage.resize (2040);
    // Copied without the fourth rather than erased: erasing moves the later messages down, and the
    // framework's move assignment does not free a long message it replaces.
    const auto whole = SimulatedCabinets::makeStandardMessages (image, 2048);
    // Messages 0 to 2 and then 4 onwards: the message at index 3 is left out, while the header and
    // the end still describe the whole image.
    std::vector<juce::MidiMessage> cutShort (whole.begin(), whole.begin() + 3);
    cutShort.insert (cutShort.end(), whole.begin() + 4, whole.end());

    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        int lastResult;
    };

    // Each case breaks one rule: the checksum, the bank, the slot (1024 is one past the last), the
    // length, the type for that length, or the number of data messages.
    const Case cases[] = {
        { "wrong XOR", badXor, SimulatedCabinets::badImageChecksum },
        { "a factory slot", SimulatedCabinets::makeFullLengthMessages (image, 0, 4), SimulatedCabinets::illegalMessage },
        { "past the user bank", SimulatedCabinets::makeFullLengthMessages (image, 2, 1024), SimulatedCabinets::illegalMessage },
        { "not an image's size", SimulatedCabinets::makeStandardMessages (shortImage, 2048), SimulatedCabinets::illegalMessage },
        { "a DeepRes type in 2048 words", SimulatedCabinets::makeStandardMessages (makeImage ("X", SimulatedCabinets::typeDeepRes, 2048), 2049),
          SimulatedCabinets::imageSizeIncorrect },
        { "a data message missing", cutShort, SimulatedCabinets::wrongCount },
    };

    for (const auto& c : cases)
    {
        const auto results = sendStream (u.unit, c.messages);
        // Checked first because back() must not be called on an empty vector.
        ASSERT_FALSE (results.empty());
        EXPECT_EQ (results.back(), c.lastResult) << c.what;
        // At least one message must have been refused, which would hold the test to its purpose
        // even if an expected code were itself 0.
        EXPECT_NE (std::count (results.begin(), results.end(), 0), (long) results.size()) << c.what;
    }

    // All the cases ran on one unit, so an unchanged count and an empty list of written cabinets
    // cover them together.
    EXPECT_EQ (u.state.getCabinetChanges(), before);
    EXPECT_TRUE (u.state.getWrittenCabinets().empty());
}

TEST (SimulatedCabinets, theFrontPanelRenamesAndClearsCabinetsAsTheEditorThenReadsThem)
{
    Unit u;
    SimulatedFrontPanel panel (u.state);
    const auto named = firstSlot (u.state, 2, false);
    // The front panel counts slots from 1 and the requests count from 0, so slot 0 is typed as 1.
    const auto slotText = juce::String (named + 1);

    EXPECT_TRUE (panel.execute ("cab 2 " + slotText + " name Brit 2x12").startsWith ("ok"));
    EXPECT_EQ (textOf (ask (u.unit, 75, 0, 0, (uint32_t) (2048 + named))), "Brit 2x12");
    // The image carries the name as well, so renaming has to change its words and not just the
    // name the unit reports.
    EXPECT_EQ (SimulatedCabinets::readImageName (wordsOf (dumpCab (u.unit, (uint32_t) (2048 + named))->words)), "Brit 2x12");
    EXPECT_TRUE (panel.execute ("cab 2 " + slotText).contains ("Brit 2x12"));

    EXPECT_TRUE (panel.execute ("cab 2 " + slotText + " clear").startsWith ("ok"));
    // The first byte of the reply is 0xFF instead of a character, which tells an empty slot from
    // one with a blank name.
    EXPECT_EQ (ask (u.unit, 75, 0, 0, (uint32_t) (2048 + named)).payload[0], 0xFF) << "an empty user slot has no name";
    EXPECT_FALSE (dumpCab (u.unit, (uint32_t) (2048 + named)).has_value());

    // In turn: a bank that cannot be renamed, a slot below 1, a bank that does not exist, a slot
    // past 1024 and a word the command does not know.
    for (const auto* refused : { "cab 0 1 name Factory", "cab 2 0 clear", "cab 5 1", "cab 2 1025", "cab 2 1 rename X" })
        EXPECT_TRUE (panel.execute (refused).startsWith ("error")) << refused;
}
