#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/WaitScale.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedPresetState.h"
#include "pages/library/BlockFileWriter.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"
#include "device/SimulatedJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
    constexpr int blockJobTimeoutMs = 60000;
    constexpr uint32_t sourceBlock = 58;
    constexpr uint32_t targetBlock = 59;

    /** The real engine and the Ostra's job thread talking to the simulated unit on an in-process port pair. */
    class BlockJobsTest : public SimulatedJobFixture
    {
    protected:
        void SetUp() override
        {
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            SimulatedJobFixture::SetUp();
        }

        void TearDown() override
        {
            SimulatedJobFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        /** Runs one job to its end; false when it did not end in time. */
        bool runJob (uint32_t code, uint32_t argument, int timeoutMs = blockJobTimeoutMs)
        {
            unit->clearLog();

            if (! thread->setJob (code, argument) || ! thread->startThread())
                return false;

            // The paced sender ticks on the message thread, which is this one.
            return runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, timeoutMs);
        }

        std::vector<uint16_t> valuesOf (uint32_t blockId)
        {
            return SimulatedBlockData::getBlockValues (unit->getState(), (int) blockId);
        }

        /** The received messages of one function. */
        std::vector<juce::MidiMessage> receivedOfFunction (uint8_t function) const
        {
            std::vector<juce::MidiMessage> found;

            for (const auto& message : unit->getReceivedMessages())
                if (message.getRawDataSize() > 6 && message.getRawData()[5] == function)
                    found.push_back (message);

            return found;
        }

        /** A value list stream built for a model byte. */
        static juce::MemoryBlock listStream (uint32_t first, const juce::Array<uint32_t>& values, uint8_t model)
        {
            const auto saved = SysExCodec::currentModel.load();
            SysExCodec::currentModel = model;
            juce::MemoryBlock stream;
            EXPECT_TRUE (DeviceManagerThread::buildListStream (first, values, stream));
            SysExCodec::currentModel = saved;
            return stream;
        }

        static std::vector<uint16_t> patternOf (size_t size, uint16_t seed)
        {
            std::vector<uint16_t> values;

            for (size_t i = 0; i < size; ++i)
                values.push_back ((uint16_t) ((i * 37 + seed) % 65536));

            return values;
        }

        /**
            The first parameter of the block that takes a modifier, with its definition handed to the
            editor's effect manager as the definition jobs would.
        */
        std::optional<uint16_t> findModifiableParameter (uint32_t blockId)
        {
            for (uint16_t p = 0; p < 200; ++p)
            {
                const auto definition = SimulatedDefinitions::findDefinition (blockId, p);

                if (! definition.has_value() || ! definition->modifiable)
                    continue;

                uint8_t payload[SimulatedDefinitions::longPayloadSize] = {};
                const auto size = SimulatedDefinitions::writePayload (*definition, SimulatedDefinitions::shortPayloadSize, payload);

                if (effects.setParamDefinition ((uint16_t) blockId, p, payload, (size_t) size))
                    return p;
            }

            return std::nullopt;
        }

        uint8_t savedModel = 0;
    };

    /** The ids of this process's threads. */
    std::vector<juce::String> threadIds()
    {
        std::vector<juce::String> ids;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            ids.push_back (task.getFileName());

        return ids;
    }

    /** How many times a thread of this process has gone to sleep of its own accord (each a later wake-up); -1 once it has ended. */
    int sleepsOfThread (const juce::String& id)
    {
        std::ifstream status (juce::File ("/proc/self/task").getChildFile (id).getChildFile ("status").getFullPathName().toStdString());
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                return std::stoi (line.substr (line.find (':') + 1));

        return -1;
    }
} // namespace

