/*
 * Moves presets as SysEx dumps between the editor's device manager and a simulated unit, then
 * feeds uploads to the simulated unit directly. In the fixture tests getPresetData fetches a dump,
 * parseDump takes it apart and pastePreset writes one back; these operations advance only while
 * runUntilEnded ticks the manager. Stored results are compared with a fresh SimulatedUnitState of
 * the same seed plus the one intended change, so a stray write elsewhere also shows. Bank and slot
 * name preset bank * 128 + slot, except that bank 127 reaches the edit buffer. The plain TEST
 * cases use neither manager nor engine.
 */
#include "comm/SysExCodec.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    using Preset = SimulatedUnitState::Preset;
    using Messages = std::vector<juce::MidiMessage>;

    // Has to cover the slowest case here, where the unit answers only after two seconds.
    constexpr int operationTimeoutMs = 20000;
    constexpr int dumpMessages = 10; // header, 8 data messages of 1024 words, end
    // A word travels as three bytes, so a data message is 8 + 2 + 3 * 1024 = 3082 bytes long:
    // eight ahead of the words, then the frame checksum and the closing byte.
    constexpr int fullDataMessageBytes = 8 + 2 + 3 * SimulatedPresetDumps::wordsPerDataMessage;

    Messages messagesOf (const juce::MemoryBlock& stream)
    {
        Messages messages;
        SysExStreamSplitter splitter;

        // A stream the splitter does not accept gives an empty list, which parseDump then turns
        // down by its message count.
        if (! SysExCodec::initStreamSplitter (splitter, stream.getData(), stream.getSize(), SysExCodec::modelOstra))
            return messages;

        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            messages.emplace_back (message.getData(), (int) message.getSize());
            message.reset();
        }

        return messages;
    }

    // The inverse of messagesOf: raw frames laid end to end, the form in which requestPastePreset
    // takes a dump.
    juce::MemoryBlock streamOf (const Messages& messages)
    {
        juce::MemoryBlock stream;

        for (const auto& message : messages)
            stream.append (message.getRawData(), (size_t) message.getRawDataSize());

        return stream;
    }

    /** A dump taken apart with the editor's own parsers: every message must parse and the words must check out. */
    struct ParsedDump
    {
        PresetDumpHeader header;
        std::vector<uint8_t> image;
    };

    // Gives up at the first fault. The image is rebuilt by appending the words of the data
    // messages in the order they came, with their XOR gathered on the way for comparison with the
    // end message. The CRC inside the image is not looked at here.
    std::optional<ParsedDump> parseDump (const Messages& messages)
    {
        if ((int) messages.size() != dumpMessages)
            return std::nullopt;

        ParsedDump dump;
        uint32_t xorOfWords = 0;

        if (! SysExCodec::parseFunction77 (messages.front(), dump.header))
            return std::nullopt;

        // Runs over the messages between header and end, which are indices 1 to 8 of the ten.
        for (size_t i = 1; i + 1 < messages.size(); ++i)
        {
            WordBlock block;

            // Each data message carries the full payload, whatever its count.
            if (! SysExCodec::parseFunction78 (messages[i], block) || messages[i].getRawDataSize() != fullDataMessageBytes)
                return std::nullopt;

            const auto* bytes = static_cast<const uint8_t*> (block.words.getData());
            dump.image.insert (dump.image.end(), bytes, bytes + block.words.getSize());

            // Words lie low byte first, so the bytes 0x55, 0xAA make 0xAA55. Only the first count
            // words of the block enter the XOR.
            for (uint32_t w = 0; w < block.count; ++w)
                xorOfWords ^= (uint32_t) (bytes[2 * w] | (bytes[2 * w + 1] << 8));
        }

        uint32_t checksum = 0;

        // The header counts words and the image is held in bytes, hence the factor of two. Missing
        // or surplus data is caught here even when the XOR happens to agree.
        if (! SysExCodec::parseFunction79 (messages.back(), checksum) || checksum != xorOfWords || dump.image.size() != (size_t) dump.header.wordCount * 2)
            return std::nullopt;

        return dump;
    }

    /** The image's name as its bytes 8-39 hold it, up to the first NUL. */
    juce::String nameInImage (const std::vector<uint8_t>& image)
    {
        juce::String name;

        // The limit of 32 bytes ends a name that fills its field without a NUL. The image must
        // reach at least byte 39, as its size is not tested here.
        for (size_t i = SimulatedPresetDumps::nameOffset; i < (size_t) SimulatedPresetDumps::nameOffset + 32 && image[i] != 0; ++i)
            name += (juce::juce_wchar) image[i];

        return name;
    }

    /** The dump with one word of its first data message changed and the frame's checksum made good again. */
    Messages withOneWordChanged (Messages messages)
    {
        auto bytes = std::vector<uint8_t> (messages[1].getRawData(), messages[1].getRawData() + messages[1].getRawDataSize());
        // The first byte of word 40: eight bytes precede the words and each word takes three, so
        // the index is 8 + 120 = 128.
        const size_t wordAt = 8 + 3 * 40;
        // Flipping the lowest bit changes the word yet keeps the byte below 0x80, as SysEx data
        // bytes must be.
        bytes[wordAt] ^= 0x01;
        // The frame checksum is the last byte but one and covers all bytes before it. Left stale,
        // it would make the frame itself faulty, and the check on the words would not be what is
        // tested.
        bytes[bytes.size() - 2] = SysExCodec::checksum (bytes.data(), (int) bytes.size() - 2);
        // (The framework's move assignment of a long message leaks what the target held.)
        SysExCodec::assignMessage (messages[1], juce::MidiMessage (bytes.data(), (int) bytes.size()));
        return messages;
    }

    /** The real engine and the Ostra's device manager talking to the simulated unit, ticked as the main window's timer does. */
    class PresetDumpTest : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            // The current model is shared beyond this fixture, so its value is kept here and put
            // back as the last step of TearDown. The Ostra's model is set before the base SetUp so
            // that it already applies there.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp only returns from that function. Without this test
            // the manager would be built although the engine may not be there.
            if (HasFatalFailure())
                return;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        void TearDown() override
        {
            // The manager was given a bare pointer to the engine, so it has to go before the base
            // fixture is torn down. The reset does nothing when SetUp stopped early.
            manager.reset();
            SimulatedUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        // Each pass does the work of one timer tick. Events are delivered after the replies and
        // again after the operation's step, so what either leaves pending is handled in the same
        // pass. The result is false when the operation is still active at the timeout.
        bool runUntilEnded (PresetStateMachine& operation)
        {
            return runMessageLoopUntil ([&]
                                        {
                                            manager->processReplies();
                                            manager->deliverPendingEvent();
                                            manager->runHeadOperation();
                                            manager->deliverPendingEvent();
                                            return operation.active == 0; },
                                        operationTimeoutMs);
        }

        /** "Get Preset Data" for a location; the messages it left in the device manager. */
        Messages getPresetData (int bank, int slot)
        {
            auto& operation = manager->getOperation (OperationId::getPresetData);
            EXPECT_TRUE (manager->queueOperation (&operation));
            // The location is filled in after queueing but before the first tick; runHeadOperation
            // is called only from runUntilEnded.
            operation.dumpBank = (uint16_t) bank;
            operation.dumpSlot = (uint16_t) slot;
            EXPECT_TRUE (runUntilEnded (operation));
            EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
            // The messages are copies, so a later request that refills the manager's buffer leaves
            // them as they are.
            return messagesOf (manager->getPresetDumpData());
        }

        /** "Paste Preset" of the messages to a location; the operation once it has ended. */
        PresetStateMachine& pastePreset (int bank, int slot, const Messages& messages)
        {
            // The stream is handed over by address and stays alive until the operation has ended.
            const auto data = streamOf (messages);
            EXPECT_TRUE (manager->requestPastePreset (bank, slot, &data));
            // This is the manager's own operation object, not a copy, so its status should be read
            // before another paste is started.
            auto& operation = manager->getOperation (OperationId::pastePreset);
            EXPECT_TRUE (runUntilEnded (operation));
            return operation;
        }

        /** Paste Preset to bank 2, slot 44 of preset 5's dump with one word changed; the operation once it has ended. */
        PresetStateMachine& pasteDumpWithAWrongWord()
        {
            const auto corrupt = withOneWordChanged (getPresetData (0, 5));
            // The frames are well formed, but the changed word no longer fits the XOR in the end
            // message.
            EXPECT_FALSE (parseDump (corrupt).has_value());
            // Forgets the download, so that later counts cover the paste alone.
            unit->clearLog();
            return pastePreset (2, 44, corrupt);
        }

        SimulatedUnitState& state() { return unit->getState(); }

        uint8_t savedModel = 0;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        // Must stay below dialogs: members are destroyed in reverse order, so the replacement ends
        // before the service it refers to.
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
    };
} // namespace

