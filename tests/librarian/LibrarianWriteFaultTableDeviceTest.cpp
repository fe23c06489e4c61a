/*
 * Drives librarian jobs against a simulated unit and compares what each job reports with what its
 * target slots then hold. A path describes one write: prepare sets the unit's state, getTargets
 * names the slots to compare, and run starts the worker, waits for its end and turns the item
 * outcomes into one Told. The parameterised test builds the path for its enum value and hands it
 * to runTable together with the rig. The last test arms a single late answer itself, so there the
 * order is start, snapshot of the slots, arming, run, comparison.
 */
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "files/CabIRProcessor.h"
#include "librarian/OstraVarnManageThread.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetDumps.h"

#include "device/WritePathFaults.h"
#include "layout/ShippedLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

// Every write the librarian makes into the unit's slots (its SAVE of presets and of cabinets, the
// amp channel update and the amp reset) on its own thread through the real engine, against the
// table of faults: at every message the unit receives.

using namespace WritePathFaults;

namespace
{
    constexpr int amp1 = 58;
    constexpr int amp2 = 59;
    constexpr int typeParameter = 10;

    /** A librarian job of one code over items, its thread set up with the table's time-outs. */
    class LibrarianPath : public Path
    {
    public:
        // Builds a fresh model and worker on each call, while settings, effects and layouts are
        // members of the path and persist between runs. The checks are EXPECTs because a method
        // that returns a value cannot use the fatal ASSERT macros, so a run that times out still
        // goes on to report its items.
        Told run (Rig& rig) override
        {
            CorvaDeviceManager::Services services;
            services.engine = rig.engine.get();
            services.effectManager = &effects;
            // Declared before the worker, which is handed a pointer to it, so that the worker is
            // destroyed first.
            QuickDeviceModel model (services);
            model.setCabinetNumbering (rig.state().getSystemInformation());

            VarnManageThread::Services threadServices;
            threadServices.midi = rig.engine.get();
            threadServices.settings = &settings;
            threadServices.deviceManager = &model;
            threadServices.effectManager = &effects;
            threadServices.layoutManager = &layouts;
            auto thread = makeThread (model.getDeviceInformation(), threadServices);
            thread->setJobCode (getJobCode());
            thread->setRequestTimeout (requestTimeoutMs);
            thread->setTransferTimeout (dumpTimeoutMs);
            addItems (*thread);

            EXPECT_TRUE (thread->startThread());
            // Waits by running the message loop instead of blocking, so work posted to the message
            // thread is carried out while the worker runs.
            EXPECT_TRUE (runMessageLoopUntil ([&thread]
                                              { return ! thread->isThreadRunning(); },
                                              runTimeoutMs));
            // Also ends a worker that outlived the wait above. It has to come before the items are
            // read, since the worker changes them while it runs.
            EXPECT_TRUE (thread->stopAndWait());

            // What the window shows of each slot is the item's outcome.
            Told told;
            // Starts true and is narrowed by each item, so one unfinished item out of two makes
            // the whole run not done.
            told.done = true;

            for (int i = 0; i < thread->getNumJobItems(); ++i)
            {
                const auto* item = thread->getJobItem (i);
                told.done = told.done && item->done;
                // Any outcome other than written or unknown is heard as a claim that the slot kept
                // its contents. The entries follow the order of the job items, which is also the
                // order in which the paths here list their targets.
                told.heard.push_back (item->outcome.kind == SlotOutcome::written   ? Heard::written
                                      : item->outcome.kind == SlotOutcome::unknown ? Heard::unknown
                                                                                   : Heard::asItWas);
                told.words << item->outcome.describe (juce::String (item->number)) << "\n";
            }

            return told;
        }

    protected:
        virtual int getJobCode() const = 0;
        virtual void addItems (VarnManageThread& thread) = 0;

        // The worker class is open to the path: the saves and the amp update run the base class,
        // the amp reset replaces it.
        virtual std::unique_ptr<VarnManageThread> makeThread (const DeviceInformation& information, const VarnManageThread::Services& services)
        {
            return std::make_unique<VarnManageThread> (information, services);
        }

