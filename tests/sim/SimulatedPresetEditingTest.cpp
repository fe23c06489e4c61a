/*
 * Takes a simulated unit through the life of a preset: edit the buffer, store it, change scenes,
 * dump and upload images, type panel commands and save the whole state to a file. Edits act on a
 * buffer that is separate from the stored presets, so a change lasts beyond a preset change only
 * once it is stored. The helpers find a block worth editing and turn dump messages into image
 * bytes and back. The tests mix requests with direct reads of the shared state to see that both
 * agree. Presets are numbered bank * 128 + slot.
 */
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "files/PresetTranslatorCorva.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedLiveValues.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    // The same seed builds the same contents, which the state file test uses to tell whether a
    // failed load changed something.
    constexpr int64_t seed = 5;

    /** The first effect block in a preset's grid and a continuous parameter of it. */
    struct Knob
    {
        // Stays 0 when no block was found, the same number an empty grid cell has; callers check
        // it before they send requests.
        int blockId = 0;
        int paramId = 0;
    };

    Knob findKnob (const SimulatedUnitState::Preset& preset)
    {
        for (const auto& cell : preset.grid)
        {
            // Empty cells and shunts are passed over, as there is no effect to edit in them.
            if (cell.blockId == 0 || isShuntBlockId (cell.blockId))
                continue;

            // Only the first 60 parameters are tried. A block without a continuous one among them
            // is skipped and the search goes on with the next cell.
            for (int p = 0; p < 60; ++p)
                if (const auto definition = SimulatedDefinitions::findDefinition (cell.blockId, (uint32_t) p))
                    if (definition->displayFormat == SimulatedDefinitions::formatNumber)
                        return { cell.blockId, p };
        }

        return {};
    }

    /** Stores an image through the unit's own upload, as the editor pastes it; the acknowledgement results. */
    std::vector<int> upload (SimulatedUnit& unit, const std::vector<uint8_t>& image, int bank, int slot)
    {
        // Gets one entry for each message sent, and a refusal doesn't end the upload. Ten zeros
        // therefore mean that ten messages went out and each was accepted.
        std::vector<int> results;

        for (const auto& message : SimulatedPresetDumps::makeDump (image, bank, slot))
        {
            AckRecord ack;
            const auto replies = unit.respond (message);
            // A -1 stands for no reply, several replies or one that isn't an acknowledgement, so
            // it can't be mistaken for the accepting 0.
            results.push_back (replies.size() == 1 && SysExCodec::parseAck (replies[0], ack) ? ack.result : -1);
        }

        return results;
    }

    /** The image the unit sends for a location (A, B as a dump request names it). */
    std::vector<uint8_t> dumpOf (SimulatedUnit& unit, int bank, int slot)
    {
        // Bank and slot are sent as separate bytes: preset 300 is bank 2, slot 44.
        const uint8_t payload[] = { (uint8_t) bank, (uint8_t) slot, 0 };
        juce::MidiMessage request;
        SysExCodec::buildFrame (request, SysExCodec::functionPresetDumpRequest, payload, 3, SysExCodec::modelOstra);

        std::vector<uint8_t> image;

        for (const auto& message : unit.respond (request))
        {
            WordBlock block;

            // Replies of another kind are skipped, and the blocks are joined in the order they
            // arrive. If the unit sends none, the image stays empty and the callers' comparisons
            // fail.
            if (SysExCodec::parseFunction78 (message, block))
            {
                const auto* bytes = static_cast<const uint8_t*> (block.words.getData());
                image.insert (image.end(), bytes, bytes + block.words.getSize());
            }
        }

        return image;
    }

    uint32_t bitsOf (float value)
    {
        return ParamCodec::bitsOfFloat (value);
    }
} // namespace

