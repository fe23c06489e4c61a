/*
 * Runs the librarian's worker thread against a simulated unit, then compares the unit's stored
 * presets and the thread's exported records with what the job should leave. The fixture sets the
 * codec's process-wide model byte, builds the device manager on the engine and loads the layouts;
 * runJob starts a job and pumps the message loop until the thread ends. The amp tests first store
 * chosen parameters away from their defaults in preset 5, so that a kept value and a reset one can
 * be told apart. Faults and preset changes are armed on the unit before the job starts, because
 * the job runs to its end inside runJob.
 */
#include "device/BlockRecord.h"
#include "layout/EffectLayout.h"
#include "librarian/VarnManageThread.h"
#include "pages/library/BlockLibraryManager.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "layout/ShippedLayouts.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // An upper bound only: the wait ends as soon as the thread stops, so a large value costs time
    // just in a failing run.
    constexpr int jobTimeoutMs = 120000;
    constexpr int amp1 = 58;
    constexpr int typeParameter = 10;
} // namespace

/**
    The librarian's amp channel update (job 5) and block export (job 7) against the simulated unit
    on the real engine, with the editor's own amp layouts.
*/
class VarnManageBlockJobsDevice : public SimulatedUnitFixture
{
protected:
    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        // A fatal assertion in the base set-up leaves only that function, so without this check
        // the lines below would go on with an engine that may not exist.
        if (HasFatalFailure())
            return;

