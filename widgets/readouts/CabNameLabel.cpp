/*
 * Shows a cabinet's name read from the device manager and moves cabinets between files and the
 * unit. An import runs straight through importIrFiles: bank check, readEntry, a second bank check
 * by resolution, conversion, upload. An export takes two steps: startExport asks the unit and
 * registers as a listener, and changeListenerCallback later calls exportCab, which saves the dump,
 * or gives up. exportSource and waitingForExport carry the state between those steps and are set
 * and cleared together. Menus and file choosers answer through callbacks that can outlive the
 * label, so these hold a SafePointer to it.
 */
#include "widgets/readouts/CabNameLabel.h"

#include "comm/SysExTransfers.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceEvent.h"
#include "layout/ParamEvent.h"
#include "skin/KELResizableComponent.h"
#include "skin/StringTable.h"

#include <sys/stat.h>

namespace
{
    constexpr const char* boxTitle = "Ostra-Edit";
    constexpr int importTitleStringId = 24;
    constexpr size_t nameBytes = 31;

    void warn (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, boxTitle, text);
    }

    /** A regular file (not a folder, device or pipe) of at most maxBytes. */
    bool isReadableRegularFile (const juce::File& file, juce::int64 maxBytes)
    {
        // stat follows links, so a link is judged by the file it points to. A path that cannot be
        // examined counts as unreadable, and a file of exactly maxBytes still passes.
        struct stat info;
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;
    }

    // Gives the kind numbers of IrEntry from the last extension alone, ignoring case: "Room.WAV"
    // is 3, and a name without an extension is 4. The content is not looked at here.
    int kindOfExtension (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        return extension == ".syx" ? 1 : extension == ".ir" ? 2
                                     : extension == ".wav"  ? 3
                                                            : 4;
    }
} // namespace

std::unique_ptr<CabNameLabel> CabNameLabel::create (const LabelDesc& desc)
{
    if (! desc.valid)
        return nullptr;

    auto label = std::make_unique<CabNameLabel>();
    label->applyDesc (desc);

    // A click on the name reports to the page, which opens the cabinet choice.
    label->sendEvents = true;
    label->synchronousEvents = false;
    return label;
}

CabNameLabel::CabNameLabel()
{
    // Without this the label would not take keyboard focus, and keyPressed and focusGained would
    // have nothing to act on.
    setWantsKeyboardFocus (true);
}

CabNameLabel::~CabNameLabel()
{
    // A label destroyed in mid-export must leave the device manager's listener list, or the next
    // change would call a dead object. The manager must therefore still exist while the label
    // waits.
    stopWaitingForExport();
}

void CabNameLabel::refreshName()
{
    juce::String cabName;
    uint32_t resolution = 0;

    // bankKind and cabNumber start at -1, and a failed lookup leaves the old name, colour and
    // tooltip in place.
    if (deviceManager == nullptr || ! deviceManager->getCabName (bankKind, cabNumber, cabName, resolution))
        return;

    // Only resolution 0 is green. Every other value takes the second colour, also 255 while the
    // resolution is not known yet.
    const auto colour = ! colourByCabKind ? juce::Colours::white
                                          : juce::Colour (resolution == standardResolution ? standardColour : highResolutionColour);
    setColour (juce::Label::textColourId, colour);
    setText (cabName.trim(), juce::dontSendNotification);

    // The last character is not ASCII, so it goes through CharPointer_UTF8; a plain char literal
    // given to juce::String must be ASCII. The final branch clears a tooltip left by the cabinet
    // shown before.
    if (resolution == deepResolution)
        setTooltip (juce::String ("DeepRes") + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x84\xa2")));
    else if (resolution == zenResolution)
        setTooltip (juce::String ("ZenRes") + " " + juce::String (juce::CharPointer_UTF8 ("\xe2\x84\xa2")));
    else
        setTooltip ({});
}

//==============================================================================
CabNameLabel::IrEntry CabNameLabel::readEntry (const juce::String& path)
{
    IrEntry entry;
    // juce::File expects an absolute path. A relative one becomes an empty File, which the next
    // test reports as status 1, with kind still 0.
    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());

    if (path.isEmpty() || file == juce::File() || ! file.exists() || file.isDirectory())
    {
        entry.status = 1;
        return entry;
    }

    entry.kind = kindOfExtension (file);

    // Only a regular file of a sensible size is read: a pipe or a device could block or never end,
    // and no impulse response comes near the limit.
    if (entry.kind == 4 || irConverter == nullptr || ! isReadableRegularFile (file, maxImportFileBytes))
    {
        // Status 2 is kept for a wrong extension; a file that is too large or not regular, or a
        // missing converter, gives 1. In both cases valid stays false, so importIrFiles refuses
        // the entry.
        entry.status = entry.kind == 4 ? 2 : 1;
        return entry;
    }

    // The kind is written again over the converter's result because importIrFiles relies on it to
    // recognise a DeepRes file.
    auto read = irConverter->readFile (file, entry.kind);
    read.kind = entry.kind;
    return read;
}

