/*
 * Keeps the whole contents of the simulated unit in memory: the stored presets, a working copy of
 * the selected one, unit-wide settings, written cabinets and change counters, all under one lock.
 * Selecting a preset copies its slot into the working copy, edits change that copy, and savePreset
 * copies it back. Parameter values are stored sparsely: one that was never set is computed on
 * reading from the preset's variation number or from its definition, so one seed gives the same
 * unit each time. Methods call one another while holding the lock, which relies on it being
 * re-entrant.
 */
#include "sim/SimulatedUnitState.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedParameters.h"

#include <cmath>
#include <iterator>

namespace
{
    // Words of the seeded preset names: short enough that any two fit in a 32-character name.
    static constexpr const char* nameAdjectives[] = {
        "Warm", "Glassy", "Brown", "Tight", "Vintage", "Modern", "Dark", "Bright", "Fat", "Clean",
        "Crunchy", "Smooth", "Wide", "Dry", "Wet", "Heavy", "Liquid", "Plexi", "Chimey", "Spanky"
    };

    static constexpr const char* nameNouns[] = {
        "Lead", "Rhythm", "Crunch", "Drive", "Ambient", "Chorus", "Delay", "Verb", "Blues", "Fuzz",
        "Stack", "Combo", "Solo", "Chug", "Pad", "Swell", "Jangle", "Funk", "Metal", "Twang"
    };

    // Block ids the unit offers that a plain guitar chain is made of (one instance of each kind).
    static constexpr uint16_t chainBlockIds[] = { 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 106, 110 };

    constexpr int defaultFirmwareMajor = 12;
    constexpr int defaultFirmwareMinor = 0;
    constexpr const char* defaultUnitName = "Ostra";
    // These two sizes are the ones setDefinitionPayloadSize accepts; a reset goes back to the
    // short one.
    constexpr int shortDefinitionPayload = 32;
    constexpr int longDefinitionPayload = 36;
}

// Compares what two presets read as, not how they are stored: a value set explicitly on one side
// equals the same value computed on the other. The plain fields go first, then the scene states,
// the explicit values and, if still needed, the computed ones.
bool SimulatedUnitState::Preset::operator== (const Preset& other) const
{
    if (name != other.name || grid != other.grid || sceneNames != other.sceneNames || blank != other.blank || leadingValue != other.leadingValue)
        return false;

    // A block without an entry reads as default states, so a preset that stores defaults equals
    // one that stores nothing.
    const auto statesOf = [] (const Preset& preset, int blockId)
    {
        const auto found = preset.blocks.find (blockId);
        return found != preset.blocks.end() ? found->second : SceneStates {};
    };

    // The blocks of both presets are walked, since a block held by just one of them would be
    // missed from the other side.
    for (const auto* one : { this, &other })
        for (const auto& block : one->blocks)
            if (statesOf (*this, block.first) != statesOf (other, block.first))
                return false;

    const auto sameValue = [this, &other] (int blockId, int channel, int parameterId)
    {
        return getPresetValue (*this, blockId, channel, parameterId) == getPresetValue (other, blockId, channel, parameterId);
    };

    // Takes the key apart as parameterKey built it: the block from bit 40 up, the channel in bits
    // 32 to 39, the parameter in the low 32 bits.
    for (const auto* one : { this, &other })
        for (const auto& value : one->values)
            if (! sameValue ((int) (value.first >> 40), (int) ((value.first >> 32) & 0xFF), (int) (value.first & 0xFFFFFFFFu)))
                return false;

    // The grids are equal by now, so with equal variations every value that neither preset sets is
    // computed from the same inputs and need not be compared.
    if (variation == other.variation)
        return true;

    // Different starting values: every value of the blocks in the grid must still read the same.
    for (const auto& cell : grid)
    {
        if (cell.blockId == 0)
            continue;

        const auto [channels, params] = SimulatedBlockData::getBlockShape (cell.blockId);

        // The slow path, a walk over every channel and parameter of each placed block, taken when
        // the variations differ. It stops at the first difference.
        for (int c = 0; c < channels; ++c)
            for (int p = 0; p < params; ++p)
                if (! sameValue (cell.blockId, c, p))
                    return false;
    }

    return true;
}

