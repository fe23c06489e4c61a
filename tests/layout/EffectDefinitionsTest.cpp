/*
 * Tests the store of effect definitions and the names built from it. Definition replies, value
 * texts and cabinet numbers go in by block id but are kept by effect type, so the blocks of one
 * type share them; lookups first fold grouped parameter ids onto one definition. Parameter values
 * are kept apart from that, by block and channel, and borrow their text from the definition when
 * they have none. Parameter and modifier names then combine these values with the layouts, the
 * firmware version and the list of sources. The tests build their own managers and feed them
 * hand-made payloads, so they do not depend on each other.
 */
#include "core/BlockIdFunctions.h"
#include "layout/LayoutTestSupport.h"
#include "layout/OstraEffectManager.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
    /** The fields of a definition reply as the unit sends them. */
    struct Reply
    {
        // A filler pattern that no test expects in a field of the definition, so reading from a
        // wrong offset stands out.
        uint32_t firstWord = 0xAAAAAAAAu;
        uint32_t info = 0;
        float minValue = 0.0f;
        float maxValue = 0.0f;
        // Written in the 36-byte form only, between the maximum and the scale.
        uint32_t longFormWord = 0x55555555u;
        float scale = 1.0f;
        float fourthValue = 0.0f;
        // Zero leaves the flags as sent; the non-zero values used below add 0xFFFF8000 to them.
        uint32_t condition = 0;
        uint32_t flags = 0;
    };

    /** The 32- or 36-byte payload of a reply, little-endian, written without the code under test. */
    std::vector<uint8_t> payloadOf (const Reply& reply, bool longForm = false)
    {
        // Offsets in the short form are info 4, minimum 8, maximum 12, scale 16, fourth value 20,
        // condition 24 and flags 28. The long form puts its extra word at 16 and moves the last
        // four fields on by 4 bytes.
        std::vector<uint8_t> bytes;
        putWord (bytes, reply.firstWord);
        putWord (bytes, reply.info);
        putFloat (bytes, reply.minValue);
        putFloat (bytes, reply.maxValue);

        if (longForm)
            putWord (bytes, reply.longFormWord);

        putFloat (bytes, reply.scale);
        putFloat (bytes, reply.fourthValue);
        putWord (bytes, reply.condition);
        putWord (bytes, reply.flags);
        return bytes;
    }

    bool store (EffectManager& manager, uint16_t blockId, uint16_t paramId, const std::vector<uint8_t>& payload)
    {
        return manager.setParamDefinition (blockId, paramId, payload.data(), payload.size());
    }

    // The default reply is valid, with range 0 to 0 and scale 1, and serves tests that only need a
    // definition to exist.
    bool store (EffectManager& manager, uint16_t blockId, uint16_t paramId, const Reply& reply = {})
    {
        return store (manager, blockId, paramId, payloadOf (reply));
    }

    // The float always mirrors the integer, and the fields not set here keep their defaults.
    ParamValueRecord valueRecord (uint16_t blockId, uint16_t paramId, int32_t intValue, const juce::String& text = {})
    {
        ParamValueRecord record;
        record.blockId = blockId;
        record.paramId = paramId;
        record.intValue = intValue;
        record.floatValue = (float) intValue;
        record.text = text;
        return record;
    }

    constexpr uint16_t globalBlock = 1;
    constexpr uint16_t reverbBlock = 66;
    constexpr uint16_t cabinetBlock = 62;
    // Effect types are numbered apart from the blocks: block 62 has type 11 here, and block 66 has
    // type 12.
    constexpr uint32_t cabinetType = 11;
    constexpr uint16_t reverbTypeParam = 10;
    constexpr uint16_t reverbTimeParam = 11;
}

//==============================================================================
TEST (EffectDefinitions, onlyPayloadsOfThirtyTwoAndThirtySixBytesAreStored)
{
    for (size_t size = 0; size <= 40; ++size)
    {
        OstraEffectManager manager;
        // The 36-byte form is cut or padded with zeros to the size tried. At 32 bytes it is read
        // as the short form, so the filler 0x55555555 lands in the scale; that is a finite float,
        // so the payload is still accepted.
        auto payload = payloadOf ({}, true);
        payload.resize (size, 0);

        const bool accepted = size == 32 || size == 36;
        EXPECT_EQ (store (manager, reverbBlock, reverbTimeParam, payload), accepted) << size;
        EXPECT_EQ (manager.findParamDef (reverbBlock, reverbTimeParam).has_value(), accepted) << size;
        // A rejected payload must not leave an empty record for the type behind.
        EXPECT_EQ (manager.getNumEffectTypeRecords(), accepted ? 1 : 0) << size;
    }

    OstraEffectManager manager;
    // The size is right here, so it is the null pointer that causes the refusal.
    EXPECT_FALSE (manager.setParamDefinition (reverbBlock, reverbTimeParam, nullptr, 32));
}

