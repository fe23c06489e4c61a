/*
 * Drives the settings object against a settings file on disk, from plain loads and saves to
 * damaged files, delayed writes and paths that cannot be written. The usual path is to store
 * chosen values or bytes with the fixture's helpers, load settings from them, then check the
 * loaded fields or save and parse the file again. Warnings land in a recording dialog service,
 * where tests count the boxes and read their texts. Deleting a settings object writes changes
 * still waiting, so several tests end its life in an inner block before the next step uses the
 * file.
 */
#include <gtest/gtest.h>

#include "core/OstraGlobalConfiguration.h"
#include "core/UserFolders.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <memory>
#include <utility>

namespace
{
    // A null pointer, so that "no stored value" stays distinct from a stored empty text; it is
    // compared as a pointer, not by its characters.
    constexpr const char* absent = nullptr;
    // The float nearest to 0.3 is slightly larger than 0.3, and widening it to double keeps that
    // error. A default held as the double 0.3 would be saved with different digits and fail the
    // comparisons.
    const juce::String widenedSinglePrecisionPointThree = "0.30000001192092896";

    // Members are built in declaration order, so the temporary folders are in place before the
    // settings path is asked for. They are destroyed in reverse, so the dialog replacement ends
    // before the recorder it was given. GoogleTest builds a new fixture for each test, so recorded
    // boxes do not carry over between tests.
    class SettingsFile : public ::testing::Test
    {
    protected:
        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        const juce::File settingsFile = GlobalConfiguration::getDefaultSettingsFile();

        // Replaces the whole file with one VALUE element per pair, so a key that is not listed is
        // missing from the file and loads its default. The assertions need a void function, and a
        // failing one leaves only this helper, not the calling test.
        void storeSettings (std::initializer_list<std::pair<const char*, const char*>> values) const
        {
            juce::XmlElement root ("PROPERTIES");

            for (const auto& [key, value] : values)
            {
                auto* element = root.createNewChildElement ("VALUE");
                element->setAttribute ("name", key);
                element->setAttribute ("val", value);
            }

            ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (root.writeTo (settingsFile));
        }

        // Writes the bytes as they are, without the XML writer, which lets a test store content
        // that no writer would produce.
        void storeBytes (const juce::File& file, const juce::MemoryBlock& bytes) const
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        /** The value the settings file holds for the key, or "(absent)". */
        juce::String storedValue (const juce::String& key) const
        {
            // The file is parsed afresh on each call, so the answer comes from the disk and not
            // from a settings object in memory. A missing or unparsable file and an unknown key
            // all give "(absent)", while a key stored with empty text gives the empty text. The
            // first element with the name wins.
            if (auto root = juce::parseXML (settingsFile))
                for (auto* element : root->getChildWithTagNameIterator ("VALUE"))
                    if (element->getStringAttribute ("name") == key)
                        return element->getStringAttribute ("val");

            return "(absent)";
        }

        // Construction and loading are separate steps, and this does both. The caller owns the
        // result; used as a temporary, it is deleted at the end of the statement, which also
        // writes any change still waiting.
        std::unique_ptr<OstraGlobalConfiguration> loadSettings (int saveDelayMs = GlobalConfiguration::defaultSaveDelayMs) const
        {
            auto settings = std::make_unique<OstraGlobalConfiguration> (settingsFile, saveDelayMs);
            settings->load();
            return settings;
        }

        juce::String documents() const
        {
            return UserFolders::getDocumentsRoot().getFullPathName();
        }
    };

    // Takes the characters without the closing zero and stops at the first zero, so bytes that
    // contain a zero need a MemoryBlock with an explicit length instead.
    juce::MemoryBlock textBytes (const char* text)
    {
        return juce::MemoryBlock (text, std::char_traits<char>::length (text));
    }

    // Puts a separator after the base and after each name, so the result ends with one: "/d" with
    // "a" and "b" gives "/d/a/b/" where the separator is a slash.
    juce::String withSeparators (juce::String base, std::initializer_list<const char*> names)
    {
        base << juce::File::getSeparatorString();

        for (const auto* name : names)
            base << name << juce::File::getSeparatorString();

        return base;
    }
} // namespace