TEST_F (PresetDumpTest, getPresetDataBringsTheStoredPresetOrTheEditBufferAsTenMessagesOfAValidImage)
{
    // Preset 5 is current and edited: its stored copy and the edit buffer differ.
    state().setCurrentPreset (5);
    state().setGridCell (13 * SimulatedUnitState::gridRows, { 106, 0 });
    state().setSceneName (2, "Edited");
    // If the two copies were equal, the test could not tell which of them the unit had sent.
    ASSERT_FALSE (state().getCurrentContents() == state().getPreset (5));

    struct Case
    {
        int bank, slot;
        Preset expected;
    };

    // Bank 3, slot 127 is preset 3 * 128 + 127 = 511, and bank 127, slot 127 is the edit buffer.
    // The expected presets are copied before the first request goes out.
    const Case cases[] = { { 0, 5, state().getPreset (5) },
                           { 3, 127, state().getPreset (511) },
                           { 127, 127, state().getCurrentContents() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bank " << c.bank << " slot " << c.slot);

        const auto dump = parseDump (getPresetData (c.bank, c.slot));
        ASSERT_TRUE (dump.has_value());
        EXPECT_EQ (dump->header.bank, c.bank);
        EXPECT_EQ (dump->header.slot, c.slot);
        ASSERT_EQ (dump->header.wordCount, SimulatedPresetDumps::imageWords);

        // The image's marker, 0xAA55 with its low byte first.
        EXPECT_EQ (dump->image[2], 0x55);
        EXPECT_EQ (dump->image[3], 0xAA);
        EXPECT_EQ (nameInImage (dump->image), c.expected.name);

        // Decodes the image with the simulator's own reader, so the whole preset is compared and
        // not just its name.
        const auto preset = SimulatedPresetDumps::readImage (dump->image.data(), dump->image.size());
        ASSERT_TRUE (preset.has_value());
        EXPECT_TRUE (*preset == c.expected);
    }

    // Fetching dumps must leave the unsaved changes in the edit buffer as they were.
    EXPECT_TRUE (state().isEdited());
}

TEST_F (PresetDumpTest, pastePresetStoresTheDumpAtTheChosenLocationAndChangesNothingElse)
{
    // Fetched once, ahead of the loop; each case then resets the unit and pastes this same dump.
    const auto dumpOfFive = getPresetData (0, 5);
    ASSERT_TRUE (parseDump (dumpOfFive).has_value());

    struct Case
    {
        int bank, slot;
        std::function<void (SimulatedUnitState&)> expectedChange;
    };

    // Bank 2, slot 44 is preset 2 * 128 + 44 = 300. Each function applies to a fresh state the
    // single change its paste should cause.
    const Case cases[] = {
        { 2, 44, [] (SimulatedUnitState& s)
          { s.setPreset (300, s.getPreset (5)); } },
        { 127, 127, [] (SimulatedUnitState& s)
          { s.setCurrentContents (s.getPreset (5)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bank " << c.bank << " slot " << c.slot);
        state().reset (seed);
        unit->clearLog();
        // With a target already equal to preset 5, a paste that did nothing would pass unnoticed.
        ASSERT_FALSE (state().getPreset (300) == state().getPreset (5));
        ASSERT_FALSE (state().getCurrentContents() == state().getPreset (5));

        const auto& operation = pastePreset (c.bank, c.slot, dumpOfFive);

        EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
        // Only the data messages are counted; the header and the end of the ten-message dump have
        // functions of their own.
        EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetData), 8);
        EXPECT_EQ (engine->getMultiMessageSender().getState(), (uint32_t) SysExMultiMsgTimer::done);

        SimulatedUnitState expected (seed);
        c.expectedChange (expected);
        EXPECT_TRUE (state().hasSameContentsAs (expected));
        EXPECT_TRUE (dialogs.messageBoxes.empty());
    }

    // These two lines see the last case: the dump went into the edit buffer, which counts as
    // edited while the current preset number stays 0.
    EXPECT_TRUE (state().isEdited());
    EXPECT_EQ (state().getCurrentPreset(), 0);
}

TEST_F (PresetDumpTest, aDumpPastedIntoAnotherSlotIsByteForByteTheSameImage)
{
    // An edited preset with values and scene states of its own, stored, then copied by the editor.
    state().setCurrentPreset (5);
    const auto grid = state().getCurrentGrid();
    // Takes the first occupied cell. The result is dereferenced at once, so preset 5 of the seeded
    // state must hold at least one block.
    const auto blockId = std::find_if (grid.begin(), grid.end(), [] (const auto& cell) { return cell.blockId != 0; })->blockId;
    state().setBlockStateInScene (blockId, 3, { true, 2 });
    state().setParameter (blockId, 1, 2, SimulatedParameters::quantise (blockId, 2, 4.0f));
    // A dump of bank 0, slot 5 reads the stored copy, so the edits have to be saved to appear in
    // it.
    state().savePreset (5);

    const auto source = parseDump (getPresetData (0, 5));
    ASSERT_TRUE (source.has_value());
    EXPECT_EQ (pastePreset (2, 44, getPresetData (0, 5)).status, (uint32_t) KelStateMachine::done);

    const auto copy = parseDump (getPresetData (2, 44));
    ASSERT_TRUE (copy.has_value());
    // Compares the raw bytes, which is stricter than comparing the decoded presets below.
    EXPECT_EQ (copy->image, source->image);
    EXPECT_TRUE (state().getPreset (300) == state().getPreset (5));
}

TEST_F (PresetDumpTest, aCompressedUploadStoresTheSamePresetAsAPlainOne)
{
    // Comes from a state with another seed, so that it is not drawn from this unit's own presets.
    const auto preset = SimulatedUnitState (seed + 1).getPreset (40);
    const auto compressed = SimulatedPresetDumps::writeImage (preset, 326, true);
    const auto plain = SimulatedPresetDumps::writeImage (preset, 326, false);
    // Both uploads would test the same path if the two encodings were identical.
    ASSERT_NE (compressed, plain);

    EXPECT_EQ (pastePreset (2, 45, SimulatedPresetDumps::makeDump (compressed, 2, 45)).status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (pastePreset (2, 46, SimulatedPresetDumps::makeDump (plain, 2, 46)).status, (uint32_t) KelStateMachine::done);

    // Bank 2, slot 45 is preset 2 * 128 + 45 = 301, and slot 46 is 302.
    EXPECT_TRUE (state().getPreset (301) == preset);
    EXPECT_TRUE (state().getPreset (302) == preset);

    const auto first = parseDump (getPresetData (2, 45));
    const auto second = parseDump (getPresetData (2, 46));
    ASSERT_TRUE (first.has_value() && second.has_value());
    EXPECT_EQ (first->image, second->image);
    // The slot uploaded in plain form also reads back compressed: a stored preset keeps no trace
    // of the form it arrived in.
    EXPECT_EQ (first->image, compressed);
}

TEST_F (PresetDumpTest, aPastedDumpWithAWrongWordIsRefusedStoresNothingAndTheOperationFailsWithABox)
{
    const auto& operation = pasteDumpWithAWrongWord();

    // Every message reached the unit, which refused the end: the sender stops with the unit's code.
    EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetEnd), 1);
    auto& sender = engine->getMultiMessageSender();
    EXPECT_EQ (sender.getState(), (uint32_t) SysExMultiMsgTimer::deviceError);
    EXPECT_EQ (sender.getErrorCode(), (uint32_t) SimulatedPresetDumps::badImageChecksum);
    EXPECT_TRUE (state().hasSameContentsAs (SimulatedUnitState (seed)));

    // The refusal is not reported as success.
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // The box names the location by its preset number, 2 * 128 + 44 = 300, and passes on the
    // unit's error code.
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Import Preset Error: The preset was not written.\n\nPreset 300: as it was, because the unit refused it (error 19).");
}

TEST_F (PresetDumpTest, aDumpThatDoesNotAssembleIsAskedForAgainAndNeverLeavesThePreviousDumpInItsPlace)
{
    const auto dumpOfFive = getPresetData (0, 5);
    ASSERT_FALSE (dumpOfFive.empty());

    // The second message of the next dump (a data message) comes with half its payload and a
    // good checksum: the reply is whole in count but does not assemble.
    ASSERT_TRUE (unit->applyFaultCommand ("target fn=3 skip=1").startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("garble 1").startsWith ("ok"));
    // Drops the first download from the log, so only requests for preset 6 are counted below.
    unit->clearLog();

    const auto dump = parseDump (getPresetData (0, 6));
    ASSERT_TRUE (dump.has_value());
    // Slot and name both have to be those of preset 6, because the manager still held the messages
    // of preset 5 when the garbled reply came.
    EXPECT_EQ (dump->header.slot, 6);
    EXPECT_EQ (nameInImage (dump->image), state().getPreset (6).name);
    // One request got the garbled reply and the second is the repeat, which the single garble
    // leaves alone.
    EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetDumpRequest), 2);
}

