#pragma once

#include "comm/ParamCodec.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/**
    The unit's songs and setlists as the editor holds them, and where the unit keeps them.

    The unit has no messages of its own for songs and setlists: each song name, section, setlist
    slot and setlist name is an integer parameter of the global block (1), read and written one at
    a time. SongSetListMap gives the parameter ids; the records are plain values copied freely.

    A name takes five consecutive parameters of two characters each (the first of a pair in the low
    byte), at most 10 characters; a section preset is 0 for none or p + 1 for preset p; a section
    scene 0 for the preset's own scene or k for scene k (1 to 8); a setlist slot 0 for empty or
    s + 1 for song s. Any thread (plain values and pure functions).
*/
namespace SongSetListMap
{
    constexpr uint32_t blockId = 1;

    constexpr int numSongs = 128;
    constexpr int sectionsPerSong = 6;
    constexpr int numSetlists = 4;
    constexpr int slotsPerSetlist = 32;
    constexpr int nameParameters = 5;
    constexpr int nameCharacters = 10;

    /** The largest values the unit keeps: presets (512 of them, coded p + 1), scenes, slots (song + 1). */
    constexpr int32_t maxPresetValue = 512;
    constexpr int32_t maxSceneValue = 8;
    constexpr int32_t maxSlotValue = numSongs;

    constexpr uint32_t firstSongName = 8721;
    constexpr uint32_t firstSectionName = 9361;
    constexpr uint32_t firstSectionPreset = 13201;
    constexpr uint32_t firstSectionScene = 13970;
    constexpr uint32_t firstSlot = 14739;
    constexpr uint32_t firstSetlistName = 14868;
    constexpr uint32_t activeSetlist = 14888;

    /** The request ids used on these parameters. */
    constexpr uint32_t requestSetInteger = ParamCodec::requestSetValue;
    constexpr uint32_t requestClearName = ParamCodec::requestClearValue;
    constexpr uint32_t requestValueAndText = ParamCodec::requestValueAndText;
    constexpr uint32_t requestInteger = ParamCodec::requestWholeValue;

    constexpr bool isSong (int song) noexcept { return song >= 0 && song < numSongs; }
    constexpr bool isSection (int section) noexcept { return section >= 0 && section < sectionsPerSong; }
    constexpr bool isSetlist (int setlist) noexcept { return setlist >= 0 && setlist < numSetlists; }
    constexpr bool isSlot (int slot) noexcept { return slot >= 0 && slot < slotsPerSetlist; }

    /** Whether a value is one the unit keeps for that kind of parameter. */
    constexpr bool isPresetValue (int32_t value) noexcept { return value >= 0 && value <= maxPresetValue; }
    constexpr bool isSceneValue (int32_t value) noexcept { return value >= 0 && value <= maxSceneValue; }
    constexpr bool isSlotValue (int32_t value) noexcept { return value >= 0 && value <= maxSlotValue; }

    // The ids below are for arguments in range only; callers check with the functions above.
    constexpr uint32_t songName (int song) noexcept { return firstSongName + 5u * (uint32_t) song; }
    constexpr uint32_t sectionName (int song, int section) noexcept { return firstSectionName + 30u * (uint32_t) song + 5u * (uint32_t) section; }
    constexpr uint32_t sectionPreset (int song, int section) noexcept { return firstSectionPreset + 6u * (uint32_t) song + (uint32_t) section; }
    constexpr uint32_t sectionScene (int song, int section) noexcept { return firstSectionScene + 6u * (uint32_t) song + (uint32_t) section; }
    constexpr uint32_t slot (int setlist, int slotIndex) noexcept { return firstSlot + 32u * (uint32_t) setlist + (uint32_t) slotIndex; }
    constexpr uint32_t setlistName (int setlist) noexcept { return firstSetlistName + 5u * (uint32_t) setlist; }

    /**
        The five values a name is written as: its first 10 characters, two a value, the first of each
        pair in the low byte, zeros beyond the text. A character outside printable 7-bit ASCII (the
        unit keeps 7-bit text, and shows no control characters) is written as '?', so a name never
        takes more than 10 bytes.
    */
    inline std::array<uint32_t, nameParameters> packName (const juce::String& text)
    {
        uint8_t bytes[nameCharacters] = {};
        auto p = text.getCharPointer();

        for (int i = 0; i < nameCharacters && ! p.isEmpty(); ++i)
        {
            const auto c = p.getAndAdvance();
            bytes[i] = (c >= 32 && c <= 126) ? (uint8_t) c : (uint8_t) '?';
        }

        std::array<uint32_t, nameParameters> values {};

        for (int k = 0; k < nameParameters; ++k)
            values[(size_t) k] = (uint32_t) bytes[2 * k] | ((uint32_t) bytes[2 * k + 1] << 8);

        return values;
    }
} // namespace SongSetListMap

/** One section of a song: its name, its preset (0 none, p + 1) and its scene (0 the preset's own, 1 to 8). */
struct SongSection
{
    juce::String name;
    int32_t preset = 0;
    int32_t scene = 0;

    bool operator== (const SongSection& other) const { return name == other.name && preset == other.preset && scene == other.scene; }
    bool operator!= (const SongSection& other) const { return ! operator== (other); }
};

/** One song: its number (0 to 127), its name and its six sections, section 0 first. */
struct SongRecord
{
    int32_t index = 0;
    juce::String name;
    std::array<SongSection, SongSetListMap::sectionsPerSong> sections;

    void reset() { *this = SongRecord(); }

    bool operator== (const SongRecord& other) const { return index == other.index && name == other.name && sections == other.sections; }
    bool operator!= (const SongRecord& other) const { return ! operator== (other); }
};

/** One setlist: its number (0 to 3), its name and its 32 slot values (0 empty, s + 1 song s), slot 0 first. */
struct SetlistRecord
{
    int32_t index = 0;
    juce::String name;
    std::array<int32_t, SongSetListMap::slotsPerSetlist> songIds {};

    void reset() { *this = SetlistRecord(); }

    bool operator== (const SetlistRecord& other) const { return index == other.index && name == other.name && songIds == other.songIds; }
    bool operator!= (const SetlistRecord& other) const { return ! operator== (other); }
};
