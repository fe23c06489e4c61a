/*
 * Runs the device manager's background jobs for names and parameter definitions against a
 * simulated unit, then compares three places: the results on the job thread, the lists in the
 * effect manager and the requests the unit logged. A test prepares the unit or a fault first,
 * starts a job with a code and an argument, and waits for the thread to exit before reading its
 * results. The expected names come from the same seed as the unit's. The last tests put a
 * different peer on the port pair, one that claims absurdly large counts, to check that the jobs
 * keep to their caps.
 */
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/VirtualMidiPorts.h"
#include "core/BlockIdFunctions.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "device/OstraDeviceManagerThread.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/ParameterSearch.h"
#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace
{
    // The fixture's unit and the lookups in SimulatedNames must use the same seed, or the expected
    // cabinets would not be those the unit holds.
    constexpr int64_t nameJobsSeed = 7;

    /** The real engine and the Ostra's job threads talking to a peer on an in-process port pair. */
    class NameJobsTest : public SimulatedJobFixture
    {
    protected:
        NameJobsTest() : SimulatedJobFixture (nameJobsSeed) {}

        /** Starts a job on a new thread of the device manager's factory; the unit's log starts empty. */
        void startJob (uint32_t code, uint32_t argument)
        {
            // A derived fixture that publishes its own peer leaves the unit unset, and then there
            // is no log to clear.
            if (unit != nullptr)
                unit->clearLog();

            thread = manager->createDeviceManagerThread (manager->getDeviceInformation(), {});
            // Makes sure the factory chose the Ostra's thread class, since the job codes used here
            // would otherwise run through other code.
            ASSERT_NE (dynamic_cast<OstraDeviceManagerThread*> (thread.get()), nullptr);
            // The job has to be set before the thread starts, because the running thread acts on
            // it. A failed assertion here leaves this helper only, and the test goes on to its
            // wait.
            ASSERT_TRUE (thread->setJob (code, argument));
            ASSERT_TRUE (thread->startThread());
        }

        bool waitForJob (int timeoutMs = jobTimeoutMs)
        {
            return thread->waitForThreadToExit (timeoutMs);
        }

        juce::StringArray namesInStore (uint16_t blockId, uint16_t paramId) const
        {
            // A missing definition gives an empty list, so the size checks in the tests fail
            // cleanly instead of reading an empty optional.
            const auto list = effects.findParamDef (blockId, paramId);
            return list.has_value() ? list->valueTexts : juce::StringArray();
        }

        std::vector<uint32_t> valuesInStore (uint16_t paramId) const
        {
            // The values run parallel to the names under the same parameter id: entry n describes
            // the cabinet in slot n.
            const auto list = effects.findParamDef (EffectManager::cabinetBlockId, paramId);
            return list.has_value() ? list->values : std::vector<uint32_t>();
        }

        /** The kind the device manager gives a cabinet of the simulated unit. */
        static uint32_t kindOf (const SimulatedNames::Cabinet& cabinet)
        {
            // A cabinet code of 0 is kind 0, and whatever else the code holds becomes kind 1.
            return cabinet.code == 0 ? 0u : 1u;
        }

        /** The first empty user slot of the simulated unit at or after a slot. */
        static int firstEmptyUserSlotFrom (int slot)
        {
            for (int i = slot; i < SimulatedNames::cabinetSlots[CabinetBanks::user]; ++i)
                if (SimulatedNames::getCabinet (nameJobsSeed, CabinetBanks::user, i)->isEmpty())
                    return i;

            // No slot found. Callers check for this before using the result as a slot number.
            return -1;
        }
    };
}