TEST_F (PresetDumpTest, aLateDumpOfThePresetAskedForBeforeIsNotTakenForTheOneAskedForNow)
{
    // A request for preset 4 gives up after 200 ms; its dump comes a second after it was asked for,
    // while the request for preset 7 waits for a unit that now answers after two seconds.
    ASSERT_TRUE (unit->applyFaultCommand ("target fn=3").startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("late 10 1000").startsWith ("ok"));

    // The 200 ms limit is well short of the 1000 ms by which the dump is held back. The
    // transaction is queued by address, so the wait below must see it finished before it leaves
    // scope.
    SysExTransaction earlier (200);
    SysExCodec::buildFunction03 (earlier, 0, 4, 0);
    engine->queueTransaction (&earlier);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return earlier.getStatus() != SysExTransaction::pending; }, 30000));
    EXPECT_EQ (earlier.getStatus(), (uint32_t) SysExTransaction::timedOut);

    // Puts the stale dump first: it arrives about 800 ms into the wait for preset 7, whose own
    // dump needs at least 2000 ms.
    unit->setAnswerDelay (2000);

    const auto dump = parseDump (getPresetData (0, 7));
    ASSERT_TRUE (dump.has_value());
    EXPECT_EQ (dump->header.slot, 7);
    EXPECT_EQ (nameInImage (dump->image), state().getPreset (7).name);
}

