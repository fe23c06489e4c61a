#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

/**
    Everything the simulated Ostra remembers: its identity and firmware, its name, the 512 stored
    presets with their names, grids and scene names, the current preset and scene, and the state of
    each block and parameter of the current preset.

    The model is plain data behind accessors. Every accessor takes the one lock, so tests may change
    the state "on the unit" from their own thread while the unit answers requests on its threads.
    A seed makes the default contents repeatable: two states made with the same seed are equal.
*/
class SimulatedUnitState
{
public:
    static constexpr uint8_t modelByte = 0x12;
    static constexpr int numBanks = 4;
    static constexpr int presetsPerBank = 128;
    static constexpr int numPresets = numBanks * presetsPerBank;
    static constexpr int numScenes = 8;
    static constexpr int gridColumns = 14;
    static constexpr int gridRows = 6;
    static constexpr int numGridCells = gridColumns * gridRows;
    static constexpr int numChannels = 4;
    static constexpr int nameLength = 32;

    /** One routing-grid cell: block id 0 is empty; bit r of the input mask feeds it from row r of the column before. */
    struct GridCell
    {
        uint16_t blockId = 0;
        uint16_t inputMask = 0;

        bool operator== (const GridCell& other) const noexcept { return blockId == other.blockId && inputMask == other.inputMask; }
    };

    /** The grid of a preset; cell index = column x 6 + row. */
    using Grid = std::array<GridCell, numGridCells>;

    /** The state of one block of the current preset. */
    struct BlockState
    {
        bool bypassed = false;
        int channel = 0;

        bool operator== (const BlockState& other) const noexcept { return bypassed == other.bypassed && channel == other.channel; }
    };

    /** One stored preset. */
    struct Preset
    {
        juce::String name;
        Grid grid {};
        std::array<juce::String, numScenes> sceneNames;

        bool operator== (const Preset& other) const { return name == other.name && grid == other.grid && sceneNames == other.sceneNames; }
    };

    /** What the system-information reply reports. The cabinet numbering adds field1 and field2. */
    struct SystemInformation
    {
        uint8_t value = 1;
        uint16_t field1 = 2048;
        uint16_t field2 = 1024;
        uint16_t field3 = 16;
        uint16_t presetCount = numPresets;
    };

    /** Fills the state with the defaults that this seed gives. */
    explicit SimulatedUnitState (int64_t seed = 1);

    /** Puts back the defaults of the seed (firmware, name, presets, current preset, blocks, parameters). Any thread. */
    void reset (int64_t seed);
    int64_t getSeed() const;

    //==============================================================================
    // Identity. Any thread.

    /** The raw major carries bit 6 for a test release. */
    void setFirmwareVersion (int major, int minor);
    int getFirmwareMajor() const;
    int getFirmwareMinor() const;

    /** The 32-byte build stamp of the version reply (7-bit text, blank padded); the editor compares it byte by byte. */
    void setBuildStamp (const juce::String& stamp);
    juce::String getBuildStamp() const;

    void setSystemInformation (const SystemInformation& info);
    SystemInformation getSystemInformation() const;

    void setUnitName (const juce::String& name);
    juce::String getUnitName() const;

    /**
        The size of the payload of a parameter-definition reply: 32 bytes (the default) or 36 bytes, the
        two forms the unit sends. Other sizes are ignored.
    */
    void setDefinitionPayloadSize (int bytes);
    int getDefinitionPayloadSize() const;

    //==============================================================================
    // Presets. Numbers are 0 to 511 (bank = number / 128); out-of-range numbers are ignored. Any thread.

    juce::String getPresetName (int number) const;
    void setPresetName (int number, const juce::String& name);
    Preset getPreset (int number) const;
    void setPreset (int number, const Preset& preset);

    int getCurrentPreset() const;

    /** Makes number the current preset: its grid becomes the current grid and its blocks start engaged on channel A. */
    void setCurrentPreset (int number);

    /** The current preset's grid; setting a cell changes only the current (edited) preset. */
    Grid getCurrentGrid() const;
    void setGridCell (int cellIndex, GridCell cell);

    int getCurrentScene() const;
    void setCurrentScene (int scene);
    juce::String getSceneName (int scene) const;
    void setSceneName (int scene, const juce::String& name);

    /** The current (edited) preset's name, grid and scene names; the stored copy may differ. */
    Preset getCurrentContents() const;

    /**
        Replaces the current preset's name, grid and scene names, as loading a preset into the edit
        buffer does: its blocks start engaged on channel A, the first scene is current, and the preset
        counts as edited. The stored copy is left as it is.
    */
    void setCurrentContents (const Preset& preset);

    /** Whether the current preset differs from its stored copy. */
    bool isEdited() const;
    void setEdited (bool edited);

    //==============================================================================
    // Blocks and parameters of the current preset. Any thread.

    /** Blocks the current grid does not hold read as engaged on channel A. */
    BlockState getBlockState (int blockId) const;
    void setBlockState (int blockId, BlockState state);

    /** A parameter's value on a channel of its block; a value never set reads 0. */
    float getParameter (int blockId, int channel, int parameterId) const;
    void setParameter (int blockId, int channel, int parameterId, float value);

    /** The number of parameter values that have been set (for tests that check nothing leaked in). */
    int getNumParameterValues() const;

    /** Whether two states hold the same contents. Any thread; locks both in address order. */
    bool hasSameContentsAs (const SimulatedUnitState& other) const;

private:
    static uint64_t parameterKey (int blockId, int channel, int parameterId) noexcept;
    static bool isValidPreset (int number) noexcept { return number >= 0 && number < numPresets; }
    static bool isValidScene (int scene) noexcept { return scene >= 0 && scene < numScenes; }
    static juce::String clampName (const juce::String& name);
    static Preset clampNames (Preset preset);

    void fillDefaults();
    void loadCurrentFromStore();
    void loadCurrent (const Preset& preset);

    juce::CriticalSection lock;

    int64_t seed = 1;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    juce::String buildStamp;
    SystemInformation systemInformation;
    juce::String unitName;
    int definitionPayloadSize = 32;

    std::vector<Preset> presets;
    int currentPreset = 0;
    Preset current;
    int currentScene = 0;
    bool edited = false;
    std::map<int, BlockState> blockStates;
    std::map<uint64_t, float> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnitState)
};
