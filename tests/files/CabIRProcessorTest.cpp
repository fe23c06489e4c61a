/*
 * Feeds synthetic impulse responses to a CabIRProcessor and compares the resulting entries and cab
 * images with values worked out in the tests. Helpers build WAV, AIFF, SysEx and .ir bytes in
 * memory; the processor reads these into an IrEntry, and convertIr turns the entry into an image
 * of a 32-byte header followed by float samples. Other helpers then take the name, the type byte
 * and the samples back out of the image. The fixture tests share one static processor, so a cipher
 * key set in one test stays in force until it is set again.
 */
#include "files/CabIRProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A WAV file's bytes, written by JUCE's writer: channels of the same length. */
    juce::MemoryBlock makeAudioFile (juce::AudioFormat& format, const std::vector<std::vector<float>>& channels, double rate, int bits)
    {
        // The stream writes into this local block, which reaches its final size only when the
        // stream is destroyed.
        juce::MemoryBlock bytes;
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream, rate, (unsigned int) channels.size(), bits, {}, 0));

        // JUCE's writer takes ownership of the stream only when it is created. On failure the
        // stream still belongs to this function and has to be deleted here.
        if (writer == nullptr)
        {
            delete stream;
            ADD_FAILURE() << "no writer";
            return {};
        }

        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back (c.data());

        // The frame count is taken from the first channel, so there must be at least one channel
        // and the others must be no shorter, or the writer would read past their ends.
        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
        // Destroying the writer completes the file header and deletes the stream, which trims the
        // block. Returning the bytes before this would give an unfinished file.
        writer.reset();
        return bytes;
    }

    juce::MemoryBlock makeWav (const std::vector<std::vector<float>>& channels, double rate, int bits)
    {
        juce::WavAudioFormat format;
        return makeAudioFile (format, channels, rate, bits);
    }

    // Silence with a single sample of the given value; the position must be below the length.
    std::vector<float> impulse (size_t length, size_t at, float value)
    {
        std::vector<float> samples (length, 0.0f);
        samples[at] = value;
        return samples;
    }

    // Noise under an exponential decay with a time constant of 20 ms, which is 960 samples at 48
    // kHz. The factor 0.8 keeps it inside full scale, so integer formats do not clip it, and the
    // fixed seed makes runs repeatable.
    std::vector<float> decayingNoise (size_t length, double rate, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> samples (length);

        for (size_t i = 0; i < length; ++i)
            samples[i] = 0.8f * value (random) * (float) std::exp (-(double) i / (0.02 * rate));

        return samples;
    }

    // A linear sweep. The phase is the integral of the frequency 50 + 7950 * t / seconds, hence
    // the division by twice the duration; it starts at 50 Hz and approaches 8 kHz at the end.
    std::vector<float> sineSweep (size_t length, double rate)
    {
        std::vector<float> samples (length);
        const double seconds = (double) length / rate;

        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            samples[i] = (float) (0.5 * std::sin (2.0 * pi * (50.0 * t + (8000.0 - 50.0) * t * t / (2.0 * seconds))));
        }

        return samples;
    }

    // Skips the eight header words: an image of 8192 bytes gives 2048 - 8 = 2040 samples, one of
    // 262144 bytes gives 65528. The image must hold at least 32 bytes, as the unsigned subtraction
    // would wrap below that.
    std::vector<float> imageSamples (const juce::MemoryBlock& image)
    {
        std::vector<float> samples ((image.getSize() / 4) - 8);
        std::memcpy (samples.data(), static_cast<const uint8_t*> (image.getData()) + 32, samples.size() * 4);
        return samples;
    }

    /** The energy of n samples of a constant level after the tail fade over their last 64. */
    double fadedEnergy (double level, int n)
    {
        // The squared fade weights add up to 24.5, so 8192 samples have an energy of level * level
        // * (8128 + 24.5). A constant level normalised by this becomes 1 / sqrt (8152.5), about
        // 0.01108, whatever it was before.
        double energy = level * level * (n - 64);
        for (int i = 0; i < 64; ++i)
        {
            const double w = 0.5 + 0.5 * std::cos (pi * i / 64.0);
            energy += level * level * w * w;
        }
        return energy;
    }

    // The type sits in the last header byte, straight after the 31 bytes of the name. The tests
    // expect 0x80 for normal, 0xA0 for ZenRes and 0xB0 for DeepRes images.
    uint8_t typeByte (const juce::MemoryBlock& image)
    {
        return static_cast<const uint8_t*> (image.getData())[31];
    }

    juce::String imageName (const juce::MemoryBlock& image)
    {
        juce::String name;
        IrImage::trimName (image, name);
        return name;
    }

    /** A standard image of 2048 words with float samples and a name, as IR SysEx for model 18. */
    juce::MemoryBlock standardSysEx (uint8_t type, const std::vector<float>& samples, const juce::String& name, bool fullLength = false)
    {
        juce::MemoryBlock image ((size_t) (fullLength ? 65536 : 2048) * 4, true);
        auto* bytes = static_cast<uint8_t*> (image.getData());
        IrImage::writeIrName (bytes, name);
        bytes[31] = type;
        // Copies no more than the image can hold, 2040 samples in the standard size. A shorter
        // list leaves zeros behind it, because the block was cleared when it was made.
        std::memcpy (bytes + 32, samples.data(), juce::jmin (samples.size() * 4, image.getSize() - 32));

        FirmwareVersionRecord device;
        device.model = 18;
        juce::MemoryBlock messages;

        if (fullLength)
            IrMessages::buildLegacyIrMessages (image.getData(), image.getSize(), 18, 2, 0, messages);
        else
            IrMessages::buildIrMessages (image.getData(), image.getSize(), IrMessages::userCabinet, 0, device, {}, messages);

        return messages;
    }

    /** An ".ir" file: name, count, flag, and the samples enciphered with the key. */
    juce::MemoryBlock irFile (const juce::String& name, const std::vector<float>& samples, bool skip, const IrCipher::Key& key)
    {
        // The header takes 176 bytes, or 44 words: the name in the first 64 bytes, the sample
        // count in word 16 and the flag in byte 112.
        juce::MemoryBlock file (176 + samples.size() * 4, true);
        auto* bytes = static_cast<uint8_t*> (file.getData());
        std::memcpy (bytes, name.toRawUTF8(), (size_t) juce::jmin (64, (int) name.getNumBytesAsUTF8()));
        IrImage::writeWord (bytes, 16, (uint32_t) samples.size());
        bytes[112] = skip ? 1 : 0;
        std::memcpy (bytes + 176, samples.data(), samples.size() * 4);
        // The cipher works on pairs of words from word 44 on, so the number of samples is halved.
        // With an odd count the last sample has no partner and stays in the clear.
        IrCipher::encipher (file, 44, samples.size() / 2, key);
        file.append ("\0\0\0\0", 4); // the count must be below the file's words less its header
        return file;
    }

    // Both suites below are aliases of this one class, so they use the same processor and helpers.
    struct Fixture : ::testing::Test
    {
        static CabIRProcessor& processor()
        {
            static CabIRProcessor shared;
            return shared;
        }

        // Takes the path of an imported audio file without touching the disk. The entry is reset
        // before its kind is set, and it comes back even when reading failed, so callers check ok
        // themselves.
        IrEntry readWav (const juce::MemoryBlock& bytes, const juce::String& name = "Test Cab.wav")
        {
            IrEntry entry;
            CabIRProcessor::resetEntry (entry);
            entry.kind = IrEntry::kindWav;
            processor().importAudioData (bytes, name, &entry);
            return entry;
        }

        // A failed conversion is recorded but does not stop the test, so callers assert the
        // image's size before they look at its samples.
        juce::MemoryBlock convert (const IrEntry& entry, int mode, int format)
        {
            juce::MemoryBlock out;
            EXPECT_TRUE (processor().convertIr (&entry, mode, format, out));
            return out;
        }
    };

    using CabIRReading = Fixture;
    using CabIRConversion = Fixture;
} // namespace

