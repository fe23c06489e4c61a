/*
 * Checks how global scale values are written to a file, read back and refused, with the dialogs
 * answered by a recording service and the files kept in temporary folders. The fixture's helpers
 * run a whole export or import and turn its callback into a return value, which works because the
 * callback comes before the call returns. Tests set the file choice first, run the helper, then
 * look at the file, the recorded dialogs and the remembered folders. The last test needs no
 * fixture and checks only how a number is taken from a value's text.
 */
#include <gtest/gtest.h>

#include "core/OstraGlobalConfiguration.h"
#include "core/UserFolders.h"
#include "pages/editor/GlobalScaleFile.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <optional>

namespace
{
    class GlobalScaleFiles : public ::testing::Test
    {
    protected:
        // Members are built in the order they are declared, so the temporary user folders stand
        // before the settings, which ask for their default file.
        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        OstraGlobalConfiguration settings{ GlobalConfiguration::getDefaultSettingsFile() };
        TempFolder folder;
        // Device id, firmware major and firmware minor, as the export test finds them in the
        // root's attributes.
        const GlobalScaleFile::Header unit{ 18, 12, 3 };

        juce::String lastWarning() const
        {
            return dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text;
        }

        /** An export run to its end (the recording service answers at once): whether a file was written. */
        bool exportValues (const juce::StringArray& values, int scaleNumber)
        {
            // The optional tells a callback that never came from one that reported false; the
            // first fails the test, the second is an ordinary result.
            std::optional<bool> written;
            GlobalScaleFile::exportWithDialogs (settings, unit, values, scaleNumber, [&written] (bool wasWritten) { written = wasWritten; });
            EXPECT_TRUE (written.has_value()) << "an export always reports its end";
            return written.value_or (false);
        }

        /** An import run to its end: whether values were read (values then holds them, else nothing). */
        bool importValues (juce::StringArray& values)
        {
            bool read = false;
            // The import's callback runs only when values were read, so clearing here makes a
            // refused import leave an empty array instead of the caller's old values.
            values.clear();
            GlobalScaleFile::importWithDialogs (settings, [&read, &values] (const juce::StringArray& imported)
                                                {
                                                    read = true;
                                                    values = imported;
                                                });
            return read;
        }
    };
} // namespace

TEST_F (GlobalScaleFiles, anExportIsWrittenInTheEditorsFormAndReadsBack)
{
    // The values are kept as text: a unit suffix, a sign and an empty last entry must all survive
    // the round trip.
    const juce::StringArray values { "12 cents", "-3", "0", "" };
    const auto target = folder.getChildFile ("scale.glblscale");
    dialogs.fileChoiceAnswer = target;

    ASSERT_TRUE (exportValues (values, 0));

    const auto text = target.loadFileAsString();
    // The raw text is compared, not the parsed XML, because the line ends, the blank line after
    // the declaration and the order of the attributes are part of the form.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Global-Scale version=\"1\" deviceId=\"18\""))
        << text;
    EXPECT_TRUE (text.contains ("deviceMajor=\"12\"") && text.contains ("deviceMinor=\"3\""));
    EXPECT_TRUE (text.contains ("\r\n  <param value=\"12 cents\"/>\r\n"));
    EXPECT_EQ (settings.mruDirectory, folder.getFolder().getFullPathName());

    juce::StringArray read;
    ASSERT_TRUE (importValues (read));
    EXPECT_EQ (read, values);
    // Export and import remember their folders in separate settings, mruDirectory and
    // mruDirImport.
    EXPECT_EQ (settings.mruDirImport, folder.getFolder().getFullPathName());
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    ASSERT_EQ (dialogs.fileChoices.size(), 2u);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Export Global Scale");
    EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.glblscale");
    EXPECT_TRUE (dialogs.fileChoices[0].saving);
    EXPECT_EQ (dialogs.fileChoices[1].title, "Import Global Scale");
}

TEST_F (GlobalScaleFiles, aPageWithoutScaleControlsWritesTheRootOnly)
{
    // The array starts filled, so the test also shows that parse() replaces old contents even when
    // the file holds no values.
    juce::StringArray read { "left over" };
    const auto text = GlobalScaleFile::createDocumentText (unit, {});
    const auto utf8 = text.toUTF8();

    EXPECT_FALSE (text.contains ("<param"));
    // sizeInBytes() counts the terminating zero, which is not part of the document, hence the
    // minus one.
    ASSERT_TRUE (GlobalScaleFile::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, read).wasOk());
    EXPECT_TRUE (read.isEmpty());
}

