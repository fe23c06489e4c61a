/*
 * Sends generated impulse responses through the device manager's import operation to a simulated
 * unit, then compares the image with the words the unit stored and, where its dump allows, with an
 * export. The fixture connects engine, effect manager and device manager, and the test itself
 * drives the operations by pumping the message loop until one goes inactive. Further tests disturb
 * the acknowledgements in mid-upload and look at status, slot and message box, or ask for slots
 * that must be refused before anything is queued.
 */
#include "comm/IrMessages.h"
#include "comm/SysExCodec.h"
#include "device/DeviceNameLists.h"
#include "device/DeviceOperationTable.h"
#include "files/CabIRProcessor.h"
#include "sim/SimulatedCabinets.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    constexpr int operationTimeoutMs = 60000;

    /** An impulse response as the cabinet label imports it: a WAV entry converted with the player's settings. */
    juce::MemoryBlock convertedImage (CabIRProcessor& processor, int format, const juce::String& name)
    {
        IrEntry entry;
        // The reset comes before the fields are filled, as it would otherwise undo them.
        CabIRProcessor::resetEntry (entry);
        entry.kind = IrEntry::kindWav;
        entry.ok = true;
        entry.name = name;
        entry.channels = 1;
        entry.fileLength = 3000;
        // The buffer is longer than the 3000 samples that count; what lies behind them stays zero.
        entry.left.assign (65536, 0.0);

        // Ten silent samples, then a decaying pattern of -1, 0 and 1 at half scale. Sample 10
        // gives 0, sample 11 about 0.482 and sample 12 about -0.480; by the last one the envelope
        // has fallen to about e^-10.
        for (int i = 10; i < entry.fileLength; ++i)
            entry.left[(size_t) i] = std::exp (-i / 300.0) * ((i % 3) - 1.0) * 0.5;

        juce::MemoryBlock image;
        // A gtest ASSERT needs a function returning void, so a failed conversion is recorded here
        // and the image is still returned as it stands.
        EXPECT_TRUE (processor.convertIr (&entry, CabIRProcessor::modeMinPhase, format, image));
        return image;
    }

    /** The Ostra's device manager once it has read the unit's system information, which numbers the scratchpad. */
    class OstraWithCabinetNumbering : public OstraWithIdentity
    {
    public:
        OstraWithCabinetNumbering (const Services& services, const SimulatedUnitState::SystemInformation& information)
            : OstraWithIdentity (services)
        {
            takeCabinetNumbering (information);
        }
    };

    /** The cabinet import and export through the device manager's operations, the real engine and the simulated unit. */
    class CabinetImport : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp returns only from that function. Without this
            // check the lines below would go on to use an engine and a unit that may not exist.
            if (HasFatalFailure())
                return;

            // The current model is shared by the whole process, so the value found here is kept
            // for TearDown to put back; otherwise later tests would run with this one's model.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithCabinetNumbering> (services, unit->getState().getSystemInformation());
        }

        void TearDown() override
        {
            // The manager holds a plain pointer to the engine, so it has to go before the base
            // fixture takes its parts down.
            manager.reset();
            SysExCodec::currentModel = savedModel;
            SimulatedUnitFixture::TearDown();
        }

        // Plays the part of the editor's regular tick: each pass takes in replies, advances the
        // operation at the head of the queue and delivers pending events after both steps, until
        // this operation is inactive. It then waits for the unit to fall idle, so that a test
        // reads its stored state after the last message was handled. The status is copied before
        // reset(), which makes the operation object ready for its next use.
        uint32_t runUntilEnded (PresetStateMachine& operation)
        {
            const bool ended = runMessageLoopUntil ([&]
                                                    {
                                                        manager->processReplies();
                                                        manager->deliverPendingEvent();
                                                        manager->runHeadOperation();
                                                        manager->deliverPendingEvent();
                                                        return operation.active == 0; },
                                                    operationTimeoutMs);
            EXPECT_TRUE (ended) << operation.name << " did not end";
            EXPECT_TRUE (unit->waitUntilIdle (30000));
            const auto status = operation.status;
            operation.reset();
            return status;
        }

        /** Imports the image into a slot and answers how the operation ended. */
        uint32_t importInto (int bank, int slot, const juce::MemoryBlock& image)
        {
            // Refers to the manager's own operation object, the one whose end is awaited below, so
            // it must not be copied.
            auto& operation = manager->getOperation (OperationId::importUserCab);
            EXPECT_TRUE (manager->importUserCab (bank, slot, image));
            return runUntilEnded (operation);
        }

        /** Reads a slot back through the editor's export and assembles the unit's dump; empty when it failed. */
        juce::MemoryBlock exportFrom (int bank, int slot)
        {
            auto& operation = manager->getOperation (OperationId::exportUserCab);
            EXPECT_TRUE (manager->requestExportUserCab (bank, slot));
            const auto status = runUntilEnded (operation);
            juce::MemoryBlock image;

            // Only a finished export is parsed. After any other status the image stays empty,
            // which no comparison with a real image can mistake for success.
            if (status == KelStateMachine::done)
            {
                EXPECT_TRUE (IrMessages::parseIrFile (manager->getCabDumpData().getData(), manager->getCabDumpData().getSize(), image));
            }

            return image;
        }

        // The words the unit holds for a slot, read directly from its state without any messages.
        // A slot without a cabinet gives an empty vector, so "unchanged" can be checked for empty
        // slots as well.
        std::vector<uint32_t> storedWords (int bank, int slot)
        {
            const auto cabinet = SimulatedCabinets::getCabinet (unit->getState(), bank, slot);
            return cabinet.has_value() ? cabinet->words : std::vector<uint32_t>{};
        }

        // Compares the image with the words as they lie in memory, hence in the host's byte order.
        // The size, four bytes per word, is checked first so that memcmp stays inside both.
        static bool sameWords (const juce::MemoryBlock& image, const std::vector<uint32_t>& words)
        {
            return image.getSize() == words.size() * 4 && std::memcmp (image.getData(), words.data(), image.getSize()) == 0;
        }

        uint8_t savedModel = 0;
        // Declared before the manager, which keeps its address: members are destroyed in reverse
        // order, so the manager goes first.
        OstraEffectManager effects;
        std::unique_ptr<OstraWithCabinetNumbering> manager;
        RecordingDialogService dialogs;
        // Must follow dialogs, which it is built from; at the end the replacement is then undone
        // while that object still exists.
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        CabIRProcessor processor;
    };
} // namespace