//==============================================================================
TEST (SimulatedPresetUpload, storesAnUploadOnlyWhenItsMessagesComeInOrderAndItsImageChecksOut)
{
    // The same seed builds the source, the unit under test and the expected state, so they start
    // out alike.
    constexpr int64_t seed = 3;
    constexpr int destination = 300; // bank 2, slot 44

    const auto source = SimulatedUnitState (seed).getPreset (5);
    const auto image = SimulatedPresetDumps::writeImage (source, 326);
    const auto upload = SimulatedPresetDumps::makeDump (image, 2, 44);
    const auto& header = upload.front();
    const auto& end = upload.back();
    // The eight data messages without header and end, so that the cases can leave out, repeat or
    // reorder them.
    const Messages data (upload.begin() + 1, upload.end() - 1);

    auto join = [] (std::initializer_list<Messages> parts)
    {
        Messages joined;

        for (const auto& part : parts)
            joined.insert (joined.end(), part.begin(), part.end());

        return joined;
    };

    // The dump is framed anew from the altered bytes, so its messages agree with each other and
    // the fault lies in the image alone.
    auto withImage = [] (std::vector<uint8_t> bytes, const std::function<void (std::vector<uint8_t>&)>& change)
    {
        change (bytes);
        return SimulatedPresetDumps::makeDump (bytes, 2, 44);
    };

    // Flips one bit of the XOR carried by the end message. The frame is rebuilt with a good
    // checksum, so only the comparison of the words can fail.
    auto withEndChanged = [&]
    {
        uint8_t payload[3] = { (uint8_t) (end.getRawData()[6] ^ 1), end.getRawData()[7], end.getRawData()[8] };
        juce::MidiMessage changed;
        SysExCodec::buildFrame (changed, SysExCodec::functionPresetEnd, payload, 3, SysExCodec::modelOstra);
        return join ({ { header }, data, { changed } });
    };

    auto okTimes = [] (size_t count)
    { return std::vector<int> (count, 0); };

    auto then = [] (std::vector<int> results, const std::vector<int>& more)
    {
        results.insert (results.end(), more.begin(), more.end());
        return results;
    };

    // The results hold one acknowledgement code per message sent, 0 meaning accepted. A negative
    // refuseAfter leaves the unit's forced refusal off.
    struct Case
    {
        const char* name;
        Messages messages;
        std::vector<int> results;
        bool stored;
        int refuseAfter = -1;
    };

    // Once an upload has failed, what follows is answered with 16 until a new header. One data
    // message too many gives nine zeros, then 21 for the surplus and 16 for the end. The 4096-byte
    // image is 2048 words, so its refused header (18) is followed by two data messages and an end,
    // three times 16. A second header drops what came before: 1 + 2 + 10 messages, 13 zeros.
    const Case cases[] = {
        { "a whole upload", upload, okTimes (10), true },
        { "a second header starts again", join ({ { header }, { data[0], data[1] }, upload }), okTimes (13), true },
        { "data and end without a header", join ({ data, { end } }), std::vector<int> (9, 16), false },
        { "the end before all the words", join ({ { header }, Messages (data.begin(), data.end() - 1), { end } }), then (okTimes (8), { 10 }), false },
        { "more words than announced", join ({ { header }, data, { data[0], end } }), then (okTimes (9), { 21, 16 }), false },
        { "a wrong word", withOneWordChanged (upload), then (okTimes (9), { 19 }), false },
        { "an end whose XOR does not match", withEndChanged(), then (okTimes (9), { 19 }), false },
        { "a bank the unit does not have", SimulatedPresetDumps::makeDump (image, 4, 0), then ({ 24 }, std::vector<int> (9, 16)), false },
        { "a header announcing another size", SimulatedPresetDumps::makeDump (std::vector<uint8_t> (image.begin(), image.begin() + 4096), 2, 44), then ({ 18 }, { 16, 16, 16 }), false },
        { "an image whose CRC does not match", withImage (image, [] (auto& b)
                                                          { b[200] ^= 1; }),
          then (okTimes (9), { 19 }), false },
        { "an image without the marker", withImage (image, [] (auto& b)
                                                    { b[2] = 0; }),
          then (okTimes (9), { 14 }), false },
        { "a compressed body cut short", withImage (image, [] (auto& b)
                                          {
                                              // Shortens the stated length of the compressed body
                                              // to 8, low byte first.
                                              b[SimulatedPresetDumps::compressedLengthOffset] = 8;
                                              b[SimulatedPresetDumps::compressedLengthOffset + 1] = 0;
                                              // The CRC is made to fit the altered image;
                                              // otherwise the answer would be 19 for the checksum
                                              // instead of 14 for the body. The old CRC in bytes 4
                                              // and 5 need not be cleared, as imageCrc counts them
                                              // as zero.
                                              const auto crc = SimulatedPresetDumps::imageCrc (b.data(), b.size());
                                              b[4] = (uint8_t) (crc & 0xFF);
                                              b[5] = (uint8_t) (crc >> 8); }),
          then (okTimes (9), { 14 }), false },
        { "a message the unit refuses", upload, then (okTimes (3), { 9, 16, 16, 16, 16, 16, 16 }), false, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedUnitState state (seed);
        SimulatedUnit unit (state);

        if (c.refuseAfter >= 0)
            unit.refuseUploadMessage (c.refuseAfter, 9);

        std::vector<int> results;

        for (const auto& message : c.messages)
        {
            // Each message must draw exactly one acknowledgement, and it repeats the function
            // byte, which sits at index 5 of the frame.
            const auto replies = unit.respond (message);
            AckRecord ack;
            ASSERT_EQ (replies.size(), 1u);
            ASSERT_TRUE (SysExCodec::parseAck (replies[0], ack));
            EXPECT_EQ (ack.function, message.getRawData()[5]);
            results.push_back (ack.result);
        }

        EXPECT_EQ (results, c.results);
        EXPECT_EQ (state.getPreset (destination) == source, c.stored);

        // Comparing the whole state shows that a refused upload touched no other preset either.
        SimulatedUnitState expected (seed);

        if (c.stored)
            expected.setPreset (destination, source);

        EXPECT_TRUE (state.hasSameContentsAs (expected));
    }
}

TEST (SimulatedPresetUpload, answersADumpRequestOnlyForTheEditBufferOrAStoredPreset)
{
    SimulatedUnitState state (3);
    SimulatedUnit unit (state);

    // Sends a dump request with the given payload and returns how many messages came back: ten for
    // a dump, none when the request is ignored.
    auto request = [&] (std::vector<uint8_t> payload)
    {
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, SysExCodec::functionPresetDumpRequest, payload.data(), (int) payload.size(), SysExCodec::modelOstra);
        return unit.respond (message).size();
    };

    // Banks 0 to 3 hold the stored presets and bank 127 is the edit buffer, here reached with slot
    // 0. Banks 4 and 126 lie between them, and the last payload is a byte short.
    EXPECT_EQ (request ({ 0, 0, 0 }), 10u);
    EXPECT_EQ (request ({ 3, 127, 1 }), 10u);
    EXPECT_EQ (request ({ 127, 0, 0 }), 10u);
    EXPECT_EQ (request ({ 4, 0, 0 }), 0u);
    EXPECT_EQ (request ({ 126, 5, 0 }), 0u);
    EXPECT_EQ (request ({ 0, 5 }), 0u);
}

TEST (SimulatedPresetUpload, theImageCrcIsCrc16Of1021SeededWithTheMarkerCountingItsOwnBytesAsZero)
{
    // Worked out apart from the code, bit by bit: "1234", two zero bytes, "789" from 0xAA55.
    const uint8_t bytes[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    // Bytes 4 and 5, here '5' and '6', are where an image keeps its CRC. Counting them as zero
    // lets the result be written there without changing it.
    EXPECT_EQ (SimulatedPresetDumps::imageCrc (bytes, sizeof (bytes)), 0x6106);
}
