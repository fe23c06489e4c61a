/*
 * Checks the switch lookup tables against expected values written out by hand, for the four table
 * sets that firmware versions choose between. A lookup runs from a set to a category, then to a
 * function and to one of its parameters, whose descriptor turns a value into a name or a number.
 * Some tests address a set directly; others go through a device manager whose version fields they
 * fill in first, because the set is then picked from that identity. Labels come from a separate
 * choice of set, which can differ from the one used for the functions. Expectations lie mainly at
 * version boundaries and at the ends of ranges, where an entry inserted in a list shifts those
 * behind it.
 */
#include "core/BlockIdFunctions.h"
#include "device/OstraDeviceManager.h"
#include "device/PxSwitchTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
    using Set = PxSwitchTables::TableSet;

    // The tests that loop over this array cover just the sets named here, so a new set has to be
    // added both here and in nameOf.
    constexpr Set allSets[] = { Set::a, Set::b, Set::c, Set::d };

    // Gives failure messages a readable set name. The switch has no default label, so compilers
    // that warn about unhandled enumerators can point here when a set is added; the return after
    // it covers values outside the enumeration.
    const char* nameOf (Set set)
    {
        switch (set)
        {
            case Set::a: return "A";
            case Set::b: return "B";
            case Set::c: return "C";
            case Set::d: return "D";
        }

        return "?";
    }

    /** The Ostra's device manager with the identity a test gives it, as the version and system-information replies would. */
    class OstraWithFirmware : public OstraDeviceManager
    {
    public:
        // The services are value-initialised, so a test supplies nothing but the identity.
        OstraWithFirmware()
            : OstraDeviceManager (Services {})
        {
        }

        // Writes the inherited identity fields directly, without any reply being parsed. Both
        // valid flags are written on every call, so one manager can be moved through several
        // versions within a test. The major number is stored as given, including a test release
        // bit if the caller sets one.
        void setIdentity (uint32_t major, uint32_t minor, bool versionRead = true, bool sysInfoRead = true)
        {
            firmwareVersion.major = major;
            firmwareVersion.minor = minor;
            firmwareVersion.model = ostraModelByte;
            versionValid = versionRead ? 1 : 0;
            sysInfoValid = sysInfoRead ? 1 : 0;
        }
    };

    // Walks category, function and parameter, passing a null from any step on to the end, so a
    // missing place becomes one reported failure and not a crash. It returns a reference, and the
    // fatal ASSERT macros need a void function; hence ADD_FAILURE, after which the calling test
    // carries on with the fallback descriptor.
    const PxSwitchParamDescriptor& paramOf (Set set, int category, int function, int index)
    {
        // Static, because the reference handed back must stay valid after the function returns.
        static const PxSwitchParamDescriptor none { 0, -1, nullptr, 0, 0 };
        const auto* record = PxSwitchTables::getCategory (set, category);
        const auto* functionRecord = record != nullptr ? record->getFunction (function) : nullptr;
        const auto* param = functionRecord != nullptr ? functionRecord->getParam (index) : nullptr;

        if (param == nullptr)
        {
            ADD_FAILURE() << nameOf (set) << " " << category << "." << function << " has no parameter " << index;
            return none;
        }

        return *param;
    }

    // Expects the lookup to succeed even where the label is empty: an empty result means a place
    // without a label, while false means a place outside the table. The starting text "unchanged"
    // shows up in the comparison if the lookup reports success without writing its output.
    std::string labelOf (Set set, int category, int function, int index)
    {
        juce::String text ("unchanged");
        EXPECT_TRUE (PxSwitchTables::getParamLabel (set, category, function, index, text));
        return text.toStdString();
    }
} // namespace

