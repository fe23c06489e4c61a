/*
 * Keeps parameter definitions per effect type, current values per block and channel, and the
 * modifier records, and builds readable parameter and modifier names from them. Definitions are
 * filed by type, so blocks of one type share them, while values are filed by block id. Shared
 * state is reached under one lock, and readers get copies. The private find helpers take no lock
 * themselves and rely on the caller holding it. Names combine both stores: a block's current value
 * picks the layout variant whose pages are searched for the parameter's control. NameList edits
 * single value texts in the same definition store.
 */
#include "layout/EffectManager.h"

#include "core/BlockIdFunctions.h"
#include "layout/EffectLayoutManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/ParamNameTables.h"
#include "core/IdNameTables.h"

#include <algorithm>
#include <set>

namespace
{
    // Upper bound for types entering the store, applied by getWritableEffectType and by
    // replaceDefinitions.
    constexpr uint32_t highestEffectType = 58;
    constexpr uint32_t shuntEffectType = 6;
    constexpr uint16_t lastBlockWithParameters = 1023;

    bool isValidChannel (int channel) noexcept
    {
        return channel >= 0 && channel < EffectManager::numChannels;
    }

    constexpr uint32_t delayEffectType = 13;

    /** The Delay type's pages follow DELAY_TYPE, not its type parameter DELAY_MODEL. */
    constexpr int32_t delayVariantParamId = 11;

    constexpr uint16_t controllersBlockId = 2;
    // The range 38 to 69 covers 32 parameters, which getParamName numbers from 1 to 32.
    constexpr uint16_t firstSequencerParamId = 38;
    constexpr uint16_t lastSequencerParamId = 69;

    const MoxEditorControl* findControlOfParameter (const LayoutItemList& items, uint16_t paramId)
    {
        // The returned pointer refers to an item the list owns and is valid as long as that item
        // is.
        for (const auto& item : items)
            if (item != nullptr && item->hasParameter && item->parameterId == paramId)
                return item.get();

        return nullptr;
    }

    const MoxEditorControl* findControlOfParameter (const EffectPage& page, uint16_t paramId)
    {
        // The order matters when a parameter has controls in more than one list: page items win
        // over parameter items, and those over mixer items.
        for (const auto* items : { &page.pageItems, &page.parameterItems, &page.mixerItems })
            if (const auto* control = findControlOfParameter (*items, paramId))
                return control;

        return nullptr;
    }
}

EffectManager::EffectManager()
{
    modifierRecords.resize ((size_t) modifierCount);

    // Slot i belongs to block id firstModifierBlockId + i. The id is filled in up front so that
    // getModifierRecord returns a record with the right id even before one has been set.
    for (int i = 0; i < modifierCount; ++i)
        modifierRecords[(size_t) i].modifierBlockId = (uint16_t) (firstModifierBlockId + i);
}

EffectManager::~EffectManager() = default;

//==============================================================================
uint32_t EffectManager::getWritableEffectType (uint16_t blockId) noexcept
{
    // The table lookup already answers 0 for unknown ids and for types past the last one.
    const auto type = OstraEffectTables::getEffectTypeIndex (blockId);
    return type <= highestEffectType ? type : 0;
}

uint32_t EffectManager::getReadableEffectType (uint16_t blockId) noexcept
{
    // Type 0 stands for "no definitions" in the callers. Reading is narrower than writing: block
    // ids above 1023 and the shunt type answer 0 here, though getWritableEffectType may give them
    // a type.
    if (blockId == 0 || blockId > lastBlockWithParameters)
        return 0;

    const auto type = getWritableEffectType (blockId);
    return type == shuntEffectType ? 0 : type;
}

uint16_t EffectManager::foldParamId (uint16_t, uint16_t paramId) const
{
    // The id comes back unchanged, so findFoldedDefinition searches under the same id that the
    // storing methods use.
    return paramId;
}

// The caller must hold the lock. The reference points into a vector, so it is good just until a
// record is added or the store is cleared or swapped.
EffectManager::TypeRecord& EffectManager::findOrCreateTypeRecord (uint32_t effectType)
{
    for (auto& record : typeRecords)
        if (record.effectType == effectType)
            return record;

    typeRecords.push_back ({});
    typeRecords.back().effectType = effectType;
    return typeRecords.back();
}