TEST (EffectDefinitions, theShortFormGivesEveryFieldAndTheConditionSetsTheHighFlags)
{
    OstraEffectManager manager;
    Reply reply;
    reply.info = 0x1234A5B0u;
    reply.minValue = -12.5f;
    reply.maxValue = 40.0f;
    reply.scale = 0.5f;
    reply.fourthValue = 3.25f;
    reply.condition = 7;
    reply.flags = 0x00000101u;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTimeParam, reply));

    const auto definition = manager.findParamDef (reverbBlock, reverbTimeParam);
    ASSERT_TRUE (definition.has_value());
    EXPECT_EQ (definition->paramId, reverbTimeParam);
    EXPECT_EQ (definition->info, 0x1234A5B0u);
    // The format is the second lowest hex digit of info: the B in 0x1234A5B0.
    EXPECT_EQ (definition->getValueFormat(), 0x0B);
    EXPECT_FLOAT_EQ (definition->minValue, -12.5f);
    EXPECT_FLOAT_EQ (definition->maxValue, 40.0f);
    EXPECT_FLOAT_EQ (definition->scale, 0.5f);
    EXPECT_FLOAT_EQ (definition->fourthValue, 3.25f);
    // The flags 0x00000101 combined with 0xFFFF8000, because the condition 7 is not zero.
    EXPECT_EQ (definition->flags, 0xFFFF8101u);
    EXPECT_TRUE (definition->acceptsModifier());
    EXPECT_TRUE (definition->hasNamedValues());
    EXPECT_TRUE (definition->changed);
    EXPECT_TRUE (definition->valueTexts.isEmpty());

    // Storing again replaces the flags instead of adding to them, so the high bits from the first
    // reply are gone.
    reply.condition = 0;
    reply.flags = 0x00000100u;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTimeParam, reply));
    EXPECT_EQ (manager.findParamDef (reverbBlock, reverbTimeParam)->flags, 0x00000100u);
}

TEST (EffectDefinitions, theLongFormSkipsTheWordBetweenRangeAndScale)
{
    OstraEffectManager manager;
    Reply reply;
    reply.info = 0x20;
    reply.minValue = 1.0f;
    reply.maxValue = 9.0f;
    reply.longFormWord = 0x40490FDBu; // pi as a float: must not turn up as the scale
    reply.scale = 2.0f;
    reply.fourthValue = 5.0f;
    reply.condition = 1;
    reply.flags = 1;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTimeParam, payloadOf (reply, true)));

    const auto definition = manager.findParamDef (reverbBlock, reverbTimeParam);
    ASSERT_TRUE (definition.has_value());
    EXPECT_EQ (definition->info, 0x20u);
    EXPECT_FLOAT_EQ (definition->minValue, 1.0f);
    EXPECT_FLOAT_EQ (definition->maxValue, 9.0f);
    EXPECT_FLOAT_EQ (definition->scale, 2.0f);
    EXPECT_FLOAT_EQ (definition->fourthValue, 5.0f);
    // The flags were sent as 1, and the condition 1 adds 0xFFFF8000.
    EXPECT_EQ (definition->flags, 0xFFFF8001u);
}

TEST (EffectDefinitions, aRangeOrScaleThatIsNotAFiniteNumberIsRejected)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // Three fields and three bad values give nine payloads. The conditional expression below
    // yields the chosen member itself, so the assignment changes the reply.
    for (int field = 0; field < 3; ++field)
    {
        for (const auto bad : { nan, infinity, -infinity })
        {
            OstraEffectManager manager;
            Reply reply;
            (field == 0 ? reply.minValue : field == 1 ? reply.maxValue : reply.scale) = bad;
            EXPECT_FALSE (store (manager, reverbBlock, reverbTimeParam, reply)) << field;
            // The numbers have to be checked before a record for the type is made.
            EXPECT_EQ (manager.getNumEffectTypeRecords(), 0);
        }
    }
}

TEST (EffectDefinitions, theModifierChannelParameterAlwaysReachesFour)
{
    OstraEffectManager manager;
    Reply reply;
    reply.maxValue = 3.0f;
    // Parameter 17 of a modifier block has its maximum raised from 3 to 4. The next two replies
    // differ in one point each, another parameter and another type, and keep their 3.
    ASSERT_TRUE (store (manager, 3, 17, reply));
    ASSERT_TRUE (store (manager, 3, 16, reply));
    ASSERT_TRUE (store (manager, reverbBlock, 17, reply));

    // Stored through block 3 and found through block 34, since the modifier blocks share one type.
    EXPECT_FLOAT_EQ (manager.findParamDef (34, 17)->maxValue, 4.0f);
    EXPECT_FLOAT_EQ (manager.findParamDef (3, 16)->maxValue, 3.0f);
    EXPECT_FLOAT_EQ (manager.findParamDef (reverbBlock, 17)->maxValue, 3.0f);
}

