/*
 * Drives the text exports of the command target by numeric command id, against a model filled by
 * hand, and compares the written files or generated text with stored fixtures. The test class
 * fills the cab banks in its constructor; a test then sets the answers of the recording dialog
 * service, calls perform and reads back the recorded dialogs, the file bytes and the remembered
 * directory. The two preset exports take two steps: the command starts an operation on the model,
 * and a device event passed to handleDeviceEvent carries the export on to the file chooser.
 */
#include "app/CommandTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    // Reads raw bytes rather than text, so line ends and padding take part in the comparison.
    juce::MemoryBlock fixture (const char* name)
    {
        juce::MemoryBlock bytes;
        juce::File (OSTRA_SOURCE_DIR).getChildFile ("tests/fixtures/exports").getChildFile (name).loadFileAsData (bytes);
        return bytes;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    class ListExports : public testing::Test
    {
    protected:
        ListExports()
        {
            // Mixes a plain name, the "<EMPTY>" marker and a name with outer spaces, so the
            // exported bytes depend on how each of these is treated.
            model.cabBanks[2] = { { "Alpha", 0 }, { "<EMPTY>", 0 }, { " Gamma ", 1 } };

            for (int i = 1; i <= 10; ++i)
                model.cabBanks[0].push_back ({ "Fac " + juce::String (i), i == 10 ? 7u : 0u });

            model.cabBanks[1] = { { "Second A", 0 }, { "Second B", 0 } };
            model.cabBanks[3] = { { "Legacy", 0 } };
            // Starts inside the temporary folder itself, so that an export into a subfolder
            // visibly moves it.
            configuration.mruDirectory = folder.getFolder().getFullPathName();
        }

        CorvaCommandTarget::Services makeServices()
        {
            CorvaCommandTarget::Services services;
            services.deviceManager = &model;
            services.configuration = &configuration;
            return services;
        }

        void perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            target.perform (info);
        }

        // The declaration order matters: the configuration's file lies in folder, and the
        // initialiser of target calls makeServices(), which takes the addresses of model and
        // configuration. Destruction runs in reverse, so target goes before the objects it was
        // given.
        TempFolder folder;
        OstraGlobalConfiguration configuration { folder.getChildFile ("exports.settings") };
        CommandModel model;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        CorvaCommandTarget target { makeServices() };
    };
} // namespace

TEST_F (ListExports, theCabListsAreWrittenByteForByte)
{
    struct Case
    {
        int command;
        const char* defaultName;
        const char* fixtureName;
    };

    const Case cases[] = { { 1305, "user cabs.txt", "user-cabs.txt" }, { 1306, "factory cabs.txt", "factory-cabs.txt" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        // The test does not create "out", so the first case also needs the export to make the
        // missing parent folder.
        const auto out = folder.getChildFile ("out").getChildFile (c.fixtureName);
        // The recorder is shared by both passes; without this the second would find two choices.
        dialogs.fileChoices.clear();
        dialogs.fileChoiceAnswer = out;

        perform (c.command);

        ASSERT_EQ (dialogs.fileChoices.size(), 1u);
        EXPECT_TRUE (dialogs.fileChoices[0].saving);
        EXPECT_EQ (dialogs.fileChoices[0].title, "Export Cab List");
        EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.txt");
        EXPECT_EQ (dialogs.fileChoices[0].start.getFileName(), c.defaultName);
        EXPECT_EQ (bytesOf (out), fixture (c.fixtureName));
        // The directory is remembered with a trailing slash, which getFullPathName() does not add.
        EXPECT_EQ (configuration.mruDirectory, out.getParentDirectory().getFullPathName() + "/");
    }
}

TEST_F (ListExports, thePresetListNumbersEveryNameFromTheOffset)
{
    const auto text = CorvaCommandTarget::makePresetListText ({ "Clean", "", "  Lead  " }, 0).toStdString();
    const auto expected = fixture ("preset-names.txt");
    EXPECT_EQ (text, std::string (static_cast<const char*> (expected.getData()), expected.getSize()));

    juce::StringArray names;

    for (int i = 0; i < 512; ++i)
        names.add (i == 7 ? "<EMPTY>" : "P" + juce::String (i));

    // Splitting at the line feed alone leaves a carriage return in the line, so these comparisons
    // would also catch one.
    const auto lines = juce::StringArray::fromTokens (CorvaCommandTarget::makePresetListText (names, 0), "\n", "");
    EXPECT_EQ (lines[0], "000  \tP0");
    EXPECT_EQ (lines[7], "007  \t<EMPTY>");
    EXPECT_EQ (lines[511], "511  \tP511");

    // The offset shifts the printed number and not the entries: index 511 prints as 512.
    const auto fromOne = juce::StringArray::fromTokens (CorvaCommandTarget::makePresetListText (names, 1), "\n", "");
    EXPECT_EQ (fromOne[0], "001  \tP0");
    EXPECT_EQ (fromOne[511], "512  \tP511");
}

TEST_F (ListExports, aFailedWriteIsReportedAndForgetsNothing)
{
    // A plain file stands where the parent folder is needed, so the write fails whatever rights
    // the user running the test has.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder would have to be"));
    dialogs.fileChoiceAnswer = blocker.getChildFile ("user cabs.txt");
    const auto before = configuration.mruDirectory;

    perform (1305);

    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Export Cab List");
    EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.startsWith ("Unable to write"));
    // Only a successful export moves the remembered directory to the chosen file's folder.
    EXPECT_EQ (configuration.mruDirectory, before);
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder would have to be");
}

