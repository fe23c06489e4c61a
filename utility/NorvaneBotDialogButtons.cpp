/*
 * Carries out the direct commands of the utility window: switching between sending and receiving,
 * showing the release notes, choosing and revealing the transfer file or folder, and cancelling a
 * transfer. Nearly all of them branch on sendMode, which setSendMode changes after it has tidied
 * up what belongs to the mode being left. File choosers answer through callbacks, which hand their
 * result to selectSendFile and setTransferFolder. showFileLocation later reads that remembered
 * folder back. The notes window, its content and its text editor are members that are built on
 * first use and kept for later calls.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "core/DialogService.h"
#include "core/HeldDialogWindow.h"
#include "skin/EmbeddedSkins.h"
#include "utility/nbFirmwarePanel.h"

namespace
{
    /** The member of the utility's skin archive that holds the release notes. */
    constexpr const char* releaseNotesMember = "Norvane-Bot-Release-Notes.txt";

    /** The notes are a few kilobytes; a larger member is read only this far. */
    constexpr juce::int64 maxReleaseNotesBytes = 1024 * 1024;

    // The content component and the text editor inside it both take this size, so the editor fills
    // the window exactly.
    constexpr int releaseNotesWidth = 800;
    constexpr int releaseNotesHeight = 500;

    /** A remembered folder as a file; none for an empty or relative text. */
    juce::File folderFromText (const juce::String& text)
    {
        // The juce::File constructor expects an absolute path, so the text is tested first.
        // Callers recognise the refusal by comparing the result with an empty juce::File.
        return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
    }
} // namespace

//==============================================================================
void NorvaneBotDialog::setSendMode (bool send)
{
    // Work is done only on a real change of mode. Asking for the mode that is already set leaves
    // panels and ports alone and merely repaints.
    if (! sendMode)
    {
        if (send)
        {
            // To the Send tab: the panels of the Receive tab go, the steps come back.
            takePanelOut (backupPanel);
            // takePanelOut needs the panel, so it runs before the pointer is dropped. The same
            // order holds for the other two panels.
            backupPanel = nullptr;
            takePanelOut (firmwarePanel.get());
            firmwarePanel.reset();
            setMainControlsVisible (true);
            takePanelOut (multiFirmwarePanel);
            multiFirmwarePanel = nullptr;
            setMainControlsVisible (true);
        }
    }
    else if (! send)
    {
        // A device that only sends cannot take a backup: its ports are let go.
        if (device != nullptr && ! device->usesInputPort())
            disconnect (true);
    }

    // Set last, because the branches above compare the old mode with the requested one.
    sendMode = send;
    repaint();
}

//==============================================================================
juce::String NorvaneBotDialog::readReleaseNotes (const void* archiveData, size_t archiveSize)
{
    // Finds the notes by a linear walk through the archive's entries. No data, no matching member
    // and a member that cannot be opened all give an empty string, so the caller needs no separate
    // error path.
    if (archiveData == nullptr || archiveSize == 0)
        return {};

    // The false makes the stream read the caller's bytes in place instead of copying them, so
    // archiveData must stay valid until this method returns. The stream is declared before the
    // ZipFile that refers to it and is therefore destroyed after it.
    juce::MemoryInputStream archiveStream (archiveData, archiveSize, false);
    juce::ZipFile archive (archiveStream);

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);

        // The whole entry name is compared, including upper and lower case. A member stored in a
        // subfolder of the archive carries that folder in its name and does not match.
        if (entry == nullptr || entry->filename != releaseNotesMember)
            continue;

        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));

        if (stream == nullptr)
            return {};

        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes, maxReleaseNotesBytes);
        // The read limit of 1048576 bytes also keeps the size well within the range of int, so the
        // cast cannot overflow.
        return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    }

    return {};
}