// The order of the checks decides which box the user sees, and each refusal returns before
// anything is sent to the unit. bankKind and cabNumber are read here, at import time, so they name
// the cabinet shown now. Without a configuration, processing mode and output format are both 1.
void CabNameLabel::importIrFiles (const juce::String& path)
{
    const auto processingMode = configuration != nullptr ? configuration->irProcessingMode : 1;
    const auto outputFormat = configuration != nullptr ? configuration->irOutputFormat : 1;

    if (deviceManager == nullptr || ! deviceManager->isWritableCabBank (bankKind))
    {
        warn ("To import a Cab IR, please select a User or Scratchpad bank.");
        return;
    }

    // Reading and converting audio files is the converter's; without it nothing is pretended.
    if (const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
        irConverter == nullptr && file.existsAsFile() && kindOfExtension (file) != 4)
    {
        warn ("Unable to import.\nReading and converting impulse-response files is not available in this version of Ostra-Edit yet.");
        return;
    }

    const auto entry = readEntry (path);
    // Both conditions count: a ".syx" or ".ir" of 65536 samples is DeepRes, while a ".wav" of the
    // same size takes the other branch.
    const bool deepRes = (entry.kind == 1 || entry.kind == 2) && entry.irSize == deepResIrSize;
    juce::Array<int> banks;
    auto mode = processingMode, format = outputFormat;

    if (deepRes)
    {
        // isWritableCabBank has already accepted the bank; this narrower list also asks whether it
        // suits the resolution of the file.
        deviceManager->getWritableCabBanks (false, true, true, banks);

        if (! banks.contains (bankKind))
        {
            warn ("Unable to import.\nPlease select a DeepRes User or Scratchpad bank when importing a DeepRes IR.");
            return;
        }

        // Minimum phase is not offered for DeepRes: it is trimmed instead.
        mode = processingMode == 3 ? 2 : processingMode;
        // The configured output format does not matter here. Settings of mode 3 and format 1, for
        // example, become mode 2 and format 3.
        format = 3;
    }
    else
    {
        deviceManager->getWritableCabBanks (true, false, true, banks);

        if (! banks.contains (bankKind))
        {
            warn ("Unable to import.\nPlease select a non-DeepRes bank when importing a standard resolution or ZenRes IR.");
            return;
        }
    }

    juce::MemoryBlock impulseData;

    // Status 4 passes although valid may be false, since it marks raw data handed on unchanged.
    // convert works on the entry last read, so no other readFile may come between readEntry and
    // this call.
    if (irConverter == nullptr || ! (entry.valid || entry.status == 4) || ! irConverter->convert (entry, mode, format, impulseData))
    {
        warn ("Unable to import.\nNot a valid Cab IR file.");
        return;
    }

    // A cabNumber still at -1 is refused without asking the device manager. A successful start
    // shows no box here.
    if (cabNumber < 0 || ! deviceManager->importUserCab (bankKind, cabNumber, impulseData))
        warn ("Unable to import.\nThe unit cannot take the cabinet now: another cabinet import is still running, "
              "or the cabinet could not be prepared for it.");
}