TEST (CabIRProcessor, describeIrWritesThirtyOneBlankPaddedBytesAndLeavesTheRest)
{
    CabIRProcessor processor;
    // The 0xFF filling differs from both letters and blanks, which makes an untouched byte
    // recognisable. The seven characters of "<EMPTY>" must be followed by 24 blanks, and byte 31,
    // the type, must survive.
    juce::MemoryBlock image (64);
    image.fillWith (0xFF);
    processor.describeIr (&image, "<EMPTY>");
    EXPECT_EQ (juce::String (juce::CharPointer_ASCII (static_cast<const char*> (image.getData())), 31),
               juce::String ("<EMPTY>").paddedRight (' ', 31));
    EXPECT_EQ (static_cast<const uint8_t*> (image.getData())[31], 0xFF);

    // The name alone would just fit into 31 bytes, but a block without room for the type byte is
    // left as it was.
    juce::MemoryBlock tooShort (31);
    tooShort.fillWith (0xFF);
    processor.describeIr (&tooShort, "Name");
    EXPECT_EQ (static_cast<const uint8_t*> (tooShort.getData())[0], 0xFF);
    // A null block must be ignored; the test passes here by returning.
    processor.describeIr (nullptr, "nothing happens");
}

TEST_F (CabIRReading, theResamplingTableInterpolatesWithRowsOfUnitSum)
{
    auto& p = processor();

    // Coefficients that add up to one keep a constant level unchanged at that phase. The step of
    // 97 samples the rows instead of checking them all.
    for (int row = 0; row < CabIRProcessor::resamplePhases; row += 97)
    {
        double sum = 0;
        for (int k = 0; k < 64; ++k)
            sum += p.getResampleCoefficient (row, k);
        EXPECT_NEAR (sum, 1.0, 1e-12) << row;
    }

    // At phase zero the filter is symmetric about tap 32. Tap 0 is left out because its mirror
    // image would be tap 64, beyond the row.
    for (int k = 1; k < 32; ++k)
        EXPECT_NEAR (p.getResampleCoefficient (0, 32 - k), p.getResampleCoefficient (0, 32 + k), 1e-12) << k;

    // The centre is about 0.8 while the row adds up to one, so even phase zero filters and does
    // not merely copy a sample. Row 1024 lies halfway between two input samples, hence its equal
    // weights for taps 31 and 32.
    EXPECT_NEAR (p.getResampleCoefficient (0, 32), 0.8, 0.01);
    EXPECT_NEAR (p.getResampleCoefficient (1024, 31), p.getResampleCoefficient (1024, 32), 1e-12);
}