        // Has to stay above settings, which is initialised from this file; members are constructed
        // in the order they are declared.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings{ settingsFile.getFile() };
        OstraEffectManager effects;
        RegisteredLayoutManager layouts;
    };

    //==============================================================================
    /** SAVE of two presets into slots 490 and 491, the first under a new name. */
    class PresetSavePath : public LibrarianPath
    {
    public:
        PresetSavePath()
        {
            const SimulatedUnitState source (getSeed());

            for (int n = 0; n < 2; ++n)
            {
                juce::MemoryBlock dump;

                // The messages of one image are joined end to end, giving one block per preset.
                // They are addressed to bank 0, slot 0 or 1, while addItems asks for 490 and 491,
                // so the destination comes from the job item and not from the data.
                for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (source, source.getPreset (n)), 0, n))
                    dump.append (message.getRawData(), (size_t) message.getRawDataSize());

                dumps.push_back (dump);
            }
        }

        // Preset 40 is not a target, so the unit's loaded preset and the slots being written start
        // out apart.
        void prepare (SimulatedUnitState& state) override { state.setCurrentPreset (40); }

        // The leading flag tells a cabinet slot from a preset slot: false here, true in the
        // cabinet path.
        std::vector<Target> getTargets() const override { return { { false, 490, "490" }, { false, 491, "491" } }; }

    protected:
        int getJobCode() const override { return VarnManageThread::jobWritePresets; }

        void addItems (VarnManageThread& thread) override
        {
            // The two items differ on purpose in form: 490 gets preset 0's data with a new name,
            // 491 gets preset 1's data with no name given.
            thread.addJobItem (0, 490, dumps[0], 1, "Renamed 490");
            thread.addJobItem (1, 491, dumps[1], 0, {});
        }

        std::vector<juce::MemoryBlock> dumps;
    };

    //==============================================================================
    /** SAVE of a cabinet into user slot 30. */
    class CabinetSavePath : public LibrarianPath
    {
    public:
        // Makes a synthetic impulse response and converts it once; the resulting image is what
        // every run of this path sends.
        CabinetSavePath()
        {
            IrEntry entry;
            CabIRProcessor::resetEntry (entry);
            entry.kind = IrEntry::kindWav;
            entry.ok = true;
            entry.name = "Saved Cab";
            entry.channels = 1;
            entry.fileLength = 2000;
            // All silence at first. The loop below fills samples 5 to 1999, up to the end that
            // fileLength declares, and the rest of the buffer stays zero.
            entry.left.assign (65536, 0.0);

            // A decaying wave of five steps, as (i % 5) - 2.0 runs through -2, -1, 0, 1, 2. At i =
            // 5 the sample is exp (-0.025) * -2 * 0.3, about -0.585, so the amplitude stays below
            // 0.6, and near i = 1999 the decay factor is under 0.0001.
            for (int i = 5; i < entry.fileLength; ++i)
                entry.left[(size_t) i] = std::exp (-i / 200.0) * ((i % 5) - 2.0) * 0.3;

            CabIRProcessor processor;
            EXPECT_TRUE (processor.convertIr (&entry, CabIRProcessor::modeMinPhase, CabIRProcessor::formatZenRes, image));
        }

        void prepare (SimulatedUnitState& state) override { state.setCurrentPreset (40); }

        // The slot counts from 0 and its displayed place from 1: slot 30 is U:0031.
        std::vector<Target> getTargets() const override { return { { true, slot, "U:0031" } }; }

    protected:
        int getJobCode() const override { return VarnManageThread::jobWriteCabs; }
        // Job items number cabinets across banks of 1024, so the bank is folded into the number
        // here, whereas getTargets gives the slot within its bank.
        void addItems (VarnManageThread& thread) override { thread.addJobItem (0, CabinetBanks::user * 1024 + slot, image, 0, {}); }

        static constexpr int slot = 30;
        juce::MemoryBlock image;
    };

    //==============================================================================
    /** The amp channel update of preset 5, whose AMP 1 holds values away from its defaults; the unit on preset 40. */
    class AmpUpdatePath : public LibrarianPath
    {
    public:
        // The layouts have to be loaded before prepare runs, since shortestPageType and
        // isOnFirstPage both look up pages in them.
        AmpUpdatePath() { ShippedLayouts::load (layouts); }

        void prepare (SimulatedUnitState& state) override
        {
            // The parameters are set on the loaded preset, so the order matters: load preset 5,
            // change it, store it back into its slot, and only then move to 40. Without the store
            // the changes would not be in the slot the job works on.
            state.setCurrentPreset (targetPreset);

            // Every channel of both amps of the amp type whose first page is shortest: the fewest requests per channel.
            const auto type = (float) shortestPageType();

            for (const auto amp : { amp1, amp2 })
                for (int c = 0; c < SimulatedUnitState::numChannels; ++c)
                    state.setParameter (amp, c, typeParameter, type);

            // A parameter off the amp's first page, away from its default: the update resets it.
            for (int p = typeParameter + 1; p < 400; ++p)
            {
                const auto definition = SimulatedDefinitions::findDefinition (amp1, (uint32_t) p);

                // The search goes up from the parameter after the type and takes the first one
                // that is defined, spans at least 1, is not on the first page and, by the test
                // further down, differs from its default.
                if (! definition.has_value() || definition->maxValue - definition->minValue < 1.0f || isOnFirstPage (type, p))
                    continue;

                // The value lies 30 % up the range. For a range of 0 to 10 that is 3 before
                // quantising: with a default of 5 the parameter is taken, with a default of 3 it
                // is passed over. Both sides are quantised, so rounding alone cannot make them
                // look different.
                const auto value = SimulatedParameters::quantise (amp1, (uint32_t) p, definition->minValue + 0.3f * (definition->maxValue - definition->minValue));

                if (std::abs (value - SimulatedParameters::quantise (amp1, (uint32_t) p, definition->defaultValue)) < 0.01f)
                    continue;

                for (int c = 0; c < SimulatedUnitState::numChannels; ++c)
                {
                    state.setParameter (amp1, c, typeParameter, type);
                    state.setParameter (amp1, c, p, value);
                }

                // Only the first parameter found is changed, on each channel of AMP 1; AMP 2 has
                // had nothing but its type set.
                break;
            }

            state.savePreset (targetPreset);
            state.setCurrentPreset (40);
        }

        std::vector<Target> getTargets() const override { return { { false, targetPreset, juce::String (targetPreset) } }; }

        // The job goes over two amps and their channels, so the same kinds of request come up
        // repeatedly within one run.
        bool repeatsRequests() const override { return true; }

        /** A channel the update could not make leaves the others updated in what it stores: the preset, changed in its amps alone. */
        bool isPartOfTheWrite (const SlotContents& now, const SlotContents& before) const override
        {
            // Takes the preset by value, so the erasing works on a copy and both snapshots stay
            // intact.
            const auto withoutAmps = [] (SimulatedUnitState::Preset preset)
            {
                for (auto it = preset.values.begin(); it != preset.values.end();)
                {
                    // The block number occupies the key from bit 40 upwards: (58 << 40) plus any
                    // lower bits shifts down to 58, which is AMP 1.
                    const auto block = (int) (it->first >> 40);
                    // erase returns the iterator after the removed entry. Advancing the erased
                    // iterator itself would be undefined behaviour.
                    it = block == amp1 || block == amp2 ? preset.values.erase (it) : std::next (it);
                }

                preset.blocks.erase (amp1);
                preset.blocks.erase (amp2);
                return preset;
            };

            // What is left must be equal, so a difference outside the amps is not accepted as a
            // partly finished write.
            return withoutAmps (now.preset) == withoutAmps (before.preset);
        }

    protected:
        int getJobCode() const override { return VarnManageThread::jobUpdateAmpChannels; }
        void addItems (VarnManageThread& thread) override { thread.addJobItem (0, targetPreset); }

        // Picks the type with the fewest controls on its page. Types without a page count 0 and
        // are skipped, and the strict comparison keeps the lowest number on a tie: counts of 0,
        // 14, 9, 9 give type 2. With no definition, or no type that has a page, the answer is 0.
        int shortestPageType()
        {
            const auto definition = SimulatedDefinitions::findDefinition (amp1, typeParameter);
            int best = 0;
            size_t fewest = std::numeric_limits<size_t>::max();

            for (int type = 0; definition.has_value() && type <= (int) definition->maxValue; ++type)
            {
                const auto count = VarnManageThread::findAmpPageControls (layouts, amp1, type, 12, 0).size();

                if (count > 0 && count < fewest)
                {
                    fewest = count;
                    best = type;
                }
            }

            return best;
        }

        bool isOnFirstPage (float type, int paramId)
        {
            // Uses the same page arguments as shortestPageType, so both speak of the same page. A
            // control without a parameter is skipped before its parameterId is compared.
            for (const auto* control : VarnManageThread::findAmpPageControls (layouts, amp1, (int) type, 12, 0))
                if (control->hasParameter && control->parameterId == paramId)
                    return true;

            return false;
        }

        static constexpr int targetPreset = 5;
    };

    //==============================================================================
    /**
        The model's amp reset of presets 3 and 4, both amps in their grids, the unit on preset 40. The
        simulated unit's reset keeps every value.
    */
    class AmpResetPath : public LibrarianPath
    {
    public:
        void prepare (SimulatedUnitState& state) override
        {
            for (const auto n : presets)
            {
                // A copy, so the changed grid reaches the unit only through setPreset below.
                auto preset = state.getPreset (n);
                // Cells 18 and 19 of the flat grid. Both amps are placed so that the job finds
                // them in each preset.
                preset.grid[(size_t) (3 * 6 + 0)] = { (uint16_t) amp1, 0 };
                preset.grid[(size_t) (3 * 6 + 1)] = { (uint16_t) amp2, 0 };
                state.setPreset (n, preset);
            }

            state.setCurrentPreset (40);
        }

        std::vector<Target> getTargets() const override
        {
            std::vector<Target> targets;

            for (const auto n : presets)
                targets.push_back ({ false, n, juce::String (n) });

            return targets;
        }

        // A completed reset stores values equal to the old ones, so a slot's contents cannot show
        // whether it was written.
        bool changesTargets() const override { return false; }
        bool repeatsRequests() const override { return true; }

    protected:
        int getJobCode() const override { return VarnManageThread::jobModel; }

        void addItems (VarnManageThread& thread) override
        {
            for (size_t i = 0; i < presets.size(); ++i)
                thread.addJobItem ((int) i, presets[i]);
        }

        // The one list behind prepare, getTargets and addItems, which keeps the prepared, compared
        // and processed presets the same and in the same order.
        const std::vector<int> presets{ 3, 4 };

        // jobModel is the model's own job, so it needs the Ostra worker instead of the base class.
        std::unique_ptr<VarnManageThread> makeThread (const DeviceInformation& information, const VarnManageThread::Services& services) override
        {
            return std::make_unique<OstraVarnManageThread> (information, services);
        }
    };

    //==============================================================================
    enum class LibrarianWrite
    {
        // The order has to match the names array in PrintTo, which is indexed by the enum's value.
        presetSave,
        cabinetSave,
        ampUpdate,
        ampReset
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the enum's namespace.
    void PrintTo (LibrarianWrite write, std::ostream* os)
    {
        const char* const names[] = { "presetSave", "cabinetSave", "ampUpdate", "ampReset" };
        *os << names[(int) write];
    }

    std::unique_ptr<Path> makePath (LibrarianWrite write)
    {
        switch (write)
        {
            case LibrarianWrite::presetSave:
                return std::make_unique<PresetSavePath>();
            case LibrarianWrite::cabinetSave:
                return std::make_unique<CabinetSavePath>();
            case LibrarianWrite::ampUpdate:
                return std::make_unique<AmpUpdatePath>();
            case LibrarianWrite::ampReset:
                return std::make_unique<AmpResetPath>();
        }

        // Reached only by a value outside the enumerators; the test's ASSERT_NE catches the null
        // pointer.
        return {};
    }

    class LibrarianWriteFaults : public testing::TestWithParam<LibrarianWrite>
    {
    protected:
        // Declared before the rig, so it is in force while the rig is built and until the rig is
        // gone.
        ScopedOstraWireModel wireModel;
        Rig rig;
    };

    // Test name suffixes must be unique within a suite and hold only letters, digits and
    // underscores, which the names from PrintTo do.
    auto nameOfWrite = [] (const testing::TestParamInfo<LibrarianWrite>& info)
    {
        std::ostringstream name;
        PrintTo (info.param, &name);
        return name.str();
    };
} // namespace