TEST_F (SettingsFile, withoutAFileEveryKeyLoadsItsDefaultAndIsSavedSo)
{
    struct Expected
    {
        const char* key;
        const char* value;
    };

    // The values are compared as the text in the file, so numbers and switches appear as strings.
    // These are the defaults for a missing key, which can differ from what an out-of-range value
    // becomes: MOUSE_SCROLLING defaults to 3, but a stored 0 loads as 1.
    const Expected defaults[] = {
        { "MOUSE_SCROLLING", "3" },
        { "KNOB_TRACKING", "1" },
        { "LANGUAGE", "1" },
        { "IR_PROCESSING_MODE", "3" },
        { "IR_OUTPUT_FORMAT", "2" },
        { "WAV_IMPORT_FORMAT", "3" },
        { "KNOB_CONTRAST", "3" },
        { "GLOBAL_REFRESH_RATE", "1" },
        { "PX_DEVICE", "0" },
        { "MIDI_IN", "Ostra" },
        { "MIDI_OUT", "Ostra" },
        { "PRESETS_PROMPT", "0" },
        { "READ_PRESETS_AT_STARTUP", "1" },
        { "READ_CABS_AT_STARTUP", "0" },
        { "EDITOR_VERSION", "66325" },
        { "PROMPT_MANAGER_LOAD", "1" },
        { "PROMPT_MANAGER_WAIT_TIME", "1" },
        { "PROMPT_MANAGER_RESYNC", "1" },
        { "SHOW_TOOLTIPS", "1" },
        { "ALLOW_MORE_THAN_ONE", "0" },
        { "SEARCH_NUMBER_AND_NAME", "1" },
        { "CHECK_FOR_UPDATE", "1" },
        { "CHECK_AUTO_PAUSE_ON_RESYNC", "1" },
        { "BROWSER_RECURSE_DIRECTORIES", "1" },
        { "BROWSER_PRESET_CLEAR_LIST", "1" },
        { "BROWSER_CAB_CLEAR_LIST", "1" },
        { "BROWSER_SCRATCHPAD", "0" },
        { "PRESETS_VERSION_MAJOR", "0" },
        { "PRESETS_VERSION_MINOR", "0" },
        { "EXPORT_STRIP_GLOBALS", "0" },
        { "SNAPSHOT_STRIP_GLOBALS", "0" },
        { "PROMPT_EDITED", "0" },
        { "DEFAULT_ALL_BANKS", "1" },
        { "PROMPT_PX_MLM", "1" },
        { "DEFAULT_AMP_IDEAL", "0" },
        { "REFRESH_SCRATCHPADS", "1" },
        { "PRESET_PICKER_SORT", "0" },
        { "MAIN_WINDOW_STATE", "" },
        { "VARNCHANGE_WINDOW_STATE", "" },
        { "LEVELING_WINDOW_STATE", "" },
        { "PRESET_MRU", "" },
    };

    auto settings = loadSettings();
    // An exact comparison on purpose: the default has to be the widened float, and the double 0.3
    // would not be equal to it.
    EXPECT_EQ (settings->browserSplitterPreset, (double)0.3f);
    EXPECT_EQ (settings->browserSplitterCab, (double)0.3f);
    // Saving explicitly puts the defaults on disk now; otherwise the checks below would have to
    // wait for the delayed write.
    ASSERT_TRUE (settings->save().wasOk());

    for (const auto& expected : defaults)
        EXPECT_EQ (storedValue (expected.key), expected.value) << expected.key;

    EXPECT_EQ (storedValue ("BROWSER_SPLITTER_PRESET"), widenedSinglePrecisionPointThree);
    EXPECT_EQ (storedValue ("BROWSER_SPLITTER_CAB"), widenedSinglePrecisionPointThree);

    // The import and SysEx folders default to the bare documents path, while the folders below end
    // with a separator. Code that appends a file name directly to one of them depends on that last
    // character.
    EXPECT_EQ (storedValue ("MRU_DIR_IMPORT"), documents());
    EXPECT_EQ (storedValue ("MRU_SYSEX_INFO"), documents());
    EXPECT_EQ (storedValue ("MRU_DIRECTORY"), withSeparators (documents(), { "Norvane", "Ostra-Edit" }));
    EXPECT_EQ (storedValue ("SNAPSHOTS_DIR"), withSeparators (documents(), { "Norvane", "Ostra-Edit", "presets", "snapshots" }));
    EXPECT_EQ (storedValue ("BLOCKS_DEFS_DIR"), withSeparators (documents(), { "Norvane", "Ostra-Edit", "blocks" }));
    EXPECT_EQ (storedValue ("TEMPLATES_DIR"), withSeparators (documents(), { "Norvane", "Ostra-Edit", "presets", "templates" }));
    EXPECT_EQ (storedValue ("EFFECT_DEFS_DIR"), settingsFile.getParentDirectory().getFullPathName() + juce::File::getSeparatorString());

    // Checks the folder on disk and not just the stored path, since a load with no settings file
    // must leave the templates folder existing without showing a dialog.
    EXPECT_TRUE (juce::File (settings->templatesDir).isDirectory());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (settings->getColourAssignmentFile(), settingsFile.getSiblingFile ("color-assignments_trio.dat"));
}

