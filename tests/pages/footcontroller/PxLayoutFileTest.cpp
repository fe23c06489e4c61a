/*
 * Checks layout files from the raw text up to the dialogs: writing and reading back, refusing bad
 * input, translating values between unit models, and the import and export runs a user starts.
 * Generated layouts go through write, read, parse or reindex and are compared field by field or as
 * whole records. The dialog tests replace the dialog service with a recording one that answers at
 * once, so an import or export is over when the call returns. They then look at the boxes shown,
 * the layouts handed over and the folders remembered in the settings.
 */
#include <gtest/gtest.h>

#include "core/OstraGlobalConfiguration.h"
#include "pages/footcontroller/PxLayoutFile.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <optional>

namespace
{
    /** A layout with every field set to something that tells it apart. */
    PxLayoutData makeLayout (int seed)
    {
        // The seed shifts the category and the values and the switch index shifts the other
        // fields, so records that were swapped or mixed up on the way would no longer compare
        // equal.
        PxLayoutData layout;
        layout.valid = 1;
        // The characters <, > and & must be escaped in XML, so each generated name also tests that
        // the writer escapes and the reader restores them.
        layout.name = "Layout <" + juce::String (seed) + "> & co";

        for (int s = 0; s < PxLayoutData::numSwitches; ++s)
        {
            auto& sw = layout.switches[(size_t) s];

            for (auto* function : { &sw.tap, &sw.hold })
            {
                function->valid = 1;
                // Gives categories 0 to 13. The function, display and link numbers below are
                // wrapped in the same way to stay within small ranges.
                function->category = (seed + s) % 14;
                function->function = s % 5;
                function->displayFunc = 1 + s % 3;
                function->displayCustom = "Lbl " + juce::String (s);

                // For seed 2, switch 3, value 1 this gives 200 + 30 + 1 - 50 = 181. With seed 0
                // and switch 0 it starts at -50, so negative numbers are written and read as well.
                for (int k = 0; k < PxSwitchFunction::numValues; ++k)
                    function->setValue (k, seed * 100 + s * 10 + k - 50);

                for (int n = 0; n < PxSwitchFunction::numLinks; ++n)
                {
                    function->linkLayout[(size_t) n] = (s + n) % 10;
                    function->linkView[(size_t) n] = 1 + (s + n) % 2;
                }
            }

            // Only the tap gets a ring colour, because the file doesn't carry one for the hold.
            sw.tap.ringColor = s % 13;
            // Every third switch, beginning with the first, has no override (-1); the others name
            // their own index.
            sw.perPresetOverride = s % 3 == 0 ? -1 : s;
        }

        return layout;
    }

    juce::Result parseText (const juce::String& text, PxLayoutFile::Header& header, PxLayoutDataArray& layouts)
    {
        const auto utf8 = text.toUTF8();
        // JUCE's sizeInBytes counts the terminating zero, which is not part of the document, so it
        // is taken off. Empty text therefore reaches the parser as 0 bytes. The pointer belongs to
        // text and is used only during this call.
        return PxLayoutFile::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, header, layouts);
    }

    // The members are built in this order and destroyed in reverse. The temporary user folders
    // must be in place before settings asks for the default settings file, and the replacement has
    // to go before the dialog service it refers to.
    class PxLayoutFiles : public ::testing::Test
    {
    protected:
        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        OstraGlobalConfiguration settings{ GlobalConfiguration::getDefaultSettingsFile() };
        TempFolder folder;
        // The connected unit in the dialog tests: device id 18, firmware 9.3. Files are judged
        // against it.
        const PxLayoutFile::Header unit{ 18, 9, 3 };

        juce::String lastWarning() const
        {
            return dialogs.messageBoxes.empty() ? juce::String() : dialogs.messageBoxes.back().text;
        }

        /** An import run to its end (the recording service answers at once): whether layouts were handed over (read then holds them). */
        bool importLayouts (bool allLayouts, PxLayoutDataArray& read)
        {
            bool handedOver = false;
            // Empties the result of an earlier import, so what is found afterwards can only come
            // from this run.
            read.clearQuick();
            // The callback writes to a local variable through a reference, which works only
            // because it is called before this function returns.
            PxLayoutFile::importWithDialogs (&settings, unit, allLayouts, [&handedOver, &read] (const PxLayoutDataArray& layouts)
                                             {
                                                 handedOver = true;
                                                 read.assign (layouts);
                                             });
            return handedOver;
        }

        /** An export run to its end: whether a file was written. */
        bool exportLayouts (const PxLayoutDataArray& layouts)
        {
            // Separates three outcomes: no report at all (empty), cancelled or failed (false), and
            // written (true). A plain bool would show a missing report as a failed export.
            std::optional<bool> written;
            PxLayoutFile::exportWithDialogs (&settings, unit, layouts, [&written] (bool wasWritten) { written = wasWritten; });
            EXPECT_TRUE (written.has_value()) << "an export always reports its end";
            return written.value_or (false);
        }
    };
} // namespace