// Function and label sets are checked side by side because they part ways at 8.2.
TEST (SwitchTables, eachFirmwareChoosesItsTablesAtTheBoundaries)
{
    struct Case
    {
        uint32_t major;
        uint32_t minor;
        Set functions;
        Set labels;
    };

    // Rows sit on both sides of a change: 2.2 gives b and 2.3 gives c for both choices, while
    // going from 8.1 to 8.2 moves the functions from c to d and leaves the labels at c. Version
    // 0.99 expects b although it is below 1.0, so set a cannot be chosen by a plain "older than
    // 1.1" comparison.
    const Case cases[] = {
        { 0, 99, Set::b, Set::b }, { 1, 0, Set::a, Set::a }, { 1, 1, Set::b, Set::b },  { 2, 2, Set::b, Set::b },
        { 2, 3, Set::c, Set::c },  { 8, 1, Set::c, Set::c }, { 8, 2, Set::d, Set::c },  { 12, 0, Set::d, Set::c },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PxSwitchTables::getFunctionTableSet (c.major, c.minor), c.functions) << c.major << "." << c.minor;
        EXPECT_EQ (PxSwitchTables::getLabelTableSet (c.major, c.minor), c.labels) << c.major << "." << c.minor;
    }
}

TEST (SwitchTables, theDeviceManagerAnswersOnlyOnceItsIdentityIsKnownAndIgnoresTheTestReleaseBit)
{
    OstraWithFirmware manager;
    juce::String text ("unchanged");

    // Version known, system information still missing: the table lookup must give null, and the
    // label lookup must fail and also clear the text it was handed.
    manager.setIdentity (8, 2, true, false);
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 0), nullptr);
    EXPECT_FALSE (PxSwitchTables::getSwitchParamLabel (manager, 1, 0, 0, text));
    EXPECT_TRUE (text.isEmpty());

    // The other half missing. Together with the case above this shows that one valid flag alone is
    // not enough.
    manager.setIdentity (8, 2, false, true);
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 0), nullptr);

    // A test release of 8.01 is still 8.01: its bypass list lacks "MultDly 2".
    manager.setIdentity (OstraDeviceManager::firmwareTestReleaseBit | 8, 1);
    // Compares pointers, so the manager has to return the very record of set c and not an equal
    // copy. Were the bit left in the major number, the result would be greater than 8 and would
    // choose set d, as 12.0 does.
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 4), PxSwitchTables::getCategory (Set::c, 4));

    manager.setIdentity (OstraDeviceManager::firmwareTestReleaseBit | 8, 2);
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 4), PxSwitchTables::getCategory (Set::d, 4));
    // Categories run from 0 to 13, so 14 and -1 are the nearest numbers outside, tried here with a
    // valid identity so that null can only come from the category.
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 14), nullptr);
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, -1), nullptr);
}

TEST (SwitchTables, theSetlistCategoriesAppearWithFirmware203)
{
    OstraWithFirmware manager;

    manager.setIdentity (2, 2);
    EXPECT_EQ (PxSwitchTables::getSwitchFunctionTable (manager, 11), nullptr);

    manager.setIdentity (2, 3);
    const auto* setlists = PxSwitchTables::getSwitchFunctionTable (manager, 11);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE (setlists, nullptr);
    EXPECT_EQ (setlists->functionCount, 3u);
}

