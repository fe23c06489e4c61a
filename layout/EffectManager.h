#pragma once

#include "layout/ParamDefinition.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class EffectLayoutManager;

/**
    The editor's store of what the unit has told it about its parameters: for every effect type and
    parameter id a ParamDefinition, and for every block, channel and parameter the last value the unit
    reported. The unit's preset names (block 1, parameter 65535) and its four cabinet name lists (the
    Cabinet type's parameters 65520, 65521, 65523 and 65522) are value texts of pseudo-parameter
    definitions. It also builds the display names that pages show for parameters and modifiers.

    One long-lived service, made concrete by OstraEffectManager, which parses the unit's definition
    replies. The device manager's worker thread fills it while the message thread reads it: every
    table sits behind one lock, every reader gets a copy, and every writer changes a record whole under
    the lock, so a reader never sees a list growing or a definition half written. Any thread may call
    any operation except where a comment says otherwise.
*/
class EffectManager
{
public:
    static constexpr uint16_t firstModifierBlockId = 3;
    static constexpr int modifierCount = 32;
    static constexpr int modifierEntryCount = 25;
    static constexpr int numChannels = 4;

    /** Where the unit's preset names are kept. */
    static constexpr uint16_t presetNamesBlockId = 1;
    static constexpr uint16_t presetNamesParamId = 65535;

    /** The cabinet block whose effect type holds the cabinet name lists. */
    static constexpr uint16_t cabinetBlockId = 62;

    /** The pseudo-parameters of the cabinet name lists of the device manager's list kinds 0 to 3. */
    static constexpr uint16_t cabinetNameParamIds[4] = { 65520, 65521, 65523, 65522 };

    /**
        The most texts or numbers one definition holds: the value index of a control is 16 bits, and a
        unit that keeps sending names must not make the list grow for ever.
    */
    static constexpr int maxListEntries = 65536;

    /** One assignment of a modifier record. */
    struct ModifierEntry
    {
        uint16_t effectId = 0;
        uint16_t paramId = 0;
        uint16_t modifierParam = 0;
        uint16_t modifierValue = 0;
        juce::String text;
    };

    /** What the base class knows of one modifier block (3 to 34). */
    struct ModifierRecord
    {
        uint16_t modifierBlockId = 0;
        uint16_t blockId = 0;
        uint16_t paramId = 0;
        bool flag = false;
        std::array<ModifierEntry, modifierEntryCount> entries;
    };

    EffectManager();
    virtual ~EffectManager();

    //==============================================================================
    // Definitions

    /**
        Parses the payload of the unit's reply to a definition request for (block, parameter) and stores
        the definition. Returns true when stored; a payload the model does not accept changes nothing.
        Called by the device manager's worker thread.
    */
    virtual bool setParamDefinition (uint16_t blockId, uint16_t paramId, const uint8_t* payload, size_t payloadSize) = 0;

    /**
        A copy of the definition of a block's parameter, or none: for block 0 and ids from 1024 up, for
        blocks whose effect type is 0, 6 or above 58, and when the type or the parameter has no
        definition. The parameter id is folded first (foldParamId).
    */
    virtual std::optional<ParamDefinition> findParamDef (uint16_t blockId, uint16_t paramId) const;

    /**
        Sets the maximum of an existing definition of a block's parameter (folded like findParamDef);
        false when there is none. The modifier dialog limits the channel choice this way. Any thread.
    */
    bool setParamMaximum (uint16_t blockId, uint16_t paramId, float maximum);

    /**
        Appends a text to the value texts of a block's parameter, creating the type record and the
        definition when missing, and sets changed. False, with nothing stored, when the block's type is
        0 or above 58 or the list is full.
    */
    bool addParamValueText (uint16_t blockId, uint16_t paramId, const juce::String& text);

    /**
        Appends a number to the values of a parameter of the Cabinet type (the type of block 62),
        creating the records when missing, and sets changed. False when the list is full.
    */
    bool addCabParamValue (uint16_t paramId, uint32_t value);

    /** Destroys every definition of an effect type's record and empties it; the record stays. */
    void clearDefinitionList (uint32_t effectType);

    /** Removes every type record with its definitions; firmware version and build stamp stay. */
    void clearAllDefinitions();

    /**
        Empties the value texts and the values of a block's parameter (folded like findParamDef) and
        sets changed; false when there is no such definition. Used before a parameter is read again.
    */
    bool clearValueLists (uint16_t blockId, uint16_t paramId);

    /** A copy of every type record with its definitions, in list order (for the cache file). */
    std::vector<EffectTypeDefs> getDefinitionsSnapshot() const;

    /**
        Replaces every definition by the given records, as they are (for the cache file). Records of a
        type 0 or above 58, repeated types and repeated parameter ids within a type are dropped.
    */
    void replaceDefinitions (std::vector<EffectTypeDefs> records);

    /** The number of type records. */
    int getNumEffectTypeRecords() const;

    /** Whether any definition has changed set. */
    bool hasChangedDefinitions() const;

