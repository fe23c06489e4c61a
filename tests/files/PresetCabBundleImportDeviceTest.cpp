/*
 * Takes a preset and its cab through the whole journey against a simulated unit: the export
 * operation fills a record, the record is written to a file and read back, the import dialog takes
 * it with places given by a recording picker, and the import operation writes the unit's slots.
 * The results are read from the unit's own state and not from what the device model believes.
 * Later tests repeat the journey with one answer lost, and with the unit's preset changed at one
 * request after another, and ask for the same outcome. The dialog is built over the device model,
 * so it is always taken down first.
 */
#include "device/SimulatedJobFixture.h"
#include "files/BundleImportTestSupport.h"
#include "device/PresetChangeSteps.h"

#include "comm/SysExCodec.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceOperationTable.h"
#include "files/PresetCabBundleFile.h"
#include "sim/SimulatedCabinets.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

namespace
{
    constexpr int cabBlock = 62;
    constexpr int bankParam = 0; // the Cab's first slot: bank, then number
    constexpr int numberParam = 4;
    constexpr int userBank = SimulatedCabinets::userBank;
    // A ceiling for an operation that hangs, wide enough to hold the time-out that a lost answer
    // costs.
    constexpr int operationTimeoutMs = 120000;

    /**
        The Ostra's device model with the bundle worker the application gives it, talking to the
        simulated unit; the import dialog over it with a picker the test answers for the player.
    */
    class BundleRoundTrip : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            // The model byte is one value for the whole process. It is kept here and put back in
            // TearDown, or tests that run later would inherit this one, and it is set before the
            // base class starts the unit.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base class ends only its own SetUp, so without this check the
            // device model would be built over an engine that may not be there.
            if (HasFatalFailure())
                return;

            makeDeviceModel();
        }

        /** A new device model and import dialog over the unit, as after a reconnection. */
        void makeDeviceModel()
        {
            // The dialog goes first because it was made over the device model. Both are gone
            // before the new ones are built; assigning straight away would leave two device models
            // on one engine for a moment.
            dialog.reset();
            manager.reset();

            manager = makeDeviceModelWithBundleWorker (*engine, effects, settings);
            dialog = makeImportDialog (*manager, settings, picker);
        }

        void TearDown() override
        {
            // The reverse of SetUp: dialog, device model, then the unit with its engine, and the
            // model byte last.
            dialog.reset();
            manager.reset();
            SimulatedUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        bool runUntilEnded (PresetStateMachine& operation) { return runUntilOperationEnded (*manager, operation, operationTimeoutMs); }

        SimulatedUnitState& state() { return unit->getState(); }

        // The order of these members matters. The settings are built from the file above them, the
        // replacement refers to the dialog service above it, and the dialog comes after what it is
        // made from, so it is destroyed before them.
        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingNumberedPicker picker;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::unique_ptr<PresetCabBundleImport> dialog;
        uint8_t savedModel = 0;
    };
} // namespace

