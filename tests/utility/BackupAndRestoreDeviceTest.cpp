/*
 * Backs up one simulated unit to files on disk and restores those files to a second one, driving
 * the device code and MIDI engine in process. backUp turns the device's requests into files;
 * restore classifies and prepares a file, then runs it through the engine's paced sender. The
 * tests compare the two units' states afterwards. Both helpers need the message loop to run while
 * they wait, and the receiving unit must be idle before its state is read.
 */
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "sim/SimulatedUnitPorts.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"

namespace
{
    // Shared by both units, so they start with the same contents and differ only by what a test
    // changes.
    constexpr int64_t seed = 23;

    /** Sends every request of a backup run to the engine's unit and writes each item's file into folder. */
    juce::StringArray backUp (OstraDevice& device, MidiProcessing& engine, const juce::File& folder)
    {
        juce::StringArray written;
        // Gathers replies across requests, because an item may take several; it is emptied only
        // when the item's file has been written.
        juce::MemoryBlock collected;
        device.startBackup();

        for (;;)
        {
            // Fresh for each request, so a value left from the previous item cannot pass for this
            // one's.
            juce::String prefix, fileName, itemText;
            double progress = 0.0;
            bool itemDone = false;
            auto request = device.nextBackupRequest (prefix, fileName, itemText, progress, itemDone);

            // A null request is the normal end of the run, not an error.
            if (request == nullptr)
                break;

            engine.queueTransaction (request.get());
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              { return request->getStatus() != SysExTransaction::pending; },
                                              30000))
                << itemText;
            EXPECT_EQ (request->getStatus(), (uint32_t) SysExTransaction::complete) << itemText;
            EXPECT_EQ ((uint32_t) request->getNumResponses(), request->getExpectedCount()) << itemText;
            // The engine works on a bare pointer, so it must have let go before the request goes
            // out of scope at the end of this turn. A final status alone does not show that.
            request->waitForRelease (5000);

            juce::MemoryBlock replies;
            request->getAllResponseBytes (replies);
            collected.append (replies.getData(), replies.getSize());

            if (itemDone)
            {
                EXPECT_TRUE (fileName.isNotEmpty());
                EXPECT_TRUE (folder.getChildFile (fileName).replaceWithData (collected.getData(), collected.getSize()));
                written.add (fileName);
                collected.reset();
            }
        }

        return written;
    }

    /** Prepares a file as the utility does (the user sending to destination index) and sends it with the engine's paced sender. */
    bool restore (OstraDevice& device, MidiProcessing& engine, const juce::MemoryBlock& file, int destination)
    {
        // Declared before the replacement, so the replacement is undone while this object still
        // exists.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement (dialogs);
        // The popup's answers count from 1: destination 0 is answer 1, and destination 3 is answer
        // 4.
        dialogs.popupMenuAnswer = destination + 1;
        answerSendPanels (device);

        juce::String refusal;
        EXPECT_GE (device.classifyFile (file, refusal), (int) nbFileKind::preset) << refusal;
        SendList plan;

        if (! prepareNow (device, "backup.syx", file, plan))
            return false;

        auto& sender = engine.getMultiMessageSender();
        // The sender belongs to the engine and is used again for the next file, so time-outs from
        // the previous plan have to go first.
        sender.clearTimeoutTable();
        sender.setDefaultTimeoutMs (3000);

        // These override the default of 3000 ms for the functions the plan names; the others keep
        // it.
        for (const auto& entry : plan.timeouts)
            sender.setTimeoutForFunction (entry.function, entry.milliseconds);

        sender.setMessage (nullptr, 0, 0);
        sender.setNoReplyExpected (! plan.awaitReplies);

        if (! sender.setData (plan.data.getData(), plan.data.getSize(), OstraDevice::modelByte) || ! sender.start (1))
            return false;

        // The sender needs the message loop to advance. Its state is read only once it is no
        // longer busy, as a run in progress is not yet done.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! sender.isBusy(); },
                                          60000));
        // A message box during preparation or sending would mean the user was told of a problem,
        // so it fails the test even if the send completes.
        EXPECT_TRUE (dialogs.messageBoxes.empty());
        return sender.getState() == SysExMultiMsgTimer::done;
    }

    class BackupAndRestoreDeviceTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            source = SimulatedUnitPorts::publishInProcess (seed, "Ostra Source", "Ostra Source");
            fresh = SimulatedUnitPorts::publishInProcess (seed, "Ostra Fresh", "Ostra Fresh");
            ASSERT_NE (source, nullptr);
            ASSERT_NE (fresh, nullptr);
        }

        // Uses one name for both directions. A failed opening is reported but the engine is still
        // returned, so the caller's later steps fail too.
        std::unique_ptr<MidiProcessing> connectTo (const juce::String& portName)
        {
            auto engine = std::make_unique<MidiProcessing>();
            EXPECT_TRUE (engine->openPorts (portName, portName, true));
            return engine;
        }

        TempFolder folder;
        std::unique_ptr<SimulatedUnitPorts> source, fresh;
        SkinnedOstraDevice unit;
    };
} // namespace