TEST (EffectDefinitions, blocksOfNoTypeStoreNothing)
{
    OstraEffectManager manager;
    // Ids without an effect type have no record to go into, so definitions and value texts are
    // both refused and no record appears.
    EXPECT_FALSE (store (manager, 0, 1));
    EXPECT_FALSE (store (manager, 202, 1));
    EXPECT_FALSE (store (manager, 1023, 1));
    EXPECT_FALSE (manager.addParamValueText (0, 1, "X"));
    EXPECT_FALSE (manager.addParamValueText (500, 1, "X"));
    EXPECT_EQ (manager.getNumEffectTypeRecords(), 0);
}

TEST (EffectDefinitions, aDefinitionIsSharedByEveryBlockOfItsType)
{
    OstraEffectManager manager;
    Reply reply;
    reply.maxValue = 10.0f;
    ASSERT_TRUE (store (manager, 66, reverbTimeParam, reply));

    // Blocks 66 to 69 are of one type and 70 belongs to another, so a definition stored once is
    // found four times and not a fifth.
    for (uint16_t block = 66; block <= 69; ++block)
        EXPECT_TRUE (manager.findParamDef (block, reverbTimeParam).has_value()) << block;

    EXPECT_FALSE (manager.findParamDef (70, reverbTimeParam).has_value());
    EXPECT_FALSE (manager.findParamDef (66, reverbTypeParam).has_value());
}

TEST (EffectDefinitions, aNewDefinitionOfAParameterKeepsItsValueTexts)
{
    OstraEffectManager manager;
    // A text may arrive before the definition of its parameter and then creates an entry to hold
    // it. The later reply fills in the numbers of that entry and must leave its texts alone.
    ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, "ROOM"));
    ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, "HALL"));

    Reply reply;
    reply.maxValue = 1.0f;
    reply.condition = 1;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTypeParam, reply));

    const auto definition = manager.findParamDef (reverbBlock, reverbTypeParam);
    ASSERT_TRUE (definition.has_value());
    EXPECT_EQ (definition->valueTexts, juce::StringArray ({ "ROOM", "HALL" }));
    EXPECT_FLOAT_EQ (definition->maxValue, 1.0f);
}

//==============================================================================
TEST (EffectDefinitions, groupedParametersFoldOntoOneDefinition)
{
    struct Case
    {
        uint16_t block, param;
        int expected; // the parameter id of the definition found, -1 for none
    };

    // A group is found under its first id. For block 199 a group is 108 wide: 107 folds to 0, and
    // 1079 folds to 972, which is 9 times 108. For block 200 it is 24 wide: 239 folds to 216, 9
    // times 24. In block 1, ids 6993 to 6998 share a definition, as do 7000 to 7023 and 7024 to
    // 7047, while 6999 stands alone.
    const Case cases[] = {
        { 1, 6993, 6993 }, { 1, 6995, 6993 }, { 1, 6998, 6993 }, { 1, 6999, 6999 },
        { 1, 7000, 7000 }, { 1, 7023, 7000 }, { 1, 7024, 7024 }, { 1, 7047, 7024 }, { 1, 7048, -1 },
        { 199, 0, 0 }, { 199, 107, 0 }, { 199, 108, 108 }, { 199, 972, 972 }, { 199, 1079, 972 }, { 199, 1080, -1 },
        { 200, 5, 0 }, { 200, 23, 0 }, { 200, 24, -1 }, { 200, 216, 216 }, { 200, 239, 216 }, { 200, 240, -1 },
        { 0, 0, -1 }, { 0, 6995, -1 }, { 1024, 0, -1 }, { 1030, 6995, -1 }, { 2, 6995, -1 },
    };

    OstraEffectManager manager;

    // Only the first ids of some groups are stored. Parameter 24 of block 200 finds nothing
    // because it lies just past the group at 0 and has no definition itself.
    const std::pair<uint16_t, uint16_t> stored[] = {
        { 1, 6993 }, { 1, 6999 }, { 1, 7000 }, { 1, 7024 }, { 199, 0 }, { 199, 108 }, { 199, 972 }, { 200, 0 }, { 200, 216 },
    };

    for (const auto& [block, param] : stored)
        ASSERT_TRUE (store (manager, block, param));

    for (const auto& c : cases)
    {
        const auto definition = manager.findParamDef (c.block, c.param);
        // Fatal, so the check of the id below runs only where a definition was expected.
        ASSERT_EQ (definition.has_value(), c.expected >= 0) << c.block << "/" << c.param;

        if (definition.has_value())
        {
            EXPECT_EQ (definition->paramId, c.expected) << c.block << "/" << c.param;
        }
    }
}

TEST (EffectDefinitions, aShuntDefinitionIsStoredButNeverFound)
{
    OstraEffectManager manager;
    EXPECT_TRUE (store (manager, 1024, 3));
    EXPECT_FALSE (manager.findParamDef (1024, 3).has_value());
    // The reply did arrive in a record, under type 6, so it is the lookup that turns shunt blocks
    // away.
    EXPECT_EQ (manager.getDefinitionsSnapshot().front().effectType, 6u);
}