TEST_F (ListExports, cancellingTheChooserWritesNothing)
{
    perform (1306);

    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_FALSE (folder.getChildFile ("factory cabs.txt").exists());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (ListExports, thePresetListWaitsForFreshNamesWhenTheListIsShort)
{
    // No preset names are set up, so the command starts a refresh and raises the pending flag
    // instead of opening the chooser.
    target.copyDeviceInformation();
    perform (1304);

    EXPECT_TRUE (target.isPresetListExportPending());
    EXPECT_NE (model.getOperation (OperationId::refreshPresetNames).active, 0);
    EXPECT_TRUE (dialogs.fileChoices.empty());

    // The refresh ends: the list is written (here the chooser is cancelled) and the flag cleared.
    target.handleDeviceEvent (20);
    EXPECT_FALSE (target.isPresetListExportPending());
    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Preset List");
    EXPECT_EQ (dialogs.fileChoices[0].start.getFileName(), "preset names.txt");
}

TEST_F (ListExports, thePresetAndSceneListingIsWrittenWhenTheUnitHasBeenSteppedThrough)
{
    model.setGrid ({}, 0, true);
    // Declining the confirmation must leave the operation unstarted; the second run accepts it.
    dialogs.okCancelAnswer = false;
    perform (1314);
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Create Preset-Scene List");
    EXPECT_EQ (model.getOperation (OperationId::listPresetAndSceneNames).active, 0);

    dialogs.okCancelAnswer = true;
    perform (1314);
    EXPECT_NE (model.getOperation (OperationId::listPresetAndSceneNames).active, 0);

    const auto out = folder.getChildFile ("listing.txt");
    dialogs.fileChoiceAnswer = out;
    model.setPresetSceneNamesText (juce::CharPointer_UTF8 ("000 Caf\xc3\xa9\r\n"));
    target.handleDeviceEvent (116);

    EXPECT_EQ (dialogs.fileChoices.back().title, "Export Preset-Scene Names");
    EXPECT_EQ (dialogs.fileChoices.back().start.getFileName(), "preset-scene_names.txt");
    // Eleven bytes: "000 Caf" takes 7, the accented letter 2 in UTF-8 and the line end 2. The text
    // is thus written without a byte order mark and with its line end unchanged.
    EXPECT_EQ (bytesOf (out), juce::MemoryBlock ("000 Caf\xc3\xa9\r\n", 11));
}
