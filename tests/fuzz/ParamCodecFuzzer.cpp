// Feeds arbitrary bytes to the function-0x01 parser and every reply parser: nothing may be read
// beyond the message or written beyond the payload, and what parses must build back the same way.
#include "comm/ParamCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void checkRoundTrip (const ParamMessageHalf& parsed)
    {
        check (parsed.length <= static_cast<uint32_t> (SysExCodec::maxPayloadBytes));

        juce::MidiMessage rebuilt;
        ParamCodec (SysExCodec::modelOstra).build (rebuilt, parsed);

        auto again = std::make_unique<ParamMessageHalf>();
        check (ParamCodec::parse (rebuilt, *again));
        check (again->requestId == parsed.requestId && again->a == parsed.a && again->b == parsed.b && again->value == parsed.value && again->flag == parsed.flag && again->length == parsed.length);
        check (std::memcmp (again->payload, parsed.payload, parsed.length) == 0);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;

    const juce::MidiMessage message (data, static_cast<int> (size));

    // On the heap and exactly sized, so that a write beyond the payload is caught.
    auto half = std::make_unique<ParamMessageHalf>();

    if (ParamCodec::parse (message, *half))
        checkRoundTrip (*half);

    auto codec = std::make_unique<ParamCodec> (SysExCodec::modelOstra);
    uint32_t a = 0, b = 0, value = 0;
    float number = 0.0f;
    juce::String text;

    codec->parseParameterReply (message, a, b, number, text);
    check (text.length() <= 31);
    codec->parseValueTextReply (message, a, b, text);
    check (text.length() <= 32);
    codec->parseNameReply (message, text, value);
    check (text.length() <= 32);
    codec->parsePresetNameReply (message, value, text);
    check (text.length() <= 32);
    return 0;
}