TEST_F (SettingsFile, storedNumbersAreForcedIntoRangeAndEverythingElseIsKept)
{
    struct Case
    {
        const char* key;
        const char* stored;
        const char* loaded;
    };

    // Out-of-range values follow different rules by key. GLOBAL_REFRESH_RATE goes to the nearest
    // end, so 0 gives 1 and 9 gives 3. KNOB_CONTRAST and WAV_IMPORT_FORMAT go to 3 from either
    // side, and MOUSE_SCROLLING goes to 1 from either side, also for "wheel" and for numbers at or
    // beyond the 32-bit limits. MIDI names are trimmed, and a blank one becomes "Ostra". Splitter
    // positions that are not finite numbers take the default. PX_DEVICE and BROWSER_SCRATCHPAD
    // keep what was stored, even -7.
    const Case cases[] = {
        { "MOUSE_SCROLLING", "0", "1" },
        { "MOUSE_SCROLLING", "4", "1" },
        { "MOUSE_SCROLLING", "2", "2" },
        { "MOUSE_SCROLLING", "99999999999", "1" },
        { "MOUSE_SCROLLING", "-2147483648", "1" },
        { "MOUSE_SCROLLING", "wheel", "1" },
        { "KNOB_TRACKING", "3", "1" },
        { "KNOB_TRACKING", "2", "2" },
        { "LANGUAGE", "2", "1" },
        { "IR_PROCESSING_MODE", "0", "1" },
        { "IR_PROCESSING_MODE", "2", "2" },
        { "IR_OUTPUT_FORMAT", "3", "2" },
        { "IR_OUTPUT_FORMAT", "1", "1" },
        { "WAV_IMPORT_FORMAT", "7", "3" },
        { "WAV_IMPORT_FORMAT", "0", "3" },
        { "WAV_IMPORT_FORMAT", "1", "1" },
        { "KNOB_CONTRAST", "0", "3" },
        { "KNOB_CONTRAST", "4", "3" },
        { "KNOB_CONTRAST", "2", "2" },
        { "GLOBAL_REFRESH_RATE", "0", "1" },
        { "GLOBAL_REFRESH_RATE", "-5", "1" },
        { "GLOBAL_REFRESH_RATE", "2", "2" },
        { "GLOBAL_REFRESH_RATE", "9", "3" },
        { "PX_DEVICE", "6", "6" },
        { "BROWSER_SCRATCHPAD", "-7", "-7" },
        { "PRESETS_VERSION_MAJOR", "4", "4" },
        { "EDITOR_VERSION", "5", "66325" },
        { "MIDI_IN", "  ", "Ostra" },
        { "MIDI_IN", " X ", "X" },
        { "MIDI_IN", "<< none >>", "<< none >>" },
        { "MIDI_OUT", "", "Ostra" },
        { "SHOW_TOOLTIPS", "0", "0" },
        { "PRESETS_PROMPT", "1", "1" },
        { "READ_PRESETS_AT_STARTUP", "0", "0" },
        { "READ_CABS_AT_STARTUP", "1", "1" },
        { "PRESET_PICKER_SORT", "1", "1" },
        { "BROWSER_SPLITTER_PRESET", "0.25", "0.25" },
        { "BROWSER_SPLITTER_PRESET", "nan", "0.30000001192092896" },
        { "BROWSER_SPLITTER_CAB", "1e999", "0.30000001192092896" },
        { "MAIN_WINDOW_STATE", "fs 10 20 800 600", "fs 10 20 800 600" },
        { "PRESET_MRU", "12,7,", "12,7," },
        { "MRU_DIRECTORY", "/somewhere/else/", "/somewhere/else/" },
        { "IR_CIPHER_KEY", " 00010203 04050607 08090a0b 0c0d0e0f ", "00010203 04050607 08090a0b 0c0d0e0f" },
        { "AUTO_UPDATE_SKIP_CHECK", "1", "1" }, // kept there by another part of the program
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (juce::String (testCase.key) + " stored as \"" + testCase.stored + "\"");
        // The file is replaced for each case, and the previous case's settings object was deleted
        // at the end of its pass, so nothing it held can be written over these values.
        storeSettings ({ { testCase.key, testCase.stored } });

        auto settings = loadSettings();
        ASSERT_TRUE (settings->save().wasOk());
        // Comparing the saved text covers loading and saving together, and lets one table serve
        // number, switch and text fields alike. It also covers a key the settings do not use
        // themselves, which must survive the round trip.
        EXPECT_EQ (storedValue (testCase.key), testCase.loaded);
    }
}