//==============================================================================
void CabNameLabel::startExport()
{
    if (deviceManager == nullptr)
        return;

    // Listening starts only once the export is under way, so a refused one never saves another's.
    if (! deviceManager->requestExportUserCab (bankKind, cabNumber))
    {
        warn ("Unable to export.\nThe unit cannot read the cabinet now: another cabinet export is still running, "
              "or no cabinet of the user bank is selected.");
        return;
    }

    // Drops an earlier registration first, which may belong to another manager if the page has
    // changed deviceManager since. exportSource keeps the manager that was asked, so the end of
    // the export is awaited from the right one.
    stopWaitingForExport();
    deviceManager->addChangeListener (this);
    exportSource = deviceManager;
    waitingForExport = true;
}

void CabNameLabel::stopWaitingForExport()
{
    if (exportSource != nullptr)
        exportSource->removeChangeListener (this);

    exportSource = nullptr;
    waitingForExport = false;
}

// Waits through unrelated events and leaves the waiting state in three ways: a successful end
// saves the file, a failed end gives up if no export is active, and a time-out gives up if the
// export itself has failed or was cancelled.
void CabNameLabel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! waitingForExport || exportSource == nullptr || source != static_cast<juce::ChangeBroadcaster*> (exportSource))
        return;

    const auto event = exportSource->getLastEvent (nullptr, nullptr);

    if (event == DeviceEvent::exportUserCabEnd && ! exportSource->isLastEventFailedEnd())
    {
        // exportCab ends the waiting itself, and must, because it still needs exportSource to find
        // the dump.
        exportCab();
        return;
    }

    // The end of an export that did not do its work: this label's own, unless another export is
    // already under way (then it is the end an earlier export owed, and this label waits on).
    if (event == DeviceEvent::exportUserCabEnd)
    {
        if (exportSource->getOperation (OperationId::exportUserCab).active == 0)
            stopWaitingForExport();

        return;
    }

    // An export that failed or was dropped never ends with its own event: the device manager has
    // already said why, and this label stops waiting so that a later export is not taken for its own.
    const auto& operation = exportSource->getOperation (OperationId::exportUserCab);

    // A time-out can belong to some other operation, so the event alone is not enough: the export
    // must also be inactive and marked failed or cancelled.
    if (event == DeviceEvent::communicationTimeOut && operation.active == 0 && (operation.status == KelStateMachine::failed || operation.status == KelStateMachine::cancelled))
        stopWaitingForExport();
}