SimulatedUnitState::SimulatedUnitState (int64_t initialSeed)
{
    reset (initialSeed);
}

// The seed has to be set before fillDefaults, which starts its random generator from it. The
// constructor comes through here too, so a reset unit and a new one with the same seed hold the
// same contents.
void SimulatedUnitState::reset (int64_t newSeed)
{
    const juce::ScopedLock sl (lock);
    seed = newSeed;
    fillDefaults();
}

int64_t SimulatedUnitState::getSeed() const
{
    const juce::ScopedLock sl (lock);
    return seed;
}

// Runs under the lock taken by reset. All random choices come from one generator in a fixed order,
// so adding, removing or moving a draw changes the presets that a given seed produces, and
// whatever depends on them.
void SimulatedUnitState::fillDefaults()
{
    juce::Random random (seed);

    firmwareMajor = defaultFirmwareMajor;
    firmwareMinor = defaultFirmwareMinor;
    buildStamp = juce::String::formatted ("Build %08X", (unsigned int) random.nextInt());
    systemInformation = {};
    unitName = defaultUnitName;
    definitionPayloadSize = shortDefinitionPayload;

    presets.assign ((size_t) numPresets, Preset {});

    for (auto& preset : presets)
    {
        preset.name = juce::String (nameAdjectives[random.nextInt ((int) std::size (nameAdjectives))])
                    + " " + nameNouns[random.nextInt ((int) std::size (nameNouns))];

        for (int scene = 0; scene < numScenes; ++scene)
            preset.sceneNames[(size_t) scene] = "Scene " + juce::String (scene + 1);

        // Gives 1 to 0x7FFFFFFE and so never 0, because startingValue takes a variation of 0 to
        // mean that every value starts at 0.
        preset.variation = 1u + (uint32_t) random.nextInt (0x7FFFFFFE);

        // A serial chain along one row: each block is fed from the cell to its left.
        std::vector<uint16_t> pool (std::begin (chainBlockIds), std::end (chainBlockIds));
        // The chain has 3 to 8 blocks. The pool holds 16 ids and loses one with each pick, so it
        // cannot run empty.
        const int length = 3 + random.nextInt (6);
        // Gives a row from 1 to gridRows - 2, which keeps the chain off the first and the last
        // row.
        const int row = 1 + random.nextInt (gridRows - 2);

        for (int column = 0; column < length; ++column)
        {
            const auto pick = (size_t) random.nextInt ((int) pool.size());
            // The grid is stored column after column, so moving one column to the right adds
            // gridRows to the index.
            auto& cell = preset.grid[(size_t) (column * gridRows + row)];
            cell.blockId = pool[pick];
            // Each bit of the mask stands for a row of the column to the left. A chain in row 2
            // has the mask 1 << 2 = 4; the first block has nothing to its left and gets 0.
            cell.inputMask = column == 0 ? 0 : (uint16_t) (1u << row);
            // The id leaves the pool so that a preset does not place the same block twice.
            pool.erase (pool.begin() + (std::ptrdiff_t) pick);
        }
    }

    unitValues.clear();
    blockChanges.clear();
    generalChanges = 0;
    cpuOverride.reset();
    plainDumps = false;
    writtenCabinets.clear();
    // Counted up instead of set to zero, so that a reader who remembers the number notices that
    // the written cabinets are gone.
    ++cabinetChanges;
    transferStatus = "idle";
    currentPreset = 0;
    // Has to come last: it copies the slot of currentPreset, so both that number and the presets
    // must be in place. It also raises generalChanges, which was zeroed above, to 1.
    loadCurrentFromStore();
}

void SimulatedUnitState::loadCurrentFromStore()
{
    loadCurrent (presets[(size_t) currentPreset]);
}

// The one way a whole preset becomes the working copy. It returns to the first scene and clears
// the edited flag, so a caller that wants the new contents to count as unsaved must set the flag
// afterwards.
void SimulatedUnitState::loadCurrent (const Preset& preset)
{
    current = preset;
    currentScene = 0;
    edited = false;
    changedAll();
}

