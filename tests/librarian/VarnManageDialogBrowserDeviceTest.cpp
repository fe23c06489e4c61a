/*
 * Auditions presets from the librarian's browser pane and checks what reaches the simulated unit's
 * edit buffer. The test itself plays the heartbeat: tick steps the device manager and then the
 * window's audition, and runUntil repeats this inside the message loop until a condition holds. A
 * preset leaves the unit as a dump through readPreset, enters the pane as an entry made by hand or
 * by a folder scan, and returns through the manager's paste operation. Nothing queued moves on
 * without ticks, so each test has to wait through runUntil before it looks at the result.
 */
#include "librarian/BrowserWorkerThread.h"
#include "librarian/MoxBrowserList.h"
#include "librarian/VarnManageDialog.h"

#include "comm/SysExCodec.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitPorts.h"
#include "widgets/lists/KelScrollableListCtrl.h"

#include "device/SimulatedJobFixture.h"
#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int operationTimeoutMs = 20000;

    /** The librarian window on the Ostra's device manager, talking to the simulated unit as the heartbeat drives it. */
    class BrowserAuditionTest : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            // Saved ahead of the base set-up, so TearDown has the right byte to restore even when
            // the early return below is taken.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<OstraWithIdentity> (services);

            PageServices pageServices;
            pageServices.engine = engine.get();
            pageServices.deviceManager = manager.get();
            pageServices.skinManager = &archive.getSkin();
            window = std::make_unique<OstraVarnManageDialog> (pageServices);
            window->rebuildTab (0);
            window->setVisible (true);
        }

        void TearDown() override
        {
            // The window points to the manager and the manager to the engine, which the base class
            // releases, so they go in this order. The model byte is restored last, once nothing
            // here uses it.
            window.reset();
            manager.reset();
            SimulatedUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        /** One heartbeat: the device model's step, then the window's audition. */
        void tick()
        {
            // Events are delivered twice so that one raised by a reply and one raised by the head
            // operation are both handled in this tick, before the window looks at the outcome.
            manager->processReplies();
            manager->deliverPendingEvent();
            manager->runHeadOperation();
            manager->deliverPendingEvent();
            window->pumpBrowserAudition();
        }

        // The tick comes before the check, so even a condition that already holds is tested only
        // after one more step.
        bool runUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&]
                                        {
                                            tick();
                                            return condition();
                                        },
                                        operationTimeoutMs);
        }

        /** The unit's stored preset as a dump, read with "Get Preset Data". */
        juce::MemoryBlock readPreset (int number)
        {
            // The operation belongs to the manager and is shared, so only one read can use it at a
            // time. Bank and slot are filled in after queueing, which is in time because the
            // operation runs in a tick. Preset 200 would be bank 1, slot 72; preset 40 is bank 0,
            // slot 40.
            auto& operation = manager->getOperation (OperationId::getPresetData);
            EXPECT_TRUE (manager->queueOperation (&operation));
            operation.dumpBank = (uint16_t) (number / 128);
            operation.dumpSlot = (uint16_t) (number % 128);
            EXPECT_TRUE (runUntil ([&operation] { return operation.active == 0; }));
            return manager->getPresetDumpData();
        }

        /** An entry of the browser pane for a file holding the data, selected alone. */
        void showEntry (const juce::MemoryBlock& data, const juce::String& name)
        {
            const auto file = folder.getChildFile (name + ".syx");
            file.replaceWithData (data.getData(), data.getSize());

            auto& pane = *window->getBrowserList();
            // The pane's array owns the entry; this pointer is borrowed. The entry is given the
            // data itself besides the path, unlike a scanned entry that is read on use.
            auto* entry = pane.getCurrentEntries()->add (new BrowserEntry());
            entry->path = file.getFullPathName();
            entry->name = name;
            entry->type = BrowserEntry::preset;
            entry->data = data;
            entry->id = nextId++;
            pane.sortByColumn (0);
            // The last cell is taken to be the new entry, which suits tests that list one entry. A
            // test adding several would have to allow for the sort order.
            pane.getList()->setSelected (pane.getList()->getNumCells() - 1, true, true, false);
        }

        /** The entry the folder scan lists for a file holding the data, selected alone; null when it lists no one entry. */
        BrowserEntry* showScannedEntry (const juce::MemoryBlock& data, const juce::String& name)
        {
            // A folder of its own for the file, so the scan cannot pick up files written by
            // showEntry.
            const auto scanned = folder.getChildFile ("scanned " + name);

            if (! scanned.createDirectory() || ! scanned.getChildFile (name + ".syx").replaceWithData (data.getData(), data.getSize()))
                return nullptr;

            BrowserWorkerThread worker;
            worker.setKind (0);
            worker.setDeviceModel (OstraDeviceManager::ostraModelByte);
            worker.setJob ({ scanned.getFullPathName() }, true, true);
            // Called directly and not started as a thread, so the scan is complete when this
            // returns and its results can be taken at once.
            worker.run();
            juce::OwnedArray<BrowserEntry> found;
            worker.takeResults (found);

            if (found.size() != 1)
                return nullptr;

            auto& pane = *window->getBrowserList();
            // Ownership moves from the local array to the pane, so the returned pointer stays
            // valid after the local array is gone.
            auto* entry = pane.getCurrentEntries()->add (found.removeAndReturn (0));
            // The fixture's counter replaces the scan's id, so entries added by either helper have
            // different ids.
            entry->id = nextId++;
            pane.sortByColumn (0);
            pane.getList()->setSelected (pane.getList()->getNumCells() - 1, true, true, false);
            return entry;
        }

        SimulatedUnitState& state() { return unit->getState(); }

        uint8_t savedModel = 0;
        uint32_t nextId = 0;
        TestSkinArchive archive { juce::String ("<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
                                                "<BrowserList><Widget name=\"list\" viewportRect=\"0,30,200,660\" cellHeight=\"26\"/>"
                                                "</BrowserList></SKIN>") };
        TempFolder folder;
        RecordingDialogService dialogs;
        // Declared after the recorder it installs, and so destroyed before it: the recorder
        // outlives its use as the dialog service.
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::unique_ptr<OstraWithIdentity> manager;
        std::unique_ptr<VarnManageDialog> window;
    };
} // namespace

