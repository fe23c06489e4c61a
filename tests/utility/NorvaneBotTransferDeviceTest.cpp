/*
 * Runs whole transfers of the utility window against a simulated Ostra: firmware updates, backups
 * to files and restores from them. The fixture publishes a unit, opens a window on the fixture's
 * engine and records message boxes instead of showing them. A test chooses a file or backup
 * options, starts the work, runs the message loop until the window is idle, then compares the
 * unit's state, the files written and the recorded boxes. Faults such as lost, late or refused
 * replies and unplugging are set on the simulated unit, mostly before the transfer starts. Windows
 * must be destroyed before the engine they use.
 */
#include "../device/SimulatedJobFixture.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "device/TransactionReaper.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedSystemTransfers.h"
#include "sim/SystemFileContents.h"
#include "support/EngineRoundTrip.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The longest a wait may take before it counts as failed. Waits end as soon as their condition
    // holds, so a generous limit costs a passing test no time.
    constexpr int waitMs = 20000;
    constexpr const char* completeMarker = "The transfer is complete";
    constexpr const char* programmingMarker = "may need time to process and program the new firmware";

    // Puts the messages end to end with nothing between them, which is how the test files for
    // sending are laid out.
    juce::MemoryBlock join (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock block;

        for (const auto& message : messages)
            block.append (message.getRawData(), (size_t) message.getRawDataSize());

        return block;
    }

    /** A firmware image of the unit's family that installs major.minor: a header, data messages of 1024 words each, an end. */
    std::vector<juce::MidiMessage> firmwareMessages (int major, int minor, int dataMessages)
    {
        // The word count is an exact multiple of a message's size, so the image has exactly
        // dataMessages data messages. In the result the header is at index 0 and the data starts
        // at index 1.
        std::vector<uint16_t> words ((size_t) dataMessages * SimulatedSystemTransfers::wordsPerDataMessage);

        // Fills the image with varied words. The cast keeps the low 16 bits: word 1 is 7932, and
        // word 9 is 71284 - 65536 = 5748.
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (uint16_t) (i * 7919u + 13u);

        return SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, words, major, minor);
    }

    /** The number of whole preset dumps (0x77 headers of the Ostra) in the bytes. */
    int countPresetHeaders (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        int count = 0;

        // Adding to i, where subtracting from the size would wrap around for a block of under six
        // bytes, makes a short or empty block count as 0. Bytes inside a SysEx message stay below
        // 0x80, so 0xF0 can only match at the start of one.
        for (size_t i = 0; i + 6 <= data.getSize(); ++i)
            if (bytes[i] == 0xF0 && bytes[i + 1] == 0x00 && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x74 && bytes[i + 4] == OstraDevice::modelByte && bytes[i + 5] == 0x77)
                ++count;

        return count;
    }

    /** One utility window on an engine, with the Ostra's device made from the utility skin. */
    struct Utility
    {
        // The device is added and chosen before the ports are adopted, so the window already has a
        // device to talk to when the connection appears. The engine is only referred to and must
        // outlive this object.
        Utility (MidiProcessing& engine, const juce::String& portName, const juce::File& receiveFolder)
        {
            dialog = std::make_unique<NorvaneBotDialog> (&engine, nullptr);
            dialog->addDevice (unit.device);
            dialog->chooseDevice (0);
            dialog->adoptOpenPorts (portName, portName);
            dialog->setTransferFolder (false, receiveFolder.getFullPathName());

            // The confirmation panels answer as the player would: Send, to the bank chosen in the menu.
            auto& device = unit.device;
            // Stands in for running the panel and waiting for a person: it clicks the buttons at
            // once and returns. The captured reference stays good because the device belongs to
            // unit, which lives as long as this object.
            device.panelRunner = [&device] (juce::Component&, const juce::String&)
            {
                // The bank button is clicked first, since Send acts on the bank chosen by then. It
                // may be null or hidden for a file that needs no bank, and then the step is
                // skipped.
                auto& bank = device.sendPanels.bank;

                if (bank.btnBank != nullptr && bank.btnBank->isVisible())
                    device.buttonClicked (bank.btnBank.get());

                device.buttonClicked (device.getLastFileKind() == nbFileKind::systemBackup ? device.sendPanels.system.btnSend.get()
                                                                                           : bank.btnSend.get());
                // Only a result of 1 counts as Send; whatever else the panel left is passed on as
                // 0.
                return device.lastPanelResult == 1 ? 1 : 0;
            };
        }

        // The window goes before the device that was added to it. The member order below gives the
        // same sequence, so the two must stay in step.
        ~Utility() { dialog.reset(); }

        // Being connected is not enough: the window must also have the unit's system information
        // and have read a preset base of 1. A simulated unit therefore needs parameter 83 set to 1
        // beforehand, or this runs into its time limit.
        bool waitUntilConnected()
        {
            return runMessageLoopUntil ([this]
                                        { return dialog->isConnected() && dialog->isSysInfoOk() && unit.device.getPresetNumberBase() == 1; },
                                        waitMs);
        }

        /** Switches to receive mode and shows the backup options, where the player makes a choice. */
        void chooseBackup (const std::function<void (SkinnedOstraDevice&)>& choose)
        {
            // With send mode off, startTransfer opens the options panel instead of sending.
            // Nothing is requested from the unit for the backup until startBackup is called. A
            // failed ASSERT here leaves only this method, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE.
            dialog->sendMode = false;
            dialog->startTransfer();
            ASSERT_NE (dialog->backupPanel, nullptr);
            choose (unit);
        }

        SkinnedOstraDevice unit;
        std::unique_ptr<NorvaneBotDialog> dialog;
    };

    // Gives each test a simulated unit with one connected window on it, and helpers that drive the
    // window and wait for the outcome. The helpers judge the outcome by the recorded message
    // boxes, so a test that runs several transfers clears these in between.
    class NorvaneBotTransfer : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            // The base class provides the unit and the engine used in the next lines, so it has to
            // run first.
            SimulatedUnitFixture::SetUp();
            unit->getState().setParameter (1, 0, 83, 1.0f); // the unit counts its presets from 1
            utility = std::make_unique<Utility> (*engine, "Ostra X", folder.getFolder());
            ASSERT_TRUE (utility->waitUntilConnected());
        }

        void TearDown() override
        {
            // The window is taken down while its engine still exists. The message loop then runs
            // until the reaper has no transactions waiting, and only after that does the base
            // class remove what they may refer to.
            utility.reset();
            runMessageLoopUntil ([]
                                 { return TransactionReaper::getNumWaiting() == 0; },
                                 waitMs);
            SimulatedUnitFixture::TearDown();
        }

        NorvaneBotDialog& window() { return *utility->dialog; }

        juce::File writeFile (const juce::String& name, const juce::MemoryBlock& data)
        {
            // A second call with the same name replaces the file, which the damaged firmware cases
            // rely on.
            auto file = files.getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            return file;
        }

        // Compares the whole text, so it also fails when something was added to the message;
        // shownContaining is for parts of it.
        bool shown (const juce::String& text) const
        {
            for (const auto& box : dialogs.messageBoxes)
                if (box.text == text)
                    return true;

            return false;
        }

        /** Whether the end of a backup that did its work was said (with where its files went). */
        bool backupCompleted() const
        {
            for (const auto& box : dialogs.messageBoxes)
                if (box.text.startsWith ("Backup complete.\n\n"))
                    return true;

            return false;
        }

        bool shownContaining (const juce::String& part) const
        {
            for (const auto& box : dialogs.messageBoxes)
                if (box.text.contains (part))
                    return true;

            return false;
        }

        /** Runs a backup of what the player chooses to its end (busy falls). */
        void runBackup (const std::function<void (SkinnedOstraDevice&)>& choose)
        {
            ASSERT_NO_FATAL_FAILURE (utility->chooseBackup (choose));
            window().startBackup();
            ASSERT_TRUE (window().isBusy());
            // Busy can fall before the closing message has been shown. Waiting for messagePending
            // as well keeps the caller from looking at the recorded boxes too early.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return ! window().isBusy() && ! window().messagePending; },
                                              60000));
        }

        /** The settings backed up through the window (the system option alone); the file's path. */
        juce::String backUpTheSettings()
        {
            runBackup ([] (SkinnedOstraDevice& u)
                       { u.chooseAllOptions ({ u.dialog().SystemToggle.get() }); });
            // EXPECT is used because ASSERT does not compile in a function that returns a value.
            // The return line therefore handles an empty list itself and gives an empty path,
            // which callers check.
            EXPECT_TRUE (shownContaining ("Backup complete.\n\nSaved in "));
            EXPECT_EQ (window().writtenBackupFiles.size(), 1);
            return window().writtenBackupFiles.isEmpty() ? juce::String() : window().writtenBackupFiles[0];
        }

        /** Chooses the file and begins sending it (its panel answered with Send). */
        void beginSending (const juce::String& path)
        {
            // Boxes of earlier steps are dropped so that sendsEnd can insist on exactly one box,
            // the one from this send.
            dialogs.messageBoxes.clear();
            window().setSendMode (true);
            window().selectSendFile (path);
            // The kind is worked out when the file is selected, so a file that was not recognised
            // as a system backup stops the test before anything is sent.
            ASSERT_EQ (window().sendFileKind, (uint32_t) nbFileKind::systemBackup);
            window().startTransfer();
            ASSERT_TRUE (window().isBusy());
        }

        /** Waits until the send has ended and said so in one box; its text. */
        juce::String sendsEnd()
        {
            // All three conditions are needed: not busy, no message still to come, and at least
            // one recorded. Without the last, a moment before the box is recorded could pass for
            // the end.
            EXPECT_TRUE (runMessageLoopUntil ([this]
                                              { return ! window().isBusy() && ! window().messagePending && ! dialogs.messageBoxes.empty(); },
                                              60000));
            EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
            return dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text;
        }

        // The order of these members matters. The replacement refers to dialogs, so it is made
        // after it and undone before it is destroyed; the utility comes last and so goes before
        // the folders and the recorder.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        TempUserFolders userFolders;
        TempFolder folder, files;
        std::unique_ptr<Utility> utility;
    };
} // namespace