// The map creates a missing counter at 0, so the first change of a block brings it to 1.
void SimulatedUnitState::changed (int blockId)
{
    ++blockChanges[blockId];
}

// getChangeCounter adds this number to every block's own, so a change to the whole preset reaches
// all blocks without touching the map.
void SimulatedUnitState::changedAll()
{
    ++generalChanges;
}

//==============================================================================
void SimulatedUnitState::setFirmwareVersion (int major, int minor)
{
    const juce::ScopedLock sl (lock);
    // Both numbers are limited to the seven bits of a MIDI data byte; 200 becomes 127.
    firmwareMajor = juce::jlimit (0, 127, major);
    firmwareMinor = juce::jlimit (0, 127, minor);
}

int SimulatedUnitState::getFirmwareMajor() const
{
    const juce::ScopedLock sl (lock);
    return firmwareMajor;
}

int SimulatedUnitState::getFirmwareMinor() const
{
    const juce::ScopedLock sl (lock);
    return firmwareMinor;
}

void SimulatedUnitState::setBuildStamp (const juce::String& stamp)
{
    const juce::ScopedLock sl (lock);
    buildStamp = clampName (stamp);
}

juce::String SimulatedUnitState::getBuildStamp() const
{
    const juce::ScopedLock sl (lock);
    return buildStamp;
}

void SimulatedUnitState::setSystemInformation (const SystemInformation& info)
{
    const juce::ScopedLock sl (lock);
    systemInformation = info;
}

SimulatedUnitState::SystemInformation SimulatedUnitState::getSystemInformation() const
{
    const juce::ScopedLock sl (lock);
    return systemInformation;
}

void SimulatedUnitState::setUnitName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    unitName = clampName (name);
}

juce::String SimulatedUnitState::getUnitName() const
{
    const juce::ScopedLock sl (lock);
    return unitName;
}

void SimulatedUnitState::setDefinitionPayloadSize (int bytes)
{
    const juce::ScopedLock sl (lock);

    // Any other size is ignored and the previous one stays.
    if (bytes == shortDefinitionPayload || bytes == longDefinitionPayload)
        definitionPayloadSize = bytes;
}

int SimulatedUnitState::getDefinitionPayloadSize() const
{
    const juce::ScopedLock sl (lock);
    return definitionPayloadSize;
}

//==============================================================================
juce::String SimulatedUnitState::getPresetName (int number) const
{
    const juce::ScopedLock sl (lock);
    return isValidPreset (number) ? presets[(size_t) number].name : juce::String();
}

juce::String SimulatedUnitState::getCurrentName() const
{
    const juce::ScopedLock sl (lock);
    return current.name;
}

// Renames the working copy only. The stored slot, and so getPresetName, keeps the old name until
// savePreset.
void SimulatedUnitState::renameCurrent (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    current.name = clampName (name);
    current.blank = false;
    edited = true;
    changedAll();
}

void SimulatedUnitState::setPresetName (int number, const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return;

    presets[(size_t) number].name = clampName (name);
    presets[(size_t) number].blank = false;

    // For the selected preset the working copy has to follow, or the next savePreset would bring
    // the old name back. The other unsaved edits are kept, unlike with setPreset.
    if (number == currentPreset)
    {
        current.name = presets[(size_t) number].name;
        current.blank = false;
    }
}

SimulatedUnitState::Preset SimulatedUnitState::getPreset (int number) const
{
    const juce::ScopedLock sl (lock);
    return isValidPreset (number) ? presets[(size_t) number] : Preset {};
}

void SimulatedUnitState::setPreset (int number, const Preset& preset)
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return;

    presets[(size_t) number] = clampNames (preset);

    // Overwriting the selected slot reloads the working copy, so unsaved edits are lost and the
    // scene returns to the first.
    if (number == currentPreset)
        loadCurrentFromStore();
}

int SimulatedUnitState::getCurrentPreset() const
{
    const juce::ScopedLock sl (lock);
    return currentPreset;
}

// An invalid number is ignored. Selecting the preset that is already current still reloads it from
// the store, which discards unsaved edits.
void SimulatedUnitState::setCurrentPreset (int number)
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return;

    currentPreset = number;
    loadCurrentFromStore();
}