TEST_F (CabIRReading, wavFilesAreReadAtEveryRateDepthAndChannelCount)
{
    struct Case
    {
        double rate;
        int bits;
        int channels;
        int resampledLength; // samples before the zeros
    };

    // Reading stops after 65536 frames of the file, before resampling. At 96 kHz these become
    // 65536 / 2 = 32768 samples, with zeros after them; at 44.1 kHz they would give about 71332,
    // so the buffer is full.
    const Case cases[] = {
        { 48000, 16, 1, 65536 },
        { 48000, 24, 2, 65536 },
        { 48000, 32, 1, 65536 },
        { 44100, 16, 2, 65536 },
        { 44100, 24, 1, 65536 },
        { 44100, 32, 2, 65536 },
        { 96000, 16, 1, 32768 },
        { 96000, 24, 2, 32768 },
        { 96000, 32, 1, 32768 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz " + juce::String (c.bits) + " bit " + juce::String (c.channels) + " ch");

        // A 1 kHz sine on the left, a 2 kHz one on the right, 70000 frames: longer than what is read.
        std::vector<std::vector<float>> channels;
        // The different pitches expose swapped channels, which equal signals would hide.
        for (int ch = 0; ch < c.channels; ++ch)
        {
            std::vector<float> sine (70000);
            for (size_t i = 0; i < sine.size(); ++i)
                sine[i] = (float) (0.5 * std::sin (2.0 * pi * 1000.0 * (ch + 1) * (double) i / c.rate));
            channels.push_back (sine);
        }

        const auto entry = readWav (makeWav (channels, c.rate, c.bits));
        ASSERT_TRUE (entry.ok);
        EXPECT_EQ (entry.fileLength, 70000);
        EXPECT_EQ (entry.sampleCount, 65536);
        EXPECT_EQ (entry.channels, c.channels);
        EXPECT_EQ (entry.stereo, c.channels == 2);
        EXPECT_EQ (entry.channel, c.channels == 2 ? 3 : 1);
        EXPECT_EQ (entry.name, "Test Cab");
        EXPECT_TRUE (entry.nameFromFile);
        ASSERT_EQ (entry.left.size(), 65536u);
        EXPECT_EQ (entry.right.size(), c.channels == 2 ? 65536u : 0u);

        // Resampled to 48 kHz, each channel is its sine at 48 kHz (away from the edges of the filter).
        const double tolerance = c.bits == 16 ? 2e-3 : 1e-3;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& samples = ch == 0 ? entry.left : entry.right;
            double worst = 0;
            for (int i = 100; i < c.resampledLength - 100; i += 7)
                worst = std::max (worst, std::abs (samples[(size_t) i] - 0.5 * std::sin (2.0 * pi * 1000.0 * (ch + 1) * i / 48000.0)));
            EXPECT_LT (worst, tolerance) << ch;

            for (int i = c.resampledLength; i < 65536; ++i)
                ASSERT_EQ (samples[(size_t) i], 0.0) << i;
        }
    }
}

TEST_F (CabIRReading, aiffFilesAreReadToo)
{
    juce::AiffAudioFormat aiff;
    // Different positions and signs show that the two channels are neither swapped nor mixed.
    const auto entry = readWav (makeAudioFile (aiff, { impulse (500, 7, 0.5f), impulse (500, 9, -0.5f) }, 48000, 24), "Room.aiff");
    ASSERT_TRUE (entry.ok);
    EXPECT_EQ (entry.name, "Room");
    EXPECT_EQ (entry.channels, 2);
    EXPECT_NEAR (entry.left[7], 0.5, 1e-6);
    EXPECT_NEAR (entry.right[9], -0.5, 1e-6);
}