//==============================================================================
TEST_F (NorvaneBotTransfer, aFirmwareUpdateIsSentWithProgressAndTheUnitComesBackWithTheNewVersion)
{
    auto& state = unit->getState();
    // One major version above the installed one, so that the version read afterwards can only come
    // from the update.
    const int newMajor = state.getFirmwareMajor() + 1;
    unit->setAnswerDelay (5); // a pace at which the progress can be watched

    window().selectSendFile (writeFile ("ostra-new.syx", join (firmwareMessages (newMajor, 7, 120))).getFullPathName());
    ASSERT_EQ (window().sendFileKind, (uint32_t) nbFileKind::firmware);
    EXPECT_EQ (window().sendDisplayName, "ostra-new.syx");

    window().startTransfer();
    ASSERT_TRUE (window().isBusy());

    juce::Array<double> progressSeen;
    // The condition doubles as a probe: on each pass it notes the shown progress, keeping distinct
    // values in the order they first appear. Values shown under another progress text are left
    // out.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (window().isBusy() && window().progressText == "Transferring sysex...")
                                              progressSeen.addIfNotAlreadyThere (window().shownProgress);

                                          return ! window().isBusy(); },
                                      60000));

    // It went up step by step, never down, and the unit took the image whole.
    EXPECT_GE (progressSeen.size(), 3);

    for (int i = 1; i < progressSeen.size(); ++i)
        EXPECT_GE (progressSeen[i], progressSeen[i - 1]);

    EXPECT_EQ (state.getFirmwareMajor(), newMajor);
    EXPECT_EQ (state.getFirmwareMinor(), 7);
    // One reception for each of the 120 data messages: none was lost and none was sent twice.
    EXPECT_EQ (unit->countReceived (0x7E), 120);

    // The Ostra programs at once (no waiting phase): one box, the programming notice.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return shownContaining (programmingMarker); },
                                      waitMs));
    // The wait above needs just one matching box; this makes sure that no second one, such as a
    // completion message, came with it.
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_FALSE (window().waiting);

    // The unit restarts with its new firmware and the utility finds it again.
    unit->withdraw();
    // The loss must be noticed before the unit is published again. Otherwise the next wait could
    // be met by the old connection, and the version would be the one read before the update.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window().isConnected(); },
                                      waitMs));
    unit->republish();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return window().isConnected(); },
                                      waitMs));
    EXPECT_EQ ((int) window().getVersionRecord().major, newMajor);
    EXPECT_EQ ((int) window().getVersionRecord().minor, 7);
    EXPECT_FALSE (shownContaining ("No response"));
}