TEST_F (SettingsFile, thePollingPeriodsFollowTheRefreshRate)
{
    struct Case
    {
        const char* storedRate;
        std::vector<uint32_t> periods;
    };

    // The first two periods stay at 750 and 500 at every rate; the others are their rate 1 value
    // times the rate, so rate 3 gives 100 x 3 = 300, 33 x 3 = 99 and 600 x 3 = 1800. A stored 0
    // behaves as rate 1 and a stored 9 as rate 3.
    const Case cases[] = {
        { absent, { 750, 500, 100, 33, 33, 600, 100, 500 } },
        { "1", { 750, 500, 100, 33, 33, 600, 100, 500 } },
        { "2", { 750, 500, 200, 66, 66, 1200, 200, 1000 } },
        { "3", { 750, 500, 300, 99, 99, 1800, 300, 1500 } },
        { "0", { 750, 500, 100, 33, 33, 600, 100, 500 } },
        { "9", { 750, 500, 300, 99, 99, 1800, 300, 1500 } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.storedRate != absent ? testCase.storedRate : "absent");

        // An empty list still writes a file with a bare root element, so the absent case tests a
        // missing key in an existing file, not a missing file.
        if (testCase.storedRate != absent)
            storeSettings ({ { "GLOBAL_REFRESH_RATE", testCase.storedRate } });
        else
            storeSettings ({});

        const auto settings = loadSettings();
        // The order here must match the columns of the expected lists above, because the two are
        // compared by position.
        const std::vector<uint32_t> periods{ settings->blockListPeriodMs, settings->blockStatePeriodMs,
                                             settings->refreshPeriodMs, settings->fastPeriodMs,
                                             settings->fastPeriod2Ms, settings->slowPeriodMs,
                                             settings->refreshPeriod2Ms, settings->bulkPeriodMs };
        EXPECT_EQ (periods, testCase.periods);
    }

    // Setting a rate after zeroing computes the periods anew and does not scale the current ones:
    // rate 2 gives 600 x 2 = 1200, where scaling a zeroed period would leave 0.
    const auto settings = loadSettings();
    settings->setPollingPeriodsToZero();
    EXPECT_EQ (settings->blockListPeriodMs + settings->refreshPeriodMs + settings->bulkPeriodMs, 0u);
    settings->setPollingPeriodsForRate (2);
    EXPECT_EQ (settings->slowPeriodMs, 1200u);

    // One add followed by two releases must end at 0 and not at -1, so an extra release cannot
    // cancel out a later add.
    settings->addPollingBusy();
    settings->releasePollingBusy();
    settings->releasePollingBusy();
    EXPECT_EQ (settings->pollingBusyCount, 0);
}

TEST_F (SettingsFile, theEditorVersionIsAlwaysSavedAsThisVersionButLoadsAsStored)
{
    {
        // Saved without a load, so the file receives the values the constructor set. They are not
        // the load defaults: PX_DEVICE is written as 12 here, but as 0 after a load without a
        // file. The version field still holds 0, yet the program's own number is saved.
        OstraGlobalConfiguration settings (settingsFile);
        EXPECT_EQ (settings.editorVersion, 0);
        ASSERT_TRUE (settings.save().wasOk());
        EXPECT_EQ (storedValue ("EDITOR_VERSION"), "66325");
        EXPECT_EQ (storedValue ("PX_DEVICE"), "12");
    }

    // The field reports the number the file held, 65800, although a save would write 66325.
    // Whoever wants to know the version of the stored settings has to read it from a loaded
    // object.
    storeSettings ({ { "EDITOR_VERSION", "65800" } });
    EXPECT_EQ (loadSettings()->editorVersion, 65800);
}

