/*
 * Drives the command target's openFile with files built in a temporary folder and checks where
 * each one ends up. An accepted file leaves its trace in a fake: a pending paste operation, the
 * picker's items, the page log, the sent parameter values or the recorded bundle. A refused file
 * makes openFile return false, or is judged later when a worker reads it, and leaves its text in
 * the asynchronous message boxes. The helpers at the top produce preset dumps, other SysEx
 * messages and ZIP bundles. The fixture wires the fakes to the target before each test.
 */
#include "app/CommandTestSupport.h"
#include "support/CostProbe.h"
#include "support/MessageLoop.h"

#include "comm/SysExClassification.h"
#include "comm/SysExTransfers.h"
#include "files/PresetCabBundleImport.h"
#include "sim/SimulatedPresetDumps.h"
#include "core/IdNameTables.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // The refusal texts are compared as whole strings, so a change of wording or of a line break
    // in the application has to be made here as well.
    const juce::String invalidText = "Unable to import.\nThe selected file is not a valid preset file.";
    const juce::String unsupportedText = "Unable to import file.\nThe selected file format is not supported.";
    const juce::String cabText = "Unable to import.\nThe selected file is a User Cab.\nPlease use Manage Cabs, found in the Tools menu of the main Ostra-Edit window.";
    const juce::String systemBankText = "Unable to import.\nThe selected file is a System Bank.\nPlease use Norvane-Bot to update the System Bank.";

    // The model's name comes from the same table the application code can use, so a renamed model
    // does not break the expectation; only the sentence around the name is fixed here.
    juce::String wrongModelText (uint8_t model)
    {
        return "Unable to import.\nThe selected file contains data for the " + lookupTextById (DeviceModelNameTable, model)
             + " and is not compatible with this firmware.";
    }

    /** The messages of one preset as the unit dumps it, with the model byte (and checksum) of another unit when asked. */
    juce::MemoryBlock presetFile (const juce::String& name, uint8_t model = 18)
    {
        SimulatedUnitState::Preset preset;
        preset.name = name;
        preset.grid[7] = { 58, 0 };
        juce::MemoryBlock bytes;

        // Each message is copied into its own block because the patching below needs writable
        // bytes, then the blocks are strung together into one file image.
        for (auto message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (preset, 0x1200), 127, 0))
        {
            juce::MemoryBlock one (message.getRawData(), (size_t) message.getRawDataSize());
            auto* raw = static_cast<uint8_t*> (one.getData());
            raw[4] = model;
            // The checksum covers the bytes before it, model byte included, so it has to be
            // computed after the model is written. It sits second to last: in a message of 26
            // bytes it is byte 24, taken over bytes 0 to 23, with the end byte at 25.
            raw[one.getSize() - 2] = SysExCodec::checksum (raw, (int) one.getSize() - 2);
            bytes.append (one.getData(), one.getSize());
        }

        return bytes;
    }

    /** Messages of the functions given, each with a one-byte payload. */
    juce::MemoryBlock messagesOf (std::initializer_list<int> functions, uint8_t model = 18)
    {
        juce::MemoryBlock bytes;

        // The frames keep the order of the list, and that order matters to the tests: { 0x7A,
        // 0x7B, 0x7C } must read as one complete sequence, not as three loose messages.
        for (auto function : functions)
        {
            const uint8_t payload[] = { 0 };
            juce::MidiMessage message;
            SysExCodec::buildFrame (message, function, payload, 1, model);
            bytes.append (message.getRawData(), (size_t) message.getRawDataSize());
        }

        return bytes;
    }

    juce::MemoryBlock join (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        // Works on a copy, so a test can still compare a result with either of the two parts
        // afterwards.
        auto joined = a;
        joined.append (b.getData(), b.getSize());
        return joined;
    }

    /** The Ostra's definitions with numbers a test stores, as the unit's definition replies would. */
    class DefinitionsModel : public OstraEffectManager
    {
    public:
        using EffectManager::storeDefinitionNumbers;
    };

    // Stands in for the import dialog and keeps the last bundle handed over. An empty optional
    // means that no bundle got through, which is what the refusal tests look for.
    class RecordingBundleImport : public PresetCabBundleImport
    {
    public:
        void setBundle (const PresetCabBundleData& bundle) override { received = bundle; }
        std::optional<PresetCabBundleData> received;
    };

    /** A bundle: a ZIP of named entries (nullptr content: the entry is left out). */
    juce::File makeBundle (const juce::File& file, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
    {
        juce::ZipFile::Builder builder;

        // The streams read the caller's blocks in place (copying an empty block is undefined in the framework);
        // the archive is written before the blocks go.
        for (const auto& entry : entries)
            builder.addEntry (new juce::MemoryInputStream (entry.second, false), 9, entry.first, juce::Time::getCurrentTime());

        // FileOutputStream appends to a file that already exists, so an old archive of the same
        // name has to go first, or the new one would be written behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // The stream is flushed and closed when it goes out of scope at the return, so the caller
        // can open the archive at once.
        builder.writeToStream (out, nullptr);
        return file;
    }

    juce::MemoryBlock textBlock (const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the block holds the text alone and an
        // empty string gives an empty block.
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // A map that passes every check when preset.syx and cab1.syx are in the archive. The second
    // cab differs on purpose: its tag is in lower case, and its name is the escaped <EMPTY>, so
    // its file missing.syx need not exist. The failing cases are made from this text by replacing
    // single attributes, which only works while the spelling of version="1" and deviceId="18"
    // stays as it is.
    const juce::String goodMap = R"(<Bundle version="1"><Device deviceId="18" deviceMajor="12" deviceMinor="1"/>
<Preset Location="5" Name="Crunch" File="preset.syx"/>
<CabData CabID="3" Channel="0" SlotIndex="1" Bank="2" Number="7" Name="Room" File="cab1.syx"/>
<cabdata CabID="4" Channel="1" SlotIndex="2" Bank="2" Number="8" Name="&lt;EMPTY&gt;" File="missing.syx"/></Bundle>)";

    class OpenFile : public CommandTargetFixture
    {
    protected:
        OpenFile()
        {
            target.setPageActions (&pages);
            target.setBundleImport (&bundles);
        }

        // Runs while the target member is being constructed. It takes the usual fakes but puts in
        // this fixture's effect manager, so that definitions stored by a test are the ones the
        // target looks up.
        CorvaCommandTarget::Services makeServices()
        {
            auto services = fakeServices();
            services.effectManager = &effects;
            return services;
        }

        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = folder.getChildFile (name);

            if (bytes.isEmpty())
                file.create(); // the framework's replaceWithData deletes a file given no bytes
            else
                file.replaceWithData (bytes.getData(), bytes.getSize());

            return file;
        }

        // Gives an empty string when no box was shown, so a row that expects no refusal can be
        // compared in the same way as one that does.
        juce::String lastRefusal() const { return dialogs.asyncMessageBoxes.empty() ? juce::String() : dialogs.asyncMessageBoxes.back().text; }

        // The order of these members matters: the target receives the addresses of the two above
        // it, so they must be built before it and destroyed after it.
        DefinitionsModel effects;
        RecordingBundleImport bundles;
        CorvaCommandTarget target { makeServices() };
    };
} // namespace