//==============================================================================
TEST (EffectDefinitions, valueTextsAreKeptInTheOrderTheyArrive)
{
    OstraEffectManager manager;
    // Two of the names contain a comma, which must not split them into more entries.
    const juce::StringArray names { "ROOM, SMALL", "HALL, LARGE", "PLATE" };

    // Added through block 67 and read back through block 66 of the same type.
    for (const auto& name : names)
        ASSERT_TRUE (manager.addParamValueText (67, reverbTypeParam, name));

    const auto definition = manager.findParamDef (reverbBlock, reverbTypeParam);
    ASSERT_TRUE (definition.has_value());
    EXPECT_EQ (definition->valueTexts, names);
    EXPECT_TRUE (definition->changed);

    // With three names the valid indexes are 0 to 2. For others the call returns false and leaves
    // the caller's text as it was, which is why it still reads "HALL, LARGE" at the end.
    juce::String text = "untouched";
    EXPECT_TRUE (NameList::getName (*definition, 1, text));
    EXPECT_EQ (text, "HALL, LARGE");
    EXPECT_FALSE (NameList::getName (*definition, 3, text));
    EXPECT_FALSE (NameList::getName (*definition, -1, text));
    EXPECT_EQ (text, "HALL, LARGE");
}

TEST (EffectDefinitions, aValueTextListStopsGrowingAtItsLimit)
{
    OstraEffectManager manager;

    for (int i = 0; i < EffectManager::maxListEntries; ++i)
        ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, "X"));

    // A full list refuses the new text; it does not drop an older one to make room.
    EXPECT_FALSE (manager.addParamValueText (reverbBlock, reverbTypeParam, "one too many"));
    EXPECT_EQ (manager.findParamDef (reverbBlock, reverbTypeParam)->valueTexts.size(), EffectManager::maxListEntries);
}

TEST (EffectDefinitions, presetNamesAreTheValueTextsOfTheGlobalPseudoParameter)
{
    OstraEffectManager manager;

    // The position in the list is the preset number, so the names have to be added in order.
    for (int preset = 0; preset < 512; ++preset)
        ASSERT_TRUE (manager.addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId,
                                                "Preset " + juce::String (preset)));

    ASSERT_TRUE (NameList::setName (manager, 1, 65535, 511, "Renamed"));

    const auto names = manager.findParamDef (1, 65535);
    ASSERT_TRUE (names.has_value());
    EXPECT_EQ (names->valueTexts.size(), 512);
    EXPECT_EQ (names->valueTexts[0], "Preset 0");
    EXPECT_EQ (names->valueTexts[511], "Renamed");

    // A conditional replacement leaves a name that is no longer the one it expected.
    EXPECT_FALSE (NameList::replaceName (manager, 1, 65535, 511, "Preset 511", "Stale"));
    EXPECT_TRUE (NameList::replaceName (manager, 1, 65535, 510, "Preset 510", "Read again"));
    // 512 is one past the last entry. Even with an empty expected name the call fails and does not
    // extend the list.
    EXPECT_FALSE (NameList::replaceName (manager, 1, 65535, 512, "", "Outside"));

    const auto after = manager.findParamDef (1, 65535);
    EXPECT_EQ (after->valueTexts[511], "Renamed");
    EXPECT_EQ (after->valueTexts[510], "Read again");
    EXPECT_EQ (after->valueTexts.size(), 512);
}

TEST (EffectDefinitions, cabinetListsPairEachNameWithItsNumber)
{
    OstraEffectManager manager;

    // Texts and numbers sit in two lists and belong together by index: index 2 has the name "CAB
    // 2" and the number 2050.
    for (uint32_t cab = 0; cab < 3; ++cab)
    {
        ASSERT_TRUE (manager.addParamValueText (cabinetBlock, 65523, "CAB " + juce::String (cab)));
        ASSERT_TRUE (manager.addCabParamValue (65523, 2048 + cab));
    }

    // A number can be added without a name, so the two lists of a parameter need not be of equal
    // length.
    ASSERT_TRUE (manager.addCabParamValue (65520, 7));

    // Every cabinet block finds the lists, since they belong to the Cabinet type.
    const auto user = manager.findParamDef (65, 65523);
    ASSERT_TRUE (user.has_value());
    EXPECT_EQ (user->valueTexts, juce::StringArray ({ "CAB 0", "CAB 1", "CAB 2" }));
    EXPECT_EQ (user->values, (std::vector<uint32_t> { 2048, 2049, 2050 }));
    EXPECT_EQ (manager.findParamDef (cabinetBlock, 65520)->values, (std::vector<uint32_t> { 7 }));
    EXPECT_EQ (manager.getDefinitionsSnapshot().front().effectType, cabinetType);

    // The last argument replaces the number at the same index along with the name.
    ASSERT_TRUE (NameList::setName (manager, cabinetBlock, 65523, 1, "NEW", 3000));
    const auto renamed = manager.findParamDef (cabinetBlock, 65523);
    EXPECT_EQ (renamed->valueTexts[1], "NEW");
    EXPECT_EQ (renamed->values[1], 3000u);
}

