/*
 * Drives a cabinet name label on a real editor page from a file on disk through to the simulated
 * unit's stored cabinets. One test writes a valid WAV, lets the label queue the import, pumps the
 * device manager until the operation ends and compares the stored words with a separate conversion
 * of the same file. The other feeds in a broken WAV and checks that the label answers at once with
 * a message box and that the unit's state and received messages show no upload. The fixture's two
 * helpers go in that order: the label needs its bank and number before an import, and the queued
 * import moves only while the pump runs.
 */
#include "pages/OstraEditorPageFixture.h"

#include "device/DeviceNameLists.h"
#include "files/CabIRProcessor.h"
#include "sim/SimulatedCabinets.h"
#include "widgets/readouts/CabNameLabel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

/*
    The block editor's cabinet name label importing an impulse-response file with the converter the
    application hands the page, into the simulated unit's user bank.
*/
namespace
{
    /** A small mono 44.1 kHz 24-bit WAV of a decaying noise burst. */
    juce::File writeWav (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> buffer (1, 2000);
        // The fixed seed gives the same samples on every run.
        juce::Random random (7);

        // The first five samples are silent, then the peak falls exponentially from 0.8: about
        // 0.29 at sample 250 and under 0.001 at the end.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, i < 5 ? 0.0f : 0.8f * std::exp (-i / 250.0f) * (random.nextFloat() * 2.0f - 1.0f));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 24, {}, 0));

        // The empty File returned here fails the caller's existsAsFile() check.
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return {};

        // The writer is destroyed as the function returns, which completes the WAV header before
        // the caller opens the file.
        return file;
    }

    class CabLabelImport : public EditorPageRules
    {
    protected:
        /** The first name label of the Cabinet block, showing user cabinet cabNumber as the unit reports it. */
        CabNameLabel* showUserCabinet (int cabNumber)
        {
            page->showBlock (62, false);
            auto* label = dynamic_cast<CabNameLabel*> (addControl ("labelCabName", OstraEffectEditorContent::cabinetName1));

            // A control of another type gives null, which both tests assert against before going
            // on.
            if (label != nullptr)
            {
                label->setBounds (20, 20, 240, 24);
                report (nullptr, 0, CabinetBanks::user);
                report (nullptr, 4, cabNumber);
            }

            return label;
        }

        /** Runs the device manager's queued operations against the unit until the cabinet import ends; its status. */
        uint32_t runImport()
        {
            auto& operation = rig->device->getOperation (OperationId::importUserCab);
            const bool ended = runMessageLoopUntil ([&]
                                                    {
                                                        // A delivery follows both the replies and the head
                                                        // operation, so an event posted by either goes out
                                                        // in the same pass.
                                                        rig->device->processReplies();
                                                        rig->device->deliverPendingEvent();
                                                        rig->device->runHeadOperation();
                                                        rig->device->deliverPendingEvent();
                                                        return operation.active == 0; },
                                                    60000);
            // ASSERT macros need a void function, so a timeout is recorded here and the status is
            // still returned.
            EXPECT_TRUE (ended) << "the cabinet import did not end";
            EXPECT_TRUE (unit->waitUntilIdle (30000));
            // Copied before reset(), so the result does not depend on what the reset leaves
            // behind.
            const auto status = operation.status;
            operation.reset();
            return status;
        }
    };
} // namespace

TEST_F (CabLabelImport, aWavImportedThroughThePagesLabelIsStoredInTheUserCabinet)
{
    constexpr int slot = 37;
    const ScopedOstraWireModel ostraOnTheWire;
    rig->device->takeCabinetNumbering (unit->getState().getSystemInformation());
    auto* label = showUserCabinet (slot);
    ASSERT_NE (label, nullptr);
    ASSERT_EQ (label->irConverter, converter.get()) << "the page hands its labels the application's converter";

    const auto wav = writeWav (rig->folder.getFolder(), "Green Room.wav");
    ASSERT_TRUE (wav.existsAsFile());
    label->importIrFiles (wav.getFullPathName());
    ASSERT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
    // importIrFiles() has only queued the work; the upload takes place inside this call.
    ASSERT_EQ (runImport(), (uint32_t) KelStateMachine::done);

    // The unit holds exactly what the processor makes of the file with the page's settings.
    CabIRProcessor processor;
    IrEntry entry;
    CabIRProcessor::resetEntry (entry);
    processor.readFile (wav, &entry);
    juce::MemoryBlock expected;
    ASSERT_TRUE (processor.convertIr (&entry, rig->configuration.irProcessingMode, rig->configuration.irOutputFormat, expected));

    const auto stored = SimulatedCabinets::getCabinet (unit->getState(), CabinetBanks::user, slot);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->name, "Green Room");
    // Words are four bytes each. The sizes must agree first, because memcmp reads
    // expected.getSize() bytes from both sides.
    ASSERT_EQ (stored->words.size() * 4, expected.getSize());
    EXPECT_EQ (std::memcmp (stored->words.data(), expected.getData(), expected.getSize()), 0);
    EXPECT_TRUE (dialogs.messageBoxes.empty());

    // Needed for the picture alone; the checks above read the unit's state, not the label's text.
    label->refreshName();
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "cab-label-import.png");
}

TEST_F (CabLabelImport, aDamagedWavShowsTheErrorBoxAndSendsNothing)
{
    constexpr int slot = 38;
    auto* label = showUserCabinet (slot);
    ASSERT_NE (label, nullptr);
    const auto before = SimulatedCabinets::getCabinet (unit->getState(), CabinetBanks::user, slot);

    // A WAV header cut short after its first chunk, then noise.
    auto damaged = rig->folder.getFolder().getChildFile ("Damaged.wav");
    // The length is passed explicitly because the header contains zero bytes. Its format chunk
    // announces 16 bytes, which the noise then fills.
    juce::MemoryBlock bytes ("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20);
    juce::Random random (3);

    for (int i = 0; i < 300; ++i)
    {
        const auto byte = (uint8_t) random.nextInt (256);
        bytes.append (&byte, 1);
    }

    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    // Cleared just before the import, so the messages examined below date from it.
    unit->clearLog();

    label->importIrFiles (damaged.getFullPathName());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes.front().title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes.front().text, "Unable to import.\nNot a valid Cab IR file.");

    EXPECT_EQ (rig->device->getOperation (OperationId::importUserCab).active, 0) << "no import was queued";
    EXPECT_TRUE (rig->device->getOperationQueue().isEmpty());
    EXPECT_TRUE (unit->waitUntilIdle (30000));

    // No cabinet run (a header, data or footer of either family) reached the unit.
    for (const auto& message : unit->getReceivedMessages())
    {
        const auto* raw = message.getRawData();
        // The size test comes first so that raw[5] exists. A function byte of 0x7B or 0x5A counts
        // as a cabinet message, 0x7D does not.
        const bool cabinetRun = message.getRawDataSize() > 6 && raw[0] == 0xF0
                                && ((raw[5] >= 0x7A && raw[5] <= 0x7C) || (raw[5] >= 0x5A && raw[5] <= 0x5C));
        EXPECT_FALSE (cabinetRun) << "function " << (int) raw[5];
    }

    const auto after = SimulatedCabinets::getCabinet (unit->getState(), CabinetBanks::user, slot);
    EXPECT_EQ (before.has_value(), after.has_value());

    if (before.has_value() && after.has_value())
    {
        EXPECT_EQ (before->words, after->words);
    }
}