//==============================================================================
TEST_F (NameJobsTest, all512PresetNamesArriveAtTheirNumbers)
{
    startJob (DeviceManagerThread::jobReadPresetNames, 0);
    ASSERT_TRUE (waitForJob());

    const auto& names = thread->getPresetNames();
    // The size is asserted first because the loop below indexes up to 511.
    ASSERT_EQ (names.size(), 512);

    for (int i = 0; i < 512; ++i)
        EXPECT_EQ (names[i].trim(), unit->getState().getPresetName (i).trim()) << i;

    // One request per preset and none repeated, with the preset number in the value field, running
    // from 0 to 511.
    const auto requests = receivedRequests (SimulatedNames::requestPresetName);
    ASSERT_EQ (requests.size(), 512u);
    EXPECT_EQ (requests.front().value, 0u);
    EXPECT_EQ (requests.back().value, 511u);

    // The store must hold the very list the thread collected, padding included.
    EXPECT_EQ (namesInStore (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId), names);

    juce::StringArray shown;
    // The list handed out for display has its padding trimmed, unlike the stored one.
    manager->getPresetNameList (shown, false);
    EXPECT_EQ (shown[511], unit->getState().getPresetName (511).trim());
}

TEST_F (NameJobsTest, aPresetNameLostInTheMiddleStaysUnreadAndTheLaterNamesKeepTheirNumbers)
{
    constexpr int lostPreset = 300;

    // The reply lost is the one to the request for this preset's name (the number travels as the
    // request's value; the id the job sends depends on the model), whenever it is asked.
    ASSERT_TRUE (unit->applyFaultCommand ("target a=0 b=0 value=" + juce::String (lostPreset)).startsWith ("ok"));
    // A single lost reply is enough to leave a preset name unread, because a second try would have
    // been answered. Cabinet names, in contrast, are tried several times.
    ASSERT_TRUE (unit->applyFaultCommand ("drop 1").startsWith ("ok"));
    startJob (DeviceManagerThread::jobReadPresetNames, 0);
    ASSERT_TRUE (waitForJob());

    const auto& names = thread->getPresetNames();
    ASSERT_EQ (names.size(), 512);
    EXPECT_EQ (names[lostPreset], NameListTexts::unread);

    // If the lost entry were left out instead of filled with a placeholder, presets 301 to 511
    // would move down by one and fail here.
    for (int i = 0; i < 512; ++i)
    {
        if (i != lostPreset)
        {
            EXPECT_EQ (names[i].trim(), unit->getState().getPresetName (i).trim()) << i;
        }
    }

    const auto inStore = namesInStore (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);
    ASSERT_EQ (inStore.size(), 512);
    EXPECT_EQ (inStore[lostPreset], NameListTexts::unread);
    // The neighbour after the gap is checked in the store too, as a shift there would load the
    // wrong preset for a chosen name.
    EXPECT_EQ (inStore[lostPreset + 1].trim(), unit->getState().getPresetName (lostPreset + 1).trim());
}