//==============================================================================
TEST_F (BlockJobsTest, aBlockCopiedWithItsModifierPastesIntoAnotherBlockAndReadsBackTheSame)
{
    const auto size = valuesOf (sourceBlock).size();
    ASSERT_GT (size, 256u) << "the block must need several data messages";
    ASSERT_EQ (valuesOf (targetBlock).size(), size);

    SimulatedBlockData::setBlockValues (unit->getState(), (int) sourceBlock, patternOf (size, 5));
    ASSERT_NE (valuesOf (targetBlock), valuesOf (sourceBlock));

    // A modifier drives a parameter of the source that takes one; the editor knows which do from
    // their definitions.
    const auto param = findModifiableParameter (sourceBlock);
    ASSERT_TRUE (param.has_value());
    auto modifier = patternOf ((size_t) SimulatedBlockData::modifierValues, 17);
    modifier[SimulatedBlockData::modifierTargetBlockIndex] = (uint16_t) sourceBlock;
    modifier[SimulatedBlockData::modifierTargetParamIndex] = *param;
    SimulatedBlockData::setBlockValues (unit->getState(), SimulatedBlockData::firstModifierBlock, modifier);

    ASSERT_TRUE (runJob (DeviceManagerThread::jobCopyBlocks, sourceBlock));

    BlockRecord copied;
    thread->getCopiedBlock (copied);
    EXPECT_EQ (copied.blockId, sourceBlock);
    ASSERT_EQ (copied.dataBlobs.size(), 1);
    ASSERT_EQ (copied.channelData.size(), 1);
    EXPECT_EQ (copied.channelData[0].channel, *param);

    thread->setBlockToPaste (&copied);
    ASSERT_TRUE (runJob (DeviceManagerThread::jobPasteBlocks, targetBlock));

    EXPECT_EQ (thread->getFailedUploadCount(), 0u);
    EXPECT_EQ (valuesOf (targetBlock), valuesOf (sourceBlock));

    ListHeader header;
    const auto headers = receivedOfFunction (SysExCodec::functionListHeader);
    ASSERT_EQ (headers.size(), 2u);   // the block's list, then its modifier's
    ASSERT_TRUE (SysExCodec::parseFunction74 (headers.front(), header));
    EXPECT_EQ (header.first, targetBlock);

    // The target got a modifier of its own, with the source's values, driving the same parameter;
    // the source keeps its modifier.
    auto targetModifier = modifier;
    targetModifier[SimulatedBlockData::modifierTargetBlockIndex] = (uint16_t) targetBlock;
    EXPECT_EQ (valuesOf (SimulatedBlockData::firstModifierBlock), modifier);
    EXPECT_EQ (valuesOf (SimulatedBlockData::firstModifierBlock + 1), targetModifier);

    // Read back, the target is the source's copy, modifier included.
    ASSERT_TRUE (runJob (DeviceManagerThread::jobCopyBlocks, targetBlock));
    BlockRecord readBack;
    thread->getCopiedBlock (readBack);
    ASSERT_EQ (readBack.channelData.size(), 1);
    EXPECT_EQ (readBack.channelData[0].channel, *param);

    ListReply modifierList;
    const auto& dump = readBack.channelData[0].data;
    ASSERT_TRUE (SysExCodec::parseFunction74Stream (dump.getData(), dump.getSize(), modifierList));
    ASSERT_EQ (modifierList.values.size(), (int) targetModifier.size());

    for (size_t i = 0; i < targetModifier.size(); ++i)
        EXPECT_EQ (modifierList.values[(int) i], targetModifier[i]) << i;
}

TEST_F (BlockJobsTest, aLongModifierListGoesOutInSeveralDataMessagesWithACheckedEnd)
{
    constexpr uint32_t paramId = 5;
    juce::Array<uint32_t> modifierValues;

    for (const auto v : patternOf (600, 3))
        modifierValues.add (v);

    modifierValues.set (9, paramId);

    juce::Array<uint32_t> blockValues;

    for (const auto v : patternOf (valuesOf (sourceBlock).size(), 9))
        blockValues.add (v);

    BlockRecord record;
    record.blockId = (uint16_t) sourceBlock;
    record.setData (listStream (sourceBlock, blockValues, OstraDeviceManager::ostraModelByte));
    record.addChannelData ((uint16_t) paramId, listStream (3, modifierValues, OstraDeviceManager::ostraModelByte));

    thread->setBlockToPaste (&record);
    ASSERT_TRUE (runJob (DeviceManagerThread::jobPasteBlocks, targetBlock));
    EXPECT_EQ (thread->getFailedUploadCount(), 0u);

    // The block's list, then the modifier's: three of its data messages carry 256, 256 and 88 values.
    const auto data = receivedOfFunction (SysExCodec::functionListData);
    ASSERT_GE (data.size(), 3u);
    std::vector<uint32_t> counts;

    for (size_t i = data.size() - 3; i < data.size(); ++i)
    {
        ListData parsed;
        ASSERT_TRUE (SysExCodec::parseFunction75 (data[i], parsed));
        counts.push_back (parsed.count);
    }

    EXPECT_EQ (counts, (std::vector<uint32_t> { 256, 256, 88 }));

    // The unit keeps a list only when its end's checksum matches: the modifier now drives the target.
    const auto modifier = valuesOf (SimulatedBlockData::firstModifierBlock);
    ASSERT_EQ (modifier.size(), (size_t) SimulatedBlockData::modifierValues);
    EXPECT_EQ (modifier[8], targetBlock);
    EXPECT_EQ (modifier[9], paramId);
    EXPECT_EQ (modifier[0], (uint16_t) modifierValues[0]);
    EXPECT_EQ (valuesOf (targetBlock)[0], (uint16_t) blockValues[0]);
}

