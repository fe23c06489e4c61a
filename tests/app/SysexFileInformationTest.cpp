/*
 * Feeds hand-built SysEx files to the command that describes a file and checks the box it shows.
 * Helpers build frames and join them into presets, cabinets and collections; the fixture writes
 * the bytes to a file in its folder, sets that file as the chooser's answer and performs the
 * command over fake services. The fakes keep their records between runs: the boxes are cleared
 * before a run, while the list of chooser calls goes on growing, and the last test reads its
 * newest entry.
 */
#include "app/CommandTestSupport.h"

#include "comm/SysExClassification.h"
#include "core/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;
    constexpr int getSysexFileInformation = 1316;

    Bytes message (uint8_t model, uint8_t function, const Bytes& payload)
    {
        juce::MidiMessage m;
        SysExCodec::buildFrame (m, function, payload.data(), static_cast<int> (payload.size()), model);
        // The bytes are copied out here because getRawData points into the local message, whose
        // storage ends with this function.
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    /** A payload that parses for the function: data messages announce as many words as they hold. */
    Bytes message (uint8_t model, uint8_t function)
    {
        // Two count bytes come first, 0x02 0x00 for two words, then two groups of three: 2 + 2 * 3
        // = 8 bytes. For 0x7B a word takes five: 2 + 5 = 7.
        if (function == 0x78)
            return message (model, function, { 0x02, 0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x00 });

        if (function == 0x7B)
            return message (model, function, { 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00 });

        return message (model, function, { 0x01, 0x02, 0x03 });
    }

    Bytes join (const std::vector<Bytes>& parts)
    {
        Bytes all;

        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());

        return all;
    }

    // The bytes are function numbers, not a payload: { 0x7A, 0x7B, 0x7C } gives three whole
    // frames, back to back in that order.
    Bytes stream (uint8_t model, const Bytes& functions)
    {
        std::vector<Bytes> parts;

        for (auto f : functions)
            parts.push_back (message (model, f));

        return join (parts);
    }

    // One 0x77 frame, two 0x78 data frames and a closing 0x79. The 0x77 payload is spelled out
    // because the two-argument message would give it the three-byte default.
    Bytes preset (uint8_t model = 18)
    {
        return join ({ message (model, 0x77, { 0x00, 0x05, 0x00, 0x08, 0x00 }), message (model, 0x78), message (model, 0x78), message (model, 0x79) });
    }

    Bytes cabinet() { return stream (18, { 0x7A, 0x7B, 0x7C }); }
    Bytes collectionStart (uint8_t cabinets) { return message (18, 0x46, { cabinets, 0x00 }); }

    class SysexFileInformation : public CommandTargetFixture
    {
    protected:
        /** The player picks the file; the command's one box, or none. */
        std::vector<RecordingDialogService::MessageBox> inspect (const juce::File& file)
        {
            // Without this the size checks would also count boxes from earlier runs, since one
            // test inspects many files.
            dialogs.messageBoxes.clear();
            dialogs.fileChoiceAnswer = file;
            juce::ApplicationCommandTarget::InvocationInfo info (getSysexFileInformation);
            target.perform (info);
            return dialogs.messageBoxes;
        }

        juce::File write (const juce::String& name, const Bytes& bytes)
        {
            auto file = folder.getChildFile (name);
            // File::create leaves an existing file as it is, so without the deletion the empty
            // case would keep the bytes that the case before it wrote under the same name.
            file.deleteFile();

            // The framework deletes a file it is asked to fill with nothing: an empty file is created.
            EXPECT_TRUE (bytes.empty() ? file.create().wasOk() : file.replaceWithData (bytes.data(), bytes.size()));
            return file;
        }

        CorvaCommandTarget target { fakeServices() };
    };

    juce::String expectedBox (const juce::File& file, const juce::String& device, const juce::String& kind)
    {
        return file.getFullPathName() + "\n\nDevice:        " + device + "\nFile Type:    " + kind + "\n\n";
    }
} // namespace

