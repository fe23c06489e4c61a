/*
 * Checks how the utility window names and writes a received backup. The data comes from the
 * simulated unit's own dump makers, is handed to the window as a finished or partial backup, and
 * the resulting file is read back from a temporary folder. The window runs without an engine or a
 * skin, since writeBackupFile() is called directly. The tests cover the choice of the name, files
 * that already exist and a folder that cannot be written to.
 */
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedSystemTransfers.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"

#include <gtest/gtest.h>

namespace
{
    // Puts the raw bytes of the messages one after another, which is also how they are expected on
    // disk.
    juce::MemoryBlock join (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock block;

        for (const auto& message : messages)
            block.append (message.getRawData(), (size_t) message.getRawDataSize());

        return block;
    }

    // Equal names must give equal bytes at each call: a later test compares a file with a dump
    // made anew from the same name.
    juce::MemoryBlock presetDump (const juce::String& name)
    {
        SimulatedUnitState state (5);
        auto preset = state.getPreset (0);
        preset.name = name;
        return join (SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (state, preset), 0, 3));
    }

    juce::MemoryBlock cabDump (const juce::String& name)
    {
        return join (SimulatedCabinets::makeStandardMessages (SimulatedCabinets::makeSeededImage (5, 2, 3, name), 2048 + 3));
    }

    class NorvaneBotBackupFiles : public testing::Test
    {
    protected:
        // The false selects the receive side, so that backups land in the temporary folder.
        void SetUp() override { window.setTransferFolder (false, receive.getFullPathName()); }

        /** Writes the data as the backup engine would, with the device's naming of the request. */
        juce::String write (const juce::MemoryBlock& data, const juce::String& fileName, bool partial, bool expectWritten = true)
        {
            window.backupData = data;
            window.backupFileName = fileName;
            // The device gives either a full name or, for a single preset or cab, just a prefix
            // that the window completes with the name found in the data.
            window.backupNamePrefix = fileName.isEmpty() ? "Ostra-" : "";
            // Emptied first, so that entry 0 can only be the file of this call.
            window.writtenBackupFiles.clear();
            EXPECT_EQ (window.writeBackupFile (partial), expectWritten);
            // The data must be gone after a failure as well, or it would run into the next backup.
            EXPECT_TRUE (window.backupData.isEmpty());
            return window.writtenBackupFiles.isEmpty() ? juce::String() : window.writtenBackupFiles[0];
        }

        // The replacement must follow the service it installs, and the window comes last so that
        // it is destroyed first.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        TempUserFolders userFolders;
        TempFolder folder;
        juce::File receive = folder.getChildFile ("backups");
        NorvaneBotDialog window{ nullptr, nullptr };
    };
} // namespace

TEST_F (NorvaneBotBackupFiles, namesComeFromTheDeviceOrFromTheData)
{
    const auto system = join (SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionBackupHeader, { 1, 2, 3 }));

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        juce::String fileName;
        bool partial;
        juce::String expected;
    };

    // A partial backup gets "-partial" before the extension. The extension is recognised in
    // capitals too and comes back as .syx, while dump.bin has a foreign one and is kept whole:
    // dump.bin-partial.syx. In names taken from the data, / and : are dropped, and a letter
    // outside ASCII becomes a space, so "Café Room" ends up with two spaces.
    const Case cases[] = {
        { "a named bank", presetDump ("Any"), "Ostra-261215-101010-bank-A.syx", false, "Ostra-261215-101010-bank-A.syx" },
        { "a named bank, partial", presetDump ("Any"), "Ostra-261215-101010-bank-A.syx", true, "Ostra-261215-101010-bank-A-partial.syx" },
        { "a name in capitals, partial", system, "Ostra-X.SYX", true, "Ostra-X-partial.syx" },
        { "a name without the extension, partial", system, "dump.bin", true, "dump.bin-partial.syx" },
        { "a preset", presetDump ("Clean Tone"), {}, false, "Ostra-Clean Tone.syx" },
        { "a preset whose name holds / and :", presetDump ("Lead/Solo: A"), {}, false, "Ostra-LeadSolo A.syx" },
        { "a cab with letters outside ASCII", cabDump (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Room"))), {}, false, "Ostra-Caf  Room.syx" },
        { "neither a preset nor a cab", system, {}, false, "Ostra-Unnamed.syx" },
        { "a partial preset", presetDump ("Clean Tone"), {}, true, "Ostra-Clean Tone-partial.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        receive.deleteRecursively(); // a folder deleted since it was chosen is made again
        const juce::File written (write (c.data, c.fileName, c.partial));
        EXPECT_EQ (written.getFileName(), c.expected);
        EXPECT_EQ (written.getParentDirectory(), receive);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (written.loadFileAsData (onDisk));
        // The file must hold exactly the received bytes, whichever way its name was made.
        EXPECT_TRUE (onDisk == c.data);
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (NorvaneBotBackupFiles, aFileOfTheSameNameIsNeverReplaced)
{
    const auto first = write (presetDump ("Clean Tone"), {}, false);
    const auto second = write (presetDump ("Clean Tone"), {}, false);
    // The second file gets a number before the extension, and the first one keeps its name.
    EXPECT_EQ (juce::File (second).getFileName(), "Ostra-Clean Tone (2).syx");

    // Nor is a named file: an earlier run in the same second keeps its file.
    const auto named = write (presetDump ("A"), "Ostra-261215-101010-bank-A.syx", false);
    const auto again = write (presetDump ("B"), "Ostra-261215-101010-bank-A.syx", false);
    EXPECT_NE (named, again);
    juce::MemoryBlock kept;
    ASSERT_TRUE (juce::File (named).loadFileAsData (kept));
    // The contents tell the two runs apart: the first file must still hold preset A although B was
    // written under the same requested name.
    EXPECT_TRUE (kept == presetDump ("A"));
    EXPECT_TRUE (juce::File (first).existsAsFile());
}

TEST_F (NorvaneBotBackupFiles, aFileThatCannotBeWrittenIsReportedAndTheDataDropped)
{
    // The receive folder's place is taken by a file: nothing can be written under it.
    ASSERT_TRUE (receive.replaceWithText ("not a folder"));
    // The last argument expects writeBackupFile() to fail; the returned path is then empty because
    // no file was listed as written.
    EXPECT_TRUE (write (presetDump ("Clean Tone"), {}, false, false).isEmpty());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_FALSE (dialogs.messageBoxes[0].text.isEmpty());
}