TEST_F (PxLayoutFiles, aWrittenFileReadsBackTheSameRecordsExceptTheHoldRingColour)
{
    PxLayoutDataArray layouts;

    for (int n = 0; n < PxLayoutFile::numLayouts; ++n)
        layouts.add (makeLayout (n));

    // One layout marked as not valid and one hold with a ring colour: the first has to keep its
    // place and contents, the second has to lose the colour.
    layouts.getReference (4).valid = 0;
    layouts.getReference (1).switches[3].hold.ringColor = 7;

    const auto file = folder.getChildFile ("all.pxlayout");
    ASSERT_TRUE (PxLayoutFile::write (file, unit, layouts).wasOk());

    const auto text = file.loadFileAsString();
    // The declaration and the CRLF line ends are part of the file format as checked here, apart
    // from what the reader would accept.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("<PX-Layouts version=\"2\" deviceId=\"18\" deviceMajor=\"9\" deviceMinor=\"3\">"));
    EXPECT_TRUE (text.contains ("\r\n"));

    PxLayoutFile::Header header;
    PxLayoutDataArray read;
    ASSERT_TRUE (PxLayoutFile::read (file, header, read).wasOk());
    EXPECT_EQ (header.deviceId, 18);
    EXPECT_EQ (header.deviceMajor, 9u);
    EXPECT_EQ (header.deviceMinor, 3u);
    ASSERT_EQ (read.size(), layouts.size());

    // Changes the expectation only after writing: the colour 7 was in the data given to the
    // writer, and reading must give 0.
    layouts.getReference (1).switches[3].hold.ringColor = 0;

    for (int n = 0; n < layouts.size(); ++n)
        EXPECT_TRUE (read.getReference (n) == layouts.getReference (n)) << "layout " << n;
}

// The version 65537 is 0x10001, read as version 1. The root is a single layout without the outer
// list, and hold stands before tap, so elements must be found by name and not by position.
TEST_F (PxLayoutFiles, versionOneAndLooseElementOrderRead)
{
    const juce::String text = "<L version=\"65537\" deviceId=\"18\" valid=\"1\" name=\"Old\">"
                              "<Switch><hold valid=\"1\" category=\"3\"><param value=\"4\"/></hold>"
                              "<tap valid=\"1\" category=\"2\" function=\"1\" ringColor=\"5\"><param value=\"7\"/><param value=\"8\"/>"
                              "<param value=\"9\"/><param value=\"10\"/></tap>"
                              "<layout-link link1=\"3\"/><per-preset-override value=\"3\"/></Switch></L>";
    PxLayoutFile::Header header;
    PxLayoutDataArray layouts;
    ASSERT_TRUE (parseText (text, header, layouts).wasOk());
    ASSERT_EQ (layouts.size(), 1);

    // The four params fill values 0 to 3 in order, which makes value 3 the 10; value 4 is not in
    // the file and stays 0.
    const auto& sw = layouts.getReference (0).switches[0];
    EXPECT_EQ (layouts.getReference (0).name, "Old");
    EXPECT_EQ (sw.tap.category, 2);
    EXPECT_EQ (sw.tap.ringColor, 5);
    EXPECT_EQ (sw.tap.getValue (3), 10);
    EXPECT_EQ (sw.tap.getValue (4), 0);
    EXPECT_EQ (sw.hold.category, 3);
    EXPECT_EQ (sw.hold.getValue (0), 4);
    // Version 1 carries neither overrides nor links.
    EXPECT_EQ (sw.perPresetOverride, -1);
    // The file describes only one switch. The ones it leaves out must read as having no override,
    // -1, and not 0, which would name a switch.
    EXPECT_EQ (layouts.getReference (0).switches[11].perPresetOverride, -1);
}

