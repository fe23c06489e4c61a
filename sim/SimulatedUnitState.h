#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

/**
    Everything the simulated Ostra remembers: its identity and firmware, its name, the 512 stored
    presets (name, grid, scene names, every block's bypass and channel per scene and its parameter
    values), the edit buffer (the current preset as edited, apart from its stored copy), the current
    preset and scene, and the unit's own settings (the global block and the foot-controller layouts).

    The unit's rules, as the simulated unit keeps them: a change edits the buffer and marks it
    edited; storing (request 38) copies the buffer over a stored preset; changing preset (or
    reloading the stored copy) discards the buffer's changes and starts at scene 1.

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

    /** The state of one block in one scene. */
    struct BlockState
    {
        bool bypassed = false;
        int channel = 0;

        bool operator== (const BlockState& other) const noexcept { return bypassed == other.bypassed && channel == other.channel; }
    };

    /** A block's bypass and channel in each of the eight scenes. */
    using SceneStates = std::array<BlockState, numScenes>;

    /**
        One preset, stored or in the edit buffer: its name, grid and scene names, every block's bypass
        and channel per scene, and the parameter values set on it (block, channel, parameter; in the
        parameter's units). A value not set reads as the preset's starting value (see getParameter).
    */
    struct Preset
    {
        juce::String name;
        Grid grid {};
        std::array<juce::String, numScenes> sceneNames;
        std::map<int, SceneStates> blocks;
        std::map<uint64_t, float> values;

        /**
            The global block (1-8) each block is linked to; a block not listed is unlinked. Kept with
            the preset while the unit runs; preset images do not carry it.
        */
        std::map<int, int> globalLinks;

        /** An empty slot: the unit stores and sends it as a blank image. */
        bool blank = false;

        /** Picks the starting values of the blocks in the grid (0: every value not set reads 0). */
        uint32_t variation = 0;

        /** The image body's leading value, carried unchanged. */
        uint32_t leadingValue = 0;

        /**
            Whether two presets are the same preset: the same names, grid and carried value, the same
            block states (a block never set counts as engaged on channel A in every scene) and every
            value reading the same, whether set or starting.
        */
        bool operator== (const Preset& other) const;
        bool operator!= (const Preset& other) const { return ! operator== (other); }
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

    /**
        One cabinet slot as the unit holds it: its name, the status code request 75 reports, and its
        impulse-response image as 32-bit words (2048, or 65536 for a DeepRes image). No words: an
        empty slot.
    */
    struct Cabinet
    {
        juce::String name;
        uint32_t code = 0;
        std::vector<uint32_t> words;

        bool isEmpty() const noexcept { return words.empty(); }
        bool operator== (const Cabinet& other) const { return name == other.name && code == other.code && words == other.words; }
        bool operator!= (const Cabinet& other) const { return ! operator== (other); }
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

    /** Makes number the current preset: the edit buffer becomes a copy of the stored preset (edits are discarded), scene 1. */
    void setCurrentPreset (int number);

    /** The current preset's grid; setting a cell changes only the current (edited) preset. */
    Grid getCurrentGrid() const;
    void setGridCell (int cellIndex, GridCell cell);

    int getCurrentScene() const;
    void setCurrentScene (int scene);
    juce::String getSceneName (int scene) const;
    void setSceneName (int scene, const juce::String& name);

    /** The edit buffer: the current preset as edited; the stored copy may differ. */
    Preset getCurrentContents() const;

    /**
        Replaces the edit buffer, as loading a preset into it does: the first scene is current, and
        the preset counts as edited. The stored copy is left as it is.
    */
    void setCurrentContents (const Preset& preset);

    /** The edit buffer's name, and a rename of it alone (the stored preset keeps its name until stored); marks it edited. */
    juce::String getCurrentName() const;
    void renameCurrent (const juce::String& name);

    /** Whether the current preset differs from its stored copy. */
    bool isEdited() const;
    void setEdited (bool edited);

    //==============================================================================
    // Blocks and parameters of the current preset. Any thread.

    /** A block's state in the current scene; blocks never set read as engaged on channel A. */
    BlockState getBlockState (int blockId) const;
    void setBlockState (int blockId, BlockState state);

    /** A block's state in one scene (0-7) of the current preset. */
    BlockState getBlockStateInScene (int blockId, int scene) const;
    void setBlockStateInScene (int blockId, int scene, BlockState state);

    /** The global block (1-8) a block of the current preset is linked to, 0 for none. */
    int getGlobalLink (int blockId) const;
    /** Links a block of the current preset to a global block (1-8), or unlinks it (0); marks the preset edited. */
    void setGlobalLink (int blockId, int globalBlock);

    /** Copies every block's state of one scene to another, or exchanges two scenes' states; marks the preset edited. */
    void copySceneStates (int sourceScene, int targetScene);
    void swapSceneStates (int firstScene, int secondScene);

    /**
        A parameter's value on a channel of its block. The global block (1), the foot-controller
        layouts (199) and the grid position (0) belong to the unit; every other block's values belong
        to the current preset. A value never set reads 0, except that the blocks in a seeded preset's
        grid start with values of their own (startingValue).
    */
    float getParameter (int blockId, int channel, int parameterId) const;
    void setParameter (int blockId, int channel, int parameterId, float value);

    /** The values of the unit's own blocks that have been set, by parameterKey. */
    std::map<uint64_t, float> getUnitValues() const;

    /**
        Replaces the unit's own values that isReplaced picks (by parameterKey) with those of these
        that it picks, as a restored system backup does; every other value stays. Called with the
        state's lock held: isReplaced must not call back into the state. Any thread.
    */
    void replaceSettings (const std::map<uint64_t, float>& values, const std::function<bool (uint64_t key)>& isReplaced);

    /** The key of a value: block id, channel and parameter id packed. */
    static uint64_t parameterKey (int blockId, int channel, int parameterId) noexcept;

    /** What a parameter of the unit's own blocks reads before anything set it (lock held). */
    float unsetUnitValue (int blockId, int parameterId) const;

    /** The number of parameter values that have been set, on the unit and in the edit buffer. */
    int getNumParameterValues() const;

    /** Whether a block's values are the unit's own rather than the preset's. */
    static bool isUnitWideBlock (int blockId) noexcept;

    /**
        The value a seeded preset's block starts with before anything sets it: for a parameter with a
        definition, its default, with continuous values and the model moved by the preset's variation.
        0 for a variation of 0 and for parameters without a definition. Any thread.
    */
    static float startingValue (uint32_t variation, int blockId, int channel, int parameterId);

    //==============================================================================
    // The edit buffer and the stored presets. Any thread.

    /** Stores the edit buffer as preset number (values, states and all); storing over the current preset clears its edited mark. */
    void savePreset (int number);

    /** A value of a preset as getParameter reads it from the edit buffer (for values of blocks the preset keeps). */
    static float getPresetValue (const Preset& preset, int blockId, int channel, int parameterId);

    /**
        A counter per block that moves on every change of the block's values or states, of the
        current preset or scene; never 0. The editor asks for it to learn what changed.
    */
    uint32_t getChangeCounter (int blockId) const;

    /** The CPU load the unit reports: the grid's own figure, or a fixed one set here (negative: overload). */
    void setCpuOverride (std::optional<float> percent);
    std::optional<float> getCpuOverride() const;

    /** Whether the unit sends its preset images with a plain body rather than compressed (the default). */
    void setPlainDumps (bool plain);
    bool sendsPlainDumps() const;

    /** Whether a stored preset is an empty slot. */
    bool isPresetBlank (int number) const;

    //==============================================================================
    // Cabinets written to the unit (SimulatedCabinets): the slots whose contents differ from the
    // seed's, by number = bank x 1024 + slot. Any thread.

    std::optional<Cabinet> getWrittenCabinet (int number) const;
    void setWrittenCabinet (int number, const Cabinet& cabinet);
    std::map<int, Cabinet> getWrittenCabinets() const;

    /** A counter that moves whenever a cabinet is written. */
    uint32_t getCabinetChanges() const;

    /** What the unit's screen says about its last system transfer (backup, restore, firmware update). */
    void setTransferStatus (const juce::String& status);
    juce::String getTransferStatus() const;

    /** Whether two states hold the same contents. Any thread; locks both in address order. */
    bool hasSameContentsAs (const SimulatedUnitState& other) const;

    //==============================================================================
    // Names. Every way a name reaches the unit (its front panel, requests, uploads, restores, the
    // state file) refuses one that holds a control character, which no name field of the unit
    // shows; what is taken is then held as the unit holds it (clampName).

    /** Whether the character is a control code: below 0x20, or 0x7F to 0x9F. */
    static bool isControlCharacter (juce::juce_wchar character) noexcept;

    /** Whether any character of the name is a control code. */
    static bool hasControlCharacter (const juce::String& name);

    /** Whether a name held as bytes (up to the first 0, at most maxLength of them) has a control code. */
    static bool hasControlCharacter (const uint8_t* bytes, int maxLength) noexcept;

    /** The name as the unit holds it: 32 characters at most, each outside 7-bit text a blank. */
    static juce::String clampName (const juce::String& name);

private:
    static bool isValidPreset (int number) noexcept { return number >= 0 && number < numPresets; }
    static bool isValidScene (int scene) noexcept { return scene >= 0 && scene < numScenes; }
    static Preset clampNames (Preset preset);

    void fillDefaults();
    void loadCurrentFromStore();
    void loadCurrent (const Preset& preset);
    void changed (int blockId);
    void changedAll();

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
    std::map<uint64_t, float> unitValues;
    std::map<int, uint32_t> blockChanges;
    uint32_t generalChanges = 0;
    std::optional<float> cpuOverride;
    bool plainDumps = false;
    std::map<int, Cabinet> writtenCabinets;
    uint32_t cabinetChanges = 0;
    juce::String transferStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedUnitState)
};