TEST (SimulatedPresetEditing, anEditChangesTheBufferUntilSavedAndChangingPresetDiscardsIt)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    state.setCurrentPreset (7);
    // Searched after the preset change, because the grid and so the block differ from preset to
    // preset.
    const auto knob = findKnob (state.getCurrentContents());
    ASSERT_NE (knob.blockId, 0);

    const auto original = ask (unit, 26, (uint32_t) knob.blockId, (uint32_t) knob.paramId).value;
    ASSERT_EQ (ask (unit, 82, (uint32_t) knob.blockId, (uint32_t) knob.paramId, bitsOf (0.9f)).flag, 0u);
    EXPECT_TRUE (state.isEdited());
    // The edit is in the buffer; stored preset 7 must not have moved with it.
    EXPECT_FALSE (state.getCurrentContents() == state.getPreset (7));

    // Another preset and back: the edit is gone.
    ASSERT_EQ (ask (unit, 39, 0, 0, 8).flag, 0u);
    ASSERT_EQ (ask (unit, 39, 0, 0, 7).flag, 0u);
    EXPECT_FALSE (state.isEdited());
    EXPECT_EQ (ask (unit, 26, (uint32_t) knob.blockId, (uint32_t) knob.paramId).value, original);

    // Edited, saved, away and back: the saved value stays.
    ask (unit, 82, (uint32_t) knob.blockId, (uint32_t) knob.paramId, bitsOf (0.9f));
    // The reference is what the unit reads back, not the 0.9 that was sent, since a value is
    // rounded when it is stored.
    const auto edited = ask (unit, 26, (uint32_t) knob.blockId, (uint32_t) knob.paramId);
    ASSERT_EQ (ask (unit, 38, 0, 0, 7).flag, 0u);
    EXPECT_FALSE (state.isEdited());
    ask (unit, 39, 0, 0, 8);
    ask (unit, 39, 0, 0, 7);
    const auto reread = ask (unit, 26, (uint32_t) knob.blockId, (uint32_t) knob.paramId);
    EXPECT_EQ (reread.value, edited.value);
    EXPECT_EQ (textOf (reread), textOf (edited));
    // Without this a preset that happened to hold 0.9 from the start would pass the checks above
    // with nothing kept.
    EXPECT_NE (edited.value, original);
}

TEST (SimulatedPresetEditing, presetsHoldTheirOwnGridsValuesAndPerSceneStates)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);

    // Two presets differ in what a page would show.
    EXPECT_FALSE (state.getPreset (3) == state.getPreset (4));
    EXPECT_NE (SimulatedPresetDumps::writeImage (state, state.getPreset (3)), SimulatedPresetDumps::writeImage (state, state.getPreset (4)));

    const auto blockId = findKnob (state.getCurrentContents()).blockId;
    ASSERT_NE (blockId, 0);

    // Bypass and channel are kept per scene; 87 to 90 reach another scene without selecting it.
    ask (unit, 18, (uint32_t) blockId, 0, 1);
    // Requests 18 and 22 set bypass and channel in the current scene, here scene 0, which now
    // holds bypassed and channel 2.
    ask (unit, 22, (uint32_t) blockId, 0, 2);
    EXPECT_EQ (ask (unit, 89, (uint32_t) blockId, 0, 1, { 4 }).flag, 0u);
    // The payload names the scene. 88 reads a channel and 90 a bypass: scene 0 has channel 2,
    // scene 1 is untouched and scene 4 was bypassed by the 89 above.
    EXPECT_EQ (ask (unit, 88, (uint32_t) blockId, 0, 0, { 0 }).value, 2u);
    EXPECT_EQ (ask (unit, 90, (uint32_t) blockId, 0, 0, { 1 }).value, 0u);
    EXPECT_EQ (ask (unit, 90, (uint32_t) blockId, 0, 0, { 4 }).value, 1u);
    // Scenes go from 0 to 7 and channels from 0 to 3, so scene 8 and channel 4 are the first
    // values refused.
    EXPECT_EQ (ask (unit, 89, (uint32_t) blockId, 0, 1, { 8 }).flag, SimulatedDefinitions::errorUnknownValue);
    EXPECT_EQ (ask (unit, 87, (uint32_t) blockId, 0, 4, { 1 }).flag, SimulatedDefinitions::errorUnknownValue);

    ask (unit, 36, 0, 1, 1);
    // Scene 1 was never written and still has channel 0 and no bypass; going back to scene 0
    // brings its bypass back.
    EXPECT_EQ (ask (unit, 23, (uint32_t) blockId, 0).value, 0u);
    EXPECT_FALSE (state.getBlockState (blockId).bypassed);
    ask (unit, 36, 0, 1, 0);
    EXPECT_TRUE (state.getBlockState (blockId).bypassed);

    // Scene copy (79: target, source) and swap (149) move the states.
    ask (unit, 79, 0, 0, 0, { 6, 0 });
    EXPECT_EQ (state.getBlockStateInScene (blockId, 6), (SimulatedUnitState::BlockState{ true, 2 }));
    // The copy gave scene 6 the state of scene 0. Swapping 6 with 1 hands that state to scene 1
    // and leaves scene 6 with the untouched one.
    ask (unit, 149, 0, 0, 0, { 6, 1 });
    EXPECT_EQ (state.getBlockStateInScene (blockId, 1), (SimulatedUnitState::BlockState{ true, 2 }));
    EXPECT_EQ (state.getBlockStateInScene (blockId, 6), SimulatedUnitState::BlockState{});
}