// Content and editor outlive a closed window, so a second call skips both creation blocks and goes
// on to the window itself.
void NorvaneBotDialog::showReleaseNotes()
{
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();
    const auto notes = readReleaseNotes (archive.data, archive.size);

    if (releaseNotesContent == nullptr)
    {
        releaseNotesContent = std::make_unique<juce::Component> ("Release Notes");
        releaseNotesContent->setSize (releaseNotesWidth, releaseNotesHeight);
    }

    if (releaseNotesEditor == nullptr)
    {
        releaseNotesEditor = std::make_unique<juce::TextEditor>();
        releaseNotesEditor->setSize (releaseNotesWidth, releaseNotesHeight);
        releaseNotesEditor->setMultiLine (true);
        releaseNotesEditor->setReadOnly (true);
        // The text is put in once, when the editor is created. The false keeps the editor from
        // sending a change notification.
        releaseNotesEditor->setText (notes, false);
        releaseNotesEditor->setVisible (true);
        releaseNotesContent->addAndMakeVisible (*releaseNotesEditor);
    }

    // A notes window still open is brought to the front instead of opening a second, empty one.
    if (releaseNotesWindow != nullptr)
    {
        releaseNotesWindow->toFront (true);
        return;
    }

    releaseNotesOptions.dialogTitle = "Release Notes";
    // The window only borrows the content, which stays owned by releaseNotesContent. If the window
    // owned it, closing would delete a component that the next call uses again.
    releaseNotesOptions.content.setNonOwned (releaseNotesContent.get());
    releaseNotesOptions.componentToCentreAround = nullptr;
    releaseNotesOptions.dialogBackgroundColour = juce::Colours::lightgrey;
    releaseNotesOptions.escapeKeyTriggersCloseButton = true;
    releaseNotesOptions.useNativeTitleBar = true;
    releaseNotesOptions.resizable = false;
    releaseNotesOptions.useBottomRightCornerResizer = false;

    // The window is the utility's and goes with it.
    openHeldDialogWindow (releaseNotesOptions, releaseNotesWindow);
}

//==============================================================================
void NorvaneBotDialog::browseForFile()
{
    const auto send = sendMode;
    // The folder is fetched now and copied into the callback, so a cancelled chooser writes back
    // the folder it was opened with, even if another was set meanwhile.
    const auto folder = getTransferFolder (send);
    auto& dialogs = DialogService::getInstance();

    // The chooser answers later, when the window may have gone. The folder is written back also
    // when the chooser was cancelled.
    SafePointer<NorvaneBotDialog> self (this);

    if (send)
    {
        dialogs.chooseFileToOpen ("Select a file", folderFromText (folder), "*.syx", [self, folder] (std::optional<juce::File> picked)
                                      {
                                          if (self == nullptr)
                                              return;

                                          if (picked.has_value())
                                          {
                                              self->selectSendFile (picked->getFullPathName());
                                              // For a picked /a/b/x.syx the send file is the full
                                              // path and the remembered folder is /a/b. The
                                              // receive chooser below picks a folder, so there the
                                              // pick itself is remembered.
                                              self->setTransferFolder (true, picked->getParentDirectory().getFullPathName());
                                          }
                                          else
                                          {
                                              self->setTransferFolder (true, folder);
                                          } });
        return;
    }

    dialogs.chooseFolder ("Choose save location", folderFromText (folder), [self, folder] (std::optional<juce::File> picked)
                              {
                                  if (self != nullptr)
                                      self->setTransferFolder (false, picked.has_value() ? picked->getFullPathName() : folder); });
}

void NorvaneBotDialog::showFileLocation()
{
    const auto folder = getTransferFolder (sendMode);
    // A callable in revealFile takes over from the system calls when one is set. Otherwise
    // openFolder decides between opening the target itself and showing it selected in its parent
    // folder.
    const auto reveal = [this] (const juce::File& target, bool openFolder)
    {
        if (revealFile != nullptr)
            revealFile (target, openFolder);
        else if (openFolder)
            target.startAsProcess();
        else
            target.revealToUser();
    };

    if (sendMode)
    {
        if (sendFromPanel)
        {
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
                                                              "The downloaded firmware file is contained in Norvane-Bot memory. It is not "
                                                              "written to disk.");
            return;
        }

        // The chosen file wins over the remembered folder. With no file chosen, the folder is
        // revealed instead, and a target that no longer exists is passed over silently.
        const auto target = folderFromText (sendFilePath.isNotEmpty() ? sendFilePath : folder);

        if (target != juce::File() && target.exists())
            reveal (target, false);

        return;
    }

    // Only a folder is opened: a file of that name would be run by the system.
    const auto target = folderFromText (folder);

    if (target != juce::File() && target.isDirectory())
        reveal (target, true);
}

// The two directions stop differently. Sending is stopped at once through the engine's sender,
// while receiving only gets the cancelPending flag set here, so a receive is still running when
// this returns.
void NorvaneBotDialog::cancelTransfer()
{
    if (device == nullptr)
        return;

    if (sendMode)
    {
        if (engine != nullptr)
            engine->getMultiMessageSender().stop();

        return;
    }

    cancelPending = true;
}

int NorvaneBotDialog::findDeviceChoice (uint8_t model) const noexcept
{
    // The result is a position in the list, not a model number: with the choices 5 and 9, model 9
    // gives 1.
    return deviceChoices.indexOf (model);
}