TEST_F (OpenFile, eachKindOfFileIsTakenOrRefusedWithItsMessage)
{
    // One row of the table: the file to write, the result openFile must return and the text it
    // must show.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool taken;
        juce::String message; // empty: no refusal
    };

    const auto onePreset = presetFile ("Solo");
    // The upper-case row shows that the extension's case is ignored. Model 16 appears twice with
    // different outcomes: its preset is taken, while its firmware is refused as made for another
    // model. In the collection row a single 0x46 message in front of a good preset is enough to
    // make the whole file unsupported.
    const Case cases[] = {
        { "preset.syx", onePreset, true, {} },
        { "PRESET2.SYX", onePreset, true, {} },
        { "from16.syx", presetFile ("Older", 16), true, {} },
        { "from5.syx", presetFile ("Other", 5), false, wrongModelText (5) },
        { "cab.syx", messagesOf ({ 0x7A, 0x7B, 0x7C }), false, cabText },
        { "cabs.syx", messagesOf ({ 0x7A, 0x7C, 0x7A, 0x7C }), false, cabText },
        { "system.syx", messagesOf ({ 0x61 }), false, systemBankText },
        { "firmware16.syx", messagesOf ({ 0x7F, 0x7D }, 16), false, wrongModelText (16) },
        { "collection.syx", join (messagesOf ({ 0x46 }), onePreset), false, unsupportedText },
        { "noise.syx", textBlock ("not a SysEx file at all"), false, unsupportedText },
        { "empty.syx", {}, false, unsupportedText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rows share one fixture, so what the previous row left is removed first. Without this,
        // cabs.syx could pass on the box left by cab.syx, as both expect the same text, and a
        // paste still pending from one preset row would meet the next.
        dialogs.asyncMessageBoxes.clear();
        model.getOperation (OperationId::pastePreset).reset();
        model.removeEndedOperation (&model.getOperation (OperationId::pastePreset));

        EXPECT_EQ (target.openFile (write (c.name, c.bytes), true), c.taken);
        EXPECT_EQ (lastRefusal(), c.message);

        // Title and icon are read from the last box, which exists only for rows that expect a
        // message.
        if (c.message.isNotEmpty())
        {
            EXPECT_EQ (dialogs.asyncMessageBoxes.back().title, "Ostra-Edit");
            EXPECT_EQ (dialogs.asyncMessageBoxes.back().icon, juce::MessageBoxIconType::WarningIcon);
        }
    }
}