// The import moves the cab from sourceCab to targetCab, so the stored preset must equal the
// exported one in everything but the cab number in its first slot.
TEST_F (BundleRoundTrip, aPresetExportedWithItsCabImportsIntoOtherSlotsAndReadsBackTheSame)
{
    constexpr int targetPreset = 37;
    int sourceCab = 0;

    // Finds the first user cab that holds data. The loop has no upper end, so the simulated unit
    // must hold at least one.
    while (userCabinetWords (state(), sourceCab).empty())
        ++sourceCab;

    // The slot must lie in the same bank: the picker's item below is bank * 1024 + number, so a
    // number of 1024 or more would name a slot of the next bank.
    const int targetCab = sourceCab + 600;

    // The current preset: a Cab block whose first slot on channel A names the user cab.
    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        state().setGridCell (cell, {});

    state().setGridCell (0, { (uint16_t) cabBlock, 0 });
    state().setParameter (cabBlock, 0, bankParam, (float) userBank);
    state().setParameter (cabBlock, 0, numberParam, (float) sourceCab);
    // Taken after the edits and before the export, this is the reference that the stored preset is
    // compared with at the end.
    const auto source = state().getCurrentContents();
    const auto sourceImage = userCabinetWords (state(), sourceCab);
    ASSERT_FALSE (sourceImage.empty());
    // Were the target slot to hold the same cab already, the comparison after the import would
    // prove nothing.
    ASSERT_NE (userCabinetWords (state(), targetCab), sourceImage);

    // "Export Preset+Cab Bundle...": the device model's record, written as a file and read back.
    auto& exportOperation = manager->getOperation (OperationId::exportPresetBundle);
    ASSERT_TRUE (manager->queueOperation (&exportOperation));
    ASSERT_TRUE (runUntilEnded (exportOperation));
    ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done) << (dialogs.messageBoxes.empty() ? "" : dialogs.messageBoxes.back().text);

    const juce::TemporaryFile file (".kelBundle");
    ASSERT_TRUE (PresetCabBundleFile::writeBundle (manager->getBundleRecord(), file.getFile()).wasOk());
    PresetCabBundleData bundle;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());

    // The same file cut short on its way is refused with the reader's text and hands nothing on.
    {
        juce::MemoryBlock whole;
        ASSERT_TRUE (file.getFile().loadFileAsData (whole));
        const juce::TemporaryFile damaged (".kelBundle");
        // A zip keeps its directory at the end of the file, so losing the second half loses the
        // list of entries. The reader then finds no map, which is why the text speaks of the map
        // and not of damage.
        ASSERT_TRUE (damaged.getFile().replaceWithData (whole.getData(), whole.getSize() / 2));
        PresetCabBundleData refused;
        const auto result = PresetCabBundleFile::readBundle (damaged.getFile(), refused);
        EXPECT_EQ (result.getErrorMessage(), "Bundle map file not found");
        EXPECT_TRUE (refused.presetData.isEmpty());
        EXPECT_TRUE (refused.cabs.isEmpty());
    }

    // The import dialog: the preset and the one user cab, each placed by the player in the picker.
    dialog->setBundle (bundle);
    ASSERT_EQ (dialog->getModel().getNumRows(), 2);
    // The Return key opens the picker for a row, and the answer goes back to that row. Row 0 is
    // the preset and row 1 the cab.
    dialog->getModel().returnKeyPressed (0);
    picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
    dialog->getModel().returnKeyPressed (1);
    // Cab items are numbered across banks: slot 600 of bank 2 would be 2 * 1024 + 600 = 2648.
    picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (userBank * 1024 + targetCab) });
    // With both rows unlocked the import starts without first asking about rows left out.
    ASSERT_EQ (dialog->getModel().countUnlocked(), 2);

    dialog->importClicked();
    auto& importOperation = manager->getOperation (OperationId::importPresetBundle);
    ASSERT_NE (importOperation.active, 0);
    ASSERT_TRUE (runUntilEnded (importOperation));
    EXPECT_EQ (importOperation.status, (uint32_t) KelStateMachine::done) << (dialogs.messageBoxes.empty() ? "" : dialogs.messageBoxes.back().text);
    EXPECT_FALSE (dialog->isVisible());

    // Done, it says what went where.
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    const auto said = dialogs.messageBoxes.back();
    EXPECT_EQ (said.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (said.text.startsWith (PresetCabBundleImport::importedDoneText)) << said.text;
    EXPECT_TRUE (said.text.contains ("\"" + bundle.name.trim() + "\" saved to " + dialog->getModel().getLocationText (0) + ".")) << said.text;
    // Slots count from 0 in the data and from 1 in the text, so slot 600 is reported as U:0601.
    EXPECT_TRUE (said.text.contains (juce::String::formatted (" saved to U:%04d.", targetCab + 1))) << said.text;

    // The cab reads back word for word; the stored preset is the exported one, its cab slot at the new place.
    EXPECT_EQ (userCabinetWords (state(), targetCab), sourceImage);
    // The import copies: the slot the cab came from must still hold it.
    EXPECT_EQ (userCabinetWords (state(), sourceCab), sourceImage);
    auto expected = source;
    // Only the number changes. The bank stays the user bank, since the cab was moved within it.
    expected.values[SimulatedUnitState::parameterKey (cabBlock, 0, numberParam)] = (float) targetCab;
    const auto stored = state().getPreset (targetPreset);
    // The name is compared on its own so that a failure prints both names; the full comparison
    // below can tell only that something differs.
    EXPECT_EQ (stored.name, source.name);
    EXPECT_TRUE (stored == expected);

    // The names are asked for again.
    EXPECT_NE (manager->getOperation (OperationId::refreshPresetNames).active, 0);
    EXPECT_NE (manager->getOperation (OperationId::refreshCabinetNames).active, 0);
}