TEST_F (BlockJobsTest, anotherModelsDumpIsRefusedWithoutHangingAndSendsNothing)
{
    constexpr uint8_t otherModel = 0x10;
    const auto before = valuesOf (targetBlock);

    juce::Array<uint32_t> values;

    for (size_t i = 0; i < before.size(); ++i)
        values.add (1000 + (uint32_t) i);

    BlockRecord record;
    record.blockId = (uint16_t) sourceBlock;
    record.setData (listStream (sourceBlock, values, otherModel));
    record.addChannelData (5, listStream (3, values, otherModel));

    thread->setBlockToPaste (&record);
    ASSERT_TRUE (runJob (DeviceManagerThread::jobPasteBlocks, targetBlock, 10000));

    EXPECT_EQ (thread->getFailedUploadCount(), 1u);
    EXPECT_TRUE (receivedOfFunction (SysExCodec::functionListHeader).empty());
    EXPECT_TRUE (receivedOfFunction (SysExCodec::functionListData).empty());
    EXPECT_EQ (valuesOf (targetBlock), before);
}

TEST_F (BlockJobsTest, copyingAShuntLeavesOneRecordWithoutData)
{
    ASSERT_TRUE (runJob (DeviceManagerThread::jobCopyBlocks, 1030));

    juce::OwnedArray<BlockRecord> copies;
    thread->getCopiedBlocks (copies);
    ASSERT_EQ (copies.size(), 1);
    EXPECT_TRUE (copies[0]->dataBlobs.isEmpty());
    EXPECT_TRUE (unit->getReceivedMessages().empty());
}

TEST_F (BlockJobsTest, copyChannelToAllMakesEveryChannelACopyOfTheSourceChannel)
{
    const auto size = valuesOf (sourceBlock).size();
    SimulatedBlockData::setBlockValues (unit->getState(), (int) sourceBlock, patternOf (size, 1));

    ASSERT_TRUE (runJob (DeviceManagerThread::jobCopyChannelToAll, sourceBlock | (1u << 16)));
    EXPECT_EQ (thread->getFailedUploadCount(), 0u);

    const auto values = valuesOf (sourceBlock);
    const auto state = SimulatedPresetState::makeBlockState (unit->getState(), sourceBlock);
    ASSERT_TRUE (state.has_value());
    const auto channels = (size_t) state->getNumChannels();
    ASSERT_GE (channels, 2u);
    const auto per = size / channels;
    const auto original = patternOf (size, 1);

    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < per; ++i)
            ASSERT_EQ (values[c * per + i], original[per + i]) << c << " " << i;
}

