/*
 * Feeds the block editor page with answers and fetched blocks by hand, and checks what it stores,
 * shows, reports or puts into the block library. The answer tests call the page's handlers
 * directly and then read the effect manager, the channel names, a graph's curve or the recorded
 * message boxes. The library tests give the device a fetched block and start a save; where the
 * save dialog is needed, saveDialogAccepted completes the work from the dialog's controls. The
 * page keeps a pointer to that dialog, which is local to the test, so the tests that use one hand
 * the page empty shared objects at the end.
 */
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "pages/editor/EditorPageTestSupport.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/library/BlockLibraryManager.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/meters/MoxGraphCtrl.h"

#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    class EditorPageFixture : public EditorPageTest
    {
    protected:
        // A value that is not stored fails the test here but still returns a default record, so
        // the caller's own comparison runs as well.
        ParamValueRecord stored (uint16_t blockId, uint16_t paramId, int channel = 0) const
        {
            ParamValueRecord record;
            EXPECT_TRUE (effects.getParamValue (blockId, paramId, channel, record));
            return record;
        }
    };

    using BlockEditorAnswers = EditorPageFixture;
    using BlockEditorLibrary = EditorPageFixture;

    ParamStateRecord answer (uint16_t blockId, uint16_t paramId, const juce::String& text, float value, int32_t intValue = 0)
    {
        ParamStateRecord state;
        state.blockId = blockId;
        state.paramId = paramId;
        state.text = text;
        state.value = value;
        state.intValue = intValue;
        return state;
    }
} // namespace