SimulatedUnitState::Grid SimulatedUnitState::getCurrentGrid() const
{
    const juce::ScopedLock sl (lock);
    return current.grid;
}

void SimulatedUnitState::setGridCell (int cellIndex, GridCell cell)
{
    const juce::ScopedLock sl (lock);

    if (cellIndex < 0 || cellIndex >= numGridCells)
        return;

    // The cell is stored as given; only its index is checked. Changing the grid can also change
    // values that were never set, since getPresetValue computes them differently for placed
    // blocks.
    current.grid[(size_t) cellIndex] = cell;
    current.blank = false;
    edited = true;
    changedAll();
}

int SimulatedUnitState::getCurrentScene() const
{
    const juce::ScopedLock sl (lock);
    return currentScene;
}

void SimulatedUnitState::setCurrentScene (int scene)
{
    const juce::ScopedLock sl (lock);

    // Choosing the current scene again raises no counter. A real change can alter the state of
    // every block, hence the general counter; it does not mark the preset as edited.
    if (isValidScene (scene) && scene != currentScene)
    {
        currentScene = scene;
        changedAll();
    }
}

juce::String SimulatedUnitState::getSceneName (int scene) const
{
    const juce::ScopedLock sl (lock);
    return isValidScene (scene) ? current.sceneNames[(size_t) scene] : juce::String();
}

void SimulatedUnitState::setSceneName (int scene, const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (! isValidScene (scene))
        return;

    current.sceneNames[(size_t) scene] = clampName (name);
    current.blank = false;
    edited = true;
}

SimulatedUnitState::Preset SimulatedUnitState::getCurrentContents() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

// Replaces the working copy and leaves the stored slot as it is, so getPreset still returns the
// old contents until a save.
void SimulatedUnitState::setCurrentContents (const Preset& preset)
{
    const juce::ScopedLock sl (lock);
    loadCurrent (clampNames (preset));
    // Must follow loadCurrent, which clears the flag.
    edited = true;
}

bool SimulatedUnitState::isEdited() const
{
    const juce::ScopedLock sl (lock);
    return edited;
}

// setParameter and setBlockStateInScene do not raise the flag themselves, so it takes this call to
// mark their changes as unsaved edits.
void SimulatedUnitState::setEdited (bool isNowEdited)
{
    const juce::ScopedLock sl (lock);
    edited = isNowEdited;
}

//==============================================================================
SimulatedUnitState::BlockState SimulatedUnitState::getBlockState (int blockId) const
{
    const juce::ScopedLock sl (lock);
    // The lock is taken again inside. Holding it out here as well keeps currentScene from changing
    // between its reading and its use.
    return getBlockStateInScene (blockId, currentScene);
}

void SimulatedUnitState::setBlockState (int blockId, BlockState state)
{
    const juce::ScopedLock sl (lock);
    setBlockStateInScene (blockId, currentScene, state);
}

// An unknown block or an invalid scene reads as a default state rather than as an error.
SimulatedUnitState::BlockState SimulatedUnitState::getBlockStateInScene (int blockId, int scene) const
{
    const juce::ScopedLock sl (lock);
    const auto found = current.blocks.find (blockId);
    return found != current.blocks.end() && isValidScene (scene) ? found->second[(size_t) scene] : BlockState {};
}

void SimulatedUnitState::setBlockStateInScene (int blockId, int scene, BlockState state)
{
    const juce::ScopedLock sl (lock);

    if (! isValidScene (scene))
        return;

    // Limited before storing, so a channel read back lies between 0 and numChannels - 1.
    state.channel = juce::jlimit (0, numChannels - 1, state.channel);
    // Creates the entry if the block had none, in which case its other scenes get default states.
    current.blocks[blockId][(size_t) scene] = state;
    current.blank = false;
    changed (blockId);
}

int SimulatedUnitState::getGlobalLink (int blockId) const
{
    const juce::ScopedLock sl (lock);
    const auto found = current.globalLinks.find (blockId);
    return found != current.globalLinks.end() ? found->second : 0;
}

