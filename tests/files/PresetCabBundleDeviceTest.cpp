/*
 * Runs the bundle worker's export and import jobs against a simulated unit and compares the unit's
 * state before and after, not just the worker's own report. The first test carries a preset and
 * its user cabinet through a file to another preset location and cabinet slot; the second has the
 * unit refuse part of an upload. A test starts a job, turns the message loop until the worker
 * stops, and only then reads its results.
 */
#include "device/SimulatedJobFixture.h"

#include "comm/SysExCodec.h"
#include "files/PresetCabBundleFile.h"
#include "files/PresetCabBundleThread.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "support/MessageLoop.h"

namespace
{
    constexpr uint32_t cabBlock = 62;
    constexpr int userBank = SimulatedCabinets::userBank;

    juce::MemoryBlock bytesOf (const std::vector<uint32_t>& words)
    {
        juce::MemoryBlock out;

        for (const auto word : words)
        {
            // Lowest byte first whatever the host's own order, so 0x11223344 becomes 44 33 22 11.
            const uint8_t little[4] = { (uint8_t) word, (uint8_t) (word >> 8), (uint8_t) (word >> 16), (uint8_t) (word >> 24) };
            out.append (little, 4);
        }

        return out;
    }
    constexpr uint32_t bankParam = 0;   // the Cab's first slot: bank, then number
    constexpr uint32_t numberParam = 4;

    /** The bundle worker of the Ostra's device manager against the simulated unit, one job at a time. */
    class PresetCabBundleJobs : public SimulatedJobFixture
    {
    protected:
        void SetUp() override
        {
            // The connected unit's model, as the probe sets it, frames the requests.
            savedModel = SysExCodec::currentModel.load();
            // The model is shared static state, so the old value was saved for TearDown. It is set
            // before the base SetUp, so that whatever runs there already sees it.
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedJobFixture::SetUp();

            // A fatal failure in the base SetUp only returns from that function. Without this
            // check the lines below would go on to dereference a manager that may not exist.
            if (HasFatalFailure())
                return;

            DeviceManagerThread::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            services.deviceManager = manager.get();
            worker = std::make_unique<PresetCabBundleThread> (*manager, manager->getDeviceInformation(), services);
        }

        void TearDown() override
        {
            // The worker is null when SetUp stopped early, since TearDown runs even then.
            if (worker != nullptr)
            {
                // An EXPECT, not an ASSERT: after a timeout the rest of the teardown must still
                // run and put the model back.
                EXPECT_TRUE (worker->stopAndWait (jobTimeoutMs));
            }

            // The worker was given plain pointers to the engine and the manager, so it goes before
            // the base class's teardown.
            worker.reset();
            SimulatedJobFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        /** Uploads are paced by the engine's timer on the message thread: the loop runs while the job does. */
        void waitForTheJob()
        {
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! worker->isRunning(); }, jobTimeoutMs));
        }

        /** The current preset: a Cab block whose first slot on channel A names a user cabinet. */
        void setUpPresetWithUserCab (int number)
        {
            // Every cell is emptied first, so the Cab placed in cell 0 is the only block in the
            // grid.
            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                state().setGridCell (cell, {});

            state().setGridCell (0, { (uint16_t) cabBlock, 0 });
            // Channel 0 is channel A. Bank and number together name the cabinet, and the export
            // has to follow both.
            state().setParameter ((int) cabBlock, 0, (int) bankParam, (float) userBank);
            state().setParameter ((int) cabBlock, 0, (int) numberParam, (float) number);
        }

        std::unique_ptr<PresetCabBundleThread> worker;
        uint8_t savedModel = 0;
    };
} // namespace

