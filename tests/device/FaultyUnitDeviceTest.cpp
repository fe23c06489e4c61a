#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManagerThread.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedNames.h"

#include "device/ParameterSearch.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <vector>

// The name and definition reads against a unit that answers late, twice, garbled, from another
// model, refused or never: whatever it does, every name lands at its own number or is marked unread.

namespace
{
    constexpr int64_t faultSeed = 23;
    constexpr int numPresets = 512;

    /** Longer than a request's time-out: the answer arrives while a later request waits. */
    /**
        A late answer is held far beyond any time-out, and let go once the unit has received a request
        after the one it answers: the requester has given up on it by then, however slowly it ran.
    */
    constexpr int lateMs = 600000;

    class FaultyUnitTest : public SimulatedJobFixture
    {
    protected:
        FaultyUnitTest() : SimulatedJobFixture (faultSeed) {}

        /** Runs a job on a new thread of the device manager's factory, with the faults the commands set. */
        void runFaultyJob (uint32_t code, uint32_t argument, const std::vector<juce::String>& faults, uint32_t timeoutMs = DeviceManagerThread::requestTimeoutMs)
        {
            unit->clearFaults();

            for (const auto& fault : faults)
                ASSERT_TRUE (unit->applyFaultCommand (fault).startsWith ("ok")) << fault;

            thread = manager->createDeviceManagerThread (manager->getDeviceInformation(), {});
            ASSERT_NE (thread, nullptr);
            thread->setRequestTimeout (timeoutMs);

            const bool holdsLateAnswers = std::any_of (faults.begin(), faults.end(), [] (const juce::String& fault)
                                                       { return fault.startsWith ("late "); });

            if (! holdsLateAnswers)
            {
                runJob (code, argument);
            }
            else
            {
                // The job asks one thing at a time: a second request with an answer still due means
                // that it gave up on the first. (Messages the unit never answers do not count.)
                unit->clearLog();
                ASSERT_TRUE (thread->setJob (code, argument));
                ASSERT_TRUE (thread->startThread());
                ASSERT_TRUE (runMessageLoopUntil ([this]
                                                  {
                                                      const auto asked = unit->getNumReceivedMessages() - (int) unit->getUnansweredMessages().size();

                                                      if (asked > unit->getNumRepliesSent() + 1)
                                                          unit->sendWaitingRepliesNow();

                                                      return ! thread->isThreadRunning();
                                                  },
                                                  jobTimeoutMs));
            }

            unit->clearFaults();
            unit->sendWaitingRepliesNow();
            ASSERT_TRUE (unit->waitUntilIdle (10000)); // late answers too have gone out
        }

        juce::String presetName (int number) { return state().getPresetName (number).trim(); }

        juce::StringArray namesInStore (uint16_t blockId, uint16_t paramId) const
        {
            const auto list = effects.findParamDef (blockId, paramId);
            return list.has_value() ? list->valueTexts : juce::StringArray();
        }
    };

    struct FaultCase
    {
        const char* name;
        std::vector<juce::String> faults;
        bool faultedItemRead; // whether the faulted item still arrives (its own answer comes too)
    };

    /** The faults of each class, aimed at the answers to the requests the target names. */
    std::vector<FaultCase> faultCasesFor (const juce::String& target)
    {
        return {
            { "late", { target, "late 1 " + juce::String (lateMs) }, false },
            { "lost", { target, "drop 1" }, false },
            { "garbled: fewer bytes than announced", { target, "garble 1" }, false },
            { "garbled: checksum", { target, "corrupt 1" }, false },
            { "refused", { target, "refuse 1" }, false },
            { "another model", { target, "model 1" }, false },
            { "twice", { target, "duplicate 1" }, true },
            { "after the previous answer again", { target, "stale 1" }, true },
            { "after an unasked message", { target, "unsolicited 1" }, true },
            { "reordered", { target, "reorder 1" }, true },
        };
    }
} // namespace

TEST_F (FaultyUnitTest, everyFaultOfOnePresetNameLeavesEveryOtherNameAtItsOwnNumber)
{
    constexpr int faulted = 200;

    for (const auto& c : faultCasesFor ("target id=42 value=" + juce::String (faulted)))
    {
        SCOPED_TRACE (c.name);
        runFaultyJob (DeviceManagerThread::jobReadPresetNames, 0, c.faults);

        const auto& names = thread->getPresetNames();
        ASSERT_EQ (names.size(), numPresets);

        for (int i = 0; i < numPresets; ++i)
        {
            if (i == faulted && ! c.faultedItemRead)
            {
                EXPECT_EQ (names[i], NameListTexts::unread);
            }
            else
            {
                EXPECT_EQ (names[i].trim(), presetName (i)) << i;
            }
        }
    }
}

