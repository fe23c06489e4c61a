/*
 * Starts the simulator as a child process, hands it malformed state files, uploads and names, and
 * checks that it refuses them and keeps what it held before. Two channels reach the child: text
 * lines through command(), and SysEx through a MidiProcessing engine by way of sendAcknowledged()
 * and ask(). The state file test derives its bad inputs from one good file, for which
 * makeStateFile() gives the bytes and the place to cut them. The other tests share a fixture that
 * brings up the process, the control socket, the ports and a first reply, in that order. The last
 * test checks resets to the default value instead of refusals.
 */
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "core/UserFolders.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedStateFile.h"
#include "support/MessageLoop.h"
#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

// ostra-sim as its own process meets what another program or a damaged file hands it: a state
// file it would never have written, uploads that break the protocol's rules, names holding
// control codes. It takes only what it would take from its own front panel and uploads.

namespace
{
    constexpr const char* controlName = "hostile-input";
    constexpr int deadlineMs = 60000;

    /** ostra-sim started with the arguments, publishing where this process looks for it. */
    bool startSimulator (SimulatorProcess& child, const juce::StringArray& extraArguments)
    {
        // An empty override or a failed setenv gives up before a process is started. The child
        // inherits this process's environment as it starts, so the variable has to be set before
        // start().
        const auto root = UserFolders::getRootOverride();

        if (root == juce::File() || ::setenv ("OSTRA_USER_ROOT", root.getFullPathName().toRawUTF8(), 1) != 0)
            return false;

        juce::StringArray arguments { SimulatorProcess::find().getFullPathName(), "--control", controlName };
        arguments.addArray (extraArguments);
        return child.process.start (arguments);
    }

    // Sends one line under the shared control name and gives the answer, or none if there was
    // none. Callers that use value_or pick a text that fails their check, so a missing answer
    // cannot pass for the expected one.
    std::optional<juce::String> command (const juce::String& line)
    {
        return SimulatedControlSocket::sendCommand (controlName, line, 10000);
    }

    /** Whether the simulator answers on its control socket: it has read its state and runs. */
    bool isRunning()
    {
        return command ("status").has_value();
    }

    /** A 2048-word ZenRes image whose name field holds these bytes. */
    std::vector<uint32_t> zenResImage (const std::string& nameBytes)
    {
        auto words = SimulatedCabinets::makeSeededImage (7, 2, 6, {});
        uint8_t header[32];
        std::memcpy (header, words.data(), sizeof (header));
        // The name field is bytes 0 to 30, blanked first so that a short name ends in spaces; a
        // longer one is cut to 31 bytes. Byte 31 stays as makeSeededImage left it, because on a
        // little-endian machine it is the top byte of words[7], where retyped() puts the image
        // type.
        std::fill (header, header + 31, (uint8_t) ' ');
        std::memcpy (header, nameBytes.data(), std::min<size_t> (nameBytes.size(), 31));
        std::memcpy (words.data(), header, sizeof (header));
        return words;
    }

    /** One cabinet record of the state file: number, name length and bytes, status code, words. */
    struct CabinetRecord
    {
        // Bank times 1024 plus the position counted from 0. Bank 2, position 6 gives 2054, which
        // the control socket calls "cab 2 7" because it counts positions from 1.
        int number;
        std::string name;
        uint32_t code;
        std::vector<uint32_t> words;
    };

    // Writes the closing bytes of a state file that holds this one cabinet, with a 1 ahead of the
    // cabinet's number. Nothing is checked, so a record's name, code and words may contradict each
    // other. With the name "Kept" and 2048 words it comes to five 4-byte integers, 4 name bytes
    // and 8192 bytes of words, 8216 in all.
    juce::MemoryBlock recordBytes (const CabinetRecord& record)
    {
        juce::MemoryOutputStream out;
        out.writeInt (1);
        out.writeInt (record.number);
        out.writeInt ((int) record.name.size());
        out.write (record.name.data(), record.name.size());
        out.writeInt ((int) record.code);
        out.writeInt ((int) record.words.size());

        for (const auto word : record.words)
            out.writeInt ((int) word);

        return out.getMemoryBlock();
    }

