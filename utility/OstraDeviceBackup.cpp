/*
 * Runs a backup as a queue of items, each turned into one or more read requests. startBackup()
 * copies the user's choice and fills the queue; nextBackupRequest() then builds one request per
 * call from the front item, together with the file naming, caption and progress that belong to it.
 * A bank stays at the front while backupStep walks through its slots, and an item leaves the queue
 * as its last request is handed out. An empty queue yields nullptr, which ends the run.
 */
#include "utility/OstraDevice.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"

namespace
{
    constexpr uint32_t backupRequestTimeoutMs = 3000;
    constexpr uint8_t functionSystemBackupRequest = 0x43;
    constexpr int presetsPerBank = 128;
    constexpr int userCabSlots = 1024;
    constexpr uint32_t firstUserCab = 2048;
    constexpr const char* namePrefix = "Ostra-";

    std::unique_ptr<SysExTransaction> presetRequest (uint32_t bank, uint32_t slot, uint32_t flag)
    {
        auto request = std::make_unique<SysExTransaction> (backupRequestTimeoutMs);
        SysExCodec::buildFunction03 (*request, bank, slot, flag);
        return request;
    }

    std::unique_ptr<SysExTransaction> cabRequest (uint32_t number)
    {
        auto request = std::make_unique<SysExTransaction> (backupRequestTimeoutMs);
        SysExCodec::buildFunction19 (*request, number);
        return request;
    }
} // namespace

juce::String OstraDevice::makeBackupBaseName (juce::Time startTime)
{
    // All fields are zero-padded to two digits, so a start at 14:07:09 ends the name with
    // "140709". The name is made once per run, which lets all bank and system files of that run
    // share it.
    return startTime.formatted ("%y%m%d") + "-" + startTime.formatted ("%H%M%S");
}

void OstraDevice::startBackup()
{
    if (backupDialog == nullptr)
        return;

    // The choice is copied, so later changes in the panel do not affect a run in progress.
    backupDialog->getSelection (backupSelection);
    backupBaseName = makeBackupBaseName (juce::Time::getCurrentTime());
    // Clearing the queue and the step drops whatever an abandoned run left behind; a leftover step
    // would make the first bank start in the middle.
    backupQueue.clear();
    backupStep = 0;

    // The order of this table is the order of the backup: system settings first, then the edit
    // buffer, the banks and the single items.
    const std::pair<bool, int> items[] = {
        { backupSelection.system != 0, itemSystem },
        { backupSelection.currentPreset != 0, itemCurrentPreset },
        { backupSelection.bankA != 0, itemBankA },
        { backupSelection.bankB != 0, itemBankB },
        { backupSelection.bankC != 0, itemBankC },
        { backupSelection.bankD != 0, itemBankD },
        { backupSelection.userCabBank != 0, itemUserCabBank },
        { backupSelection.individualPreset != 0, itemPresetByNumber },
        { backupSelection.individualUserCab != 0, itemCabByNumber },
    };

    for (const auto& [chosen, code] : items)
        if (chosen)
            backupQueue.push_back (code);
}

