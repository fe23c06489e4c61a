#include "device/ParameterSearch.h"
#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "files/BundleImportTestSupport.h"

#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceOperationTable.h"
#include "device/ParamValueRequest.h"
#include "files/PresetCabBundleFile.h"
#include "sim/SimulatedCabinets.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <vector>

// The writes that make their changes in the unit's current preset before they store it (a batch
// edit, a bundle import), with the player turning the unit away to another preset and straight back
// between two of their requests: the preset the unit then holds is the target again, but reloaded,
// and whatever the unit sent in between was the other preset's. Each target slot ends holding what
// the write meant or what it held; an operation that did not write what it meant never ends done.

namespace
{
    enum class OvertakenWrite
    {
        batchEdit,
        bundleImport
    };

    void PrintTo (OvertakenWrite write, std::ostream* os) { *os << (write == OvertakenWrite::batchEdit ? "batchEdit" : "bundleImport"); }

    constexpr int targetPreset = 37;
    constexpr int panelPreset = 9; // the preset the player turns to and away from on the unit
    constexpr int cabBlock = 62;
    constexpr int cabBankParam = 0; // the Cab's first slot: bank, then number
    constexpr int cabNumberParam = 4;
    constexpr int userBank = SimulatedCabinets::userBank;
    constexpr int operationTimeoutMs = 120000;

    class WriteOvertakenOnThePanel : public SimulatedUnitFixture, public testing::WithParamInterface<OvertakenWrite>
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            makeDeviceModel();

            if (GetParam() == OvertakenWrite::batchEdit)
                prepareBatch();
            else
                prepareBundle();

            for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                before.push_back (state().getPreset (n));
        }

        void TearDown() override
        {
            dialog.reset();
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        SimulatedUnitState& state() { return unit->getState(); }

        /** A new device model (and import dialog) over the unit, as after a reconnection. */
        void makeDeviceModel()
        {
            dialog.reset();
            manager.reset();
            manager = makeDeviceModelWithBundleWorker (*engine, effects, settings);

            dialog = makeImportDialog (*manager, settings, picker);
        }

        /** The target and the panel's preset hold the same block, each with values of its own. */
        void prepareBatch()
        {
            const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
            ASSERT_TRUE (found.has_value());
            parameter = *found;

            SimulatedUnitState::Preset withBlock;
            withBlock.name = "Target";
            withBlock.grid[(size_t) (1 * 6 + 1)] = { parameter.blockId, 0 };
            state().setPreset (targetPreset, withBlock);

            withBlock.name = "Other";
            withBlock.grid[(size_t) (2 * 6 + 3)] = { parameter.blockId, 0 };
            withBlock.grid[(size_t) (1 * 6 + 1)] = {};
            state().setPreset (panelPreset, withBlock);
            state().setCurrentPreset (panelPreset);
        }

        /** An exported bundle: a preset whose Cab names a user cabinet, and that cabinet. */
        void prepareBundle()
        {
            while (userCabinetWords (state(), sourceCab).empty())
                ++sourceCab;

            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                state().setGridCell (cell, {});

            state().setGridCell (0, { (uint16_t) cabBlock, 0 });
            state().setParameter (cabBlock, 0, cabBankParam, (float) userBank);
            state().setParameter (cabBlock, 0, cabNumberParam, (float) sourceCab);

            auto& exportOperation = manager->getOperation (OperationId::exportPresetBundle);
            ASSERT_TRUE (manager->queueOperation (&exportOperation));
            ASSERT_TRUE (runUntilOperationEnded (*manager, exportOperation, operationTimeoutMs));
            ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);

            const juce::TemporaryFile file (".kelBundle");
            ASSERT_TRUE (PresetCabBundleFile::writeBundle (manager->getBundleRecord(), file.getFile()).wasOk());
            ASSERT_TRUE (PresetCabBundleFile::readBundle (file.getFile(), bundle).wasOk());
        }

        /**
            Runs the write from a new device model with every slot as it was, the unit on the panel's
            preset, and the turns armed; the operation's end status.
        */
        uint32_t runWrite (const std::vector<std::pair<SimulatedUnitPorts::FaultTarget, int>>& turns)
        {
            makeDeviceModel();
            dialogs.messageBoxes.clear();
            unit->clearFaults();

            for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
                state().setPreset (n, before[(size_t) n]);

            state().setCurrentPreset (panelPreset);
            unit->clearLog();

            for (const auto& [target, preset] : turns)
                unit->changePresetOnRequest (target, preset);

            PresetStateMachine* operation = nullptr;

            if (GetParam() == OvertakenWrite::batchEdit)
            {
                operation = &manager->getOperation (OperationId::batchSetParameter);
                EXPECT_TRUE (manager->queueOperation (operation));
                operation->batchTargets = { targetPreset };
                operation->batchValue = { parameter.blockId, parameter.paramId, ParamValueRequest::setInteger, parameter.definition.minValue + 1.0f };
                operation->number = 0;
            }
            else
            {
                dialog->setBundle (bundle);
                EXPECT_EQ (dialog->getModel().getNumRows(), 2);
                dialog->getModel().returnKeyPressed (0);
                picker.answer (PresetPicker::resultConfirmed, { (uint32_t) targetPreset });
                dialog->getModel().returnKeyPressed (1);
                picker.answer (PresetPicker::resultConfirmed, { (uint32_t) (userBank * 1024 + sourceCab + 600) });
                dialog->importClicked();
                operation = &manager->getOperation (OperationId::importPresetBundle);
                EXPECT_NE (operation->active, 0);
            }

            // Ticked as the main window does until the write has ended (not the name reads it queues after it).
            EXPECT_TRUE (runUntilOperationEnded (*manager, *operation, operationTimeoutMs));

            if (operation->status != KelStateMachine::done)
                runMessageLoopUntil ([&] { return ! dialogs.messageBoxes.empty(); }, operationTimeoutMs);

            return operation->status;
        }

        juce::TemporaryFile settingsFile;
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        OstraEffectManager effects;
        ScopedOstraWireModel wireModel;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        RecordingNumberedPicker picker;
        std::unique_ptr<OstraWithIdentity> manager;
        std::unique_ptr<PresetCabBundleImport> dialog;

        std::vector<SimulatedUnitState::Preset> before;
        FoundParameter parameter;
        PresetCabBundleData bundle;
        int sourceCab = 0;
    };
} // namespace