namespace
{
    /** An answer of the unit lost during an import, picked by what its request asks. */
    struct LostAnswer
    {
        const char* name;
        // The fault command that picks the request whose answer gets lost.
        const char* target;
    };

    // GoogleTest finds this by the type's namespace and prints the name for a failing parameter;
    // without it the raw bytes of the struct would be shown.
    void PrintTo (const LostAnswer& lost, std::ostream* os) { *os << lost.name; }

    class BundleImportLosingAnAnswer : public BundleRoundTrip, public testing::WithParamInterface<LostAnswer>
    {
    };
} // namespace

// Only the answer is lost, so the sender cannot tell whether the unit took the write. The
// operation has to find out by reading the slot, and both the preset and the cab must be right in
// the end.
TEST_P (BundleImportLosingAnAnswer, readsTheSlotBackWritesItAgainWhenItDidNotTakeItAndEndsDone)
{
    constexpr int targetPreset = 37;
    int sourceCab = 0;

    while (userCabinetWords (state(), sourceCab).empty())
        ++sourceCab;

    const int targetCab = sourceCab + 600;

    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        state().setGridCell (cell, {});

    state().setGridCell (0, { (uint16_t) cabBlock, 0 });
    state().setParameter (cabBlock, 0, bankParam, (float) userBank);
    state().setParameter (cabBlock, 0, numberParam, (float) sourceCab);
    const auto source = state().getCurrentContents();

    auto& exportOperation = manager->getOperation (OperationId::exportPresetBundle);
    ASSERT_TRUE (manager->queueOperation (&exportOperation));
    ASSERT_TRUE (runUntilEnded (exportOperation));
    ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);
    // Emptied so that the last message box looked at below can only come from the import.
    dialogs.messageBoxes.clear();

    const juce::TemporaryFile file (".kelBundle");
    ASSERT_TRUE (PresetCabBundleFile::writeBundle (manager->getBundleRecord(), file.getFile()).wasOk());
    PresetCabBundleData bundle;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());
    dialog->setBundle (bundle);
    ASSERT_EQ (dialog->getModel().getNumRows(), 2);
    dialog->getModel().returnKeyPressed (0);
    picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
    dialog->getModel().returnKeyPressed (1);
    picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (userBank * 1024 + targetCab) });

    // The faults are armed after the export has ended, so the answer that goes missing belongs to
    // the import. The first command chooses the request and the second says how many answers to
    // drop.
    ASSERT_TRUE (unit->applyFaultCommand (GetParam().target).startsWith ("ok"));
    ASSERT_TRUE (unit->applyFaultCommand ("drop 1").startsWith ("ok"));

    // One lost answer costs one time-out, not the operation (runUntilEnded allows two minutes):
    // the stream stopped there, the slot reads back as it was, and the stream goes again.
    dialog->importClicked();
    auto& importOperation = manager->getOperation (OperationId::importPresetBundle);
    ASSERT_NE (importOperation.active, 0);
    ASSERT_TRUE (runUntilEnded (importOperation));
    unit->clearFaults();

    EXPECT_EQ (importOperation.status, (uint32_t) KelStateMachine::done);
    ASSERT_FALSE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (dialogs.messageBoxes.back().text.startsWith (PresetCabBundleImport::importedDoneText)) << dialogs.messageBoxes.back().text;

    EXPECT_EQ (state().getPreset (targetPreset).name, source.name);
    EXPECT_EQ (userCabinetWords (state(), targetCab), userCabinetWords (state(), sourceCab));
}

// The first target holds 0x25, which is 37, the test's targetPreset, so the two must be changed
// together. In the second, skip=1 lets the first matching message pass and hits the next.
INSTANTIATE_TEST_SUITE_P (Faults, BundleImportLosingAnAnswer,
                          testing::Values (LostAnswer{ "the write of the preset into its slot", "target fn=0x77 data=0025" },
                                           LostAnswer{ "the cab's second data message", "target fn=123 skip=1" }));

