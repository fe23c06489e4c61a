/*
 * Carries out short commands by checking that the needed helper exists and passing the work on to
 * it: the device manager, the main window, the page actions or the dialog service. The longest
 * path is the SysEx one, where a chosen file is read up to a size limit, classified and described
 * in a message box. The release notes keep their view between calls, so showing them again reuses
 * it. Commands that touch the current preset's global blocks ask for confirmation before queueing
 * anything.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "app/CorvaApplication.h"
#include "app/MainAppWindow.h"
#include "comm/SysExClassification.h"
#include "core/CommandTooltip.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "core/IdNameTables.h"
#include "device/CorvaDeviceManager.h"
#include "skin/EmbeddedSkins.h"

#include <filesystem>

// The smaller handlers: SysEx file information, the logs, the release notes, the update checks,
// the grid's keyboard focus, the browser toggles, unlinking the global blocks, the amp channel's
// soft reset, and the tooltip texts built from the command table.

namespace
{
    /** The texts of the classifier's kinds, by kind number; 0 and any other number are unknown. */
    const char* const fileKindTexts[] = { "<unknown file type>", "Cab File", "Cab-Bank File", "Preset File", "Preset-Bank File",
                                          "System File", "Preset-Cab File", "Preset-Cab-Bank File", "Firmware File" };

    /** What each kind holds and where it goes, as a sentence under the box's two lines. */
    const char* const fileKindSentences[] = {
        "",
        "It holds one user cabinet (an impulse response) to import into a cab slot in Manage Cabs.",
        "It holds a bank of user cabinets to import in Manage Cabs.",
        "It holds one preset to open with Import Preset... or to place in Manage Presets.",
        "It holds a bank of presets; opening it lets you choose the preset to import.",
        "It holds a system backup of the unit, which Norvane-Bot restores.",
        "It holds one preset together with the cabinets it uses.",
        "It holds several presets together with the cabinets they use.",
        "It holds firmware for the unit, which Norvane-Bot sends.",
    };

    // Taken from fileKindTexts alone, yet the same kind also indexes fileKindSentences, so both
    // tables must keep the same length and order when a kind is added.
    constexpr int numKinds = (int) (sizeof (fileKindTexts) / sizeof (fileKindTexts[0]));

    // Looks for the SysEx start byte F0 followed by the three-byte maker ID 00 01 74. Six bytes
    // are required though four are compared, because describeSysexData goes on to read the model
    // from byte 4 once this returns true.
    bool startsWithMakersHeader (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        return data.getSize() >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74;
    }

    // The error_code overload reports trouble without throwing, so a missing or unreachable path
    // is simply false. Folders, pipes and devices are refused too, before anything tries to open
    // them.
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error) && ! error;
    }

    /** Reads at most limit + 1 bytes of a regular file; false when it cannot be read. */
    bool readAtMost (const juce::File& file, int64_t limit, juce::MemoryBlock& data)
    {
        // Cleared before the checks, so a file that is refused or can't be opened leaves no
        // earlier content in the block.
        data.reset();

        if (! isRegularFile (file))
            return false;

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return false;

        juce::MemoryOutputStream out (data, false);
        char buffer[16384];
        int64_t total = 0;

        // Reading one byte past the limit is how the caller learns that a file is too large. With
        // a limit of 100 and a file of 250 bytes, wanted is 101, total becomes 101 and the loop
        // ends; a file of exactly 100 bytes ends with total at 100 when the next read returns 0.
        while (total <= limit)
        {
            const auto wanted = (int) juce::jmin ((int64_t) sizeof (buffer), limit + 1 - total);
            const auto read = stream.read (buffer, wanted);

            // A negative result is a read error and fails the whole call, while zero below is the
            // normal end of the file.
            if (read < 0)
                return false;

            if (read == 0)
                break;

            out.write (buffer, (size_t) read);
            total += read;
        }

        // The stream enlarges the block ahead of the data; flushing trims it to the bytes written,
        // and the caller's size test depends on that exact size.
        out.flush();
        return true;
    }

    // The folder is taken by value because a separator may be added to it. An empty folder gets
    // none, which leaves the bare file name.
    juce::String logPath (juce::String folder, const char* fileName)
    {
        if (folder.isNotEmpty() && ! folder.endsWithChar (juce::File::getSeparatorChar()))
            folder << juce::File::getSeparatorChar();

        return folder + fileName;
    }
} // namespace