    /**
        How many times a definition (a name list among them) has been written or removed so far. A
        reader that remembers it can tell that nothing changed since without copying a list. Any thread.
    */
    uint64_t getNumDefinitionChanges() const noexcept { return numDefinitionChanges.load(); }

    //==============================================================================
    // The definitions cache file

    /** The version of the cache files this editor writes; it reads versions 1 to 4. */
    static constexpr uint16_t cacheFormatVersion = 4;

    /**
        The cache file name of a model and firmware: "effectDefinitions", "_" and the model byte in two
        lower-case hexadecimal digits, "_" major "p" minor when either is non-zero, ".cache".
    */
    static juce::String makeDefinitionsFileName (uint8_t model, uint32_t major, uint32_t minor);

    /**
        Writes every definition to the cache file of the model in the folder (created when missing),
        named with the manager's firmware version when firmwareMajor or firmwareMinor is non-zero. The
        file is written beside its target and renamed over it only when complete, so a failed write
        keeps the old file; when the file already holds these very bytes (as this manager last read or
        wrote it) it is left as it is. A folder that cannot be made is reported in a warning box; the
        result says why nothing was written. The changed flags stay as they are. Message thread.
    */
    juce::Result saveDefinitionsCache (const juce::String& folder, uint8_t model, uint32_t firmwareMajor, uint32_t firmwareMinor);

    /**
        Reads the cache file of a connected unit: its firmware and build stamp go into the manager and
        its definitions replace the manager's (changed cleared). Only a whole, well-formed file of
        version 1 to 4 is taken: a short, damaged or oversized file leaves no definitions. Then, when
        the manager's firmware differs from the unit's, or (unless the unit reports changed definitions
        itself) its build stamp does, the unit's are stored and the definitions discarded.
        Returns whether the manager holds definitions afterwards. Message thread.
    */
    bool loadDefinitionsCache (const juce::String& folder, uint8_t model, uint32_t firmwareMajor, uint32_t firmwareMinor,
                               const std::array<uint8_t, 32>& unitBuildStamp, bool unitReportsChangedDefinitions);

    /**
        Reads the bytes of a cache file: its firmware version (and, in version 4, build stamp) go into
        the manager, then its definitions replace the manager's. Returns true only for a whole,
        well-formed file of version 1 to 4; a damaged one leaves no definitions (a version this
        editor does not read leaves them as they were). Never reads past size; counts and lengths
        that the rest of the data cannot hold, or whose items would take more memory than a unit's
        definitions can (each item is counted at what it costs in memory, not its bytes in the
        file), end the reading, as does text that is not UTF-8. Message thread.
    */
    bool readDefinitionsCacheData (const void* data, size_t size);

    /**
        Whether cached definitions may be used as they are: at least one type record, the cabinet name
        list 65523 present, the settings' editor version equal to this editor's and the unit's
        changed-definitions flag clear. Otherwise the unit's definitions must be read again.
    */
    bool canUseCachedDefinitions (int settingsEditorVersion, bool unitDefinitionsChanged) const;

    //==============================================================================
    // Values

    /**
        Stores a copy of the record as the last report of its block and parameter on a channel (0-3).
        Ignored for block 0 and shunts; a block's value holder is created even when the channel is out
        of range, but then nothing is stored.
    */
    void storeParamValue (int channel, const ParamValueRecord& record);

    /**
        Copies out the last report of a block's parameter on a channel and returns true; false, with
        record untouched, when there is none. A record whose text is empty gets the value text at its
        integer value from the parameter's definition, when there is one.
    */
    bool getParamValue (uint16_t blockId, uint16_t paramId, int channel, ParamValueRecord& record) const;

    /** How many records storeParamValue has stored so far: the storeNumber of the latest. */
    uint64_t getNumValuesStored() const;

    /** Whether the block has a value holder. */
    bool hasBlockValues (uint16_t blockId) const;

    /** The number of parameter records of a block on a channel (0 when there are none). */
    int getNumParamValues (uint16_t blockId, int channel) const;

    //==============================================================================
    // Names

    /**
        The parameter's display name from the layout files: the name (or, with longName, the long name
        when it has one) of the first control bound to the parameter on the block's current variant,
        on a page that applies to the manager's firmware; line feeds become blanks. Block 2's
        parameters 38-69 are "Sequencer 1" to "Sequencer 32". Leaves text unchanged when nothing is
        found or layouts is nullptr. Message thread (the layouts are).
    */
    void getParamName (uint16_t blockId, uint16_t paramId, bool longName, const EffectLayoutManager* layouts,
                       juce::String& text) const;