// A first import without any disturbance records the requests it sends and the preset it stores.
// The import is then run once for each recorded request, with the unit turned to another preset at
// that very request, and must give the same preset and cab.
TEST_F (BundleRoundTrip, aPresetChangeAtAnyRequestOfAnImportStillWritesTheBundlesPresetIntoItsSlot)
{
    constexpr int targetPreset = 37;
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    int sourceCab = 0;

    while (userCabinetWords (state(), sourceCab).empty())
        ++sourceCab;

    const int targetCab = sourceCab + 600;

    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        state().setGridCell (cell, {});

    state().setGridCell (0, { (uint16_t) cabBlock, 0 });
    state().setParameter (cabBlock, 0, bankParam, (float) userBank);
    state().setParameter (cabBlock, 0, numberParam, (float) sourceCab);

    auto& exportOperation = manager->getOperation (OperationId::exportPresetBundle);
    ASSERT_TRUE (manager->queueOperation (&exportOperation));
    ASSERT_TRUE (runUntilEnded (exportOperation));
    ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);

    const juce::TemporaryFile file (".kelBundle");
    ASSERT_TRUE (PresetCabBundleFile::writeBundle (manager->getBundleRecord(), file.getFile()).wasOk());
    PresetCabBundleData bundle;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());

    // A copy of the unit's whole preset memory. It is put back before each run and serves
    // afterwards to show which presets were touched.
    std::vector<SimulatedUnitState::Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    const auto cabBefore = userCabinetWords (state(), targetCab);
    const auto cabImported = userCabinetWords (state(), sourceCab);

    // Runs the import from a new device model, the unit's slots as they were and the unit on preset 3.
    const auto import = [&] (const RequestStep* step) -> uint32_t
    {
        makeDeviceModel();
        dialogs.messageBoxes.clear();

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            state().setPreset (n, before[(size_t) n]);

        state().setCurrentPreset (3);
        // Cleared after the new device model is built, so the log holds only what the import
        // itself sends; the list of steps is made from it.
        unit->clearLog();

        // No step means the undisturbed run. Otherwise the change is armed before the first
        // request of the import can be sent.
        if (step != nullptr)
            unit->changePresetOnRequest (step->target, panelPreset);

        dialog->setBundle (bundle);
        EXPECT_EQ (dialog->getModel().getNumRows(), 2);
        dialog->getModel().returnKeyPressed (0);
        picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
        dialog->getModel().returnKeyPressed (1);
        picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (userBank * 1024 + targetCab) });
        dialog->importClicked();

        auto& operation = manager->getOperation (OperationId::importPresetBundle);
        // EXPECT is used here because GoogleTest's fatal assertions contain a plain return, which
        // does not compile in a lambda that returns a value.
        EXPECT_NE (operation.active, 0);
        EXPECT_TRUE (runUntilEnded (operation));
        return operation.status;
    };

    ASSERT_EQ (import (nullptr), (uint32_t) KelStateMachine::done);
    const auto imported = state().getPreset (targetPreset);
    // The import has to change the slot, or the comparisons with `imported` and with `before`
    // could not be told apart.
    ASSERT_TRUE (imported != before[(size_t) targetPreset]);

    // The steps are collected here because the next run clears the log.
    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    // A short or empty list would let the loop below pass while testing little or nothing.
    ASSERT_GE (steps.size(), 20u);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        const auto status = import (&step);
        // An armed change that is still waiting means that its request was not sent in this run,
        // so the run tested nothing.
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        const auto slot = state().getPreset (targetPreset);
        // This loose check separates a half-written slot from an import that stopped before
        // writing. The first fails here and below, the second only at the strict comparison below.
        EXPECT_TRUE (slot == imported || slot == before[(size_t) targetPreset]) << "the slot holds neither";

        // No other slot may change, and that includes preset 3, which the unit was on, and the one
        // the player turned to.
        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n != targetPreset)
            {
                EXPECT_TRUE (state().getPreset (n) == before[(size_t) n]) << "preset " << n;
            }

        const auto cabNow = userCabinetWords (state(), targetCab);
        EXPECT_TRUE (cabNow == cabBefore || cabNow == cabImported);

        // The preset's image goes straight into its slot, whatever preset the unit holds: a turn of
        // the front panel at any request neither stops the import nor changes what it writes.
        EXPECT_EQ (status, (uint32_t) KelStateMachine::done);
        EXPECT_TRUE (slot == imported) << "the slot does not hold the bundle's preset";
        EXPECT_TRUE (cabNow == cabImported);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u) << "done, it says so, and nothing else";
        EXPECT_TRUE (dialogs.messageBoxes.back().text.startsWith (PresetCabBundleImport::importedDoneText)) << dialogs.messageBoxes.back().text;
    }
}