//==============================================================================
juce::String CorvaCommandTarget::describeSysexData (const juce::String& path, const juce::MemoryBlock& data, bool wholeFile)
{
    auto device = juce::String ("<unknown device>");

    // Byte 4 comes right after F0 and the maker ID and selects the model name. The header test has
    // already ensured that it exists.
    if (startsWithMakersHeader (data))
        device = lookupTextById (DeviceModelNameTable, static_cast<const uint8_t*> (data.getData())[4]);

    // The classifier runs only on a complete file, as the data of an oversized one has been cut to
    // its first bytes.
    auto kind = wholeFile ? SysExCodec::classifySysExData (data.getData(), data.getSize()) : (int) SysExCodec::kindUnrecognised;

    // A kind outside the tables is turned into the unrecognised one, so the lookups below stay
    // within both arrays.
    if (kind < 0 || kind >= numKinds)
        kind = SysExCodec::kindUnrecognised;

    juce::String sentence;

    // The order of these tests matters. An oversized file also has an unrecognised kind, and an
    // empty one also fails the header test, so each must be caught before the more general case
    // gives a misleading sentence.
    if (! wholeFile)
        sentence = "The file is larger than " + juce::String (maxFileBytes / (1024 * 1024))
                 + " MB, more than any file of the unit, so only its beginning was read.";
    else if (kind != SysExCodec::kindUnrecognised)
        sentence = fileKindSentences[kind];
    else if (data.isEmpty())
        sentence = "The file is empty.";
    else if (! startsWithMakersHeader (data))
        sentence = "The file does not begin with a SysEx message of this maker's units, so Ostra-Edit cannot use it.";
    else
        sentence = "The file holds SysEx messages of this maker's units, but not a kind of file that Ostra-Edit can open.";

    return path + "\n\n" + "Device:        " + device + "\n" + "File Type:    " + fileKindTexts[kind] + "\n\n" + sentence;
}

// Keeps its own remembered folder, mruSysexInfo, apart from the one the list exports use. The
// folder is stored before the question, so it stays even if the user cancels.
void CorvaCommandTarget::showSysexInfo()
{
    auto* settings = services.configuration;
    juce::String folder = settings != nullptr ? settings->mruSysexInfo : juce::String();
    existingFolderOrDocuments (folder);

    if (settings != nullptr)
        settings->mruSysexInfo = folder;

    if (! startAsking (Question::sysexFile))
        return;

    DialogService::getInstance().chooseFileToOpen ("Select File", juce::File (folder), "*.syx",
                                                   whenAnswered (Question::sysexFile, [] (CorvaCommandTarget& target, std::optional<juce::File> chosen)
                                                                 {
                                                                     if (chosen.has_value())
                                                                         target.describeSysexFile (*chosen); }));
}

// The folder is remembered before reading, so a file that can't be read still sets where the next
// dialog starts.
void CorvaCommandTarget::describeSysexFile (const juce::File& file)
{
    // The folder the file lies in, whatever its name (the path may hold the file's name earlier too).
    if (auto* settings = services.configuration)
        settings->mruSysexInfo = file.getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

    juce::MemoryBlock data;

    if (! readAtMost (file, maxFileBytes, data))
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Sysex Information",
                                                     "Unable to read the file:\n" + file.getFullPathName());
        return;
    }

    // readAtMost delivers at most maxFileBytes + 1 bytes, so a size above the limit can only mean
    // that the file was longer.
    const auto wholeFile = (int64_t) data.getSize() <= maxFileBytes;

    // Six bytes are just enough for the header test and the model byte, so the device can still be
    // named for an oversized file.
    if (! wholeFile)
        data.setSize (6);

    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, "Sysex Information",
                                                 describeSysexData (file.getFullPathName(), data, wholeFile));
}

//==============================================================================
void CorvaCommandTarget::focusGrid()
{
    // While a floating panel is visible the keyboard focus stays where it is.
    if (actions == nullptr || actions->isAnyFloatingPanelVisible())
        return;

    actions->focusGrid();
}

// Unlike the two browser toggles below, this is passed on even when the window isn't shown.
void CorvaCommandTarget::openBrowserDirectory()
{
    if (auto* window = services.managerWindow)
        window->openBrowserDirectory();
}

void CorvaCommandTarget::toggleFavoritesOnly()
{
    // The toggle acts only while the window is shown, so a shortcut can't change a browser setting
    // out of sight.
    if (auto* window = services.managerWindow; window != nullptr && window->isWindowShown())
        window->toggleBrowserFavouritesOnly();
}

void CorvaCommandTarget::toggleAutoAudition()
{
    if (auto* window = services.managerWindow; window != nullptr && window->isWindowShown())
        window->toggleBrowserAutoAudition();
}

// kind picks the check by position: 0 for the program, 1 for the firmware, 2 for the factory
// presets. Other values are ignored. The bound of 3 must follow the length of the table.
void CorvaCommandTarget::requestUpdateCheck (int kind)
{
    static constexpr uint32_t codes[] = { MainAppWindow::programUpdateCheckAction, MainAppWindow::firmwareUpdateCheckAction,
                                          MainAppWindow::factoryPresetCheckAction };

    if (actions != nullptr && kind >= 0 && kind < 3)
        actions->queueWindowAction (codes[kind]);
}

