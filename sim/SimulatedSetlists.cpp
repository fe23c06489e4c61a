/*
 * Answers requests about songs, setlists and preset information from the unit state handed to each
 * call, keeping nothing of its own between calls. A caller asks answers() first and passes
 * accepted requests to respond(), which handles preset information separately and checks the
 * parameter against findLimit before touching the state. Values live as floats in channel 0 of the
 * global block, and a parameter's reply reports what is read back after a write. Names span
 * several parameters, so findNameStart leads from any one of them to the start of the whole text.
 */
#include "sim/SimulatedSetlists.h"

#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedReplies.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr uint32_t requestSetValue = 9;
    constexpr uint32_t requestClearValue = 15;
    constexpr uint32_t requestValueAndText = 26;
    constexpr uint32_t requestWholeValue = 27;

    constexpr int presetInformationBytes = 640;
    constexpr int startSceneOffset = 8;
    constexpr int sceneNamesOffset = 48;

    using S = SimulatedSetlists;

    // The last ids are inclusive, hence the - 1: 128 songs of 5 parameters from 8721 end at 8721 +
    // 640 - 1 = 9360.
    constexpr uint32_t lastSongName = S::firstSongName + S::numSongs * S::nameParameters - 1;                            // 9360
    constexpr uint32_t lastSectionName = S::firstSectionName + S::numSongs * S::sectionsPerSong * S::nameParameters - 1; // 13200
    constexpr uint32_t lastSectionPreset = S::firstSectionPreset + S::numSongs * S::sectionsPerSong - 1;                 // 13968
    constexpr uint32_t lastSectionScene = S::firstSectionScene + S::numSongs * S::sectionsPerSong - 1;                   // 14737
    constexpr uint32_t lastSlot = S::firstSlot + S::numSetlists * S::slotsPerSetlist - 1;                                // 14866
    constexpr uint32_t lastSetlistName = S::firstSetlistName + S::numSetlists * S::nameParameters - 1;                   // 14887

    bool within (uint32_t value, uint32_t first, uint32_t last) noexcept
    {
        return value >= first && value <= last;
    }

    int readValue (const SimulatedUnitState& state, uint32_t paramId)
    {
        return (int) state.getParameter ((int) S::globalBlock, 0, (int) paramId);
    }

    juce::MidiMessage answerPresetInformation (const SimulatedUnitState& state, ParamCodec& codec, const ParamMessageHalf& request)
    {
        auto& reply = codec.record.reply;
        // Read as signed, a value of 2^31 or more turns negative, so the lower bound below refuses
        // it too.
        const auto number = (int32_t) request.value;

        if (number < 0 || number >= SimulatedUnitState::numPresets)
        {
            reply.flag = SimulatedDefinitions::errorUnknownValue;
            return SimulatedReplies::build (codec);
        }

        const auto preset = state.getPreset (number);
        // Cleared first, because only the number and the names are filled in below: the rest of
        // the record and the tail of each short name must read as 0.
        std::memset (reply.payload, 0, (size_t) presetInformationBytes);

        // Least significant byte first: preset 300 (0x012C) gives 0x2C, 0x01, 0, 0.
        for (int i = 0; i < 4; ++i)
            reply.payload[i] = (uint8_t) ((uint32_t) number >> (8 * i));

        reply.payload[startSceneOffset] = 0;

        for (int scene = 0; scene < SimulatedUnitState::numScenes; ++scene)
        {
            const auto name = preset.sceneNames[(size_t) scene].toStdString();
            auto* out = reply.payload + sceneNamesOffset + SimulatedUnitState::nameLength * scene;

            // At most 31 of the 32 bytes are copied, so that each name keeps a closing 0.
            for (int i = 0; i < SimulatedUnitState::nameLength - 1 && i < (int) name.size(); ++i)
                out[i] = (uint8_t) (name[(size_t) i] & 0x7F);
        }

        reply.length = (uint32_t) presetInformationBytes;
        return SimulatedReplies::build (codec);
    }
} // namespace

// The distance from the start of the range modulo 5 is the position within the name, and
// subtracting it gives the name's first parameter: 9368 is 7 past 9361, 7 % 5 = 2, so its name
// starts at 9366.
std::optional<uint32_t> SimulatedSetlists::findNameStart (uint32_t paramId) noexcept
{
    for (const auto first : { firstSongName, firstSectionName, firstSetlistName })
    {
        const auto last = first == firstSongName ? lastSongName : first == firstSectionName ? lastSectionName : lastSetlistName;

        if (within (paramId, first, last))
            return paramId - (paramId - first) % (uint32_t) nameParameters;
    }

    return std::nullopt;
}