TEST (SimulatedPresetEditing, aDumpPastedIntoAnotherSlotDumpsByteForByteTheSame)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    state.setCurrentPreset (9);
    const auto knob = findKnob (state.getCurrentContents());
    ask (unit, 82, (uint32_t) knob.blockId, (uint32_t) knob.paramId, bitsOf (1.0f));
    ask (unit, 18, (uint32_t) knob.blockId, 0, 1);
    // The dump below reads the stored preset 9, so the edits have to be saved first or they
    // wouldn't be in the image.
    ask (unit, 38, 0, 0, 9);

    const auto image = dumpOf (unit, 0, 9);
    // The size is asserted before a word is read from the image, as an empty dump has nothing to
    // read.
    ASSERT_EQ (image.size(), (size_t) SimulatedPresetDumps::imageBytes);
    EXPECT_EQ (PresetTranslatorCorva::readWord (image.data(), image.size(), 0), 326); // firmware 12.00's tables

    EXPECT_EQ (upload (unit, image, 2, 44), std::vector<int> (10, 0));
    // Equal bytes show that the image doesn't depend on the slot it is stored in: bank 2, slot 44
    // is preset 300.
    EXPECT_EQ (dumpOf (unit, 2, 44), image);
    EXPECT_TRUE (state.getPreset (300) == state.getPreset (9));

    // The same with plain bodies.
    state.setPlainDumps (true);
    const auto plain = dumpOf (unit, 0, 9);
    EXPECT_EQ (PresetTranslatorCorva::readWord (plain.data(), plain.size(), 74), 0);
    EXPECT_EQ (upload (unit, plain, 2, 45), std::vector<int> (10, 0));
    EXPECT_EQ (dumpOf (unit, 2, 45), plain);
}

TEST (SimulatedPresetEditing, aCompressedUploadStoresTheSamePresetAsAPlainOne)
{
    // Another seed than the receiving unit's, so that a match in slots 128 and 129 comes from the
    // uploads and not from contents both had already.
    SimulatedUnitState source (seed + 1);
    const auto preset = source.getPreset (20);
    const auto compressed = SimulatedPresetDumps::writeImage (preset, 326, true);
    const auto plain = SimulatedPresetDumps::writeImage (preset, 326, false);
    // If both forms had the same bytes, the rest of the test would compare one upload with itself.
    ASSERT_NE (compressed, plain);

    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    EXPECT_EQ (upload (unit, compressed, 1, 0), std::vector<int> (10, 0));
    EXPECT_EQ (upload (unit, plain, 1, 1), std::vector<int> (10, 0));

    EXPECT_TRUE (state.getPreset (128) == preset);
    EXPECT_TRUE (state.getPreset (129) == preset);
    // How a preset arrived leaves no trace: the unit writes both slots out in the same form.
    EXPECT_EQ (dumpOf (unit, 1, 0), dumpOf (unit, 1, 1));
}

