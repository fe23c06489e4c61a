/*
 * Writes the unit's current preset to a .syx file, either as a snapshot under a generated name or
 * as an export to a place the player picks. Both paths fetch the dump first and stop with a
 * warning when it is empty, then settle on a path, write it through writeDataFile and stop again
 * if that fails. A saved snapshot ends with a bubble and an entry in the snapshot list; an export
 * remembers its folder. Warnings are posted to the message queue, while the export's own dialogs
 * are waited for in place.
 */
#include "pages/ControlUnitContent.h"

#include "app/CorvaGlobalConfiguration.h"
#include "app/DialogService.h"
#include "app/SnapshotList.h"
#include "device/CorvaDeviceManager.h"
#include "skin/NameUtilities.h"
#include "skin/StringTable.h"
#include "widgets/KELPaintedButton.h"

namespace
{
    constexpr const char* exportExtension = ".syx";

    /** Shown after the current message, so that a device event's delivery never waits for the player. */
    void warnLater (const juce::String& text)
    {
        // The lambda copies the text because it runs after the caller has returned; it captures no
        // page, so it does not need one to be alive by then.
        juce::MessageManager::callAsync ([text]
                                         { DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text); });
    }
} // namespace

// Records the text even when nothing is drawn, so lastBubbleText follows the last request and not
// what was seen. Drawing needs a target and a page that is on screen.
void ControlUnitContent::showBubble (const juce::String& text, juce::Component* target)
{
    lastBubbleText = text;

    if (target == nullptr || ! isShowing())
        return;

    juce::AttributedString attributed;
    attributed.append (text, bubbleFont, bubbleTextColour);
    attributed.setJustification (juce::Justification::centred);

    bubble.setColour (juce::BubbleComponent::backgroundColourId, bubbleBackgroundColour);
    // The last two arguments let a click dismiss the bubble and stop it from deleting itself,
    // since the same object serves the next message.
    bubble.showAt (target, attributed, bubblePopTimeMs, true, false);
}

void ControlUnitContent::showPresetSavedBubble()
{
    juce::String text;

    if (stringStore != nullptr)
        stringStore->getString (39, text);

    showBubble (text, btnSave.get());
}

// Trims the preset name and drops characters that file names cannot hold, so "Lead/Clean " becomes
// "LeadClean". A blank name gives an empty result, which saveSnapshot replaces.
juce::String ControlUnitContent::getPresetFileName() const
{
    return juce::File::createLegalFileName (presetBlockList.getPresetName().trim());
}

void ControlUnitContent::saveSnapshot()
{
    juce::String savedText;

    if (stringStore != nullptr)
        stringStore->getString (38, savedText);

    const juce::MemoryBlock data (deviceManager != nullptr ? deviceManager->getPresetDumpData() : juce::MemoryBlock());
    const auto folder = settings != nullptr ? settings->snapshotsDir : juce::String();
    auto name = getPresetFileName();

    if (name.isEmpty())
        name = "unnamed";

    // A fetch that brought nothing back is no snapshot: an empty file would be listed as one.
    if (data.isEmpty())
    {
        warnLater ("The preset could not be read from the unit, so no snapshot was saved.");
        return;
    }

    juce::String path;

    if (! makeUniqueFileName (folder, name, exportExtension, true, path))
    {
        warnLater ("Unable to generate unique name for snapshot.  Please try again.");
        return;
    }

    const auto written = writeDataFile (path, data);

    if (written.failed())
    {
        warnLater (written.getErrorMessage());
        return;
    }

    showBubble (savedText, btnSnapshot.get());

    if (snapshotList != nullptr)
    {
        // The list entry is named from the written path, since the unique name may differ from the
        // preset's.
        const juce::File file (path);
        snapshotList->insertNewest (file.getFileNameWithoutExtension(), file.getFullPathName());
    }
}

void ControlUnitContent::exportPresetFile (bool asTemplate)
{
    juce::String title;

    if (stringStore != nullptr)
        stringStore->getString (asTemplate ? 35 : 34, title);

    // Fetched before the chooser opens, so a failed read costs the player no dialog and the file
    // holds the preset as it was at this moment.
    const juce::MemoryBlock data (deviceManager != nullptr ? deviceManager->getPresetDumpData() : juce::MemoryBlock());
    const auto name = getPresetFileName();

    if (data.isEmpty())
    {
        warnLater ("The preset could not be read from the unit, so nothing was exported.");
        return;
    }

    juce::String startFolder;

    if (settings != nullptr)
    {
        startFolder = asTemplate ? settings->templatesDir : settings->mruDirectory;
        existingFolderOrDocuments (startFolder);
    }
    else
    {
        existingFolderOrDocuments (startFolder);
    }

    const auto startFile = juce::File (startFolder).getChildFile (name);
    auto& dialogs = DialogService::getInstance();
    const auto choice = dialogs.chooseFileToSave (title, startFile, "*.syx");

    if (! choice.has_value() || *choice == juce::File())
        return;

    auto chosen = *choice;

    // The test ignores case, so "a.SYX" stays as it is; otherwise the extension is appended and
    // not swapped, which turns "lead.v2" into "lead.v2.syx".
    if (! chosen.hasFileExtension (exportExtension))
    {
        // The chooser asked about the name as typed; the file written is another, so ask again for that one.
        chosen = juce::File (chosen.getFullPathName() + exportExtension);

        if (chosen.exists()
            && ! dialogs.showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                          "A file named \"" + chosen.getFileName() + "\" already exists.\nDo you want to replace it?"))
            return;
    }

    const auto written = writeDataFile (chosen.getFullPathName(), data);

    if (written.failed())
    {
        warnLater (written.getErrorMessage());
        return;
    }

    if (settings != nullptr)
        settings->mruDirectory = chosen.getParentDirectory().getFullPathName();
}

void ControlUnitContent::showBundleExportDialog()
{
    // The bundle export dialog comes with the bundle files; until the main content holds one there
    // is nothing to fill, which the bar treats as having no dialog.
}
