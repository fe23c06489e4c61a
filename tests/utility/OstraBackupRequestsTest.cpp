/*
 * Checks, without sending anything, which SysEx requests a backup would make and how it names and
 * reports them. Most tests tick options or pick a mode in the device's dialog, call startBackup to
 * fill the queue, then draw requests one by one through next until a null request marks the end.
 * Because each draw moves the device's backup state forward, the order of calls matters.
 * functionAndPayload strips the framing, so expectations list just the function byte and its data.
 */
#include "comm/SysExTransaction.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/readouts/KELSpinControl.h"

namespace
{
    // Holds one draw from the device: the request, which the step owns, and the values
    // nextBackupRequest writes through its reference parameters. A null request means nothing is
    // left to ask for.
    struct Step
    {
        std::unique_ptr<SysExTransaction> request;
        juce::String prefix, fileName, itemText;
        double progress = 0.0;
        bool itemDone = false;
    };

    Step next (OstraDevice& device)
    {
        Step step;
        step.request = device.nextBackupRequest (step.prefix, step.fileName, step.itemText, step.progress, step.itemDone);
        return step;
    }

    /** Function byte and payload of a request frame. */
    std::vector<uint8_t> functionAndPayload (const SysExTransaction& request)
    {
        // Eight bytes is the smallest frame that fits: five up to and including the model byte,
        // one function byte, then the two closing bytes dropped below.
        const auto bytes = bytesOf (request.request);
        EXPECT_GE (bytes.size(), 8u);
        EXPECT_EQ (bytes[4], OstraDevice::modelByte);
        EXPECT_EQ (bytes.back(), 0xF7);
        return { bytes.begin() + 5, bytes.end() - 2 };
    }
} // namespace

TEST (OstraBackupRequests, bankBAndTheSystemGiveTheSystemFirstThen128PresetsInTheBankBFile)
{
    SkinnedOstraDevice unit;
    unit.chooseAllOptions ({ unit.dialog().PresetBankBToggle.get(), unit.dialog().SystemToggle.get() });
    unit.device.startBackup();

    // 7 stands for the system item and 2 for Bank B. The system comes first although its toggle is
    // passed second.
    ASSERT_EQ (unit.device.backupQueue, (std::deque<int>{ 7, 2 }));
    // Read from the device after the start, so the expected file names don't depend on the clock.
    const auto base = unit.device.backupBaseName;

    auto system = next (unit.device);
    ASSERT_NE (system.request, nullptr);
    EXPECT_EQ (functionAndPayload (*system.request), (std::vector<uint8_t>{ 0x43 }));
    EXPECT_EQ (system.request->timeoutMs, 3000u);
    EXPECT_EQ (system.fileName, "Ostra-" + base + "-system+gb+px.syx");
    EXPECT_EQ (system.itemText, "System + Global Blocks + PX");
    EXPECT_TRUE (system.itemDone);

    for (int slot = 0; slot < 128; ++slot)
    {
        auto preset = next (unit.device);
        ASSERT_NE (preset.request, nullptr);
        // The payload carries the bank as a zero-based index, so Bank B is 1, followed by the slot
        // within it.
        EXPECT_EQ (functionAndPayload (*preset.request), (std::vector<uint8_t>{ 0x03, 1, (uint8_t) slot, 0 }));
        EXPECT_EQ (preset.request->getExpectedCount(), 10u);
        EXPECT_EQ (preset.fileName, "Ostra-" + base + "-bank-B.syx");
        EXPECT_TRUE (preset.prefix.isEmpty());
        // Numbering starts at 0 here, so Bank B runs from patch 128 to 255, while the position in
        // brackets counts from 1.
        EXPECT_EQ (preset.itemText, juce::String::formatted ("Bank B, patch %d (%d of 128)", 128 + slot, slot + 1));
        EXPECT_DOUBLE_EQ (preset.progress, (slot + 1) / 128.0);
        // Only the last slot finishes the item; all 128 presets before that share one file.
        EXPECT_EQ (preset.itemDone, slot == 127);
    }

    EXPECT_EQ (next (unit.device).request, nullptr);
}