//==============================================================================
juce::String CorvaCommandTarget::readReleaseNotes()
{
    const auto archive = EmbeddedSkins::getEditorSkinArchive();

    if (archive.data == nullptr || archive.size == 0)
        return {};

    // The true argument hands the released stream to the ZipFile, which deletes it.
    juce::ZipFile zip (archive.createInputStream().release(), true);

    // The false argument makes the name match case-sensitive. The entry's stream draws on the zip,
    // so it is read into a string before the zip goes out of scope.
    if (const auto* entry = zip.getEntry ("Ostra-Edit-Release-Notes.txt", false))
        if (std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry)); stream != nullptr)
            return stream->readEntireStreamAsString();

    // A missing archive, entry or stream gives empty text, and the notes window then opens blank.
    return {};
}

// The view and its text are built on the first call and kept, so the notes are read from the
// archive once.
void CorvaCommandTarget::showReleaseNotes()
{
    if (releaseNotesView == nullptr)
    {
        releaseNotesView = std::make_unique<juce::Component> ("Release Notes");
        releaseNotesView->setSize (800, 500);

        releaseNotesText = std::make_unique<juce::TextEditor>();
        releaseNotesText->setMultiLine (true, true);
        releaseNotesText->setReadOnly (true);
        // The editor gets the same size as its parent because nothing lays it out later, and the
        // dialog takes its size from the content and can't be resized.
        releaseNotesText->setSize (800, 500);
        releaseNotesText->setText (readReleaseNotes(), false);
        releaseNotesView->addAndMakeVisible (*releaseNotesText);
    }

    // A window from launchAsync deletes itself when dismissed, so releaseNotesWindow has to read
    // as null after that for this test to be valid.
    if (releaseNotesWindow != nullptr)
    {
        releaseNotesWindow->toFront (true);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    // Non-owned content isn't deleted with the dialog; the view must outlive it to be shown again
    // on the next call.
    options.content.setNonOwned (releaseNotesView.get());
    options.dialogTitle = "Release Notes";
    options.dialogBackgroundColour = juce::Colour (0xFFD3D3D3);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    releaseNotesWindow = options.launchAsync();
}

//==============================================================================
void CorvaCommandTarget::showLog (const juce::String& folder, const char* fileName, const juce::String& missingText)
{
    const juce::File file (logPath (folder, fileName));

    if (juce::File::isAbsolutePath (file.getFullPathName()) && file.existsAsFile())
    {
        // A log that exists but can't be opened gets its own message, and the return keeps the
        // text for a missing log from following it.
        if (! DesktopLauncher::getInstance().openDocument (file))
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::NoIcon, "Ostra-Edit",
                                                         "Unable to open the log:\n" + file.getFullPathName());
        return;
    }

    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::NoIcon, "Ostra-Edit", missingText);
}

// Differs from showTranslatorLog in the folder it searches: blocksDefsDir here, libraryRoot there.
// Without a configuration, the folder is empty.
void CorvaCommandTarget::showBlockLibraryLog()
{
    showLog (services.configuration != nullptr ? services.configuration->blocksDefsDir : juce::String(), "block_library.log",
             "The Block Library log has not been created.");
}

void CorvaCommandTarget::showTranslatorLog()
{
    showLog (services.configuration != nullptr ? services.configuration->libraryRoot : juce::String(), "preset_translator.log",
             "The Preset Translator log has not been created.");
}

//==============================================================================
void CorvaCommandTarget::unlinkAllGlobalBlocks()
{
    auto* dm = services.deviceManager;

    // The device manager is tested first, so no question is started when there is nothing to act
    // on.
    if (dm == nullptr || ! startAsking (Question::unlinkGlobalBlocks))
        return;

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                  "Are you sure you want to unlink all blocks in the current preset?",
                                                  whenAnswered (Question::unlinkGlobalBlocks, [] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    if (auto* manager = target.services.deviceManager; ok && manager != nullptr)
                                                                        manager->queueOperation (&manager->getOperation (OperationId::unlinkAllGlobalBlocks)); }));
}

void CorvaCommandTarget::softResetAmpChannel()
{
    auto* dm = services.deviceManager;
    uint16_t block = actions != nullptr ? actions->getEditorBlockId() : 0;

    // The block shown in the editor takes precedence, and 0 means none. Only then is the grid's
    // selected cell asked, which fills in block; its row and column aren't used here.
    if (block == 0 && actions != nullptr)
    {
        int row = 0, column = 0;
        actions->getSelectedCell (row, column, block);
    }

    // Without a block shown or selected there is no channel to reset: nothing goes to the unit.
    if (dm != nullptr && block != 0)
        dm->sendBlockQueryExtended (block);
}

//==============================================================================
void CorvaCommandTarget::appendShortcutText (CorvaCommandTarget& target, int commandId, juce::String& text)
{
    // Despite the method's name, earlier text is replaced, not added to.
    text.clear();

    // The cast gives null when there is no application object or it is of another type; the text
    // then stays empty.
    auto* application = dynamic_cast<CorvaApplication*> (juce::JUCEApplicationBase::getInstance());

    if (application == nullptr)
        return;

    text = makeCommandTooltip (target, &application->getCommandManager(), commandId);
}