void SimulatedUnitState::setGlobalLink (int blockId, int globalBlock)
{
    const juce::ScopedLock sl (lock);

    // Zero or less removes the link, so stored links are positive and the 0 from getGlobalLink can
    // only mean "not linked".
    if (globalBlock <= 0)
        current.globalLinks.erase (blockId);
    else
        current.globalLinks[blockId] = globalBlock;

    edited = true;
    changed (blockId);
}

void SimulatedUnitState::copySceneStates (int sourceScene, int targetScene)
{
    const juce::ScopedLock sl (lock);

    if (! isValidScene (sourceScene) || ! isValidScene (targetScene))
        return;

    // Blocks without an entry have the default state in every scene, so there is nothing to copy
    // for them.
    for (auto& block : current.blocks)
        block.second[(size_t) targetScene] = block.second[(size_t) sourceScene];

    edited = true;
    changedAll();
}

void SimulatedUnitState::swapSceneStates (int firstScene, int secondScene)
{
    const juce::ScopedLock sl (lock);

    if (! isValidScene (firstScene) || ! isValidScene (secondScene))
        return;

    for (auto& block : current.blocks)
        std::swap (block.second[(size_t) firstScene], block.second[(size_t) secondScene]);

    edited = true;
    changedAll();
}

// Packs the three numbers into one map key. Block 46, channel 1, parameter 3 give 0x2E0100000003.
// The casts to unsigned types keep a negative number from spreading its sign bits over the other
// fields. replaceSettings and Preset::operator== unpack this layout, so they must change along
// with it.
uint64_t SimulatedUnitState::parameterKey (int blockId, int channel, int parameterId) noexcept
{
    return ((uint64_t) (uint32_t) blockId << 40) | ((uint64_t) (uint8_t) channel << 32) | (uint32_t) parameterId;
}

// Values of these blocks live in unitValues instead of the preset, so they survive a change of
// preset and are not part of what savePreset writes.
bool SimulatedUnitState::isUnitWideBlock (int blockId) noexcept
{
    constexpr int gridPositionBlock = 0, globalBlock = 1, layoutBlock = 199;
    return blockId == gridPositionBlock || blockId == globalBlock || blockId == layoutBlock;
}

// A pure function of its arguments: the same variation, block, channel and parameter give the same
// value, which is why a preset need not store it. Changing the arithmetic changes the contents of
// every seeded preset.
float SimulatedUnitState::startingValue (uint32_t variation, int blockId, int channel, int parameterId)
{
    if (variation == 0)
        return 0.0f;

    const auto definition = SimulatedDefinitions::findDefinition ((uint32_t) blockId, (uint32_t) parameterId);

    if (! definition.has_value())
        return 0.0f;

    // A small, repeatable hash of where the value lives, so that each preset sounds its own way.
    auto hash = variation * 2654435761u ^ (uint32_t) blockId * 40503u ^ (uint32_t) parameterId * 2246822519u ^ (uint32_t) channel * 3266489917u;
    // The shifts fold the upper bits into the lower ones and the multiplication spreads them
    // again. Unsigned arithmetic wraps in a defined way, so overflow is harmless and the result
    // repeatable.
    hash ^= hash >> 15;
    hash *= 2246822519u;
    hash ^= hash >> 13;
    // Gives 0 to 0.9999 in steps of one ten-thousandth.
    const auto fraction = (float) (hash % 10000u) / 10000.0f;

    const auto* type = getEffectTypeRecord (definition->effectType);

    // Stays as it is for parameters that neither branch below takes, such as numbers whose name
    // ends in LEVEL.
    auto value = definition->defaultValue;

    if (type != nullptr && type->typeParamId == parameterId && definition->numValueNames > 1)
    {
        // Picks among the first six types at most: with 20 names the offset is hash % 6, so 0 to
        // 5; with 3 names it is 0 to 2.
        value = definition->minValue + (float) (hash % (uint32_t) std::min (definition->numValueNames, 6));
    }
    else if (definition->displayFormat == SimulatedDefinitions::formatNumber && ! definition->name.endsWith ("LEVEL"))
    {
        // Lies between -0.15 and just under 0.15. With a step of 0.1, a range of 20 to 20000
        // multiplies its default by 1000 to the power 0.1, so 1000 becomes about 1995; a range of
        // 0 to 10 with default 5 gives 6.
        const auto step = (fraction - 0.5f) * 0.3f;

        // A range of a decade or more above 0 (a frequency, a reverb's tail) varies by ratio, as the ear
        // hears it: a high cut stays high and a low cut low; any other range by its width.
        if (definition->minValue > 0.0f && definition->maxValue >= 10.0f * definition->minValue && definition->defaultValue > 0.0f)
            value = definition->defaultValue * std::pow (definition->maxValue / definition->minValue, step);
        else
            value = definition->defaultValue + step * (definition->maxValue - definition->minValue);

        // Needed because a default close to one end of the range can be pushed past it.
        value = juce::jlimit (definition->minValue, definition->maxValue, value);
    }

    // As the unit holds it: a preset read back from its image has exactly these values.
    return SimulatedParameters::quantise ((uint32_t) blockId, (uint32_t) parameterId, value);
}