// Section presets, section scenes and slots keep 0 for none and shift their numbers up by one, so
// their limit is the full count: preset 511 is stored as 512. The active setlist counts from 0,
// hence its count less one.
std::optional<int> SimulatedSetlists::findLimit (uint32_t paramId) noexcept
{
    if (findNameStart (paramId).has_value())
        return 0x7F7F;

    if (within (paramId, firstSectionPreset, lastSectionPreset))
        return SimulatedUnitState::numPresets;

    if (within (paramId, firstSectionScene, lastSectionScene))
        return SimulatedUnitState::numScenes;

    if (within (paramId, firstSlot, lastSlot))
        return numSongs;

    if (paramId == activeSetlist)
        return numSetlists - 1;

    return std::nullopt;
}

bool SimulatedSetlists::isAcceptableValue (uint32_t paramId, int value) noexcept
{
    if (! findNameStart (paramId).has_value())
        return true;

    // A 0 is let through in either byte, since it ends or pads a name.
    for (const auto character : { value & 0xFF, (value >> 8) & 0xFF })
        if (character != 0 && SimulatedUnitState::isControlCharacter ((juce::juce_wchar) character))
            return false;

    return true;
}

bool SimulatedSetlists::answers (const ParamMessageHalf& request) noexcept
{
    if (request.requestId == requestPresetInformation)
        return true;

    const bool parameterRequest = request.requestId == requestSetValue || request.requestId == requestClearValue
                               || request.requestId == requestValueAndText || request.requestId == requestWholeValue;
    // The whole span is accepted, gaps such as 13969 included, so that respond can refuse those
    // ids with errorUnknownParameter.
    return parameterRequest && request.a == globalBlock && within (request.b, firstSongName, activeSetlist);
}

// firstId must be the first parameter of a name, as findNameStart gives it; from a later one the
// loop would run on into the parameters after the name.
juce::String SimulatedSetlists::getName (const SimulatedUnitState& state, uint32_t firstId)
{
    juce::String name;

    for (int k = 0; k < nameParameters; ++k)
    {
        const auto pair = readValue (state, firstId + (uint32_t) k);

        for (const auto character : { pair & 0x7F, (pair >> 8) & 0x7F })
        {
            if (character == 0)
                return name;

            name += (juce::juce_wchar) character;
        }
    }

    return name;
}

void SimulatedSetlists::setName (SimulatedUnitState& state, uint32_t firstId, const juce::String& name)
{
    uint8_t bytes[nameCharacters] = {};

    for (int i = 0; i < nameCharacters && i < name.length(); ++i)
        bytes[i] = (uint8_t) (name[i] & 0x7F);

    // All five parameters are written, the unused ones with 0, so that nothing of a longer old
    // name remains: ABC gives 0x4241 (16961), 0x0043 (67) and three zeros.
    for (int k = 0; k < nameParameters; ++k)
        state.setParameter ((int) globalBlock, 0, (int) firstId + k, (float) (bytes[2 * k] | bytes[2 * k + 1] << 8));
}

juce::MidiMessage SimulatedSetlists::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);

    if (request.requestId == requestPresetInformation)
        return answerPresetInformation (state, codec, request);

    const auto limit = findLimit (request.b);

    if (! limit.has_value())
    {
        reply.value = 0;
        reply.flag = SimulatedDefinitions::errorUnknownParameter;
        return SimulatedReplies::build (codec);
    }

    if (request.requestId == requestSetValue || request.requestId == requestClearValue)
    {
        // A clear takes the same path as setting 0, which lies within every limit.
        const auto value = request.requestId == requestClearValue ? 0.0f : ParamCodec::floatOfBits (request.value);

        // The tests for a finite value and for the range come before the cast, because converting
        // a float that does not fit an int is undefined. For a section scene, 8 passes while 8.5
        // and 9 are refused.
        if (! std::isfinite (value) || value != std::round (value) || value < 0.0f || value > (float) *limit
            || ! isAcceptableValue (request.b, (int) value))
        {
            reply.value = 0;
            reply.flag = SimulatedDefinitions::errorUnknownValue;
            return SimulatedReplies::build (codec);
        }

        state.setParameter ((int) globalBlock, 0, (int) request.b, value);
    }

    const auto stored = readValue (state, request.b);

    // This request answers a plain integer without text; the others return the bits of a float and
    // a text.
    if (request.requestId == requestWholeValue)
    {
        reply.value = (uint32_t) stored;
        return SimulatedReplies::build (codec);
    }

    reply.value = ParamCodec::bitsOfFloat ((float) stored);

    if (const auto nameStart = findNameStart (request.b))
        SimulatedReplies::setText (reply, getName (state, *nameStart));
    else
        SimulatedReplies::setText (reply, juce::String (stored));

    return SimulatedReplies::build (codec);
}