TEST_F (FaultyUnitTest, aLateCabinetNameIsNotTakenForAnotherSlotAndFindEmptyCabOffersNoUsedSlot)
{
    constexpr int faultedSlot = 40;
    const auto cabinetId = CabinetBanks::getCabinetId (CabinetBanks::user, faultedSlot);

    // The first try times out, the second is answered, and the late answer arrives while later slots are read.
    runFaultyJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) -1,
                  { "target id=75 a=" + juce::String (cabinetId), "late 1 " + juce::String (lateMs) });

    const auto names = namesInStore (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (CabinetBanks::user));
    ASSERT_EQ (names.size(), SimulatedNames::cabinetSlots[CabinetBanks::user]);

    for (int slot = 0; slot < names.size(); ++slot)
        EXPECT_EQ (names[slot], SimulatedNames::getCabinet (faultSeed, CabinetBanks::user, slot)->name) << slot;

    for (int from : { 0, faultedSlot, 500 })
    {
        const auto empty = manager->findEmptyCab (CabinetBanks::user, from);
        ASSERT_GE (empty, from);
        EXPECT_TRUE (SimulatedNames::getCabinet (faultSeed, CabinetBanks::user, empty)->isEmpty()) << empty;
    }
}

TEST_F (FaultyUnitTest, aValueNameLostOrLateStaysUnreadAtItsOwnValueAndTheOthersKeepTheirs)
{
    const auto found = findSimulatedParameter (SimulatedDefinitions::formatEnumerated, 4.0f);
    ASSERT_TRUE (found.has_value());
    const auto& definition = found->definition;
    const int faultedIndex = 2;
    const auto faultedValue = (int64_t) definition.minValue + faultedIndex;
    const auto target = "target id=31 a=" + juce::String (found->blockId) + " value=" + juce::String (faultedValue);

    for (const auto& c : faultCasesFor (target))
    {
        SCOPED_TRACE (c.name);
        runFaultyJob (DeviceManagerThread::jobReadParamDefinition, (uint32_t) found->blockId | ((uint32_t) found->paramId << 16), c.faults);

        const auto names = namesInStore (found->blockId, found->paramId);
        ASSERT_EQ (names.size(), definition.numValueNames);

        for (int i = 0; i < definition.numValueNames; ++i)
        {
            if (i == faultedIndex && ! c.faultedItemRead)
            {
                EXPECT_EQ (names[i], NameListTexts::unread);
            }
            else
            {
                EXPECT_EQ (names[i], SimulatedDefinitions::getValueName (definition, i)) << i;
            }
        }
    }
}

TEST_F (FaultyUnitTest, aFullNameReadWithATenthOfTheAnswersLostLateOrCorruptedPutsEveryNameReadAtItsOwnNumber)
{
    // Short time-outs keep the many faults quick; the late answers still come after them.
    constexpr uint32_t shortTimeoutMs = 100;
    const std::vector<juce::String> faults { "seed 5", "fractions 0.04 0.03 0.03 170" };

    runFaultyJob (DeviceManagerThread::jobReadPresetNames, 0, faults, shortTimeoutMs);

    const auto& names = thread->getPresetNames();
    ASSERT_EQ (names.size(), numPresets);
    int unread = 0;

    for (int i = 0; i < numPresets; ++i)
    {
        if (names[i] == NameListTexts::unread)
        {
            ++unread;
        }
        else
        {
            EXPECT_EQ (names[i].trim(), presetName (i)) << i;
        }
    }

    EXPECT_GT (unread, 0);
    EXPECT_LT (unread, numPresets / 2);

    // Every cabinet bank; a slot is tried three times, so most faults are read on a later try.
    for (const auto bank : { CabinetBanks::factory1, CabinetBanks::factory2, CabinetBanks::user, CabinetBanks::legacy })
    {
        SCOPED_TRACE (bank);
        runFaultyJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) bank, faults, shortTimeoutMs);

        const auto& cabinets = thread->getCabinetNames();
        ASSERT_EQ (cabinets.size(), SimulatedNames::cabinetSlots[bank]);

        for (int slot = 0; slot < cabinets.size(); ++slot)
        {
            if (cabinets[slot].name != NameListTexts::unread)
            {
                EXPECT_EQ (cabinets[slot].name, SimulatedNames::getCabinet (faultSeed, bank, slot)->name) << slot;
            }
        }
    }
}

//==============================================================================
TEST_F (FaultyUnitTest, aUnitRepluggedAsNewPortsOfTheSameNameIsReconnectedAndAnswersAgain)
{
    const auto oldInput = unit->getInputIdentifier();
    ASSERT_TRUE (unit->applyFaultCommand ("replug").startsWith ("ok"));
    ASSERT_NE (unit->getInputIdentifier(), oldInput);

    // The engine notices that its ports are no longer the listed ones and opens the new pair.
    juce::String openInput, openOutput;
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          engine->getPortIdentifier (true, openInput);
                                          engine->getPortIdentifier (false, openOutput);
                                          return openInput == unit->getInputIdentifier()
                                              && openOutput == unit->getOutputIdentifier() && engine->isConnected(); },
                                      30000));

    juce::MidiMessage question;
    SysExCodec::buildFrame (question, SysExCodec::functionFirmwareVersion, nullptr, 0, SysExCodec::modelOstra);
    SysExTransaction transaction (DeviceManagerThread::requestTimeoutMs);
    SysExCodec::assignMessage (transaction.request, question);
    engine->queueTransaction (&transaction);

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return transaction.getStatus() != SysExTransaction::pending; },
                                      30000));
    EXPECT_EQ (transaction.getStatus(), (uint32_t) SysExTransaction::complete);
}