TEST_F (OpenFile, aSinglePresetIsPastedIntoTheEditBufferAndTheFolderRemembered)
{
    // The file is named "a" and lies in a/b, so its name also occurs as a folder further up.
    // Cutting the path at the first match would remember the wrong folder. The name has no
    // extension either, which shows that a preset is recognised by its bytes.
    const auto nested = folder.getChildFile ("a").getChildFile ("b").getChildFile ("a");
    nested.getParentDirectory().createDirectory();
    const auto bytes = presetFile ("Solo");
    nested.replaceWithData (bytes.getData(), bytes.getSize());

    EXPECT_TRUE (target.openFile (nested, true));

    const auto& paste = model.getOperation (OperationId::pastePreset);
    // A non-zero value means the paste has been started; the checks below would say nothing about
    // an idle operation.
    ASSERT_NE (paste.active, 0);
    EXPECT_EQ (paste.data, bytes);
    // Bank and slot both at 0x7F address the edit buffer, so no stored preset is the target of the
    // paste.
    EXPECT_EQ (paste.dumpBank, 0x7F);
    EXPECT_EQ (paste.dumpSlot, 0x7F);
    EXPECT_TRUE (target.getBankFileEntries().isEmpty());
    // The file's own folder, even where its name also stands earlier in the path.
    EXPECT_EQ (configuration.mruDirImport, nested.getParentDirectory().getFullPathName() + "/");
}

TEST_F (OpenFile, aBankOpensThePickerAndTheChosenPresetIsImported)
{
    const auto first = presetFile ("First"), second = presetFile ("Second");
    // A bank counts as taken as soon as the picker is filled. Nothing is pasted yet, which the
    // check for an inactive paste operation confirms before the answer is given.
    EXPECT_TRUE (target.openFile (write ("bank.syx", join (first, second)), false));

    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerBankFile);
    ASSERT_EQ (picker.items.size(), 2);
    EXPECT_EQ (picker.items[0].name, "First");
    EXPECT_EQ (picker.items[1].name, "Second");
    // The number shown counts from 1 while the answer below counts from 0, so row { 1 } is the
    // preset displayed as "2".
    EXPECT_EQ (picker.items[1].numberText, "2");
    EXPECT_EQ (picker.title, "Import : Select a Preset from the Bank file");
    EXPECT_EQ (model.getOperation (OperationId::pastePreset).active, 0);

    target.setPicker (&picker);
    picker.answer (PresetPicker::resultConfirmed, { 1 });

    // The paste must carry exactly the second preset's bytes, cut out of the joined file. The
    // entries and the picker mode are then cleared, so a later answer cannot refer to this bank.
    EXPECT_EQ (model.getOperation (OperationId::pastePreset).data, second);
    EXPECT_TRUE (target.getBankFileEntries().isEmpty());
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerNone);
}

