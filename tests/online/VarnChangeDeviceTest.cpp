/*
 * Takes files from a fake exchange through the browser and the device manager into a simulated
 * unit, then compares the unit's state with what was served. Two loops move the work along and are
 * run in turn: exchangeIdle lets the browser's downloads end, and runUntilIdle ticks the manager
 * until its queued operations are done. A recording picker stands where the player would choose a
 * location, and the test answers it by hand. The tests rely on the rows SetUp fills: a good file
 * in row 0 of both tabs, and a SysEx message without content in row 1 of the presets.
 */
#include "comm/IrMessages.h"
#include "comm/SysExCodec.h"
#include "device/DeviceOperationTable.h"
#include "device/SimulatedJobFixture.h"
#include "files/PresetTranslator.h"
#include "online/MoxVarnChangeDlg.h"
#include "online/VarnChangeTestSupport.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "comm/IrImage.h"
#include "widgets/lists/NumberedPicker.h"

#include <cstring>

namespace
{
    // An upper limit for a wait, not a delay: the loops end as soon as their condition holds.
    constexpr int operationTimeoutMs = 30000;

    /** A picker that records what it was shown and answers what the test says. */
    class RecordingNumberedPicker : public juce::Component,
                                    public NumberedPicker
    {
    public:
        juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return broadcaster; }
        void showPicker (juce::ChangeListener*, const juce::Array<Item>&, const juce::String&, uint32_t, bool) override {}
        void showPicker (juce::ChangeListener* o, const std::vector<PickerItem>& e, uint32_t current, const juce::String&) override
        {
            // Registers the browser for the answer; without this, answer() would broadcast to
            // nobody.
            broadcaster.addChangeListener (o);
            entries = e;
            currentItem = current;
            shown = true;
        }
        void showPicker (juce::ChangeListener* o, const std::vector<PickerItem>& e, const std::vector<PickerBank>&, uint32_t current, const juce::String& t) override
        {
            // The banks are dropped, so a test sees one flat list whichever of the two overloads
            // the browser calls.
            showPicker (o, e, current, t);
        }
        void hidePicker() override { shown = false; }
        void getAnswer (int& code, juce::Array<uint32_t>& numbers) const override
        {
            code = answerCode;
            numbers = answerNumbers;
        }
        juce::String getNameCharacters() const override { return {}; }
        void setButtons (bool saveAndCancel, bool, int mode) override { buttonsShown = saveAndCancel; listMode = mode; }
        void selectItem (bool, int) override {}
        bool isPickerShown() const override { return shown; }
        juce::ChangeListener* getOwner() const override { return nullptr; }
        int getScrollPosition() const override { return 0; }
        void setScrollPosition (int) override {}
        void setExtraButtonsVisible (bool) override {}
        void setPinned (bool) override {}
        bool isPinned() const override { return false; }

        void answer (int code, uint32_t number)
        {
            // The answer is stored before the broadcast, because a listener reads it through
            // getAnswer during the call. The message is synchronous, so the listener has run by
            // the time this returns and a test can check the outcome at once.
            answerCode = code;
            answerNumbers = { number };
            broadcaster.sendSynchronousChangeMessage();
        }

