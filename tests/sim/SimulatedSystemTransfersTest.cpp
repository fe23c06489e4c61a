/*
 * Exercises the long transfers of a simulated unit: system backup and restore, firmware and
 * similar images, and the utility's opening question. A transfer is a header message, data
 * messages of up to 1024 words and a closing message, and each is acknowledged on its own, with 0
 * for accepted. Changes are made directly on the state or by front panel commands, and streams go
 * in through `sendStream`, so the tests compare acknowledgements, the transfer status and the
 * state itself. A restore or firmware image takes effect only when its whole stream has been
 * accepted.
 */
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedSystemTransfers.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"
#include "sim/SystemFileContents.h"

#include <gtest/gtest.h>

namespace
{
    // The member order matters: `unit` is constructed with `state`, which must exist first.
    // Different seeds give units that start with different contents.
    struct Unit
    {
        explicit Unit (int64_t seed = 6) : state (seed), unit (state) {}

        SimulatedUnitState state;
        SimulatedUnit unit;
    };

    /** Asks for the system backup as the firmware utility does and returns its messages, once the editor's matcher took them all. */
    std::vector<juce::MidiMessage> takeBackup (SimulatedUnit& unit)
    {
        SysExTransaction transaction (3000);
        SysExCodec::buildFrame (transaction.request, SimulatedSystemTransfers::functionBackupRequest, nullptr, 0, SysExCodec::modelOstra);
        // Completion means that the matcher got as many replies as the transaction expects, so the
        // loop below can fetch every index.
        EXPECT_TRUE (exchange (unit, transaction));

        std::vector<juce::MidiMessage> messages;

        for (int i = 0; i < transaction.getNumResponses(); ++i)
        {
            juce::MidiMessage message;
            EXPECT_TRUE (transaction.getResponse (message, (unsigned int) i));
            messages.push_back (message);
        }

        return messages;
    }

    std::vector<uint16_t> someImage (size_t numWords, uint16_t salt)
    {
        std::vector<uint16_t> words (numWords);

        // A repeatable pattern cut to 16 bits. Word 0 equals the salt, so images with different
        // salts differ from the start.
        for (size_t i = 0; i < numWords; ++i)
            words[i] = (uint16_t) (i * 2654435761u + salt);

        return words;
    }
} // namespace