TEST_F (CabIRReading, aShortWavIsFollowedByZerosAndDamagedOnesAreRefused)
{
    const auto entry = readWav (makeWav ({ impulse (1000, 10, 0.5f) }, 48000, 24));
    ASSERT_TRUE (entry.ok);
    EXPECT_EQ (entry.fileLength, 1000);
    EXPECT_NEAR (entry.left[10], 0.5, 1e-6);
    // The buffer has 65536 places and one holds the spike. The exact count also shows that a 48
    // kHz file is not filtered, since resampling would spread the spike over its neighbours.
    EXPECT_EQ (std::count (entry.left.begin(), entry.left.end(), 0.0), 65535);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int code;
    };

    auto sixChannels = makeWav (std::vector<std::vector<float>> (6, impulse (100, 0, 0.5f)), 48000, 16);
    auto truncated = makeWav ({ impulse (1000, 0, 0.5f) }, 48000, 16);
    // Thirty bytes are fewer than the 44 of the smallest usual WAV header, so the format cannot be
    // read completely.
    truncated.setSize (30);
    auto slowRate = makeWav ({ impulse (100, 0, 0.5f) }, 4000, 16);

    const Case cases[] = {
        { "six channels", sixChannels, IrEntry::wrongChannelCount },
        { "a truncated header", truncated, IrEntry::notReadableWav },
        { "a rate below 8 kHz", slowRate, IrEntry::notReadableWav },
        { "no WAV at all", juce::MemoryBlock ("RIFF....junk", 12), IrEntry::notReadableWav },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto refused = readWav (c.bytes, "Broken.wav");
        EXPECT_FALSE (refused.ok);
        EXPECT_EQ (refused.errorCode, c.code);
        // The name comes from the file name without its extension, and it is set even when the
        // contents are refused.
        EXPECT_EQ (refused.name, "Broken");
        EXPECT_TRUE (refused.nameFromFile);
    }

    // The error depends on the entry point: importWavFile reports a file that does not exist as an
    // unreadable WAV, while readFile reports a folder as a missing file.
    IrEntry missing;
    CabIRProcessor::resetEntry (missing);
    processor().importWavFile (juce::File ("/nonexistent/folder/Gone.wav"), &missing);
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.errorCode, IrEntry::notReadableWav);
    EXPECT_EQ (missing.name, "Gone");

    IrEntry folder;
    processor().readFile (juce::File::getSpecialLocation (juce::File::tempDirectory), &folder);
    EXPECT_FALSE (folder.ok);
    EXPECT_EQ (folder.errorCode, IrEntry::missingFile);
}

TEST_F (CabIRReading, irSysExIsReadByItsFamily)
{
    std::vector<float> samples (2040, 0.0f);
    samples[3] = 0.25f;

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        bool ok;
        int code;
        int sampleCount;
    };

    // Starts like an IR message for model 18, but has function 0x01 where the IR messages have
    // 0x7A.
    const uint8_t otherFunction[] = { 0xF0, 0x00, 0x01, 0x74, 18, 0x01, 0, 0xF7 };
    auto damaged = standardSysEx (0x80, samples, "Cab");
    // One flipped bit inside a frame. The entry then has ok false with an error code of 0 and its
    // sample count already set, so ok is what tells the failure.
    static_cast<uint8_t*> (damaged.getData())[100] ^= 1;

    const Case cases[] = {
        { "standard", standardSysEx (0x80, samples, "Cab"), true, 0, 2040 },
        { "full-length", standardSysEx (0xB0, samples, "Cab", true), true, 0, 65536 },
        { "another function", juce::MemoryBlock (otherFunction, sizeof (otherFunction)), false, IrEntry::notIrSysEx, 0 },
        { "not ours", juce::MemoryBlock ("\xF0\x43\x00\x00\x00\x7A", 6), false, IrEntry::notIrSysEx, 0 },
        { "too short", juce::MemoryBlock ("\xF0\x00", 2), false, IrEntry::notIrSysEx, 0 },
        { "a damaged frame", damaged, false, 0, 2040 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        IrEntry entry;
        processor().parseIrSysEx (c.data, &entry);
        EXPECT_EQ (entry.ok, c.ok);
        EXPECT_EQ (entry.errorCode, c.code);
        EXPECT_EQ (entry.sampleCount, c.sampleCount);

        if (c.ok)
        {
            EXPECT_EQ (entry.name, "Cab");
            EXPECT_EQ (entry.channels, 1);
            EXPECT_DOUBLE_EQ (entry.left[3], 0.25);
        }
    }

    // A ZenRes image is passed on unconverted.
    const auto zenRes = standardSysEx (0xA0, samples, "Zen");
    // Here ok is false without the message being bad: the code marks it for passing through, and
    // raw keeps the whole message for convertIr to unpack later.
    IrEntry entry;
    processor().parseIrSysEx (zenRes, &entry);
    EXPECT_FALSE (entry.ok);
    EXPECT_EQ (entry.errorCode, IrEntry::zenResPassThrough);
    EXPECT_EQ (entry.raw, zenRes);

    // Integer samples (word 7 not negative) are scaled by 2^-31.
    std::vector<float> asInteger (2040, 0.0f);
    // 2^30 times 2^-31 is 0.5. The bits are copied into the float array because assigning the
    // integer would convert its value and change the stored word.
    const int32_t half = 1 << 30;
    std::memcpy (asInteger.data(), &half, 4);
    IrEntry integers;
    processor().parseIrSysEx (standardSysEx (0x00, asInteger, "Int"), &integers);
    ASSERT_TRUE (integers.ok);
    EXPECT_DOUBLE_EQ (integers.left[0], 0.5);

    // Samples that are not numbers are read as silence.
    std::vector<float> notNumbers (2040, std::numeric_limits<float>::quiet_NaN());
    IrEntry nan;
    processor().parseIrSysEx (standardSysEx (0x80, notNumbers, "NaN"), &nan);
    ASSERT_TRUE (nan.ok);
    EXPECT_EQ (nan.left[0], 0.0);
}