TEST (SwitchTables, eachSetOffersTheFunctionsOfEachCategory)
{
    // Function counts of categories 0 to 13; -1 where the set lacks the category.
    struct Case
    {
        Set set;
        std::vector<int> counts;
    };

    // Between a and b only category 5 grows, from 4 functions to 5; c adds categories 11 to 13
    // with three functions apiece. The counts of c and d are equal, as those two differ inside
    // their lists.
    const Case cases[] = {
        { Set::a, { 1, 3, 5, 3, 4, 4, 3, 2, 6, 1, 2, -1, -1, -1 } },
        { Set::b, { 1, 3, 5, 3, 4, 5, 3, 2, 6, 1, 2, -1, -1, -1 } },
        { Set::c, { 1, 3, 5, 3, 4, 5, 3, 2, 6, 1, 2, 3, 3, 3 } },
        { Set::d, { 1, 3, 5, 3, 4, 5, 3, 2, 6, 1, 2, 3, 3, 3 } },
    };

    for (const auto& c : cases)
    {
        for (int category = 0; category < PxSwitchTables::numCategories; ++category)
        {
            const auto* record = PxSwitchTables::getCategory (c.set, category);

            // A missing category must be null, and the loop has to move on before the record is
            // dereferenced below.
            if (c.counts[(size_t) category] < 0)
            {
                EXPECT_EQ (record, nullptr) << nameOf (c.set) << " " << category;
                continue;
            }

            ASSERT_NE (record, nullptr) << nameOf (c.set) << " " << category;
            EXPECT_EQ (record->categoryId, (uint64_t) category);
            EXPECT_EQ (record->functionCount, (uint64_t) c.counts[(size_t) category]) << nameOf (c.set) << " " << category;

            for (int function = 0; function < (int) record->functionCount; ++function)
            {
                ASSERT_NE (record->getFunction (function), nullptr);
                ASSERT_NE (record->getFunctionName (function), nullptr);
            }

            // The count itself is the first index past the end: with 3 functions, 0 to 2 are valid
            // and 3 must give null, as must -1.
            EXPECT_EQ (record->getFunction ((int) record->functionCount), nullptr);
            EXPECT_EQ (record->getFunction (-1), nullptr);
        }

        EXPECT_EQ (PxSwitchTables::getCategory (c.set, 14), nullptr);
        EXPECT_EQ (PxSwitchTables::getCategory (c.set, -1), nullptr);
    }

    // These are the last functions of their categories, for example index 4 of the 5 in category
    // 5, so a name list shifted against its functions would show here.
    EXPECT_STREQ (PxSwitchTables::getCategory (Set::d, 5)->getFunctionName (4), "Scene Level+Save");
    EXPECT_STREQ (PxSwitchTables::getCategory (Set::d, 12)->getFunctionName (2), "Inc / Dec in Set");
    EXPECT_STREQ (PxSwitchTables::getCategory (Set::d, 8)->getFunctionName (5), "Half Speed");
}

// Compares set a with set b function by function. Where a parameter or option was added, the two
// columns differ; the equal columns pin down that the other count stayed the same.
TEST (SwitchTables, firmware100LacksTheLaterParametersAndOptions)
{
    struct Case
    {
        int category;
        int function;
        uint64_t paramsFirst;
        uint64_t paramsLater;
        uint64_t optionsFirst;
        uint64_t optionsLater;
    };

    // Read the first row as category 1, function 0: parameters go from 2 to 3 while the display
    // options stay at 2. The second row is the reverse case, with 5 parameters in both sets and
    // options going from 3 to 4.
    const Case cases[] = {
        { 1, 0, 2, 3, 2, 2 }, { 1, 2, 5, 5, 3, 4 }, { 2, 0, 1, 2, 3, 3 }, { 2, 1, 1, 2, 4, 4 }, { 2, 4, 4, 4, 4, 6 },
        { 3, 0, 1, 2, 3, 3 }, { 3, 2, 4, 4, 4, 6 }, { 4, 3, 5, 5, 3, 4 },
    };

    for (const auto& c : cases)
    {
        // Both lookups are dereferenced without a null check, so a row may only name a category
        // and function that exist in set a as well as in set b.
        const auto* first = PxSwitchTables::getCategory (Set::a, c.category)->getFunction (c.function);
        const auto* later = PxSwitchTables::getCategory (Set::b, c.category)->getFunction (c.function);
        EXPECT_EQ (first->numParams, c.paramsFirst) << c.category << "." << c.function;
        EXPECT_EQ (later->numParams, c.paramsLater) << c.category << "." << c.function;
        EXPECT_EQ (first->numDisplayOptions, c.optionsFirst) << c.category << "." << c.function;
        EXPECT_EQ (later->numDisplayOptions, c.optionsLater) << c.category << "." << c.function;
    }

    // Here the number of values grows and not the number of parameters: the top value 4 is
    // accepted from set b on.
    EXPECT_EQ (paramOf (Set::a, 5, 2, 1).maximum, 3);
    EXPECT_EQ (paramOf (Set::b, 5, 2, 1).maximum, 4);
}

