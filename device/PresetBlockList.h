#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct ParamMessageHalf;

/**
    The unit's description of its current preset: the 640-byte payload of its reply to request 46,
    kept exactly as the unit sent it (numbers little-endian).

    Layout: preset number (u32, offset 0), edited flag (u32, 4), current scene (u32, 8), CPU usage
    in percent (f32, 12), preset name (32 bytes, 16), the 8 scene names (32 bytes each, 48), and
    the routing grid of 84 cells {u16 block id, u16 input mask} (304), cell = column x 6 + row.

    The record holds the bytes themselves, so every field the editor does not interpret travels
    on unchanged and the getters can never read outside it. A default record is all zero: preset 0,
    an empty grid. A plain value; whoever shares one between threads guards it (the device model
    with its preset lock).
*/
class PresetBlockList
{
public:
    static constexpr int numBytes = 640;
    static constexpr int nameLength = 32;
    static constexpr int numScenes = 8;
    static constexpr int numColumns = 14;
    static constexpr int numRows = 6;
    static constexpr int numCells = numColumns * numRows;

    /** One routing-grid cell. Bit r of the mask: the cell takes input from row r of the previous column. */
    struct GridCell
    {
        uint16_t blockId = 0;
        uint16_t inputMask = 0;

        bool isEmpty() const noexcept { return blockId == 0; }
        bool operator== (const GridCell& other) const noexcept { return blockId == other.blockId && inputMask == other.inputMask; }
        bool operator!= (const GridCell& other) const noexcept { return ! operator== (other); }
    };

    /** An all-zero list: preset 0, no name, an empty grid. */
    PresetBlockList() = default;

    /**
        The list from the unpacked payload of a request-46 reply. A payload shorter than 640 bytes
        (or no data) gives nothing; of a longer one only the first 640 bytes are taken.
    */
    static std::optional<PresetBlockList> fromPayload (const uint8_t* data, size_t size);

    /**
        The list from a parsed reply half: nothing when the unit reported an error (a non-zero flag),
        when the length does not fit the half's payload, or when the payload is too short (fromPayload).
    */
    static std::optional<PresetBlockList> fromReply (const ParamMessageHalf& reply);

    /** The 640 bytes as the unit sends them. */
    const std::array<uint8_t, numBytes>& getBytes() const noexcept { return bytes; }

    //==============================================================================
    uint32_t getPresetNumber() const noexcept;
    void setPresetNumber (uint32_t presetNumber) noexcept;

    /** The edited flag as sent; any value but 0 means the preset has unsaved changes. */
    uint32_t getEditedFlag() const noexcept;
    bool isEdited() const noexcept { return getEditedFlag() != 0; }
    void setEditedFlag (uint32_t flag) noexcept;

    /** The current scene as sent: 0 to 7 from a sound unit, but not checked here. */
    uint32_t getScene() const noexcept;
    void setScene (uint32_t scene) noexcept;

    /** The preset's CPU usage in percent, as sent (not checked for range or NaN). */
    float getCpuUsage() const noexcept;
    void setCpuUsage (float percent) noexcept;

    /**
        The preset name: its 32 bytes up to a 0 byte, bytes of 0x80 or above shown as blanks, the
        padding blanks kept.
    */
    juce::String getPresetName() const;

    /** Writes at most 32 characters, padded with blanks; characters outside 7-bit ASCII become blanks. */
    void setPresetName (const juce::String& name);

    /** Scene 0..7's name, read like the preset name; empty for a scene outside that range. */
    juce::String getSceneName (int scene) const;

    /** Writes scene 0..7's name like the preset name; a scene outside that range changes nothing. */
    void setSceneName (int scene, const juce::String& name);

    //==============================================================================
    /** The cell index of column 0..13 and row 0..5, or -1 outside the grid. */
    static int getCellIndex (int column, int row) noexcept;

    /** Cell 0..83; an empty cell for an index outside the grid. */
    GridCell getCell (int cellIndex) const noexcept;

    /** Writes cell 0..83; an index outside the grid changes nothing. */
    void setCell (int cellIndex, GridCell cell) noexcept;

    /** The lowest cell index holding the block, or -1 when no cell does (always -1 for block 0, which means none). */
    int findCellOfBlock (uint32_t blockId) const noexcept;

    //==============================================================================
    /**
        True when the two lists differ at most in the CPU usage. The polling uses this so that the
        meter's ever-changing value alone never triggers a re-read of every block.
    */
    bool isSameIgnoringCpuUsage (const PresetBlockList& other) const noexcept;

    bool operator== (const PresetBlockList& other) const noexcept { return bytes == other.bytes; }
    bool operator!= (const PresetBlockList& other) const noexcept { return bytes != other.bytes; }

    //==============================================================================
    static constexpr int presetNumberOffset = 0;
    static constexpr int editedOffset = 4;
    static constexpr int sceneOffset = 8;
    static constexpr int cpuUsageOffset = 12;
    static constexpr int nameOffset = 16;
    static constexpr int sceneNamesOffset = 48;
    static constexpr int gridOffset = 304;
    static constexpr int cellBytes = 4;

private:
    std::array<uint8_t, numBytes> bytes {};

    static_assert (sceneNamesOffset + numScenes * nameLength == gridOffset, "the scene names end where the grid begins");
    static_assert (gridOffset + numCells * cellBytes == numBytes, "the grid ends the record");
};