TEST_F (NorvaneBotTransfer, aDamagedFirmwareFileIsRefusedBeforeAnythingIsSent)
{
    // Five messages: the header at index 0, data at 1 to 3 and the end at 4. Each damaged variant
    // below starts from a copy of these.
    const auto whole = firmwareMessages (unit->getState().getFirmwareMajor() + 1, 0, 3);

    auto withoutEnd = whole;
    withoutEnd.pop_back();

    auto flipped = whole;
    std::vector<uint8_t> bytes (flipped[2].getRawData(), flipped[2].getRawData() + flipped[2].getRawDataSize());
    // Flipping the lowest bit keeps the byte a valid SysEx data byte below 0x80, so the frame
    // still looks whole and only its checksum gives the damage away.
    bytes[20] ^= 0x01;
    SysExCodec::assignMessage (flipped[2], juce::MidiMessage (bytes.data(), (int) bytes.size()));

    auto cutShort = join (whole);
    // A data message carries 1024 words, which is at least 2048 bytes, so cutting off 700 leaves a
    // file that stops inside a message and not between two.
    cutShort.setSize (cutShort.getSize() - 700);

    auto twoImages = whole;
    // Each image is valid by itself; the refusal has to come from there being two in one file.
    twoImages.insert (twoImages.end(), whole.begin(), whole.end());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "the end missing", join (withoutEnd) },
        { "a damaged data message", join (flipped) },
        { "cut short", cutShort },
        { "two images", join (twoImages) },
    };

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        dialogs.messageBoxes.clear();
        window().selectSendFile (writeFile ("damaged.syx", data).getFullPathName());

        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
        EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("The selected firmware file is damaged and cannot be sent.\n"));
        // A refused file leaves nothing selected, so the startTransfer below has no data to send
        // and must not make the window busy.
        EXPECT_TRUE (window().sendData.isEmpty());
        EXPECT_TRUE (window().sendDisplayName.isEmpty());

        window().startTransfer();
        EXPECT_FALSE (window().isBusy());
    }

    // Whatever the refusals had started would have reached the unit before a read sent after them.
    ASSERT_TRUE (drainMessageQueue());
    // Checked after the message queue has been emptied, so work that a refusal had merely queued
    // would have started by now.
    EXPECT_FALSE (engine->getMultiMessageSender().isBusy());
    ASSERT_TRUE (roundTripThroughEngine (*engine));
    EXPECT_EQ (unit->countReceived (0x7D), 0);
}

TEST_F (NorvaneBotTransfer, anImageTheUnitRefusesEndsWithItsErrorAndTheUnitKeepsItsFirmware)
{
    // Every frame is whole, but a word of the image is not what its checksum says: only the unit can tell.
    auto& state = unit->getState();
    const int installedMajor = state.getFirmwareMajor();
    // 2048 words make two data messages, so the list is header, data, data, end. Word 100 lies in
    // the first 1024, which puts the change in messages[1].
    std::vector<uint16_t> words (2048, 0x1234);
    auto messages = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, words, installedMajor + 1, 0);
    words[100] = 0x4321;
    const auto changed = SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, words, installedMajor + 1, 0);
    // The swapped message was built with its own frame checksum, so it passes as a frame. The rest
    // of the list still belongs to the unchanged words, and the mismatch shows only when the unit
    // checks the image as a whole.
    messages[1] = changed[1];

    window().selectSendFile (writeFile ("mixed.syx", join (messages)).getFullPathName());
    ASSERT_EQ (window().sendFileKind, (uint32_t) nbFileKind::firmware);
    window().startTransfer();

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window().isBusy() && ! dialogs.messageBoxes.empty(); },
                                      waitMs));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // The error text is asked from the device object, so this checks that the unit's bad checksum
    // status reached the window, independent of how it is worded.
    EXPECT_EQ (dialogs.messageBoxes[0].text, "The connected device returned the following error status:\n" + utility->unit.device.getErrorText (SimulatedSystemTransfers::badImageChecksum));
    EXPECT_EQ (state.getFirmwareMajor(), installedMajor);

    // The unit still answers.
    const int asked = unit->countReceived (0x08);
    // Makes the window start over with the unit. The count taken just before proves that new 0x08
    // requests reached the unit, and that the wait was not met by what the window already knew.
    window().resetDeviceState();
    ASSERT_TRUE (utility->waitUntilConnected());
    EXPECT_GT (unit->countReceived (0x08), asked);
}