// Walks the dump message by message, from 0xF0 to 0xF7, until parseFunction7B accepts one, and
// takes the name from that. Messages it rejects are skipped. An empty dump, or one without such a
// message, ends as "Cab.syx".
juce::String CabNameLabel::proposedExportName (const juce::MemoryBlock& cabDump)
{
    const auto* bytes = static_cast<const uint8_t*> (cabDump.getData());
    const auto size = cabDump.getSize();
    juce::String name;

    // The name is the first 31 bytes of the image, which starts in the first data message.
    for (size_t start = 0; start < size && name.isEmpty(); ++start)
    {
        if (bytes[start] != 0xF0)
            continue;

        size_t end = start + 1;

        while (end < size && bytes[end] != 0xF7)
            ++end;

        // A message without its 0xF7 is cut off, and nothing complete can follow it, so the search
        // ends.
        if (end >= size)
            break;

        // The length counts both end bytes: a message from index 0 to 9 is 10 bytes long.
        const juce::MidiMessage message (bytes + start, (int) (end - start + 1));
        WordBlock data;

        if (SysExCodec::parseFunction7B (message, data))
        {
            for (size_t i = 0; i < nameBytes && i < data.words.getSize(); ++i)
            {
                // Each word carries one character in its low byte, so 0x0141 is read as 0x41, "A".
                const auto byte = (uint8_t) data.words[i];

                if (byte == 0)
                    break;

                // Unprintable bytes become spaces so that the rest keeps its place: 0x41, 0x07,
                // 0x42 gives "A B". A zero byte has already ended the name above.
                name += (byte >= 0x20 && byte < 0x7F) ? (juce::juce_wchar) byte : (juce::juce_wchar) ' ';
            }

            // A blank name ends the search. Going on would take bytes from a later data message,
            // which does not hold the name.
            if (name.trim().isEmpty())
                break;
        }

        // Jumps to the closing 0xF7; the loop's own increment then moves past it.
        start = end;
    }

    // The name comes from the unit: it is made a plain name in the chosen folder, never a path.
    auto fileName = juce::File::createLegalFileName (name.trim()).trimCharactersAtStart (". ").trimCharactersAtEnd (". ");

    if (fileName.isEmpty())
        fileName = "Cab";

    // Added after the trimming, so the extension stays whole: "../Amp 1." loses its slash and
    // outer dots and becomes "Amp 1.syx".
    return fileName + ".syx";
}

void CabNameLabel::exportCab()
{
    juce::String folder = configuration != nullptr ? configuration->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);

    // Must be read before stopWaitingForExport, which sets exportSource to null. Called without a
    // pending export, the method uses the current deviceManager instead.
    const auto* source = exportSource != nullptr ? exportSource : deviceManager;
    stopWaitingForExport();

    if (source == nullptr)
        return;

    const auto dump = source->getCabDumpData();

    if (dump.isEmpty())
    {
        warn ("Unable to export.\nThe cabinet could not be read from the unit.");
        return;
    }

    // The file holds the cabinet read for this export, whatever the label shows by the time the player has chosen.
    juce::Component::SafePointer<CabNameLabel> self (this);
    // Blocks the menu's actions until the chooser answers. The callback clears it before its early
    // returns, or a cancelled chooser would leave the menu dead.
    askingForFile = true;
    DialogService::getInstance().chooseFileToSave ("Export Cab", juce::File (folder).getChildFile (proposedExportName (dump)), "*.syx",
                                                   [self, dump] (std::optional<juce::File> chosen)
                                                   {
                                                       if (self != nullptr)
                                                           self->askingForFile = false;

                                                       if (! chosen.has_value() || *chosen == juce::File())
                                                           return;

                                                       // Only the label's own members need it alive. The
                                                       // dump was captured by value, so the file is written
                                                       // even if the label has gone by then.
                                                       if (self != nullptr && self->configuration != nullptr)
                                                           self->configuration->mruDirectory = chosen->getParentDirectory().getFullPathName();

                                                       auto path = chosen->getFullPathName();

                                                       // The test ignores case: "Lead" becomes "Lead.syx",
                                                       // and "Lead.SYX" stays as it is.
                                                       if (! path.endsWithIgnoreCase (".syx"))
                                                           path << ".syx";

                                                       if (const auto written = writeDataFile (path, dump); written.failed())
                                                           warn (written.getErrorMessage());
                                                   });
}

