/*
 * Runs the import check on files built in memory and compares its verdict for each mix of file
 * name, content, tab and number of files. The check gets the path as text and the content as
 * bytes, so the paths here need not exist. Further tests cover which preset models a unit accepts
 * and which message belongs to each refusal.
 */
#include "librarian/VarnImportCheck.h"

#include "librarian/LibrarianTestFiles.h"

#include <gtest/gtest.h>

using namespace LibrarianTestFiles;

namespace
{
    // One message of type 0x46 with two zero bytes as payload, for model 18. Put before a preset
    // it makes the file count as a preset-cab collection, whichever tab is open.
    juce::MemoryBlock collectionStart()
    {
        const uint8_t payload[] = { 0, 0 };
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, 0x46, payload, 2, 18);
        return { message.getRawData(), (size_t) message.getRawDataSize() };
    }
} // namespace

TEST (VarnImportCheck, decidesForEachFileAndTabWhatFitsAndWhichMessageRefusesTheRest)
{
    using V = VarnImportCheck::Verdict;
    const auto ostra = presetFile ("Clean Room");
    // The second argument is the model stored in the preset. A unit of model 18 accepts 16 and 17
    // but refuses 20.
    const auto trio = presetFile ("Trio Tone", 16);
    const auto pell = presetFile ("Pell Tone", 17);
    const auto rudd = presetFile ("Rudd Tone", 20);
    const auto ir = irFile ("Brit 4x12");
    const auto deep = deepResIrFile ("Deep 2x12");

    struct Case
    {
        const char* what;
        juce::String path;
        juce::MemoryBlock data;
        // 0 is the presets tab, 1 the cab tab, 2 the DeepRes tab and 3 the profiles tab.
        int tab;
        // True when the file is one of several. A misfit such as a wrong model or a preset on a
        // cab tab then gets a general refusal, while a system bank keeps its own.
        bool multi;
        V verdict;
    };

    // Some rows fix which rule wins. A bundle is refused by its extension, in upper or lower case,
    // even if it holds a valid preset. A system message after a preset makes the file a system
    // bank, also on a cab tab. Two presets are sent to the browser on the presets tab but are
    // plainly unsupported on a cab tab. The last row is one byte over the limit and filled with
    // zeros, so its size alone must decide.
    const Case cases[] = {
        { "an Ostra preset", "/p/a.syx", ostra, 0, false, V::accepted },
        { "an Ostra preset among several", "/p/a.syx", ostra, 0, true, V::accepted },
        { "a Trio preset, translated", "/p/a.syx", trio, 0, false, V::accepted },
        { "a Pell preset, translated", "/p/a.syx", pell, 0, false, V::accepted },
        { "a Rudd preset", "/p/a.syx", rudd, 0, false, V::refusedWrongModel },
        { "a Rudd preset among several", "/p/a.syx", rudd, 0, true, V::refusedMultiNotPreset },
        { "a damaged preset", "/p/a.syx", damaged (ostra), 0, false, V::refusedDamagedPreset },
        { "a preset cut short", "/p/a.syx", juce::MemoryBlock (ostra.getData(), ostra.getSize() - 11), 0, false, V::refusedUnsupported },
        { "a bundle, whatever its content", "/p/a.KELbundle", ostra, 0, false, V::refusedBundleFile },
        { "a bundle on a cab tab", "/p/b.kelbundle", ir, 1, false, V::refusedBundleFile },
        { "a system bank", "/p/a.syx", join ({ ostra, messagesOf ({ 0x61 }) }), 0, false, V::refusedSystemBank },
        { "a system bank among several", "/p/a.syx", join ({ ostra, messagesOf ({ 0x61 }) }), 1, true, V::refusedSystemBank },
        { "a cab on the presets tab", "/p/a.syx", ir, 0, false, V::refusedCabOnPresets },
        { "a preset-cab collection, presets tab", "/p/a.syx", join ({ collectionStart(), ostra }), 0, false, V::refusedPresetCabBundle },
        { "a preset bank", "/p/a.syx", join ({ ostra, ostra }), 0, false, V::refusedUseBrowser },
        { "a cab bank on the presets tab", "/p/a.syx", join ({ ir, ir }), 0, false, V::refusedUnsupported },
        { "text", "/p/a.syx", juce::MemoryBlock ("hello", 5), 0, false, V::refusedUnsupported },
        { "nothing", "/p/a.syx", juce::MemoryBlock(), 0, false, V::refusedUnsupported },
        { "a standard cab", "/p/a.syx", ir, 1, false, V::accepted },
        { "a DeepRes cab on the DeepRes tab", "/p/a.syx", deep, 2, false, V::accepted },
        { "a DeepRes cab on the cab tab", "/p/a.syx", deep, 1, false, V::refusedDeepResOnCabTab },
        { "a standard cab on the DeepRes tab", "/p/a.syx", ir, 2, false, V::refusedStandardOnDeepResTab },
        { "a damaged cab", "/p/a.syx", damaged (ir), 1, false, V::refusedUnsupported },
        { "a cab on the profiles tab", "/p/a.syx", ir, 3, false, V::refusedUnsupported },
        { "a preset on a cab tab", "/p/a.syx", ostra, 1, false, V::refusedPresetOnCabs },
        { "a preset among several on a cab tab", "/p/a.syx", ostra, 1, true, V::refusedMultiNotCab },
        { "a preset-cab collection, cab tab", "/p/a.syx", join ({ collectionStart(), ostra }), 2, false, V::refusedPresetCabBundle },
        { "an .ir file", "/p/a.IR", juce::MemoryBlock ("IRDATA", 6), 1, false, V::refusedUseBrowser },
        { "a .wav file", "/p/a.wav", juce::MemoryBlock ("RIFF", 4), 2, false, V::refusedUseBrowser },
        { "a cab bank", "/p/a.syx", join ({ ir, ir }), 1, false, V::refusedUnsupported },
        { "a preset bank on a cab tab", "/p/a.syx", join ({ ostra, ostra }), 1, false, V::refusedUnsupported },
        { "a file too large to be one preset or cab", "/p/a.syx", juce::MemoryBlock (VarnImportCheck::maxImportBytes + 1, true), 0,
          false, V::refusedTooLarge },
    };

    // 18 is the model of the unit that would receive the file.
    for (const auto& c : cases)
        EXPECT_EQ (VarnImportCheck::check (c.path, c.data.getData(), c.data.getSize(), c.tab, 18, c.multi).verdict, c.verdict) << c.what;

    // The model a wrong-model refusal names is the file's.
    EXPECT_EQ (VarnImportCheck::check ("/p/a.syx", rudd.getData(), rudd.getSize(), 0, 18, false).model, 20);
}