TEST_F (GlobalScaleFiles, damagedOrForeignFilesAreRefusedWithTheirMessage)
{
    const auto written = GlobalScaleFile::createDocumentText (unit, { "1", "2" });

    struct Case
    {
        const char* what;
        juce::String content;
        // Null means that the import must succeed and give the two original values.
        const char* message;
    };

    // Cutting at 70 characters ends inside the root's start tag, so the XML is incomplete. 65537
    // is 65536 + 1, which leaves 1 in the low 16 bits and passes as version 1. A different root
    // name is accepted, since only the version decides once the XML can be read.
    const Case cases[] = {
        { "cut short", written.substring (0, 70), GlobalScaleFile::openErrorText },
        { "not XML", "garbage", GlobalScaleFile::openErrorText },
        { "empty", "", GlobalScaleFile::openErrorText },
        { "version 2", written.replace ("version=\"1\" deviceId", "version=\"2\" deviceId"), GlobalScaleFile::versionErrorText },
        { "no version", written.replace ("version=\"1\" deviceId", "deviceId"), GlobalScaleFile::versionErrorText },
        { "version 65537 is 1 in 16 bits, the unit's form", written.replace ("version=\"1\" deviceId", "version=\"65537\" deviceId"), nullptr },
        { "another root name", written.replace ("Global-Scale", "Scale"), nullptr },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.glblscale");
        ASSERT_TRUE (file.replaceWithText (c.content));
        // Cleared for each case, so that the count of one message below belongs to this case
        // alone.
        dialogs.messageBoxes.clear();
        dialogs.fileChoiceAnswer = file;
        juce::StringArray values;

        const auto imported = importValues (values);

        if (c.message == nullptr)
        {
            EXPECT_TRUE (imported) << c.what;
            EXPECT_EQ (values, juce::StringArray ({ "1", "2" })) << c.what;
            continue;
        }

        EXPECT_FALSE (imported) << c.what;
        EXPECT_TRUE (values.isEmpty()) << c.what;
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << c.what;
        EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
        EXPECT_EQ (dialogs.messageBoxes[0].text, c.message) << c.what;
    }

    // A folder given as the chosen file must end in the same warning as an unreadable file.
    dialogs.fileChoiceAnswer = folder.getFolder();
    juce::StringArray values;
    EXPECT_FALSE (importValues (values));
    EXPECT_EQ (lastWarning(), GlobalScaleFile::openErrorText) << "a folder";
}

TEST_F (GlobalScaleFiles, anOversizedFileIsNotRead)
{
    const auto file = folder.getChildFile ("huge.glblscale");
    juce::String text = GlobalScaleFile::createDocumentText (unit, { "1" });
    // The padding is 16 characters long, so 70000 copies add 1,120,000 bytes. Comments keep the
    // XML well formed, which leaves the size as the only reason to refuse the file.
    text = text.replace ("</Global-Scale>", juce::String::repeatedString ("<!-- padding -->", 70000) + "</Global-Scale>");
    ASSERT_TRUE (file.replaceWithText (text));

    juce::StringArray values;
    EXPECT_EQ (GlobalScaleFile::read (file, values).getErrorMessage(), GlobalScaleFile::openErrorText);
}