TEST_F (BlockEditorAnswers, answersAreAdjustedByTheShownBlocksTypeBeforeTheyAreStored)
{
    struct Case
    {
        uint16_t block, param;
        const char* text;
        float value;
        int32_t expected;
    };

    const auto firstBlockOf = [] (uint32_t type)
    {
        for (uint16_t id = 1; id < 1024; ++id)
            if (effectTypeOfBlockId (id) == type)
                return id;

        // The cast matters: both returns of the lambda must have the same type for its return type
        // to be deduced.
        return (uint16_t) 0;
    };

    const auto cabinet = firstBlockOf (11), pitchShifter = firstBlockOf (23), looper = firstBlockOf (50);

    // The answers carry the integer 99, so each expected number shows that the page worked it out
    // anew. "F#" is 6 because the notes count up from C as 0, "H" is no note name in that list and
    // gives -1, 2.7 loses its fraction, and NaN becomes 0 instead of reaching an integer
    // conversion.
    const Case cases[] = {
        { cabinet, 5, "3 B", 0.0f, 2 },
        { pitchShifter, 107, "F#", 0.0f, 6 },
        { pitchShifter, 107, "H", 0.0f, -1 },
        { looper, 9, "2.7", 2.7f, 2 },
        { looper, 9, "NaN", std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        page->showBlock (c.block, false);
        // The adjustment depends on the type of the block being shown, so a block without a type
        // would make the row meaningless.
        ASSERT_NE (page->effectType, 0u) << c.block;
        page->onParameterAnswer (answer (c.block, c.param, c.text, c.value, 99));
        EXPECT_EQ (stored (c.block, c.param, c.block == 58 ? 1 : 0).intValue, c.expected) << c.text;
    }
}

TEST_F (BlockEditorAnswers, aShortBlockInformationAnswerNamesOnlyTheChannelsItHolds)
{
    // The amp's type parameter (10) names each channel; the answer stops after channel A's values.
    for (const auto* name : { "Clean", "Crunch", "Lead" })
        effects.addParamValueText (58, 10, name);

    // The reply holds 150 values, indices 0 to 149. Index 10 is channel A's type and holds 2, the
    // third text added above, hence "Lead".
    ListReply reply;
    for (int i = 0; i < 150; ++i)
        reply.values.add (i == 10 ? 2u : 0u);

    page->onChannelValues (58, reply, {});
    EXPECT_EQ (page->channelNames, juce::StringArray ({ "Lead" }));

    // With 151 values the last index is 150, while channel B's type would be at 150 + 10 = 160.
    reply.values.add (7); // channel B's first value only: its type is past the end
    reply.values.set (10, 99); // a choice the definition does not hold
    page->onChannelValues (58, reply, {});
    EXPECT_TRUE (page->channelNames.isEmpty());
}

TEST_F (BlockEditorAnswers, theAnalyzersPowersBecomeLevelsAndNothingTheUnitSendsBreaksThem)
{
    // The fields are set directly instead of through showBlock, so the page treats block 58 as
    // type 52 whatever type the id itself maps to.
    page->blockId = 58;
    page->effectType = 52;
    ParamValueRecord resolution;
    resolution.blockId = 58;
    resolution.paramId = 1;
    resolution.intValue = 40; // far beyond any resolution: taken as the finest
    effects.storeParamValue (1, resolution);

    auto graph = MoxGraphCtrl::create (GraphStyle {});
    graph->curves[0].enabled = true;
    auto& display = graph->getDisplay();
    // The page owns the graph from here on. The display reference taken above stays good because
    // only the ownership moves, not the object.
    page->pageControls.add (graph.release());

    // A power of 1 is 0 dB, and its expected level of 110/120 fits a scale from -110 dB to +10 dB.
    // On that scale 1e-12 (-120 dB) falls below the bottom and gives 0, and 1e6 (+60 dB) lies
    // above the top and gives 1. Zero, negative and NaN have no usable logarithm and must give 0
    // too.
    float points[128] = {};
    points[0] = 1.0f;
    points[1] = 0.0f;
    points[2] = -1.0f;
    points[3] = 1.0e-12f;
    points[4] = std::numeric_limits<float>::quiet_NaN();
    points[5] = 1.0e6f;

    // The last argument counts points, not bytes: the buffer is 128 floats, which is 512 bytes.
    page->onGraphData (58, 0, reinterpret_cast<const uint8_t*> (points), 128);

    ASSERT_NE (display.curves[0], nullptr);
    const auto& values = display.curves[0]->values;
    ASSERT_EQ (values.size(), 128u);
    EXPECT_EQ (display.curves[0]->drawCount, -1) << "every point is drawn";
    EXPECT_NEAR (values[0], 110.0f / 120.0f, 1.0e-4f);

    for (int i : { 1, 2, 3, 4 })
        EXPECT_EQ (values[(size_t) i], 0.0f) << i;

    EXPECT_EQ (values[5], 1.0f);
}

TEST_F (BlockEditorAnswers, exportResultsAreReportedByTheirCode)
{
    // Code 7 has a text of its own, while 9 has none and must show its number in the general
    // message.
    page->onExportResult (7);
    page->onExportResult (9);

    ASSERT_EQ (dialogs.messageBoxes.size(), 2u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Timbrefit Export");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Error: Timbrefit Export failed due to excessive CPU.");
    EXPECT_EQ (dialogs.messageBoxes[1].text, "Error: Timbrefit Export encountered unknown error (9).");
}

//==============================================================================
TEST_F (BlockEditorLibrary, saveOverwritesTheLinkedEntryAndSaveAsAsksForItsName)
{
    auto entry = std::make_unique<BlockRecord>();
    entry->blockId = 58;
    entry->name = "Old Drive";
    entry->effectType = 10;
    entry->addDataBlob (juce::MemoryBlock ("stale", 5), false);
    const auto entryId = library.addBlock (std::move (entry));
    // The old version, the "stale" data and the cleared match flag are set up so that each of them
    // has to change when the entry is overwritten.
    library.getBlockByEntryId (entryId)->firmwareMajor = 9;
    library.setBlockLink (58, -1, entryId);
    library.links[0]->matches = 0;

    BlockLibrarySaveDlg dialog (nullptr, &library);
    EffectEditorContent::SharedObjects shared;
    shared.saveDialog = &dialog;
    page->setSharedObjects (shared);

    page->pendingLibraryBlockId = 58;
    page->pendingLibraryMode = BlockLibrarySaveDlg::saveAs;
    device->addFetchedBlock (58, false);
    page->saveToLibraryEntry();

    EXPECT_EQ (dialog.listener, page.get()) << "Save As opens the dialog";
    EXPECT_EQ (dialog.mode, (uint32_t) BlockLibrarySaveDlg::saveAs);
    EXPECT_EQ (dialog.uuid, library.getBlockByEntryId (entryId)->uuid);
    EXPECT_EQ (page->pendingLibraryBlockId, 58) << "the dialog's verdict finishes it";

    // Save As has set the listener; clearing it makes any second opening of the dialog visible
    // below. The pending block is still 58 from the first call, so only the mode is set again.
    dialog.listener = nullptr;
    page->pendingLibraryMode = BlockLibrarySaveDlg::save;
    page->saveToLibraryEntry();

    EXPECT_EQ (dialog.listener, nullptr) << "Save of a linked block asks nothing";
    const auto* saved = library.getBlockByEntryId (entryId);
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->dataBlobs.size(), 1);
    EXPECT_EQ (saved->dataBlobs[0], juce::MemoryBlock ("fresh", 5));
    EXPECT_EQ (saved->firmwareMajor, 12) << "stamped with the unit the data came from";
    EXPECT_EQ (library.links[0]->matches, 1);
    EXPECT_EQ (page->pendingLibraryMode, 0u);
    EXPECT_EQ (page->pendingLibraryRecord, nullptr);
    // The page lives in the fixture and outlasts the dialog, so it must let go of the pointer
    // before the dialog is destroyed.
    page->setSharedObjects ({});
}