    /** A state file of a unit named "Stage" whose user slot 2/6 holds "Kept", and the offset of its cabinets. */
    std::pair<juce::MemoryBlock, size_t> makeStateFile (const juce::File& scratch)
    {
        SimulatedUnitState state (1);
        state.setUnitName ("Stage");
        const auto kept = zenResImage ("Kept");
        // The checks in this function are EXPECT_ ones, because gtest's ASSERT_ macros return
        // without a value and do not compile in a function that returns one.
        EXPECT_EQ (SimulatedCabinets::writeCabinet (state, 2, 6, kept), SimulatedCabinets::accepted);
        EXPECT_TRUE (SimulatedStateFile::save (state, scratch).wasOk());

        juce::MemoryBlock bytes;
        EXPECT_TRUE (scratch.loadFileAsData (bytes));
        // The record is built a second time here and compared with the last bytes the simulator's
        // own save wrote. The match shows that recordBytes() follows the real layout, so a record
        // altered by a test is wrong only in what the test altered.
        const auto cabinets = recordBytes ({ 2 * 1024 + 6, "Kept", SimulatedCabinets::codeZenRes, kept });
        EXPECT_GE (bytes.getSize(), cabinets.getSize());
        const auto offset = bytes.getSize() - cabinets.getSize();
        EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + offset, cabinets.getData(), cabinets.getSize()), 0);
        return { bytes, offset };
    }

    // Sets the length first, filling any added words with one constant, then replaces the top byte
    // of words[7] and keeps the lower three: type 0xB0 turns 0x41202020 into 0xB0202020. The size
    // must be at least 8, or words[7] does not exist.
    std::vector<uint32_t> retyped (std::vector<uint32_t> words, uint8_t type, size_t size)
    {
        words.resize (size, 0x3E000000u);
        words[7] = (words[7] & 0x00FFFFFFu) | (uint32_t) type << 24;
        return words;
    }

    /** Sends one message to the unit through the engine; the result of its acknowledgement, or -1 for none. */
    int sendAcknowledged (MidiProcessing& engine, const juce::MidiMessage& message)
    {
        SysExTransaction transaction (10000);
        SysExCodec::assignMessage (transaction.request, message);
        // The engine is given a pointer to this local object, so the function waits here, running
        // the message loop, for the status to leave pending before it reads the response.
        engine.queueTransaction (&transaction);
        runMessageLoopUntil ([&] { return transaction.getStatus() != SysExTransaction::pending; }, deadlineMs);

        juce::MidiMessage ack;

        // Byte 5 holds the function and byte 7 the result, so the length is checked before either
        // is read. A result is a byte and cannot be negative, which keeps -1 distinct from any
        // acknowledgement.
        if (transaction.getStatus() != SysExTransaction::complete || ! transaction.getResponse (ack, 0) || ack.getRawDataSize() < 9
            || ack.getRawData()[5] != SysExCodec::functionAck)
            return -1;

        return ack.getRawData()[7];
    }

    /** Sends one parameter request; its reply, or none. */
    std::optional<ParamMessageHalf> ask (MidiProcessing& engine, uint32_t requestId, uint32_t a, uint32_t b, uint32_t value = 0,
                                         const std::vector<uint8_t>& payload = {})
    {
        ParamCodec codec (SimulatedUnitState::modelByte);
        auto& request = codec.record.request;
        request.requestId = requestId;
        request.a = a;
        request.b = b;
        request.value = value;
        // std::copy does not know the size of the destination, so the payload must fit
        // request.payload. The length comes from the same vector and is 0 when the caller passes
        // none.
        std::copy (payload.begin(), payload.end(), request.payload);
        request.length = (uint32_t) payload.size();

        SysExTransaction transaction (10000);
        codec.build (transaction.request, request);
        engine.queueTransaction (&transaction);
        runMessageLoopUntil ([&] { return transaction.getStatus() != SysExTransaction::pending; }, deadlineMs);

        juce::MidiMessage reply;
        ParamMessageHalf half;

        if (transaction.getStatus() != SysExTransaction::complete || ! transaction.getResponse (reply, 0) || ! ParamCodec::parse (reply, half))
            return std::nullopt;

        return half;
    }

    /** ostra-sim running on its own, with the real engine on its ports. */
    class HostileInputUnit : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A skip in SetUp keeps gtest from running the test body, so a build without the
            // simulator reports skipped tests instead of failed ones.
            if (! SimulatorProcess::find().existsAsFile())
                GTEST_SKIP() << "no ostra-sim at " << SimulatorProcess::find().getFullPathName();

            MidiPortLayer::setSystemPortsEnabled (false);
            ASSERT_TRUE (startSimulator (child, {}));
            ASSERT_TRUE (runMessageLoopUntil (isRunning, deadlineMs));
            // The device lists are refreshed on each try, so ports that appear only after the
            // control socket answers are still found.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              {
                                                  engine.refreshDeviceLists();
                                                  return engine.openPorts ("Ostra", "Ostra", true);
                                              },
                                              deadlineMs));
            // The pair carries messages once a request is answered.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ask (engine, 27, 1, 83).has_value(); }, deadlineMs));
        }

        // gtest calls this even when SetUp skipped or failed, so it can run before any port was
        // opened.
        void TearDown() override { engine.closePorts(); }

        // Members are destroyed in reverse order, so the engine goes before the process whose
        // ports it uses.
        SimulatorProcess child;
        MidiProcessing engine;
    };
} // namespace