TEST_F (NorvaneBotTransfer, aUnitUnpluggedMidTransferEndsWithAClearMessageAndAnswersWhenBack)
{
    auto& state = unit->getState();
    const int installedMajor = state.getFirmwareMajor();
    // With 200 data messages and delayed answers, the transfer is still far from its end when the
    // tenth message has arrived and the unit is withdrawn.
    unit->setAnswerDelay (5);
    window().selectSendFile (writeFile ("ostra-new.syx", join (firmwareMessages (installedMajor + 1, 0, 200))).getFullPathName());
    window().startTransfer();

    // Unplugged once the unit has taken some of the image's data.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return unit->countReceived (0x7E) >= 10; },
                                      waitMs));
    unit->withdraw();

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window().isBusy() && ! dialogs.messageBoxes.empty(); },
                                      waitMs));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    const auto text = dialogs.messageBoxes[0].text;
    // Either the vanished port or the missing answer may be noticed first, so both openings are
    // accepted. What matters is that one clear message appears and that it does not claim
    // completion.
    EXPECT_TRUE (text.startsWith ("The connection to the device was lost during the transfer.") || text.startsWith ("No response received."))
        << text;
    EXPECT_FALSE (text.contains (completeMarker));
    EXPECT_FALSE (window().waiting);
    EXPECT_EQ (state.getFirmwareMajor(), installedMajor);

    // The delay was only there to make the transfer slow enough to interrupt.
    unit->setAnswerDelay (0);
    unit->republish();
    ASSERT_TRUE (utility->waitUntilConnected());
    EXPECT_EQ ((int) window().getVersionRecord().major, installedMajor);
    // The round trip and the drained queue give leftovers of the broken transfer time to surface.
    // The box count must still be one after them.
    ASSERT_TRUE (roundTripThroughEngine (*engine));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
}

//==============================================================================
TEST_F (NorvaneBotTransfer, aBackupWrittenToFilesRestoresAFreshUnit)
{
    auto& state = unit->getState();
    // Three kinds of change, each kept in a different place: the unit's name, one parameter, and a
    // preset copied from slot 7 to slot 3 under a new name. The first two belong to the system
    // file and the last to bank A.
    state.setUnitName ("Backed Up Rig");
    state.setParameter (199, 0, 1944, 76.0f);
    auto tone = state.getPreset (7);
    tone.name = "Saved Tone";
    state.setPreset (3, tone);

    ASSERT_NO_FATAL_FAILURE (runBackup ([] (SkinnedOstraDevice& u)
                                        { u.chooseAllOptions ({ u.dialog().SystemToggle.get(), u.dialog().PresetBankAToggle.get() }); }));
    ASSERT_TRUE (backupCompleted());
    ASSERT_EQ (window().writtenBackupFiles.size(), 2);

    const auto base = utility->unit.device.backupBaseName;
    EXPECT_EQ (juce::File (window().writtenBackupFiles[0]).getFileName(), "Ostra-" + base + "-system+gb+px.syx");
    EXPECT_EQ (juce::File (window().writtenBackupFiles[1]).getFileName(), "Ostra-" + base + "-bank-A.syx");

    // The end says where the files went.
    const auto savedIn = juce::File (window().writtenBackupFiles[0]).getParentDirectory().getFullPathName();
    EXPECT_TRUE (shown ("Backup complete.\n\nSaved in " + savedIn + ":\nOstra-" + base + "-system+gb+px.syx\nOstra-" + base + "-bank-A.syx"));

    // A fresh unit of the same seed, restored through a second window from those files.
    auto fresh = SimulatedUnitPorts::publishInProcess (seed, "Ostra Fresh", "Ostra Fresh");
    ASSERT_NE (fresh, nullptr);
    // As in SetUp, this is set before the window connects, because waitUntilConnected waits for a
    // preset base of 1.
    fresh->getState().setParameter (1, 0, 83, 1.0f);
    // Shows that the units differ before the restore; otherwise the equality at the end would
    // prove nothing.
    ASSERT_FALSE (fresh->getState().hasSameContentsAs (state));
    auto freshEngine = std::make_unique<MidiProcessing>();
    ASSERT_TRUE (freshEngine->openPorts ("Ostra Fresh", "Ostra Fresh", true));
    {
        // Lives in its own block so that this second window is gone before freshEngine is reset
        // below.
        Utility restorer (*freshEngine, "Ostra Fresh", folder.getFolder());
        ASSERT_TRUE (restorer.waitUntilConnected());
        dialogs.popupMenuAnswer = 1; // bank A

        // Goes through the files in the order they were written, system file first and bank A
        // second. The popup answer set above is used when the bank panel asks for the target.
        for (const auto& path : window().writtenBackupFiles)
        {
            SCOPED_TRACE (path);
            dialogs.messageBoxes.clear();
            restorer.dialog->selectSendFile (path);
            ASSERT_FALSE (restorer.dialog->sendData.isEmpty());
            restorer.dialog->startTransfer();
            ASSERT_TRUE (restorer.dialog->isBusy());
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return ! restorer.dialog->isBusy() && ! restorer.dialog->messagePending; },
                                              60000));
            EXPECT_FALSE (shownContaining ("error")) << (dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes[0].text);
        }
    }

    // The window being done does not mean the unit is: it may still be storing what it received,
    // so its state is compared only once it is idle.
    ASSERT_TRUE (fresh->waitUntilIdle (30000));
    EXPECT_EQ (fresh->getState().getUnitName(), "Backed Up Rig");
    EXPECT_EQ (fresh->getState().getPresetName (3), "Saved Tone");

    // Compared slot by slot so that a failure names the slot; the comparison of the whole contents
    // below could only say that something differs.
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_TRUE (fresh->getState().getPreset (slot) == state.getPreset (slot)) << slot;

    // What a system backup and bank A hold is all the fresh unit lacked.
    EXPECT_TRUE (fresh->getState().hasSameContentsAs (state));
    freshEngine.reset();
}