        savedModel = SysExCodec::currentModel.load();
        SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        services.effectManager = &effects;
        manager = std::make_unique<OstraWithIdentity> (services);
        ShippedLayouts::load (layouts);
    }

    void TearDown() override
    {
        // The thread is null in a test that ran no job. A running one has to stop here, while the
        // engine and manager it points to still exist.
        if (thread != nullptr)
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        // Released in the reverse order of use: the thread holds raw pointers to the manager and
        // engine, and the manager holds one to the engine that the base class tears down.
        thread.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
        SysExCodec::currentModel = savedModel;
    }

    // The returned reference is to the fixture's own thread and dies with the next runJob or
    // TearDown. A test that runs several jobs must stop the earlier thread first, as the update
    // lambda further down does.
    VarnManageThread& runJob (int code, std::initializer_list<int> presets)
    {
        VarnManageThread::Services services;
        services.midi = engine.get();
        services.deviceManager = manager.get();
        services.effectManager = &effects;
        services.layoutManager = &layouts;
        thread = std::make_unique<VarnManageThread> (manager->getDeviceInformation(), services);
        thread->setJobCode (code);

        for (const auto n : presets)
            thread->addJobItem (n, n);

        EXPECT_TRUE (thread->startThread());
        // Waits by running the message loop, not by blocking on the thread, so messages posted to
        // this thread during the job are still delivered.
        EXPECT_TRUE (runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, jobTimeoutMs));
        return *thread;
    }

    // Asks the thread class's own lookup, with the firmware version the manager reports, so the
    // test and the job agree on which controls make up the page.
    std::vector<const MoxEditorControl*> pageControls (int type)
    {
        const auto info = manager->getDeviceInformation();
        return VarnManageThread::findAmpPageControls (layouts, amp1, type, (int32_t) info.firmwareVersion.major,
                                                      (int32_t) info.firmwareVersion.minor);
    }

    /** A value of the parameter a third of the way through its range, as the unit stores it. */
    static float someValueOf (int paramId)
    {
        // The parameter must exist for the amp, as the definition is used unchecked. A range of 0
        // to 10 gives 3 before quantising; the quantised result can be compared directly with what
        // a slot holds.
        const auto definition = SimulatedDefinitions::findDefinition (amp1, (uint32_t) paramId);
        const auto value = definition->minValue + 0.3f * (definition->maxValue - definition->minValue);
        return SimulatedParameters::quantise (amp1, (uint32_t) paramId, value);
    }

    static float defaultOf (int paramId)
    {
        return SimulatedParameters::quantise (amp1, (uint32_t) paramId, SimulatedDefinitions::findDefinition (amp1, (uint32_t) paramId)->defaultValue);
    }

    /**
        Preset 5 with AMP 1 on channel B, every channel of the same amp type, the page parameter
        and the other parameter set away from their defaults; finds both parameters.
    */
    void prepareAmpPreset()
    {
        // Preset 5 is made current first because the edits below go to the current contents and
        // reach the slot only through savePreset.
        state().setCurrentPreset (5);
        const auto type = state().getParameter (amp1, 0, typeParameter);
        std::set<int> onPage;

        for (const auto* control : pageControls ((int) type))
        {
            if (! control->hasParameter || control->parameterId == EditorControl::noParameter || control->hasEffect)
                continue;

            // Recorded before the fitness checks below, so the search for the other parameter also
            // avoids page parameters that were unfit to be the page parameter.
            onPage.insert (control->parameterId);

            const auto definition = SimulatedDefinitions::findDefinition (amp1, control->parameterId);

            // Takes the first parameter whose test value is clearly apart from its default. With a
            // range of 10, a default of 5 and a test value of 3, the gap of 2 passes the limit of
            // 0.5. The update test later accepts a deviation of 1% of the range, here 0.1, so a
            // value that fell back to its default could not pass as kept.
            if (pageParameter < 0 && control->parameterId != typeParameter && definition.has_value()
                && definition->maxValue - definition->minValue >= 1.0f
                && std::abs (someValueOf (control->parameterId) - defaultOf (control->parameterId)) > 0.05f * (definition->maxValue - definition->minValue))
                pageParameter = control->parameterId;
        }

        // The first parameter above the type that is not on the page. A gap of 0.001 is enough
        // here because its stored value is later compared at float precision.
        for (int p = typeParameter + 1; p < 400 && otherParameter < 0; ++p)
            if (onPage.count (p) == 0 && SimulatedDefinitions::findDefinition (amp1, (uint32_t) p).has_value()
                && std::abs (someValueOf (p) - defaultOf (p)) > 0.001f)
                otherParameter = p;

        // Still -1 means that no parameter fitted. These assertions leave only this helper, so
        // each caller checks HasFatalFailure before it runs a job.
        ASSERT_GE (pageParameter, 0);
        ASSERT_GE (otherParameter, 0);

        // The channels share one type so that a single page lookup holds for all four of them.
        for (int c = 0; c < 4; ++c)
        {
            state().setParameter (amp1, c, typeParameter, type);
            state().setParameter (amp1, c, pageParameter, someValueOf (pageParameter));
            state().setParameter (amp1, c, otherParameter, someValueOf (otherParameter));
        }

        // Channel index 1 is B, not the first channel, so a job that ended on channel A would be
        // noticed. Afterwards preset 0 is made current, which means the job has to reach preset 5
        // by itself.
        state().setBlockState (amp1, { false, 1 });
        state().savePreset (5);
        state().setCurrentPreset (0);
    }

    // Reads the stored slot, not the current contents, so an edit that was never saved does not
    // count as a result.
    float storedValue (int preset, int channel, int paramId) const
    {
        return SimulatedUnitState::getPresetValue (unit->getState().getPreset (preset), amp1, channel, paramId);
    }

    SimulatedUnitState& state() { return unit->getState(); }

    uint8_t savedModel = 0;
    OstraEffectManager effects;
    RegisteredLayoutManager layouts;
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<VarnManageThread> thread;
    // Both stay -1 until prepareAmpPreset finds a fit, and its searches use that value to stop at
    // the first one.
    int pageParameter = -1;
    int otherParameter = -1;
};

TEST_F (VarnManageBlockJobsDevice, theAmpUpdateResetsEveryChannelKeepsTheFirstPagesValuesAndStoresThePreset)
{
    prepareAmpPreset();
    ASSERT_FALSE (HasFatalFailure());

    const auto& job = runJob (VarnManageThread::jobUpdateAmpChannels, { 5 });
    ASSERT_EQ (job.getNumJobItems(), 1);
    EXPECT_TRUE (job.getJobItem (0)->done);

    double fraction = 0;
    juce::String text;
    job.getProgress (fraction, text);
    EXPECT_EQ (text, "Preset 5: Updating AMP2 channel D"); // AMP 2 has four channels, named A to D
    EXPECT_DOUBLE_EQ (fraction, 0.5);

    const auto range = [] (int p)
    {
        const auto d = SimulatedDefinitions::findDefinition (amp1, (uint32_t) p);
        return d->maxValue - d->minValue;
    };

    // Both parameters started away from their defaults: the one on the page must still be there
    // within 1% of its range, and the other must have gone to its default.
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR (storedValue (5, c, pageParameter), someValueOf (pageParameter), range (pageParameter) * 0.01f) << c;
        EXPECT_FLOAT_EQ (storedValue (5, c, otherParameter), defaultOf (otherParameter)) << c;
    }

    // The amp is back on the channel it started on.
    state().setCurrentPreset (5);
    EXPECT_EQ (state().getBlockState (amp1).channel, 1);
}