// Each case puts another cabinet record at the end of a good file and starts a new simulator on
// it, which must end with its damage message. The unaltered file comes last: a simulator that
// refused everything would fail there.
TEST (SimulatorStateFile, takesOnlyCabinetsAndNamesTheUnitWouldHaveTaken)
{
    if (! SimulatorProcess::find().existsAsFile())
        GTEST_SKIP() << "no ostra-sim at " << SimulatorProcess::find().getFullPathName();

    MidiPortLayer::setSystemPortsEnabled (false);
    const auto folder = UserFolders::getRootOverride().getChildFile ("hostile-states");
    ASSERT_TRUE (folder.createDirectory());
    const auto [good, cabinetsAt] = makeStateFile (folder.getChildFile ("good.ostrasim"));
    const auto kept = zenResImage ("Kept");
    const auto user = 2 * 1024 + 6;

    struct Case
    {
        const char* what;
        CabinetRecord record;
    };

    // Position 5 alone is bank 0, and 3 * 1024 + 5 = 3077 is bank 3. The literal "A\x01" "B" is
    // split because a hex escape takes every hex digit after it: unsplit, \x01B would be the
    // single byte 0x1B and the B would be lost.
    const Case cases[] = {
        { "a name that is not UTF-8", { user, "AB\xc3(\xa0\xa1\xf0", SimulatedCabinets::codeZenRes, zenResImage ("AB") } },
        { "a name with control codes", { user, "A\x01" "B", SimulatedCabinets::codeZenRes, zenResImage ("A\x01" "B") } },
        { "a name that is not its image's", { user, "Other", SimulatedCabinets::codeZenRes, kept } },
        { "factory bank 0", { 5, "Kept", SimulatedCabinets::codeZenRes, kept } },
        { "legacy bank 3", { 3 * 1024 + 5, "Kept", SimulatedCabinets::codeLegacy, kept } },
        { "status 0x40 on a ZenRes image", { user, "Kept", SimulatedCabinets::codeDeepRes, kept } },
        { "status 0x7FFFFFFF", { user, "Kept", 0x7FFFFFFFu, kept } },
        { "type 0xB0 on 2048 words", { user, "Kept", SimulatedCabinets::codeDeepRes, retyped (kept, SimulatedCabinets::typeDeepRes, 2048) } },
        { "type 0x00 on 2048 words", { user, "Kept", 0, retyped (kept, 0x00, 2048) } },
        { "65536 words typed 0xA0", { user, "Kept", SimulatedCabinets::codeZenRes, retyped (kept, SimulatedCabinets::typeZenRes, 65536) } },
        { "an emptied slot with a name", { user, "Ghost", 0, {} } },
    };

    const auto runWith = [&folder] (const juce::String& what, const juce::MemoryBlock& bytes)
    {
        SCOPED_TRACE (what);
        const auto file = folder.getChildFile ("unit.ostrasim");
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        SimulatorProcess child;
        EXPECT_TRUE (startSimulator (child, { "--state", file.getFullPathName() }));

        // Refused, it ends at once; taken, it comes up and answers.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! child.process.isRunning() || isRunning(); }, deadlineMs));
        // A timeout of 0 only asks whether the process has ended. The output is read just in that
        // case, because readAllProcessOutput() blocks for as long as the process runs.
        const auto refused = child.process.waitForProcessToFinish (0);
        const auto output = refused ? child.process.readAllProcessOutput() : juce::String();
        EXPECT_TRUE (refused) << "the unit came up with the file";
        // A crash would end the process as well, so the end alone does not prove a refusal. The
        // damage message must be there, and no sanitizer report may be.
        EXPECT_TRUE (output.contains ("ostra-sim: The state file is damaged or not one of ours")) << output;
        EXPECT_FALSE (output.contains ("Sanitizer") || output.contains ("runtime error")) << output;
    };

    for (const auto& c : cases)
    {
        auto bytes = good;
        // Cutting at cabinetsAt keeps everything ahead of the cabinets as the simulator wrote it,
        // and the altered record takes the place of the old tail.
        bytes.setSize (cabinetsAt);
        bytes.append (recordBytes (c.record).getData(), recordBytes (c.record).getSize());
        runWith (c.what, bytes);
    }

    // The unit's name takes the same rule.
    auto badName = good;
    // The fields add up to offset 32, and the comparison below confirms that the name starts
    // there. Changing one byte in place keeps the stored length of 5 right, so the control code is
    // the only thing wrong with the file.
    auto* name = static_cast<char*> (badName.getData()) + 8 + 4 + 8 + 4 + 4 + 4; // magic, version, seed, firmware, name length
    ASSERT_EQ (std::memcmp (name, "Stage", 5), 0);
    name[2] = '\x1b';
    runWith ("a unit name with a control code", badName);

    // The file as the unit wrote it is taken, its cabinet with it.
    const auto file = folder.getChildFile ("unit.ostrasim");
    ASSERT_TRUE (file.replaceWithData (good.getData(), good.getSize()));
    SimulatorProcess child;
    ASSERT_TRUE (startSimulator (child, { "--state", file.getFullPathName() }));
    ASSERT_TRUE (runMessageLoopUntil (isRunning, deadlineMs));
    EXPECT_EQ (command ("cab 2 7").value_or (juce::String()), "ok cab 2 7 = Kept words 2048");
}