std::unique_ptr<SysExTransaction> OstraDevice::nextBackupRequest (juce::String& prefix, juce::String& fileName, juce::String& itemText,
                                                                  double& progress, bool& itemDone)
{
    // The outputs are reset first, so a caller's values from the previous request cannot leak into
    // this one. A progress of -1 stays for items that take a single request.
    prefix.clear();
    fileName.clear();
    itemText.clear();
    progress = -1.0;
    itemDone = false;

    if (backupQueue.empty())
        return nullptr;

    const int code = backupQueue.front();
    const int base = (int) presetNumberBase;
    std::unique_ptr<SysExTransaction> request;

    switch (code)
    {
        case itemBankA:
        case itemBankB:
        case itemBankC:
        case itemBankD:
        {
            // Bank codes run from 1 to 4, so code - 1 is the bank index. Code 3 at step 5 asks for
            // bank 2, slot 5, and with base 0 reads "Bank C, patch 261 (6 of 128)"; the base
            // changes the caption but not the request.
            const char letter = (char) ('A' + code - 1);
            const int step = backupStep;
            request = presetRequest ((uint32_t) (code - 1), (uint32_t) step, 0);
            fileName = namePrefix + backupBaseName + juce::String::formatted ("-bank-%c", letter) + ".syx";
            itemText = juce::String::formatted ("Bank %c, patch %d (%d of %d)", letter, (code - 1) * presetsPerBank + step + base, step + 1,
                                                presetsPerBank);
            backupStep = (uint16_t) (step + 1);
            progress = (double) (step + 1) / presetsPerBank;
            // Step 127 is the last slot: 128 > 127 marks the bank as done.
            itemDone = step + 1 > presetsPerBank - 1;
            break;
        }

        case itemPresetByNumber:
        {
            // A number below the base would make a negative bank; the panel never lets one through.
            const int index = juce::jmax (0, backupSelection.presetNumber - base);
            // With base 1, typed preset 300 becomes index 299, which is bank 2, slot 43. Single
            // items set a name prefix and leave the file name empty, unlike the banks.
            request = presetRequest ((uint32_t) (index / presetsPerBank), (uint32_t) (index % presetsPerBank), 1);
            prefix = namePrefix;
            itemText = "Preset";
            itemDone = true;
            break;
        }

        case itemCurrentPreset:
            // Bank 127 lies outside the four stored banks 0 to 3; this request is for the edit
            // buffer, not a numbered slot.
            request = presetRequest (127, 0, 0);
            prefix = namePrefix;
            itemText = "Preset";
            itemDone = true;
            break;

        case itemSystem:
        {
            // The array exists because C++ has no zero-length arrays; the length passed below is
            // 0, so its byte is not part of the payload.
            const uint8_t noPayload[1] = {};
            request = std::make_unique<SysExTransaction> (backupRequestTimeoutMs);
            SysExCodec::buildFrame (request->request, functionSystemBackupRequest, noPayload, 0, SysExCodec::currentModel.load());
            fileName = namePrefix + backupBaseName + "-system+gb+px" + ".syx";
            itemText = "System + Global Blocks + PX";
            itemDone = true;
            break;
        }

        case itemUserCabBank:
        {
            const int step = backupStep;
            // The user bank covers cab numbers 2048 to 3071, one request for each of its 1024
            // slots.
            request = cabRequest (firstUserCab + (uint32_t) step);
            fileName = namePrefix + backupBaseName + juce::String::formatted ("-user-cab-bank-%d", 1) + ".syx";
            itemText = juce::String::formatted ("User Cab Bank %d: slot %d of %d", 1, step + 1, userCabSlots);
            backupStep = (uint16_t) (step + 1);
            progress = (double) (step + 1) / userCabSlots;
            itemDone = step + 1 >= userCabSlots;
            break;
        }

        case itemCabByNumber:
            // The stored number is the bank's item id x 1024 plus a number counted from 1. Item id
            // 2 and cab 5 give 2053, so 2052 is requested, the same cab as step 4 of the whole
            // bank. The lower limit keeps an unset -1 from wrapping to a huge unsigned number.
            request = cabRequest ((uint32_t) juce::jmax (0, backupSelection.userCabNumber - 1));
            prefix = namePrefix;
            itemText = "User Cab";
            itemDone = true;
            break;

        default:
            return nullptr;
    }

    // The item is removed when its last request is built, not when the reply arrives. The step
    // must return to 0 here, or the next bank would skip slots.
    if (itemDone)
    {
        backupQueue.pop_front();
        backupStep = 0;
    }

    return request;
}

juce::StringArray OstraDevice::getBackupItemsLeft() const
{
    juce::StringArray left;

    // A bank that is partly read is still listed whole, because it stays in the queue until its
    // last slot is requested.
    for (const auto code : backupQueue)
    {
        switch (code)
        {
            case itemBankA:
            case itemBankB:
            case itemBankC:
            case itemBankD:
                left.add (juce::String::formatted ("Bank %c", (char) ('A' + code - 1)));
                break;
            case itemPresetByNumber: left.add ("Preset " + juce::String (backupSelection.presetNumber)); break;
            case itemCurrentPreset: left.add ("Current preset"); break;
            case itemSystem: left.add ("System + Global Blocks + PX"); break;
            case itemUserCabBank: left.add ("User Cab Bank 1"); break;
            case itemCabByNumber: left.add ("User Cab " + juce::String (backupSelection.userCabNumber)); break;
            default: break;
        }
    }

    return left;
}