TEST_F (NameJobsTest, aUserCabinetLostThreeTimesStaysUnreadAndIsNeverOfferedAsEmpty)
{
    // Lose a slot that the unit holds empty: it must not be offered for an import.
    const int lostSlot = firstEmptyUserSlotFrom (100);
    // The second empty slot is what a search starting at the lost one should return.
    const int nextEmptySlot = firstEmptyUserSlotFrom (lostSlot + 1);
    // A result of -1 from either search would make the rest of the test meaningless.
    ASSERT_GT (lostSlot, 0);
    ASSERT_GT (nextEmptySlot, lostSlot);

    // Every reply to a request for that slot's name is lost, whenever it is asked.
    const auto lostId = (int) CabinetBanks::getCabinetId (CabinetBanks::user, lostSlot);
    ASSERT_TRUE (unit->applyFaultCommand ("target id=" + juce::String ((int) OstraDeviceManagerThread::requestCabinetName) + " a=" + juce::String (lostId)).startsWith ("ok"));
    // As many replies are dropped as the job makes tries. With one fewer, the last try would
    // succeed and the slot would be read.
    ASSERT_TRUE (unit->applyFaultCommand ("drop " + juce::String (OstraDeviceManagerThread::cabinetNameTries)).startsWith ("ok"));
    // The argument -1 reads the whole user bank and then the scratchpad; -2, used further down,
    // reads the scratchpad alone.
    startJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) -1);
    ASSERT_TRUE (waitForJob());

    const auto userParam = CabinetBanks::getNameListParamId (CabinetBanks::user);
    const auto names = namesInStore (EffectManager::cabinetBlockId, userParam);
    const auto values = valuesInStore (userParam);
    // Both lists must span the full bank even with a slot lost, so that the index remains the slot
    // number.
    ASSERT_EQ (names.size(), 1024);
    ASSERT_EQ (values.size(), 1024u);

    for (int slot = 0; slot < 1024; ++slot)
    {
        if (slot == lostSlot)
            continue;

        const auto cabinet = SimulatedNames::getCabinet (nameJobsSeed, CabinetBanks::user, slot);
        EXPECT_EQ (names[slot], cabinet->name) << slot;
        EXPECT_EQ (values[(size_t) slot], kindOf (*cabinet)) << slot;
    }

    EXPECT_EQ (names[lostSlot], NameListTexts::unread);
    // The unknown value is what sets this slot apart from an empty one, although the unit really
    // holds it empty.
    EXPECT_EQ (values[(size_t) lostSlot], CabinetBanks::unknownValue);
    // Starting right at the lost slot, the search must pass over it. Offering it would risk
    // overwriting a cabinet whose name simply never arrived.
    EXPECT_EQ (manager->findEmptyCab (CabinetBanks::user, lostSlot), nextEmptySlot);
    // Starting at 0, the search still finds the ordinary first empty slot, so the unread entry
    // does not disturb the rest of the bank.
    EXPECT_EQ (manager->findEmptyCab (CabinetBanks::user, 0), firstEmptyUserSlotFrom (0));

    juce::String shown;
    uint32_t value = 0;
    ASSERT_TRUE (manager->getCabName (CabinetBanks::user, lostSlot, shown, value));
    EXPECT_EQ (shown, "<UNREAD>");

    // The scratchpad follows the user bank and stays with the thread for the device manager.
    const auto& scratch = thread->getCabinetNames();
    // The thread keeps the bank read last, so there are 16 entries here and not 1024 + 16.
    ASSERT_EQ (scratch.size(), 16);

    for (int slot = 0; slot < 16; ++slot)
    {
        const auto cabinet = SimulatedNames::getCabinet (nameJobsSeed, CabinetBanks::scratchpad, slot);
        // An empty scratchpad slot is renamed "EMPTY", whereas the user bank's list above keeps
        // the unit's own text for empty slots.
        EXPECT_EQ (scratch[slot].name, cabinet->isEmpty() ? juce::String ("EMPTY") : cabinet->name) << slot;
        EXPECT_EQ (scratch[slot].value, kindOf (*cabinet)) << slot;
    }

    // Three tries of the lost slot, one of every other.
    EXPECT_EQ (receivedRequests (OstraDeviceManagerThread::requestCabinetName).size(), 1024u + 2u + 16u);
}

TEST_F (NameJobsTest, theScratchpadAloneIsSixteenRequests)
{
    startJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) -2);
    ASSERT_TRUE (waitForJob());

    const auto requests = receivedRequests (OstraDeviceManagerThread::requestCabinetName);
    ASSERT_EQ (requests.size(), 16u);
    // The scratchpad's ids follow one another from 4096, so the sixteenth is 4096 + 15 = 4111.
    EXPECT_EQ (requests.front().value, 4096u);
    EXPECT_EQ (requests.back().value, 4111u);
    EXPECT_EQ (thread->getCabinetNames().size(), 16);
    // The shorter job must not create a list for the user bank, since a list without names read
    // into it would pass for a real one.
    EXPECT_FALSE (effects.findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (CabinetBanks::user)).has_value());
}

TEST_F (NameJobsTest, theLegacyBankIsRead189SlotsLong)
{
    startJob (DeviceManagerThread::jobReadCabinetNames, (uint32_t) CabinetBanks::legacy);
    // An ordinary bank number as the argument reads that bank and nothing else.
    ASSERT_TRUE (waitForJob());

    const auto& cabinets = thread->getCabinetNames();
    ASSERT_EQ (cabinets.size(), 189);
    // The unit numbers these names from 1, so index 0 is "001" and index 188 is "189".
    EXPECT_EQ (cabinets[0].name, "Legacy 001");
    EXPECT_EQ (cabinets[188].name, "Legacy 189");
    EXPECT_EQ (cabinets[188].value, 1u);
}