// Opens an upload with one family's header, continues with the other's data and closes with the
// first one's end. The slot must read the same afterwards, so its content is taken first and must
// not already mention the name being uploaded.
TEST_F (HostileInputUnit, aCabinetUploadMixingTheTwoFamiliesIsRefusedAndStoresNothing)
{
    const auto before = command ("cab 2 7");
    ASSERT_TRUE (before.has_value());
    ASSERT_FALSE (before->contains ("Mixed"));

    const auto image = zenResImage ("Mixed");
    // Both calls address the same slot: this one takes a single number, 2048 + 6 = 2 * 1024 + 6,
    // the other takes bank 2 and position 6 separately.
    const auto standard = SimulatedCabinets::makeStandardMessages (image, 2048 + 6);
    const auto fullLength = SimulatedCabinets::makeFullLengthMessages (image, 2, 6);

    // A 0x7A header, the 0x5B data of the other family, a 0x7C end.
    std::vector<juce::MidiMessage> mixed { standard.front() };
    // The other family's own header and end are left out, so only its data messages land between
    // the two standard ones.
    mixed.insert (mixed.end(), fullLength.begin() + 1, fullLength.end() - 1);
    mixed.push_back (standard.back());

    std::vector<int> results;

    for (const auto& message : mixed)
        results.push_back (sendAcknowledged (engine, message));

    // Only the header is accepted. The closing message is refused too, although it belongs to the
    // header's family, so the upload cannot be completed after a foreign message.
    std::vector<int> expected (mixed.size(), SimulatedCabinets::illegalMessage);
    expected.front() = SimulatedCabinets::accepted;
    EXPECT_EQ (results, expected);
    EXPECT_EQ (command ("cab 2 7"), before);

    // Either family on its own is stored.
    for (const auto& messages : { standard, fullLength })
    {
        results.clear();

        for (const auto& message : messages)
            results.push_back (sendAcknowledged (engine, message));

        EXPECT_EQ (results, std::vector<int> (messages.size(), SimulatedCabinets::accepted));
        EXPECT_EQ (command ("cab 2 7").value_or (juce::String()), "ok cab 2 7 = Mixed words 2048");
        // The slot is emptied after each family, so the second one cannot pass on what the first
        // one stored.
        ASSERT_TRUE (command ("cab 2 7 clear").value_or (juce::String()).startsWith ("ok"));
    }
}