// The first source that applies wins: a value set explicitly, the -1 of an untouched per-preset
// switch, the computed value of a block placed in the grid, the definition's default, and 0 where
// there is no definition.
float SimulatedUnitState::getPresetValue (const Preset& preset, int blockId, int channel, int parameterId)
{
    const auto found = preset.values.find (parameterKey (blockId, channel, parameterId));

    if (found != preset.values.end())
        return found->second;

    // A preset replaces no layout switch by a per-preset switch until it is told to.
    constexpr int perPresetSwitchBlock = 200, firstOverride = 960, lastOverride = 1067;

    // Has to come before the grid and the definitions, which would otherwise answer with a number
    // that reads as a real override. Both ends of the range belong to it.
    if (blockId == perPresetSwitchBlock && parameterId >= firstOverride && parameterId <= lastOverride)
        return -1.0f;

    // Empty cells carry block id 0, so that id is excluded, or it would count as placed in any
    // grid with a free cell.
    for (const auto& cell : preset.grid)
        if (cell.blockId == blockId && blockId != 0)
            return startingValue (preset.variation, blockId, channel, parameterId);

    // The blocks the grid does not place (the controllers, in every preset with the tempo among
    // them; an effect the preset does not use) start from their defaults, as a fresh block would.
    if (const auto definition = SimulatedDefinitions::findDefinition ((uint32_t) blockId, (uint32_t) parameterId))
        return SimulatedParameters::quantise ((uint32_t) blockId, (uint32_t) parameterId, definition->defaultValue);

    return 0.0f;
}

// Unit-wide blocks are answered from their own map and everything else from the working copy, so
// unsaved edits are visible here.
float SimulatedUnitState::getParameter (int blockId, int channel, int parameterId) const
{
    const juce::ScopedLock sl (lock);

    if (isUnitWideBlock (blockId))
    {
        const auto found = unitValues.find (parameterKey (blockId, channel, parameterId));
        return found != unitValues.end() ? found->second : unsetUnitValue (blockId, parameterId);
    }

    return getPresetValue (current, blockId, channel, parameterId);
}

// Called by getParameter with the lock held, which is why it reads the firmware numbers without
// taking it.
float SimulatedUnitState::unsetUnitValue (int blockId, int parameterId) const
{
    // The attached foot-switch devices report their firmware (bits 8-13 major, 0-7 minor): the
    // unit's own switches and one PX controller; the second PX controller is not connected.
    constexpr int footControllerBlock = 199, firstDeviceVersion = 5594;

    // Firmware 12.0 gives 12 << 8 = 3072. The value is built on each read, so it follows
    // setFirmwareVersion.
    if (blockId == footControllerBlock && parameterId == firstDeviceVersion)
        return (float) (((firmwareMajor & 0x3F) << 8) | (firmwareMinor & 0xFF));

    // Major 1 and minor 5 in the same layout, which is 261. The device after this one has no case
    // and falls through to the 0 at the end.
    if (blockId == footControllerBlock && parameterId == firstDeviceVersion + 1)
        return (float) 0x0105;

    // A fresh unit's settings are at their defaults (the tuner's reference at 440 Hz, say).
    constexpr int globalBlock = 1;

    if (blockId == globalBlock)
        if (const auto definition = SimulatedDefinitions::findDefinition ((uint32_t) blockId, (uint32_t) parameterId))
            return SimulatedParameters::quantise ((uint32_t) blockId, (uint32_t) parameterId, definition->defaultValue);

    return 0.0f;
}