TEST_F (CabIRReading, irFilesAreCheckedBeforeTheyAreRead)
{
    const IrCipher::Key key{ 5, 6, 7, 8 };
    // The file built further down is enciphered with this same key; the processor needs it to get
    // the samples back.
    processor().setCipherKey (key);

    std::vector<double> samples;
    uint32_t count = 0;
    bool flag = false;
    juce::String name;

    struct Case
    {
        size_t size;
        uint32_t count;
        bool ok;
        bool namedAndCounted;
    };

    // The count occupies bytes 64 to 67, so 67 bytes give neither name nor count and 68 give both,
    // though the file is still refused. A file of 208 bytes has 52 - 44 = 8 words after the
    // header, and a count of 8 is not below that; 212 bytes leave 9, so it is accepted.
    for (const auto& c : { Case{ 67, 0, false, false }, Case{ 68, 0, false, true }, Case{ 115, 0, false, true },
                           Case{ 208, 8, false, true }, Case{ 212, 8, true, true } })
    {
        SCOPED_TRACE ((int) c.size);
        juce::MemoryBlock file (c.size, true);
        std::memcpy (file.getData(), "Small Cab  ", 11);
        if (c.size >= 68)
            IrImage::writeWord (static_cast<uint8_t*> (file.getData()), 16, c.count);

        // Values that no case contains, to show whether a refused file wrote to the outputs.
        name = "untouched";
        count = 12345;
        EXPECT_EQ (processor().readIrFile (file, samples, count, flag, name), c.ok);
        EXPECT_EQ (name, c.namedAndCounted ? "Small Cab" : "untouched");
        EXPECT_EQ (count, c.namedAndCounted ? c.count : 12345u);
    }

    // A count beyond the file, or beyond the longest cabinet, is refused.
    juce::MemoryBlock huge (4096, true);
    // The largest count also exposes a limit check that wraps: adding the 44 header words in 32
    // bits would give 43, which looks as if it fitted.
    IrImage::writeWord (static_cast<uint8_t*> (huge.getData()), 16, 0xFFFFFFFF);
    EXPECT_FALSE (processor().readIrFile (huge, samples, count, flag, name));

    // Deciphered with the key; an odd count keeps its last sample as stored.
    const std::vector<float> stored{ 0.5f, -0.25f, 0.125f, 1.0f, 0.75f };
    ASSERT_TRUE (processor().readIrFile (irFile ("Odd", stored, true, key), samples, count, flag, name));
    EXPECT_EQ (count, 5u);
    EXPECT_TRUE (flag);
    EXPECT_EQ (name, "Odd");
    EXPECT_EQ (samples, (std::vector<double>{ 0.5, -0.25, 0.125, 1.0, 0.75 }));

    // The processor outlives this test, so the key set above would otherwise remain for the tests
    // after it.
    processor().setCipherKey ({});
}

