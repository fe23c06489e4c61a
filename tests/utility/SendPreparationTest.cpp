/*
 * Runs the preparation of a send from classified file to finished SendList, with the confirmation
 * panels operated by the tests instead of a user. SendRig stores a firmware and system info in a
 * device, replaces its panel runner and its dialogs, and records what a panel showed before the
 * scripted action presses its buttons. The tests then split the resulting stream into messages
 * again and check numbers, checksums, timeouts and lead-in. The files are synthetic: framed
 * presets and simulated cabinets, some of them cut short or damaged on purpose.
 */
#include "sim/SimulatedCabinets.h"
#include "support/RecordingDialogService.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"

#include <functional>

namespace
{
    // buildFrame puts six bytes in front of the payload, so payload[0] lands at index 6 of the
    // message. That is why the tests find the bank at index 6 and the slot at index 7.
    void appendFrame (juce::MemoryBlock& file, int function, std::vector<uint8_t> payload, uint8_t model = 0x12)
    {
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, payload.data(), (int) payload.size(), model);
        file.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    /** count presets as header, one data message and end each, numbered from firstBank/firstSlot on. */
    juce::MemoryBlock presetFile (int count, int firstBank = 3, int firstSlot = 9, uint8_t model = 0x12)
    {
        juce::MemoryBlock file;

        for (int i = 0; i < count; ++i)
        {
            // The slot wraps at 128 while the bank byte stays put, so a file of 129 presets
            // starting at 0/0 ends with 0/0 again. The numbers in the file are therefore no guide
            // to the result; the preparation has to count the presets itself.
            appendFrame (file, 0x77, { (uint8_t) firstBank, (uint8_t) ((firstSlot + i) & 0x7F), 0x10, 0, 0 }, model);
            appendFrame (file, 0x78, { 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, model);
            appendFrame (file, 0x79, { 1, 2, 3 }, model);
        }

        return file;
    }

    // Builds count cabs, each a run of several messages. The index goes into the seed, the name
    // and the number 2048 + i, so the cabs differ from one another.
    juce::MemoryBlock cabFile (int count)
    {
        juce::MemoryBlock file;

        for (int i = 0; i < count; ++i)
            for (const auto& message : SimulatedCabinets::makeStandardMessages (SimulatedCabinets::makeSeededImage (5, 2, i, "Cab " + juce::String (i)),
                                                                                2048 + i))
                file.append (message.getRawData(), (size_t) message.getRawDataSize());

        return file;
    }

    /** The messages of a stream, each as bytes. */
    std::vector<std::vector<uint8_t>> messagesOf (const juce::MemoryBlock& data)
    {
        SysExStreamSplitter splitter;
        // Any model is let through, because the tests also need to see frames that carry a model
        // byte other than 0x12.
        SysExCodec::initStreamSplitter (splitter, data.getData(), data.getSize(), SysExCodec::modelAny);
        std::vector<std::vector<uint8_t>> messages;
        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            const auto* bytes = static_cast<const uint8_t*> (message.getData());
            messages.emplace_back (bytes, bytes + message.getSize());
            message.reset();
        }

        return messages;
    }

    // The checksum is the last byte but one, before F7, and covers everything in front of it, the
    // F0 included. In a message of 12 bytes it stands at index 10 and is taken over the first 10.
    // The size check keeps the index from falling below zero.
    bool checksumHolds (const std::vector<uint8_t>& message)
    {
        return message.size() >= 3 && message[message.size() - 2] == SysExCodec::checksum (message.data(), (int) message.size() - 2);
    }

    /** The (bank, slot) of every 0x77 header of the stream. */
    std::vector<std::pair<int, int>> presetNumbers (const juce::MemoryBlock& data)
    {
        // Headers of 8 bytes or less are passed over, so the reads at index 6 and 7 stay inside
        // the message and a header cut short adds no number.
        std::vector<std::pair<int, int>> numbers;

        for (const auto& message : messagesOf (data))
            if (message.size() > 8 && message[5] == 0x77)
            {
                // An expectation inside the helper makes each test that reads the numbers also
                // prove that the checksum was renewed after the change.
                EXPECT_TRUE (checksumHolds (message));
                numbers.emplace_back (message[6], message[7]);
            }

        return numbers;
    }