ParamDefinition& EffectManager::findOrCreateDefinition (TypeRecord& record, uint16_t paramId)
{
    // The map holds positions, not pointers, so it stays right when the definitions move as the
    // list grows.
    const auto found = record.indexById.find (paramId);

    if (found != record.indexById.end())
        return record.definitions[found->second];

    // The size is taken before the entry is appended and is therefore its position: the first
    // definition of a record gets 0.
    record.indexById[paramId] = record.definitions.size();
    record.definitions.push_back ({});
    record.definitions.back().paramId = paramId;
    return record.definitions.back();
}

ParamDefinition* EffectManager::findDefinition (uint32_t effectType, uint16_t paramId)
{
    for (auto& record : typeRecords)
    {
        if (record.effectType != effectType)
            continue;

        // A type has one record at most, so the search ends here whether or not the parameter is
        // found.
        const auto found = record.indexById.find (paramId);
        return found != record.indexById.end() ? &record.definitions[found->second] : nullptr;
    }

    return nullptr;
}

const ParamDefinition* EffectManager::findDefinition (uint32_t effectType, uint16_t paramId) const
{
    // The cast lets both versions share one search; nothing is modified on the way.
    return const_cast<EffectManager*> (this)->findDefinition (effectType, paramId);
}

ParamDefinition* EffectManager::findFoldedDefinition (uint16_t blockId, uint16_t paramId)
{
    const auto type = getReadableEffectType (blockId);
    // Type 0 never reaches the search. The caller must hold the lock and must not keep the pointer
    // after releasing it.
    return type != 0 ? findDefinition (type, foldParamId (blockId, paramId)) : nullptr;
}

//==============================================================================
std::optional<ParamDefinition> EffectManager::findParamDef (uint16_t blockId, uint16_t paramId) const
{
    const juce::ScopedLock sl (lock);
    const auto* definition = const_cast<EffectManager*> (this)->findFoldedDefinition (blockId, paramId);

    if (definition == nullptr)
        return std::nullopt;

    // Returns a copy, which the caller can go on using after the lock is released while others
    // change the store.
    return *definition;
}

bool EffectManager::storeDefinitionNumbers (uint16_t blockId, uint16_t paramId, const ParamDefinition& numbers)
{
    const auto type = getWritableEffectType (blockId);

    if (type == 0)
        return false;

    const juce::ScopedLock sl (lock);
    // Creates the type record and the definition if they are missing. Storing numbers again
    // overwrites the earlier ones but leaves the value texts and the value list as they are.
    auto& definition = findOrCreateDefinition (findOrCreateTypeRecord (type), paramId);
    definition.info = numbers.info;
    definition.minValue = numbers.minValue;
    definition.maxValue = numbers.maxValue;
    definition.scale = numbers.scale;
    definition.fourthValue = numbers.fourthValue;
    definition.flags = numbers.flags;
    // The flag marks this definition for hasChangedDefinitions, while the counter records that
    // something in the store changed. Each method that edits a definition updates both under the
    // lock.
    definition.changed = true;
    ++numDefinitionChanges;
    return true;
}

bool EffectManager::setParamMaximum (uint16_t blockId, uint16_t paramId, float maximum)
{
    const juce::ScopedLock sl (lock);
    // Changes an existing definition and does not create one, unlike storeDefinitionNumbers; an
    // unknown parameter gives false.
    auto* definition = findFoldedDefinition (blockId, paramId);

    if (definition == nullptr)
        return false;

    definition->maxValue = maximum;
    definition->changed = true;
    ++numDefinitionChanges;
    return true;
}

bool EffectManager::addParamValueText (uint16_t blockId, uint16_t paramId, const juce::String& text)
{
    const auto type = getWritableEffectType (blockId);

    if (type == 0)
        return false;

    const juce::ScopedLock sl (lock);
    auto& definition = findOrCreateDefinition (findOrCreateTypeRecord (type), paramId);

    // Texts are appended in call order and the position is the value they describe, as
    // getParamValue looks them up by intValue. A full list refuses the text and keeps its
    // contents.
    if (definition.valueTexts.size() >= maxListEntries)
        return false;

    definition.valueTexts.add (text);
    definition.changed = true;
    ++numDefinitionChanges;
    return true;
}

bool EffectManager::addCabParamValue (uint16_t paramId, uint32_t value)
{
    const auto type = getWritableEffectType (cabinetBlockId);
    const juce::ScopedLock sl (lock);
    // The numbers are filed under the cabinet block's type. Entry i belongs with value text i,
    // since NameList::replace writes both lists at the same index.
    auto& definition = findOrCreateDefinition (findOrCreateTypeRecord (type), paramId);

    if (definition.values.size() >= (size_t) maxListEntries)
        return false;

    definition.values.push_back (value);
    definition.changed = true;
    ++numDefinitionChanges;
    return true;
}