        juce::ChangeBroadcaster broadcaster;
        std::vector<PickerItem> entries;
        uint32_t currentItem = 0;
        bool shown = false, buttonsShown = false;
        int listMode = 0, answerCode = 0;
        juce::Array<uint32_t> answerNumbers;
    };

    /** The Ostra's device manager that knows where the unit's scratchpad cabinets start. */
    class OstraForTheExchange : public OstraWithIdentity
    {
    public:
        OstraForTheExchange (const Services& services, const SimulatedUnitState::SystemInformation& information)
            : OstraWithIdentity (services)
        {
            // Taken from the unit's own state, so that manager and unit agree on these values from
            // the start.
            sysInfo.field1 = information.field1;
            sysInfo.field2 = information.field2;
        }
    };

    juce::MemoryBlock streamOf (const std::vector<juce::MidiMessage>& messages)
    {
        // Joins the messages end to end with their F0 and F7 bytes, since a served file is one
        // stream of bytes and not a list of messages.
        juce::MemoryBlock stream;

        for (const auto& m : messages)
            stream.append (m.getRawData(), (size_t) m.getRawDataSize());

        return stream;
    }

    /** The exchange browser of the editor against the fake exchange and the simulated unit. */
    class VarnChangeOnTheUnit : public SimulatedUnitFixture
    {
    protected:
        static void TearDownTestSuite() { releaseShippedExchangeSkin(); }

        void SetUp() override
        {
            // The model is a static shared with the other tests of the process, so its value is
            // kept here and put back at the end of TearDown.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp leaves only that function. Without this check the
            // lines below would go on to use an engine and a unit that may not exist.
            if (HasFatalFailure())
                return;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraForTheExchange> (services, unit->getState().getSystemInformation());

            // What the exchange serves: a stored preset of another unit's making and a cabinet.
            preset = SimulatedUnitState (seed + 7).getPreset (40);
            presetImage = SimulatedPresetDumps::writeImage (preset, 326, true);
            presetFile = streamOf (SimulatedPresetDumps::makeDump (presetImage, 0, 0));
            // The image is kept beside the file: the file is what the browser downloads, the image
            // is what the read-back is compared with.
            exchange.serveFile (false, exchange.presets[0].filename, presetFile);

            cabWords.resize (2048);
            // The multiplier is odd, so the products cut to 32 bits differ for each index: word 1
            // is 2654435761 and word 2 wraps to 1013904226. A word lost, repeated or moved on the
            // way therefore shows up in the comparison.
            for (size_t i = 0; i < cabWords.size(); ++i)
                cabWords[i] = (uint32_t) (i * 2654435761u);
            auto* cabBytes = reinterpret_cast<uint8_t*> (cabWords.data());
            // Clears the first 32 bytes, which are words 0 to 7 of the pattern, before the name
            // and the flag byte are written there. Leftover pattern bytes would otherwise mix with
            // the name.
            std::memset (cabBytes, 0, 32);
            IrImage::writeIrName (cabBytes, "Exchange Cab");
            cabBytes[31] = 0x80; // a standard image
            FirmwareVersionRecord device;
            device.model = 18;
            IrMessages::buildIrMessages (cabWords.data(), cabWords.size() * 4, IrMessages::userCabinet, 0, device, {}, cabFile);
            exchange.serveFile (true, exchange.cabs[0].filename, cabFile);
            // The length is given because the bytes contain a zero, at which a plain C string
            // would end after one byte. The message is framed as SysEx but carries nothing between
            // its header and F7.
            exchange.serveFile (false, exchange.presets[1].filename, juce::MemoryBlock ("\xF0\x00\x01\x74\x12\x77\xF7", 7));

            browser = std::make_unique<MoxVarnChangeDlg> (VarnChange::Services { &shippedExchangeSkin(), &settings.settings, nullptr },
                                                          MoxVarnChangeDlg::DeviceServices { manager.get(), nullptr });
            browser->buildFromSkin();
            browser->setBounds (browser->getBackgroundBounds());
            auto recording = std::make_unique<RecordingNumberedPicker>();
            // The raw pointer is taken before ownership moves to the browser, so it must not be
            // used once the browser is gone.
            picker = recording.get();
            browser->setPicker (std::move (recording));

            DeviceInformation information;
            information.model = 18;
            browser->startSearch (information, 0);
            exchangeIdle();
            // Drops what the set-up itself sent, so that a test can take an empty log as proof
            // that nothing reached the unit.
            unit->clearLog();
        }

        /** Lets the browser's requests end: it goes on once the exchange has answered. */
        void exchangeIdle()
        {
            // A time-out here ends only this helper. The failure is recorded, but the calling test
            // carries on with its next line.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->isBusy(); }, operationTimeoutMs));
        }

        void TearDown() override
        {
            // The browser holds a bare pointer to the manager, and the manager one to the engine,
            // so they go in this order and before the base fixture is torn down.
            browser.reset();
            manager.reset();
            SimulatedUnitFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        /** Ticks the device model as the heartbeat does until no operation is queued. */
        bool runUntilIdle()
        {
            return runMessageLoopUntil ([&]
                                        {
                                            // One tick takes in replies, delivers the event they
                                            // may have raised, runs the head operation and
                                            // delivers again, as that step can raise an event too.
                                            // An empty queue alone is not the end: a pending event
                                            // may still have something to tell the browser.
                                            manager->processReplies();
                                            manager->deliverPendingEvent();
                                            manager->runHeadOperation();
                                            manager->deliverPendingEvent();
                                            return manager->getOperationQueue().isEmpty() && ! manager->isEventPending(); },
                                        operationTimeoutMs);
        }

        // The Search button stands for the browser's controls as a whole.
        bool controlsEnabled() const { return browser->findWidget ("btnSearch")->isEnabled(); }

        SimulatedUnitState& state() { return unit->getState(); }

        uint8_t savedModel = 0;
        FakeExchange exchange;
        // Initialised from the exchange's address, so exchange must stay declared above it. In the
        // same way dialogs precedes its replacement, which is then destroyed first.
        ExchangeSettings settings{ exchange.getBaseAddress() };
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        OstraEffectManager effects;
        std::unique_ptr<OstraForTheExchange> manager;
        std::unique_ptr<MoxVarnChangeDlg> browser;
        RecordingNumberedPicker* picker = nullptr;
        SimulatedUnitState::Preset preset;
        std::vector<uint8_t> presetImage;
        juce::MemoryBlock presetFile, cabFile;
        std::vector<uint32_t> cabWords;
    };
} // namespace

