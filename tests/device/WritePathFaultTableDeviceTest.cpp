/*
 * Runs six ways of writing into the unit through one shared fault table. Each path object supplies
 * the same three parts: prepare puts the simulated unit into its starting state, run builds a
 * fresh device model over the rig's engine and drives one operation to its end, and getTargets
 * lists the slots that write may touch together with the words the player's messages use for them.
 * The parameterised test at the end makes the path for its parameter and hands it with the rig to
 * runTable. Results come back as a Told, which pairs the operation's end status with what was said
 * about each target.
 */
#include "core/BlockIdFunctions.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/DeviceOperationTable.h"
#include "device/ParamValueRequest.h"
#include "files/CabIRProcessor.h"
#include "files/PresetCabBundleFile.h"
#include "files/PresetCabBundleThread.h"
#include "sim/SimulatedPresetDumps.h"

#include "device/ParameterSearch.h"
#include "device/WritePathFaults.h"
#include "files/BundleImportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Every write the device model makes into the unit's slots (Save, Save a Copy, the batch edit,
// Paste Preset into a slot, Import User Cab, the bundle import), through the real engine, step
// runner and job threads, against the table of faults: at every message the unit receives.

using namespace WritePathFaults;

namespace
{
    /** The device model of a run, over the rig's engine. */
    std::unique_ptr<QuickDeviceModel> makeModel (Rig& rig, EffectManager& effects, CorvaGlobalConfiguration* settings = nullptr)
    {
        // The services hold plain pointers, so the effect manager and the settings must outlive
        // the model. The callers declare their effects before the model, which makes the model go
        // first.
        CorvaDeviceManager::Services services;
        services.engine = rig.engine.get();
        services.effectManager = &effects;
        services.configuration = settings;
        auto model = std::make_unique<QuickDeviceModel> (services);
        // The numbering is taken straight from the simulated unit's state, so the model has it
        // before its first operation.
        model->setCabinetNumbering (rig.state().getSystemInformation());
        return model;
    }

    /** Ends an operation's run: whether it ended done, and what each target was said to hold. */
    Told tell (Rig& rig, const PresetStateMachine& operation, const std::vector<Target>& targets)
    {
        // Call this only after the operation has ended, since the status and the message boxes are
        // read as they stand now.
        Told told;
        told.done = operation.status == KelStateMachine::done;
        told.words = rig.allBoxes();

        // One entry is pushed per target in the same order, so heard[i] belongs to targets[i]. All
        // targets are looked up in the same collected text.
        for (const auto& target : targets)
            told.heard.push_back (hearIn (told.words, target.place));

        return told;
    }

    //==============================================================================
    /** The player's Save of edits to preset 5, or Save a Copy of them into slot 20. */
    class SavePath : public Path
    {
    public:
        explicit SavePath (bool asCopy)
            : copy (asCopy) {}

        void prepare (SimulatedUnitState& state) override
        {
            // This is a copy, so renaming it and swapping its first two cells leaves the stored
            // preset 5 alone. The edits reach the unit only as its current contents, set after
            // preset 5 has been made current.
            auto edited = state.getPreset (editedPreset);
            edited.name = "Edited Five";
            std::swap (edited.grid[0], edited.grid[1]);
            state.setCurrentPreset (editedPreset);
            state.setCurrentContents (edited);
        }

        std::vector<Target> getTargets() const override { return { { false, target(), "Preset " + juce::String (target()) } }; }

        Told run (Rig& rig) override
        {
            OstraEffectManager effects;
            auto model = makeModel (rig, effects);
            // The model learns the unit's current preset, its name and its edited flag from this
            // hand-filled block list, which must match what prepare set up. It has to be stored
            // before the save is requested.
            PresetBlockList list;
            list.setPresetNumber (editedPreset);
            list.setPresetName ("Edited Five");
            list.setEditedFlag (1);
            model->storePolledBlockList (list);

            // Save a Copy: the question was asked about preset 5 with its edits.
            if (copy)
                model->requestSavePreset (copyTarget, editedPreset, true);
            else
                model->requestSavePreset (editedPreset);

            auto& operation = model->getOperation (OperationId::savePreset);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (rig, operation, getTargets());
        }

    private:
        // Both the expected place and its label come from here: 20 for the copy, 5 for the plain
        // save.
        int target() const { return copy ? copyTarget : editedPreset; }

        static constexpr int editedPreset = 5;
        static constexpr int copyTarget = 20;
        const bool copy;
    };

