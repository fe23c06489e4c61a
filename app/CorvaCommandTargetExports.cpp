/*
 * Builds plain-text listings of presets, cabs and scenes and saves them to a file the user picks.
 * The exports end in writeListFile, which asks for the file in a dialog and does the writing in
 * the dialog's callback. Cab names are read from the device manager at once, while preset names
 * may first need a refresh, and the scene listing is gathered by a queued device operation. For
 * those two, one method starts the work and a separate write method turns the gathered data into a
 * file.
 */
#include "app/CorvaCommandTarget.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "core/NameUtilities.h"

#include <cmath>

// The text exports of the Tools menu: the preset names, the user and factory cab names, and the
// preset-and-scene listing that the unit is stepped through for.

namespace
{
    // Pads to the digit count of the list's size, so the numbers line up: for a count of 128,
    // log10 is about 2.1, giving 3 digits, and 5 becomes "005". A count of zero or less skips the
    // logarithm and uses one digit. A number that is already wider is left whole.
    juce::String padNumber (int number, int count)
    {
        const auto digits = count > 0 ? (int) std::floor (std::log10 ((double) count)) + 1 : 1;
        return juce::String (number).paddedLeft ('0', digits);
    }

    // Trimming comes first, so a name made only of spaces also gets the placeholder and its line
    // doesn't look cut off.
    juce::String nameOrEmpty (const juce::String& name)
    {
        const auto trimmed = name.trim();
        return trimmed.isEmpty() ? juce::String ("<EMPTY>") : trimmed;
    }
}

// The offset changes only the printed number, not which name is read: with offset 1, names[0] of a
// 512-entry list is printed as "001".
juce::String CorvaCommandTarget::makePresetListText (const juce::StringArray& names, int offset)
{
    juce::String text;

    for (int i = 0; i < names.size(); ++i)
        text << padNumber (i + offset, names.size()) << "  \t" << nameOrEmpty (names[i]) << "\n";

    return text;
}

juce::String CorvaCommandTarget::makeCabListText (bool factory) const
{
    auto* dm = services.deviceManager;
    juce::String text;

    if (dm == nullptr)
        return text;

    // Ties the bank number that getCabNameList expects to the prefix printed before each cab of
    // that bank.
    struct Bank
    {
        int bank;
        juce::String prefix;
    };

    juce::Array<Bank> banks;

    if (factory)
    {
        banks.add ({ 0, "F1." });
        banks.add ({ 1, "F2." });
        banks.add ({ 3, "L." });
    }
    else
    {
        // k moves on only when a bank passes isUserCabBank, so user prefixes run without gaps: if
        // just banks 2 and 4 qualify, they print as "U1." and "U2.".
        int k = 1;

        for (int bank = 0; bank <= 4; ++bank)
            if (dm->isUserCabBank (bank))
                banks.add ({ bank, "U" + juce::String (k++) + "." });
    }

    for (const auto& bank : banks)
    {
        juce::StringArray names;
        juce::Array<uint32_t> flags, ids;
        const auto count = dm->getCabNameList (bank.bank, names, flags, ids);

        // Numbering restarts at 1 in each bank, padded to that bank's own count. The loop stops at
        // the shorter of count and names, and a flag entry beyond the end of the array reads as 0,
        // which leaves out the "(*)" mark.
        for (int i = 0; i < count && i < names.size(); ++i)
            text << bank.prefix << padNumber (i + 1, count) << "  " << nameOrEmpty (names[i])
                 << (flags[i] != 0 ? " (*)" : "") << "\r\n";
    }

    return text;
}