// Records four names, sends bad ones by upload, control socket and parameter request, then reads
// the four again. Comparing them afterwards catches a name that was reported as refused but stored
// all the same.
TEST_F (HostileInputUnit, namesWithControlCodesAreRefusedWhereverTheyReachTheUnit)
{
    const auto cabinet = command ("cab 2 7");
    const auto setlist = command ("setlist 2");
    // Two name lengths past the first song's name is the third song, the one the control socket
    // calls "song 3".
    const auto songName = ask (engine, 26, 1, SimulatedSetlists::firstSongName + 2 * SimulatedSetlists::nameParameters);
    const auto presetName = ask (engine, 46, 0, 0);
    ASSERT_TRUE (cabinet.has_value() && setlist.has_value() && songName.has_value() && presetName.has_value());

    // An upload of an image whose name holds control codes: every message but the end taken, the end refused.
    const auto image = zenResImage ("A\x01\x02\x1b[31mRed\x7f\xff");
    const auto messages = SimulatedCabinets::makeStandardMessages (image, 2048 + 6);
    std::vector<int> results;

    for (const auto& message : messages)
        results.push_back (sendAcknowledged (engine, message));

    std::vector<int> expected (messages.size(), SimulatedCabinets::accepted);
    // The slot's name is judged when the upload is complete, so the refusal arrives with the last
    // acknowledgement and the earlier ones give no sign of it.
    expected.back() = SimulatedCabinets::badArgument;
    EXPECT_EQ (results, expected);

    // The front panel's names, and the names the editor's requests carry.
    const char* const panelCommands[] = {
        "cab 2 7 name X\x01Y",
        "setlist 2 name Tab\there\x01\x1b",
        ("song 3 name A\x07" "B"),
        "switch 1 name Live\x1b",
        "scenename 1 Verse\x01",
        "name Lead\x7f",
    };

    // A missing answer becomes "(none)", which does not start with "error", so silence is not
    // counted as a refusal.
    for (const auto* line : panelCommands)
        EXPECT_TRUE (command (line).value_or ("(none)").startsWith ("error")) << line;

    const std::vector<uint8_t> nameWithControlCode { 'L', 'e', 'a', 'd', 0x01 };
    EXPECT_NE (ask (engine, 40, 0, 0, 0, nameWithControlCode).value_or (ParamMessageHalf {}).flag, 0u);
    EXPECT_NE (ask (engine, 43, 0, 1, 0, nameWithControlCode).value_or (ParamMessageHalf {}).flag, 0u);
    // One parameter value carries two characters of the name, the first in the low byte: 0x41 |
    // 0x07 << 8 = 0x741, sent as the float 1857. The control code is therefore in the second
    // character.
    EXPECT_NE (ask (engine, 9, 1, SimulatedSetlists::firstSongName + 2 * SimulatedSetlists::nameParameters, ParamCodec::bitsOfFloat ((float) ('A' | 0x07 << 8)))
                   .value_or (ParamMessageHalf {})
                   .flag,
               0u);

    EXPECT_EQ (command ("cab 2 7"), cabinet);
    EXPECT_EQ (command ("setlist 2"), setlist);
    EXPECT_EQ (std::memcmp (ask (engine, 26, 1, SimulatedSetlists::firstSongName + 2 * SimulatedSetlists::nameParameters)->payload, songName->payload, 32), 0);
    // 48 + 8 * 32 = 304, so 288 bytes are compared: 32 for the preset's name from byte 16, then
    // eight scene names of 32 bytes. The first 16 bytes of the reply are left out of the
    // comparison.
    constexpr int namesAt = 16, namesEnd = 48 + 8 * 32; // the preset's name, then its scenes' names
    EXPECT_EQ (std::memcmp (ask (engine, 46, 0, 0)->payload + namesAt, presetName->payload + namesAt, namesEnd - namesAt), 0);

    // The same names without the control codes are taken.
    EXPECT_TRUE (command ("song 3 name Anthem").value_or (juce::String()).startsWith ("ok"));
    // A refusal is allowed only if the slot was empty at the start, since there is then no cabinet
    // to name.
    EXPECT_TRUE (command ("cab 2 7 name X Y").value_or (juce::String()).startsWith ("ok") || cabinet->endsWith ("empty"));
}