TEST_F (OpenFile, firmwareForThisModelIsHandedToTheUtilityAfterAQuestion)
{
    const auto file = write ("firmware.syx", messagesOf ({ 0x7F, 0x7D }));

    dialogs.okCancelAnswer = false;
    // Declining the question still returns true, because the file was recognised and dealt with.
    // Only the page log tells the two answers apart.
    EXPECT_TRUE (target.openFile (file, false));
    EXPECT_FALSE (pages.log.contains ("firmware " + file.getFullPathName()));

    dialogs.okCancelAnswer = true;
    EXPECT_TRUE (target.openFile (file, false));
    EXPECT_TRUE (pages.log.contains ("firmware " + file.getFullPathName()));
    EXPECT_EQ (dialogs.okCancelBoxes.back().icon, juce::MessageBoxIconType::InfoIcon);
}

TEST_F (OpenFile, missingAndOversizedFilesAreRefusedWithoutBeingRead)
{
    const auto missing = folder.getChildFile ("gone.syx");
    EXPECT_FALSE (target.openFile (missing, false));
    EXPECT_EQ (lastRefusal(), "Unable to locate file: " + missing.getFullPathName());

    const auto big = folder.getChildFile ("big.syx");
    {
        // The file starts with a valid preset and goes on with maxFileBytes zeros, so it exceeds
        // the limit by the preset's length. Had its start been read, a paste could have become
        // active, which the last check rules out. The inner scope closes the stream so that the
        // full size is on disk before the file is opened.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        const auto bytes = presetFile ("Big");
        out.write (bytes.getData(), bytes.getSize());
        out.writeRepeatedByte (0, (size_t) CorvaCommandTarget::maxFileBytes);
    }

    EXPECT_FALSE (target.openFile (big, false));
    EXPECT_TRUE (lastRefusal().contains ("larger than")) << lastRefusal();
    EXPECT_EQ (model.getOperation (OperationId::pastePreset).active, 0);
}

TEST_F (OpenFile, theBundleLadderStopsAtTheFirstFailureWithItsMessage)
{
    const auto preset = presetFile ("Crunch");
    const auto cab = textBlock ("cab bytes");
    // One byte over the limit for a single entry. The block is all zeros, so it packs into a tiny
    // archive and only its unpacked size can give it away.
    const auto bomb = juce::MemoryBlock ((size_t) CorvaCommandTarget::maxBundleEntryBytes + 1, true);

    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
        juce::String message;
    };

    // The rows follow the order of the checks: map present, map not empty, well-formed, version,
    // preset, cabs. The version rows contain no preset, yet the version is what is reported, so it
    // is checked first. The model5 row supplies every file, leaving the device id as its only
    // fault. The last row has its map in a subfolder, where it does not count.
    const Case cases[] = {
        { "nomap.kelBundle", { { "preset.syx", preset } }, "Bundle map file not found" },
        { "emptymap.kelBundle", { { ".bundle", {} } }, "Unable to read bundle map file - file contained zero bytes" },
        { "version2.kelBundle", { { ".bundle", textBlock (goodMap.replace ("version=\"1\"", "version=\"2\"")) } }, "Bundle map contains invalid version number" },
        { "noversion.kelBundle", { { ".bundle", textBlock (goodMap.replace ("version=\"1\"", "")) } }, "Bundle map contains invalid version number" },
        { "notxml.kelBundle", { { ".bundle", textBlock ("<Bundle version=\"1\"") } }, "Unable to read bundle map file - it is not well-formed XML (line 1: unclosed token)" },
        { "nopreset.kelBundle", { { ".bundle", textBlock (goodMap) } }, "Preset file not found" },
        { "emptypreset.kelBundle", { { ".bundle", textBlock (goodMap) }, { "preset.syx", {} } }, "Unable to read preset file - file contained zero bytes" },
        { "nocab.kelBundle", { { ".bundle", textBlock (goodMap) }, { "preset.syx", preset } }, "Cab file not found: cab1.syx" },
        { "bomb.kelBundle", { { ".bundle", textBlock (goodMap) }, { "preset.syx", bomb } }, "Unable to read preset file - the file is too large" },
        { "model5.kelBundle", { { ".bundle", textBlock (goodMap.replace ("deviceId=\"18\"", "deviceId=\"5\"")) }, { "preset.syx", preset }, { "cab1.syx", cab } }, wrongModelText (5) },
        { "sub/.bundle.kelBundle", { { "sub/.bundle", textBlock (goodMap) } }, "Bundle map file not found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.asyncMessageBoxes.clear();
        // A slash in the row's name would make a subfolder that does not exist, so
        // sub/.bundle.kelBundle is written as sub_.bundle.kelBundle.
        const auto file = makeBundle (folder.getChildFile (juce::String (c.name).replaceCharacter ('/', '_')), c.entries);

        EXPECT_FALSE (target.openFile (file, false));
        EXPECT_EQ (lastRefusal(), c.message);
        EXPECT_FALSE (bundles.received.has_value());
    }

    // The content is a good preset, but the extension, in any case, decides that it is opened as a
    // bundle, so the missing map is reported and nothing is pasted.
    EXPECT_FALSE (target.openFile (write ("plain.KELBUNDLE", preset), false));
    EXPECT_EQ (lastRefusal(), "Bundle map file not found");

    // A missing bundle has a message of its own, different from the "Unable to locate file" given
    // for other missing files.
    EXPECT_FALSE (target.openFile (folder.getChildFile ("absent.kelBundle"), false));
    EXPECT_EQ (lastRefusal(), "File does not exist");
}