void EffectManager::clearDefinitionList (uint32_t effectType)
{
    const juce::ScopedLock sl (lock);

    for (auto& record : typeRecords)
    {
        if (record.effectType == effectType)
        {
            // The list and its index have to be emptied together, or the index would point past
            // the end of the list. The record itself stays, so getNumEffectTypeRecords still
            // counts it.
            record.definitions.clear();
            record.indexById.clear();
            ++numDefinitionChanges;
        }
    }
}

void EffectManager::clearAllDefinitions()
{
    const juce::ScopedLock sl (lock);
    // Removes the records too, unlike clearDefinitionList, and raises the counter even if the
    // store was empty.
    typeRecords.clear();
    ++numDefinitionChanges;
}

bool EffectManager::clearValueLists (uint16_t blockId, uint16_t paramId)
{
    const juce::ScopedLock sl (lock);
    auto* definition = findFoldedDefinition (blockId, paramId);

    if (definition == nullptr)
        return false;

    // The range numbers and flags stay; just the two lists are emptied, ready to be filled again
    // from position 0.
    definition->valueTexts.clear();
    definition->values.clear();
    definition->changed = true;
    ++numDefinitionChanges;
    return true;
}

std::vector<EffectTypeDefs> EffectManager::getDefinitionsSnapshot() const
{
    const juce::ScopedLock sl (lock);
    std::vector<EffectTypeDefs> snapshot;
    snapshot.reserve (typeRecords.size());

    // The copies include the changed flags but not the position index, which replaceDefinitions
    // rebuilds.
    for (const auto& record : typeRecords)
        snapshot.push_back ({ record.effectType, record.definitions });

    return snapshot;
}

void EffectManager::replaceDefinitions (std::vector<EffectTypeDefs> records)
{
    std::vector<TypeRecord> replacement;
    std::set<uint32_t> typesSeen;

    for (auto& source : records)
    {
        // Type 0 and types above 58 are dropped, and of two records for one type the first wins.
        // The insert stands last so that refused types never enter the set.
        if (source.effectType == 0 || source.effectType > highestEffectType || ! typesSeen.insert (source.effectType).second)
            continue;

        replacement.push_back ({});
        auto& record = replacement.back();
        record.effectType = source.effectType;

        for (auto& definition : source.definitions)
        {
            // The first definition of a parameter id wins; a second would otherwise take over the
            // index entry and leave the first unreachable by id.
            if (record.indexById.count (definition.paramId) != 0)
                continue;

            // The id has to be read before the definition is moved from on the next line.
            record.indexById[definition.paramId] = record.definitions.size();
            record.definitions.push_back (std::move (definition));
        }
    }

    // Built outside the lock, swapped in at once: a reader sees either the old store or the new one.
    const juce::ScopedLock sl (lock);
    // After the swap the local vector holds the old store. The lock object was declared later and
    // so is destroyed first, which means the old records are freed after the lock is released.
    typeRecords.swap (replacement);
    ++numDefinitionChanges;
}

int EffectManager::getNumEffectTypeRecords() const
{
    const juce::ScopedLock sl (lock);
    return (int) typeRecords.size();
}

bool EffectManager::hasChangedDefinitions() const
{
    const juce::ScopedLock sl (lock);

    // The flags of definitions brought in by replaceDefinitions count as they came, so a store
    // that was just replaced may already report changes.
    for (const auto& record : typeRecords)
        for (const auto& definition : record.definitions)
            if (definition.changed)
                return true;

    return false;
}

//==============================================================================
void EffectManager::storeParamValue (int channel, const ParamValueRecord& record)
{
    if (record.blockId == 0 || isShuntBlockId (record.blockId))
        return;

    const juce::ScopedLock sl (lock);
    // The entry is created before the channel is checked, so a record with a channel out of range
    // stores no value but still makes hasBlockValues answer true for its block.
    auto& holder = blockValues[record.blockId];

    if (! isValidChannel (channel))
        return;

    auto& stored = holder.channels[(size_t) channel][record.paramId];
    stored = record;
    // Set after the copy, which would otherwise bring in the caller's number. Numbers rise across
    // all blocks and channels, so the higher of two was stored later, and getNumValuesStored
    // returns the latest.
    stored.storeNumber = ++numValuesStored;
}