TEST_F (NorvaneBotTransfer, aUserCabBankBackupKeepsEveryCabInItsSlotOrderAndPassesOverTheEmptySlots)
{
    // Two cabs far apart among empty slots, the first slot and the last included.
    auto& state = unit->getState();

    // Empties all 1024 slots of the bank, so that the two cabs written next are the only ones the
    // backup can find.
    for (int slot = 0; slot < 1024; ++slot)
        SimulatedCabinets::clearCabinet (state, 2, slot);

    ASSERT_EQ (SimulatedCabinets::writeCabinet (state, 2, 0, SimulatedCabinets::makeSeededImage (7, 2, 0, "First Room")), SimulatedCabinets::accepted);
    ASSERT_EQ (SimulatedCabinets::writeCabinet (state, 2, 1023, SimulatedCabinets::makeSeededImage (7, 2, 1023, "Last Room")), SimulatedCabinets::accepted);

    // The window asks one slot a tick; its ticks come faster here than its timer gives them, so
    // that the 1024 slots take seconds instead of minutes.
    ASSERT_NO_FATAL_FAILURE (utility->chooseBackup ([] (SkinnedOstraDevice& u)
                                                    { u.chooseAllOptions ({ u.dialog().SystemToggle.get(), u.dialog().CabBank1Toggle.get() }); }));
    window().startBackup();
    ASSERT_TRUE (window().isBusy());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          // Calls the timer's method directly on each pass of the
                                          // message loop, in addition to the ticks the timer
                                          // itself delivers.
                                          window().timerCallback();
                                          return ! window().isBusy() && ! window().messagePending; },
                                      120000))
        << unit->countReceived (0x19) << " cab requests";
    ASSERT_TRUE (backupCompleted()) << (dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text);
    ASSERT_EQ (window().writtenBackupFiles.size(), 2);
    const juce::File cabs (window().writtenBackupFiles[1]);
    EXPECT_EQ (cabs.getFileName(), "Ostra-" + utility->unit.device.backupBaseName + "-user-cab-bank-1.syx");
    // One request for each slot, empty ones included: none was skipped, and no empty slot was
    // taken for a lost reply and asked for again.
    EXPECT_EQ (unit->countReceived (0x19), 1024);

    // Exactly the unit's two cabs, each as the unit dumps it, first slot first.
    juce::MemoryBlock data;
    ASSERT_TRUE (cabs.loadFileAsData (data));
    // Builds the expected bytes for one cab from the unit's own state. This bank's slots are
    // numbered from 2048 on, so slot 1023 is dumped as 3071. The slot must hold a cab, as 0 and
    // 1023 do here.
    const auto expected = [&] (int slot)
    {
        juce::MemoryBlock one;

        for (const auto& message : SimulatedCabinets::makeStandardMessages (SimulatedCabinets::getCabinet (state, 2, slot)->words, 2048 + slot))
            one.append (message.getRawData(), (size_t) message.getRawDataSize());

        return one;
    };
    juce::MemoryBlock both (expected (0));
    both.append (expected (1023).getData(), expected (1023).getSize());
    EXPECT_TRUE (data == both) << data.getSize() << " bytes against " << both.getSize();
}

TEST_F (NorvaneBotTransfer, aBackupThatStopsSaysWhatWasWrittenAndWhatWasNotAsAnError)
{
    // Every answer to a cab request is lost: the system file is written, the cab bank is not.
    SimulatedUnitPorts::FaultTarget target;
    // Limits the fault to replies of function 0x19, so the system backup that comes first is
    // answered as usual.
    target.function = 0x19;
    unit->setFaultTarget (target);
    // A count far above the number of requests the backup can make, so that repeated requests go
    // unanswered as well.
    unit->dropNextReplies (1000000);

    ASSERT_NO_FATAL_FAILURE (runBackup ([] (SkinnedOstraDevice& u)
                                        { u.chooseAllOptions ({ u.dialog().SystemToggle.get(), u.dialog().CabBank1Toggle.get() }); }));
    unit->setFaultTarget ({});

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    const auto& box = dialogs.messageBoxes[0];
    const auto base = utility->unit.device.backupBaseName;
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    // Slot 1 is named because the very first cab request already fails. The cause, the file that
    // was written and the part that is missing all stand in the one box.
    EXPECT_EQ (box.text, "Message timeout: User Cab Bank 1: slot 1 of 1024\n\nWritten: Ostra-" + base + "-system+gb+px.syx.\nNot backed up: User Cab Bank 1.");
    EXPECT_FALSE (shownContaining ("Backup complete."));
}