TEST (SimulatedSystemTransfers, aBackupCarriesTheUnitsSettingsAndRestoresThemOnAnotherUnitByteForByte)
{
    Unit source;
    SimulatedFrontPanel panel (source.state);
    ASSERT_TRUE (panel.execute ("setlist 3 name Festival").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 3 slot 2 40").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("song 40 name Closer").startsWith ("ok"));
    source.state.setParameter (199, 0, 1944, 76.0f); // a layout name's first character
    source.state.setParameter (1, 0, 83, 1.0f);      // the preset numbering base
    source.state.setUnitName ("Stage Rig");

    // The unit restored keeps songs and setlists of its own: a system backup does not carry them.
    Unit target (9);
    SimulatedFrontPanel targetPanel (target.state);
    ASSERT_TRUE (targetPanel.execute ("song 40 name Encore").startsWith ("ok"));

    const auto backup = takeBackup (source.unit);
    const auto words = SimulatedSystemTransfers::makeBackupWords (source.state);
    // The division rounds up to whole data messages, and 2 adds the header and the closing
    // message: 1025 words would make 2 + 2 = 4.
    ASSERT_EQ (backup.size(), (words.size() + 1023) / 1024 + 2) << "the count the editor derives from the header";
    EXPECT_EQ (backup.front().getRawData()[5], SimulatedSystemTransfers::functionBackupHeader);
    EXPECT_TRUE (source.state.getTransferStatus().startsWith ("backup sent"));

    EXPECT_EQ (sendStream (target.unit, backup), std::vector<int> (backup.size(), 0));
    EXPECT_EQ (target.state.getTransferStatus(), "restore done");
    EXPECT_EQ (target.state.getUnitName(), "Stage Rig");
    EXPECT_EQ (target.state.getParameter (1, 0, 83), 1.0f);
    EXPECT_EQ (target.state.getParameter (199, 0, 1944), 76.0f);
    // Setlist 3 of the source had a name and a song in slot 2. Both read as empty on the target,
    // which shows that they did not travel.
    EXPECT_EQ (SimulatedSetlists::getName (target.state, 14868 + 10), "");
    EXPECT_EQ (target.state.getParameter (1, 0, 14739 + 2 * 32 + 1), 0.0f);
    // Song 40 is 39 names of 5 ids past the first. The target keeps its own "Encore" and does not
    // get the source's "Closer".
    EXPECT_EQ (SimulatedSetlists::getName (target.state, 8721 + 5 * 39), "Encore");

    // The restored unit's own backup is the same, byte for byte; presets are not part of it.
    const auto again = takeBackup (target.unit);
    ASSERT_EQ (again.size(), backup.size());

    // The sizes are compared first, and && stops there if they differ, so memcmp never reads past
    // the shorter message.
    for (size_t i = 0; i < backup.size(); ++i)
        EXPECT_TRUE (again[i].getRawDataSize() == backup[i].getRawDataSize()
                     && std::memcmp (again[i].getRawData(), backup[i].getRawData(), (size_t) backup[i].getRawDataSize()) == 0) << i;

    // The target still equals a fresh state of its own seed, so the restore left the preset alone.
    EXPECT_TRUE (target.state.getPreset (0) == SimulatedUnitState (9).getPreset (0));
}

TEST (SimulatedSystemTransfers, aRestoreReplacesTheSettingsTheBackupHoldsAndNothingElse)
{
    Unit u;
    SimulatedFrontPanel panel (u.state);
    ASSERT_TRUE (panel.execute ("song 1 name Opener").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 1 name Old Set").startsWith ("ok"));
    u.state.setParameter (1, 0, 83, 1.0f);
    u.state.setParameter (199, 0, 1944, 76.0f);
    u.state.setUnitName ("Backed Up Rig");
    const auto backup = takeBackup (u.unit);
    // A copy taken at the moment of the backup. It and the later `changed` are the two inputs from
    // which the expected result is worked out.
    const auto backedUp = u.state.getUnitValues();

    // After the backup the player changes settings, layouts, songs, setlists and a preset.
    ASSERT_TRUE (panel.execute ("song 1 name Encore").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("song 40 name Closer").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 2 name Friday Gig").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 2 slot 1 40").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 2 active").startsWith ("ok"));
    u.state.setParameter (1, 0, 83, 0.0f);
    u.state.setParameter (1, 0, 1500, 3.0f); // a setting the backup did not hold
    u.state.setParameter (199, 0, 1944, 77.0f);
    u.state.setParameter (199, 0, 1945, 65.0f);
    u.state.setUnitName ("Changed Rig");
    u.state.setPresetName (3, "New Tone");
    const auto changed = u.state.getUnitValues();
    std::vector<SimulatedUnitState::Preset> presets;

    // Copies of all presets as they stand after the changes, so the renamed preset 3 must keep its
    // new name through the restore.
    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        presets.push_back (u.state.getPreset (number));

    ASSERT_EQ (sendStream (u.unit, backup), std::vector<int> (backup.size(), 0));
    EXPECT_EQ (u.state.getTransferStatus(), "restore done");

    // Exactly the backup's settings came back; every song and setlist value is as changed.
    EXPECT_EQ (u.state.getUnitValues(), SystemFileContents::afterRestore (changed, backedUp));
    EXPECT_EQ (u.state.getUnitName(), "Backed Up Rig");
    // Settings made after the backup and absent from it go back to 0: a restore replaces the
    // settings as a set and does not merge them over the present ones.
    EXPECT_EQ (u.state.getParameter (1, 0, 1500), 0.0f);
    EXPECT_EQ (u.state.getParameter (199, 0, 1945), 0.0f);
    EXPECT_EQ (SimulatedSetlists::getName (u.state, 8721), "Encore");
    EXPECT_EQ (SimulatedSetlists::getName (u.state, 8721 + 5 * 39), "Closer");
    EXPECT_EQ (SimulatedSetlists::getName (u.state, 14868 + 5), "Friday Gig");
    EXPECT_EQ (panel.execute ("setlist 2"), "ok setlist 2 = \"Friday Gig\" songs 40");
    EXPECT_EQ (u.state.getParameter (1, 0, 14888), 1.0f);

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        EXPECT_TRUE (u.state.getPreset (number) == presets[(size_t) number]) << number;

    // A backup that holds song or setlist values (as made before they were left out) restores its
    // settings and passes over those values.
    auto words = SimulatedSystemTransfers::makeBackupWords (u.state);
    // The count word follows one leading word and the unit's name, packed two characters to a
    // word.
    constexpr size_t countAt = 1 + SimulatedUnitState::nameLength / 2;
    // The entry is five words for block 1, parameter 8721, with a value of zero. The count is
    // raised by one to match, or the words would no longer agree with it.
    words.insert (words.end(), { 1, 8721, 0, 0, 0 }); // song 1's first two characters: none
    words[countAt] = (uint16_t) (words[countAt] + 1);
    // Moved away from the 76 held in `words`, so reading 76 afterwards proves that this restore
    // was applied and not just acknowledged.
    u.state.setParameter (199, 0, 1944, 78.0f);
    const auto old = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionBackupHeader, words);
    ASSERT_EQ (sendStream (u.unit, old), std::vector<int> (old.size(), 0));
    EXPECT_EQ (u.state.getParameter (199, 0, 1944), 76.0f);
    EXPECT_EQ (SimulatedSetlists::getName (u.state, 8721), "Encore");
}

TEST (SimulatedSystemTransfers, aDamagedRestoreOrImageIsRefusedAndChangesNothing)
{
    Unit u;
    const auto settingsBefore = u.state.getUnitValues();
    const auto good = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionBackupHeader,
                                                              SimulatedSystemTransfers::makeBackupWords (Unit (2).state));
    auto wrongXor = good;
    // Keeps the valid header and data but borrows the closing message of a different image, so
    // only the final check can fail.
    wrongXor.back() = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionBackupHeader, someImage (40, 3)).back();

    // Here the framing and checksum fit the words, but the words themselves do not form a backup.
    const auto notABackup = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionBackupHeader, someImage (40, 3));
    // Copied without the first data message rather than erased: erasing moves the later messages
    // down, and the framework's move assignment does not free a long message it replaces.
    const auto firmware = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, someImage (3000, 1), 14, 0);
    // 3000 words make a header, three data messages and a closing one. Leaving out index 1 gives
    // four messages, and the shortage is reported at the close.
    std::vector<juce::MidiMessage> missingData{ firmware.front() };
    missingData.insert (missingData.end(), firmware.begin() + 2, firmware.end());

    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        int lastResult;
    };

    const Case cases[] = {
        { "a wrong XOR", wrongXor, SimulatedSystemTransfers::badImageChecksum },
        { "words that are not a backup", notABackup, SimulatedSystemTransfers::imageSizeIncorrect },
        { "firmware missing a message", missingData, SimulatedSystemTransfers::wrongCount },
        { "data without a header", { good[1] }, SimulatedSystemTransfers::illegalMessage },
    };

    // The cases share one unit, so a refused stream must also end its transfer: the last case
    // sends lone data and expects to be told that no header came before it. Only the final
    // acknowledgement of each stream is compared.
    for (const auto& c : cases)
    {
        const auto results = sendStream (u.unit, c.messages);
        EXPECT_EQ (results.back(), c.lastResult) << c.what;
    }

    EXPECT_EQ (u.state.getUnitValues(), settingsBefore);
    // 12 is the version the unit started with; the refused image announced 14.
    EXPECT_EQ (u.state.getFirmwareMajor(), 12);
    EXPECT_TRUE (u.state.getTransferStatus().contains ("refused"));
}