TEST_F (BlockEditorLibrary, anUnlinkedBlockIsSavedUnderTheNameTheDialogGivesAndATakenNameIsAskedAbout)
{
    BlockLibrarySaveDlg dialog (nullptr, &library);
    // Accepting the dialog takes the entry's name from this box and the channel choice from the
    // toggle, so both must exist before saveDialogAccepted runs.
    dialog.editBox = std::make_unique<juce::TextEditor>();
    dialog.checkCurrentChannel = std::make_unique<juce::ToggleButton>();
    EffectEditorContent::SharedObjects shared;
    shared.saveDialog = &dialog;
    page->setSharedObjects (shared);
    page->currentChannel = 1;

    page->pendingLibraryBlockId = 58;
    page->pendingLibraryMode = BlockLibrarySaveDlg::save;
    device->addFetchedBlock (58, false);
    // No link exists for block 58 yet, so even a plain Save has no entry to overwrite and has to
    // open the dialog.
    page->saveToLibraryEntry();
    ASSERT_EQ (dialog.listener, page.get());

    dialog.editBox->setText ("Big Lead");
    dialog.checkCurrentChannel->setToggleState (false, juce::dontSendNotification);
    page->saveDialogAccepted();

    ASSERT_EQ (library.entries.size(), 1);
    EXPECT_EQ (library.entries[0]->name, "Big Lead");
    EXPECT_EQ (dialog.listener, nullptr);
    ASSERT_EQ (library.links.size(), 1);
    EXPECT_EQ (library.links[0]->channel, -1) << "the whole block";

    // "Save As..." under the same name, for channel B only: the user is asked, then the entry takes the new data.
    page->pendingLibraryBlockId = 58;
    page->pendingLibraryMode = BlockLibrarySaveDlg::saveAs;
    page->saveToLibraryEntry();
    dialog.checkCurrentChannel->setToggleState (true, juce::dontSendNotification);

    // The same dialog is accepted twice. The refused question must leave the pending record in
    // place, because the second accept works from it without another saveToLibraryEntry.
    dialogs.okCancelAnswer = false;
    page->saveDialogAccepted();
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_NE (page->pendingLibraryRecord, nullptr) << "Cancel keeps the dialog and the record";

    dialogs.okCancelAnswer = true;
    page->saveDialogAccepted();
    // The count stays at one, as the entry is overwritten and not joined by a second of the same
    // name. The current channel is 1, so the entry and its link now name channel 1 instead of the
    // whole block.
    ASSERT_EQ (library.entries.size(), 1);
    EXPECT_TRUE (library.entries[0]->channelData.isEmpty());
    EXPECT_EQ (library.entries[0]->savedChannel, 1u);
    ASSERT_EQ (library.links.size(), 1);
    EXPECT_EQ (library.links[0]->channel, 1);
    page->setSharedObjects ({});
}