TEST_F (CabIRConversion, anImpulseComesOutByTheRulesOfEachMode)
{
    const auto entry = readWav (makeWav ({ impulse (1000, 100, 0.5f) }, 48000, 32), "Spike.wav");
    ASSERT_TRUE (entry.ok);

    for (int mode : { CabIRProcessor::modeNone, CabIRProcessor::modeAutoTrim, CabIRProcessor::modeMinPhase })
    {
        SCOPED_TRACE (mode);
        const auto image = convert (entry, mode, CabIRProcessor::formatNormal);
        ASSERT_EQ (image.getSize(), 8192u);
        EXPECT_EQ (typeByte (image), 0x80);
        EXPECT_EQ (imageName (image), "Spike");

        // Normalised to unit energy; minimum phase moves the spike to the start.
        const auto samples = imageSamples (image);
        ASSERT_EQ (samples.size(), 2040u);
        // Auto trim leaves this spike at 100: silence before the peak is not removed by itself.
        // The next test has small samples ahead of the peak, and there the response does move.
        const size_t at = mode == CabIRProcessor::modeMinPhase ? 0 : 100;

        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR (samples[i], i == at ? 1.0f : 0.0f, 1e-6f) << i;
    }
}

TEST_F (CabIRConversion, autoTrimAdvancesToTheLastRiseBeforeThePeak)
{
    // The last rise before the peak starts at 0.005, so one sample is dropped and the peak moves
    // from index 3 to 2. With an energy of about 1.25, the first sample becomes 0.005 / 1.118,
    // about 0.00447, and the peak about 0.894.
    std::vector<float> response (1000, 0.0f);
    response[0] = 0.001f;
    response[1] = 0.005f;
    response[2] = 0.5f;
    response[3] = 1.0f;
    const auto entry = readWav (makeWav ({ response }, 48000, 32));
    const auto samples = imageSamples (convert (entry, CabIRProcessor::modeAutoTrim, CabIRProcessor::formatNormal));
    const double energy = 0.001 * 0.001 + 0.005 * 0.005 + 0.25 + 1.0;
    EXPECT_NEAR (samples[0], 0.005 / std::sqrt (energy), 1e-6);
    EXPECT_NEAR (samples[2], 1.0 / std::sqrt (energy), 1e-6);
}

TEST_F (CabIRConversion, zenResKeepsTheHeadAndEnciphersTheImage)
{
    std::vector<float> head (900, 0.0f);
    head[0] = 1.0f;
    head[500] = -0.5f;
    const auto entry = readWav (makeWav ({ head }, 48000, 32));
    auto image = convert (entry, CabIRProcessor::modeNone, CabIRProcessor::formatZenRes);
    ASSERT_EQ (image.getSize(), 8192u);
    EXPECT_EQ (typeByte (image), 0xA0);

    const auto enciphered = imageSamples (image);
    // Deciphering starts after the eight header words and covers 1020 pairs, which are the 2040
    // samples. The earlier copy must differ from the result, or the image was never enciphered.
    IrCipher::decipher (image, 8, 1020, processor().getCipherKey());
    const auto samples = imageSamples (image);
    EXPECT_NE (enciphered, samples);

    // The energy is 1 + 0.25, so both spikes are divided by the square root of 1.25.
    const float scale = 1.0f / std::sqrt (1.25f);
    EXPECT_NEAR (samples[0], scale, 1e-6f);
    EXPECT_NEAR (samples[500], -0.5f * scale, 1e-6f);

    // Index 1024 is where the low band starts. This response ends at 900 samples, so nothing of it
    // may show up there.
    for (size_t i = 1024; i < 2040; ++i)
        ASSERT_EQ (samples[i], 0.0f) << i;

    // A tail past 960 samples reaches the low band at 6 kHz: a constant level stays that level.
    std::vector<float> longTail (8192, 0.1f);
    const auto tailImage = convert (readWav (makeWav ({ longTail }, 48000, 32)), CabIRProcessor::modeNone, CabIRProcessor::formatZenRes);
    auto deciphered = tailImage;
    IrCipher::decipher (deciphered, 8, 1020, processor().getCipherKey());
    const auto lowBand = imageSamples (deciphered);
    const auto level = (float) (0.1 / std::sqrt (fadedEnergy (0.1, 8192)));
    // Place 400 of the low band is about 3200 input samples after its start, as 6 kHz is an eighth
    // of 48 kHz. That is far from both the start of the band and the fade at the end.
    EXPECT_NEAR (lowBand[1024 + 400], level, level * 1e-3f);
}

