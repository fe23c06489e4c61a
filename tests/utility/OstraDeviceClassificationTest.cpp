/*
 * Feeds hand-built byte streams to OstraDevice::classifyFile and checks three results together:
 * the kind returned, the text meant for the user and the kind the device keeps. The first test
 * walks a table of files, giving each one a fresh device that knows a firmware version only if the
 * row asks for one. The other two pin down the counts per function code, including their restart
 * with a second file on the same device, and the refusal of a file one byte over the size limit.
 */
#include "SysExFileBuilder.h"

#include "utility/OstraDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr uint8_t ostra = 0x12;
    // A second model byte, used for files that belong to another unit. It sits in the fifth byte
    // of a message, right after F0 00 01 74.
    constexpr uint8_t varnexTrio = 0x10;

    // These texts are compared character for character with what classifyFile writes, so a change
    // of wording in the device must be made here too.
    const juce::String notSupported = "The selected file is not supported by Norvane-Bot. Please use Varn-Edit to transfer this file.";
    const juce::String tooManyCabs = "The Ostra does not support Cab bank files with more than 1024 cabs.";
    const juce::String kinecabRefused = "The connected Ostra version does not support Kinecab(tm) files. Please install firmware 5.00 or greater.";
    const juce::String trioFile = "The selected file is for the Varnex Trio and is not valid for the Ostra.";

    // One row of the table: build fills an empty builder, and kind and text are what classifyFile
    // must then give. An empty text is a demand as well: the caller's string must come back empty.
    struct ClassificationCase
    {
        const char* name;
        std::function<void (SysExFileBuilder&)> build;
        uint32_t firmwareMajor; // 0: no unit told yet
        int kind;
        juce::String text;
    };

    // Stores a record with just the major version and the model set; the system info is left at
    // its defaults. The rows that expect the 0x5D gate to open depend on this call having come
    // before classifyFile.
    void tellFirmware (OstraDevice& device, uint32_t major)
    {
        FirmwareVersionRecord firmware;
        firmware.major = major;
        firmware.model = ostra;
        device.storeDeviceInfo (ostra, firmware, {});
    }
} // namespace