TEST (SwitchTables, theBypassListOffersMultiDelay2From802On)
{
    // 84 values counted from 0 end at index 83, which is why the last name is looked up there.
    const auto& latest = paramOf (Set::d, 4, 0, 0);
    EXPECT_EQ (latest.getNumValues(), 84);
    EXPECT_EQ (latest.getValueText (50), "MultDly 2");
    EXPECT_EQ (latest.getValueText (83), "X-Over 2");

    // Without "MultDly 2" at index 50 the entries behind it move down by one, so "X-Over 2" is at
    // 82 instead of 83. A stored value from 50 upwards therefore means a different block depending
    // on the set.
    for (const auto set : { Set::a, Set::b, Set::c })
    {
        const auto& earlier = paramOf (set, 4, 0, 0);
        EXPECT_EQ (earlier.getNumValues(), 83) << nameOf (set);

        // Index 50 is in range but has no bypass, so the lookup must return true with an empty
        // name. The non-empty start value proves that the name was really overwritten.
        juce::String name ("unchanged");
        EXPECT_TRUE (earlier.getValueName (50, name));
        EXPECT_TRUE (name.isEmpty()) << nameOf (set);
        EXPECT_EQ (earlier.getValueText (82), "X-Over 2");
        EXPECT_FALSE (earlier.getValueName (83, name));

        // The channel list keeps every block: entry 50 is the first multiplexer.
        EXPECT_EQ (paramOf (set, 4, 1, 0).getValueText (50), "MultPlx 1");
        // 83 entries counted from 0 give a maximum of 82.
        EXPECT_EQ (paramOf (set, 4, 3, 0).maximum, 82);
    }
}

TEST (SwitchTables, theBypassListLeavesOutOnlyTheBlocksWithoutBypass)
{
    // Spellings must match the channel list exactly, since they are compared as strings with its
    // entries.
    const std::set<std::string> withoutBypass { "Controllers", "FB Send 1", "FB Send 2", "Mixer 1", "Mixer 2",
                                                "Mixer 3", "Mixer 4", "MultPlx 1", "MultPlx 2" };

    for (const auto set : allSets)
    {
        const auto& bypass = paramOf (set, 4, 0, 0);
        const auto& channels = paramOf (set, 4, 2, 0);
        // The lists are compared index by index below, which makes sense only if they have the
        // same length; hence the fatal check.
        ASSERT_EQ (bypass.getNumValues(), channels.getNumValues());

        for (int value = 0; value <= channels.maximum; ++value)
        {
            const auto channelName = channels.getValueText (value).toStdString();
            // A block without bypass keeps its index and has an empty name, so both lists use the
            // same numbering. Index 50 in set c is "MultPlx 1" in the channel list and empty in
            // the bypass list.
            const auto expected = withoutBypass.count (channelName) != 0 ? std::string() : channelName;
            EXPECT_EQ (bypass.getValueText (value).toStdString(), expected) << nameOf (set) << " " << value;
        }
    }
}

TEST (SwitchTables, everyBlockListNameIsTheShortNameOfABlock)
{
    // Collects the names for the ids 0 to 1023. Ids that share a name are harmless, as the set
    // keeps it once.
    std::set<std::string> shortNames;

    for (uint32_t blockId = 0; blockId < 1024; ++blockId)
    {
        juce::String name;
        getBlockIdShortName (blockId, name);
        shortNames.insert (name.toStdString());
    }

    // Set d is used because its list is the longest, with the entry that the earlier sets lack.
    const auto& channels = paramOf (Set::d, 4, 1, 0);

    // A std::set holds a name once or not at all, so a count of 1 simply means it was found.
    for (int value = channels.minimum; value <= channels.maximum; ++value)
        EXPECT_EQ (shortNames.count (channels.getValueText (value).toStdString()), 1u) << channels.getValueText (value);
}