TEST_F (SettingsFile, aTemplatesFolderThatCannotBeMadeIsReportedAndKept)
{
    // A plain file standing where a parent folder would have to be makes creating anything beneath
    // it fail.
    const auto blocker = folders.getRoot().getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    struct Case
    {
        juce::String stored;
        const char* reason;
    };

    // A null reason means that only the fixed start and end of the message are checked, because
    // the text between them is not fixed for that case. The relative path must be refused with the
    // exact reason given here.
    const Case cases[] = {
        { blocker.getChildFile ("templates").getFullPathName(), nullptr },
        { "presets/templates", "\"presets/templates\" is not a full path" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.stored);
        // The recorder is shared by the cases, so it is emptied first; otherwise the second case
        // would count two boxes.
        dialogs.messageBoxes.clear();
        storeSettings ({ { "TEMPLATES_DIR", testCase.stored.toRawUTF8() } });

        const auto settings = loadSettings();
        // The unusable path stays as it was stored, so the user can still see and correct it; it
        // is not swapped for the default.
        EXPECT_EQ (settings->templatesDir, testCase.stored);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);

        const auto& box = dialogs.messageBoxes.front();
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.title, "Preset Templates");
        EXPECT_TRUE (box.text.startsWith ("Unable to create Templates directory: ")) << box.text;
        EXPECT_TRUE (box.text.endsWith ("\nPlease correct the Preset Templates path in the Preferences::Workspace.")) << box.text;

        if (testCase.reason != nullptr)
        {
            EXPECT_TRUE (box.text.contains (testCase.reason)) << box.text;
        }
    }

    // The relative path must not have been resolved against the working directory, which would
    // have created a stray folder there.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("presets/templates").exists());
}