TEST (SimulatedPresetEditing, aBlankImageStoresAnEmptySlotThatReadsAsNoNameAndDumpsBlank)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    // An image with each byte 0xFF is how an empty slot looks.
    const std::vector<uint8_t> blank ((size_t) SimulatedPresetDumps::imageBytes, 0xFF);

    EXPECT_EQ (upload (unit, blank, 0, 30), std::vector<int> (10, 0));
    EXPECT_TRUE (state.isPresetBlank (30));
    // The name request is still answered, with 0xFF in place of a first character.
    EXPECT_EQ (ask (unit, 42, 0, 0, 30).payload[0], 0xFF);
    EXPECT_EQ (dumpOf (unit, 0, 30), blank);

    // Loaded into the edit buffer it is an empty preset.
    EXPECT_EQ (upload (unit, blank, 127, 127), std::vector<int> (10, 0));
    // Bank 127, slot 127 addresses the edit buffer instead of a stored preset, so the result is
    // read from the current grid.
    const auto grid = state.getCurrentGrid();
    EXPECT_TRUE (std::all_of (grid.begin(), grid.end(), [] (const auto& cell)
                              { return cell.blockId == 0; }));
}

TEST (SimulatedPresetEditing, theFrontPanelChangesTheUnitAsAPlayerWould)
{
    SimulatedUnitState state (seed);
    SimulatedFrontPanel panel (state);
    juce::String passedOn;
    // The handler answers "ok" to whatever reaches it. A bad line in the table must therefore be
    // refused by the panel itself, as passing it on would count as accepted.
    panel.setOtherCommandHandler ([&] (const juce::String& line)
                                  { passedOn = line; return juce::String ("ok passed"); });
    // Taken from preset 12 because the first command selects it, and the later lines need a block
    // that is in its grid.
    const auto blockId = findKnob (state.getPreset (12)).blockId;
    const auto block = juce::String (blockId);

    struct Case
    {
        juce::String line;
        bool accepted;
    };

    // The lines run in order on one state and later ones build on earlier ones. "tempo 96" is
    // overwritten by "param 2 32 97", as parameter 32 of block 2 is the tempo. The refused lines
    // come last, so the checks below also show that they changed nothing.
    const Case cases[] = {
        { "preset 12", true },
        { "scene 3", true },
        { "bypass " + block + " on", true },
        { "channel " + block + " C", true },
        { "tempo 96", true },
        { "param 2 32 97", true },
        { "block 83 1030", true },
        { "name Front Panel", true },
        { "preset 512", false },
        { "scene 9", false },
        { "scene x", false },
        { "tempo 300", false },
        { "channel " + block + " E", false },
        { "bypass 5000 on", false },
        { "block 84 70", false },
        { "param 2", false },
        { "param 5000 1", false },
        { "", false },
        { "preset 1 2", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel.execute (c.line).startsWith ("ok"), c.accepted) << c.line;

    EXPECT_EQ (state.getCurrentPreset(), 12);
    // The panel counts scenes from 1 and the state from 0, so "scene 3" is 2; channel C is
    // likewise 2.
    EXPECT_EQ (state.getCurrentScene(), 2);
    EXPECT_EQ (state.getBlockState (blockId), (SimulatedUnitState::BlockState{ true, 2 }));
    EXPECT_EQ (state.getParameter (2, 0, 32), 97.0f);
    EXPECT_EQ (panel.execute ("param 2 32"), "ok param 2 32 = 97");
    EXPECT_EQ (state.getCurrentGrid()[83].blockId, 1030);
    // Without a block number the command only reports. The mask is taken from the state because
    // the test doesn't fix which cables the cell has.
    EXPECT_EQ (panel.execute ("block 83"), "ok block 83 = 1030 inputs " + juce::String (state.getCurrentGrid()[83].inputMask));
    // The cells are numbered 0 to 83, so 84 and -1 are the nearest numbers outside.
    EXPECT_FALSE (panel.execute ("block 84").startsWith ("ok"));
    EXPECT_FALSE (panel.execute ("block -1").startsWith ("ok"));
    EXPECT_EQ (state.getCurrentName(), "Front Panel");
    EXPECT_NE (state.getPresetName (12), "Front Panel") << "a rename is an edit of the buffer until it is stored";
    EXPECT_TRUE (state.isEdited());

    EXPECT_EQ (panel.execute ("fault drop 3"), "ok passed");
    EXPECT_EQ (passedOn, "fault drop 3");

    EXPECT_TRUE (panel.execute ("save").startsWith ("ok"));
    EXPECT_FALSE (state.isEdited());
    EXPECT_EQ (state.getPresetName (12), "Front Panel");
    // The status line gives the scene as the player counts it, and the tempo as 97 from the
    // parameter command.
    EXPECT_TRUE (panel.execute ("status").contains ("preset 12 scene 3 edited 0 tempo 97"));
}

TEST (SimulatedPresetEditing, liveReadingsMoveCountersFollowChangesAndTheCpuCanOverload)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    const auto blockId = (uint32_t) findKnob (state.getCurrentContents()).blockId;

    // The tuner drifts, cursors sweep: two moments read differently.
    EXPECT_NE (SimulatedLiveValues::getLiveValue (35, 3, 100), SimulatedLiveValues::getLiveValue (35, 3, 1100));
    // This tuner reading holds still while its neighbour, parameter 3, drifts.
    EXPECT_FLOAT_EQ (SimulatedLiveValues::getLiveValue (35, 1, 500), 7.0f);
    EXPECT_NE (SimulatedLiveValues::getLiveValue (3, 18, 100), SimulatedLiveValues::getLiveValue (3, 18, 1100));
    EXPECT_TRUE (SimulatedLiveValues::isLiveParameter (3, 18));
    EXPECT_FALSE (SimulatedLiveValues::isLiveParameter (blockId, 0));

    // A live reading comes back in its own unit, here as hertz, although request 25 gives a
    // fraction for an ordinary parameter.
    const auto hz = ParamCodec::floatOfBits (ask (unit, 25, 35, 2).value);
    EXPECT_GT (hz, 80.0f);
    EXPECT_LT (hz, 85.0f);

    // The change counter moves on a change, not on a read.
    const auto before = ask (unit, 123, blockId, 0).value;
    ask (unit, 26, blockId, 1);
    // Read before and after with the same request, so the counter request itself must not count as
    // a change either.
    EXPECT_EQ (ask (unit, 123, blockId, 0).value, before);
    ask (unit, 10, blockId, 1);
    const auto after = ask (unit, 123, blockId, 0).value;
    EXPECT_NE (after, before);
    EXPECT_NE (after, 0u);

    // Curves: 128 floats; the revision follows the block's changes.
    const auto points = ask (unit, 35, blockId, 0);
    EXPECT_EQ (points.flag, 0u);
    // 128 floats of four bytes each.
    EXPECT_EQ (points.length, 512u);
    // Request 34 reports the same counter as 123, so an edit to the block is enough to tell that a
    // curve is out of date.
    EXPECT_EQ (ask (unit, 34, blockId, 0).value, after);
    EXPECT_NE (ask (unit, 34, blockId, 4).flag, 0u);

    // CPU: the grid's own figure, or an overload when the panel says so.
    EXPECT_GT (ParamCodec::floatOfBits (ask (unit, 55, 0, 0).value), 0.0f);
    state.setCpuOverride (-1.0f);
    // An overload is told by the sign alone: a normal figure is above 0 and an overload below it.
    EXPECT_LT (ParamCodec::floatOfBits (ask (unit, 55, 0, 0).value), 0.0f);

    // Greetings the unit only acknowledges.
    EXPECT_EQ (ask (unit, 0, 201, 0).flag, 0u);
    EXPECT_EQ (ask (unit, 147, 58, 0).flag, 0u);
}