TEST (EffectDefinitions, setNameOutsideTheListChangesNothing)
{
    OstraEffectManager manager;
    ASSERT_TRUE (manager.addParamValueText (cabinetBlock, 65521, "A"));
    ASSERT_TRUE (manager.addParamValueText (cabinetBlock, 65521, "B"));

    // Adding texts marks the definition as changed. Putting back a snapshot with the mark removed
    // gives a store without changes, so what hasChangedDefinitions reports afterwards comes from
    // the setName calls.
    auto snapshot = manager.getDefinitionsSnapshot();
    snapshot.front().definitions.front().changed = false;
    manager.replaceDefinitions (snapshot);

    // The four calls fail for different reasons: an index past the end, a negative index, a
    // parameter without a list and a block without a type.
    EXPECT_FALSE (NameList::setName (manager, cabinetBlock, 65521, 2, "C"));
    EXPECT_FALSE (NameList::setName (manager, cabinetBlock, 65521, -1, "C"));
    EXPECT_FALSE (NameList::setName (manager, cabinetBlock, 65522, 0, "C"));
    EXPECT_FALSE (NameList::setName (manager, 0, 65521, 0, "C"));

    const auto definition = manager.findParamDef (cabinetBlock, 65521);
    EXPECT_EQ (definition->valueTexts, juce::StringArray ({ "A", "B" }));
    EXPECT_FALSE (definition->changed);
    EXPECT_FALSE (manager.hasChangedDefinitions());

    EXPECT_TRUE (NameList::setName (manager, cabinetBlock, 65521, 1, "C"));
    EXPECT_TRUE (manager.hasChangedDefinitions());
}

TEST (EffectDefinitions, aGroupedNameListIsRenamedThroughItsFoldedId)
{
    OstraEffectManager manager;
    ASSERT_TRUE (manager.addParamValueText (199, 0, "UNASSIGNED"));
    ASSERT_TRUE (manager.addParamValueText (199, 0, "PRESET UP"));

    // Groups of block 199 are 108 ids wide, so 57 folds to 0 and the list stored there is renamed.
    EXPECT_TRUE (NameList::setName (manager, 199, 57, 1, "SCENE UP"));
    EXPECT_EQ (manager.findParamDef (199, 0)->valueTexts[1], "SCENE UP");
}

TEST (EffectDefinitions, clearingEmptiesListsDefinitionsAndRecords)
{
    OstraEffectManager manager;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTypeParam));
    ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, "ROOM"));
    ASSERT_TRUE (store (manager, globalBlock, 5));

    // This empties the lists and keeps the definition, as the next line relies on; for a parameter
    // without a definition it returns false.
    ASSERT_TRUE (manager.clearValueLists (reverbBlock, reverbTypeParam));
    EXPECT_TRUE (manager.findParamDef (reverbBlock, reverbTypeParam)->valueTexts.isEmpty());
    EXPECT_FALSE (manager.clearValueLists (reverbBlock, 50));

    // Takes an effect type, not a block id. The definitions of type 12 go but its record stays, so
    // there are still two records until clearAllDefinitions removes them.
    manager.clearDefinitionList (12);
    EXPECT_FALSE (manager.findParamDef (reverbBlock, reverbTypeParam).has_value());
    EXPECT_EQ (manager.getNumEffectTypeRecords(), 2);

    manager.clearAllDefinitions();
    EXPECT_EQ (manager.getNumEffectTypeRecords(), 0);
    EXPECT_FALSE (manager.findParamDef (globalBlock, 5).has_value());
}

TEST (EffectDefinitions, aSnapshotPutBackGivesTheSameStore)
{
    OstraEffectManager manager;
    Reply reply;
    reply.maxValue = 3.0f;
    ASSERT_TRUE (store (manager, reverbBlock, reverbTypeParam, reply));
    ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, "ROOM"));
    ASSERT_TRUE (manager.addCabParamValue (65523, 5));

    auto snapshot = manager.getDefinitionsSnapshot();
    // Fatal, because snapshot[1] is used below.
    ASSERT_EQ (snapshot.size(), 2u);

    // Types no block has and repeated records are not taken in.
    snapshot.push_back ({ 0, { ParamDefinition {} } });
    snapshot.push_back ({ 59, { ParamDefinition {} } });
    // The argument lies inside the vector itself, which push_back allows even when it has to
    // reallocate.
    snapshot.push_back (snapshot.front());
    snapshot[1].definitions.push_back (snapshot[1].definitions.front());

    OstraEffectManager copy;
    copy.replaceDefinitions (snapshot);
    const auto restored = copy.getDefinitionsSnapshot();
    const auto original = manager.getDefinitionsSnapshot();

    // The four additions above must be gone: two types that no block has, a second record of one
    // type and a second copy of one definition.
    ASSERT_EQ (restored.size(), original.size());

    for (size_t i = 0; i < restored.size(); ++i)
    {
        EXPECT_EQ (restored[i].effectType, original[i].effectType);
        EXPECT_EQ (restored[i].definitions, original[i].definitions);
    }
}