TEST (OstraDeviceClassification, everyKindOfFileAndDamagedOnes)
{
    // The counts sit on both sides of each limit: one 0x77 header is a preset, 2 and 128 are a
    // bank, 129 are all banks; 1024 cabs are a cab bank and 1025 are refused. Mixed files show
    // which function wins: three presets with one cab count as a cab, and a single 0x46 refuses a
    // file that also holds 0x7D. The model matters for a preset but not for a cab, so 0x7A from
    // model 0x10 is still a cab. Six bytes, up to the function, are enough to be counted; five are
    // not.
    const std::vector<ClassificationCase> cases{
        { "empty file", [] (SysExFileBuilder&) {}, 0, nbFileKind::nothing, {} },
        { "five bytes", [] (SysExFileBuilder& f)
          { f.raw ({ 0xF0, 0x00, 0x01, 0x74, ostra }); },
          0,
          nbFileKind::nothing,
          {} },
        { "another maker", [] (SysExFileBuilder& f)
          { f.raw ({ 0xF0, 0x00, 0x01, 0x75, ostra, 0x77, 0xF7 }); },
          0,
          nbFileKind::nothing,
          {} },
        { "text file", [] (SysExFileBuilder& f)
          { f.raw ({ 'h', 'e', 'l', 'l', 'o', '\n', 'x' }); },
          0,
          nbFileKind::nothing,
          {} },
        { "uncounted functions", [] (SysExFileBuilder& f)
          { f.messages (3, ostra, 0x01); },
          0,
          nbFileKind::nothing,
          {} },
        { "uncounted functions of another model", [] (SysExFileBuilder& f)
          { f.messages (3, varnexTrio, 0x01); },
          0, nbFileKind::otherModel, trioFile },
        { "one preset", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x77).messages (9, ostra, 0x78); },
          0,
          nbFileKind::preset,
          {} },
        { "two presets", [] (SysExFileBuilder& f)
          { f.messages (2, ostra, 0x77); },
          0,
          nbFileKind::bank,
          {} },
        { "128 presets", [] (SysExFileBuilder& f)
          { f.messages (128, ostra, 0x77); },
          0,
          nbFileKind::bank,
          {} },
        { "129 presets", [] (SysExFileBuilder& f)
          { f.messages (129, ostra, 0x77); },
          0,
          nbFileKind::allBanks,
          {} },
        { "a preset of another model", [] (SysExFileBuilder& f)
          { f.messages (1, varnexTrio, 0x77); },
          0, nbFileKind::otherModel, trioFile },
        { "one cab of another model", [] (SysExFileBuilder& f)
          { f.messages (1, varnexTrio, 0x7A); },
          0,
          nbFileKind::cab,
          {} },
        { "1024 cabs", [] (SysExFileBuilder& f)
          { f.messages (1024, ostra, 0x7A); },
          0,
          nbFileKind::cabBank,
          {} },
        { "1025 cabs", [] (SysExFileBuilder& f)
          { f.messages (1025, ostra, 0x7A); },
          0, nbFileKind::refused, tooManyCabs },
        { "presets and a cab", [] (SysExFileBuilder& f)
          { f.messages (3, ostra, 0x77).messages (1, ostra, 0x7A); },
          0,
          nbFileKind::cab,
          {} },
        { "a collection message anywhere", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x7D).messages (1, ostra, 0x46); },
          0, nbFileKind::refused, notSupported },
        { "Kinecab data, firmware 4", [] (SysExFileBuilder& f)
          { f.messages (2, ostra, 0x5D); },
          4, nbFileKind::refused, kinecabRefused },
        { "Kinecab data, no unit told", [] (SysExFileBuilder& f)
          { f.messages (2, ostra, 0x5D); },
          0, nbFileKind::refused, kinecabRefused },
        { "Kinecab data, firmware 5", [] (SysExFileBuilder& f)
          { f.messages (2, ostra, 0x5D); },
          5,
          nbFileKind::kinecab,
          {} },
        { "Kinecab data of another model", [] (SysExFileBuilder& f)
          { f.messages (2, varnexTrio, 0x5D); },
          5, nbFileKind::otherModel, trioFile },
        { "system backup", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x51).messages (4, ostra, 0x52).messages (1, ostra, 0x53); },
          0,
          nbFileKind::systemBackup,
          {} },
        { "firmware", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x7D).messages (40, ostra, 0x7E).messages (1, ostra, 0x7F); },
          0,
          nbFileKind::firmware,
          {} },
        { "firmware of another model", [] (SysExFileBuilder& f)
          { f.messages (1, varnexTrio, 0x7D); },
          0, nbFileKind::otherModel, trioFile },
        { "firmware-like image", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x6D).messages (2, ostra, 0x6E); },
          0,
          nbFileKind::firmwareImage,
          {} },
        { "foot-controller file of any model", [] (SysExFileBuilder& f)
          { f.messages (5, 0x33, 0x04); },
          0,
          nbFileKind::footController,
          {} },
        { "garbage between messages", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x77).raw ({ 0x12, 0x77, 0x00, 0xF7, 0x55 }).messages (1, ostra, 0x77); },
          0,
          nbFileKind::bank,
          {} },
        { "firmware cut off in its last message", [] (SysExFileBuilder& f)
          { f.messages (1, ostra, 0x7D).messages (3, ostra, 0x7E).raw ({ 0xF0, 0x00, 0x01, 0x74, ostra, 0x7F, 0x01 }); },
          0,
          nbFileKind::firmware,
          {} },
        { "a header cut off before its function", [] (SysExFileBuilder& f)
          { f.raw ({ 0xF0, 0x00, 0x01, 0x74, ostra, 0xF0, 0x00, 0x01, 0x74 }); },
          0,
          nbFileKind::nothing,
          {} },
        { "a header and a function only", [] (SysExFileBuilder& f)
          { f.raw ({ 0xF0, 0x00, 0x01, 0x74, ostra, 0x77 }); },
          0,
          nbFileKind::preset,
          {} },
        { "a file of headers only", [] (SysExFileBuilder& f)
          { for (int i = 0; i < 50; ++i) f.raw ({ 0xF0, 0x00, 0x01, 0x74 }); },
          0, nbFileKind::otherModel,
          "The selected file is for the  and is not valid for the Ostra." },
    };

    for (const auto& c : cases)
    {
        // A new device for each row keeps the firmware, counts and last kind of one file from
        // leaking into the next.
        OstraDevice device;

        // Without this call the device has no firmware version, which the 0x5D rows expect to be
        // treated like one that is too old.
        if (c.firmwareMajor != 0)
            tellFirmware (device, c.firmwareMajor);

        SysExFileBuilder file;
        c.build (file);

        // Starting from a non-empty string proves that classifyFile clears the text when it has
        // nothing to say; with an empty start, a forgotten reset would pass unnoticed.
        juce::String text = "left over";
        EXPECT_EQ (device.classifyFile (file.bytes, text), c.kind) << c.name;
        EXPECT_EQ (text, c.text) << c.name;
        // The kind must also be kept in the device, where it can be read after the call has
        // returned.
        EXPECT_EQ (device.getLastFileKind(), c.kind) << c.name;
    }
}

