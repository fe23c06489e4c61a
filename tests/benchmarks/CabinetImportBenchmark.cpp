#include <benchmark/benchmark.h>

#include "files/CabIRProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace
{
    /** A 48 kHz mono impulse response of half a second: a decaying noise, as a WAV import leaves it. */
    IrEntry makeWavEntry()
    {
        IrEntry entry;
        CabIRProcessor::resetEntry (entry);
        entry.kind = IrEntry::kindWav;
        entry.ok = true;
        entry.name = "Bench";
        entry.channels = 1;
        entry.sampleCount = 65536;
        entry.fileLength = 24000;
        entry.left.assign (65536, 0.0);

        std::mt19937 random (1);
        std::uniform_real_distribution<double> value (-1.0, 1.0);

        for (int i = 0; i < entry.fileLength; ++i)
            entry.left[(size_t) i] = value (random) * std::exp (-i / 2000.0);

        return entry;
    }

    /** The player's wait after choosing a file: one conversion with the default settings (minimum phase, ZenRes). */
    void convertOneImpulseResponse (benchmark::State& state)
    {
        CabIRProcessor processor;
        const auto entry = makeWavEntry();
        const auto mode = (int) state.range (0);
        const auto format = (int) state.range (1);

        for (auto _ : state)
        {
            juce::MemoryBlock image;
            benchmark::DoNotOptimize (processor.convertIr (&entry, mode, format, image));
        }
    }

    /** Reading a WAV file's bytes: parsing, the first 65536 frames, resampling 44.1 to 48 kHz. */
    void importOneWavFile (benchmark::State& state)
    {
        juce::MemoryBlock bytes;
        {
            juce::AudioBuffer<float> buffer (1, 22050);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, (float) std::exp (-i / 2000.0) * (i % 7 == 0 ? 0.5f : -0.25f));

            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100, 1, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }

        CabIRProcessor processor;

        for (auto _ : state)
        {
            IrEntry entry;
            processor.importAudioData (bytes, "Bench.wav", &entry);
            benchmark::DoNotOptimize (entry.ok);
        }
    }
} // namespace

BENCHMARK (convertOneImpulseResponse)->Args ({ 3, 2 })->Args ({ 3, 1 })->Args ({ 2, 3 })->Unit (benchmark::kMillisecond);
BENCHMARK (importOneWavFile)->Unit (benchmark::kMillisecond);