TEST_F (CabinetImport, aConvertedImpulseResponseIsStoredInAUserCabinetAndReadsBackIdentical)
{
    struct Case
    {
        const char* what;
        int format;
        int bank;
        int slot;
        bool readBack; // the unit's 0x19 dump does not carry DeepRes images
    };

    // Slots count from zero, so 1023 is the last one of the user bank. The cases cover each of the
    // three formats and both writable banks.
    const Case cases[] = {
        { "ZenRes into a user cabinet", CabIRProcessor::formatZenRes, CabinetBanks::user, 12, true },
        { "normal into the scratchpad", CabIRProcessor::formatNormal, CabinetBanks::scratchpad, 3, true },
        { "DeepRes into a user cabinet", CabIRProcessor::formatDeepRes, CabinetBanks::user, 1023, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = convertedImage (processor, c.format, "Imported Cab");
        ASSERT_EQ (importInto (c.bank, c.slot, image), (uint32_t) KelStateMachine::done);
        EXPECT_TRUE (sameWords (image, storedWords (c.bank, c.slot)));

        EXPECT_EQ (SimulatedCabinets::getCabinet (unit->getState(), c.bank, c.slot)->name, "Imported Cab");

        if (c.readBack)
        {
            const auto readBack = exportFrom (c.bank, c.slot);
            EXPECT_EQ (readBack, image);
        }
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (CabinetImport, anUploadTheUnitDoesNotTakeWholeNeverEndsDoneAndLeavesTheSlot)
{
    // Taken before the first fault, as the state that failed uploads have to leave behind.
    const auto before = storedWords (CabinetBanks::user, 20);
    const auto image = convertedImage (processor, CabIRProcessor::formatZenRes, "Broken Upload");

    struct Case
    {
        const char* what;
        std::function<void()> fault;
        bool recovered = false; // the slot reads back as it was and the upload, sent again, goes through
    };

    // Each fault picks a reply by what its request is: the acknowledgement of a data message.
    SimulatedUnitPorts::FaultTarget dataMessage;
    // Limits the fault to one kind of message and lets three of them through, so the transfer is
    // already under way when it strikes.
    dataMessage.function = 0x7B;
    dataMessage.skip = 3;

    // The one recovered comes last: the slot then holds the cabinet.
    const Case cases[] = {
        // Every acknowledgement from the fourth on, at every try the writer makes: the upload never gets to its end.
        { "an acknowledgement lost at every try", [&]
          { unit->setFaultTarget (dataMessage); unit->dropNextReplies (1000); } },
        { "the unit gone mid-transfer", [&]
          { unit->setFaultTarget (dataMessage); unit->setSilent (true); } },
        { "an acknowledgement garbled once", [&]
          { unit->setFaultTarget (dataMessage); unit->garbleNextReplies (1); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied for each case, so the single box expected below belongs to this upload and not
        // to an earlier one.
        dialogs.messageBoxes.clear();
        c.fault();
        const auto status = importInto (CabinetBanks::user, 20, image);
        // Faults and silence are set by separate calls, so both are lifted here, once the import
        // has ended; the next case must start with a unit that answers.
        unit->applyFaultCommand ("clear");
        unit->setSilent (false);

        if (c.recovered)
        {
            EXPECT_EQ (status, (uint32_t) KelStateMachine::done);
            EXPECT_TRUE (sameWords (image, storedWords (CabinetBanks::user, 20)));
            // The slot now holds the new image, so the checks for an untouched slot do not apply.
            continue;
        }

        EXPECT_NE (status, (uint32_t) KelStateMachine::done);
        EXPECT_EQ (storedWords (CabinetBanks::user, 20), before);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        // The text counts slots from one, with four digits: slot 20 of the user bank is named
        // U:0021.
        EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("IR U:0021: as it was")) << dialogs.messageBoxes[0].text;
    }

    // With the unit well again, the same import goes through.
    ASSERT_EQ (importInto (CabinetBanks::user, 20, image), (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (sameWords (image, storedWords (CabinetBanks::user, 20)));
}

TEST_F (CabinetImport, slotsOutsideTheWritableBanksAreRefusedBeforeAnythingIsSent)
{
    const auto image = convertedImage (processor, CabIRProcessor::formatNormal, "Nowhere");
    juce::MemoryBlock messages;

    // Slot 0 would be a valid number, so here it is the bank that is refused.
    EXPECT_FALSE (manager->importCabImpulseResponse (CabinetBanks::factory1, 0, image, false, messages));
    // One past slot 1023, which the first test fills.
    EXPECT_FALSE (manager->importCabImpulseResponse (CabinetBanks::user, 1024, image, false, messages));
    EXPECT_FALSE (manager->importCabImpulseResponse (CabinetBanks::scratchpad, 16, image, false, messages));
    EXPECT_FALSE (manager->importCabImpulseResponse (CabinetBanks::scratchpad, -1, image, false, messages));
    // All four calls share this block, so it also shows that a refusal leaves no half-built
    // messages behind.
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
}