// Tells apart three outcomes: a value with a name, a value whose name is empty on purpose, and a
// value without a name, which is shown as its decimal number.
TEST (SwitchTables, valueNamesAreLookedUpWithinTheirRangeOnly)
{
    struct Case
    {
        Set set;
        int category;
        int function;
        int param;
        int32_t value;
        bool named;
        const char* text;
    };

    // The flag matters where the text alone would mislead: value 12 of 2.1 is named "12", while 13
    // is out of range and merely printed as "13". INT32_MIN has no positive counterpart in 32
    // bits, so it tries the range check and the decimal text at the extreme.
    const Case cases[] = {
        // Signed steps: decimal below 0, empty at 0, a plus sign above.
        { Set::d, 1, 2, 0, -10, true, "-10" },  { Set::d, 1, 2, 0, 0, true, "" },   { Set::d, 1, 2, 0, 10, true, "+10" },
        { Set::d, 3, 2, 0, -4, true, "-4" },    { Set::d, 3, 2, 0, 4, true, "+4" }, { Set::d, 3, 2, 0, 5, false, "5" },
        { Set::d, 10, 1, 0, -1, true, "-1" },   { Set::d, 10, 1, 0, -2, false, "-2" },
        // Named by their numbers, from 1.
        { Set::d, 2, 1, 0, 1, true, "1" },      { Set::d, 2, 1, 0, 12, true, "12" }, { Set::d, 2, 1, 0, 13, false, "13" },
        { Set::d, 12, 0, 0, 32, true, "32" },   { Set::d, 12, 0, 0, 0, false, "0" },
        // Shown as numbers: no names at all.
        { Set::d, 1, 0, 0, 51, false, "51" },   { Set::d, 2, 0, 0, 511, false, "511" },
        // The layout selection's defaults of 0 lie below its ranges 1..9 and 1..2.
        { Set::d, 6, 0, 0, 0, false, "0" },     { Set::d, 6, 0, 1, 0, false, "0" },
        { Set::d, 6, 0, 0, 1, true, "Layout 1" }, { Set::d, 6, 0, 0, 9, true, "Layout 9" }, { Set::d, 6, 0, 1, 2, true, "View 2" },
        // Slices of one list: channel limits "A".."E" and "B".."D"; firmware 1.00 "A".."F" and "B".."E".
        { Set::d, 4, 3, 3, 4, true, "E" },      { Set::d, 4, 3, 4, 1, true, "B" },  { Set::d, 4, 3, 4, 3, true, "D" },
        { Set::d, 4, 3, 4, 4, false, "4" },     { Set::a, 4, 3, 3, 5, true, "F" },  { Set::a, 4, 3, 4, 4, true, "E" },
        { Set::d, 4, 1, 2, 1, true, "Smart Bypass" }, { Set::a, 4, 1, 2, 1, true, "Off" },
        { Set::d, 5, 2, 1, 4, true, "0 dB" },   { Set::a, 5, 2, 1, 4, false, "4" },
        { Set::d, 7, 1, 0, 5, true, "CS6" },    { Set::d, 9, 0, 0, 24, true, "PP# 24" }, { Set::d, 9, 0, 0, 25, false, "25" },
        { Set::d, 11, 0, 1, 1, true, "First" }, { Set::d, 1, 0, 1, 2, true, "First" },
        { Set::d, 4, 0, 0, -1, false, "-1" },   { Set::d, 4, 0, 0, INT32_MIN, false, "-2147483648" },
    };

    for (const auto& c : cases)
    {
        const auto& param = paramOf (c.set, c.category, c.function, c.param);
        juce::String name ("unchanged");
        EXPECT_EQ (param.getValueName (c.value, name), c.named) << c.category << "." << c.function << " #" << c.param << " " << c.value;
        // On a refused lookup the name must have been cleared, not left at "unchanged"; the
        // decimal fallback belongs to getValueText alone. For value 5 of 3.2 the name is empty and
        // the text is "5".
        EXPECT_EQ (name, c.named ? juce::String (c.text) : juce::String()) << c.category << "." << c.function << " " << c.value;
        EXPECT_EQ (param.getValueText (c.value), c.text) << c.category << "." << c.function << " " << c.value;
    }
}

// Gathers the offending places as "category.function#parameter" and compares the whole set at the
// end, so a failure lists them together, and a place that no longer deviates fails too.
TEST (SwitchTables, onlyTheLayoutSelectionHasDefaultsOutsideTheirRanges)
{
    for (const auto set : allSets)
    {
        std::set<std::string> outside;

        for (int category = 0; category < PxSwitchTables::numCategories; ++category)
        {
            const auto* record = PxSwitchTables::getCategory (set, category);

            // The null test in the loop condition skips the categories 11 to 13, which sets a and
            // b do not have.
            for (int function = 0; record != nullptr && function < (int) record->functionCount; ++function)
            {
                const auto* functionRecord = record->getFunction (function);

                for (int index = 0; index < (int) functionRecord->numParams; ++index)
                {
                    const auto& param = *functionRecord->getParam (index);
                    ASSERT_LE (param.minimum, param.maximum);

                    if (! param.contains (param.defaultValue))
                        outside.insert (std::to_string (category) + "." + std::to_string (function) + "#" + std::to_string (index));
                }
            }
        }

        EXPECT_EQ (outside, (std::set<std::string> { "6.0#0", "6.0#1" })) << nameOf (set);
    }
}