    /**
        The display name of modifier block 3-34 ("01 : Source : Block (Parameter)") from the modifier
        records and the modifier sources; false, text untouched, for another block. Message thread.
    */
    virtual bool getParamDisplayName (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const;

    /**
        What modifier block 3-34 drives, in the same form, from the values the unit last reported
        for its source (0), block (8) and parameter (9) on channel 0, or from its modifier record
        while those are not known; false, text untouched, when neither is. Message thread.
    */
    bool describeModifierTarget (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const;

    /**
        Writes the modifier records as comma-separated lines (through a temporary file beside the target).
        Returns false when the file could not be written. Message thread.
    */
    virtual bool exportModifierList (const juce::File& file) const;

    //==============================================================================
    // Modifier records and sources of the base class

    void setModifierRecord (const ModifierRecord& record);
    std::optional<ModifierRecord> getModifierRecord (uint16_t modifierBlockId) const;
    void addModifierSource (uint32_t sourceId, const juce::String& name);

    //==============================================================================
    // Firmware of the definitions

    void setFirmwareVersion (uint32_t major, uint32_t minor);
    uint32_t getFirmwareMajor() const;
    uint32_t getFirmwareMinor() const;

    using BuildStamp = std::array<uint8_t, 32>;
    void setBuildStamp (const BuildStamp& stamp);
    BuildStamp getBuildStamp() const;

protected:
    /**
        The parameter id under which findParamDef and the name list changes look a block's parameter
        up. The base class folds nothing.
    */
    virtual uint16_t foldParamId (uint16_t blockId, uint16_t paramId) const;

    /**
        Stores the numbers of a parsed definition (info, the four floats and flags; lists are kept) for
        the block's effect type, creating the records when missing, and sets changed. False when the
        type is 0 or above 58.
    */
    bool storeDefinitionNumbers (uint16_t blockId, uint16_t paramId, const ParamDefinition& numbers);

    /** The effect type a writer stores under: the block's type, or 0 when it is 0 or above 58. */
    static uint32_t getWritableEffectType (uint16_t blockId) noexcept;

    /** The effect type findParamDef accepts: the block's type for ids 1-1023 of types 1-58 except 6, else 0. */
    static uint32_t getReadableEffectType (uint16_t blockId) noexcept;

    /** The channel-0 value of a block's parameter, or none. */
    std::optional<ParamValueRecord> getChannelZeroValue (uint16_t blockId, uint16_t paramId) const;

private:
    juce::String formatModifierName (uint16_t modifierBlockId, uint32_t sourceId, uint16_t blockId, uint16_t paramId,
                                     const EffectLayoutManager* layouts) const;

    friend class NameList;

    struct TypeRecord
    {
        uint32_t effectType = 0;
        std::vector<ParamDefinition> definitions;
        std::map<uint16_t, size_t> indexById;
    };

    struct BlockValues
    {
        std::array<std::map<uint16_t, ParamValueRecord>, numChannels> channels;
    };

    TypeRecord& findOrCreateTypeRecord (uint32_t effectType);
    ParamDefinition& findOrCreateDefinition (TypeRecord& record, uint16_t paramId);
    ParamDefinition* findDefinition (uint32_t effectType, uint16_t paramId);
    const ParamDefinition* findDefinition (uint32_t effectType, uint16_t paramId) const;
    ParamDefinition* findFoldedDefinition (uint16_t blockId, uint16_t paramId);

    juce::CriticalSection lock;

    uint32_t firmwareMajor = 0;
    uint32_t firmwareMinor = 0;
    BuildStamp buildStamp {};

    std::vector<TypeRecord> typeRecords;
    std::map<uint16_t, BlockValues> blockValues;
    uint64_t numValuesStored = 0;
    std::atomic<uint64_t> numDefinitionChanges { 0 };

    // The cache file this manager last read whole or wrote, and its bytes: a save that would write
    // the same bytes again (names read again as they were) leaves the file alone. Message thread.
    juce::String lastCachePath;
    juce::MemoryBlock lastCacheBytes;
    std::vector<ModifierRecord> modifierRecords;
    std::vector<std::pair<uint32_t, juce::String>> modifierSources;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectManager)
};

/**
    A name list kept as the value texts of a definition: the unit's preset names, the cabinet names.
    Reads work on a copy that findParamDef returned; changes go to the manager's own record, under its
    lock, and change nothing when the index lies outside the list. Any thread.
*/
class NameList
{
public:
    /** The text at the index: true with text set, false (text untouched) when the index is out of range. */
    static bool getName (const ParamDefinition& definition, int index, juce::String& text);

    /**
        Replaces the text at the index of the definition that findParamDef finds for (block, parameter)
        and sets changed. False, nothing changed, when there is no such definition or the index is out
        of range.
    */
    static bool setName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text);

    /**
        setName for a cabinet name list: also replaces the cabinet number at the same index when the
        values list holds one.
    */
    static bool setName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text,
                         uint32_t cabinetNumber);

    /**
        setName only while the text at the index still reads expected, checked and replaced under the
        manager's lock: a name that another writer put there meanwhile stays. False when nothing changed.
    */
    static bool replaceName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& expected,
                             const juce::String& text);

private:
    static bool replace (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text,
                         const uint32_t* cabinetNumber, const juce::String* expected = nullptr);
};