TEST (SimulatedSystemTransfers, aFirmwareImageThatArrivesWholeMakesTheUnitReportItsVersion)
{
    Unit u;
    SimulatedFrontPanel panel (u.state);
    const auto messages = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, someImage (5000, 7), 13, 2);
    // 5000 words fill four data messages and part of a fifth, and with the header and closing
    // message that makes 7.
    ASSERT_EQ (messages.size(), 7u);

    std::vector<juce::String> progress;

    // Stops before the closing message, so the status is sampled after the header and after each
    // data message.
    for (size_t i = 0; i + 1 < messages.size(); ++i)
    {
        EXPECT_EQ (sendStream (u.unit, { messages[i] }), std::vector<int> { 0 });
        progress.push_back (panel.execute ("transfer"));
    }

    EXPECT_EQ (progress.front(), "ok transfer firmware receiving 0%");
    // Index 3 is after the header and three data messages: 3072 of 5000 words is 61.44 percent,
    // shown as 61.
    EXPECT_EQ (progress[3], "ok transfer firmware receiving 61%");
    EXPECT_EQ (u.state.getFirmwareMajor(), 12) << "not yet: the image is not whole";

    // The closing message is what installs the image, so the version changes only now.
    EXPECT_EQ (sendStream (u.unit, { messages.back() }), std::vector<int> { 0 });
    EXPECT_EQ (panel.execute ("transfer"), "ok transfer firmware installed 13.02");
    EXPECT_EQ (u.state.getFirmwareMajor(), 13);
    EXPECT_EQ (u.state.getFirmwareMinor(), 2);

    // The version question answers the new version.
    const auto reply = u.unit.respond ([] { juce::MidiMessage m; SysExCodec::buildFrame (m, 0x08, nullptr, 0, 0x12); return m; }());
    ASSERT_EQ (reply.size(), 1u);
    EXPECT_EQ (reply[0].getRawData()[6], 13);
    EXPECT_EQ (reply[0].getRawData()[7], 2);

    // Kinecab data and the second image are taken the same way and leave the version alone.
    for (const auto family : { SimulatedSystemTransfers::functionKinecabHeader, SimulatedSystemTransfers::functionSecondImageHeader })
    {
        // These headers announce version 20.0, yet the unit must go on reporting 13.
        const auto other = SimulatedSystemTransfers::makeMessages (family, someImage (100, 9), 20, 0);
        EXPECT_EQ (sendStream (u.unit, other), std::vector<int> (other.size(), 0));
        EXPECT_EQ (u.state.getFirmwareMajor(), 13);
    }
}