// Uniqueness is checked separately for the functions of a category, the options of a function and
// the values of a parameter; the same name may appear in two different lists.
TEST (SwitchTables, namesAreNeverRepeatedWithinAListAndEveryValueHasOne)
{
    for (const auto set : allSets)
    {
        for (int category = 0; category < PxSwitchTables::numCategories; ++category)
        {
            const auto* record = PxSwitchTables::getCategory (set, category);

            if (record == nullptr)
                continue;

            std::set<std::string> functionNames;

            for (int function = 0; function < (int) record->functionCount; ++function)
            {
                // The second member of insert's result is false when the name was already present,
                // so the insertion is itself the duplicate check.
                EXPECT_TRUE (functionNames.insert (record->getFunctionName (function)).second)
                    << nameOf (set) << " " << category << "." << function;

                const auto* functionRecord = record->getFunction (function);
                std::set<std::string> options;

                for (int option = 0; option < (int) functionRecord->numDisplayOptions; ++option)
                {
                    ASSERT_NE (functionRecord->getDisplayOption (option), nullptr);
                    EXPECT_TRUE (options.insert (functionRecord->getDisplayOption (option)).second)
                        << nameOf (set) << " " << category << "." << function << " option " << option;
                }

                for (int index = 0; index < (int) functionRecord->numParams; ++index)
                {
                    const auto& param = *functionRecord->getParam (index);

                    // Parameters without a name list are shown as plain numbers, so there is
                    // nothing to compare.
                    if (param.valueNames == nullptr)
                        continue;

                    std::set<std::string> names;

                    // Both ends are included. The loop ends only because the maximum is below
                    // INT32_MAX; otherwise the increment would overflow.
                    for (int32_t value = param.minimum; value <= param.maximum; ++value)
                    {
                        juce::String name;
                        ASSERT_TRUE (param.getValueName (value, name));

                        // The bypass list leaves blocks that cannot be bypassed empty in their places.
                        if (name.isEmpty() && category == 4 && function == 0)
                            continue;

                        // One empty name per list passes, as for step 0 of the signed steps; a
                        // second would count as a repeat. That is why the bypass list, with
                        // several empty entries, is exempted above.
                        EXPECT_TRUE (names.insert (name.toStdString()).second)
                            << nameOf (set) << " " << category << "." << function << " #" << index << " " << name;
                    }
                }
            }
        }
    }
}