TEST_F (NorvaneBotTransfer, aLostOrLateReplyIsAskedForAgainAndTheFileIsTheSame)
{
    const auto currentPreset = [] (SkinnedOstraDevice& u)
    { u.dialog().selectMode (false, false, true, false); };
    // An undisturbed backup of the same preset comes first; its file is what the faulty runs must
    // reproduce byte for byte.
    ASSERT_NO_FATAL_FAILURE (runBackup (currentPreset));
    ASSERT_TRUE (backupCompleted());
    ASSERT_EQ (window().writtenBackupFiles.size(), 1);
    juce::MemoryBlock clean;
    ASSERT_TRUE (juce::File (window().writtenBackupFiles[0]).loadFileAsData (clean));
    ASSERT_EQ (countPresetHeaders (clean), 1);

    // A named way to disturb the unit. inject runs after the fault target has been set, so the
    // lost or late reply is the one the target picks.
    struct Fault
    {
        const char* what;
        std::function<void (SimulatedUnitPorts&)> inject;
    };

    const Fault faults[] = {
        { "a lost reply", [] (SimulatedUnitPorts& u)
          { u.dropNextReplies (1); } },
        // Held until the unit is asked again, then sent before that asking's own replies: the
        // late reply is the first the second asking receives.
        { "a late reply", [] (SimulatedUnitPorts& u)
          {
              u.answerNextLate (1, 600000);
              SimulatedUnitPorts::FaultTarget again;
              // The first 0x03 request is the backup's original one and is passed over; the
              // second, the repeat, releases the held reply. The hold of 600000 is longer than
              // runBackup waits, so the reply cannot arrive by time alone.
              again.function = 0x03;
              again.skip = 1;
              u.sendWaitingRepliesOnRequest (again);
          } },
    };

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        dialogs.messageBoxes.clear();
        const int asked = unit->countReceived (0x03);

        // The fourth reply to the preset request is lost, or comes after the request has timed out.
        SimulatedUnitPorts::FaultTarget target;
        target.function = 0x03;
        // The skip counts replies to pass over: three go through and the fourth is hit, so the
        // window already holds part of the preset when the fault strikes.
        target.skip = 3;
        unit->setFaultTarget (target);
        fault.inject (*unit);

        ASSERT_NO_FATAL_FAILURE (runBackup (currentPreset));
        EXPECT_TRUE (backupCompleted());
        // At least two more requests, the original and one repeat. The upper limit of four makes
        // sure that the window does not keep asking.
        EXPECT_GE (unit->countReceived (0x03), asked + 2); // asked again
        EXPECT_LE (unit->countReceived (0x03), asked + 4);
        ASSERT_EQ (window().writtenBackupFiles.size(), 1);

        // Numbered beside the first file, and holding the same preset, nothing of the late reply.
        const juce::File written (window().writtenBackupFiles[0]);
        EXPECT_TRUE (written.getFileName().contains (" ("));
        juce::MemoryBlock again;
        ASSERT_TRUE (written.loadFileAsData (again));
        // Parts of the first, broken answer or the late reply would make the file longer or
        // different, so equality shows that the repeat started from nothing.
        EXPECT_TRUE (again == clean);
        unit->setFaultTarget ({});
    }
}

TEST_F (NorvaneBotTransfer, aSettingsBackupWhoseReplyCameOutOfOrderIsAskedForAgainAndWrittenInOrder)
{
    const auto settings = [] (SkinnedOstraDevice& u)
    { u.chooseAllOptions ({ u.dialog().SystemToggle.get() }); };
    // The reference file, taken while the replies still come in order.
    ASSERT_NO_FATAL_FAILURE (runBackup (settings));
    ASSERT_TRUE (backupCompleted());
    ASSERT_EQ (window().writtenBackupFiles.size(), 1);
    juce::MemoryBlock clean;
    ASSERT_TRUE (juce::File (window().writtenBackupFiles[0]).loadFileAsData (clean));

    // The unit sends the header, its data and the end at once; the header (skip 0) or the first
    // data message (skip 1) comes late, well within the request's time, after the end.
    for (const int skip : { 0, 1 })
    {
        SCOPED_TRACE (skip);
        dialogs.messageBoxes.clear();
        const int asked = unit->countReceived (SimulatedSystemTransfers::functionBackupRequest);
        SimulatedUnitPorts::FaultTarget target;
        // The target names the request's function, and skip then chooses which of the replies to
        // it is delayed: 0 for the header, 1 for the first data message.
        target.function = SimulatedSystemTransfers::functionBackupRequest;
        target.skip = skip;
        unit->setFaultTarget (target);
        unit->answerNextLate (1, 600);

        ASSERT_NO_FATAL_FAILURE (runBackup (settings));
        EXPECT_TRUE (backupCompleted());
        // Exactly two here, unlike a range: the replies all arrive, so one repeat is enough, and
        // the second answer comes undelayed because only one reply was held.
        EXPECT_EQ (unit->countReceived (SimulatedSystemTransfers::functionBackupRequest), asked + 2); // asked again, once
        ASSERT_EQ (window().writtenBackupFiles.size(), 1);
        juce::MemoryBlock again;
        ASSERT_TRUE (juce::File (window().writtenBackupFiles[0]).loadFileAsData (again));
        EXPECT_TRUE (again == clean) << "the file holds the replies as they came";
        unit->setFaultTarget ({});
    }
}