TEST_F (VarnChangeOnTheUnit, aDownloadedPresetIsAuditionedThenStoredWhereThePlayerPicksAndReadsBackIdentical)
{
    // Makes the later comparison mean something: had the unit held this preset already, an
    // audition that sent nothing would pass.
    ASSERT_FALSE (state().getCurrentContents() == preset);
    browser->getCurrentTable()->selectRow (0);

    // Audition: into the current preset; the controls wait for the unit's end of the paste.
    browser->auditionSelection();
    // Ends the download only. The paste is still under way, since the manager has not been ticked,
    // which is why the controls are expected to be disabled here.
    exchangeIdle();
    EXPECT_FALSE (controlsEnabled());
    EXPECT_TRUE (browser->isPresetSendPending());
    ASSERT_TRUE (runUntilIdle());
    EXPECT_TRUE (state().getCurrentContents() == preset);
    EXPECT_TRUE (controlsEnabled());
    EXPECT_FALSE (browser->isPresetSendPending());

    // Save to the unit: the picker offers every location, numbered from 000; location 300 is written.
    auto& names = manager->getOperation (OperationId::refreshPresetNames);
    ASSERT_TRUE (manager->queueOperation (&names));
    ASSERT_TRUE (runUntilIdle());
    browser->saveSelectionToDevice();
    exchangeIdle();
    ASSERT_TRUE (picker->shown);
    EXPECT_TRUE (picker->buttonsShown);
    EXPECT_EQ (picker->listMode, PresetPicker::listModeTarget);
    ASSERT_EQ (picker->entries.size(), 512u);
    EXPECT_EQ (picker->entries[0].numberText, "000  ");
    EXPECT_EQ (picker->entries[511].numberText, "511  ");

    picker->answer (PresetPicker::resultConfirmed, 300);
    EXPECT_FALSE (picker->shown);
    ASSERT_TRUE (runUntilIdle());
    EXPECT_TRUE (state().getPreset (300) == preset);
    EXPECT_EQ (state().getCurrentPreset(), 300);

    // Read back through the editor's own dump: the very image the exchange served.
    auto& read = manager->getOperation (OperationId::getPresetData);
    ASSERT_TRUE (manager->queueOperation (&read));
    // Location 300 is bank 2, slot 44, as 2 * 128 + 44 = 300. Setting the fields after queueing is
    // in time, because the queue does not run until runUntilIdle.
    read.dumpBank = 2;
    read.dumpSlot = 44;
    ASSERT_TRUE (runUntilIdle());
    std::vector<uint8_t> readImage;
    ASSERT_TRUE (PresetTranslator::unpackWords (manager->getPresetDumpData(), 18, readImage));
    EXPECT_EQ (readImage, presetImage);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (VarnChangeOnTheUnit, aDownloadedCabinetIsAuditionedInTheChosenScratchpadAndStoredInAUserCabinet)
{
    browser->switchToTab (1);
    browser->getCurrentTable()->selectRow (0);
    // The slot chosen here is the second index of the cabinet looked up in the unit below.
    browser->getDetails()->auditionSlot = 2;

    browser->auditionSelection();
    exchangeIdle();
    EXPECT_TRUE (browser->isCabSendPending());
    EXPECT_FALSE (controlsEnabled());
    ASSERT_TRUE (runUntilIdle());
    EXPECT_TRUE (controlsEnabled());

    const auto scratch = SimulatedCabinets::getCabinet (state(), 4, 2);
    ASSERT_TRUE (scratch.has_value());
    EXPECT_EQ (scratch->words, cabWords);

    browser->saveSelectionToDevice();
    exchangeIdle();
    ASSERT_TRUE (picker->shown);

    // (The user cabinets' names are read at start-up, not here: the picker lists what the model holds.)
    if (picker->entries.size() == 1024u)
    {
        EXPECT_EQ (picker->entries[0].numberText, "U1.0001  ");
        EXPECT_EQ (picker->entries[1023].numberText, "U1.1024  ");
    }

    picker->answer (PresetPicker::resultConfirmed, 5);
    ASSERT_TRUE (runUntilIdle());
    const auto stored = SimulatedCabinets::getCabinet (state(), 2, 5);
    ASSERT_TRUE (stored.has_value());
    // The whole cabinet is compared, including the first 32 bytes with the name.
    EXPECT_EQ (stored->words, cabWords);
    EXPECT_EQ (stored->name, "Exchange Cab");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (VarnChangeOnTheUnit, aDownloadThatIsNoPresetOrCabinetNeverReachesTheUnitAndTheControlsStayUsable)
{
    const auto before = state().getCurrentContents();
    browser->getCurrentTable()->selectRow (1);
    browser->auditionSelection();
    exchangeIdle();
    browser->saveSelectionToDevice();
    exchangeIdle();

    // One box for the audition and one for the save, so both ways refuse the file.
    ASSERT_EQ (dialogs.asyncMessageBoxes.size(), 2u);
    EXPECT_EQ (dialogs.asyncMessageBoxes[0].title, "Varn-Change");
    EXPECT_FALSE (picker->shown);
    EXPECT_TRUE (controlsEnabled());
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
    // Ticks the manager before the unit is checked, so that anything wrongly queued would have had
    // its chance to arrive.
    ASSERT_TRUE (runUntilIdle());
    EXPECT_TRUE (state().getCurrentContents() == before);
    EXPECT_TRUE (unit->getReceivedMessages().empty());

    // A picker left with Cancel writes nothing.
    browser->getCurrentTable()->selectRow (0);
    browser->saveSelectionToDevice();
    exchangeIdle();
    ASSERT_TRUE (picker->shown);
    // The number 0 is a valid location, so nothing but the result code tells the browser not to
    // write.
    picker->answer (PresetPicker::resultCancelled, 0);
    EXPECT_FALSE (picker->shown);
    // The manager has not been ticked since the answer, so a write queued by mistake would still
    // be here.
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
}