// The value is stored as given, without a range check or rounding. An explicit value stays in the
// map even if it equals the computed one, and getNumParameterValues counts it.
void SimulatedUnitState::setParameter (int blockId, int channel, int parameterId, float value)
{
    const juce::ScopedLock sl (lock);

    if (isUnitWideBlock (blockId))
    {
        unitValues[parameterKey (blockId, channel, parameterId)] = value;
    }
    else
    {
        current.values[parameterKey (blockId, channel, parameterId)] = value;
        current.blank = false;
    }

    changed (blockId);
}

std::map<uint64_t, float> SimulatedUnitState::getUnitValues() const
{
    const juce::ScopedLock sl (lock);
    return unitValues;
}

// Deletes first and then fills in, so a setting that isReplaced selects but values lacks goes back
// to its unset value. Entries that the predicate refuses, or whose block is not unit-wide, are
// skipped. The predicate runs while the lock is held.
void SimulatedUnitState::replaceSettings (const std::map<uint64_t, float>& values, const std::function<bool (uint64_t key)>& isReplaced)
{
    const juce::ScopedLock sl (lock);

    // erase returns the iterator after the removed entry, so the step forward happens in the body
    // and not in the loop's head.
    for (auto it = unitValues.begin(); it != unitValues.end();)
        it = isReplaced (it->first) ? unitValues.erase (it) : std::next (it);

    for (const auto& [key, value] : values)
        if (isReplaced (key) && isUnitWideBlock ((int) (key >> 40)))
            unitValues[key] = value;

    changedAll();
}

int SimulatedUnitState::getNumParameterValues() const
{
    const juce::ScopedLock sl (lock);
    return (int) (unitValues.size() + current.values.size());
}

//==============================================================================
void SimulatedUnitState::savePreset (int number)
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return;

    // Stores the working copy with all its scenes, links and values. The selection does not move,
    // even when the target is another slot.
    presets[(size_t) number] = current;

    // Saving to another slot leaves the flag alone, because the selected slot still lacks the
    // edits.
    if (number == currentPreset)
        edited = false;
}

// The sum moves on when either the block or the whole preset changes. Right after a reset a block
// reads 1 + 1 + 0 = 2; two changes to it make 4. Zero is never returned: if the sum wraps round to
// 0, it becomes 1.
uint32_t SimulatedUnitState::getChangeCounter (int blockId) const
{
    const juce::ScopedLock sl (lock);
    const auto found = blockChanges.find (blockId);
    const auto counter = 1u + generalChanges + (found != blockChanges.end() ? found->second : 0u);
    return counter != 0 ? counter : 1u;
}

// An empty optional takes the override away again.
void SimulatedUnitState::setCpuOverride (std::optional<float> percent)
{
    const juce::ScopedLock sl (lock);
    cpuOverride = percent;
}

std::optional<float> SimulatedUnitState::getCpuOverride() const
{
    const juce::ScopedLock sl (lock);
    return cpuOverride;
}

void SimulatedUnitState::setPlainDumps (bool plain)
{
    const juce::ScopedLock sl (lock);
    plainDumps = plain;
}

bool SimulatedUnitState::sendsPlainDumps() const
{
    const juce::ScopedLock sl (lock);
    return plainDumps;
}

bool SimulatedUnitState::isPresetBlank (int number) const
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return false;

    // For the selected preset the working copy decides, so an edit that clears the blank flag
    // counts before it is saved.
    return number == currentPreset ? current.blank : presets[(size_t) number].blank;
}

std::optional<SimulatedUnitState::Cabinet> SimulatedUnitState::getWrittenCabinet (int number) const
{
    const juce::ScopedLock sl (lock);
    const auto found = writtenCabinets.find (number);
    return found != writtenCabinets.end() ? std::optional<Cabinet> (found->second) : std::nullopt;
}