TEST_F (BackupAndRestoreDeviceTest, aBackupWrittenToDiskRestoresAFreshUnitToTheSameState)
{
    // The player's own changes: the unit's name, the global block and layouts, presets of banks A and B.
    auto& state = source->getState();
    state.setUnitName ("Backed Up Rig");
    state.setParameter (1, 0, 83, 1.0f);
    state.setParameter (199, 0, 1944, 76.0f);
    // A copy: renaming it leaves preset 7 as it was, and only slot 3 receives the new name.
    auto tone = state.getPreset (7);
    tone.name = "Saved Tone";
    state.setPreset (3, tone);
    // Banks hold 128 presets, so slot 140 is the 13th of bank B (128 + 12), and slots 200 and 250
    // lie in bank B as well.
    state.setPresetName (140, "Bank B Lead");
    state.setPreset (200, state.getPreset (250));
    // Without a difference at the start, the final comparison would pass even if nothing were
    // restored.
    ASSERT_FALSE (fresh->getState().hasSameContentsAs (state));

    auto& d = unit.dialog();
    unit.chooseAllOptions ({ d.SystemToggle.get(), d.PresetBankAToggle.get(), d.PresetBankBToggle.get() });

    juce::StringArray files;
    {
        // The inner scope closes the connection to the source before the one to the fresh unit is
        // opened.
        auto engine = connectTo ("Ostra Source");
        files = backUp (unit.device, *engine, folder.getFolder());
    }

    const auto base = unit.device.backupBaseName;
    const juce::StringArray expectedFiles{ "Ostra-" + base + "-system+gb+px.syx", "Ostra-" + base + "-bank-A.syx",
                                           "Ostra-" + base + "-bank-B.syx" };
    // Order matters as well as names: the restore loop picks the destination by position in this
    // list.
    ASSERT_EQ (files, expectedFiles);

    auto engine = connectTo ("Ostra Fresh");

    for (int i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE (files[i]);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (files[i]).loadFileAsData (file));
        // Only the third file, bank B, goes to destination 1; the system and bank A files use 0.
        EXPECT_TRUE (restore (unit.device, *engine, file, i == 2 ? 1 : 0));
    }

    // The sender being done does not mean the unit has finished with what it received, so its
    // state is read only after this.
    ASSERT_TRUE (fresh->waitUntilIdle (30000));
    EXPECT_EQ (fresh->getState().getUnitName(), "Backed Up Rig");
    EXPECT_EQ (fresh->getState().getPresetName (3), "Saved Tone");
    EXPECT_EQ (fresh->getState().getPresetName (140), "Bank B Lead");
    // Covers what the named checks above do not, such as the two parameters and the preset copied
    // to slot 200.
    EXPECT_TRUE (fresh->getState().hasSameContentsAs (state));
}

TEST_F (BackupAndRestoreDeviceTest, aPresetBankFileGoesToTheBankThePlayerChose)
{
    auto& d = unit.dialog();
    unit.chooseAllOptions ({ d.PresetBankAToggle.get() });
    juce::StringArray files;
    {
        auto engine = connectTo ("Ostra Source");
        files = backUp (unit.device, *engine, folder.getFolder());
    }
    ASSERT_EQ (files.size(), 1);

    juce::MemoryBlock file;
    ASSERT_TRUE (folder.getChildFile (files[0]).loadFileAsData (file));
    auto engine = connectTo ("Ostra Fresh");
    // Index 3 starts at preset 3 * 128 = 384, so bank A's presets 0 to 127 should land in 384 to
    // 511.
    ASSERT_TRUE (restore (unit.device, *engine, file, 3)); // "Bank D (Presets 384 - 511)"
    ASSERT_TRUE (fresh->waitUntilIdle (30000));

    for (int slot = 0; slot < 128; ++slot)
    {
        EXPECT_TRUE (fresh->getState().getPreset (384 + slot) == source->getState().getPreset (slot)) << slot;
        // The fresh unit's own bank A must be untouched. The source can stand in for its earlier
        // contents because both began from the same seed and this test edits neither.
        EXPECT_TRUE (fresh->getState().getPreset (slot) == source->getState().getPreset (slot)) << slot;
    }

    // Exact counts, one of each per preset in the bank: a repeated message would fail here though
    // the final state might look right.
    EXPECT_EQ (fresh->countReceived (0x77), 128);
    EXPECT_EQ (fresh->countReceived (0x79), 128);
}
