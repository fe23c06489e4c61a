/*
 * Measures the parameter message codec at its largest payload: a whole message built and parsed
 * back, then the bit-stream packing and unpacking on their own. Each benchmark prepares its input
 * and buffers before the timed loop, so only the codec calls are timed. All three count payload
 * bytes, which lets their rates be compared.
 */
#include <benchmark/benchmark.h>

#include "comm/ParamCodec.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
    // The fixed seed gives the same bytes on every run, so different runs time the same work.
    std::vector<uint8_t> randomBytes (size_t count)
    {
        std::mt19937 random (1);
        std::vector<uint8_t> bytes (count);

        for (auto& byte : bytes)
            byte = static_cast<uint8_t> (random());

        return bytes;
    }

    /** A function-0x01 message with a full payload: the largest the editor sends or receives. */
    void buildAndParseAFullParameterMessage (benchmark::State& state)
    {
        auto codec = std::make_unique<ParamCodec> (SysExCodec::modelOstra);
        auto& request = codec->record.request;
        const auto payload = randomBytes (SysExCodec::maxPayloadBytes);
        // The copy checks no bound: request.payload must hold at least maxPayloadBytes.
        std::copy (payload.begin(), payload.end(), request.payload);
        request.requestId = 1;
        request.a = 106;
        request.length = SysExCodec::maxPayloadBytes;

        juce::MidiMessage message;

        for (auto _ : state)
        {
            codec->build (message, request);
            // Parsing writes into the record's reply, apart from the request that the next pass
            // builds from.
            benchmark::DoNotOptimize (ParamCodec::parse (message, codec->record.reply));
        }

        state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * SysExCodec::maxPayloadBytes);
    }

    void packABitStreamOfAFullPayload (benchmark::State& state)
    {
        const auto in = randomBytes (SysExCodec::maxPayloadBytes);
        std::vector<uint8_t> out (static_cast<size_t> (SysExCodec::bitStreamLength (SysExCodec::maxPayloadBytes)));

        for (auto _ : state)
        {
            SysExCodec::packBitStream (in.data(), SysExCodec::maxPayloadBytes, out.data());
            benchmark::DoNotOptimize (out.data());
            // With the pointer escaped above, this makes the packed bytes count as read, so the
            // compiler cannot drop the writes.
            benchmark::ClobberMemory();
        }

        state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * SysExCodec::maxPayloadBytes);
    }

    void unpackABitStreamOfAFullPayload (benchmark::State& state)
    {
        const auto bytes = randomBytes (SysExCodec::maxPayloadBytes);
        std::vector<uint8_t> packed (static_cast<size_t> (SysExCodec::bitStreamLength (SysExCodec::maxPayloadBytes)));
        // Packed once ahead of the loop, so unpacking gets a real stream and the packing is not
        // timed.
        SysExCodec::packBitStream (bytes.data(), SysExCodec::maxPayloadBytes, packed.data());
        std::vector<uint8_t> out (bytes.size());

        for (auto _ : state)
        {
            SysExCodec::unpackBitStream (packed.data(), static_cast<int> (packed.size()), out.data(), SysExCodec::maxPayloadBytes);
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        // The rate counts the bytes unpacked, not packed.size().
        state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * SysExCodec::maxPayloadBytes);
    }
} // namespace

BENCHMARK (buildAndParseAFullParameterMessage);
BENCHMARK (packABitStreamOfAFullPayload);
BENCHMARK (unpackABitStreamOfAFullPayload);