TEST (OstraBackupRequests, captionsAndSinglePresetsFollowTheNumberingBase)
{
    // One numbering base with a preset number typed in that numbering, and the caption and payload
    // they should lead to.
    struct Case
    {
        uint32_t base;
        int typedPreset;
        juce::String firstBankCCaption;
        std::vector<uint8_t> presetRequest;
    };

    // The base is subtracted before the number is split into bank and slot. With base 1, 300
    // becomes 299 = 2 * 128 + 43; with base 0 it stays 300 = 2 * 128 + 44. The last two rows cover
    // the lowest and highest presets.
    const Case cases[] = {
        { 1, 300, "Bank C, patch 257 (1 of 128)", { 0x03, 2, 43, 1 } },
        { 0, 300, "Bank C, patch 256 (1 of 128)", { 0x03, 2, 44, 1 } },
        { 1, 1, "Bank C, patch 257 (1 of 128)", { 0x03, 0, 0, 1 } },
        { 0, 511, "Bank C, patch 256 (1 of 128)", { 0x03, 3, 127, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typedPreset);
        SkinnedOstraDevice unit;
        answerPresetNumberBase (unit.device, c.base);
        EXPECT_EQ (unit.dialog().PresetBankCToggle->getButtonText(),
                   juce::String::formatted ("Preset Bank C (%d-%d)", (int) c.base + 256, (int) c.base + 383));
        unit.chooseAllOptions ({ unit.dialog().PresetBankCToggle.get() });
        unit.device.startBackup();
        EXPECT_EQ (next (unit.device).itemText, c.firstBankCCaption);

        unit.dialog().selectMode (false, true, false, false);
        unit.dialog().PresetSpinControl->getEditor().setText (juce::String (c.typedPreset));
        // Starting again replaces the Bank C backup, of which just one request was drawn. The null
        // request at the end of the loop shows that none of its other 127 presets linger.
        unit.device.startBackup();
        auto preset = next (unit.device);
        ASSERT_NE (preset.request, nullptr);
        EXPECT_EQ (functionAndPayload (*preset.request), c.presetRequest);
        // A single item gives a prefix and leaves the file name empty, the reverse of a bank,
        // which gives a full file name and no prefix.
        EXPECT_EQ (preset.prefix, "Ostra-");
        EXPECT_TRUE (preset.fileName.isEmpty());
        EXPECT_EQ (preset.itemText, "Preset");
        EXPECT_TRUE (preset.itemDone);
        EXPECT_EQ (next (unit.device).request, nullptr);
    }
}

TEST (OstraBackupRequests, theCurrentPresetAndOneCabAreSingleRequestsNamedFromTheirData)
{
    SkinnedOstraDevice unit;
    unit.dialog().selectMode (false, false, true, false);
    unit.device.startBackup();
    auto current = next (unit.device);
    ASSERT_NE (current.request, nullptr);
    EXPECT_EQ (functionAndPayload (*current.request), (std::vector<uint8_t>{ 0x03, 127, 0, 0 }));
    EXPECT_EQ (current.prefix, "Ostra-");
    EXPECT_TRUE (current.itemDone);

    // Typed slots count from 1 and map to cab numbers from 2048, so 1 gives 2048 and 1024 gives
    // 3071.
    for (const auto& [typed, number] : { std::pair<int, int>{ 1, 2048 }, { 1024, 3071 } })
    {
        unit.dialog().selectMode (false, false, false, true);
        unit.dialog().UserCabSlotSpin->getEditor().setText (juce::String (typed));
        unit.device.startBackup();
        auto cab = next (unit.device);
        ASSERT_NE (cab.request, nullptr);
        // The cab number is sent as two 7-bit values, low part first: 2048 gives 0 and 16, 3071
        // gives 127 and 23.
        EXPECT_EQ (functionAndPayload (*cab.request), (std::vector<uint8_t>{ 0x19, (uint8_t) (number & 0x7F), (uint8_t) (number >> 7) }));
        EXPECT_EQ (cab.prefix, "Ostra-");
        EXPECT_EQ (cab.itemText, "User Cab");
        EXPECT_TRUE (cab.itemDone);
    }
}

TEST (OstraBackupRequests, theUserCabBankAsksForCabs2048To3071)
{
    SkinnedOstraDevice unit;
    unit.chooseAllOptions ({ unit.dialog().CabBank1Toggle.get() });
    unit.device.startBackup();

    for (int slot = 0; slot < 1024; ++slot)
    {
        auto cab = next (unit.device);
        ASSERT_NE (cab.request, nullptr);
        const int number = 2048 + slot;
        // ASSERT stops at the first wrong slot instead of repeating the same failure up to 1024
        // times.
        ASSERT_EQ (functionAndPayload (*cab.request), (std::vector<uint8_t>{ 0x19, (uint8_t) (number & 0x7F), (uint8_t) (number >> 7) }));
        ASSERT_EQ (cab.itemText, juce::String::formatted ("User Cab Bank 1: slot %d of 1024", slot + 1));
        ASSERT_EQ (cab.fileName, "Ostra-" + unit.device.backupBaseName + "-user-cab-bank-1.syx");
        ASSERT_EQ (cab.itemDone, slot == 1023);
    }

    EXPECT_EQ (next (unit.device).request, nullptr);
}

TEST (OstraBackupRequests, anEmptySelectionGivesNoRequestAndItemsComeInTheirOrder)
{
    SkinnedOstraDevice unit;
    unit.chooseAllOptions ({});
    unit.device.startBackup();
    EXPECT_TRUE (unit.device.backupQueue.empty());
    EXPECT_EQ (next (unit.device).request, nullptr);

    auto& d = unit.dialog();
    // The system toggle is passed last yet its 7 leads the queue, so the order is the device's own
    // and not that of the selection.
    unit.chooseAllOptions ({ d.PresetBankAToggle.get(), d.PresetBankBToggle.get(), d.PresetBankCToggle.get(), d.PresetBankDToggle.get(),
                             d.CabBank1Toggle.get(), d.SystemToggle.get() });
    unit.device.startBackup();
    EXPECT_EQ (unit.device.backupQueue, (std::deque<int>{ 7, 1, 2, 3, 4, 8 }));
}

TEST (OstraBackupRequests, theBaseNameIsTheStartInLocalTimeToTheSecond)
{
    // juce::Time counts months from 0, so 11 is December and shows up as 12 in the name. The final
    // true selects local time.
    const juce::Time start (2026, 11, 15, 9, 5, 7, 0, true);
    EXPECT_EQ (OstraDevice::makeBackupBaseName (start), "261215-090507");
    EXPECT_NE (OstraDevice::makeBackupBaseName (start), OstraDevice::makeBackupBaseName (start + juce::RelativeTime::seconds (1.0)));
}

TEST (OstraBackupRequests, withoutABackupPanelABackupAsksForNothing)
{
    // A bare device is used here, without the dialog that the other tests get from
    // SkinnedOstraDevice.
    ScopedModelByte model (OstraDevice::modelByte);
    OstraDevice device;
    device.startBackup();
    juce::String prefix, fileName, itemText;
    double progress = 0.0;
    // Starts as true, and progress as 0, so the checks below prove that both are written even when
    // no request is returned.
    bool done = true;
    EXPECT_EQ (device.nextBackupRequest (prefix, fileName, itemText, progress, done), nullptr);
    EXPECT_FALSE (done);
    EXPECT_DOUBLE_EQ (progress, -1.0);
}