uint64_t EffectManager::getNumValuesStored() const
{
    const juce::ScopedLock sl (lock);
    return numValuesStored;
}

bool EffectManager::getParamValue (uint16_t blockId, uint16_t paramId, int channel, ParamValueRecord& record) const
{
    if (! isValidChannel (channel))
        return false;

    const juce::ScopedLock sl (lock);
    const auto holder = blockValues.find (blockId);

    if (holder == blockValues.end())
        return false;

    const auto& values = holder->second.channels[(size_t) channel];
    const auto found = values.find (paramId);

    if (found == values.end())
        return false;

    // The output is written from here on; a lookup that fails earlier leaves the caller's record
    // untouched.
    record = found->second;

    // A value without text borrows one from the definition. With the texts Off, On, Auto, an
    // intValue of 2 gives "Auto", while 3 or -1 leaves the text empty. The text goes into the
    // caller's copy and not into the store, so texts changed later show up on the next read.
    if (record.text.isEmpty())
    {
        if (const auto* definition = const_cast<EffectManager*> (this)->findFoldedDefinition (blockId, paramId))
            if (record.intValue >= 0 && record.intValue < definition->valueTexts.size())
                record.text = definition->valueTexts[record.intValue];
    }

    return true;
}

std::optional<ParamValueRecord> EffectManager::getChannelZeroValue (uint16_t blockId, uint16_t paramId) const
{
    ParamValueRecord record;

    // Going through getParamValue means the text is completed from the definition here as well.
    if (! getParamValue (blockId, paramId, 0, record))
        return std::nullopt;

    return record;
}

bool EffectManager::hasBlockValues (uint16_t blockId) const
{
    const juce::ScopedLock sl (lock);
    return blockValues.count (blockId) != 0;
}

int EffectManager::getNumParamValues (uint16_t blockId, int channel) const
{
    if (! isValidChannel (channel))
        return 0;

    const juce::ScopedLock sl (lock);
    // Uses find rather than the index operator, so asking about an unknown block does not create
    // an entry that hasBlockValues would then report.
    const auto holder = blockValues.find (blockId);
    return holder != blockValues.end() ? (int) holder->second.channels[(size_t) channel].size() : 0;
}

//==============================================================================
void EffectManager::setModifierRecord (const ModifierRecord& record)
{
    // Ids outside the range are ignored; the subtraction below would otherwise index outside the
    // list.
    if (record.modifierBlockId < firstModifierBlockId || record.modifierBlockId >= firstModifierBlockId + modifierCount)
        return;

    const juce::ScopedLock sl (lock);
    // The slot follows from the record's own id, which keeps the pairing of slot and id set up in
    // the constructor.
    modifierRecords[(size_t) (record.modifierBlockId - firstModifierBlockId)] = record;
}

std::optional<EffectManager::ModifierRecord> EffectManager::getModifierRecord (uint16_t modifierBlockId) const
{
    if (modifierBlockId < firstModifierBlockId || modifierBlockId >= firstModifierBlockId + modifierCount)
        return std::nullopt;

    const juce::ScopedLock sl (lock);
    return modifierRecords[(size_t) (modifierBlockId - firstModifierBlockId)];
}

void EffectManager::addModifierSource (uint32_t sourceId, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // Duplicate ids are not filtered out. formatModifierName stops at the first match, so the
    // earliest name for an id is the one shown.
    modifierSources.emplace_back (sourceId, name);
}

//==============================================================================
void EffectManager::setFirmwareVersion (uint32_t major, uint32_t minor)
{
    // Both parts change under one lock, so neither getter can run between the two assignments.
    const juce::ScopedLock sl (lock);
    firmwareMajor = major;
    firmwareMinor = minor;
}

uint32_t EffectManager::getFirmwareMajor() const
{
    const juce::ScopedLock sl (lock);
    return firmwareMajor;
}

uint32_t EffectManager::getFirmwareMinor() const
{
    const juce::ScopedLock sl (lock);
    return firmwareMinor;
}

void EffectManager::setBuildStamp (const BuildStamp& stamp)
{
    const juce::ScopedLock sl (lock);
    buildStamp = stamp;
}

EffectManager::BuildStamp EffectManager::getBuildStamp() const
{
    const juce::ScopedLock sl (lock);
    return buildStamp;
}