TEST_F (PresetCabBundleJobs, anExportedBundleIsWrittenReadAndStoredIntoTheUnitElsewhere)
{
    constexpr int targetPreset = 37;
    int sourceCab = 0;

    // Finds the first user slot that holds a cabinet; the simulated unit must have at least one,
    // as nothing else ends the search.
    while (userCabinetWords (state(), sourceCab).empty())
        ++sourceCab;

    const int targetCab = sourceCab + 600;
    setUpPresetWithUserCab (sourceCab);
    const auto sourceImage = userCabinetWords (state(), sourceCab);
    ASSERT_EQ (sourceImage.size(), (size_t) SimulatedCabinets::standardWords);

    worker->startExport();
    waitForTheJob();
    ASSERT_FALSE (worker->hasFailed()) << worker->getFailureText();

    const auto exported = worker->getRecord();
    EXPECT_FALSE (exported.presetData.isEmpty());
    EXPECT_EQ (exported.deviceId, SimulatedUnitState::modelByte);

    // Points into exported.cabs, so that array must not change while the pointer is in use.
    const PresetCabBundleData::CabEntry* userCab = nullptr;

    for (const auto& cab : exported.cabs)
        if (cab.cabId == cabBlock && cab.channel == 0 && cab.slotIndex == 0)
            userCab = &cab;

    ASSERT_NE (userCab, nullptr);
    EXPECT_EQ (userCab->bank, userBank);
    EXPECT_EQ (userCab->number, (uint32_t) sourceCab);
    ASSERT_TRUE (userCab->hasIr());

    juce::MemoryBlock image;
    // The entry's data is not compared directly: readCabImage turns it into the plain image first,
    // which is then matched byte for byte with the unit's words.
    ASSERT_TRUE (PresetCabBundleThread::readCabImage (userCab->irData, SimulatedUnitState::modelByte, image));
    EXPECT_EQ (image, bytesOf (sourceImage));

    // Through a file and back, as a player shares it.
    const auto folder = juce::File::createTempFile ("bundle-device");
    const auto file = folder.getChildFile ("Shared.kelBundle");
    ASSERT_TRUE (PresetCabBundleFile::writeBundle (exported, file).wasOk());
    PresetCabBundleData bundle;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (file, bundle).wasOk());
    // Deleted before the import, which therefore has to work from what readBundle loaded.
    folder.deleteRecursively();
    EXPECT_EQ (bundle.presetData, exported.presetData);

    // What the import dialog chooses: the preset to another location, the cab to another user slot.
    bundle.importPreset = 1;
    bundle.location = targetPreset;

    for (auto& cab : bundle.cabs)
    {
        // An entry without IR data has nothing to upload, so it stays unselected and keeps its
        // number.
        cab.selected = cab.hasIr() ? 1 : 0;

        if (cab.hasIr())
            cab.number = targetCab;
    }

    // The target must differ beforehand, or the equality after the import would prove nothing.
    ASSERT_NE (userCabinetWords (state(), targetCab), sourceImage);
    worker->startImport (bundle);
    waitForTheJob();
    ASSERT_FALSE (worker->hasFailed()) << worker->getFailureText();

    EXPECT_EQ (userCabinetWords (state(), targetCab), sourceImage);
    ASSERT_EQ (worker->getStoredCabs().size(), 1);
    EXPECT_EQ (worker->getStoredCabs()[0].number, (uint32_t) targetCab);

    // The stored preset is the exported one, its cab slot pointing at the cab's new place.
    EXPECT_FALSE (state().isPresetBlank (targetPreset));
    EXPECT_EQ (state().getPresetName (targetPreset), exported.name);
    const auto preset = state().getPreset (targetPreset);
    EXPECT_EQ (preset.grid[0].blockId, cabBlock);
    // Gives -1 for a parameter the stored preset lacks, which can't pass for the target cab, whose
    // number is at least 600.
    const auto value = [&preset] (uint32_t parameter)
    {
        const auto found = preset.values.find (SimulatedUnitState::parameterKey ((int) cabBlock, 0, (int) parameter));
        return found == preset.values.end() ? -1.0f : found->second;
    };
    EXPECT_EQ (value (bankParam), (float) userBank);
    EXPECT_EQ (value (numberParam), (float) targetCab);
}

TEST_F (PresetCabBundleJobs, aCabTheUnitRefusesEndsTheImportFailedAndStoresNothing)
{
    const auto image = SimulatedCabinets::makeSeededImage (1, userBank, 5, "Refused");
    const auto before = userCabinetWords (state(), 900);
    juce::MemoryBlock dump;

    // The messages are joined end to end into one block, the form in which an entry carries its
    // cabinet. They address slot 5, while the entry asks for 900, the slot compared before and
    // after.
    for (const auto& message : SimulatedCabinets::makeStandardMessages (image, SimulatedCabinets::userDumpBase + 5))
        dump.append (message.getRawData(), (size_t) message.getRawDataSize());

    PresetCabBundleData bundle;
    PresetCabBundleData::CabEntry cab;
    cab.cabId = cabBlock;
    cab.bank = userBank;
    cab.number = 900;
    cab.name = "Refused";
    cab.irData = dump;
    cab.selected = 1;
    bundle.cabs.add (cab);

    // Armed before the job starts, so the upload can't get past that message first.
    unit->getUnit().refuseUploadMessage (3, SimulatedCabinets::badImageChecksum);
    worker->startImport (bundle);
    waitForTheJob();

    EXPECT_TRUE (worker->hasFailed());
    // "Refused" is the name given to the cab above, so the text has to say which cab failed.
    EXPECT_TRUE (worker->getFailureText().contains ("Refused")) << worker->getFailureText();
    EXPECT_EQ (userCabinetWords (state(), 900), before);
    EXPECT_TRUE (worker->getStoredCabs().isEmpty());
}