TEST_F (BlockEditorLibrary, saveAllBlocksAddsOneEntryPerBlockNamedAfterThePreset)
{
    // The entries are expected in the order the blocks are added here, with consecutive ids.
    device->addFetchedBlock (58, false);
    device->addFetchedBlock (62, true);

    page->saveAllBlocks();

    ASSERT_EQ (library.entries.size(), 2);
    EXPECT_EQ (library.entries[0]->name, "Big Lead-Amp 1");
    EXPECT_EQ (library.entries[1]->name, "Big Lead-Cab 1");
    EXPECT_EQ (library.entries[1]->entryId, library.entries[0]->entryId + 1);
    EXPECT_EQ (library.entries[0]->folder, "Big Lead");
    EXPECT_EQ (library.entries[0]->timestampName, 0);
    EXPECT_EQ (library.links.size(), 2);
}

TEST_F (BlockEditorLibrary, aRenameToANameAnotherEntryOfItsTypeHasIsWarnedAndTheDialogStays)
{
    // The entry is moved into the library, so its uuid is read back through the id that addBlock
    // returns.
    const auto add = [this] (const juce::String& name, uint32_t effectType)
    {
        auto entry = std::make_unique<BlockRecord>();
        entry->name = name;
        entry->effectType = effectType;
        entry->addDataBlob (juce::MemoryBlock ("data", 4), false);
        const auto entryId = library.addBlock (std::move (entry));
        return library.getBlockByEntryId (entryId)->uuid;
    };

    // "Hall" and "Room" share type 12 and "Plate" has type 10, so for the renamed entry only
    // "Hall" is a clash.
    add ("Hall", 12);
    const auto room = add ("Room", 12);
    add ("Plate", 10);

    BlockLibrarySaveDlg dialog (nullptr, &library);
    dialog.editBox = std::make_unique<juce::TextEditor>();
    EffectEditorContent::SharedObjects shared;
    shared.saveDialog = &dialog;
    page->setSharedObjects (shared);

    // Renaming asks for no block: nothing is pending while the dialog shows, as when the drop-down starts it.
    const auto renameTo = [&] (const juce::String& name)
    {
        dialogs.asyncMessageBoxes.clear();
        // An accepted rename closes the dialog, so each attempt shows it afresh. The assertion
        // below leaves only the lambda if it fails.
        dialog.showForEntry (page.get(), BlockLibrarySaveDlg::rename, room, "Room");
        ASSERT_EQ (page->pendingLibraryBlockId, 0);
        dialog.editBox->setText (name);
        page->saveDialogAccepted();
    };

    // Another entry of the same type has the name: warned, the dialog stays, nothing renamed.
    renameTo ("Hall");
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.asyncMessageBoxes[0].text.contains ("already in use")) << dialogs.asyncMessageBoxes[0].text;
    EXPECT_EQ (dialog.listener, page.get());
    EXPECT_EQ (library.getBlockByUuid (room)->name, "Room");

    // Its own name, or one that only an entry of another type has, is taken.
    for (const juce::String name : { "Room", "Plate" })
    {
        renameTo (name);
        EXPECT_TRUE (dialogs.asyncMessageBoxes.empty()) << name;
        EXPECT_EQ (dialog.listener, nullptr) << name;
        // The entry is found by its uuid, which does not change with the name; after the second
        // round it is called "Plate".
        EXPECT_EQ (library.getBlockByUuid (room)->name, name);
    }

    page->setSharedObjects ({});
}
