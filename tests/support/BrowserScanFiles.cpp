/*
 * Builds test inputs as bytes in memory, which write can then put on disk. Both preset builders go
 * through dumpOfImage, which lays out an image and frames it as a header, chunks and an end
 * message. irSysEx fills an impulse response image and leaves the framing to IrMessages, while
 * irFile sets its bytes by hand and wavFile has JUCE's WAV writer make them. The functions share
 * no state.
 */
#include "support/BrowserScanFiles.h"

#include "comm/IrImage.h"
#include "comm/IrMessages.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace BrowserScanFiles
{
    /** The dump of an image of wordCount words (1024 to a 0x78 chunk), its name given and its other words filled when asked. */
    juce::MemoryBlock dumpOfImage (const juce::String& name, uint8_t model, int wordCount, bool fillWords)
    {
        // A third-generation image: the 0xAA55 mark and the name, then the body.
        std::vector<uint8_t> image ((size_t) wordCount * 2, 0);

        // Filling starts at byte 40, past the name (bytes 8 to 38) and the zero at 39 that ends
        // it. Byte 40 gets 40 * 7 + 3 = 283, which wraps to 27.
        if (fillWords)
            for (size_t i = 40; i < image.size(); ++i)
                image[i] = (uint8_t) (i * 7 + 3);

        // Words are read low byte first below, so these two bytes make word 1 come out as 0xAA55.
        image[2] = 0x55;
        image[3] = 0xAA;

        for (int i = 0; i < juce::jmin (31, name.length()); ++i)
            image[(size_t) (8 + i)] = (uint8_t) name[i];

        juce::MemoryBlock dump;
        const auto append = [&dump] (const juce::MidiMessage& m) { dump.append (m.getRawData(), (size_t) m.getRawDataSize()); };

        juce::MidiMessage message;
        uint8_t header[5] = { 0x7F, 0x7F };
        SysExCodec::encode7BitInt ((uint32_t) wordCount, header + 2, 3);
        SysExCodec::buildFrame (message, 0x77, header, (int) sizeof (header), model);
        append (message);

        uint32_t xorOfWords = 0;

        for (int first = 0; first < wordCount; first += 1024)
        {
            const auto count = juce::jmin (1024, wordCount - first);
            // A short chunk still has the full 3074 bytes: for 20 words the first two bytes carry
            // the count, the next 60 the words, and the rest stay zero.
            std::vector<uint8_t> data (2 + 3 * 1024, 0);
            SysExCodec::encode7BitInt ((uint32_t) count, data.data(), 2);

            for (int i = 0; i < count; ++i)
            {
                const auto at = (size_t) (2 * (first + i));
                const auto word = (uint16_t) (image[at] | (image[at + 1] << 8));
                SysExCodec::encodeWordTriple (word, data.data() + 2 + 3 * i);
                xorOfWords ^= word;
            }

            SysExCodec::buildFrame (message, 0x78, data.data(), (int) data.size(), model);
            append (message);
        }

        uint8_t end[3] = {};
        // The XOR covers the words of all chunks, so it can only be sent after the last one. It
        // stays within 16 bits, which three 7-bit bytes hold.
        SysExCodec::encode7BitInt (xorOfWords, end, 3);
        SysExCodec::buildFrame (message, 0x79, end, 3, model);
        append (message);
        return dump;
    }

    juce::MemoryBlock presetDump (const juce::String& name, uint8_t model)
    {
        // As short as the name reader takes.
        return dumpOfImage (name, model, 20, false);
    }

    juce::MemoryBlock realSizePresetDump (const juce::String& name, uint8_t model)
    {
        return dumpOfImage (name, model, 8192, true);
    }

    juce::MemoryBlock irSysEx (const juce::String& name, bool deepRes, uint8_t model)
    {
        juce::MemoryBlock image ((size_t) (deepRes ? 65536 : 2048) * 4, true);
        auto* bytes = static_cast<uint8_t*> (image.getData());
        IrImage::writeIrName (bytes, name);
        // Set after the name, so that this byte holds the mark whatever writeIrName put there.
        bytes[31] = deepRes ? 0xB0 : 0x80;

        juce::MemoryBlock messages;

        if (deepRes)
        {
            IrMessages::buildLegacyIrMessages (image.getData(), image.getSize(), model, 2, 0, messages);
        }
        else
        {
            FirmwareVersionRecord device;
            device.model = model;
            IrMessages::buildIrMessages (image.getData(), image.getSize(), IrMessages::userCabinet, 0, device, {}, messages);
        }

        return messages;
    }

    juce::MemoryBlock irFile (const juce::String& name, bool deepRes)
    {
        juce::MemoryBlock file (176 + 64, true);
        auto* bytes = static_cast<uint8_t*> (file.getData());
        // A name of 64 bytes or more fills the field with no zero after it; the limit keeps it out
        // of byte 64 onwards.
        std::memcpy (bytes, name.toRawUTF8(), (size_t) juce::jmin (64, (int) name.getNumBytesAsUTF8()));

        if (deepRes)
            bytes[66] = 1; // 65536, little-endian, at byte 64

        return file;
    }

    juce::MemoryBlock wavFile (int channels)
    {
        juce::MemoryBlock result;
        {
            // The writer owns the stream once it is created. Both must be gone before result is
            // returned, since their destruction completes the file, hence the inner scope.
            auto* stream = new juce::MemoryOutputStream (result, false);
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 48000.0, (unsigned int) channels, 16, {}, 0));

            if (writer == nullptr)
                return {};

            juce::AudioBuffer<float> buffer (channels, 64);
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
        return result;
    }

    bool write (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // An existing folder counts as success; if the folder cannot be made, the file is not
        // touched.
        return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.getData(), bytes.getSize());
    }
} // namespace BrowserScanFiles
