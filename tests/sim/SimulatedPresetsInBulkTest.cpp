/*
 * Copies the presets of one simulated unit to another through the dump messages, slot by slot, and
 * checks that each arrives equal. A slot is requested and parsed as a transaction, its replies are
 * joined and unpacked to an image, and the image is repacked into messages for the second unit.
 */
#include "comm/SysExTransfers.h"
#include "files/PresetTranslator.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock joined (const SysExTransaction& transaction)
    {
        // Whole raw messages are appended in response order, framing bytes included. A response
        // that cannot be fetched is left out without a failure here.
        juce::MemoryBlock block;

        for (int i = 0; i < transaction.getNumResponses(); ++i)
        {
            juce::MidiMessage message;

            if (transaction.getResponse (message, (unsigned int) i))
                block.append (message.getRawData(), (size_t) message.getRawDataSize());
        }

        return block;
    }
} // namespace

TEST (SimulatedPresetsInBulk, everyPresetIsReadAsTheLibrarianReadsItAndWrittenBackUnchanged)
{
    // The seeds differ, so equal presets at the end have to come from the writes.
    SimulatedUnitState state (14);
    SimulatedUnit unit (state);
    SimulatedUnitState copy (15);
    SimulatedUnit copyUnit (copy);
    ScopedOstraModel model;

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
    {
        // Read with the editor's request and reply parser, unpacked with the image codec the editor shares.
        SysExTransaction transaction (10000);
        // The slot travels as bank and index: preset 200 is bank 1, index 72.
        SysExCodec::buildFunction03 (transaction, (uint32_t) number / 128, (uint32_t) number % 128, 0);
        ASSERT_TRUE (exchange (unit, transaction)) << number;

        PresetDump dump;
        ASSERT_TRUE (SysExCodec::parseFunction03 (transaction, dump)) << number;

        std::vector<uint8_t> image;
        ASSERT_TRUE (PresetTranslator::unpackWords (joined (transaction), SysExCodec::modelOstra, image)) << number;
        ASSERT_EQ (image.size(), (size_t) SimulatedPresetDumps::imageBytes) << number;

        // Written into another unit's same slot, message by message, each acknowledged.
        const auto messages = SimulatedPresetDumps::makeDump (image, number / 128, number % 128);
        // sendStream gives one result per message, so the expected list is a 0 for each; a missing
        // or unreadable acknowledgement would be -1.
        ASSERT_EQ (sendStream (copyUnit, messages), std::vector<int> (messages.size(), 0)) << number;
        ASSERT_TRUE (copy.getPreset (number) == state.getPreset (number)) << number;
    }
}