TEST_F (BlockJobsTest, libraryLoadReadsEveryBlockFileOfTheFolderAndItsSubfoldersAfresh)
{
    TempFolder folder;
    auto writeBlockFile = [&folder] (const juce::String& path, const char* data)
    {
        BlockRecord record;
        record.deviceId = 18;
        record.firmwareMajor = 7;
        record.effectType = 25;
        record.name = data;
        record.setData (juce::MemoryBlock (data, std::strlen (data)));
        const auto bytes = BlockFileWriter::encode (record);
        const auto file = folder.getChildFile (path);
        return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.getData(), bytes.getSize());
    };
    ASSERT_TRUE (writeBlockFile ("Lead Amp.blk", "lead"));
    ASSERT_TRUE (writeBlockFile ("Drives/Fuzz.blk", "fuzz"));
    ASSERT_TRUE (folder.getChildFile ("Notes.txt").replaceWithText ("not a block"));

    BlockLibraryManager library;
    library.setLibraryFolder (folder.getFolder());
    library.addCompatibleDevices (OstraBlockLibraryManager::firstTable);
    library.setDeviceIdentity (18, 7, 0);
    library.entries.add (new BlockRecord());   // what an earlier load left
    library.links.add (new BlockLink());
    library.errorsLogged = true;

    CorvaDeviceManager::Services services;
    services.engine = engine.get();
    services.libraryManager = &library;
    OstraWithIdentity withLibrary (services);

    for (int load = 0; load < 2; ++load) // a second load replaces the first, it does not add to it
    {
        auto job = withLibrary.createDeviceManagerThread (withLibrary.getDeviceInformation(), {});
        ASSERT_TRUE (job->setJob (DeviceManagerThread::jobReadBlockLibrary, 0));
        ASSERT_TRUE (job->startThread());
        ASSERT_TRUE (job->waitForThreadToExit (blockJobTimeoutMs));
        ASSERT_TRUE (library.waitForLoad (blockJobTimeoutMs));

        ASSERT_EQ (library.entries.size(), 2);
        juce::StringArray contents;

        for (auto* entry : library.entries)
        {
            ASSERT_EQ (entry->dataBlobs.size(), 1);
            contents.add (entry->dataBlobs[0].toString());
            EXPECT_EQ (entry->modified, 0);
        }

        contents.sort (false);
        EXPECT_EQ (contents.joinIntoString (","), "fuzz,lead");
        EXPECT_TRUE (library.links.isEmpty());
        EXPECT_EQ (library.nextEntryId, 3u);
        EXPECT_EQ (library.changed, 1);
        EXPECT_FALSE (library.errorsLogged);
    }

    // Without a folder the library is emptied and nothing is read.
    library.setLibraryFolder ({});
    auto job = withLibrary.createDeviceManagerThread (withLibrary.getDeviceInformation(), {});
    ASSERT_TRUE (job->setJob (DeviceManagerThread::jobReadBlockLibrary, 0));
    ASSERT_TRUE (job->startThread());
    ASSERT_TRUE (job->waitForThreadToExit (blockJobTimeoutMs));
    ASSERT_TRUE (library.waitForLoad (blockJobTimeoutMs));
    EXPECT_TRUE (library.entries.isEmpty());
    EXPECT_TRUE (unit->getReceivedMessages().empty());
}

TEST_F (BlockJobsTest, aJobSleepsThroughItsUploadWhileTheUnitTakesItsTimeToAcceptEachMessage)
{
    juce::Array<uint32_t> blockValues;

    for (const auto v : patternOf (valuesOf (sourceBlock).size(), 4))
        blockValues.add (v);

    BlockRecord record;
    record.blockId = (uint16_t) sourceBlock;
    record.setData (listStream (sourceBlock, blockValues, OstraDeviceManager::ostraModelByte));
    thread->setBlockToPaste (&record);

    // Every answer, each acceptance of the upload's messages too, comes 300 ms after its request
    // (late answers are lengthened by the build's wait scale, as the time-outs they are timed against).
    ASSERT_TRUE (unit->applyFaultCommand ("late 1000 300").startsWith ("ok"));
    unit->clearLog();
    const auto before = threadIds();
    ASSERT_TRUE (thread->setJob (DeviceManagerThread::jobPasteBlocks, targetBlock) && thread->startThread());

    // The job's thread is one that was not there before it started and has ended with the job
    // (other threads of the process, the simulated unit's among them, may start meanwhile).
    std::map<juce::String, int> sleepsOfNewThreads;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          const bool running = thread->isThreadRunning();

                                          for (const auto& id : threadIds())
                                              if (std::find (before.begin(), before.end(), id) == before.end())
                                                  sleepsOfNewThreads[id] = juce::jmax (sleepsOfNewThreads[id], sleepsOfThread (id));

                                          return ! running;
                                      },
                                      blockJobTimeoutMs));

    // Its system thread goes a moment after the job says it has ended.
    int sleeps = -1;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          const auto stillThere = threadIds();

                                          for (const auto& [id, count] : sleepsOfNewThreads)
                                              if (std::find (stillThere.begin(), stillThere.end(), id) == stillThere.end())
                                                  sleeps = juce::jmax (sleeps, count);

                                          return sleeps >= 0;
                                      },
                                      blockJobTimeoutMs))
        << "the job's thread was not seen";
    EXPECT_EQ (thread->getFailedUploadCount(), 0u);
    EXPECT_EQ (valuesOf (targetBlock)[0], (uint16_t) blockValues[0]);

    // Each request and each upload message is waited for asleep, woken by its end or at most every
    // 100 ms to look at an exit: a few wake-ups each (as many more as the build lengthens the
    // answers' wait). A job that looked at the sender every millisecond woke some three hundred
    // times for each message.
    const auto exchanges = (int) unit->getReceivedMessages().size();
    ASSERT_GT (exchanges, 2);
    EXPECT_LT (sleeps, 8 * WaitScale::factor * exchanges + 20) << exchanges << " messages";
}