    //==============================================================================
    /** The batch edit of one parameter in preset 37, with the unit on preset 40; the panel's preset holds the block too. */
    class BatchPath : public Path
    {
    public:
        BatchPath()
        {
            const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
            EXPECT_TRUE (found.has_value());

            // A constructor cannot use the ASSERT macros, which return from the function, so a
            // failed search is recorded above and the empty optional is kept from being
            // dereferenced here.
            if (found.has_value())
                parameter = *found;
        }

        void prepare (SimulatedUnitState& state) override
        {
            SimulatedUnitState::Preset withBlock;
            withBlock.name = "Target";
            // The block goes into cell 1 * 6 + 1 = 7 of the target preset.
            withBlock.grid[(size_t) (1 * 6 + 1)] = { parameter.blockId, 0 };
            state.setPreset (targetPreset, withBlock);

            withBlock.name = "Other";
            // The same record is reused for the second preset, so cell 7 is emptied first. The
            // block then stands only in cell 2 * 6 + 3 = 15, a different place from the one in the
            // target.
            withBlock.grid[(size_t) (1 * 6 + 1)] = {};
            withBlock.grid[(size_t) (2 * 6 + 3)] = { parameter.blockId, 0 };
            state.setPreset (panelPreset, withBlock);
            state.setCurrentPreset (40);
        }

        std::vector<Target> getTargets() const override { return { { false, targetPreset, juce::String (targetPreset) } }; }

        Told run (Rig& rig) override
        {
            OstraEffectManager effects;
            auto model = makeModel (rig, effects);
            auto& operation = model->getOperation (OperationId::batchSetParameter);
            EXPECT_TRUE (model->queueOperation (&operation));
            // The operation is already queued here, but its targets and value must be filled in
            // before runOperation starts to drive it.
            operation.batchTargets = { targetPreset };
            // One above the parameter's minimum, sent as an integer change: a minimum of 0 gives
            // 1.
            operation.batchValue = { parameter.blockId, parameter.paramId, ParamValueRequest::setInteger, parameter.definition.minValue + 1.0f };
            operation.number = 0;
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (rig, operation, getTargets());
        }

    private:
        static constexpr int targetPreset = 37;
        FoundParameter parameter;
    };