//==============================================================================
void EffectManager::getParamName (uint16_t blockId, uint16_t paramId, bool longName, const EffectLayoutManager* layouts,
                                  juce::String& text) const
{
    // The variant the block's page shows is named by the current value text of its selecting parameter.
    juce::String variantName;

    if (const auto type = getReadableEffectType (blockId); type != 0)
    {
        // The type is at most 58 here, as getReadableEffectType guarantees, and that bounds the
        // table index. A negative parameter id means the type has no selecting parameter, and the
        // variant name stays empty.
        const auto selector = type == delayEffectType ? delayVariantParamId : EffectTypeInfo[type].typeParamId;

        if (selector >= 0)
            if (const auto value = getChannelZeroValue (blockId, (uint16_t) selector))
                variantName = value->text;
    }

    if (blockId == controllersBlockId && paramId >= firstSequencerParamId && paramId <= lastSequencerParamId)
    {
        // Parameter 38 becomes "Sequencer 1" and 69 becomes "Sequencer 32". This answer needs no
        // layouts, so it comes before the null test below.
        text = juce::String::formatted ("Sequencer %d", (int) paramId - (firstSequencerParamId - 1));
        return;
    }

    // From here on, each return without a match leaves text as the caller passed it, so callers
    // should start with an empty string or a default.
    if (layouts == nullptr)
        return;

    const auto* layout = layouts->findLayoutById (layouts->getEffectTypeIndex (blockId));

    if (layout == nullptr)
        return;

    const auto* variant = layout->findVariantByName (variantName);

    // When no variant has the current type's name, the variant without a name serves as the common
    // one.
    if (variant == nullptr)
        variant = layout->findVariantByName ({});

    if (variant == nullptr)
        return;

    const FirmwareVersion firmware { (int32_t) getFirmwareMajor(), (int32_t) getFirmwareMinor() };

    for (const auto& page : variant->pages)
    {
        // Pages that do not apply to the stored firmware version are passed over, so the same
        // parameter may take its name from another page on another version.
        if (page == nullptr || ! page->appliesTo (firmware))
            continue;

        if (const auto* control = findControlOfParameter (*page, paramId))
        {
            // The short name stands in when the control has no long one, so asking for the long
            // name does not by itself give an empty result.
            const auto& name = (longName && control->longName.isNotEmpty()) ? control->longName : control->name;
            // Control labels may hold line breaks; they become blanks so that the name fits on one
            // line.
            text = name.replaceCharacter ('\n', ' ');
            return;
        }
    }
}