TEST_F (OpenFile, aGoodBundleReachesTheImportDialogWithEmptySlotsFilledIn)
{
    const auto preset = presetFile ("Crunch");
    const auto file = makeBundle (folder.getChildFile ("good.kelBundle"),
                                  { { ".bundle", textBlock (goodMap) }, { "preset.syx", preset }, { "cab1.syx", textBlock ("cab bytes") } });

    dialogs.asyncMessageBoxes.clear();
    EXPECT_TRUE (target.openFile (file, false));
    EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());
    ASSERT_TRUE (bundles.received.has_value());

    const auto& bundle = *bundles.received;
    EXPECT_EQ (bundle.deviceId, 18);
    EXPECT_EQ (bundle.deviceMinor, 1u);
    EXPECT_EQ (bundle.location, 5u);
    EXPECT_EQ (bundle.name, "Crunch");
    EXPECT_EQ (bundle.presetData, preset);
    ASSERT_EQ (bundle.cabs.size(), 2);
    EXPECT_EQ (bundle.cabs[0].number, 7);
    // The entry's bytes are handed on as they are in the archive; text that is no cab at all
    // arrives unchanged.
    EXPECT_EQ (bundle.cabs[0].irData, textBlock ("cab bytes"));

    const auto& empty = bundle.cabs[1].irData;
    // The size is asserted first because the checks below index up to the last byte, 8191.
    ASSERT_EQ (empty.getSize(), 8192u);
    // The filled-in slot begins with a name field of 31 characters: the 7 of <EMPTY> and 24
    // spaces. From byte 31 on, the sampled bytes are 0xFF.
    EXPECT_EQ (juce::String (static_cast<const char*> (empty.getData()), 31), "<EMPTY>" + juce::String::repeatedString (" ", 24));
    EXPECT_EQ ((uint8_t) empty[31], 0xFF);
    EXPECT_EQ ((uint8_t) empty[8191], 0xFF);
}