    //==============================================================================
    /** Paste Preset of another seed's preset into slot 300. */
    class PastePath : public Path
    {
    public:
        PastePath()
        {
            // The pasted preset comes from a unit state built with the next seed, not from the one
            // getSeed() gives.
            const SimulatedUnitState other (getSeed() + 1);

            // The numbers 2 and 44 are the slot split into 7-bit halves: 2 * 128 + 44 = 300, the
            // slot getTargets names. The dump's messages are joined end to end into one block.
            for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (other, other.getPreset (40)), 2, 44))
                data.append (message.getRawData(), (size_t) message.getRawDataSize());
        }

        void prepare (SimulatedUnitState& state) override { state.setCurrentPreset (40); }

        std::vector<Target> getTargets() const override { return { { false, 300, "Preset 300" } }; }

        Told run (Rig& rig) override
        {
            OstraEffectManager effects;
            auto model = makeModel (rig, effects);
            // The same pair 2 and 44 as in the dump must be given here. The data is passed by
            // pointer and is a member, so it stays alive for the whole operation.
            EXPECT_TRUE (model->requestPastePreset (2, 44, &data));
            auto& operation = model->getOperation (OperationId::pastePreset);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (rig, operation, getTargets());
        }

    private:
        juce::MemoryBlock data;
    };

    //==============================================================================
    /** Import User Cab of a converted impulse response into user slot 20 (empty before). */
    class CabinetImportPath : public Path
    {
    public:
        CabinetImportPath()
        {
            IrEntry entry;
            CabIRProcessor::resetEntry (entry);
            entry.kind = IrEntry::kindWav;
            entry.ok = true;
            entry.name = "Imported Cab";
            entry.channels = 1;
            entry.fileLength = 3000;
            // The buffer is longer than the response: only the first fileLength samples are filled
            // below, the rest stay silent.
            entry.left.assign (65536, 0.0);

            // A decaying test signal after ten silent samples. The factor (i % 3) - 1 cycles
            // through 0, 1 and -1 from i = 10 on, so sample 10 is 0, sample 11 is about 0.482 and
            // sample 12 about -0.480.
            for (int i = 10; i < entry.fileLength; ++i)
                entry.left[(size_t) i] = std::exp (-i / 300.0) * ((i % 3) - 1.0) * 0.5;

            CabIRProcessor processor;
            // Converting in the constructor gives each run of this path the same image to import.
            EXPECT_TRUE (processor.convertIr (&entry, CabIRProcessor::modeMinPhase, CabIRProcessor::formatZenRes, image));
        }

        void prepare (SimulatedUnitState&) override {}

        // The label counts slots from one while the slot number counts from zero, so slot 20 is
        // heard as 0021.
        std::vector<Target> getTargets() const override { return { { true, slot, "IR U:0021" } }; }

        Told run (Rig& rig) override
        {
            OstraEffectManager effects;
            auto model = makeModel (rig, effects);
            EXPECT_TRUE (model->importUserCab (CabinetBanks::user, slot, image));
            auto& operation = model->getOperation (OperationId::importUserCab);
            EXPECT_TRUE (runOperation (*model, operation));
            return tell (rig, operation, getTargets());
        }

    private:
        static constexpr int slot = 20;
        juce::MemoryBlock image;
    };

    //==============================================================================
    /** The bundle import of a preset with a Cab on a user cabinet, into preset 37 and that cabinet's slot + 600. */
    class BundlePath : public Path
    {
    public:
        static constexpr int cabBlock = 62;
        static constexpr int targetPreset = 37;

        BundlePath()
        {
            // The bundle: exported once from a unit prepared like every run's.
            Rig exporter;
            // The exporter gets the same prepare as the runs, which also sets sourceCab. The
            // export below depends on the Cab block that prepare places.
            EXPECT_TRUE (exporter.start (getSeed(), [this] (SimulatedUnitState& state)
                                         { prepare (state); }));
            auto model = makeBundleModel (exporter);
            auto& exportOperation = model->getOperation (OperationId::exportPresetBundle);
            EXPECT_TRUE (model->queueOperation (&exportOperation));
            EXPECT_TRUE (runOperation (*model, exportOperation));
            EXPECT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);

            // The record goes through a real file and is read back, so the runs import what the
            // file format keeps. The file is deleted with this object; only the bundle in memory
            // is used afterwards.
            const juce::TemporaryFile file (".kelBundle");
            EXPECT_TRUE (PresetCabBundleFile::writeBundle (model->getBundleRecord(), file.getFile()).wasOk());
            EXPECT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());
        }

        void prepare (SimulatedUnitState& state) override
        {
            // The search starts again from slot 0 each time, so equal states give the same
            // cabinet. It stops at the first user slot that holds data and needs at least one such
            // slot.
            sourceCab = 0;

            while (userCabinetWords (state, sourceCab).empty())
                ++sourceCab;

            state.setCurrentPreset (3);

            // Every cell is emptied first, so that the Cab block placed below is the only block in
            // the grid.
            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                state.setGridCell (cell, {});

            state.setGridCell (0, { (uint16_t) cabBlock, 0 });
            // These two values point the Cab block at the user bank and at the slot found above,
            // which makes that cabinet the one the preset depends on.
            state.setParameter (cabBlock, 0, 0, (float) SimulatedCabinets::userBank);
            state.setParameter (cabBlock, 0, 4, (float) sourceCab);
        }

        std::vector<Target> getTargets() const override
        {
            // The cabinet is imported 600 slots above its source, so the original is not its own
            // target: source slot 3 would give slot 603.
            juce::String cabPlace;
            getCabSlotLabel (CabinetBanks::user, sourceCab + 600, cabPlace);
            // A failed export is only recorded by the constructor's EXPECTs, so the bundle may
            // have no cabinet here and the name then stays empty.
            const auto cabName = bundle.cabs.isEmpty() ? juce::String() : bundle.cabs.getReference (0).name.trim();
            // The texts have to match the messages' wording, with the preset number padded to four
            // digits: 37 becomes 0037.
            return { { false, targetPreset, "Preset \"" + bundle.name.trim() + "\" to " + juce::String::formatted ("%04d", targetPreset) },
                     { true, sourceCab + 600, "IR \"" + cabName + "\" to " + cabPlace } };
        }

        Told run (Rig& rig) override
        {
            auto model = makeBundleModel (rig);
            auto dialog = makeImportDialog (*model, settings, picker);
            dialog->setBundle (bundle);
            // Row 0 is the preset and row 1 its cabinet. Each return key press asks for that row's
            // destination, and the picker's answer must follow before the next row is handled.
            EXPECT_EQ (dialog->getModel().getNumRows(), 2);
            dialog->getModel().returnKeyPressed (0);
            picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
            dialog->getModel().returnKeyPressed (1);
            // The cabinet's destination is one number, bank * 1024 + slot, so slot 603 of a bank b
            // is b * 1024 + 603.
            picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (SimulatedCabinets::userBank * 1024 + sourceCab + 600) });
            dialog->importClicked();

            auto& operation = model->getOperation (OperationId::importPresetBundle);
            EXPECT_TRUE (runOperation (*model, operation));
            // The outcome is collected before the dialog goes, and the dialog goes before the
            // model it was built over.
            auto told = tell (rig, operation, getTargets());
            dialog.reset();
            return told;
        }

    private:
        std::unique_ptr<QuickDeviceModel> makeBundleModel (Rig& rig)
        {
            CorvaDeviceManager::Services services;
            services.engine = rig.engine.get();
            services.effectManager = &effects;
            services.configuration = &settings;
            // The factory below is kept by the model after this function returns, so it captures
            // the engine pointer by value. It also captures this path, whose effects and settings
            // must therefore outlive the model.
            auto* engine = rig.engine.get();
            services.makeBundleWorker = [this, engine] (CorvaDeviceManager& owner, const DeviceInformation& information) -> std::unique_ptr<PresetCabBundleWorker>
            {
                DeviceManagerThread::Services threadServices;
                threadServices.engine = engine;
                threadServices.effectManager = &effects;
                threadServices.configuration = &settings;
                threadServices.deviceManager = &owner;
                auto worker = std::make_unique<PresetCabBundleThread> (owner, information, threadServices);
                // Both time-outs are set before the worker is handed over, so they already hold
                // for its first request.
                worker->setRequestTimeout (requestTimeoutMs);
                worker->setDumpTimeout (dumpTimeoutMs);
                return worker;
            };
            auto model = std::make_unique<QuickDeviceModel> (services);
            model->setCabinetNumbering (rig.state().getSystemInformation());
            return model;
        }

        // Members are built in the order they are declared: the temporary file must stand before
        // the settings, which are constructed from its path.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings{ settingsFile.getFile() };
        OstraEffectManager effects;
        RecordingNumberedPicker picker;
        PresetCabBundleData bundle;
        // Written by prepare and read by getTargets and run, so prepare has to come first.
        int sourceCab = 0;
    };

    //==============================================================================
    enum class DevicePath
    {
        save,
        saveACopy,
        batchEdit,
        pastePreset,
        importUserCab,
        bundleImport
    };

    void PrintTo (DevicePath path, std::ostream* os)
    {
        // The names are indexed by the enumerator's value, so both lists must keep the same order:
        // batchEdit is 2 and picks the third name.
        const char* const names[] = { "save", "saveACopy", "batchEdit", "pastePreset", "importUserCab", "bundleImport" };
        *os << names[(int) path];
    }

    std::unique_ptr<Path> makePath (DevicePath path)
    {
        switch (path)
        {
            case DevicePath::save:
                return std::make_unique<SavePath> (false);
            case DevicePath::saveACopy:
                return std::make_unique<SavePath> (true);
            case DevicePath::batchEdit:
                return std::make_unique<BatchPath>();
            case DevicePath::pastePreset:
                return std::make_unique<PastePath>();
            case DevicePath::importUserCab:
                return std::make_unique<CabinetImportPath>();
            case DevicePath::bundleImport:
                return std::make_unique<BundlePath>();
        }

        // Reached only for a value that is none of the enumerators; the test's ASSERT_NE then
        // stops on the null path.
        return {};
    }

    class DeviceWriteFaults : public testing::TestWithParam<DevicePath>
    {
    protected:
        // GoogleTest builds a new fixture for each parameter, so no path inherits another's rig.
        Rig rig;
    };
} // namespace

TEST_P (DeviceWriteFaults, everyTargetSlotEndsWrittenOrAsItWasAndThePlayerIsToldWhich)
{
    const auto path = makePath (GetParam());
    ASSERT_NE (path, nullptr);
    runTable (rig, *path);
}

auto nameOfPath = [] (const testing::TestParamInfo<DevicePath>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique within a suite, so the names in PrintTo have to keep to that.
    std::ostringstream name;
    PrintTo (info.param, &name);
    return name.str();
};

INSTANTIATE_TEST_SUITE_P (Saves, DeviceWriteFaults, testing::Values (DevicePath::save, DevicePath::saveACopy), nameOfPath);
INSTANTIATE_TEST_SUITE_P (Batch, DeviceWriteFaults, testing::Values (DevicePath::batchEdit), nameOfPath);
INSTANTIATE_TEST_SUITE_P (Transfers, DeviceWriteFaults, testing::Values (DevicePath::pastePreset, DevicePath::importUserCab), nameOfPath);
INSTANTIATE_TEST_SUITE_P (Bundle, DeviceWriteFaults, testing::Values (DevicePath::bundleImport), nameOfPath);