TEST_F (VarnManageBlockJobsDevice, aChannelWhoseValuesCannotBeReadIsLeftAsItWasAndThePresetIsNotDone)
{
    prepareAmpPreset();
    ASSERT_FALSE (HasFatalFailure());

    // Every read of the page parameter is refused: no channel may be reset, so nothing turns to 0 or default.
    SimulatedUnitPorts::FaultTarget target;
    target.a = amp1;
    target.b = pageParameter;
    unit->setFaultTarget (target);
    // The count is high so that repeated reads are refused as well as the first.
    unit->refuseNextReplies (1000);

    const auto& job = runJob (VarnManageThread::jobUpdateAmpChannels, { 5 });
    EXPECT_FALSE (job.getJobItem (0)->done);

    // The other parameter is the telling one: had a channel been reset, it would now be at its
    // default.
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ (storedValue (5, c, pageParameter), someValueOf (pageParameter)) << c;
        EXPECT_FLOAT_EQ (storedValue (5, c, otherParameter), someValueOf (otherParameter)) << c;
    }
}

// An undisturbed run first gives the expected slot and the list of requests. The job is then
// repeated once per request, with the unit changing preset at that request, and the slot must
// equal one of two complete presets, never a mixture.
TEST_F (VarnManageBlockJobsDevice, aPresetChangeAtAnyRequestOfTheAmpUpdateLeavesTheSlotUpdatedOrAsItWasAndDoneMeansUpdated)
{
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    prepareAmpPreset();
    ASSERT_FALSE (HasFatalFailure());

    // Taken after preset 5 was prepared; it serves both to restore the unit before each run and to
    // detect a write to a wrong slot.
    std::vector<SimulatedUnitState::Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    // Puts the unit back to the same start before each run, so a request recorded in the first run
    // comes up again in the later ones. A null step means no disturbance.
    const auto update = [&] (const RequestStep* step) -> const VarnManageThread&
    {
        if (thread != nullptr)
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            state().setPreset (n, before[(size_t) n]);

        // Comes after the slots are restored, so the current contents also start from the restored
        // preset 0.
        state().setCurrentPreset (0);
        unit->clearLog();

        if (step != nullptr)
            unit->changePresetOnRequest (step->target, panelPreset);

        return runJob (VarnManageThread::jobUpdateAmpChannels, { 5 });
    };

    ASSERT_TRUE (update (nullptr).getJobItem (0)->done);
    const auto updated = state().getPreset (5);
    // If the update changed nothing, both permitted outcomes would be the same preset and the loop
    // below would prove nothing.
    ASSERT_TRUE (updated != before[5]);

    // Read from the log of the undisturbed run, before the next call of update clears it.
    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    ASSERT_GE (steps.size(), 20u);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        const bool done = update (&step).getJobItem (0)->done;
        // An armed change that was never used up would mean this round ran undisturbed.
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        const auto slot = state().getPreset (5);
        EXPECT_TRUE (slot == updated || slot == before[5]) << "the slot holds neither";

        // The check goes one way: done requires the updated slot, while a job not marked done may
        // have left either preset.
        if (done)
        {
            EXPECT_TRUE (slot == updated) << "marked done";
        }

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n != 5)
            {
                EXPECT_TRUE (state().getPreset (n) == before[(size_t) n]) << "preset " << n;
            }
    }
}