TEST_F (OpenFile, scriptValuesAreClampedToTheParameterRangeBeforeTheyAreSent)
{
    ParamDefinition time;
    // The value in the bits from 4 up selects the kind of request: 2 here leads to setInteger, 5
    // in the second definition to setNormalised.
    time.info = 2 << 4;
    time.minValue = 0.1f;
    time.maxValue = 100.0f;
    time.scale = 1.0f;
    ASSERT_TRUE (effects.storeDefinitionNumbers (66, 11, time));

    ParamDefinition cut;
    cut.info = 5 << 4;
    cut.minValue = 0.0f;
    cut.maxValue = 1.0f;
    ASSERT_TRUE (effects.storeDefinitionNumbers (66, 12, cut));

    // Of the six elements only the first two are sent, in file order. 500 is cut to the maximum of
    // 100 and 25 to the maximum of 1. The other four are passed over without a message, among them
    // an unknown parameter name and an element with a different tag. The tag may be in lower case,
    // as the second element shows.
    const auto script = write ("script.XML", textBlock (R"(<PARAM_IMPORT_SCRIPT>
<PARAMETER effect="ID_REVERB1" param="REVERB_TIME" value="500"/>
<parameter effect="ID_REVERB1" param="REVERB_HICUT" value="25"/>
<PARAMETER effect="ID_GLOBAL" param="GLOBAL_TUNINGREF" value="440"/>
<PARAMETER effect="ID_REVERB1" param="NO_SUCH_PARAM" value="1"/>
<PARAMETER effect="ID_REVERB1" param="REVERB_HFRATIO" value="1"/>
<OTHER effect="ID_REVERB1" param="REVERB_TIME" value="3"/>
</PARAM_IMPORT_SCRIPT>)"));

    EXPECT_TRUE (target.openFile (script, false));
    ASSERT_EQ (pages.sent.size(), 2u);
    EXPECT_EQ (pages.sent[0].blockId, 66);
    EXPECT_EQ (pages.sent[0].paramId, 11);
    EXPECT_EQ (pages.sent[0].requestId, ParamValueRequest::setInteger);
    EXPECT_FLOAT_EQ (pages.sent[0].value, 100.0f);
    EXPECT_EQ (pages.sent[1].requestId, ParamValueRequest::setNormalised);
    EXPECT_FLOAT_EQ (pages.sent[1].value, 1.0f);
    EXPECT_TRUE (dialogs.asyncMessageBoxes.empty());

    // Unlike the element names, the root's name must match in case; otherwise the file is not
    // taken for a script at all.
    const auto wrongRoot = write ("lower.xml", textBlock ("<param_import_script><PARAMETER effect=\"ID_REVERB1\" param=\"REVERB_TIME\" value=\"1\"/></param_import_script>"));
    EXPECT_FALSE (target.openFile (wrongRoot, false));
    EXPECT_EQ (lastRefusal(), unsupportedText);

    // The same script that was accepted above is now refused, and as invalid rather than
    // unsupported: its format is recognised, but there is no editor page to receive the values.
    pages.editor = false;
    EXPECT_FALSE (target.openFile (script, false));
    EXPECT_EQ (lastRefusal(), invalidText);
}

TEST_F (OpenFile, withoutADeviceModelNothingIsShown)
{
    // Built with default services, this target has none of the fixture's fakes, so even a valid
    // preset is turned down.
    CorvaCommandTarget bare { CorvaCommandTarget::Services() };
    EXPECT_FALSE (bare.openFile (write ("p.syx", presetFile ("X")), true));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (OpenFile, withoutTheWindowThatWouldShowItAFileIsRefusedWithAMessageNotHandedOn)
{
    // A bank with no picker to choose from: nothing shown, nothing waits for a choice.
    target.setPicker (nullptr);
    const auto first = presetFile ("First"), second = presetFile ("Second");
    dialogs.asyncMessageBoxes.clear();
    EXPECT_FALSE (target.openFile (write ("bank.syx", join (first, second)), false));
    // Mode and entries must stay clear, or the target would go on waiting for an answer that no
    // picker can give.
    EXPECT_EQ (target.getPickerMode(), CorvaCommandTarget::pickerNone);
    EXPECT_TRUE (target.getBankFileEntries().isEmpty());
    EXPECT_EQ (dialogs.asyncMessageBoxes.size(), 1u);

    // A valid bundle with no import dialog: said so.
    target.setBundleImport (nullptr);
    // The same contents reach the dialog in the test of a good bundle, so the refusal here can
    // only come from the missing dialog.
    const auto file = makeBundle (folder.getChildFile ("good.kelBundle"),
                                  { { ".bundle", textBlock (goodMap) }, { "preset.syx", presetFile ("Crunch") }, { "cab1.syx", textBlock ("cab bytes") } });
    dialogs.asyncMessageBoxes.clear();
    EXPECT_FALSE (target.openFile (file, false));
    EXPECT_FALSE (bundles.received.has_value());
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_TRUE (lastRefusal().contains ("not available"));
}

TEST_F (OpenFile, aBankOfCountlessTinyPresetsCostsWhatTheUnitCanHoldAndOpensNoEmptyPicker)
{
    // 16 MB of preset header and end pairs: some 700,000 "presets" that hold nothing.
    juce::MemoryBlock pair;

    // Builds one header frame with nine zero bytes and one end frame with a single zero byte. The
    // same array serves both, and payloadSize decides how much of it is used.
    for (const auto& [function, payloadSize] : { std::pair<int, int> { 0x77, 9 }, { 0x79, 1 } })
    {
        const uint8_t payload[9] = {};
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, payload, payloadSize, 18);
        pair.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    // Makes sure that repeated pairs count as a preset bank. Otherwise the large file could be
    // refused by its type and the test would never reach the code whose cost it measures.
    ASSERT_EQ (SysExCodec::classifySysExData (join (pair, pair).getData(), 2 * pair.getSize()), SysExCodec::kindPresetBank);
    juce::MemoryOutputStream bank;

    // Stops at the last whole pair that still fits, so the file stays within maxFileBytes and is
    // not refused for its size.
    while (bank.getDataSize() + pair.getSize() <= (size_t) CorvaCommandTarget::maxFileBytes)
        bank.write (pair.getData(), pair.getSize());

    const auto file = write ("countless.syx", bank.getMemoryBlock());
    bank.reset();

    // A file this large is read on a worker: taken for reading at once, its contents judged once read.
    bool taken = false, readToTheEnd = false;
    // The measurement spans the message loop as well as the call, because the reading goes on
    // after openFile has returned. The reader going back to null marks the end.
    const auto peak = CostProbe::peakGrowthBytes ([&]
                                                  {
                                                      taken = target.openFile (file, true);
                                                      readToTheEnd = runMessageLoopUntil ([&] { return target.getFileReader() == nullptr; }, 60000);
                                                  });

    // It held 144 MB (and took seconds making them): now the file, and no more presets than a unit holds.
    EXPECT_TRUE (taken);
    ASSERT_TRUE (readToTheEnd);
    // The file was taken, yet ends in a refusal: empty presets yield no picker entries, and an
    // empty picker is not opened.
    EXPECT_EQ (lastRefusal(), invalidText);
    EXPECT_TRUE (picker.items.isEmpty());
    EXPECT_TRUE (target.getBankFileEntries().isEmpty());
    EXPECT_LT (peak, CostProbe::mebibytes (96));

    // A bank of real presets beyond what the unit holds shows as many as it holds.
    target.copyDeviceInformation();
    // The limit is read after the device information has been copied into the target, since it
    // depends on the connected unit.
    const auto limit = target.getBankPresetLimit();
    EXPECT_EQ (limit, 512) << "the Ostra holds 512 presets";
    juce::MemoryOutputStream many;
    const auto one = presetFile ("Many");

    // Writes 517 presets, five more than the limit of 512, so a picker showing all of them would
    // fail the last check.
    for (int i = 0; i < limit + 5; ++i)
        many.write (one.getData(), one.getSize());

    // Rules out the size limit as a reason for a refusal, leaving the number of presets as the
    // only thing that is cut.
    ASSERT_LE (many.getDataSize(), (size_t) CorvaCommandTarget::maxFileBytes);
    EXPECT_TRUE (target.openFile (write ("many.syx", many.getMemoryBlock()), true));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return target.getFileReader() == nullptr; }, 60000));
    EXPECT_EQ (picker.items.size(), limit);
}