// Each text breaks one rule, and the error must match exactly: text that can't be parsed gets the
// general message with a reason and line, while a wrong version, too many layouts or a bad value
// has a message of its own.
TEST_F (PxLayoutFiles, hostileFilesAreRefusedWithAClearText)
{
    juce::String manyLayouts = "<PX-Layouts version=\"2\">";

    // Forty layouts, each well-formed and valid, so only their number can be the reason for the
    // refusal.
    for (int n = 0; n < 40; ++n)
        manyLayouts << "<PX-Layout valid=\"1\"/>";

    manyLayouts << "</PX-Layouts>";

    // Among the bad values are a category of 70000, an override of 24, a name of 33 characters and
    // a label with a tab. The tab is written as a character reference, so the XML is correct and
    // the refusal comes from checking the value.
    const struct
    {
        juce::String text;
        juce::String error;
    } cases[] = {
        { "", PxLayoutFile::openErrorText },
        { "<PX-Layouts version=\"2\"><PX-Layout", juce::String (PxLayoutFile::openErrorText) + " The file could not be read: it is not well-formed XML (line 1: unclosed token)." },
        { "not xml at all", juce::String (PxLayoutFile::openErrorText) + " The file could not be read: it is not well-formed XML (line 1: syntax error)." },
        { "<PX-Layouts version=\"2\">" + juce::String::repeatedString ("<g>", 40) + juce::String::repeatedString ("</g>", 40) + "</PX-Layouts>",
          juce::String (PxLayoutFile::openErrorText) + " The file could not be read: it nests elements more than 8 deep (line 1)." },
        { "<PX-Layouts version=\"3\"/>", PxLayoutFile::versionErrorText },
        { "<PX-Layouts/>", PxLayoutFile::versionErrorText },
        { manyLayouts, PxLayoutFile::tooManyErrorText },
        { "<PX-Layouts version=\"2\"><PX-Layout><Switch><tap category=\"70000\"/></Switch></PX-Layout></PX-Layouts>",
          PxLayoutFile::badValueErrorText },
        { "<PX-Layouts version=\"2\"><PX-Layout><Switch><per-preset-override value=\"24\"/></Switch></PX-Layout></PX-Layouts>",
          PxLayoutFile::badValueErrorText },
        { "<PX-Layouts version=\"2\"><PX-Layout name=\"" + juce::String::repeatedString ("x", 33) + "\"/></PX-Layouts>",
          PxLayoutFile::badValueErrorText },
        { "<PX-Layouts version=\"2\"><PX-Layout><Switch><hold displayCustom=\"tab&#9;\"/></Switch></PX-Layout></PX-Layouts>",
          PxLayoutFile::badValueErrorText },
    };

    for (const auto& c : cases)
    {
        PxLayoutFile::Header header;
        PxLayoutDataArray layouts;
        const auto result = parseText (c.text, header, layouts);
        EXPECT_TRUE (result.failed()) << c.text;
        EXPECT_EQ (result.getErrorMessage(), c.error) << c.text;
        // A refused file must leave nothing behind, even when the error comes after a layout
        // element has been opened, as with the bad values.
        EXPECT_TRUE (layouts.isEmpty());
    }

    // A file far past the size bound is not read at all.
    const auto huge = folder.getChildFile ("huge.pxlayout");
    // Ten bytes over the limit, all zero. The expected message is the general one without an XML
    // reason, which a parser would have added.
    juce::MemoryBlock big (PxLayoutFile::maxFileBytes + 10, true);
    huge.replaceWithData (big.getData(), big.getSize());
    PxLayoutFile::Header header;
    PxLayoutDataArray layouts;
    EXPECT_EQ (PxLayoutFile::read (huge, header, layouts).getErrorMessage(), PxLayoutFile::openErrorText);
    // A folder in place of a file is answered with the same error.
    EXPECT_EQ (PxLayoutFile::read (folder.getFolder(), header, layouts).getErrorMessage(), PxLayoutFile::openErrorText);
}