//==============================================================================
TEST (EffectDefinitions, anEmptyValueTextIsTakenFromTheDefinition)
{
    OstraEffectManager manager;

    for (const auto* name : { "ROOM", "HALL", "PLATE" })
        ASSERT_TRUE (manager.addParamValueText (reverbBlock, reverbTypeParam, name));

    struct Case
    {
        int32_t intValue;
        juce::String storedText, expected;
    };

    // The integer value is the index into the three texts, so 2 gives "PLATE". Indexes outside the
    // list leave the text empty, and a text stored with the value wins over the list: value 1
    // keeps "As reported" and not "HALL".
    const Case cases[] = {
        { 2, {}, "PLATE" },
        { 0, {}, "ROOM" },
        { 99, {}, {} },
        { -1, {}, {} },
        { 1, "As reported", "As reported" },
    };

    for (const auto& c : cases)
    {
        // Block, parameter and channel are the same for all cases, so each value replaces the one
        // before.
        manager.storeParamValue (1, valueRecord (reverbBlock, reverbTypeParam, c.intValue, c.storedText));

        ParamValueRecord record;
        ASSERT_TRUE (manager.getParamValue (reverbBlock, reverbTypeParam, 1, record));
        EXPECT_EQ (record.text, c.expected) << c.intValue;
        EXPECT_EQ (record.intValue, c.intValue);
    }
}

TEST (EffectDefinitions, valuesAreKeptPerBlockAndChannel)
{
    OstraEffectManager manager;
    auto record = valueRecord (reverbBlock, reverbTimeParam, 4, "4.0 s");
    // Set away from their defaults so that comparing whole records also shows whether these fields
    // are kept.
    record.position = 99;
    record.modifierEnabled = true;
    record.requestId = 26;
    manager.storeParamValue (2, record);

    ParamValueRecord out;
    ASSERT_TRUE (manager.getParamValue (reverbBlock, reverbTimeParam, 2, out));
    EXPECT_EQ (out, record);

    // Reset first, so that the comparison after the failed lookups shows that none of them wrote
    // to it. They miss by channel, block and parameter, and then by a channel outside 0 to 3.
    out = {};
    EXPECT_FALSE (manager.getParamValue (reverbBlock, reverbTimeParam, 0, out));
    EXPECT_FALSE (manager.getParamValue (67, reverbTimeParam, 2, out));
    EXPECT_FALSE (manager.getParamValue (reverbBlock, reverbTypeParam, 2, out));
    EXPECT_FALSE (manager.getParamValue (reverbBlock, reverbTimeParam, 4, out));
    EXPECT_FALSE (manager.getParamValue (reverbBlock, reverbTimeParam, -1, out));
    EXPECT_EQ (out, ParamValueRecord {});

    record.text = "5.0 s";
    manager.storeParamValue (2, record);
    ASSERT_TRUE (manager.getParamValue (reverbBlock, reverbTimeParam, 2, out));
    EXPECT_EQ (out.text, "5.0 s");
    // The second store under the same block, parameter and channel replaced the first, so one
    // value remains.
    EXPECT_EQ (manager.getNumParamValues (reverbBlock, 2), 1);
}

TEST (EffectDefinitions, aChannelOutOfRangeMakesTheHolderButStoresNoValue)
{
    OstraEffectManager manager;
    manager.storeParamValue (4, valueRecord (reverbBlock, reverbTimeParam, 1));

    // The holder for the block is made before the channel is checked, so hasBlockValues alone does
    // not prove that there is a value.
    EXPECT_TRUE (manager.hasBlockValues (reverbBlock));

    for (int channel = 0; channel < EffectManager::numChannels; ++channel)
        EXPECT_EQ (manager.getNumParamValues (reverbBlock, channel), 0);
}

TEST (EffectDefinitions, blockZeroAndShuntsKeepNoValues)
{
    OstraEffectManager manager;
    manager.storeParamValue (0, valueRecord (0, 1, 1));
    manager.storeParamValue (0, valueRecord (1024, 1, 1));
    manager.storeParamValue (0, valueRecord (1087, 1, 1));

    EXPECT_FALSE (manager.hasBlockValues (0));
    EXPECT_FALSE (manager.hasBlockValues (1024));
    EXPECT_FALSE (manager.hasBlockValues (1087));
}

