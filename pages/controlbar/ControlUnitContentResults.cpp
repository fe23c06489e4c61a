/*
 * Turns what a finished device operation fetched into something the player sees or keeps: a
 * bubble, a snapshot file, an exported preset file or the filled bundle export dialog. An export
 * runs through asynchronous questions, from the file chooser through an optional replace question
 * to the write, and carries the preset data along by value. One flag marks the export as open from
 * the chooser until it is cancelled or written, and each way out must clear it. Failures to read
 * or write are reported in messages that do not block.
 */
#include "pages/controlbar/ControlUnitContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "pages/PageHost.h"
#include "pages/SnapshotList.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "files/PresetCabBundleExport.h"
#include "core/NameUtilities.h"
#include "skin/StringTable.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

namespace
{
    constexpr const char* exportExtension = ".syx";

    /** Shown without waiting, so that a device event's delivery never waits for the player. */
    void warnLater (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text);
    }
} // namespace

// The text is recorded even if the bubble cannot be shown, as when the bar is not on screen or the
// target button does not exist.
void ControlUnitContent::showBubble (const juce::String& text, juce::Component* target)
{
    lastBubbleText = text;

    if (target == nullptr || ! isShowing())
        return;

    juce::AttributedString attributed;
    attributed.append (text, bubbleFont, bubbleTextColour);
    attributed.setJustification (juce::Justification::centred);

    bubble.setColour (juce::BubbleComponent::backgroundColourId, bubbleBackgroundColour);
    // The last argument keeps the bubble from deleting itself, since it is a member that gets
    // shown again.
    bubble.showAt (target, attributed, bubblePopTimeMs, true, false);
}

void ControlUnitContent::showPresetSavedBubble()
{
    juce::String text;

    if (stringStore != nullptr)
        stringStore->getString (39, text);

    showBubble (text, btnSave.get());
}

// Characters not allowed in file names are removed, so "Lead/Solo" becomes "LeadSolo". The result
// can be empty, which saveSnapshot replaces with a name of its own.
juce::String ControlUnitContent::getPresetFileName() const
{
    return juce::File::createLegalFileName (presetBlockList.getPresetName().trim());
}

// Writes the dump fetched by the operation that has just ended. The bubble and the list entry come
// after the write, so neither appears for a file that was not written.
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
        const juce::File file (path);
        snapshotList->insertNewest (file.getFileNameWithoutExtension(), file.getFullPathName());
    }
}

void ControlUnitContent::exportPresetFile (bool asTemplate)
{
    // An export asked for again while its chooser or question shows waits for that answer.
    if (exportQuestionOpen)
        return;

    juce::String title;

    if (stringStore != nullptr)
        stringStore->getString (asTemplate ? 35 : 34, title);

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

    // The preset as it was read when the player asked is what goes into the file.
    exportQuestionOpen = true;
    // The answer comes after this method has returned, by which time the bar may be deleted; the
    // safe pointer detects that.
    DialogService::getInstance().chooseFileToSave (title, startFile, "*.syx",
                                                   [safeThis = juce::Component::SafePointer<ControlUnitContent> (this), data] (std::optional<juce::File> choice)
                                                   {
                                                       if (safeThis == nullptr)
                                                           return;

                                                       // Cancelling has to clear the flag, or later exports
                                                       // would return at the top of exportPresetFile.
                                                       if (! choice.has_value() || *choice == juce::File())
                                                       {
                                                           safeThis->exportQuestionOpen = false;
                                                           return;
                                                       }

                                                       safeThis->presetExportFileChosen (*choice, data);
                                                   });
}

// Adds the extension to the whole name instead of replacing one: "Lead.v2" is written as
// "Lead.v2.syx". A name that already ends in .syx, in upper or lower case, goes straight to the
// write.
void ControlUnitContent::presetExportFileChosen (const juce::File& chosen, const juce::MemoryBlock& data)
{
    if (chosen.hasFileExtension (exportExtension))
    {
        writePresetExport (chosen, data);
        return;
    }

    // The chooser asked about the name as typed; the file written is another, so ask again for that one.
    const auto target = juce::File (chosen.getFullPathName() + exportExtension);

    if (! target.exists())
    {
        writePresetExport (target, data);
        return;
    }

    // The flag stays set while this second question is open; both answers clear it, a yes through
    // writePresetExport.
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                  "A file named \"" + target.getFileName() + "\" already exists.\nDo you want to replace it?",
                                                  [safeThis = juce::Component::SafePointer<ControlUnitContent> (this), target, data] (bool replace)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      if (replace)
                                                          safeThis->writePresetExport (target, data);
                                                      else
                                                          safeThis->exportQuestionOpen = false;
                                                  });
}