TEST_F (BrowserAuditionTest, anAuditionedPresetReachesTheEditBufferAndNothingIsStored)
{
    state().setCurrentPreset (3);
    const auto auditioned = state().getPreset (40);
    // With equal names, the name check after the audition would pass even if nothing had been
    // sent.
    ASSERT_NE (auditioned.name, state().getCurrentContents().name);

    std::vector<SimulatedUnitState::Preset> storedBefore;

    for (int i = 0; i < SimulatedUnitState::numPresets; ++i)
        storedBefore.push_back (state().getPreset (i));

    showEntry (readPreset (40), "Forty");
    window->getBrowserList()->auditionSelected();
    ASSERT_TRUE (window->isAuditionPending());

    auto& paste = manager->getOperation (OperationId::pastePreset);
    // The window's pending flag and the paste operation end separately, so waiting for one alone
    // could stop while the other is still at work.
    ASSERT_TRUE (runUntil ([this, &paste] { return ! window->isAuditionPending() && paste.active == 0; }));
    EXPECT_EQ (paste.status, (uint32_t) KelStateMachine::done);

    EXPECT_EQ (state().getCurrentContents().name, auditioned.name);
    EXPECT_TRUE (state().getCurrentContents() == auditioned);

    for (int i = 0; i < SimulatedUnitState::numPresets; ++i)
        ASSERT_TRUE (state().getPreset (i) == storedBefore[(size_t) i]) << "preset " << i << " was changed";
}

TEST_F (BrowserAuditionTest, aPresetOfAModelOutsideTheFamilyIsNeverSent)
{
    const auto before = state().getCurrentContents();

    // Preset 40's dump re-framed for model 20, whose layout the Ostra does not share.
    auto dump = readPreset (40);
    auto* bytes = static_cast<uint8_t*> (dump.getData());

    // Looks for the start byte F0 followed by the three-byte manufacturer id; the byte after these
    // is the model. The loop does not stop at a match, so each message of the dump is changed.
    // Adding 5 to the index, instead of subtracting from the size, avoids an unsigned wrap on a
    // very short dump.
    for (size_t i = 0; i + 5 < dump.getSize(); ++i)
        if (bytes[i] == 0xF0 && bytes[i + 1] == 0x00 && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x74)
            bytes[i + 4] = 20;

    showEntry (dump, "Foreign");
    unit->clearLog();
    window->getBrowserList()->auditionSelected();
    ASSERT_TRUE (runUntil ([this] { return ! window->isAuditionPending(); }));

    auto& paste = manager->getOperation (OperationId::pastePreset);
    // The pending flag also clears when an audition is given up, so the idle paste and the
    // unchanged edit buffer are what show that nothing was sent.
    EXPECT_EQ (paste.active, 0u);
    EXPECT_TRUE (state().getCurrentContents() == before);
}

TEST_F (BrowserAuditionTest, aPresetListedFromItsFileIsAuditionedAsTheWholeFileHoldsItNow)
{
    state().setCurrentPreset (3);
    const auto auditioned = state().getPreset (40);
    const auto dump = readPreset (40);
    auto* entry = showScannedEntry (dump, "Forty");
    ASSERT_NE (entry, nullptr);
    // This case needs an entry whose data is read from the file when it is used; otherwise the
    // damage below would go unnoticed by design.
    ASSERT_TRUE (entry->readOnUse) << "the unit's own dump is listed from its file's ends";

    window->getBrowserList()->auditionSelected();
    auto& paste = manager->getOperation (OperationId::pastePreset);
    ASSERT_TRUE (runUntil ([this, &paste] { return ! window->isAuditionPending() && paste.active == 0; }));
    EXPECT_EQ (paste.status, (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (state().getCurrentContents() == auditioned);

    // Damaged between its ends since it was listed: the whole file is read again and nothing is sent.
    state().setCurrentPreset (5);
    // Preset 5 replaces the auditioned contents first. Had preset 40 still been in the edit
    // buffer, sending it again would leave no trace.
    const auto before = state().getCurrentContents();
    auto damaged = dump;
    // Flips one bit in the middle, so the length and both ends still match what the scan saw and
    // only a reading of the whole file can find the difference.
    static_cast<uint8_t*> (damaged.getData())[damaged.getSize() / 2] ^= 1;
    ASSERT_TRUE (juce::File (entry->path).replaceWithData (damaged.getData(), damaged.getSize()));

    window->getBrowserList()->auditionSelected();
    ASSERT_TRUE (runUntil ([this] { return ! window->isAuditionPending(); }));
    EXPECT_EQ (paste.active, 0u);
    EXPECT_TRUE (state().getCurrentContents() == before);
}