//==============================================================================
namespace
{
    /** A Reverb layout with two variants; the Hall variant names REVERB_TIME differently before and after 6.00. */
    void loadReverbLayouts (RegisteredLayoutManager& layouts)
    {
        // The two pages of the Hall variant exclude each other, one for versions below 6 and one
        // from 6 on, so one of them applies at any firmware. &#10; is a line feed inside the
        // attribute.
        loadLayoutText (layouts, makeLayoutFile (
            "<EditorControls name=\"Reverb\"><EffectVariants>"
            "<EffectVariant name=\"Plate\"><Page layout=\"LAYOUT_MIXER1\"><Parameters><Row>"
            "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\" name=\"Plate&#10;Time\" nameLong=\"Plate Decay Time\"/>"
            "</Row></Parameters></Page></EffectVariant>"
            "<EffectVariant name=\"Hall\">"
            "<Page layout=\"LAYOUT_MIXER1\" version_lt=\"6\"><Parameters><Row>"
            "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\" name=\"Old Time\"/>"
            "</Row></Parameters></Page>"
            "<Page layout=\"LAYOUT_MIXER1\" version_gtet=\"6\"><Parameters><Row>"
            "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\" name=\"Time\"/>"
            "<EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\" name=\"Size\"/>"
            "</Row></Parameters></Page>"
            "</EffectVariant></EffectVariants></EditorControls>"));
    }
}

TEST (EffectDefinitions, sequencerStepsAreNamedWithoutLayouts)
{
    OstraEffectManager manager;
    juce::String text;
    // The step number is the parameter id less 37, so 38 gives 1 and 69 gives 32. Parameter 70 is
    // past the last step and leaves the text as it was. No layouts are needed, hence the null
    // pointer.
    manager.getParamName (2, 38, false, nullptr, text);
    EXPECT_EQ (text, "Sequencer 1");
    manager.getParamName (2, 69, true, nullptr, text);
    EXPECT_EQ (text, "Sequencer 32");

    text = "untouched";
    manager.getParamName (2, 70, false, nullptr, text);
    EXPECT_EQ (text, "untouched");
}

TEST (EffectDefinitions, aParameterIsNamedByTheControlOfTheBlocksVariant)
{
    RegisteredLayoutManager layouts;
    loadReverbLayouts (layouts);
    OstraEffectManager manager;
    // The version decides which pages count, so it has to be set before a name is asked for.
    manager.setFirmwareVersion (12, 0);

    juce::String text;
    manager.getParamName (reverbBlock, reverbTimeParam, false, &layouts, text);
    EXPECT_EQ (text, "Plate Time") << "no variant known: the first, with its line feed as a blank";

    manager.getParamName (reverbBlock, reverbTimeParam, true, &layouts, text);
    EXPECT_EQ (text, "Plate Decay Time");

    // The variant is picked by the text of the block's type value, ignoring case: "hall" selects
    // "Hall". The number 4 could not serve as an index, as there are just two variants.
    manager.storeParamValue (0, valueRecord (reverbBlock, reverbTypeParam, 4, "hall"));
    manager.getParamName (reverbBlock, reverbTimeParam, true, &layouts, text);
    EXPECT_EQ (text, "Time") << "no long name: the name";

    // Version 5.9 is below 6, so the other Hall page applies and the same parameter gets its older
    // name. The version stays like this for the lookup of parameter 15 below.
    manager.setFirmwareVersion (5, 9);
    manager.getParamName (reverbBlock, reverbTimeParam, false, &layouts, text);
    EXPECT_EQ (text, "Old Time");

    text = "untouched";
    manager.getParamName (reverbBlock, 15, false, &layouts, text);
    EXPECT_EQ (text, "untouched") << "the size control only shows from 6.00 on";

    manager.getParamName (70, 0, false, &layouts, text);
    EXPECT_EQ (text, "untouched") << "no Delay layout";
}

TEST (EffectDefinitions, theOstraModifierNameSaysNotUsedWhileNothingIsKnown)
{
    OstraEffectManager manager;
    juce::String text;
    // The number shown is the block id less 2, in two digits: block 3 gives 01 and block 34 gives
    // 32. Blocks 2 and 35 are no modifiers, so the call returns false and leaves the text alone.
    ASSERT_TRUE (manager.getParamDisplayName (3, nullptr, text));
    EXPECT_EQ (text, "01 : Not Used");

    ASSERT_TRUE (manager.getParamDisplayName (34, nullptr, text));
    EXPECT_EQ (text, "32 : Not Used");

    text = "untouched";
    EXPECT_FALSE (manager.getParamDisplayName (2, nullptr, text));
    EXPECT_FALSE (manager.getParamDisplayName (35, nullptr, text));
    EXPECT_EQ (text, "untouched");
}