TEST (SwitchTables, parameterLabelsFollowTheFirmwaresTable)
{
    struct Case
    {
        Set set;
        int category;
        int function;
        int index;
        const char* label;
    };

    // Success with an empty label also covers places that have no parameter: set b has no category
    // 11, and category 1 has three functions, yet 11.0 #1 in b and 1.5 #0 in c are accepted. The
    // label table is thus addressed by position, independently of the function tables.
    const Case cases[] = {
        { Set::a, 4, 1, 2, "Smart Bypass" },  { Set::b, 4, 1, 2, "2nd Press" },  { Set::c, 4, 1, 2, "2nd Press" },
        { Set::d, 4, 1, 2, "2nd Press" },     { Set::a, 1, 0, 2, "" },           { Set::b, 1, 0, 2, "2nd Press = Prev. Bank" },
        { Set::a, 2, 1, 1, "" },              { Set::b, 2, 1, 1, "2nd Press = Prev. Preset" },
        { Set::a, 3, 0, 0, "Scene" },         { Set::a, 3, 0, 1, "" },           { Set::b, 3, 0, 1, "2nd Press = Prev. Scene" },
        { Set::a, 5, 4, 0, "Target Block(s)" }, { Set::a, 5, 4, 2, "" },         { Set::a, 5, 4, 4, "Layout" },
        { Set::a, 5, 4, 5, "View" },          { Set::b, 5, 4, 0, "Target Output Block(s)" }, { Set::b, 5, 4, 4, "" },
        { Set::a, 1, 2, 4, "Preset Load" },   { Set::c, 2, 3, 1, "Secondary Preset" }, { Set::c, 7, 1, 0, "Control Switch" },
        { Set::c, 6, 2, 4, "View" },          { Set::c, 8, 0, 0, "" },           { Set::c, 0, 0, 0, "" },
        { Set::b, 11, 0, 1, "" },             { Set::c, 11, 0, 1, "Song Load" }, { Set::c, 13, 2, 3, "Upper Limit" },
        { Set::c, 1, 0, 5, "" },              { Set::c, 1, 5, 0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (labelOf (c.set, c.category, c.function, c.index), c.label)
            << nameOf (c.set) << " " << c.category << "." << c.function << " #" << c.index;
}

TEST (SwitchTables, parameterLabelsRefusePlacesOutsideTheTables)
{
    struct Case
    {
        int category;
        int function;
        int index;
    };

    // Each row breaks a single bound by one step: categories end at 13, and functions and
    // parameter positions at 5, even where fewer are in use.
    const Case cases[] = { { 14, 0, 0 }, { -1, 0, 0 }, { 1, 6, 0 }, { 1, -1, 0 }, { 1, 0, 6 }, { 1, 0, -1 } };

    for (const auto& c : cases)
    {
        juce::String text ("unchanged");
        EXPECT_FALSE (PxSwitchTables::getParamLabel (Set::c, c.category, c.function, c.index, text))
            << c.category << "." << c.function << " #" << c.index;
        EXPECT_TRUE (text.isEmpty());
    }

    // The same place read through the manager must follow the identity: 1.0 leads to set a and 2.3
    // to set c, whose labels for 4.1 #2 differ.
    OstraWithFirmware manager;
    juce::String text;

    manager.setIdentity (1, 0);
    ASSERT_TRUE (PxSwitchTables::getSwitchParamLabel (manager, 4, 1, 2, text));
    EXPECT_EQ (text, "Smart Bypass");

    manager.setIdentity (2, 3);
    ASSERT_TRUE (PxSwitchTables::getSwitchParamLabel (manager, 4, 1, 2, text));
    EXPECT_EQ (text, "2nd Press");

    EXPECT_FALSE (PxSwitchTables::getSwitchParamLabel (manager, 14, 0, 0, text));
    // Position 5 is the last valid one, so this succeeds with an empty label, in contrast to the
    // refused category 14 just before.
    EXPECT_TRUE (PxSwitchTables::getSwitchParamLabel (manager, 1, 0, 5, text));
    EXPECT_TRUE (text.isEmpty());
}

// The index counts positions in the block list of the firmware at hand and is not a block id, so
// the same index can give different channel counts in two versions.
TEST (SwitchTables, anEffectFunctionsBlockValueNamesABlockOfTheFirmwaresListWithItsChannelCount)
{
    struct Case
    {
        uint32_t major, minor;
        int index, channels;
    };

    // Amp 1 has four channels, Feedback Send 1 one; from 8.02 on index 50 is Multi Delay 2 (four)
    // and the Multiplexer (six) follows it, before 8.02 the Multiplexer is index 50; the last is Crossover 2 (two).
    const Case cases[] = { { 12, 0, 0, 4 }, { 12, 0, 18, 1 }, { 8, 2, 50, 4 }, { 8, 2, 51, 6 }, { 8, 1, 50, 6 },
                           { 8, 2, 83, 2 }, { 8, 1, 83, -1 }, { 12, 0, 84, -1 }, { 12, 0, -1, -1 } };

    for (const auto& c : cases)
    {
        // A new manager for each row, so nothing can carry over from the version tried before.
        OstraWithFirmware manager;
        manager.setIdentity (c.major, c.minor);
        EXPECT_EQ (PxSwitchTables::getEffectBlockChannelCount (manager, c.index), c.channels) << c.major << "." << c.minor << " index " << c.index;
    }
}