void SimulatedUnitState::setWrittenCabinet (int number, const Cabinet& cabinet)
{
    const juce::ScopedLock sl (lock);
    // Creates the entry for a new number; an existing cabinet is replaced whole. The name is then
    // stored again in its cleaned form.
    auto& slot = writtenCabinets[number];
    slot = cabinet;
    slot.name = clampName (cabinet.name);
    ++cabinetChanges;
}

std::map<int, SimulatedUnitState::Cabinet> SimulatedUnitState::getWrittenCabinets() const
{
    const juce::ScopedLock sl (lock);
    return writtenCabinets;
}

uint32_t SimulatedUnitState::getCabinetChanges() const
{
    const juce::ScopedLock sl (lock);
    return cabinetChanges;
}

void SimulatedUnitState::setTransferStatus (const juce::String& status)
{
    const juce::ScopedLock sl (lock);
    transferStatus = status;
}

juce::String SimulatedUnitState::getTransferStatus() const
{
    const juce::ScopedLock sl (lock);
    return transferStatus;
}

bool SimulatedUnitState::hasSameContentsAs (const SimulatedUnitState& other) const
{
    if (&other == this)
        return true;

    // Address order, so two threads comparing the same pair both ways cannot deadlock.
    const auto& first = this < &other ? *this : other;
    // The counterpart of first; for one pair of objects both threads thus take the same lock
    // first. An object compared with itself has already returned above.
    const auto& second = this < &other ? other : *this;
    const juce::ScopedLock sl1 (first.lock);
    const juce::ScopedLock sl2 (second.lock);

    // The seed and the change counters are not compared, so two units that came to the same
    // contents in different ways count as equal. Presets are compared by what they read as,
    // through Preset::operator==.
    return firmwareMajor == other.firmwareMajor && firmwareMinor == other.firmwareMinor
        && buildStamp == other.buildStamp && unitName == other.unitName
        && definitionPayloadSize == other.definitionPayloadSize
        && presets == other.presets && currentPreset == other.currentPreset && current == other.current
        && currentScene == other.currentScene && edited == other.edited && unitValues == other.unitValues
        && plainDumps == other.plainDumps && writtenCabinets == other.writtenCabinets;
}

// Covers 0x00 to 0x1F and 0x7F to 0x9F; 0xA0, the no-break space, is no longer counted.
bool SimulatedUnitState::isControlCharacter (juce::juce_wchar character) noexcept
{
    return character < 0x20 || (character >= 0x7f && character < 0xa0);
}

bool SimulatedUnitState::hasControlCharacter (const juce::String& name)
{
    // getAndAdvance both reads the character and moves on, so the loop has no step of its own.
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (isControlCharacter (p.getAndAdvance()))
            return true;

    return false;
}

// Stops at a zero byte or after maxLength bytes, so a name that fills its field needs no
// terminator. Each byte is taken as one character, so 0x80 to 0x9F count as control characters
// here.
bool SimulatedUnitState::hasControlCharacter (const uint8_t* bytes, int maxLength) noexcept
{
    for (int i = 0; i < maxLength && bytes[i] != 0; ++i)
        if (isControlCharacter (bytes[i]))
            return true;

    return false;
}

juce::String SimulatedUnitState::clampName (const juce::String& name)
{
    // The unit holds names as 32 bytes of 7-bit characters; anything else becomes a blank.
    juce::String clean;

    for (auto character : name)
        clean += (character >= 0x20 && character < 0x7F) ? character : (juce::juce_wchar) ' ';

    // The cut comes after the replacement, which swaps one character for one blank and so keeps
    // the length. Shorter names pass unpadded: "Café" becomes "Caf" and a blank.
    return clean.substring (0, nameLength);
}

// Takes the preset by value and returns the cleaned copy, so the caller's own preset stays as it
// was.
SimulatedUnitState::Preset SimulatedUnitState::clampNames (Preset preset)
{
    preset.name = clampName (preset.name);

    for (auto& sceneName : preset.sceneNames)
        sceneName = clampName (sceneName);

    return preset;
}