TEST_F (NameJobsTest, thePresetAndSceneListSkipsEmptyPresetsAndReturnsToTheStartingPreset)
{
    auto& unitState = unit->getState();
    // Preset 0 gets the name that marks an empty preset, so the listing must begin with preset 1.
    unitState.setPresetName (0, "<EMPTY>");

    auto twoScenes = unitState.getPreset (1);
    twoScenes.name = "Two Scenes";
    // The generated scene names are cleared first. Just the two set below may then appear in the
    // text.
    twoScenes.sceneNames = {};
    twoScenes.sceneNames[0] = "Verse";
    twoScenes.sceneNames[2] = "Solo";
    unitState.setPreset (1, twoScenes);

    PresetBlockList current;
    current.setPresetNumber (42);
    // The job takes the preset to return to from the block list the manager polled last, so it
    // must be stored before the job starts. The unit is set to the same preset to match.
    manager->storePolledBlockList (current);
    unitState.setCurrentPreset (42);

    startJob (DeviceManagerThread::jobListPresetSceneNames, 0);
    ASSERT_TRUE (waitForJob());

    const auto& text = thread->getResultText();
    // Scenes are shown counting from 1, so indices 0 and 2 appear as 1 and 3 and the unnamed one
    // between them is left out. Presets keep their zero-based number in three digits.
    EXPECT_TRUE (text.startsWith ("001: Two Scenes\n\t1: Verse\n\t3: Solo\n002: ")) << text.substring (0, 120);
    EXPECT_TRUE (text.contains ("\n511: "));
    EXPECT_FALSE (text.contains ("000: "));

    const auto changes = receivedRequests (SimulatedNames::requestChangePreset);
    // The job reads scene names by loading each of the 512 presets, the empty one included, and
    // one more change goes back to 42.
    ASSERT_EQ (changes.size(), 513u);
    EXPECT_EQ (changes.back().value, 42u);
    EXPECT_EQ (unitState.getCurrentPreset(), 42);
}

TEST_F (NameJobsTest, theBlockQueriesAskForTheParameterTheirFirmwareKnows)
{
    // The firmware set here decides, for the calls up to the next setFirmware, which parameter is
    // asked for and whether a request goes out.
    manager->setFirmware (2, 2);
    manager->sendBlockQuery (58);
    // Block 1 yields no request, and neither does the extended query for block 58 on this
    // firmware, so the five calls produce three messages.
    manager->sendBlockQuery (1);
    manager->sendBlockQueryExtended (58);
    manager->setFirmware (2, 3);
    manager->sendBlockQuery (66);
    manager->setFirmware (9, 2);
    manager->sendBlockQueryExtended (70);

    ASSERT_TRUE (unit->waitForReceivedMessages (3, 30000));
    // Waiting until the unit is idle gives a fourth message time to arrive, so the exact count
    // that follows means something.
    ASSERT_TRUE (unit->waitUntilIdle (30000));
    EXPECT_EQ (unit->getNumReceivedMessages(), 3);

    const auto queries = receivedRequests (OstraDeviceManager::blockQueryRequestId);
    ASSERT_EQ (queries.size(), 2u);
    // The same kind of query asks for parameter 10001 on firmware 2.2 and, for block 66 on 2.3,
    // for 16301.
    EXPECT_EQ (std::make_pair (queries[0].a, queries[0].b), std::make_pair (58u, 10001u));
    EXPECT_EQ (std::make_pair (queries[1].a, queries[1].b), std::make_pair (66u, 16301u));

    const auto extended = receivedRequests (OstraDeviceManager::extendedBlockQueryRequestId);
    ASSERT_EQ (extended.size(), 1u);
    EXPECT_EQ (std::make_pair (extended[0].a, extended[0].b), std::make_pair (70u, 16301u));

    // Reply processing takes the answered queries off the list and frees them.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          // Answered queries stay on the manager's list until its
                                          // replies are processed, so the loop has to do that
                                          // itself.
                                          manager->processReplies();
                                          return manager->getNumRequestsAwaitingReplies() == 0; },
                                      30000));
    EXPECT_EQ (manager->getNumRequestsAwaitingReplies(), 0);
}