TEST_F (NorvaneBotTransfer, aCancelledBackupWritesWhatItHasAsAPartialFile)
{
    // Slows the 128 presets enough for the cancel to land while the bank is still coming in.
    unit->setAnswerDelay (2);
    ASSERT_NO_FATAL_FAILURE (utility->chooseBackup ([] (SkinnedOstraDevice& u)
                                                    { u.chooseAllOptions ({ u.dialog().PresetBankAToggle.get() }); }));
    window().startBackup();

    // Cancelled once five presets of the bank are in.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return countPresetHeaders (window().backupData) >= 5; },
                                      waitMs));
    window().cancelTransfer();
    // The pending note may never be seen if the cancel takes effect at once, so an already idle
    // window is accepted too.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return window().progressText.endsWith (" (Cancel pending)") || ! window().isBusy(); },
                                      waitMs));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window().isBusy() && ! window().messagePending; },
                                      waitMs));

    ASSERT_TRUE (shown ("Backup has been cancelled.\nPartial backup file written to disk."));
    ASSERT_EQ (window().writtenBackupFiles.size(), 1);
    const juce::File partial (window().writtenBackupFiles[0]);
    EXPECT_EQ (partial.getFileName(), "Ostra-" + utility->unit.device.backupBaseName + "-bank-A-partial.syx");
    juce::MemoryBlock data;
    ASSERT_TRUE (partial.loadFileAsData (data));
    const int presets = countPresetHeaders (data);
    // Presets may still arrive between the cancel and its taking effect, so the file can hold more
    // than five, but it must stay short of the bank's 128.
    EXPECT_GE (presets, 5);
    EXPECT_LT (presets, 128);
    // What was collected is let go once it is on disk, so it cannot end up in the next backup.
    EXPECT_TRUE (window().backupData.isEmpty());
}

TEST_F (NorvaneBotTransfer, backupFilesReadBackAreBoundedRegularFiles)
{
    // A folder, a named pipe and a file larger than any the unit takes are not read.
    const auto pipe = files.getChildFile ("pipe.syx");
    // Opening a named pipe for reading blocks until something writes to it, so a window that
    // simply opened the file would hang here. The refusal has to rest on the kind of file.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = files.getChildFile ("huge.syx");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        // Begins like a SysEx file, so that the size is the reason for the refusal. The length is
        // given because the text contains a zero byte. The block closes the stream before the file
        // is stretched.
        out.write ("\xF0\x00\x01\x74", 4);
    }
    // truncate also lengthens a file, here to one byte more than the limit, without the test
    // having to write the data.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), (off_t) NorvaneBotDialog::maxSendFileBytes + 1), 0);

    for (const auto& file : { pipe, huge })
    {
        SCOPED_TRACE (file.getFileName());
        dialogs.messageBoxes.clear();
        window().selectSendFile (file.getFullPathName());
        EXPECT_TRUE (window().sendData.isEmpty());
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("The file \"" + file.getFileName() + "\" cannot be sent: "));
    }

    dialogs.messageBoxes.clear();
    // Unlike the pipe and the oversized file, a folder is passed over without any message.
    window().selectSendFile (files.getFolder().getFullPathName());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (window().sendData.isEmpty());
}

//==============================================================================
TEST_F (NorvaneBotTransfer, aSystemRestoreReplacesTheSettingsItNamesAndLeavesSongsSetlistsAndPresetsAsTheyAre)
{
    auto& state = unit->getState();
    ASSERT_TRUE (SystemFileContents::setUpForBackup (state));
    const auto backup = backUpTheSettings();
    ASSERT_TRUE (backup.isNotEmpty());
    // Taken after the backup, these are the values the file holds, and they serve as the restore's
    // side of the expected result.
    const auto backedUp = state.getUnitValues();

    // Everything is changed after the backup, so that each value read later shows whether it came
    // from the file or was left alone.
    ASSERT_TRUE (SystemFileContents::changeEverything (state));
    const auto changed = state.getUnitValues();
    std::vector<SimulatedUnitState::Preset> presets;

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        presets.push_back (state.getPreset (number));

    ASSERT_NO_FATAL_FAILURE (beginSending (backup));
    EXPECT_EQ (sendsEnd(), "Transfer complete!\nPlease reboot the Ostra.");
    // The closing message can come while the unit is still busy, so its state is read only when it
    // is idle.
    ASSERT_TRUE (unit->waitUntilIdle (30000));

    // Read back: the settings and layouts are the backup's, the songs, setlists and presets as changed.
    EXPECT_EQ (state.getUnitValues(), SystemFileContents::afterRestore (changed, backedUp));
    EXPECT_EQ (state.getUnitName(), "Backed Up Rig");
    EXPECT_EQ (state.getParameter (199, 0, 1944), 76.0f);
    EXPECT_EQ (state.getParameter (1, 0, 1500), 0.0f);
    EXPECT_EQ (SimulatedFrontPanel (state).execute ("setlist 2"), "ok setlist 2 = \"Friday Gig\" songs 40");
    EXPECT_EQ (SimulatedSetlists::getName (state, SimulatedSetlists::firstSongName), "Encore");
    // Song names lie five parameters apart, so 5 * 39 = 195 leads to the fortieth and last song of
    // the setlist above.
    EXPECT_EQ (SimulatedSetlists::getName (state, SimulatedSetlists::firstSongName + 5 * 39), "Closer");

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        EXPECT_TRUE (state.getPreset (number) == presets[(size_t) number]) << number;
}