TEST_F (VarnManageBlockJobsDevice, theBlockExportReadsEveryBlockOfTheGridAndTheControllersIntoRecordsForTheLibrary)
{
    state().setCurrentPreset (6);
    SimulatedUnitState::Grid grid {};
    grid[0] = { 58, 0 };
    grid[83] = { 66, 0 };
    grid[40] = { 1030, 0 }; // a shunt holds no settings
    auto contents = state().getCurrentContents();
    contents.grid = grid;
    contents.name = "../Evil/Tone";
    state().setCurrentContents (contents);
    state().savePreset (6);
    state().setCurrentPreset (0);

    auto& job = runJob (VarnManageThread::jobExportBlocks, { 6 });
    EXPECT_TRUE (job.getJobItem (0)->done);

    auto& records = job.getExportedBlocks();
    ASSERT_EQ (records.size(), 4);
    // The slashes become hyphens, giving "..-Evil-Tone", and the leading dots are dropped, giving
    // "-Evil-Tone" behind the preset number.
    const auto base = juce::String ("0006_-Evil-Tone");
    const juce::String names[] = { base + "-Amp 1", base + "-Reverb 1", base + "-Control", base + "-Performance" };
    // Blocks 58 and 66 come from the grid. The controllers 2 and 201 were not placed there, yet
    // are expected after them.
    const uint16_t ids[] = { 58, 66, 2, 201 };

    for (int i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ (records[i]->blockId, ids[i]);
        EXPECT_EQ (records[i]->folder, job.getExportFolderName() + "/" + base);
        EXPECT_EQ (records[i]->timestampName, 0);
        EXPECT_FALSE (records[i]->dataBlobs.isEmpty()) << i;
    }

    EXPECT_TRUE (records[0]->name.startsWith (base + "-")) << records[0]->name;
    EXPECT_EQ (records[2]->name, names[2]);
    EXPECT_EQ (records[3]->name, names[3]);

    // In the library they become files below a dated folder, one folder per preset, inside the library.
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    BlockLibraryManager library;
    library.setLibraryFolder (folder.getFile());

    // removeAndReturn gives up the array's ownership, so each record passes to the library and is
    // not deleted twice. The array is empty afterwards, but the job still supplies the folder name
    // below.
    while (! records.isEmpty())
        library.addBlock (std::unique_ptr<BlockRecord> (records.removeAndReturn (0)));

    library.writeBlockFiles();
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    const auto presetFolder = folder.getFile().getChildFile (job.getExportFolderName()).getChildFile (base);
    // One file per record also shows that no two names collided and overwrote each other.
    EXPECT_EQ (presetFolder.getNumberOfChildFiles (juce::File::findFiles, "*.blk"), 4);
    EXPECT_TRUE (presetFolder.getChildFile (names[3] + ".blk").existsAsFile());
    // The folder has contents by now, and the temporary file's own clean-up does not delete a
    // filled directory.
    folder.getFile().deleteRecursively();
}

TEST_F (VarnManageBlockJobsDevice, aPresetWhoseBlockListCannotBeReadExportsNothingAndIsNotDone)
{
    SimulatedUnitPorts::FaultTarget target;
    target.requestId = ParamCodec::requestBlockList;
    unit->setFaultTarget (target);
    unit->refuseNextReplies (1000);

    auto& job = runJob (VarnManageThread::jobExportBlocks, { 3, 4 });
    EXPECT_FALSE (job.getJobItem (0)->done);
    EXPECT_FALSE (job.getJobItem (1)->done);
    // The controllers need no grid cell, so an empty list shows that they too are held back when
    // the block list fails.
    EXPECT_TRUE (job.getExportedBlocks().isEmpty());
}

TEST_F (VarnManageBlockJobsDevice, theExportFolderPartOfAPresetNameNeverLeavesItsFolder)
{
    // Separators turn into hyphens first, then dots and spaces are trimmed from the front:
    // "../../etc" becomes "..-..-etc" and then "-..-etc". The star and question mark vanish, and a
    // name of dots alone ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        { "Clean", "Clean" }, { "../../etc", "-..-etc" }, { "A/B\\C:D", "A-B-C-D" }, { "..", "" }, { " .hidden ", "hidden" }, { "Lead *1?", "Lead 1" },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (VarnManageThread::makeSafeNamePart (name), expected) << name;
}