    /** What the user was shown in a confirmation panel. */
    struct Shown
    {
        juce::String title, fileName, fileType, info;
        bool chooserVisible = false;
        juce::StringArray destinations;
    };

    // A panel need not have each of the labels; a missing one reads as empty text, which is what
    // the expected values then hold.
    juce::String textOf (const std::unique_ptr<KELLabelComponent>& label)
    {
        return label != nullptr ? label->getText() : juce::String();
    }

    /** The device prepared for a file of a kind, its panels acting as the user through the given action. */
    struct SendRig
    {
        SendRig()
        {
            FirmwareVersionRecord firmware;
            firmware.major = 12;
            firmware.model = OstraDevice::modelByte;
            // These values fit the cab numbers expected further down: user slots start at 2048,
            // and the scratchpad starts at 2048 + 1024 = 3072.
            SysInfoRecord info;
            info.field1 = 2048;
            info.field2 = 1024;
            unit.device.storeDeviceInfo (OstraDevice::modelByte, firmware, info);

            // Stands in for showing a panel and waiting for it. The lambda keeps a pointer to this
            // rig, so the rig has to stay where it was built for as long as the device may open a
            // panel.
            unit.device.panelRunner = [this] (juce::Component& panel, const juce::String& title)
            {
                nbSendPanel* sendPanel = nullptr;

                // The runner is handed just a component, so the panel it belongs to is found by
                // comparing addresses.
                for (auto* candidate : { &panels().system, &panels().bank, &panels().cab })
                    if (candidate->component.get() == &panel)
                        sendPanel = candidate;

                EXPECT_NE (sendPanel, nullptr);
                // The snapshot is taken before the user action, because the presses can change
                // captions and visibility.
                shown.push_back ({ title, textOf (sendPanel->labelFileName), textOf (sendPanel->labelFileType), textOf (sendPanel->labelInfo),
                                   sendPanel->btnBank != nullptr && sendPanel->btnBank->isVisible(), unit.device.bankChoices });

                if (userAction)
                    userAction (*sendPanel);

                // The button handlers leave their verdict in lastPanelResult. A 1 means send;
                // other values, such as the -1 after a refused Send, are turned into 0 and so do
                // not send.
                return unit.device.lastPanelResult == 1 ? 1 : 0;
            };
        }

        nbSendPanels& panels() { return unit.device.sendPanels; }

        /**
            Prepares a file of the kind. Given the counts, the file is classified as the utility does
            and must come out as that kind with those counts; without, the kind is set as it stands.
        */
        bool prepare (int kind, const juce::MemoryBlock& file, const std::vector<std::pair<uint8_t, int>>& counts = {})
        {
            if (counts.empty())
            {
                setClassification (unit.device, kind, counts);
            }
            else
            {
                juce::String refusal;
                // Going through the real classification ties these tests to it: if classifyFile
                // judged the file differently, the kind and the refusal text would show up here.
                EXPECT_EQ (unit.device.classifyFile (file, refusal), kind) << refusal;

                for (const auto& [function, count] : counts)
                    EXPECT_EQ (unit.device.getFunctionCount (function), count) << (int) function;
            }

            return prepareNow (unit.device, "file.syx", file, sendList);
        }

        /** Prepares a file as if it had been classified as the kind with the counts, whatever classifyFile makes of it. */
        bool prepareAs (int kind, const juce::MemoryBlock& file, const std::vector<std::pair<uint8_t, int>>& counts)
        {
            setClassification (unit.device, kind, counts);
            return prepareNow (unit.device, "file.syx", file, sendList);
        }

        // Calls the device's handler directly and bypasses the button itself. A press therefore
        // does not flip a check box, and tests that need a new toggle state must set it before the
        // press.
        void press (juce::Button* button) { unit.device.buttonClicked (button); }

        SkinnedOstraDevice unit;
        RecordingDialogService dialogs;
        // Declared after dialogs, because it is built from that object and, as members are
        // destroyed in reverse order, is gone before it.
        DialogService::ScopedReplacement replacement{ dialogs };
        std::vector<Shown> shown;
        std::function<void (nbSendPanel&)> userAction;
        SendList sendList;
    };