//==============================================================================
TEST_F (NameJobsTest, oneParameterIsReadAgainWithTheNamesOfItsValues)
{
    const auto found = findSimulatedParameter (SimulatedDefinitions::formatEnumerated);
    ASSERT_TRUE (found.has_value());
    const auto& expected = found->definition;

    // A name left from an earlier read must not stay in front of the new ones.
    effects.addParamValueText (found->blockId, found->paramId, "STALE");

    // The argument packs two 16-bit ids, the block in the low half and the parameter in the high
    // half: block 58 with parameter 10 is 58 + 10 * 65536 = 655418.
    startJob (DeviceManagerThread::jobReadParamDefinition, (uint32_t) found->blockId | ((uint32_t) found->paramId << 16));
    ASSERT_TRUE (waitForJob());

    const auto definition = effects.findParamDef (found->blockId, found->paramId);
    ASSERT_TRUE (definition.has_value());
    EXPECT_EQ (definition->minValue, expected.minValue);
    EXPECT_EQ (definition->maxValue, expected.maxValue);
    // The exact count fails if "STALE" survives in front of the new names or if the names were
    // added twice.
    ASSERT_EQ (definition->valueTexts.size(), expected.numValueNames);

    for (int i = 0; i < expected.numValueNames; ++i)
        EXPECT_EQ (definition->valueTexts[i], SimulatedDefinitions::getValueName (expected, i)) << i;
}

TEST_F (NameJobsTest, allDefinitionsAreReadAskingOnlyForTheWantedParametersAndTheFactoryCabinetsFollow)
{
    startJob (DeviceManagerThread::jobReadAllDefinitions, 0);
    // Definitions for every block take far longer than a single list, hence the longer limit.
    ASSERT_TRUE (waitForJob (300000));

    // Goes through what was actually asked, so a single request for an unwanted parameter is
    // reported with its block and parameter.
    for (const auto& request : receivedRequests (SimulatedDefinitions::requestParamDefinition))
        EXPECT_TRUE (OstraDeviceManagerThread::wantsOstraParamDefinition ((int32_t) layoutTypeOfBlockId (request.a), (int32_t) request.b))
            << request.a << "/" << request.b;

    const auto found = findSimulatedParameter (SimulatedDefinitions::formatEnumerated);
    ASSERT_TRUE (found.has_value());
    const auto definition = effects.findParamDef (found->blockId, found->paramId);
    ASSERT_TRUE (definition.has_value());
    // Enumerated parameters must have got their value names in the same job, not just their
    // ranges.
    EXPECT_EQ (definition->valueTexts.size(), found->definition.numValueNames);

    // The factory banks are stored as parameters of the cabinet block with ids from 65520 on. The
    // third has 189 slots, the length of the legacy bank.
    EXPECT_EQ (namesInStore (EffectManager::cabinetBlockId, 65520).size(), 1024);
    EXPECT_EQ (namesInStore (EffectManager::cabinetBlockId, 65521).size(), 1024);
    EXPECT_EQ (namesInStore (EffectManager::cabinetBlockId, 65522).size(), 189);
    EXPECT_EQ (namesInStore (EffectManager::cabinetBlockId, 65521)[1023], "F2 Cab 1024");
    EXPECT_EQ (valuesInStore (65522).size(), 189u);
}

TEST_F (NameJobsTest, aDefinitionJobAskedToExitReadsNoCabinetNames)
{
    startJob (DeviceManagerThread::jobReadAllDefinitions, 0);
    // Fifty messages show that the job is well under way, so the exit request meets it in the
    // middle of the definitions.
    ASSERT_TRUE (unit->waitForReceivedMessages (50, jobTimeoutMs));
    thread->signalThreadShouldExit();
    ASSERT_TRUE (waitForJob());

    // The cabinet names come after the definitions, so a job that stops when told to has not asked
    // for a single one.
    EXPECT_TRUE (receivedRequests (OstraDeviceManagerThread::requestCabinetName).empty());
    EXPECT_TRUE (thread->getCabinetNames().isEmpty());
}