TEST_P (LibrarianWriteFaults, everyTargetSlotEndsWrittenOrAsItWasAndEachItemSaysWhich)
{
    const auto path = makePath (GetParam());
    ASSERT_NE (path, nullptr);
    runTable (rig, *path);
}

INSTANTIATE_TEST_SUITE_P (Saves, LibrarianWriteFaults, testing::Values (LibrarianWrite::presetSave, LibrarianWrite::cabinetSave), nameOfWrite);
INSTANTIATE_TEST_SUITE_P (AmpUpdate, LibrarianWriteFaults, testing::Values (LibrarianWrite::ampUpdate), nameOfWrite);
INSTANTIATE_TEST_SUITE_P (AmpReset, LibrarianWriteFaults, testing::Values (LibrarianWrite::ampReset), nameOfWrite);

//==============================================================================
namespace
{
    /** The amp reset of presets 3 and 4 on its own, with one answer of the unit's made late by hand. */
    class AmpResetLateAnswers : public testing::Test
    {
    protected:
        ScopedOstraWireModel wireModel;
        Rig rig;
    };
} // namespace

TEST_F (AmpResetLateAnswers, anImageOfTheEditBufferAnsweredLateNeverStandsForTheNextReadOfIt)
{
    // Presets 3 and 4, named apart. The unit answers the job's first read of its edit buffer only
    // when it is asked for the edit buffer again, and that image arrives before the second asking's
    // own: whatever the job reads the edit buffer for next meets the first one's image first.
    AmpResetPath path;
    const auto targets = path.getTargets();
    ASSERT_TRUE (rig.start (path.getSeed(), [&path] (SimulatedUnitState& state)
                            {
                                path.prepare (state);
                                state.setPresetName (3, "Heavy Crunch");
                                state.setPresetName (4, "Warm Solo"); }));
    // Taken after start, so it includes the new names, and before the run, so it is what the slots
    // must still hold at the end.
    std::vector<SlotContents> before;

    for (const auto& target : targets)
        before.push_back (contentsOf (rig.state(), target));

    // If both slots held the same contents, an image stored in the wrong one would go unnoticed
    // below.
    ASSERT_TRUE (before[0] != before[1]);

    constexpr int editBufferBank = 127;
    SimulatedUnitPorts::FaultTarget editBufferRead;
    editBufferRead.function = SysExCodec::functionPresetDumpRequest;
    editBufferRead.data = { (uint8_t) editBufferBank };
    // The number of messages in a whole image, worked out from a dump made here. Holding back
    // fewer would let part of the first answer through on time.
    const auto messagesPerImage = SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (rig.state(), rig.state().getPreset (3)), editBufferBank, 0).size();
    rig.unit->setFaultTarget (editBufferRead);
    rig.unit->answerNextLate ((int) messagesPerImage, 600000);
    // A copy that passes over one matching request, so the held replies are released by the second
    // read. The original keeps matching from the first and also serves to count the reads
    // afterwards.
    auto askedAgain = editBufferRead;
    askedAgain.skip = 1;
    rig.unit->sendWaitingRepliesOnRequest (askedAgain);

    const auto told = path.run (rig);

    const auto received = rig.unit->getReceivedMessages();
    const auto reads = std::count_if (received.begin(), received.end(), [&editBufferRead] (const juce::MidiMessage& message)
                                      { return editBufferRead.matches (message); });
    ASSERT_GE (reads, 2) << "the edit buffer was read once only: its late image never arrived";

    // The simulated unit's reset keeps every value: each slot holds what it held, or the other preset's image.
    for (size_t t = 0; t < targets.size(); ++t)
    {
        SCOPED_TRACE (targets[t].place.toStdString());
        const auto now = contentsOf (rig.state(), targets[t]);
        EXPECT_TRUE (now == before[t]) << "the slot holds \"" << now.preset.name << "\", not \"" << before[t].preset.name << "\":\n"
                                       << told.words;
    }
}