void CorvaCommandTarget::writeListFile (const juce::String& title, const juce::String& defaultName, const juce::String& text)
{
    auto* settings = services.configuration;
    juce::String folder = settings != nullptr ? settings->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);

    if (settings != nullptr)
        settings->mruDirectory = folder;

    // The same Question value must go to startAsking and whenAnswered. A refusal here drops the
    // text without opening a dialog.
    if (! startAsking (Question::listFile))
        return;

    // The list is written as it was when the player was asked, so what the chooser was opened for is what is saved.
    DialogService::getInstance().chooseFileToSave (
        title, juce::File (folder).getChildFile (defaultName), "*.txt",
        whenAnswered (Question::listFile, [title, text] (CorvaCommandTarget& target, std::optional<juce::File> chosen)
                      {
                          if (! chosen.has_value())
                              return;

                          // Written beside the target and renamed over it: a failed write keeps the old file and says so.
                          const auto utf8 = text.toStdString();
                          // utf8.size() counts bytes, not characters, so names with accented
                          // letters are written whole and no terminating zero gets into the file.
                          const auto result = writeDataFile (chosen->getFullPathName(), juce::MemoryBlock (utf8.data(), utf8.size()));

                          if (result.failed())
                          {
                              DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title,
                                                                                "Unable to write " + chosen->getFullPathName() + "\n"
                                                                                    + result.getErrorMessage());
                              return;
                          }

                          // The folder is remembered only after a successful write; cancelling or
                          // failing returns earlier and keeps the previous one.
                          if (auto* configuration = target.services.configuration)
                              configuration->mruDirectory = chosen->getParentDirectory().getFullPathName() + juce::File::getSeparatorString(); }));
}

void CorvaCommandTarget::exportPresetList()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    juce::StringArray names;
    dm->getPresetNameList (names, true);

    // A name count equal to the model's preset count means the list is complete and can be written
    // without asking the unit.
    if ((uint32_t) names.size() == getModelPresetCount (deviceInfo))
    {
        writePresetList();
        return;
    }

    // Only a refresh that will run may leave the export waiting for its end.
    auto& refresh = dm->getOperation (OperationId::refreshPresetNames);

    if (dm->isVersionValid())
        dm->queueOperation (&refresh);

    // Tested whether or not the refresh was queued just now, so a refresh that was already active
    // also leaves the export pending.
    if (refresh.active != 0)
        presetListExportPending = true;
}

// Fetches the names again instead of taking them from exportPresetList, so it can run on its own
// once a refresh has ended. It doesn't check the count: called too early, it would write a shorter
// list.
void CorvaCommandTarget::writePresetList()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    juce::StringArray names;
    dm->getPresetNameList (names, true);
    writeListFile ("Export Preset List", "preset names.txt", makePresetListText (names, getPresetNumberOffset()));
}

void CorvaCommandTarget::exportCabList (bool factory)
{
    // makeCabListText would return empty text without a device manager; stopping here keeps the
    // user from being offered an empty file.
    if (services.deviceManager == nullptr)
        return;

    writeListFile ("Export Cab List", factory ? "factory cabs.txt" : "user cabs.txt", makeCabListText (factory));
}

void CorvaCommandTarget::exportPresetSceneList()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    // The block list is consulted only for a valid preset; without one, the listing starts with no
    // question.
    const bool edited = dm->isPresetValid() && dm->getPresetBlockList().isEdited();

    if (! edited)
    {
        dm->queueOperation (&dm->getOperation (OperationId::listPresetAndSceneNames));
        return;
    }

    if (! startAsking (Question::presetSceneList))
        return;

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Create Preset-Scene List",
                                                  "The current preset is edited.\n\nExecuting this command requires stepping "
                                                  "through all the presets of the connected device.\n\nDo you want to continue?",
                                                  whenAnswered (Question::presetSceneList, [] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    // The device manager is read again from the target
                                                                    // when the answer arrives, not kept from the time of
                                                                    // asking. Cancel queues nothing.
                                                                    if (auto* manager = target.services.deviceManager; ok && manager != nullptr)
                                                                        manager->queueOperation (&manager->getOperation (OperationId::listPresetAndSceneNames)); }));
}

// Expects the listing operation to have gathered its names already, since it only saves the text
// the device manager holds at this moment.
void CorvaCommandTarget::writePresetSceneList()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    writeListFile ("Export Preset-Scene Names", "preset-scene_names.txt", dm->getPresetSceneNamesText());
}