// A list gives the effect blocks a unit offers, in the order of its own numbering; the last
// argument picks the second list, called B here. The sizes pin the lists down for each model and
// firmware.
TEST_F (PxLayoutFiles, blockListsFollowModelAndFirmware)
{
    EXPECT_EQ (PxLayoutFile::getBlockList (18, 8, 2, false).size(), 84u);
    // The bit 0x40 in the major number is not part of the version: 8 | 0x40 is 72, yet with minor
    // 1 it gives the shorter list of 83 and not that of a newer firmware.
    EXPECT_EQ (PxLayoutFile::getBlockList (18, 8 | 0x40, 1, false).size(), 83u);
    EXPECT_EQ (PxLayoutFile::getBlockList (16, 20, 0, false).size(), 102u);
    EXPECT_EQ (PxLayoutFile::getBlockList (16, 19, 9, false).size(), 100u);
    EXPECT_EQ (PxLayoutFile::getBlockList (17, 1, 0, true).size(), 63u);
    // A model without lists gives an empty one, which reindex then treats as having no match.
    EXPECT_TRUE (PxLayoutFile::getBlockList (20, 1, 0, false).empty());

    const auto ostraB = PxLayoutFile::getBlockList (18, 9, 0, true);
    // Block 186 is in this list twice, so a search by block number finds the first place, and
    // index 17 can't be reached by it.
    EXPECT_EQ (ostraB[16], 186);
    EXPECT_EQ (ostraB[17], 186);
    EXPECT_EQ (ostraB[8], 0);

    const auto pellB = PxLayoutFile::getBlockList (17, 1, 0, true);
    EXPECT_EQ (pellB[39], 191);
    EXPECT_EQ (pellB[40], 191);
}

// A stored value is a position in the list of the unit that wrote the file. Reindexing looks up
// the block at that position and then finds the block's position in the target's list, or gives
// -1. Trio position 59 is block 74, which the Ostra has at 49.
TEST_F (PxLayoutFiles, reindexingMapsBlockValuesToTheUnitsLists)
{
    const PxLayoutFile::Header trio{ 16, 20, 0 };
    const PxLayoutFile::Header ostra{ 18, 8, 2 };

    const struct
    {
        PxLayoutFile::Header file;
        int function;
        int value;
        int expected;
    } cases[] = {
        { trio, 1, 19, -1 },   // block 202: the Ostra has none
        { trio, 1, 0, 0 },     // block 58 stays first
        { trio, 1, 500, -1 },  // beyond the list
        { trio, 1, 59, 49 },   // block 74
        { { 17, 1, 0 }, 0, 14, -1 }, // Pell block 187: the Ostra's list B holds 186 twice
        { { 20, 1, 0 }, 1, 3, -1 },  // a model without lists maps nothing
        { { 18, 8, 2 }, 1, 7, 7 },   // the same unit: untouched
        { { 18, 8 | 0x40, 2 }, 1, 7, 7 },
    };

    for (const auto& c : cases)
    {
        PxLayoutDataArray layouts;
        auto layout = makeLayout (0);
        // Only a function of category 4 holds such a position, and only in value 0. The hold gets
        // the same number under category 3 to show that it is left alone.
        layout.switches[2].tap.category = 4;
        layout.switches[2].tap.function = c.function;
        layout.switches[2].tap.setValue (0, c.value);
        // A second value that has nothing to do with the lists; it must still be 33 afterwards.
        layout.switches[2].tap.setValue (1, 33);
        layout.switches[2].hold.category = 3;
        layout.switches[2].hold.setValue (0, c.value);
        layouts.add (layout);

        PxLayoutFile::reindex (layouts, c.file, ostra);
        EXPECT_EQ (layouts.getReference (0).switches[2].tap.getValue (0), c.expected) << c.file.deviceId << " " << c.value;
        EXPECT_EQ (layouts.getReference (0).switches[2].tap.getValue (1), 33);
        EXPECT_EQ (layouts.getReference (0).switches[2].hold.getValue (0), c.value);
    }
}