TEST (EffectDefinitions, theOstraModifierNameIsBuiltFromTheReportedValues)
{
    RegisteredLayoutManager layouts;
    loadReverbLayouts (layouts);
    OstraEffectManager manager;
    manager.setFirmwareVersion (12, 0);

    // The source names are the value texts of parameter 0. Added through block 3, they also serve
    // block 5.
    for (const auto* source : { "NONE", "LFO 1A", "LFO 1B" })
        ASSERT_TRUE (manager.addParamValueText (3, 0, source));

    // The value has no text of its own, so index 2 of the list supplies "LFO 1B"; block 5 is shown
    // as 03.
    manager.storeParamValue (0, valueRecord (5, 0, 2));
    juce::String text;
    ASSERT_TRUE (manager.getParamDisplayName (5, &layouts, text));
    EXPECT_EQ (text, "03 : LFO 1B");

    juce::String shortName;
    getBlockIdShortName (reverbBlock, shortName);
    // Parameter 8 holds the id of the block that the modifier acts on, and its short name is added
    // to the text.
    manager.storeParamValue (0, valueRecord (5, 8, reverbBlock));
    ASSERT_TRUE (manager.getParamDisplayName (5, &layouts, text));
    EXPECT_EQ (text, "03 : LFO 1B : " + shortName);

    // Parameter 9 holds the id of the parameter in that block. No type value is stored for the
    // reverb block, so its name comes from the first layout variant, "Plate Time".
    manager.storeParamValue (0, valueRecord (5, 9, reverbTimeParam));
    ASSERT_TRUE (manager.getParamDisplayName (5, &layouts, text));
    EXPECT_EQ (text, "03 : LFO 1B : " + shortName + " (Plate Time)");

    // Source 0 makes the modifier unused, and the target values still stored in parameters 8 and 9
    // are then not shown.
    manager.storeParamValue (0, valueRecord (5, 0, 0));
    ASSERT_TRUE (manager.getParamDisplayName (5, &layouts, text));
    EXPECT_EQ (text, "03 : Not Used");
}

//==============================================================================
namespace
{
    /** The base class alone, with a model that accepts no definitions. */
    class BareEffectManager : public EffectManager
    {
    public:
        bool setParamDefinition (uint16_t, uint16_t, const uint8_t*, size_t) override { return false; }
    };
}

TEST (EffectDefinitions, theBaseModifierNameComesFromItsRecordsAndSources)
{
    BareEffectManager manager;
    // Here the source name is looked up by its value in a list of its own, not in the value texts
    // of a definition.
    manager.addModifierSource (7, "Pedal 1");

    juce::String text;
    ASSERT_TRUE (manager.getParamDisplayName (4, nullptr, text));
    EXPECT_EQ (text, "02 : Not Used");

    // This is a copy, so the changes below take effect only once setModifierRecord hands it back.
    auto record = *manager.getModifierRecord (4);
    record.blockId = 2;
    record.paramId = 40;
    record.entries[0].modifierValue = 7;
    manager.setModifierRecord (record);

    juce::String blockName;
    getBlockIdShortName (2, blockName);
    ASSERT_TRUE (manager.getParamDisplayName (4, nullptr, text));
    // Value 7 gives "Pedal 1", and parameter 40 of block 2 is sequencer step 40 - 37 = 3, which
    // needs no layouts.
    EXPECT_EQ (text, "02 : Pedal 1 : " + blockName + " (Sequencer 3)");

    EXPECT_FALSE (manager.getParamDisplayName (35, nullptr, text));
}

TEST (EffectDefinitions, theModifierListIsWrittenAsPlainLines)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("lists/modifiers.csv");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Old contents show whether the export replaces the file: if it appended, the first line would
    // not be the header.
    ASSERT_TRUE (file.replaceWithText ("old contents"));

    BareEffectManager manager;
    auto record = *manager.getModifierRecord (3);
    // Entry 1 of the first modifier becomes lines[2], after the header and entry 0. The block id
    // 66 is written as "Reverb 1", the value 0x2A as the hex digits 2a, and the 0 between them as
    // an empty column.
    record.entries[1] = { 66, 11, 0, 0x2A, "Decay" };
    manager.setModifierRecord (record);

    ASSERT_TRUE (manager.exportModifierList (file));

    const auto content = file.loadFileAsString();
    EXPECT_FALSE (content.containsChar (0));

    juce::StringArray lines;
    lines.addLines (content);
    // Drops lines without characters but keeps lines of blanks, so a stray blank line would still
    // upset the count below.
    lines.removeEmptyStrings (false);
    // One header line and one line for each entry of each modifier, whether used or not; an unused
    // entry reads "NULL,0,,0,".
    ASSERT_EQ (lines.size(), 1 + EffectManager::modifierCount * EffectManager::modifierEntryCount);
    EXPECT_EQ (lines[0], "Modifier Id, Effect Id, Parameter Id, Modifier Param, Modifier Value, Modifier String");
    EXPECT_EQ (lines[1], "1,NULL,0,,0,");
    EXPECT_EQ (lines[2], "1,Reverb 1,11,,2a,Decay");
    EXPECT_EQ (lines[lines.size() - 1], "32,NULL,0,,0,");

    // This manager does not export the list: it returns false and must not leave an empty file
    // behind.
    const auto untouched = folder.getChildFile ("ostra.csv");
    EXPECT_FALSE (OstraEffectManager().exportModifierList (untouched));
    EXPECT_FALSE (untouched.exists());
}