TEST_F (GlobalScaleFiles, theDefaultNameIsTheFirstFreeOneOfTheScaleNumber)
{
    settings.mruDirectory = folder.getFolder().getFullPathName();
    // The name for scale number 0 is taken on purpose, so the export has to propose another one
    // that still starts with it.
    ASSERT_TRUE (folder.getChildFile ("global-scale-01.glblscale").replaceWithText ("x"));

    // No file choice is set, so both exports end as cancelled and only the proposed start file is
    // recorded. The name uses the scale number plus one in two digits: 0 gives 01 and 6 gives 07.
    GlobalScaleFile::exportWithDialogs (settings, unit, {}, 0);
    GlobalScaleFile::exportWithDialogs (settings, unit, {}, 6);

    ASSERT_EQ (dialogs.fileChoices.size(), 2u);
    EXPECT_EQ (dialogs.fileChoices[0].start.getParentDirectory(), folder.getFolder());
    EXPECT_NE (dialogs.fileChoices[0].start.getFileName(), "global-scale-01.glblscale");
    EXPECT_TRUE (dialogs.fileChoices[0].start.getFileName().startsWith ("global-scale-01"));
    EXPECT_FALSE (dialogs.fileChoices[0].start.exists());
    EXPECT_EQ (dialogs.fileChoices[1].start.getFileName(), "global-scale-07.glblscale");

    // This folder was never created, so the proposal must fall back to the documents root.
    settings.mruDirectory = folder.getChildFile ("gone").getFullPathName();
    GlobalScaleFile::exportWithDialogs (settings, unit, {}, 0);
    EXPECT_EQ (dialogs.fileChoices[2].start.getParentDirectory(), UserFolders::getDocumentsRoot())
        << "a remembered folder that no longer exists";
}

TEST_F (GlobalScaleFiles, anotherExtensionGetsTheScaleExtensionAndAnExistingTargetIsAskedAbout)
{
    const auto chosen = folder.getChildFile ("scale.txt");
    // The extension is added behind the chosen name, not put in place of the old one: scale.txt
    // becomes scale.txt.glblscale.
    const auto target = folder.getChildFile ("scale.txt.glblscale");
    dialogs.fileChoiceAnswer = chosen;

    ASSERT_TRUE (exportValues ({ "5" }, 0));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_TRUE (dialogs.okCancelBoxes.empty()) << "nothing to replace";

    dialogs.okCancelAnswer = false;
    // The same choice again now meets the file just written. The question about replacing has to
    // name the final target, since the chosen scale.txt itself does not exist.
    EXPECT_FALSE (exportValues ({ "6" }, 0));
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.okCancelBoxes[0].text.contains ("scale.txt.glblscale"));

    juce::StringArray values;
    ASSERT_TRUE (GlobalScaleFile::read (target, values).wasOk());
    EXPECT_EQ (values, juce::StringArray ({ "5" })) << "Cancel keeps the file";

    // The extension is compared without regard to case, so a name in capitals is left as it is.
    EXPECT_EQ (GlobalScaleFile::withFileExtension (folder.getChildFile ("a.GLBLSCALE")).getFileName(), "a.GLBLSCALE");
}

TEST_F (GlobalScaleFiles, aFailedExportIsReported)
{
    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("old"));

    // Two ways to fail: the first target's parent is a plain file, so nothing can be created below
    // it; the second target's own name is taken by a folder.
    for (const auto& target : { notAFolder.getChildFile ("scale.glblscale"), folder.getChildFile ("taken.glblscale") })
    {
        if (target.getFileName() == "taken.glblscale")
        {
            ASSERT_TRUE (target.createDirectory().wasOk());
        }

        dialogs.messageBoxes.clear();
        dialogs.fileChoiceAnswer = target;

        EXPECT_FALSE (exportValues ({ "1" }, 0)) << target.getFullPathName();
        EXPECT_EQ (lastWarning(), GlobalScaleFile::createErrorText);
    }

    // A failed export must leave what stood in its way untouched.
    EXPECT_EQ (notAFolder.loadFileAsString(), "old");
    EXPECT_TRUE (folder.getChildFile ("taken.glblscale").isDirectory());

    // An empty answer stands for a cancelled chooser: the export reports false as a failure does,
    // but without a warning.
    dialogs.fileChoiceAnswer.reset();
    dialogs.messageBoxes.clear();
    EXPECT_FALSE (exportValues ({ "1" }, 0)) << "cancelled";
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST (GlobalScaleValues, theLeadingIntegerOfAValueText)
{
    // Leading spaces and a sign are accepted and reading stops at the first character that is no
    // digit, so -7.5 gives -7. Text without a leading number gives 0, and a number too large for
    // an int gives the largest int instead of wrapping round.
    const std::pair<const char*, int> cases[] = {
        { "12", 12 }, { "12 cents", 12 }, { "-7.5", -7 }, { " +3x", 3 }, { "cents", 0 }, { "", 0 }, { "99999999999", std::numeric_limits<int>::max() },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (GlobalScaleFile::getLeadingInteger (text), expected) << text;
}