TEST (SimulatedPresetEditing, theTempoTheCabinetAndTheTonicShowAsTheEditorReadsThem)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);

    const auto tempo = ask (unit, 26, 2, 32);
    // The tempo is answered in beats per minute, not as a fraction of its range.
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (tempo.value), 120.0f);
    EXPECT_EQ (textOf (tempo), "120 BPM");

    // Bank 1, cabinet 2 (from 0): the screen counts cabinets from 1, and the editor takes one off again.
    ask (unit, 9, 62, 5, bitsOf (1026.0f));
    // 1026 is 1 * 1024 + 2, which is bank 1 and cabinet 2 from 0, shown as cabinet 3 of bank B.
    EXPECT_EQ (textOf (ask (unit, 26, 62, 5)), "3 B");
    ask (unit, 9, 62, 4, bitsOf (0.0f));
    EXPECT_EQ (textOf (ask (unit, 26, 62, 4)), "1 A");

    ask (unit, 9, 110, 107, bitsOf (1.0f));
    // The tonic counts semitones up from C at 0, so 1 is C#.
    EXPECT_EQ (textOf (ask (unit, 26, 110, 107)), "C#");
}

TEST (SimulatedPresetEditing, theStateFileKeepsTheUnitBetweenRuns)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("demo.ostrasim");

    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    // 0x40 | 9 is 0x49; the loaded state must return the whole byte and not just the 9.
    state.setFirmwareVersion (0x40 | 9, 3);
    state.setUnitName ("Demo");
    state.setCurrentPreset (40);
    const auto knob = findKnob (state.getCurrentContents());
    ask (unit, 82, (uint32_t) knob.blockId, (uint32_t) knob.paramId, bitsOf (1.0f));
    // Stores the buffer in 41 while 40 stays the current preset, so the file has to hold the
    // buffer apart from the stored presets.
    ask (unit, 38, 0, 0, 41);
    state.setCurrentScene (4);
    state.setParameter (1, 0, 83, 1.0f);
    upload (unit, std::vector<uint8_t> ((size_t) SimulatedPresetDumps::imageBytes, 0xFF), 0, 50);

    ASSERT_TRUE (SimulatedStateFile::save (state, file).wasOk());

    // Starts from different contents, so what matches afterwards must have come from the file.
    SimulatedUnitState loaded (seed + 7);
    ASSERT_TRUE (SimulatedStateFile::load (loaded, file).wasOk());
    EXPECT_EQ (loaded.getFirmwareMajor(), 0x49);
    EXPECT_EQ (loaded.getFirmwareMinor(), 3);
    EXPECT_EQ (loaded.getUnitName(), "Demo");
    EXPECT_EQ (loaded.getCurrentPreset(), 40);
    EXPECT_EQ (loaded.getCurrentScene(), 4);
    EXPECT_TRUE (loaded.isEdited());
    EXPECT_EQ (loaded.getParameter (1, 0, 83), 1.0f);
    EXPECT_TRUE (loaded.isPresetBlank (50));

    // An ASSERT, so that a broken load reports the first preset that differs and not hundreds of
    // them.
    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
        ASSERT_TRUE (loaded.getPreset (number) == state.getPreset (number)) << number;

    EXPECT_TRUE (loaded.getCurrentContents() == state.getCurrentContents());

    // Damaged, foreign or newer files change nothing.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto cut = folder.getChildFile ("cut");
    // Half of the bytes, so the file starts correctly and ends too early.
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto newer = folder.getChildFile ("newer");
    auto newerBytes = bytes;
    // The byte at offset 8 holds the format version. One more than the current version makes the
    // file look like that of a later program, while the rest stays intact.
    static_cast<uint8_t*> (newerBytes.getData())[8] = (uint8_t) (SimulatedStateFile::formatVersion + 1);
    newer.replaceWithData (newerBytes.getData(), newerBytes.getSize());

    for (const auto& bad : { cut, newer, folder.getChildFile ("missing") })
    {
        SimulatedUnitState untouched (seed);
        EXPECT_TRUE (SimulatedStateFile::load (untouched, bad).failed());
        // Load has to check the whole file before it writes to the state; a half-read file would
        // otherwise leave a mixture behind.
        EXPECT_TRUE (untouched.hasSameContentsAs (SimulatedUnitState (seed)));
    }

    SimulatedUnitState untouched (seed);
    EXPECT_TRUE (SimulatedStateFile::load (untouched, newer).getErrorMessage().contains ("newer"));
}