TEST (OstraDeviceClassification, countsEachListedFunctionInItsOrder)
{
    OstraDevice device;
    SysExFileBuilder file;
    // The two 0x7A messages come from another model and are still counted, so counting does not
    // look at the model byte. The four 0x01 messages have no entry in the list and must leave no
    // trace.
    file.messages (3, ostra, 0x77).messages (2, varnexTrio, 0x7A).messages (4, ostra, 0x01).messages (1, ostra, 0x5D);

    juce::String text;
    device.classifyFile (file.bytes, text);

    const auto& counts = device.getFunctionCounts();
    // The loop below indexes two arrays of eight with this size, so a longer list has to stop the
    // test here.
    ASSERT_EQ (counts.size(), 8u);

    // The position is part of the contract: the checks at the end of this test read index 0 as
    // 0x77 and index 2 as 0x7D.
    const uint8_t functions[] = { 0x77, 0x7A, 0x7D, 0x51, 0x6D, 0x04, 0x46, 0x5D };
    const int32_t expected[] = { 3, 2, 0, 0, 0, 0, 0, 1 };

    for (size_t i = 0; i < counts.size(); ++i)
    {
        EXPECT_EQ (counts[i].function, functions[i]);
        // The cast prints the function as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ (counts[i].count, expected[i]) << "function " << (int) functions[i];
    }

    // A second file starts its counts afresh.
    device.classifyFile (SysExFileBuilder().messages (1, ostra, 0x7D).bytes, text);
    // The first file left 3 here, so a count that was carried over would show up as 3 instead of
    // 0.
    EXPECT_EQ (device.getFunctionCounts()[0].count, 0);
    EXPECT_EQ (device.getFunctionCounts()[2].count, 1);
}

TEST (OstraDeviceClassification, aFileTooLargeForTheUnitIsRefusedUnread)
{
    OstraDevice device;
    // One byte over the limit is the smallest size that must be refused. The second argument fills
    // the block with zeros.
    juce::MemoryBlock file (nbFileClassification::maxFileBytes + 1, true);
    // A complete header with function 0x7D opens the file, so the refusal has to come from the
    // size and not from a lack of known messages.
    const uint8_t header[] = { 0xF0, 0x00, 0x01, 0x74, ostra, 0x7D };
    file.copyFrom (header, 0, sizeof (header));

    juce::String text;
    EXPECT_EQ (device.classifyFile (file, text), nbFileKind::refused);
    EXPECT_EQ (text, "The selected file is too large to be a file for the Ostra.");
}