TEST_F (CabIRConversion, sysExEntriesAreUsedUnchanged)
{
    // The energy of this signal is about 0.81 * 1020 = 826, far above one, so normalising, fading
    // or a phase change would break the exact comparison below.
    std::vector<float> samples (2040);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.9f * std::sin ((float) i);

    IrEntry entry;
    processor().parseIrSysEx (standardSysEx (0x80, samples, ""), &entry);
    ASSERT_TRUE (entry.ok);
    // The kind is set after parsing, and convertIr is then expected to ignore the requested
    // minimum phase. The longer format just adds zeros after the 2040 samples, and an empty name
    // becomes "EMPTY".
    entry.kind = IrEntry::kindSysEx;

    const auto deep = convert (entry, CabIRProcessor::modeMinPhase, CabIRProcessor::formatDeepRes);
    ASSERT_EQ (deep.getSize(), 262144u);
    EXPECT_EQ (typeByte (deep), 0xB0);
    EXPECT_EQ (imageName (deep), "EMPTY");
    const auto out = imageSamples (deep);
    ASSERT_EQ (out.size(), 65528u);
    EXPECT_TRUE (std::equal (samples.begin(), samples.end(), out.begin()));
    EXPECT_TRUE (std::all_of (out.begin() + 2040, out.end(), [] (float s)
                              { return s == 0.0f; }));

    // A ZenRes image passes through whatever the mode and format.
    const auto zenRes = standardSysEx (0xA0, samples, "Zen");
    IrEntry zen;
    processor().parseIrSysEx (zenRes, &zen);
    // The expected image is what parseIrFile unpacks from the message itself, so the result stays
    // a ZenRes image although the normal format was asked for.
    juce::MemoryBlock expected;
    IrMessages::parseIrFile (zenRes.getData(), zenRes.getSize(), expected);
    EXPECT_EQ (convert (zen, CabIRProcessor::modeMinPhase, CabIRProcessor::formatNormal), expected);
}

TEST_F (CabIRConversion, failedOrSilentEntriesGiveNoImage)
{
    juce::MemoryBlock out;
    EXPECT_FALSE (processor().convertIr (nullptr, 1, 1, out));

    IrEntry failed;
    failed.errorCode = IrEntry::notIrSysEx;
    EXPECT_FALSE (processor().convertIr (&failed, 1, 1, out));

    IrEntry badPassThrough;
    badPassThrough.errorCode = IrEntry::zenResPassThrough;
    // A bare message without image data: the entry is marked for passing through, but there is
    // nothing to unpack.
    badPassThrough.raw = juce::MemoryBlock ("\xF0\x00\x01\x74\x12\x7A\x00\xF7", 8);
    EXPECT_FALSE (processor().convertIr (&badPassThrough, 1, 1, out));

    // Silence is read successfully and fails only on conversion, as an energy of zero cannot be
    // scaled to one.
    const auto silence = readWav (makeWav ({ std::vector<float> (4000, 0.0f) }, 48000, 16));
    ASSERT_TRUE (silence.ok);
    EXPECT_FALSE (processor().convertIr (&silence, 3, 2, out));
    // The same block went through the four failed calls above, so none of them may have left a
    // partial image in it.
    EXPECT_TRUE (out.isEmpty());

    // The right channel of a mono file is silence too.
    auto mono = readWav (makeWav ({ impulse (100, 0, 0.5f) }, 48000, 16));
    mono.channel = 2;
    EXPECT_FALSE (processor().convertIr (&mono, 1, 1, out));
}

TEST_F (CabIRConversion, irFilesAreNormalisedAndProcessedUnlessTheirFlagSaysNot)
{
    std::vector<float> samples (9000, 0.0f);
    samples[0] = 0.001f;
    samples[1] = 0.005f;
    samples[2] = 0.5f;
    samples[3] = 1.0f;
    samples[8500] = 0.75f; // beyond the normalised length: keeps its scale

    for (bool skip : { false, true })
    {
        SCOPED_TRACE (skip);
        IrEntry entry;
        // The file is enciphered with whatever key the processor holds at this point, so the two
        // agree without setting one.
        processor().readIrEntry (irFile ("Flagged", samples, skip, processor().getCipherKey()), &entry);
        ASSERT_TRUE (entry.ok);
        EXPECT_EQ (entry.sampleCount, 9000);
        EXPECT_EQ (entry.skipProcessing, skip);

        // The flag turns off trimming but not normalising. DeepRes counts sample 8500 in the
        // energy, which gives a scale of about 0.743: the first output is 0.001 times that with
        // the flag and 0.005 times that without it.
        const auto out = imageSamples (convert (entry, CabIRProcessor::modeAutoTrim, CabIRProcessor::formatDeepRes));
        const double scale = 1.0 / std::sqrt (0.001 * 0.001 + 0.005 * 0.005 + 0.25 + 1.0 + 0.75 * 0.75);
        EXPECT_NEAR (out[0], (skip ? 0.001 : 0.005) * scale, 1e-6);

        // The normal format leaves sample 8500 out of the energy, so the scale rises to about
        // 0.894. Without trimming the peak stays at index 3 for both flag values.
        const auto normal = imageSamples (convert (entry, CabIRProcessor::modeNone, CabIRProcessor::formatNormal));
        const double normalScale = 1.0 / std::sqrt (0.001 * 0.001 + 0.005 * 0.005 + 0.25 + 1.0);
        EXPECT_NEAR (normal[3], normalScale, 1e-6);
    }
}