TEST_F (SettingsFile, aDamagedSettingsFileIsKeptBesideTheDefaultsAndReportedOnce)
{
    // The mark is turned into an int and written back little-endian, so the bytes on disk spell
    // PROP in reading order. The count then claims 2147483647 values, but only one name follows,
    // so a loader that ran to the count would go far past the data.
    juce::MemoryOutputStream binaryWithHugeCount;
    binaryWithHugeCount.writeInt ((int)juce::ByteOrder::littleEndianInt ("PROP"));
    binaryWithHugeCount.writeInt (0x7fffffff);
    binaryWithHugeCount.writeString ("MIDI_IN");

    // Carries the mark of the compressed form, followed by text that no decompressor accepts.
    juce::MemoryOutputStream compressedGarbage;
    compressedGarbage.writeInt ((int)juce::ByteOrder::littleEndianInt ("CPRP"));
    compressedGarbage.writeString ("not gzip at all");

    // The framework's own properties form, compressed: a small file that may unpack to anything.
    juce::MemoryOutputStream compressed;
    compressed.writeInt ((int)juce::ByteOrder::littleEndianInt ("CPRP"));
    {
        // The mark above stays outside the compressed part. The inner block matters: the
        // compressor writes its last bytes when it is destroyed, and without that the block taken
        // later would be cut short. Unlike the garbage above, this data is well formed, yet it
        // must be refused too.
        juce::GZIPCompressorOutputStream zipped (compressed);
        zipped.writeInt (1);
        zipped.writeString ("MIDI_IN");
        zipped.writeString ("Elsewhere");
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    // Well-formed XML counts as damaged as well when the root element differs, text stands between
    // the values or the nesting is extreme. The first case gives its length of 12 because its
    // third byte is zero, where textBytes would stop. The last case is one byte over the size
    // limit.
    const Case cases[] = {
        { "random bytes", juce::MemoryBlock ("\x01\xff\x00\x7f garbage", 12) },
        { "cut-off XML", textBytes ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"MOUSE_SCROLLING\" val=") },
        { "another root element", textBytes ("<SETTINGS><VALUE name=\"MOUSE_SCROLLING\" val=\"2\"/></SETTINGS>") },
        { "text between the values", textBytes ("<PROPERTIES><VALUE name=\"MOUSE_SCROLLING\" val=\"2\"/>loose text</PROPERTIES>") },
        // 99 bytes that once hung start-up for ever in the framework's XML reader.
        { "a processing instruction after an element", textBytes ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"MOUSE_SCROLLING\" val=\"2\"/><?p x?>t</PROPERTIES>") },
        { "values nested 20,000 deep", textBytes ((juce::String ("<PROPERTIES><VALUE name=\"MIDI_IN\">") + juce::String::repeatedString ("<a>", 20000)
                                                   + juce::String::repeatedString ("</a>", 20000) + "</VALUE></PROPERTIES>").toRawUTF8()) },
        { "a binary property file that claims more values than it has", binaryWithHugeCount.getMemoryBlock() },
        { "a compressed property file that is not compressed", compressedGarbage.getMemoryBlock() },
        { "a compressed property file", compressed.getMemoryBlock() },
        { "a file larger than any settings", juce::MemoryBlock (GlobalConfiguration::maxSettingsFileBytes + 1, true) },
    };

    const auto kept = settingsFile.getSiblingFile (settingsFile.getFileName() + GlobalConfiguration::damagedFileSuffix);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        dialogs.messageBoxes.clear();
        // The copy of an earlier case has to go first, because an existing copy is never replaced;
        // the new one would then take another name and the comparison of the bytes would fail.
        kept.deleteFile();
        storeBytes (settingsFile, testCase.bytes);

        {
            const auto settings = loadSettings();
            // Several of the damaged files hold a readable MOUSE_SCROLLING of 2, so a 3 here shows
            // that nothing was salvaged from them. The compressed file names "Elsewhere" as its
            // MIDI input, which must not get through either.
            EXPECT_EQ (settings->mouseScrolling, 3);
            EXPECT_EQ (settings->midiIn, "Ostra");
            EXPECT_EQ (settings->globalRefreshRate, 1);

            ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
            EXPECT_EQ (dialogs.messageBoxes.front().icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_TRUE (dialogs.messageBoxes.front().text.contains (kept.getFullPathName())) << dialogs.messageBoxes.front().text;

            // The copy must match the damaged file byte for byte, and it must exist before the
            // save below puts defaults in the original's place.
            juce::MemoryBlock keptBytes;
            EXPECT_TRUE (kept.loadFileAsData (keptBytes));
            EXPECT_TRUE (keptBytes == testCase.bytes);
            EXPECT_TRUE (settings->save().wasOk());
        }

        // The defaults written afterwards read back without another word, and the damaged copy stays.
        EXPECT_EQ (storedValue ("MOUSE_SCROLLING"), "3");
        // The recorder was not cleared since the first load, so a count of 1 means that this
        // second load added no box.
        const auto reloaded = loadSettings();
        EXPECT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_TRUE (kept.existsAsFile());
    }

    // An empty file holds nothing to keep: the defaults, silently.
    dialogs.messageBoxes.clear();
    storeBytes (settingsFile, {});
    EXPECT_EQ (loadSettings()->mouseScrolling, 3);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (SettingsFile, aDamagedFileNeverReplacesAnEarlierDamagedCopy)
{
    const auto kept = settingsFile.getSiblingFile (settingsFile.getFileName() + GlobalConfiguration::damagedFileSuffix);
    storeBytes (kept, textBytes ("first"));
    storeBytes (settingsFile, textBytes ("second"));

    // The result is dropped and deleted at once; the load alone has to set the damaged file aside.
    loadSettings();

    EXPECT_EQ (kept.loadFileAsString(), "first");
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    // Two files are expected, the older copy and a new one for "second". The pattern requires the
    // new name to end in .damaged as well.
    EXPECT_EQ (settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.damaged").size(), 2);
}

TEST_F (SettingsFile, valuesThatLookLikeXmlAreSavedAsTextAndReadBack)
{
    // Port names come from the system: any text, XML with a processing instruction included,
    // once hung the save.
    const juce::String portName ("<a><?p x?>t</a>");
    // The character with code 1 is not allowed in XML 1.0, not even as an escape, so "A", that
    // character and "B" come back as "AB".
    const juce::String controlCharacters = juce::String ("A") + juce::String::charToString (1) + "B";

    {
        auto settings = loadSettings();
        settings->midiIn = portName;
        settings->midiOut = controlCharacters;
        settings->mainWindowState = "<w x=\"1\"/>";
        ASSERT_TRUE (settings->save().wasOk());
    }

    // storedValue reads only the val attribute, so this also shows that the markup was written as
    // escaped text and not as a child element.
    EXPECT_EQ (storedValue ("MIDI_IN"), portName);

    const auto settings = loadSettings();
    EXPECT_EQ (settings->midiIn, portName);
    EXPECT_EQ (settings->midiOut, "AB"); // a character no XML file can hold is left out
    EXPECT_EQ (settings->mainWindowState, "<w x=\"1\"/>");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (SettingsFile, aValueStoredAsXmlReadsAsItsText)
{
    // The framework's properties file stored a value that looked like XML as a child element;
    // one with text before an element that has children once made its writer read a null text.
    storeBytes (settingsFile, textBytes ("<PROPERTIES><VALUE name=\"MAIN_WINDOW_STATE\"><w>t<x><y/></x></w></VALUE></PROPERTIES>"));

    const auto settings = loadSettings();
    // Only fragments are compared, because the element has to be turned back into text and the
    // spacing of that text is not part of what is promised here.
    EXPECT_TRUE (settings->mainWindowState.startsWith ("<w>t<x>")) << settings->mainWindowState;
    EXPECT_TRUE (settings->mainWindowState.contains ("<y/>")) << settings->mainWindowState;
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (SettingsFile, colourAssignmentsAreSavedBesideTheSettingsAndReadBack)
{
    {
        auto settings = loadSettings();
        // One name is added to each of two lists with different groups, so a mix-up of the lists
        // or groups in the file would show when they are read back.
        settings->colourAssignments.addString (StringGroupTable::presetListId, "Clean", 3);
        settings->colourAssignments.addString (StringGroupTable::cabinetListId, "4x12 V30", 9);
        ASSERT_TRUE (settings->save().wasOk());
    }

    ASSERT_TRUE (settingsFile.getSiblingFile ("color-assignments_trio.dat").existsAsFile());

    // This object starts from the files alone, so the groups it finds can only have come from
    // disk.
    const auto settings = loadSettings();
    EXPECT_EQ (settings->colourAssignments.findGroup (StringGroupTable::presetListId, "Clean"), 3u);
    EXPECT_EQ (settings->colourAssignments.findGroup (StringGroupTable::cabinetListId, "4x12 V30"), 9u);
}

TEST_F (SettingsFile, aDamagedColourFileLoadsEmptyAndIsReplacedOnlyOnceAColourChanges)
{
    StringGroupTable table;
    table.addString (0, "Clean", 3);
    auto damaged = table.createFileData();
    // A single flipped bit must be enough to refuse the table as a whole, leaving no lists instead
    // of partly wrong ones.
    static_cast<uint8_t*> (damaged.getData())[12] ^= 0x01;

    const auto colourFile = settingsFile.getSiblingFile ("color-assignments_trio.dat");
    storeBytes (colourFile, damaged);

    auto settings = loadSettings();
    EXPECT_TRUE (settings->colourAssignments.getLists().empty());

    // The table has not changed since the load, so the save succeeds and leaves the damaged file
    // exactly as it is. Writing the empty table here would destroy the only copy of the user's
    // colours.
    ASSERT_TRUE (settings->save().wasOk());
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (colourFile.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, damaged);

    settings->colourAssignments.addString (0, "Lead", 4);
    ASSERT_TRUE (settings->save().wasOk());
    // The new object is built and loaded before the old one is deleted. The save above left
    // nothing waiting in the old one, so "Lead" must come from the file.
    settings = loadSettings();
    EXPECT_EQ (settings->colourAssignments.findGroup (0, "Lead"), 4u);
}

TEST_F (SettingsFile, aColourFilePathThatIsAFolderKeepsTheTableAndTheSaveReportsIt)
{
    const auto colourFile = settingsFile.getSiblingFile ("color-assignments_trio.dat");
    // A folder at this path can be neither read as a colour file nor replaced by one, so both the
    // load and the save run into it.
    ASSERT_TRUE (colourFile.createDirectory().wasOk());

    OstraGlobalConfiguration settings (settingsFile);
    // Filled before the load, to show that a colour path that cannot be read leaves the table in
    // memory alone.
    settings.colourAssignments.addString (0, "Clean", 3);
    settings.load();
    EXPECT_EQ (settings.colourAssignments.findGroup (0, "Clean"), 3u);

    const auto result = settings.save();
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (colourFile.getFullPathName()));
    // The failed save must not clear the folder out of its way.
    EXPECT_TRUE (colourFile.isDirectory());
}

TEST_F (SettingsFile, aChangeIsWrittenOnceTheSaveDelayHasPassedSinceIt)
{
    EXPECT_EQ (OstraGlobalConfiguration (settingsFile).getSaveDelayMs(), 3000);

    constexpr int delayMs = 200;
    // Loading without a file leaves the defaults waiting to be written. The test lets that write
    // finish first, so that a later "2" can only come from the change below. The 30000 is an upper
    // limit for slow machines, not a fixed wait.
    auto settings = loadSettings (delayMs);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return storedValue ("KNOB_TRACKING") == "1"; },
                                      30000));

    // Not written at once, nor by the messages the change leaves (while the delay has not passed).
    const auto changedAt = juce::Time::getMillisecondCounter();
    settings->knobTracking = 2;
    EXPECT_EQ (storedValue ("KNOB_TRACKING"), "1");
    ASSERT_TRUE (drainMessageQueue());

    // On a slow machine the delay may already be over, and the write would then be correct, so the
    // check is skipped. Unsigned subtraction keeps the elapsed time right even if the millisecond
    // counter wraps round.
    if (juce::Time::getMillisecondCounter() - changedAt < (juce::uint32) delayMs)
    {
        EXPECT_EQ (storedValue ("KNOB_TRACKING"), "1");
    }

    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return storedValue ("KNOB_TRACKING") == "2"; },
                                      30000));

    // A colour change alone must also start a delayed write. Size serves as the sign, since an
    // added name makes the file grow; a file that does not exist counts as 0 bytes.
    const auto colourFile = settings->getColourAssignmentFile();
    const auto before = colourFile.getSize();
    settings->colourAssignments.addString (0, "Clean", 3);
    EXPECT_TRUE (runMessageLoopUntil ([&colourFile, before]
                                      { return colourFile.getSize() > before; },
                                      30000));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (SettingsFile, changesStillWaitingAreWrittenWhenTheSettingsAreDeleted)
{
    {
        // An object that was never loaded must not write on deletion even though a field changed,
        // or its constructor values would overwrite the settings of the user.
        OstraGlobalConfiguration neverLoaded (settingsFile);
        neverLoaded.knobContrast = 1;
    }
    EXPECT_FALSE (settingsFile.exists());

    {
        // The default delay is 3000 ms and the block ends at once, so the values found afterwards
        // were written by the deletion and not by the timer.
        auto settings = loadSettings();
        settings->knobContrast = 1;
        settings->mouseScrolling = 2;
    }
    EXPECT_EQ (storedValue ("KNOB_CONTRAST"), "1");
    EXPECT_EQ (storedValue ("MOUSE_SCROLLING"), "2");
}