void ControlUnitContent::writePresetExport (const juce::File& target, const juce::MemoryBlock& data)
{
    // Cleared before the write, so that a failed export can be asked for again.
    exportQuestionOpen = false;
    const auto written = writeDataFile (target.getFullPathName(), data);

    if (written.failed())
    {
        warnLater (written.getErrorMessage());
        return;
    }

    // Only a written file moves the folder in which the next preset export starts.
    if (settings != nullptr)
        settings->mruDirectory = target.getParentDirectory().getFullPathName();
}

// Fills the dialog's rows from the bundle record just fetched and then shows it. The old bundle is
// cleared first, so without a device manager the boxes end up disabled and unticked instead of
// showing the last preset.
void ControlUnitContent::showBundleExportDialog()
{
    auto* content = findMainContent();
    auto* dialog = content != nullptr ? dynamic_cast<PresetCabBundleExport*> (content->getPage (PageHost::bundleExportDialog)) : nullptr;

    if (dialog == nullptr)
        return;

    dialog->bundle.clear();

    if (deviceManager != nullptr)
        dialog->bundle = deviceManager->getBundleRecord();

    const auto& bundle = dialog->bundle;
    const int offset = dialog->getSettings() != nullptr ? dialog->getSettings()->presetNumberOffset : 0;
    int counted = 0;

    for (auto* row : dialog->blockRows)
    {
        for (int index = 0; index < row->checkBoxes.size(); ++index)
        {
            auto* box = row->checkBoxes[index];
            // At least one slot per channel avoids a division by zero. With 4 slots, box 5 is
            // channel 1, cabinet 1 and gets the prefix "B2: ".
            const int slots = juce::jmax (1, row->slotCount);
            const int channel = index / slots;
            const int cabinet = index % slots;
            auto text = juce::String::formatted ("%c%d: ", 'A' + channel, cabinet + 1);

            const PresetCabBundleData::CabEntry* entry = nullptr;

            // The first entry that matches block, channel and slot is taken; a box with none keeps
            // its bare prefix and is disabled.
            for (const auto& cab : bundle.cabs)
            {
                if ((int) cab.cabId == row->blockId && (int) cab.channel == channel && (int) cab.slotIndex == cabinet)
                {
                    entry = &cab;
                    break;
                }
            }

            bool enabled = false;
            bool ticked = false;

            if (entry != nullptr)
            {
                // A muted cabinet that has an IR stays enabled, but it starts unticked and is not
                // counted.
                enabled = entry->hasIr();
                ticked = enabled && entry->muted != 1;

                if (ticked)
                    ++counted;

                juce::String slotLabel ("Kinecab");

                // Bank -1 keeps the default label; for another bank getCabSlotLabel is asked to
                // supply it.
                if (entry->bank != -1)
                    getCabSlotLabel (entry->bank, entry->number, slotLabel);

                text += slotLabel + ": " + entry->name;
            }

            box->setEnabled (enabled);
            box->setToggleState (ticked, juce::dontSendNotification);

            // Unchanged texts are skipped, which saves repaints when the dialog is filled again.
            if (box->getButtonText() != text)
            {
                box->setButtonText (text);
                box->repaint();
            }
        }
    }

    // The precision pads to four digits: location 7 with an offset of 1 gives "0008 - " before the
    // name.
    if (dialog->labelPresetName != nullptr)
        dialog->labelPresetName->setText (juce::String::formatted ("%0.4d - ", (int) bundle.location + offset) + bundle.name,
                                          juce::dontSendNotification);

    if (dialog->labelCabsInfo != nullptr)
        dialog->labelCabsInfo->setText (juce::String::formatted ("(This preset uses %d Cabs, detailed below)", counted), juce::dontSendNotification);

    dialog->setVisible (true);
    dialog->toFront (false);

    // Keyboard focus can be taken only by a component on screen, so this follows setVisible and
    // tests isShowing.
    if (dialog->btnCancel != nullptr && dialog->btnCancel->isShowing())
        dialog->btnCancel->grabKeyboardFocus();
}