//==============================================================================
namespace
{
    /**
        A peer that answers as the simulated unit does, except for one parameter: its definition says
        its values run from 0 to 1e9 and have names, and the peer names every value it is asked about.
    */
    class HostileDefinitionTest : public NameJobsTest
    {
    protected:
        static constexpr uint16_t hostileBlock = 58;
        static constexpr uint16_t hostileParam = 10;

        void publishPeer() override
        {
            // Takes the place of the fixture's usual peer under the same port names, so the host
            // side connects without noticing a difference. The fixture's own unit is not created
            // here.
            pair = VirtualMidiPorts::publishInProcess ("Ostra X", "Ostra X");
            ASSERT_NE (pair, nullptr);

            // The handler captures this fixture, so it has to be removed before the fixture goes
            // away; TearDown does so.
            pair->setMessageHandler ([this] (const juce::MidiMessage& message)
            {
                for (const auto& reply : respond (message))
                    pair->sendToHost (reply);
            });
        }

        void TearDown() override
        {
            // The base goes first, while the peer can still answer whatever the host sends as it
            // shuts down. The handler is cleared afterwards and the pair released last.
            NameJobsTest::TearDown();
            pair->setMessageHandler (nullptr);
            pair.reset();
        }

        std::vector<juce::MidiMessage> respond (const juce::MidiMessage& message)
        {
            ParamMessageHalf request;

            // Messages that are not parameter messages are left to the simulated unit.
            if (! ParamCodec::parse (message, request))
                return simulated.respond (message);

            if (request.requestId == SimulatedDefinitions::requestParamDefinition)
            {
                definitionRequestsOfControllers += request.a == controllersBlock ? 1 : 0;
                // A definition request for a block number above 2 shows that the job has finished
                // with the controllers block. The flag is never cleared again.
                sawBlockAfterControllers = sawBlockAfterControllers || request.a > controllersBlock;
            }

            if (request.requestId == SimulatedPresetState::requestBlockState && request.a == controllersBlock)
            {
                auto replies = simulated.respond (message);

                // The reply is altered and not invented, so apart from the parameter count the job
                // sees a normal block state.
                for (auto& reply : replies)
                    SysExCodec::assignMessage (reply, withParameterCount (reply, 0xFFFFFFFFu));

                return replies;
            }

            if (request.a != hostileBlock || request.b != hostileParam)
                return simulated.respond (message);

            ParamCodec codec (SysExCodec::modelOstra);
            auto& reply = codec.record.reply;
            // Starting from the request echoes its ids, by which the answer is matched, and a flag
            // of 0 marks it as accepted.
            reply = request;
            reply.flag = 0;

            if (request.requestId == SimulatedDefinitions::requestParamDefinition)
            {
                SimulatedDefinitions::Definition definition;
                definition.paramId = hostileParam;
                definition.displayFormat = SimulatedDefinitions::formatEnumerated;
                definition.minValue = 0.0f;
                // Taken literally, this range would mean a billion and one name requests.
                definition.maxValue = 1.0e9f;
                definition.numValueNames = 1;
                definition.namePrefix = "VALUE";
                reply.length = (uint32_t) SimulatedDefinitions::writePayload (definition, SimulatedDefinitions::shortPayloadSize, reply.payload);
            }
            else if (request.requestId == SimulatedDefinitions::requestValueName)
            {
                ++valueNameRequests;
                const auto text = "V" + juce::String (request.value);
                // The text is plain ASCII, so its length in characters equals its bytes. The
                // closing 0 is counted as well: "V0" gives 3.
                reply.length = (uint32_t) text.length() + 1;
                std::memcpy (reply.payload, text.toRawUTF8(), (size_t) reply.length);
            }
            else
            {
                // Other requests for this parameter get the ordinary answer; the reply begun above
                // is dropped.
                return simulated.respond (message);
            }

            juce::MidiMessage out;
            codec.build (out, reply);
            return { out };
        }

