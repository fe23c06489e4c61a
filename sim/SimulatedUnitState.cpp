#include "sim/SimulatedUnitState.h"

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
    constexpr int shortDefinitionPayload = 32;
    constexpr int longDefinitionPayload = 36;
}

SimulatedUnitState::SimulatedUnitState (int64_t initialSeed)
{
    reset (initialSeed);
}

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

        // A serial chain along one row: each block is fed from the cell to its left.
        std::vector<uint16_t> pool (std::begin (chainBlockIds), std::end (chainBlockIds));
        const int length = 3 + random.nextInt (6);
        const int row = 1 + random.nextInt (gridRows - 2);

        for (int column = 0; column < length; ++column)
        {
            const auto pick = (size_t) random.nextInt ((int) pool.size());
            auto& cell = preset.grid[(size_t) (column * gridRows + row)];
            cell.blockId = pool[pick];
            cell.inputMask = column == 0 ? 0 : (uint16_t) (1u << row);
            pool.erase (pool.begin() + (std::ptrdiff_t) pick);
        }
    }

    parameters.clear();
    loadCurrentFromStore();
}

void SimulatedUnitState::loadCurrentFromStore()
{
    loadCurrent (presets[(size_t) currentPreset]);
}

void SimulatedUnitState::loadCurrent (const Preset& preset)
{
    current = preset;
    currentScene = 0;
    edited = false;
    blockStates.clear();

    for (const auto& cell : current.grid)
        if (cell.blockId != 0)
            blockStates[cell.blockId] = {};
}

//==============================================================================
void SimulatedUnitState::setFirmwareVersion (int major, int minor)
{
    const juce::ScopedLock sl (lock);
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

    if (! isValidPreset (number))
        return {};

    return number == currentPreset ? current.name : presets[(size_t) number].name;
}

void SimulatedUnitState::setPresetName (int number, const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (! isValidPreset (number))
        return;

    presets[(size_t) number].name = clampName (name);

    if (number == currentPreset)
        current.name = presets[(size_t) number].name;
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

    if (number == currentPreset)
        loadCurrentFromStore();
}

int SimulatedUnitState::getCurrentPreset() const
{
    const juce::ScopedLock sl (lock);
    return currentPreset;
}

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

    current.grid[(size_t) cellIndex] = cell;

    if (cell.blockId != 0 && blockStates.find (cell.blockId) == blockStates.end())
        blockStates[cell.blockId] = {};

    edited = true;
}

int SimulatedUnitState::getCurrentScene() const
{
    const juce::ScopedLock sl (lock);
    return currentScene;
}

void SimulatedUnitState::setCurrentScene (int scene)
{
    const juce::ScopedLock sl (lock);

    if (isValidScene (scene))
        currentScene = scene;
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
    edited = true;
}

SimulatedUnitState::Preset SimulatedUnitState::getCurrentContents() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

void SimulatedUnitState::setCurrentContents (const Preset& preset)
{
    const juce::ScopedLock sl (lock);
    loadCurrent (clampNames (preset));
    edited = true;
}

bool SimulatedUnitState::isEdited() const
{
    const juce::ScopedLock sl (lock);
    return edited;
}

void SimulatedUnitState::setEdited (bool isNowEdited)
{
    const juce::ScopedLock sl (lock);
    edited = isNowEdited;
}

//==============================================================================
SimulatedUnitState::BlockState SimulatedUnitState::getBlockState (int blockId) const
{
    const juce::ScopedLock sl (lock);
    const auto found = blockStates.find (blockId);
    return found != blockStates.end() ? found->second : BlockState {};
}

void SimulatedUnitState::setBlockState (int blockId, BlockState state)
{
    const juce::ScopedLock sl (lock);
    state.channel = juce::jlimit (0, numChannels - 1, state.channel);
    blockStates[blockId] = state;
}

uint64_t SimulatedUnitState::parameterKey (int blockId, int channel, int parameterId) noexcept
{
    return ((uint64_t) (uint32_t) blockId << 40) | ((uint64_t) (uint8_t) channel << 32) | (uint32_t) parameterId;
}

float SimulatedUnitState::getParameter (int blockId, int channel, int parameterId) const
{
    const juce::ScopedLock sl (lock);
    const auto found = parameters.find (parameterKey (blockId, channel, parameterId));
    return found != parameters.end() ? found->second : 0.0f;
}

void SimulatedUnitState::setParameter (int blockId, int channel, int parameterId, float value)
{
    const juce::ScopedLock sl (lock);
    parameters[parameterKey (blockId, channel, parameterId)] = value;
}

int SimulatedUnitState::getNumParameterValues() const
{
    const juce::ScopedLock sl (lock);
    return (int) parameters.size();
}

bool SimulatedUnitState::hasSameContentsAs (const SimulatedUnitState& other) const
{
    if (&other == this)
        return true;

    // Address order, so two threads comparing the same pair both ways cannot deadlock.
    const auto& first = this < &other ? *this : other;
    const auto& second = this < &other ? other : *this;
    const juce::ScopedLock sl1 (first.lock);
    const juce::ScopedLock sl2 (second.lock);

    return firmwareMajor == other.firmwareMajor && firmwareMinor == other.firmwareMinor
        && buildStamp == other.buildStamp && unitName == other.unitName
        && definitionPayloadSize == other.definitionPayloadSize
        && presets == other.presets && currentPreset == other.currentPreset && current == other.current
        && currentScene == other.currentScene && edited == other.edited
        && blockStates == other.blockStates && parameters == other.parameters;
}

juce::String SimulatedUnitState::clampName (const juce::String& name)
{
    // The unit holds names as 32 bytes of 7-bit characters; anything else becomes a blank.
    juce::String clean;

    for (auto character : name)
        clean += (character >= 0x20 && character < 0x7F) ? character : (juce::juce_wchar) ' ';

    return clean.substring (0, nameLength);
}

SimulatedUnitState::Preset SimulatedUnitState::clampNames (Preset preset)
{
    preset.name = clampName (preset.name);

    for (auto& sceneName : preset.sceneNames)
        sceneName = clampName (sceneName);

    return preset;
}