TEST_F (PxLayoutFiles, importChecksCountsAndAsksAboutOtherUnits)
{
    // Layouts whose switch functions were never read: the unit's function table has nothing to refuse in them.
    const auto importable = [] (int seed)
    {
        auto layout = makeLayout (seed);

        // Everything else in the layout keeps its generated contents; only the tap and hold
        // functions are marked as not read.
        for (auto& sw : layout.switches)
            sw.tap.valid = sw.hold.valid = 0;

        return layout;
    };

    PxLayoutDataArray one, nine;
    one.add (importable (1));

    for (int n = 0; n < 9; ++n)
        nine.add (importable (n));

    const auto oneFile = folder.getChildFile ("one.pxlayout");
    const auto nineFile = folder.getChildFile ("nine.pxlayout");
    const auto trioFile = folder.getChildFile ("trio.pxlayout");
    ASSERT_TRUE (PxLayoutFile::write (oneFile, unit, one).wasOk());
    ASSERT_TRUE (PxLayoutFile::write (nineFile, unit, nine).wasOk());
    // The same single layout as in the first file, but with another unit's header, so a different
    // outcome can only be due to the header.
    ASSERT_TRUE (PxLayoutFile::write (trioFile, { 16, 20, 0 }, one).wasOk());

    PxLayoutDataArray read;
    // The recording service returns this file as the user's choice. A file with nine layouts does
    // not fit an import of a single one, and the reverse is tried next.
    dialogs.fileChoiceAnswer = nineFile;
    EXPECT_FALSE (importLayouts (false, read));
    EXPECT_TRUE (lastWarning().startsWith ("The selected layout file is an 'All Layouts' file."));
    EXPECT_TRUE (read.isEmpty());

    dialogs.fileChoiceAnswer = oneFile;
    EXPECT_FALSE (importLayouts (true, read));
    EXPECT_TRUE (lastWarning().startsWith ("The selected layout file contains only 1 layout."));

    dialogs.fileChoiceAnswer = nineFile;
    ASSERT_TRUE (importLayouts (true, read));
    EXPECT_EQ (read.size(), 9);
    // An import that goes through remembers the folder of the chosen file for the next time.
    EXPECT_EQ (settings.mruDirImport, folder.getFolder().getFullPathName());

    // Another model: the question; Cancel shows nothing further.
    const auto boxes = dialogs.messageBoxes.size();
    dialogs.fileChoiceAnswer = trioFile;
    dialogs.okCancelAnswer = false;
    // The refused question ends the import: no layouts are handed over, and the unchanged box
    // count shows that cancelling isn't reported as an error.
    EXPECT_FALSE (importLayouts (false, read));
    ASSERT_FALSE (dialogs.okCancelBoxes.empty());
    EXPECT_EQ (dialogs.okCancelBoxes.back().text, "The selected layout is from the Varnex Trio and may not be compatible. Continue ? ");
    EXPECT_EQ (dialogs.messageBoxes.size(), boxes);

    // Same model, but minor version 4 against the unit's 3. The next check has the same version
    // with the 0x40 bit set and must ask nothing.
    EXPECT_EQ (PxLayoutFile::getCompatibilityQuestion ({ 18, 9, 4 }, unit),
               "The selected layout was saved from a newer firmware and may not be compatible. Continue?");
    EXPECT_TRUE (PxLayoutFile::getCompatibilityQuestion ({ 18, 9 | 0x40, 3 }, unit).isEmpty());

    // Cancelling the chooser shows nothing and keeps the folder setting.
    dialogs.fileChoiceAnswer.reset();
    // A value that no import in this test would produce, so an unwanted write to the setting would
    // show.
    settings.mruDirImport = "elsewhere";
    EXPECT_FALSE (importLayouts (true, read));
    EXPECT_EQ (settings.mruDirImport, "elsewhere");
}

TEST_F (PxLayoutFiles, exportProposesNamesAndAddsTheExtension)
{
    PxLayoutDataArray one;
    one.add (makeLayout (2));
    // The slash can't be part of a file name and the spaces surround it; the proposal drops both
    // and gives "MyLayout", still without an extension.
    one.getReference (0).name = "  My/Layout  ";

    EXPECT_EQ (PxLayoutFile::proposeExportFile (folder.getFolder(), one).getFileName(), "MyLayout");

    PxLayoutDataArray nine;

    for (int n = 0; n < 9; ++n)
        nine.add (makeLayout (n));

    const auto proposed = PxLayoutFile::proposeExportFile (folder.getFolder(), nine).getFileName();
    // Only the two ends are fixed; what stands between them is left open here.
    EXPECT_TRUE (proposed.startsWith ("all-layouts_")) << proposed;
    EXPECT_TRUE (proposed.endsWith (".pxlayout")) << proposed;

    // The extension is added and doesn't replace the one typed, so "mine.txt" becomes
    // "mine.txt.pxlayout". Export remembers its folder in mruDirectory, apart from the import
    // setting.
    dialogs.fileChoiceAnswer = folder.getChildFile ("mine.txt");
    ASSERT_TRUE (exportLayouts (nine));
    EXPECT_TRUE (folder.getChildFile ("mine.txt.pxlayout").existsAsFile());
    EXPECT_EQ (settings.mruDirectory, folder.getFolder().getFullPathName());

    // A target that cannot be written keeps the old file and says so.
    dialogs.fileChoiceAnswer = folder.getChildFile ("mine.txt.pxlayout/x.pxlayout"); // its folder is a file
    // The failure still reaches the callback as "not written", besides the warning to the user.
    EXPECT_FALSE (exportLayouts (nine));
    EXPECT_EQ (lastWarning(), PxLayoutFile::createErrorText);
}