TEST (VarnImportCheck, eachUnitTakesItsOwnPresetsAndThoseItTranslates)
{
    struct Case
    {
        uint8_t unit;
        uint8_t model;
        bool accepted;
    };

    // Acceptance is not symmetric: unit 6 takes presets of model 3, but unit 3 does not take those
    // of model 6. Model 0 is refused even where the unit is 0 as well, so equal numbers alone are
    // not enough.
    const Case cases[] = {
        { 18, 18, true }, { 18, 16, true }, { 18, 17, true }, { 18, 20, false }, { 18, 21, false }, { 18, 3, false },
        { 16, 17, true }, { 17, 16, true }, { 5, 10, true }, { 10, 5, true }, { 6, 3, true }, { 6, 7, true }, { 7, 6, true },
        { 3, 6, false }, { 20, 18, false }, { 20, 20, true }, { 18, 0, false }, { 0, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VarnImportCheck::isPresetModelAccepted (c.unit, c.model), c.accepted) << (int) c.unit << " " << (int) c.model;
}

TEST (VarnImportCheck, everyRefusalHasAMessageAndTheStringTableIndexWhereTheTextHasOne)
{
    // Walks the refusals by their numeric values, so they must stay in one unbroken run from
    // refusedTooLarge to refusedUnsupported. A refusal added outside that run would not be checked
    // here.
    for (int v = VarnImportCheck::refusedTooLarge; v <= VarnImportCheck::refusedUnsupported; ++v)
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_TRUE (juce::String (VarnImportCheck::getMessage ((VarnImportCheck::Verdict) v, tab).text).isNotEmpty()) << v;

    // The same verdict has two texts: the presets tab uses 70 and the cab tab 71, so the tab must
    // be passed along with the verdict.
    EXPECT_EQ (VarnImportCheck::getMessage (VarnImportCheck::refusedPresetCabBundle, 0).stringId, 70);
    EXPECT_EQ (VarnImportCheck::getMessage (VarnImportCheck::refusedPresetCabBundle, 1).stringId, 71);
    EXPECT_EQ (VarnImportCheck::getMessage (VarnImportCheck::refusedUnsupported, 0).stringId, 62);
    EXPECT_EQ (VarnImportCheck::getMessage (VarnImportCheck::refusedWrongModel, 0).stringId, 29);
}