TEST_P (WriteOvertakenOnThePanel, aTurnAwayAndBackBetweenAnyTwoRequestsLeavesTheTargetWrittenOrAsItWasAndNeverDoneOtherwise)
{
    ASSERT_EQ (runWrite ({}), (uint32_t) KelStateMachine::done);
    const auto written = state().getPreset (targetPreset);
    ASSERT_TRUE (written != before[(size_t) targetPreset]);

    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    ASSERT_GE (steps.size(), 10u);
    int turnsThatCameBack = 0;

    // Away to the panel's preset as one request arrives, back to the target as the next one does.
    for (size_t i = 0; i + 1 < steps.size(); ++i)
    {
        SCOPED_TRACE (steps[i].description);
        const auto status = runWrite ({ { steps[i].target, panelPreset }, { steps[i + 1].target, targetPreset } });
        EXPECT_LT (unit->getNumArmedPresetChanges(), 2) << "the first request never came";

        if (unit->getNumArmedPresetChanges() == 0)
            ++turnsThatCameBack;

        const auto slot = state().getPreset (targetPreset);
        EXPECT_TRUE (slot == written || slot == before[(size_t) targetPreset]) << "the target holds neither what was meant nor what it held";

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n != targetPreset)
            {
                EXPECT_TRUE (state().getPreset (n) == before[(size_t) n]) << "preset " << n;
            }

        if (status == KelStateMachine::done)
        {
            EXPECT_TRUE (slot == written) << "done, but the target does not hold what was meant";
            continue;
        }

        EXPECT_FALSE (dialogs.messageBoxes.empty()) << "a write that did not end done says so";
    }

    EXPECT_GE (turnsThatCameBack, (int) steps.size() / 2);
}

INSTANTIATE_TEST_SUITE_P (Writes, WriteOvertakenOnThePanel, testing::Values (OvertakenWrite::batchEdit, OvertakenWrite::bundleImport));