TEST_F (SettingsFile, aDelayedWriteThatFailsIsShownOnceAndSaveReportsIt)
{
    const auto blocker = folders.getRoot().getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // Its parent is a plain file, so neither the folder nor the settings file can be created. The
    // 20 ms delay below makes several tries fail quickly.
    const auto unwritable = blocker.getChildFile ("Ostra-Edit.settings");

    OstraGlobalConfiguration settings (unwritable, 20);
    settings.load();
    settings.mouseScrolling = 2;

    // Shown at the first failure, and not again at the tries that follow it.
    ASSERT_TRUE (runMessageLoopUntil ([&settings]
                                      { return settings.getFailedDelayedWrites() >= 3; },
                                      30000));
    // Handles messages still queued, so a second box on its way would be counted below.
    ASSERT_TRUE (drainMessageQueue());

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes.front().title, "Ostra-Edit");
    EXPECT_TRUE (dialogs.messageBoxes.front().text.startsWith ("Unable to save the settings:\n"));

    // An explicit save returns its own failure with the path, although the dialog has already been
    // shown for the delayed writes.
    const auto result = settings.save();
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (unwritable.getFullPathName()));
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST_F (SettingsFile, existingFolderOrDocumentsFallsBackToDocumentsForAnythingThatIsNotThere)
{
    TempFolder scratch;
    const auto existingFile = scratch.getChildFile ("preset.syx");
    ASSERT_TRUE (existingFile.replaceWithText ("x"));
    // Created and then removed, which gives a full, well-formed path that certainly leads nowhere.
    const auto deletedFolder = scratch.getChildFile ("gone");
    ASSERT_TRUE (deletedFolder.createDirectory().wasOk());
    ASSERT_TRUE (deletedFolder.deleteRecursively());

    struct Case
    {
        juce::String path;
        juce::String expected;
    };

    // Existence decides, not the kind of entry: the path of an existing file comes back unchanged
    // although it is not a folder. The empty, the deleted and the relative path give the documents
    // folder.
    const Case cases[] = {
        { "", documents() },
        { deletedFolder.getFullPathName(), documents() },
        { "relative/folder", documents() },
        { existingFile.getFullPathName(), existingFile.getFullPathName() },
        { scratch.getFolder().getFullPathName(), scratch.getFolder().getFullPathName() },
    };

    for (const auto& testCase : cases)
    {
        // The function changes its argument in place, so it gets a copy and the case keeps its
        // original path for the failure message.
        auto path = testCase.path;
        existingFolderOrDocuments (path);
        EXPECT_EQ (path, testCase.expected) << testCase.path;
    }
}