TEST_F (SysexFileInformation, eachKindTheClassifierKnowsIsNamedWithItsDeviceAndASentence)
{
    struct Case
    {
        const char* what;
        Bytes data;
        const char* device;
        const char* kind;
        const char* sentenceStart;
    };

    // Neighbouring rows differ in little, which shows what decides the kind: one preset or two, a
    // preset with or without a 0x61 frame after it, a collection start before one preset or before
    // each of two. Model 99 has no name, so the device is empty but the kind is still found; a
    // foreign or cut header makes both unknown.
    const Case cases[] = {
        { "cabinet", cabinet(), "Ostra", "Cab File", "It holds one user cabinet" },
        { "cabinet bank", join ({ cabinet(), cabinet(), cabinet(), cabinet() }), "Ostra", "Cab-Bank File", "It holds a bank of user cabinets" },
        { "preset", preset(), "Ostra", "Preset File", "It holds one preset" },
        { "preset of a Lumo", preset (8), "Lumo", "Preset File", "It holds one preset" },
        { "preset bank", join ({ preset(), preset() }), "Ostra", "Preset-Bank File", "It holds a bank of presets" },
        { "system", join ({ preset(), message (18, 0x61) }), "Ostra", "System File", "It holds a system backup" },
        { "preset with cabinets", join ({ collectionStart (1), preset(), cabinet() }), "Ostra", "Preset-Cab File", "It holds one preset together" },
        { "presets with cabinets", join ({ collectionStart (0), preset(), collectionStart (0), preset() }), "Ostra", "Preset-Cab-Bank File",
          "It holds several presets" },
        { "firmware", stream (18, { 0x7F, 0x7E, 0x7E, 0x7D }), "Ostra", "Firmware File", "It holds firmware" },
        { "this maker's messages of no known kind", stream (18, { 0x64, 0x64 }), "Ostra", "<unknown file type>",
          "The file holds SysEx messages of this maker's units, but not" },
        { "a model byte missing from the table", preset (99), "", "Preset File", "It holds one preset" },
        { "another maker's SysEx", { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 }, "<unknown device>", "<unknown file type>",
          "The file does not begin with a SysEx message of this maker's units" },
        { "the maker's header cut short", { 0xF0, 0x00, 0x01, 0x74, 0x12 }, "<unknown device>", "<unknown file type>",
          "The file does not begin" },
        { "an empty file", {}, "<unknown device>", "<unknown file type>", "The file is empty." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write ("sample.syx", c.data);
        const auto boxes = inspect (file);

        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (boxes[0].title, "Sysex Information");
        EXPECT_TRUE (boxes[0].text.startsWith (expectedBox (file, c.device, c.kind))) << boxes[0].text;
        // The first cut drops the path and its blank line, the second the device and type lines,
        // which leaves the sentence. This relies on a path without a double line break.
        EXPECT_TRUE (boxes[0].text.fromFirstOccurrenceOf ("\n\n", false, false).fromFirstOccurrenceOf ("\n\n", false, false).startsWith (c.sentenceStart))
            << boxes[0].text;
    }
}

TEST_F (SysexFileInformation, aRandomFileAndAHundredMegabyteFileAreDescribedWithoutBeingTrusted)
{
    juce::Random random (1316);
    Bytes noise (64 * 1024);

    for (auto& b : noise)
        b = (uint8_t) random.nextInt (256);

    noise[0] = 0xF0; // a SysEx start that leads nowhere
    const auto noiseFile = write ("noise.syx", noise);
    auto boxes = inspect (noiseFile);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_TRUE (boxes[0].text.startsWith (expectedBox (noiseFile, "<unknown device>", "<unknown file type>"))) << boxes[0].text;

    // 100 MB that begin with an Ostra preset: only the start is read, and the box says so rather than guess.
    auto huge = write ("huge.syx", preset());
    // Growing the file keeps its first bytes and adds zeros after them, so the preset stays at the
    // front of 104857600 bytes.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 100u * 1024u * 1024u);
    boxes = inspect (huge);
    ASSERT_EQ (boxes.size(), 1u);
    // The device still comes from the first frame, but the kind is unknown, although the same
    // preset alone is named a Preset File.
    EXPECT_TRUE (boxes[0].text.startsWith (expectedBox (huge, "Ostra", "<unknown file type>"))) << boxes[0].text;
    EXPECT_TRUE (boxes[0].text.endsWith ("The file is larger than 16 MB, more than any file of the unit, so only its beginning was read."))
        << boxes[0].text;
}

TEST_F (SysexFileInformation, theChooserStartsInTheLastFileFolderOrDocumentsAndAnUnreadablePathSaysSo)
{
    // This folder does not exist, so the chooser has to fall back to the documents folder. The
    // reset answer below stands for a cancel.
    configuration.mruSysexInfo = folder.getChildFile ("gone").getFullPathName();
    dialogs.fileChoiceAnswer.reset();
    juce::ApplicationCommandTarget::InvocationInfo info (getSysexFileInformation);
    target.perform (info);

    ASSERT_EQ (dialogs.fileChoices.size(), 1u);
    EXPECT_EQ (dialogs.fileChoices[0].title, "Select File");
    EXPECT_EQ (dialogs.fileChoices[0].patterns, "*.syx");
    EXPECT_EQ (dialogs.fileChoices[0].start, UserFolders::getDocumentsRoot());
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << "a cancelled chooser shows nothing";

    // A folder whose path holds the file's name earlier on is remembered whole.
    const auto inner = folder.getChildFile ("a.syx").getChildFile ("x");
    // The file's path ends in a.syx/x/a.syx, so cutting it at the first a.syx would lose the x
    // folder. createDirectory makes the missing parent as well.
    ASSERT_TRUE (inner.createDirectory());
    const auto file = inner.getChildFile ("a.syx");
    ASSERT_TRUE (file.replaceWithData (preset().data(), preset().size()));
    ASSERT_EQ (inspect (file).size(), 1u);
    EXPECT_EQ (configuration.mruSysexInfo, inner.getFullPathName() + juce::File::getSeparatorString());

    inspect (folder.getChildFile ("missing.syx"));
    EXPECT_EQ (dialogs.fileChoices.back().start, inner);

    // Two ways to fail: a path where nothing exists, and a folder, which exists but cannot be read
    // as a file.
    for (const auto& unreadable : { folder.getChildFile ("missing.syx"), folder.getFolder() })
    {
        const auto boxes = inspect (unreadable);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (boxes[0].text, "Unable to read the file:\n" + unreadable.getFullPathName());
    }
}