TEST (SimulatedSystemTransfers, theUtilitysFirstQuestionIsAnsweredInItsOwnFramingAndATimbreFitExportIsRefused)
{
    Unit u;
    u.state.setParameter (1, 0, 83, 1.0f);

    ParamCodec utility (SimulatedUnit::utilityCodecModel);
    // A reference into the codec's own record, so changing a single field later leaves the rest of
    // the request as it was.
    auto& request = utility.record.request;
    request.requestId = 27;
    request.a = 1;
    request.b = 83;
    request.length = 0;
    juce::MidiMessage message;
    utility.build (message, request);

    const auto replies = u.unit.respond (message);
    ASSERT_EQ (replies.size(), 1u);
    // Byte 4 of the frame is the model byte, so the reply must carry the utility's model and not
    // the unit's own.
    EXPECT_EQ (replies[0].getRawData()[4], SimulatedUnit::utilityCodecModel);

    SysExTransaction transaction (3000);
    transaction.request = message;
    // The transaction is put together by hand, so it must be told to expect one reply before the
    // matcher can use it.
    transaction.setExpectedCount (1);
    ASSERT_TRUE (ReplyMatcher::matchReply (replies[0], &transaction)) << "the engine takes it as the answer";

    ParamMessageHalf reply;
    ASSERT_TRUE (ParamCodec::parse (replies[0], reply));
    EXPECT_EQ (reply.requestId, 27u);
    EXPECT_EQ (reply.a, 1u);
    EXPECT_EQ (reply.b, 83u);
    EXPECT_EQ (reply.flag, 0u);
    // The value is the setting made at the top of the test, so the reply carries the unit's real
    // state.
    EXPECT_EQ (reply.value, 1u);

    // Other requests in that framing are another model's.
    request.b = 84;
    utility.build (message, request);
    // Only the parameter id changed, from 83 to 84, and the unit now stays silent instead of
    // sending an error.
    EXPECT_TRUE (u.unit.respond (message).empty());

    // In the unit's ordinary framing the refusal is an answer: one reply arrives, as `ask`
    // requires, with flag 2.
    EXPECT_EQ (ask (u.unit, 81, 170, 0).flag, 2u) << "the Ostra has no Timbre Fit to export";
}