//==============================================================================
void CabNameLabel::showPopupMenu()
{
    // The menu asks isUserCabBank, while importIrFiles, which also serves drops, asks
    // isWritableCabBank. The two checks are separate, so a change to one does not affect the
    // other.
    const bool canUse = deviceManager != nullptr && deviceManager->isUserCabBank (bankKind);

    juce::PopupMenu menu;
    menu.addItem (1, "Import Cab...", canUse);
    menu.addItem (2, "Export Cab...", canUse);

    juce::Component::SafePointer<CabNameLabel> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (this), [self] (int result)
                                                {
                                                    // The bank may have changed while the menu showed; and one file
                                                    // chooser at a time.
                                                    if (self == nullptr || self->askingForFile || self->deviceManager == nullptr
                                                        || ! self->deviceManager->isUserCabBank (self->bankKind))
                                                        return;

                                                    // A menu closed without a choice returns 0, which
                                                    // matches neither item.
                                                    if (result == 2)
                                                        self->startExport();
                                                    else if (result == 1)
                                                        self->chooseFileToImport(); });
}

void CabNameLabel::chooseFileToImport()
{
    // Import and export remember their folders separately, here in mruDirImport and for exports in
    // mruDirectory.
    juce::String folder = configuration != nullptr ? configuration->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    juce::String title;

    if (stringStore != nullptr)
        stringStore->getString (importTitleStringId, title);

    // Every kind a drop takes can be chosen here too.
    juce::Component::SafePointer<CabNameLabel> self (this);
    askingForFile = true;
    DialogService::getInstance().chooseFileToOpen (title, juce::File (folder), "*.syx;*.ir;*.wav", [self] (std::optional<juce::File> chosen)
                                                   {
                                                       if (self != nullptr)
                                                           self->askingForFile = false;

                                                       if (self == nullptr || ! chosen.has_value() || *chosen == juce::File())
                                                           return;

                                                       if (self->configuration != nullptr)
                                                           self->configuration->mruDirImport = chosen->getParentDirectory().getFullPathName();

                                                       // The file goes into the cabinet shown now, not the
                                                       // one shown when the chooser opened, unlike an
                                                       // export, whose data is fixed beforehand.
                                                       self->importIrFiles (chosen->getFullPathName()); });
}

void CabNameLabel::mouseDown (const juce::MouseEvent& e)
{
    // On a disabled label even a pop-up click goes to the base class, so the menu cannot open.
    if (! isEnabled() || ! e.mods.isPopupMenu())
    {
        KELLabelComponent::mouseDown (e);
        return;
    }

    showPopupMenu();
}

void CabNameLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    stepOnWheel (e, wheel, isEnabled());
    // Calls the JUCE base directly, which passes the wheel on to the parent, so a scrolling page
    // around the label still gets it.
    juce::Component::mouseWheelMove (e, wheel);
}

bool CabNameLabel::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key to the parent components, also when the label is disabled.
    return isEnabled() && stepOnArrowKey (key);
}

void CabNameLabel::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);

    KELLabelComponent::focusGained (cause);
}

void CabNameLabel::paint (juce::Graphics& g)
{
    KELLabelComponent::paint (g);

    // Drawn after the name so that it lies on top. The outline sits one pixel inside: a label of
    // 100 by 20 gets 98 by 18 at (1, 1), and jmax keeps tiny labels from giving a negative size.
    if (dragHover)
        drawDashedRectangle (g, { 1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2) }, juce::Colour (hoverOutlineColour), 0.5f);
}

//==============================================================================
bool CabNameLabel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Looks at the number of files only. A single file of the wrong type is accepted here and
    // refused with a box after the drop.
    return files.size() == 1;
}

void CabNameLabel::fileDragEnter (const juce::StringArray&, int, int)
{
    setDragHover (true);
}
void CabNameLabel::fileDragMove (const juce::StringArray&, int, int) {}
void CabNameLabel::fileDragExit (const juce::StringArray&)
{
    setDragHover (false);
}

void CabNameLabel::filesDropped (const juce::StringArray& files, int, int)
{
    // The box an import may show waits for the user; the outline goes first.
    setDragHover (false);

    if (files.size() == 1)
        importIrFiles (files[0]);
}

void CabNameLabel::setDragHover (bool hovering)
{
    // Repaints only on a real change.
    if (dragHover == hovering)
        return;

    dragHover = hovering;
    repaint();
}