bool EffectManager::getParamDisplayName (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const
{
    const auto record = getModifierRecord (modifierBlockId);

    if (! record.has_value())
        return false;

    // Works from the stored modifier record, whose first entry holds the source id.
    // describeModifierTarget prefers the current parameter values and falls back to this.
    text = formatModifierName (record->modifierBlockId, (uint32_t) record->entries[0].modifierValue, record->blockId, record->paramId, layouts);
    return true;
}

bool EffectManager::describeModifierTarget (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const
{
    if (modifierBlockId < firstModifierBlockId || modifierBlockId >= firstModifierBlockId + modifierCount)
        return false;

    ParamValueRecord source, block, param;

    // Parameters 0, 8 and 9 of the modifier block give the source, target block and target
    // parameter. If one has no value on channel 0, or a target id does not fit into 16 bits, the
    // whole answer comes from the stored record, so the two origins are not mixed.
    if (! getParamValue (modifierBlockId, 0, 0, source) || ! getParamValue (modifierBlockId, 8, 0, block)
        || ! getParamValue (modifierBlockId, 9, 0, param) || block.intValue < 0 || block.intValue > 0xFFFF
        || param.intValue < 0 || param.intValue > 0xFFFF)
        return getParamDisplayName (modifierBlockId, layouts, text);

    text = formatModifierName (modifierBlockId, (uint32_t) source.intValue, (uint16_t) block.intValue, (uint16_t) param.intValue, layouts);
    return true;
}

juce::String EffectManager::formatModifierName (uint16_t modifierBlockId, uint32_t sourceId, uint16_t blockId, uint16_t paramId,
                                                const EffectLayoutManager* layouts) const
{
    // Source id 0 means an unused modifier: the text then ends after "Not Used" and names no
    // target.
    juce::String source = "Not Used";

    if (sourceId != 0)
    {
        // The lock covers just this search. It is released before getParamName runs, so the
        // layouts are not called while this method holds it.
        const juce::ScopedLock sl (lock);
        // An id missing from the list leaves the source name empty; "Not Used" is kept for id 0.
        source = {};

        for (const auto& [id, name] : modifierSources)
        {
            if (id == sourceId)
            {
                source = name;
                break;
            }
        }
    }

    // Numbers count from 1 with at least two digits. The third modifier with source S, block B and
    // parameter P reads "03 : S : B (P)".
    auto result = juce::String::formatted ("%0.2d", (int) modifierBlockId - firstModifierBlockId + 1) + " : " + source;

    if (sourceId != 0)
    {
        // Both start empty because getParamName may leave its output alone; an unnamed parameter
        // then shows as empty brackets.
        juce::String blockName, paramName;
        getBlockIdShortName (blockId, blockName);
        getParamName (blockId, paramId, false, layouts, paramName);
        result << " : " << blockName << " (" << paramName << ")";
    }

    return result;
}

bool EffectManager::exportModifierList (const juce::File& file) const
{
    const auto folder = file.getParentDirectory();

    // A missing folder is created first, as the temporary file is written beside the target.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    std::vector<ModifierRecord> records;

    {
        // The records are copied under the lock and the text is built from the copy, so other
        // threads do not wait for the file work.
        const juce::ScopedLock sl (lock);
        records = modifierRecords;
    }

    // One comma-separated line per entry; plain text lines, so that the file opens as the list it is.
    juce::String content = "Modifier Id, Effect Id, Parameter Id, Modifier Param, Modifier Value, Modifier String\n";

    for (const auto& record : records)
    {
        const auto number = (int) record.modifierBlockId - firstModifierBlockId + 1;

        for (const auto& entry : record.entries)
        {
            // Each line has six columns to match the heading, which is why the empty fourth one
            // must stay. The value is written in hexadecimal without a prefix: 255 becomes "ff".
            content << number << ","
                    << lookupTextById (BlockNameTable, entry.effectId) << ","
                    << (int) entry.paramId << ","
                    << "," // the modifier parameters have no names
                    << juce::String::toHexString ((int) entry.modifierValue) << ","
                    << entry.text << "\n";
        }
    }

    // The text goes to a temporary file first, so a failure on the way leaves an existing target
    // as it was. The object deletes its file when it goes out of scope.
    juce::TemporaryFile temporary (file);

    {
        // The inner block closes the stream before the file takes the target's place; Windows does
        // not generally let an open file be moved.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        // The arguments ask for UTF-8 without a byte order mark and leave the line ends as they
        // are in the text.
        out.writeText (content, false, false, nullptr);
        // Output is buffered, so a write error such as a full disk may not show until the flush;
        // the status has to be read after it.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
bool NameList::getName (const ParamDefinition& definition, int index, juce::String& text)
{
    // Works on the definition it is given, usually a copy from findParamDef, and so takes no lock.
    // A bad index leaves text untouched.
    if (index < 0 || index >= definition.valueTexts.size())
        return false;

    text = definition.valueTexts[index];
    return true;
}

bool NameList::setName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text)
{
    // The null pointer tells replace to leave the cabinet number at this position alone.
    return replace (manager, blockId, paramId, index, text, nullptr);
}

bool NameList::setName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text,
                        uint32_t cabinetNumber)
{
    // The address of the parameter is enough, since replace uses it just during the call.
    return replace (manager, blockId, paramId, index, text, &cabinetNumber);
}

bool NameList::replaceName (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& expected,
                            const juce::String& text)
{
    // Replaces the text if it still equals the expected one, so a change made since the caller
    // read it is not overwritten.
    return replace (manager, blockId, paramId, index, text, nullptr, &expected);
}

bool NameList::replace (EffectManager& manager, uint16_t blockId, uint16_t paramId, int index, const juce::String& text,
                        const uint32_t* cabinetNumber, const juce::String* expected)
{
    // One lock spans the search, the comparison and the write, so no other thread can change the
    // text between the check and the replacement.
    const juce::ScopedLock sl (manager.lock);
    auto* definition = manager.findFoldedDefinition (blockId, paramId);

    // Replaces existing entries and does not append; an index equal to the number of texts is
    // refused. New texts go through addParamValueText.
    if (definition == nullptr || index < 0 || index >= definition->valueTexts.size())
        return false;

    if (expected != nullptr && definition->valueTexts[index] != *expected)
        return false;

    definition->valueTexts.set (index, text);

    // The number list may be shorter than the text list, so it has its own bounds test. If there
    // is no number at this index the text is still replaced and the result is true.
    if (cabinetNumber != nullptr && (size_t) index < definition->values.size())
        definition->values[(size_t) index] = *cabinetNumber;

    definition->changed = true;
    ++manager.numDefinitionChanges;
    return true;
}