TEST_F (NorvaneBotTransfer, aSystemRestoreCutShortSaysWhetherTheSettingsWereReplaced)
{
    auto& state = unit->getState();
    ASSERT_TRUE (SystemFileContents::setUpForBackup (state));
    const auto backup = backUpTheSettings();
    ASSERT_TRUE (backup.isNotEmpty());
    const auto backedUp = state.getUnitValues();

    // The same backup with an end whose checksum the unit finds wrong.
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (backup).loadFileAsData (file));
    auto damaged = file;
    // The end message is the last 11 bytes of the file: the function at index 5, the XOR at 6 to
    // 8, the frame checksum at 9 and F7 at 10. The assertion below guards these offsets.
    auto* end = static_cast<uint8_t*> (damaged.getData()) + damaged.getSize() - 11; // F0 00 01 74 12 53, the XOR, checksum, F7
    ASSERT_EQ (end[5], SimulatedSystemTransfers::functionBackupEnd);
    end[8] ^= 0x01;
    // The frame checksum is computed again over the first nine bytes, so the damaged end passes as
    // a frame. What remains wrong is the checksum over the whole backup, which the unit judges.
    end[9] = SysExCodec::checksum (end, 9);
    const auto damagedPath = writeFile ("damaged-system.syx", damaged).getFullPathName();

    // The three possible accounts of the settings after a failed restore. They differ by what the
    // window can know: the end never went out, the unit refused it, or its answer was lost.
    const juce::String asItWas ("As it was: the Ostra's Global Blocks, Global Settings and Foot Control Settings.");
    const juce::String notSent (" The end of the backup never reached the Ostra, which replaces nothing before the whole backup has arrived.");
    const juce::String unknown ("Unknown: the Ostra's Global Blocks, Global Settings and Foot Control Settings hold either what they held or all of the backup, "
                                "because the Ostra's answer to the end of the backup never arrived.");

    // One way for a restore to end early, with the text the player is to see and whether the unit
    // took the backup over in spite of it.
    struct Case
    {
        const char* what;
        juce::String path;
        uint8_t heldBack;                       ///< the answer to the first message of this function is lost (0: none)
        std::function<void()> whenTheUnitHasIt; ///< done once the unit has received that message
        juce::String begins, ends;
        bool replaced;
    };

    // Losing the answer to a chosen message holds the transfer at a known point: the unit has the
    // message while the window still waits. Cancelling or unplugging then happens at the same
    // stage each time and does not race with the transfer.
    const Case cases[] = {
        { "the player cancels while the unit holds the backup's data", backup, SimulatedSystemTransfers::functionBackupData,
          [this]
          { window().cancelTransfer(); },
          "Transfer cancelled!\nReboot the Ostra before attempting another system restore.\n\n", asItWas + notSent, false },
        { "the unit refuses the backup's end", damagedPath, 0, nullptr,
          "The connected device returned the following error status:\nBad image checksum\n\n", asItWas + " The Ostra refused the backup and replaced nothing.", false },
        { "unplugged while the unit holds the backup's data", backup, SimulatedSystemTransfers::functionBackupData,
          [this]
          { unit->withdraw(); },
          "", asItWas + notSent, false },
        { "unplugged once the unit has taken the backup's end, its answer lost", backup, SimulatedSystemTransfers::functionBackupEnd,
          [this]
          { unit->withdraw(); },
          "", unknown, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Done again for each case, so that a restore which replaced the settings cannot influence
        // the next comparison.
        ASSERT_TRUE (SystemFileContents::changeEverything (state));
        const auto changed = state.getUnitValues();
        // The unit's counts run on through all cases, so the arrival of this case's message is
        // recognised by an increase and not by a fixed number.
        const auto received = c.heldBack != 0 ? unit->countReceived (c.heldBack) : 0;

        if (c.heldBack != 0)
        {
            SimulatedUnitPorts::FaultTarget target;
            target.function = c.heldBack;
            // Must be in place before the sending begins, or the answer could already have gone
            // out. One lost reply is enough to stop the window at that message.
            unit->dropRepliesTo (target, 1);
        }

        ASSERT_NO_FATAL_FAILURE (beginSending (c.path));

        if (c.whenTheUnitHasIt != nullptr)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return unit->countReceived (c.heldBack) > received; },
                                              waitMs));
            c.whenTheUnitHasIt();
        }

        const auto text = sendsEnd();
        EXPECT_TRUE (text.startsWith (c.begins)) << text;
        EXPECT_TRUE (text.endsWith (c.ends)) << text;
        EXPECT_FALSE (text.contains ("Transfer complete!")) << text;
        // In the last case the unit had the complete backup and replaced its settings although the
        // window could not learn of it. In the other three the values must be exactly those from
        // before the send.
        EXPECT_EQ (state.getUnitValues(), c.replaced ? SystemFileContents::afterRestore (changed, backedUp) : changed);
        EXPECT_EQ (state.getUnitName(), c.replaced ? "Backed Up Rig" : "Changed Rig");

        // The unit is plugged back for the next case.
        unit->clearFaults();

        // Only the cases that unplugged the unit need this. Waiting for the connection lets the
        // next case start from a window that knows its unit again.
        if (unit->isWithdrawn())
        {
            unit->republish();
            ASSERT_TRUE (utility->waitUntilConnected());
        }
    }
}