// Moves the parameter off its default and resets it, first by a request that names only the block,
// then by one that names the parameter. The comparison with 0.5 is exact, so landing on a
// neighbouring step fails.
TEST_F (HostileInputUnit, aResetToTheDefaultGivesExactlyTheDefault)
{
    // Block 58 parameter 2 runs from -1 to 1 with its default 0, halfway: a value the unit's
    // 16-bit steps do not meet.
    constexpr uint32_t block = 58, parameter = 2;
    // Reads the value on a scale from 0 to 1, where the default 0 of a range from -1 to 1 is (0 +
    // 1) / 2 = 0.5. Without a reply it gives -1, which can never match the default.
    const auto normalised = [this]
    {
        const auto reply = ask (engine, 25, block, parameter);
        return reply.has_value() ? ParamCodec::floatOfBits (reply->value) : -1.0f;
    };

    ASSERT_EQ (ask (engine, 9, block, parameter, ParamCodec::bitsOfFloat (0.3f)).value_or (ParamMessageHalf {}).flag, 0u);
    // Shows that the value really left the default; without this the reset could do nothing and
    // still pass. The 0.3 just sent lies near 0.65 on this scale, and the later -0.7 near 0.15.
    ASSERT_NE (normalised(), 0.5f);

    const auto channelReset = ask (engine, 52, block, 0);
    ASSERT_TRUE (channelReset.has_value());
    EXPECT_EQ (channelReset->flag, 0u);
    EXPECT_EQ (normalised(), 0.5f);

    ASSERT_EQ (ask (engine, 9, block, parameter, ParamCodec::bitsOfFloat (-0.7f)).value_or (ParamMessageHalf {}).flag, 0u);
    ASSERT_NE (normalised(), 0.5f);
    EXPECT_EQ (ask (engine, 15, block, parameter).value_or (ParamMessageHalf {}).flag, 0u);
    EXPECT_EQ (normalised(), 0.5f);
}