    // Gives 0 for a function without an entry, so a missing timeout fails a comparison with 10000
    // or 120000 just as a wrong one does.
    uint32_t timeoutFor (const SendList& list, uint8_t function)
    {
        for (const auto& entry : list.timeouts)
            if (entry.function == function)
                return entry.milliseconds;

        return 0;
    }

    const juce::String bankWarning5 = "Warning!\n\nIf you continue, you will permanently overwrite 5 presets in your Ostra.";
    const juce::String systemWarning = "Warning!\n\nIf you continue, you will overwrite Global Blocks, Global Settings (Global, I/O, "
                                       "MIDI/Remote, and Tuner), and Foot Control Settings. A System Backup file does NOT overwrite "
                                       "presets or firmware.\n\nPlease ensure the target system has the same firmware version as the "
                                       "system where the backup was created.";
} // namespace

// Each panel is run twice, once cancelled and once sent. The texts must be the same both times,
// and the answer alone decides whether the list gets data.
TEST (SendPreparation, eachConfirmationShowsItsTextsAndSendsOnlyOnSend)
{
    struct Case
    {
        const char* name;
        int kind;
        std::function<juce::MemoryBlock()> file;
        std::vector<std::pair<uint8_t, int>> counts;
        Shown expected;
    };

    // The destinations and the chooser are separate matters: the cab bank has one destination but
    // shows no chooser, while the bank file has four and must show it.
    const Case cases[] = {
        { "bank", 4, []
          { return presetFile (5); },
          { { 0x77, 5 } },
          { "Transmit Bank File", "file.syx", "Ostra Bank file", bankWarning5, true, { "Bank A (Presets 000 - 127)", "Bank B (Presets 128 - 255)", "Bank C (Presets 256 - 383)", "Bank D (Presets 384 - 511)" } } },
        { "all banks", 5, []
          { return presetFile (129, 0, 0); },
          { { 0x77, 129 } },
          { "Transmit All Banks File", "file.syx", "Ostra 'All Preset Banks' file", "Warning!\n\nIf you continue, you will permanently overwrite 129 presets in your Ostra.", false, {} } },
        { "cab bank", 8, []
          { return cabFile (3); },
          { { 0x7A, 3 } },
          { "Transmit Cab Bank File", "file.syx", "Ostra Cab Bank file", "Warning!\n\nIf you continue, you will permanently overwrite 3 cabs in your Ostra.", false, { "User Bank (1-1024)" } } },
        { "system", 10, []
          { juce::MemoryBlock f; appendFrame (f, 0x51, { 1, 0, 0 }); return f; },
          { { 0x51, 1 } },
          { "Transmit System File", "file.syx", "You have selected an Ostra System Backup file.", systemWarning, false, {} } },
        { "one cab", 7, []
          { return cabFile (1); },
          { { 0x7A, 1 } },
          { "Transmit One Cab", "file.syx", "Ostra Cab File", "", false, {} } },
    };

    for (const auto& c : cases)
    {
        for (const bool send : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (send ? " sent" : " cancelled"));
            SendRig rig;
            // The answer counts from 1, so 3 picks the third entry, bank C.
            rig.dialogs.popupMenuAnswer = 3;
            rig.userAction = [&rig, send] (nbSendPanel& panel)
            {
                // A bank file needs a destination before Send is accepted. Where no chooser is
                // visible there is nothing to pick, and the press is left out.
                if (panel.btnBank != nullptr && panel.btnBank->isVisible())
                    rig.press (panel.btnBank.get());

                rig.press (send ? panel.btnSend.get() : panel.btnCancel.get());
            };

            const auto file = c.file();
            const bool prepared = rig.prepare (c.kind, file, c.counts);

            // An assertion, because front() on an empty vector is undefined. It also catches a
            // second panel for the same file.
            ASSERT_EQ (rig.shown.size(), 1u);
            const auto& shown = rig.shown.front();
            EXPECT_EQ (shown.title, c.expected.title);
            EXPECT_EQ (shown.fileName, c.expected.fileName);
            EXPECT_EQ (shown.fileType, c.expected.fileType);
            EXPECT_EQ (shown.info, c.expected.info);
            EXPECT_EQ (shown.chooserVisible, c.expected.chooserVisible);
            EXPECT_EQ (shown.destinations, c.expected.destinations);
            EXPECT_EQ (prepared, send);
            // Cancelling has to leave the list empty, and not merely return false with data
            // already in it.
            EXPECT_EQ (rig.sendList.data.isEmpty(), ! send);
            // No message box may appear, which shows that Send was accepted at the first press.
            EXPECT_TRUE (rig.dialogs.messageBoxes.empty());
        }
    }
}