TEST_F (CabIRConversion, aLongWavIsCutAtTheImagesLength)
{
    // A constant level in spite of its name, which makes a fade or a different scale visible at
    // any index.
    std::vector<float> ramp (20000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f;

    const auto entry = readWav (makeWav ({ ramp }, 48000, 32));
    const auto samples = imageSamples (convert (entry, CabIRProcessor::modeNone, CabIRProcessor::formatNormal));
    // The file is cut at 8192 samples with a fade before it is normalised; only the first 2040
    // samples reach the image, without a fade at that cut.
    const auto level = (float) (0.5 / std::sqrt (fadedEnergy (0.5, 8192)));
    // The expected level is about 0.01108. Normalising over just the 2040 samples of the image
    // would give about 0.0221, and a fade at the image's end would lower the last sample.
    EXPECT_NEAR (samples[0], level, level * 1e-5f);
    EXPECT_NEAR (samples[2039], level, level * 1e-5f);
}

TEST_F (CabIRConversion, generatedSignalsBecomeImagesByTheRules)
{
    struct Signal
    {
        const char* what;
        std::function<std::vector<float> (double rate)> make;
    };

    // The lengths follow the rate for the noise and the sweep, a quarter and an eighth of a
    // second, so these cover the same time at each rate; the impulse keeps 4000 samples.
    const Signal signals[] = {
        { "an impulse", [] (double)
          { return impulse (4000, 20, 0.9f); } },
        { "a decaying noise", [] (double rate)
          { return decayingNoise ((size_t) (rate / 4), rate, 3); } },
        { "a sine sweep", [] (double rate)
          { return sineSweep ((size_t) (rate / 8), rate); } },
    };

    struct Depth
    {
        int bits;
        int channels;
    };

    for (const auto& signal : signals)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto [bits, channels] : { Depth{ 16, 1 }, Depth{ 24, 2 }, Depth{ 32, 1 }, Depth{ 32, 2 } })
            {
                SCOPED_TRACE (juce::String (signal.what) + " " + juce::String (rate) + " Hz " + juce::String (bits) + " bit " + juce::String (channels) + " ch");
                const auto samples = signal.make (rate);
                auto entry = readWav (makeWav (std::vector<std::vector<float>> ((size_t) channels, samples), rate, bits));
                ASSERT_TRUE (entry.ok);
                // Stereo files are converted from their right channel, which holds the same signal
                // as the left, so the same limits apply to mono and stereo.
                entry.channel = channels == 2 ? 2 : 1;

                for (int format : { 1, 2, 3 })
                {
                    const int mode = format == 3 ? 2 : 3;
                    auto image = convert (entry, mode, format);
                    ASSERT_EQ (image.getSize(), format == 3 ? 262144u : 8192u);
                    EXPECT_EQ (typeByte (image), format == 1 ? 0x80 : format == 2 ? 0xA0
                                                                                  : 0xB0);

                    // Enciphered words read as floats could be infinite or not numbers, so
                    // deciphering has to come before the checks below.
                    if (format == 2)
                        IrCipher::decipher (image, 8, 1020, processor().getCipherKey());

                    // Every sample is a number, the level is at most unit energy, a minimum-phase response starts early.
                    const auto out = imageSamples (image);
                    double energy = 0;
                    size_t peak = 0;
                    for (size_t i = 0; i < out.size(); ++i)
                    {
                        ASSERT_TRUE (std::isfinite (out[i])) << i;
                        energy += (double) out[i] * (double) out[i];
                        if (std::abs (out[i]) > std::abs (out[peak]))
                            peak = i;
                    }

                    // Cutting a response to the image's length can lose energy but not add it, so
                    // one is the upper limit apart from rounding. The lower limit catches an image
                    // that came out almost empty.
                    EXPECT_LT (energy, 1.0 + 1e-3);
                    EXPECT_GT (energy, 0.01);
                    if (mode == CabIRProcessor::modeMinPhase)
                    {
                        // In a ZenRes image index 1024 begins the low band, so for that format
                        // this also requires the peak to lie in the head.
                        EXPECT_LT (peak, 1024u);
                    }
                }
            }
}