        /** The simulated unit's block-state reply claiming another parameter count. */
        static juce::MidiMessage withParameterCount (const juce::MidiMessage& stateReply, uint32_t count)
        {
            ParamCodec codec (SysExCodec::modelOstra);
            auto& reply = codec.record.reply;

            // A message that cannot be read as a parameter message, or below as a block state,
            // passes through unchanged.
            if (! ParamCodec::parse (stateReply, reply))
                return stateReply;

            auto record = BlockStateRecord::fromReply (reply);

            if (! record.has_value())
                return stateReply;

            record->setNumParameters (count);
            // The record is written back over its own bytes in the payload, and building the
            // message anew keeps the framing consistent with the changed content.
            std::memcpy (reply.payload, record->getBytes().data(), (size_t) BlockStateRecord::numBytes);

            juce::MidiMessage out;
            codec.build (out, reply);
            return out;
        }

        static constexpr uint32_t controllersBlock = 2;

        // The state must be declared before the unit that is constructed from it, because members
        // are initialised in this order.
        SimulatedUnitState state { nameJobsSeed };
        SimulatedUnit simulated { state };
        std::unique_ptr<VirtualPortPair> pair;
        // Atomic because the peer's handler updates these while the test's own thread may be
        // reading them.
        std::atomic<int> valueNameRequests { 0 };
        std::atomic<int> definitionRequestsOfControllers { 0 };
        std::atomic<bool> sawBlockAfterControllers { false };
    };
}

TEST_F (HostileDefinitionTest, aDefinitionClaimingABillionNamedValuesReadsOnlyTheCap)
{
    startJob (DeviceManagerThread::jobReadParamDefinition, (uint32_t) hostileBlock | ((uint32_t) hostileParam << 16));
    ASSERT_TRUE (waitForJob (60000));

    // The count is taken at the peer, so it shows that the job stopped asking at the cap and did
    // not merely discard the surplus names.
    EXPECT_EQ (valueNameRequests.load(), DeviceManagerThread::maxValueNamesPerParameter);

    const auto definition = effects.findParamDef (hostileBlock, hostileParam);
    ASSERT_TRUE (definition.has_value());
    // The cap applies to the names alone; the claimed maximum is stored as received.
    EXPECT_EQ (definition->maxValue, 1.0e9f);
    ASSERT_EQ (definition->valueTexts.size(), DeviceManagerThread::maxValueNamesPerParameter);
    EXPECT_EQ (definition->valueTexts[0], "V0");
    // Names are asked for from value 0 upwards without gaps, so the last one stored carries the
    // cap minus one.
    EXPECT_EQ (definition->valueTexts[DeviceManagerThread::maxValueNamesPerParameter - 1],
               "V" + juce::String (DeviceManagerThread::maxValueNamesPerParameter - 1));
}

TEST_F (HostileDefinitionTest, aBlockClaimingFourBillionParametersIsAskedAboutNoMoreThanARequestCanName)
{
    startJob (DeviceManagerThread::jobReadAllDefinitions, 0);

    // Waits for the job to move past block 2 and not for its end, because the remaining blocks add
    // nothing to the check. The wait gives up after about 90 seconds.
    for (int waited = 0; waited < 90000 && ! sawBlockAfterControllers.load(); waited += 10)
        juce::Thread::sleep (10);

    thread->signalThreadShouldExit();
    // With the thread gone no further request can be counted, so the numbers below are final.
    ASSERT_TRUE (waitForJob());

    // Checked before the count: if the job were still inside block 2, the count would be that of
    // an unfinished block.
    ASSERT_TRUE (sawBlockAfterControllers.load());
    // Equality shows both sides: the job went up to the limit despite the claim of 4294967295
    // parameters, and it went no further.
    EXPECT_EQ (definitionRequestsOfControllers.load(), (int) DeviceManagerThread::maxDefinitionParameters);
}