TEST (SendPreparation, aBankGoesToTheChosenBankAndAllBanksFromPresetZero)
{
    SendRig rig;
    rig.dialogs.popupMenuAnswer = 3; // "Bank C (Presets 256 - 383)"
    rig.userAction = [&rig] (nbSendPanel& panel)
    {
        // After the refusal the panel is still in use: the same action goes on to pick a bank and
        // press Send again.
        rig.press (panel.btnSend.get()); // refused: no destination yet
        rig.press (panel.btnBank.get());
        EXPECT_EQ (panel.btnBank->getName(), "Bank C (Presets 256 - 383)");
        rig.press (panel.btnSend.get());
    };

    ASSERT_TRUE (rig.prepare (4, presetFile (5), { { 0x77, 5 } }));
    ASSERT_EQ (rig.dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (rig.dialogs.messageBoxes[0].text, "Please select a destination.");
    // The file numbers its presets from bank 3, slot 9. The result starts at bank 2, slot 0, which
    // is preset 2 * 128 + 0 = 256, the first of bank C.
    EXPECT_EQ (presetNumbers (rig.sendList.data), (std::vector<std::pair<int, int>>{ { 2, 0 }, { 2, 1 }, { 2, 2 }, { 2, 3 }, { 2, 4 } }));
    // 0x79 is the last message of each preset in these files, and it gets a long timeout of its
    // own.
    EXPECT_EQ (timeoutFor (rig.sendList, 0x79), 10000u);
    // Renumbering replaces bytes in place, so the length must not change.
    EXPECT_EQ (rig.sendList.data.getSize(), presetFile (5).getSize());

    SendRig all;
    all.userAction = [&all] (nbSendPanel& panel)
    { all.press (panel.btnSend.get()); };
    // 512 presets are four banks of 128, the largest count that is still accepted.
    ASSERT_TRUE (all.prepare (5, presetFile (512, 0, 0), { { 0x77, 512 } }));
    const auto numbers = presetNumbers (all.sendList.data);
    ASSERT_EQ (numbers.size(), 512u);
    EXPECT_EQ (numbers.front(), (std::pair<int, int>{ 0, 0 }));
    // Preset 300 is 2 * 128 + 44, hence bank 2, slot 44. It shows that the bank moves on after
    // slot 127.
    EXPECT_EQ (numbers[300], (std::pair<int, int>{ 2, 44 }));
    EXPECT_EQ (numbers.back(), (std::pair<int, int>{ 3, 127 }));
}

TEST (SendPreparation, filesThatWouldSendBrokenOrForeignDataAreRefused)
{
    // More presets than the unit holds: they would go to banks it does not have.
    SendRig tooMany;
    EXPECT_FALSE (tooMany.prepare (5, presetFile (513, 0, 0), { { 0x77, 513 } }));
    // The refusal must come before any panel: the user is told in one message box and is not asked
    // to confirm first.
    EXPECT_TRUE (tooMany.shown.empty());
    ASSERT_EQ (tooMany.dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (tooMany.sendList.data.isEmpty());

    // A header cut short at the end of the file is left as it was, never written past the end.
    auto cut = presetFile (2, 0, 0);
    // These seven bytes end after the bank, so the slot and the checksum are missing. The length
    // is passed explicitly because the second byte is 0, which would end a C string.
    cut.append ("\xF0\x00\x01\x74\x12\x77\x01", 7);
    juce::MemoryBlock renumbered;
    // The third argument is the number of the first preset: 256 / 128 gives bank 2, slot 0.
    nbDevice::retargetPresets (0x12, cut, 256, renumbered);
    ASSERT_EQ (renumbered.getSize(), cut.getSize());
    EXPECT_EQ (presetNumbers (renumbered), (std::vector<std::pair<int, int>>{ { 2, 0 }, { 2, 1 } }));
    // Compares the last seven bytes of both blocks. The bank byte in the stump must still be 1,
    // although a whole header at that place would have been given bank 2.
    EXPECT_EQ (0, memcmp (static_cast<const char*> (renumbered.getData()) + cut.getSize() - 7, "\xF0\x00\x01\x74\x12\x77\x01", 7));

    // Kinds that cannot be sent.
    for (const int kind : { 0, 1, 2, 6, 9, 15 })
    {
        SendRig rig;
        // No counts are given, so the kind is set directly. The file itself is a sound preset,
        // which leaves the kind as the reason for the refusal.
        EXPECT_FALSE (rig.prepare (kind, presetFile (1)));
        EXPECT_TRUE (rig.shown.empty());
        EXPECT_TRUE (rig.sendList.data.isEmpty());
    }
}

// A single preset is sent without a panel. Its header must be found by its function, not by its
// place at the start of the file.
TEST (SendPreparation, onePresetGoesToTheEditBufferWhateverMessageLeadsTheFile)
{
    for (const bool leadingMessage : { false, true })
    {
        SCOPED_TRACE (leadingMessage);
        juce::MemoryBlock file;

        if (leadingMessage)
            appendFrame (file, 0x46, { 1, 2 });

        file.append (presetFile (1).getData(), presetFile (1).getSize());

        // The classification refuses a preset after another message; the preparation must not rely on that.
        SendRig rig;
        ASSERT_TRUE (rig.prepareAs (3, file, { { 0x77, 1 } }));
        EXPECT_TRUE (rig.shown.empty());
        ASSERT_EQ (rig.sendList.data.getSize(), file.getSize());
        const auto messages = messagesOf (rig.sendList.data);
        // With a leading 0x46 message the preset header is the second message, otherwise the
        // first.
        const auto& header = messages[leadingMessage ? 1 : 0];
        EXPECT_EQ (header[5], 0x77);
        // The bank byte 0x7F stands for the edit buffer. The slot keeps the 9 from the file, so
        // just one payload byte and the checksum change.
        EXPECT_EQ (header[6], 0x7F);
        EXPECT_EQ (header[7], 9);
        EXPECT_TRUE (checksumHolds (header));
        if (leadingMessage)
        {
            // The message in front must come through byte for byte.
            EXPECT_EQ (messages.front(), messagesOf (file).front());
        }
        EXPECT_EQ (timeoutFor (rig.sendList, 0x79), 10000u);
    }
}

// Two sends through one device: the first goes to the scratchpad, the second to a user slot. Both
// share the rig because the second panel has to open with the choice the first one left behind.
TEST (SendPreparation, aSingleCabGoesToTheChosenPlaceAndTheNextPanelOpensThere)
{
    SendRig rig;
    auto& cab = rig.panels().cab;
    ASSERT_NE (cab.component, nullptr);

    // Scratchpad entry "5": destination kind 1, number 4.
    rig.userAction = [&] (nbSendPanel&)
    {
        // The press goes straight to the device, so the check box is switched by hand first and
        // the handler then finds the new state.
        cab.checkScratchpad->setToggleState (true, juce::sendNotificationSync);
        rig.press (cab.checkScratchpad.get());
        // Choosing the scratchpad locks the controls for bank and slot, so the two kinds of
        // destination cannot be filled in at once.
        EXPECT_FALSE (cab.ddBank->isEnabled());
        EXPECT_FALSE (cab.ddSlot->isEnabled());
        EXPECT_TRUE (cab.ddScratchpad->isEnabled());
        EXPECT_FALSE (cab.labelWarning->isVisible());
        // The list counts from 0, so index 4 is the fifth entry and leads to cab number 3072 + 4 =
        // 3076 below.
        cab.ddScratchpad->selectItem (4, false);
        rig.press (cab.btnSend.get());
    };
    ASSERT_TRUE (rig.prepare (7, cabFile (1), { { 0x7A, 1 } }));
    auto messages = messagesOf (rig.sendList.data);
    ASSERT_FALSE (messages.empty());
    EXPECT_EQ (messages.front()[5], 0x7A);
    // The cab number is read as a two-byte 7-bit integer at index 6, the start of the payload.
    EXPECT_EQ (SysExCodec::decode7BitInt (messages.front().data(), (int) messages.front().size(), 6, 2), 3072u + 4u);
    EXPECT_EQ (timeoutFor (rig.sendList, 0x7C), 10000u);

    // The next panel opens on the scratchpad entry; then user slot 1: kind 2, number 0 (cab 2048).
    rig.userAction = [&] (nbSendPanel&)
    {
        // Index 4 was chosen in the panel before this one and must still be selected.
        EXPECT_EQ (cab.ddScratchpad->getSelectedIndex(), 4);
        cab.checkUser->setToggleState (true, juce::sendNotificationSync);
        rig.press (cab.checkUser.get());
        EXPECT_TRUE (cab.labelWarning->isVisible());
        EXPECT_FALSE (cab.ddScratchpad->isEnabled());

        // 0 and 1025 are the nearest values outside 1 to 1024, so both ends of the range are
        // tested.
        for (const int typed : { 0, 1025 })
        {
            cab.ddSlot->selectByValue (typed, false);
            rig.press (cab.btnSend.get());
            // A refused slot gives -1, which differs from both a send and a cancel; the action can
            // then type a new slot and press Send again.
            EXPECT_EQ (rig.unit.device.lastPanelResult, -1);
        }

        cab.ddSlot->selectByValue (1, false);
        rig.press (cab.btnSend.get());
    };
    ASSERT_TRUE (rig.prepare (7, cabFile (1), { { 0x7A, 1 } }));
    // Two boxes, one for each rejected slot; the valid slot adds none.
    ASSERT_EQ (rig.dialogs.messageBoxes.size(), 2u);
    EXPECT_EQ (rig.dialogs.messageBoxes[0].text, "Please enter a slot between 1 and 1024.");
    messages = messagesOf (rig.sendList.data);
    ASSERT_FALSE (messages.empty());
    // Slots count from 1 and cab numbers from 2048, so slot 1 becomes 2048 and not 2049.
    EXPECT_EQ (SysExCodec::decode7BitInt (messages.front().data(), (int) messages.front().size(), 6, 2), 2048u);
    EXPECT_TRUE (rig.unit.device.rememberedCab.toUserLocation);
    // The slot is remembered as it was typed, counted from 1, and not as the cab number.
    EXPECT_EQ (rig.unit.device.rememberedCab.slot, 1);
}

TEST (SendPreparation, aCabBankGoesToUserSlotsFromTheFirstAndOneBoxNamesTheCabsThatFailed)
{
    SendRig rig;
    rig.userAction = [&rig] (nbSendPanel& panel)
    { rig.press (panel.btnSend.get()); };
    ASSERT_TRUE (rig.prepare (8, cabFile (3), { { 0x7A, 3 } }));
    std::vector<uint32_t> numbers;

    // The number is carried by the 0x7A header of each cab; the messages that follow it are
    // skipped.
    for (const auto& message : messagesOf (rig.sendList.data))
        if (message[5] == 0x7A)
            numbers.push_back (SysExCodec::decode7BitInt (message.data(), (int) message.size(), 6, 2));

    EXPECT_EQ (numbers, (std::vector<uint32_t>{ 2048, 2049, 2050 }));

    // The second cab damaged: one question for the whole bank; Cancel sends nothing, OK the others.
    auto damaged = cabFile (3);
    const auto pieces = messagesOf (damaged);
    juce::MemoryBlock broken;

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        auto piece = pieces[i];

        // The three cabs have the same number of messages, so a third of the pieces is one cab and
        // this index is the second message of the second cab. Flipping the lowest bit leaves a
        // data byte below 0x80, so the message still splits off normally but its content is wrong.
        if (i == pieces.size() / 3 + 1)
            piece[piece.size() / 2] ^= 0x01;

        broken.append (piece.data(), piece.size());
    }

    for (const bool sendTheOthers : { false, true })
    {
        SendRig partial;
        partial.userAction = [&partial] (nbSendPanel& panel)
        { partial.press (panel.btnSend.get()); };
        // Answers the question about the damaged cab: false stands for Cancel, true for OK.
        partial.dialogs.okCancelAnswer = sendTheOthers;
        EXPECT_EQ (partial.prepare (8, broken, { { 0x7A, 3 } }), sendTheOthers);
        // One box for the whole bank, whatever the answer; the cab is named by its place in the
        // file, counted from 1.
        ASSERT_EQ (partial.dialogs.okCancelBoxes.size(), 1u);
        EXPECT_TRUE (partial.dialogs.okCancelBoxes[0].text.startsWith ("An error occurred while processing the cab bank."));
        EXPECT_TRUE (partial.dialogs.okCancelBoxes[0].text.contains ("1 of 3 cabs cannot be sent (cab 2 of the file)"));
        EXPECT_EQ (partial.sendList.data.isEmpty(), ! sendTheOthers);
    }
}

TEST (SendPreparation, firmwareAndFootControllerFilesGoWithoutAQuestion)
{
    // Pairs each kind with the function code whose timeout is raised to 120000.
    for (const auto& [kind, function] : { std::pair<int, uint8_t>{ 11, 0x7F }, { 12, 0x6F }, { 14, 0x5F } })
    {
        SendRig rig;
        // Preset frames serve as filler here. The kind is set directly, and the data must come out
        // unchanged, so the content need not match the kind.
        const auto file = presetFile (2);
        ASSERT_TRUE (rig.prepare (kind, file));
        EXPECT_TRUE (rig.shown.empty());
        EXPECT_EQ (rig.sendList.data, file);
        EXPECT_EQ (timeoutFor (rig.sendList, function), 120000u);
        // A default juce::MidiMessage is an empty SysEx of two bytes, F0 F7, so a size of up to 2
        // means that no lead-in was set.
        EXPECT_LE (rig.sendList.leadIn.getRawDataSize(), 2);
    }

    // Two sound frames, one for model 0x11 and one for 0x12, enclose two pieces that cannot be
    // given a checksum. The preparation has to drop those pieces without losing the frame behind
    // them.
    juce::MemoryBlock px;
    appendFrame (px, 0x04, { 1, 2, 3 }, 0x11);
    px.append ("\xF0\x00\x01\x74", 4);             // a 4-byte fragment
    px.append ("\xF0\x00\x01\x74\x11\x04\xF7", 7); // a 7-byte message: no room for a checksum
    appendFrame (px, 0x04, { 4, 5 }, 0x12);

    SendRig rig;
    ASSERT_TRUE (rig.prepare (13, px));
    EXPECT_TRUE (rig.shown.empty());
    const auto messages = messagesOf (rig.sendList.data);
    ASSERT_EQ (messages.size(), 2u);

    // The frame for model 0x11 must now be addressed to 0x12. The checksum covers the model byte,
    // so it has to be computed again after that change.
    for (const auto& message : messages)
    {
        EXPECT_EQ (message[4], 0x12);
        EXPECT_TRUE (checksumHolds (message));
    }

    // The lead-in is a full frame of 12 bytes: the header, the function and the payload make 10,
    // followed by their checksum and F7.
    EXPECT_EQ (bytesOf (rig.sendList.leadIn), (std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x04, 0x04, 0x04, 0x00, 0x00,
                                                                     SysExCodec::checksum (rig.sendList.leadIn.getRawData(), 10), 0xF7 }));
    // No reply is waited for after the lead-in; a fixed pause of 3000 ms takes its place.
    EXPECT_EQ (rig.sendList.leadInReplyCount, 0);
    EXPECT_EQ (rig.sendList.leadInDelayMs, 3000u);
    EXPECT_TRUE (rig.sendList.timeouts.empty());
}
