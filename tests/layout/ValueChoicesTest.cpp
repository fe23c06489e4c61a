/*
 * Google Test cases that pin which drop-down choices a parameter offers, in what order, and which
 * value stands behind each text. Most tests build a ChoiceRig, store a parameter definition and
 * its value texts in the effect manager, then ask the control manager for the lists, so a
 * definition has to be stored before the lists that depend on it are asked for. Other parameters
 * have fixed lists that come out with no definition stored. The last tests leave the rig aside and
 * check the text tidy-up, the kept words and the parameter tables directly.
 */
#include "device/OstraDeviceManager.h"
#include "layout/ControlParamTables.h"
#include "controls/OstraControlManager.h"
#include "layout/OstraEffectManager.h"
#include "layout/ParamNameTables.h"
#include "layout/ValueChoiceTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    /** The first block id of an effect type. */
    uint16_t blockOfType (int type)
    {
        // The scan starts at 1 because 0 is the answer for a type that no block has. Ids up to
        // 1023 are tried in rising order, so the lowest match wins.
        for (uint16_t id = 1; id < 1024; ++id)
            if ((int) OstraEffectTables::getEffectTypeIndex (id) == type)
                return id;

        return 0;
    }

    /** An effect manager, a device manager over it and the Ostra's control manager. */
    struct ChoiceRig
    {
        // Both service functions run while the rig is still being built. They only take addresses
        // of members declared earlier than the one being initialised, so those members are already
        // constructed by then.
        ChoiceRig()
            : device (deviceServices()),
              controls (controlServices())
        {
        }

        // Called from the constructor's initialiser list, so it may touch only effects, the one
        // member that exists at that point.
        OstraDeviceManager::Services deviceServices()
        {
            OstraDeviceManager::Services services;
            services.effectManager = &effects;
            return services;
        }

        // Called after device is constructed. The control manager gets the same effect manager
        // that the device manager has, so a definition stored through define is the one both of
        // them look at.
        CorvaControlManager::Services controlServices()
        {
            CorvaControlManager::Services services;
            services.effectManager = &effects;
            services.deviceManager = &device;
            return services;
        }

        /** Stores a definition with the range (scale 1) and the value texts. */
        void define (uint16_t block, uint16_t param, float minimum, float maximum, const juce::StringArray& texts = {})
        {
            // The four floats fill bytes 8 to 23 in the order minimum, maximum, scale, zero. The
            // bytes before and after them stay zero. With the scale at 1, the numbers a test
            // passes in are also the numbers it expects back as values.
            uint8_t payload[32] = {};
            const float numbers[4] = { minimum, maximum, 1.0f, 0.0f };
            std::memcpy (payload + 8, numbers, sizeof (numbers));
            // ASSERT_TRUE needs a function that returns void, and on failure it leaves only
            // define. The test that called it goes on, so its later expectations may fail as well.
            ASSERT_TRUE (effects.setParamDefinition (block, param, payload, sizeof (payload)));

            // The order of these calls is the unit's order. A text's position here, counted from
            // 0, is what the expected values are worked out from.
            for (const auto& text : texts)
                effects.addParamValueText (block, param, text);
        }

        // The arrays run in parallel: index i in labels, texts and values describes one choice.
        // The filled field is kept apart from them because a list can be empty and still count as
        // filled.
        struct Lists
        {
            bool filled = false;
            juce::StringArray labels, texts;
            juce::Array<int> values;
        };

        // Asks the control manager for fresh arrays on each call, so nothing from an earlier
        // question can linger in the result. The flags are checked here and not returned, which
        // makes every test that reads lists through this helper also expect that no flags are set.
        Lists choices (uint16_t block, uint16_t param)
        {
            Lists lists;
            juce::Array<bool> flags;
            lists.filled = controls.fillValueChoices (block, param, lists.labels, lists.texts, lists.values, flags);
            EXPECT_TRUE (flags.isEmpty());
            return lists;
        }

        // The order of these three members matters. Members are constructed in the order they are
        // declared and destroyed in reverse, so effects outlives device, and both outlive
        // controls, which was given pointers to them. Moving controls up would hand it the
        // addresses of objects not yet constructed.
        OstraEffectManager effects;
        OstraDeviceManager device;
        OstraControlManager controls;
    };

    juce::Array<int> valuesOf (std::initializer_list<int> values) { return juce::Array<int> (values); }
}

// In the unit's order the texts BETA, alpha, 10, 9 have positions 0 to 3, and the minimum of 3
// makes their values 3, 4, 5, 6. Sorting then carries each value along with its text, which gives
// 6, 5, 4, 3. Natural order puts 9 before 10, where a plain character comparison would put 10
// first, and alpha comes before BETA despite the capital.
TEST (ValueChoices, aSortedUnitListIsSortedNaturallyTidiedAndValuedFromTheUnitOrder)
{
    ChoiceRig rig;
    const auto reverb = blockOfType (12);
    rig.define (reverb, 2, 3, 6, { "BETA", "alpha", "10", "9" });

    const auto lists = rig.choices (reverb, 2);
    ASSERT_TRUE (lists.filled);
    EXPECT_EQ (lists.texts, juce::StringArray ({ "9", "10", "Alpha", "Beta" }));
    EXPECT_EQ (lists.values, valuesOf ({ 6, 5, 4, 3 })) << "the position in the unit's order plus the range minimum";
    // Labels number the sorted rows from 1 and end in two blanks. They do not follow the values,
    // which run the other way here.
    EXPECT_EQ (lists.labels, juce::StringArray ({ "1  ", "2  ", "3  ", "4  " }));
}

// USER stands at positions 0 and 2 and ROOM at 1, so the sorted values are 1, 0, 2. Finding a
// value by searching for its text would give 0 for both User rows, and the second could never be
// chosen. The equal texts also keep the unit's order between them.
TEST (ValueChoices, twoEqualTextsInASortedListKeepTheirOwnValues)
{
    ChoiceRig rig;
    const auto reverb = blockOfType (12);
    rig.define (reverb, 2, 0, 2, { "USER", "ROOM", "USER" });

    const auto lists = rig.choices (reverb, 2);
    EXPECT_EQ (lists.texts, juce::StringArray ({ "Room", "User", "User" }));
    EXPECT_EQ (lists.values, valuesOf ({ 1, 0, 2 }));
}

// The repeated question compares contents only. That the very same list object is handed out again
// is checked for shareValueChoices in the next test.
TEST (ValueChoices, aListIsMadeOnceAndMadeAgainWhenTheUnitsDefinitionChanges)
{
    ChoiceRig rig;
    const auto reverb = blockOfType (12);
    rig.define (reverb, 2, 0, 1, { "BETA", "alpha" });

    // Asked again (another control of the same kind), the same lists come back.
    const auto first = rig.choices (reverb, 2);
    const auto again = rig.choices (reverb, 2);
    EXPECT_EQ (again.texts, first.texts);
    EXPECT_EQ (again.values, first.values);
    EXPECT_EQ (again.labels, first.labels);

    // A definition read anew from the unit makes new lists.
    rig.define (reverb, 2, 0, 2, { "gamma" });
    // Only the new text and the agreement of the three lengths are checked, not the exact list. If
    // one array were renewed and another kept from before, the lengths would differ and a row
    // would pair a text with the wrong value.
    const auto changed = rig.choices (reverb, 2);
    ASSERT_TRUE (changed.filled);
    EXPECT_TRUE (changed.texts.contains ("Gamma")) << changed.texts.joinIntoString (",");
    EXPECT_EQ (changed.texts.size(), changed.values.size());
    EXPECT_EQ (changed.texts.size(), changed.labels.size());
}

// Compares the shared item list with the arrays that fillValueChoices gives for the same
// parameter, then follows the list through reuse, fixed lists and a changed definition.
TEST (ValueChoices, dropDownsOfOneKindShareOneItemListOfTheFilledChoices)
{
    ChoiceRig rig;
    const auto reverb = blockOfType (12);
    rig.define (reverb, 2, 0, 2, { "BETA", "alpha", "GAMMA" });

    const auto lists = rig.choices (reverb, 2);
    const auto shared = rig.controls.shareValueChoices (reverb, 2);
    ASSERT_NE (shared, nullptr);
    // The sizes have to agree before the loop, because the loop indexes the shared list by the
    // length of the texts.
    ASSERT_EQ ((int) shared->size(), lists.texts.size());

    // An item gathers one row of the parallel arrays: the text becomes its name and the label its
    // shortName. The flags array is empty for these lists, so the item's flag has to come out
    // false.
    for (int i = 0; i < lists.texts.size(); ++i)
    {
        const auto& item = (*shared)[(size_t) i];
        EXPECT_EQ (item.name, lists.texts[i]);
        EXPECT_EQ (item.shortName, lists.labels[i]);
        EXPECT_EQ (item.value, lists.values[i]);
        EXPECT_FALSE (item.flag);
    }

    // This compares pointers, not contents. A second list with equal items would fail here.
    EXPECT_EQ (rig.controls.shareValueChoices (reverb, 2), shared) << "the next drop-down of the kind gets the same list";

    // Scene MIDI's fixed lists: 128 numbers, and a list of no choices that still counts as filled.
    const auto scenes = blockOfType (53);
    const auto numbers = rig.controls.shareValueChoices (scenes, 128);
    ASSERT_NE (numbers, nullptr);
    ASSERT_EQ (numbers->size(), 128u);
    // The values start at 0, so the last of the 128 items is 127.
    EXPECT_EQ (numbers->back().name, "127");
    EXPECT_EQ (numbers->back().value, 127);
    const auto none = rig.controls.shareValueChoices (scenes, 300);
    // An empty list and a null pointer mean different things: empty says the parameter is filled
    // with no choices, null says nothing was filled. Code that treats them alike would lose that
    // difference.
    ASSERT_NE (none, nullptr);
    EXPECT_TRUE (none->empty());

    // A definition read anew makes a new list; drop-downs that hold the old one keep it whole.
    rig.define (reverb, 2, 0, 3, { "delta" });
    const auto changed = rig.controls.shareValueChoices (reverb, 2);
    ASSERT_NE (changed, nullptr);
    // The old list is still held in shared, so its address cannot have been reused, and a
    // different pointer really means a different list.
    EXPECT_NE (changed, shared);
    EXPECT_EQ ((int) changed->size(), rig.choices (reverb, 2).texts.size());
    // The old list still has its three items, so renewing the definition replaced the list instead
    // of changing it in place under its holders.
    EXPECT_EQ (shared->size(), 3u);

    // Where nothing is filled there is no list.
    EXPECT_EQ (rig.controls.shareValueChoices (blockOfType (25), 33), nullptr);
}

// Runs one table of cases through the same steps, where each row gives a type, a parameter, an
// optional definition and the lists expected from them. To pin a new rule, add a row.
TEST (ValueChoices, theChoiceRulesOfEachTypeAndParameter)
{
    struct Case
    {
        int type;
        uint16_t param;
        // When this is false no definition is stored, and the range and unitTexts of the row go
        // unused. Rows with false that are still filled show lists that do not depend on the
        // unit's definition.
        bool defined;
        float minimum, maximum;
        juce::StringArray unitTexts;
        // Expected separately from the texts, because one row is filled and yet has no choices.
        bool filled;
        juce::StringArray texts;
        // Runs parallel to texts. A value need not match its position: in the list that begins
        // with Off, the text 2 stands at position 1 and has the value 2, as there is no choice
        // with the value 1.
        std::vector<int> values;
    };

    // These texts tell the rules apart. Kept in the unit's order the values are 0, 1, 2, while
    // sorting moves ZETA from first to last and gives 1, 2, 0. Tidying shows in the lower-case x
    // of 4x12, so a row reveals separately whether its list was sorted and whether it was tidied.
    const juce::StringArray unit { "ZETA", "4X12 CAB", "ALPHA" };

    // For note lists, a value is wrapped into the twelve names starting at C: -2 becomes 10, which
    // is A#, and -1 becomes 11, which is B, while the stored values stay negative. In the pitch
    // tempo row the range 2 to 4 has room for three values, but the two texts decide the length,
    // so the values are 2 and 3.
    const Case cases[] = {
        // An unsorted unit list ignores the range minimum.
        { 12, 47, true, 5, 7, unit, true, { "Zeta", "4x12 Cab", "Alpha" }, { 0, 1, 2 } },
        // Sorted but not tidied.
        { 10, 10, true, 0, 2, unit, true, { "4X12 CAB", "ALPHA", "ZETA" }, { 1, 2, 0 } },
        // Modifier source: the unit's order, untouched.
        { 3, 0, true, 0, 2, unit, true, { "ZETA", "4X12 CAB", "ALPHA" }, { 0, 1, 2 } },
        // A tempo parameter keeps the unit's order (Delay).
        { 13, 19, true, 0, 2, unit, true, { "Zeta", "4x12 Cab", "Alpha" }, { 0, 1, 2 } },
        // A unit list needs the definition.
        { 12, 2, false, 0, 0, {}, false, {}, {} },
        // Number lists.
        { 12, 24, true, -1, 2, {}, true, { "-1", "0", "1", "2" }, { -1, 0, 1, 2 } },
        { 25, 33, false, 0, 0, {}, false, {}, {} },
        { 1, 3616, false, 0, 0, {}, true, { "0" }, { 0 } },
        // Fixed lists.
        { 1, 800, false, 0, 0, {}, true, { "As Saved", "1", "2", "3", "4", "5", "6", "7", "8" }, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { 1, 83, false, 0, 0, {}, true, { "0", "1" }, { 0, 1 } },
        { 2, 65530, false, 0, 0, {}, true, { "Off", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16" },
          { 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { 3, 17, true, 0, 4, {}, true, { "All", "Chan A", "Chan B", "Chan C", "Chan D" }, { 0, 1, 2, 3, 4 } },
        { 3, 17, false, 0, 0, {}, false, {}, {} },
        { 23, 107, false, 0, 0, {}, true, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        // Notes below the tonic name notes too.
        { 23, 64, true, -2, 2, {}, true, { "A#", "B", "C", "C#", "D" }, { -2, -1, 0, 1, 2 } },
        // The pitch tempo list is valued from the unscaled minimum.
        { 23, 76, true, 2, 4, { "1/4", "1/8" }, true, { "1/4", "1/8" }, { 2, 3 } },
        { 53, 10, false, 0, 0, {}, true, { "--", "CC", "PC" }, { 0, 1, 2 } },
        { 53, 300, false, 0, 0, {}, true, {}, {} },
        // The foot controller's function lists keep the unit's order below 108 and from 972 to 1079.
        // (Their grouped parameters share the definition of the group's first: 0 and 972.)
        { 56, 0, true, 0, 2, unit, true, { "Zeta", "4x12 Cab", "Alpha" }, { 0, 1, 2 } },
        { 56, 972, true, 0, 2, unit, true, { "Zeta", "4x12 Cab", "Alpha" }, { 0, 1, 2 } },
        { 56, 200, true, 0, 2, unit, true, { "4x12 Cab", "Alpha", "Zeta" }, { 1, 2, 0 } },
        { 57, 216, true, 0, 2, unit, true, { "Zeta", "4x12 Cab", "Alpha" }, { 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        // A new rig for each row keeps a definition stored by one row from filling the list of a
        // later row that expects none.
        ChoiceRig rig;
        const auto block = blockOfType (c.type);
        // A type without a block would make the rest of the row meaningless, so this ends the
        // whole test, not just the row.
        ASSERT_NE (block, 0) << c.type;

        if (c.defined)
            rig.define (block, c.param, c.minimum, c.maximum, c.unitTexts);

        const auto lists = rig.choices (block, c.param);
        EXPECT_EQ (lists.filled, c.filled) << c.type << "/" << c.param;
        EXPECT_EQ (lists.texts, c.texts) << c.type << "/" << c.param;
        // The values are copied into a std::vector so that both sides of the comparison have the
        // same type.
        EXPECT_EQ (std::vector<int> (lists.values.begin(), lists.values.end()), c.values) << c.type << "/" << c.param;
        // Only the number of labels is checked here, which keeps them parallel to the texts. Their
        // wording is covered by other tests.
        EXPECT_EQ (lists.labels.size(), c.texts.size()) << c.type << "/" << c.param;
    }
}

// No definition is stored, so the list can't come from the unit. Positions 0 to 127 are the CC
// numbers, 128 is None, and the two PX groups take eight places each, 132 to 139 and 140 to 147,
// which ends the list at 148 entries.
TEST (ValueChoices, theMidiSourcesAreTheFixedListNeverTidied)
{
    ChoiceRig rig;
    const auto lists = rig.choices (blockOfType (1), 150);

    ASSERT_EQ (lists.texts.size(), 148);
    EXPECT_EQ (lists.texts[0], "CC #0");
    EXPECT_EQ (lists.texts[127], "CC #127");
    EXPECT_EQ (lists.texts[128], "None");
    // Whoever edits the fixed list must keep this blank, since the text is compared exactly.
    EXPECT_EQ (lists.texts[131], "Pedal 3 ") << "the trailing blank stays";
    EXPECT_EQ (lists.texts[132], "PX 1 Pedal 1");
    EXPECT_EQ (lists.texts[139], "PX 1 Sw 4");
    EXPECT_EQ (lists.texts[140], "PX 2 Pedal 1");
    EXPECT_EQ (lists.texts[147], "PX 2 Sw 4");
    // The label counts from 1 while the CC numbers count from 0, so CC #0 is labelled 001. Three
    // digits are used because the count, 148, has three.
    EXPECT_EQ (lists.labels[0], "001  ");
    EXPECT_EQ (lists.labels[147], "148  ");
}

// The width comes from the number of choices, not from the row: ten choices make the first label
// 01, while the four choices of the sorted list above give a plain 1.
TEST (ValueChoices, labelsArePaddedToTheDigitsOfTheCount)
{
    ChoiceRig rig;
    const auto reverb = blockOfType (12);
    // No texts are given, so this parameter lists the numbers of its range. Both ends are
    // included, which makes ten choices from 1 to 10.
    rig.define (reverb, 24, 1, 10);

    const auto lists = rig.choices (reverb, 24);
    EXPECT_EQ (lists.labels[0], "01  ");
    EXPECT_EQ (lists.labels[9], "10  ");
}

// Leaves the device manager out of the services. The parameter asked for has a fixed list that
// needs no definition, as the rules table shows, so the false answer can only be due to the
// manager that was not given.
TEST (ValueChoices, nothingIsFilledWithoutTheManagers)
{
    // Declared before controls so that it is destroyed after it, as controls was given its
    // address.
    OstraEffectManager effects;
    CorvaControlManager::Services services;
    services.effectManager = &effects;
    OstraControlManager controls (services);
    juce::StringArray labels, texts;
    juce::Array<int> values;
    juce::Array<bool> flags;

    EXPECT_FALSE (controls.fillValueChoices (blockOfType (53), 10, labels, texts, values, flags));
}

// Each pair gives a text as the unit may send it and the text expected after tidying. Words get a
// leading capital, except for kept words such as LFO and special spellings such as ZenRes. Letters
// after a number go lower case, as in 1st and 4x12, unless the whole word is a kept one. Brackets
// do not hide a word, so (DB) becomes (dB). Two misspellings are mended: the digit zero in STERE0
// and the missing h in EIGTH. An empty text stays empty.
TEST (ValueChoices, theTidyUpRules)
{
    const std::pair<const char*, const char*> cases[] = {
        { "PLEXI 100W", "Plexi 100W" },
        { "4X12 CAB", "4x12 Cab" },
        { "1ST ORDER", "1st Order" },
        { "2ND 3RD 4TH", "2nd 3rd 4th" },
        { "STERE0", "Stereo" },
        { "EQ AFTER LFO", "EQ After LFO" },
        { "FREQ (DB)", "Freq (dB)" },
        { "W/ BOOST", "w/ Boost" },
        { "IT'S", "It's" },
        { "EIGTH NOTE", "Eighth Note" },
        { "ZENRES", "ZenRes" },
        { "JMPRE-1", "JMPre-1" },
        { "10US", "10US" },   // a kept word wins over the number suffixes
        { "10TH", "10th" },
        { "USB INPUT", "USB Input" },
        { "", "" },
    };

    // The expected text is made a juce::String so that the characters are compared and not two
    // pointers.
    for (const auto& c : cases)
        EXPECT_EQ (ValueChoiceTables::tidyUp (c.first), juce::String (c.second)) << c.first;
}

// Checks that each listed word is known in exactly this spelling, including the mixed-case ones
// such as dBu and pF.
TEST (ValueChoices, theKeepCaseWordsAreTheListedOnes)
{
    const char* const words[] = { "AA", "AB", "AC", "ACB", "ADSR", "AES", "AFS", "AQ", "AT", "AX", "BAT", "BB", "BBD", "BE", "BF",
                                  "BG", "BQ", "BS", "CA", "CC", "CCV", "CE", "CJ", "CS", "dB", "dBu", "dBV", "DC", "DR", "EC", "ECC",
                                  "EF", "EJ", "EL", "EQ", "EV", "FB", "FET", "FF", "FO", "FRFR", "FT", "FW", "FX", "GB", "HBE", "HRM",
                                  "HV", "II", "IIC", "III", "IV", "IX", "JFET", "JJ", "JM", "JP", "JS", "JVM", "KEL", "KSM", "KT",
                                  "LB", "LD", "LED", "LFO", "LV", "MA", "ML", "NR", "OD", "ODS", "OH", "PAB", "PC", "pF", "PI", "PR",
                                  "PVH", "PX", "RCA", "RCB", "RI", "RMS", "RNR", "RV", "RW", "SDD", "SE", "SF", "SLP", "SM", "SPDIF",
                                  "SS", "SSB", "SV", "TAF", "TB", "TV", "TX", "UK", "UR", "US", "USA", "USB", "VCA", "VI", "VII",
                                  "VIII", "XTC" };

    // Counts the list typed above, so a word dropped from it by accident is noticed. It does not
    // count the words that isKeepCaseWord knows, and a word added there would not fail this test.
    EXPECT_EQ (std::size (words), 110u);

    for (auto* word : words)
        EXPECT_TRUE (ValueChoiceTables::isKeepCaseWord (word)) << word;

    // The comparison is case-sensitive: EQ is kept but Eq is not, and dB is kept but DB is not.
    // The tidy-up still turns DB into dB, so it cannot rely on asking this function about the raw
    // text alone.
    EXPECT_FALSE (ValueChoiceTables::isKeepCaseWord ("Eq"));
    EXPECT_FALSE (ValueChoiceTables::isKeepCaseWord ("DB"));
}

// Compares five parameter tables with rows typed out by hand, in both directions: every row has to
// be in its table, and the counts have to agree.
TEST (ValueChoices, theParameterTablesNameTheListedParameters)
{
    // Typed from the tables' descriptions: {type, symbolic name, id}; an empty name is given by id alone.
    struct Row
    {
        // The name serves only as a cross-check of the id and as text in failure messages. The
        // lookup in the table goes by type and id.
        int type;
        const char* name;
        int id;
    };

    struct Table
    {
        // A bare pointer with no length beside it. The count below is the expected one and is not
        // passed to the functions that read the table.
        const EffectParamPair* pairs;
        int count;
        std::vector<Row> rows;
    };

    const Table tables[] = {
        { PanParamTable, 67, {
            { 11, "CABINET_PAN", 29 }, { 11, "CABINET_PAN1", 12 }, { 11, "CABINET_PAN2", 13 }, { 11, "CABINET_PAN3", 14 }, { 11, "CABINET_PAN4", 15 },
            { 16, "CHORUS_PAN", 12 }, { 34, "CROSSOVER_PAN", 12 }, { 13, "DELAY_PAN", 2 }, { 13, "DELAY_PANL", 38 }, { 13, "DELAY_PANR", 39 },
            { 10, "DISTORT_PAN", 2 }, { 26, "ENHANCER_PAN", 10 }, { 30, "FDBKRET_PAN", 2 }, { 24, "FILTER_BAL", 5 }, { 24, "FILTER_PANL", 9 },
            { 24, "FILTER_PANR", 10 }, { 17, "FLANGER_PAN", 13 }, { 21, "FORMANT_PAN", 7 }, { 25, "FUZZ_PAN", 18 }, { 35, "GATE_PAN", 10 },
            { 8, "GEQ_PAN", 12 }, { 55, "IRPLAYER_PAN", 8 }, { 55, "", 16 }, { 55, "", 17 }, { 50, "LOOPER_PAN", 2 }, { 28, "MIXER_PAN", 13 },
            { 33, "MEGATAP_PAN", 19 }, { 37, "MULTICOMP_PAN", 25 }, { 54, "MULTIPLEXER_PAN", 3 }, { 14, "MULTITAP_PAN", 33 },
            { 14, "MULTITAP_MSTRPAN", 43 }, { 14, "MULTITAP_PAN1", 17 }, { 14, "MULTITAP_PAN2", 18 }, { 14, "MULTITAP_PAN3", 19 },
            { 14, "MULTITAP_PAN4", 20 }, { 46, "OUTPUT_PAN", 13 }, { 47, "OUTPUT_PAN", 13 }, { 48, "OUTPUT_PAN", 13 }, { 49, "OUTPUT_PAN", 13 },
            { 9, "PEQ_PAN", 21 }, { 19, "PHASER_PAN", 13 }, { 23, "PITCH_PAN", 40 }, { 23, "PITCH_PAN1", 23 }, { 23, "PITCH_PAN2", 24 },
            { 23, "PITCH_PAN3", 25 }, { 23, "PITCH_PAN4", 26 }, { 23, "PITCH_MPAN", 61 }, { 15, "PLEX_PAN", 75 }, { 15, "PLEX_MSTRPAN", 53 },
            { 39, "RESONATOR_PAN", 35 }, { 39, "RESONATOR_PAN1", 29 }, { 39, "RESONATOR_PAN2", 30 }, { 39, "RESONATOR_PAN3", 31 },
            { 39, "RESONATOR_PAN4", 32 }, { 12, "REVERB_PAN", 2 }, { 12, "REVERB_PITCHBAL", 63 }, { 36, "RINGMOD_PAN", 6 },
            { 18, "ROTARY_PAN", 7 }, { 38, "TENTAP_PAN", 42 }, { 22, "TREMOLO_PAN", 8 }, { 51, "TIMBREFIT_PAN", 6 }, { 31, "SYNTH_PAN", 25 },
            { 20, "WAH_PAN", 7 }, { 32, "VOCODER_PAN", 15 }, { 40, "VOLUME_BAL", 1 }, { 40, "VOLUME_PANL", 4 }, { 40, "VOLUME_PANR", 5 } } },
        { BipolarParamTable, 54, {
            { 7, "COMP_LEVEL", 4 }, { 13, "DELAY_FEED", 14 }, { 13, "DELAY_FEEDR", 16 }, { 13, "DELAY_FEEDLR", 34 }, { 13, "DELAY_FEEDRL", 35 },
            { 13, "DELAY_GAIN1", 69 }, { 13, "DELAY_GAIN2", 70 }, { 24, "FILTER_GAIN", 3 }, { 24, "FILTER_FEEDBACK", 15 },
            { 17, "FLANGER_FEEDBACK", 4 }, { 14, "MULTITAP_COMBGAIN1", 81 }, { 14, "MULTITAP_COMBGAIN2", 82 }, { 14, "MULTITAP_COMBGAIN3", 83 },
            { 14, "MULTITAP_COMBGAIN4", 84 }, { 14, "MULTITAP_GAIN", 109 }, { 9, "PEQ_GAIN1", 10 }, { 9, "PEQ_GAIN2", 11 }, { 9, "PEQ_GAIN3", 12 },
            { 9, "PEQ_GAIN4", 13 }, { 9, "PEQ_GAIN5", 14 }, { 19, "PHASER_FEEDBACK", 6 }, { 23, "PITCH_DETUNE1", 11 }, { 23, "PITCH_DETUNE2", 12 },
            { 23, "PITCH_DETUNE3", 13 }, { 23, "PITCH_DETUNE4", 14 }, { 23, "PITCH_SHIFT1", 15 }, { 23, "PITCH_SHIFT2", 16 },
            { 23, "PITCH_SHIFT3", 17 }, { 23, "PITCH_SHIFT4", 18 }, { 23, "PITCH_CTRL", 2 }, { 23, "PITCH_HARM1", 4 }, { 23, "PITCH_HARM2", 5 },
            { 23, "PITCH_HARM3", 6 }, { 23, "PITCH_HARM4", 7 }, { 23, "PITCH_STEP1", 77 }, { 23, "PITCH_STEP2", 78 }, { 23, "PITCH_STEP3", 79 },
            { 23, "PITCH_STEP4", 80 }, { 23, "PITCH_STEP5", 81 }, { 23, "PITCH_STEP6", 82 }, { 23, "PITCH_STEP7", 83 }, { 23, "PITCH_STEP8", 84 },
            { 23, "PITCH_STEP9", 85 }, { 23, "PITCH_STEP10", 86 }, { 23, "PITCH_STEP11", 87 }, { 23, "PITCH_STEP12", 88 },
            { 23, "PITCH_STEP13", 89 }, { 23, "PITCH_STEP14", 90 }, { 23, "PITCH_STEP15", 91 }, { 23, "PITCH_STEP16", 92 },
            { 12, "REVERB_GAIN1", 34 }, { 12, "REVERB_GAIN2", 35 }, { 12, "REVERB_SHIFT1", 56 }, { 12, "REVERB_SHIFT2", 57 } } },
        { HighCutParamTable, 29, {
            { 2, "CONTROLLERS_LFO1HICUT", 121 }, { 2, "CONTROLLERS_LFO2HICUT", 122 }, { 2, "CONTROLLERS_ENVHIGHCUT", 118 }, { 7, "COMP_HIGHCUT", 20 },
            { 11, "CABINET_HICUT", 39 }, { 11, "CABINET_HICUT1", 66 }, { 11, "CABINET_HICUT2", 67 }, { 11, "CABINET_HICUT3", 68 },
            { 11, "CABINET_HICUT4", 69 }, { 12, "REVERB_PITCHLPF", 67 }, { 12, "REVERB_HICUT", 12 }, { 13, "DELAY_HICUT", 21 },
            { 10, "DISTORT_HICUT", 89 }, { 14, "MULTITAP_HIGHCUT", 62 }, { 15, "PLEX_HIGHCUT", 61 }, { 16, "CHORUS_HICUT", 5 },
            { 17, "FLANGER_LFOFILTER", 9 }, { 17, "FLANGER_LPFREQ", 19 }, { 19, "PHASER_LFOLPF", 27 }, { 19, "PHASER_LPF", 33 },
            { 23, "PITCH_LPFREQ", 57 }, { 24, "FILTER_HICUT", 13 }, { 25, "FUZZ_HICUT", 9 }, { 26, "ENHANCER_HICUT", 3 }, { 35, "GATE_HICUT", 7 },
            { 38, "TENTAP_HIGHCUT", 14 }, { 50, "LOOPER_HICUT", 6 }, { 55, "IRPLAYER_HICUT", 3 }, { 33, "MEGATAP_HICUT", 27 } } },
        { SpreadParamTable, 8, {
            { 12, "REVERB_SPREAD", 39 }, { 13, "DELAY_SPREAD", 18 }, { 15, "PLEX_SPREAD", 80 }, { 16, "CHORUS_SPREAD", 22 },
            { 17, "FLANGER_SPREAD", 22 }, { 18, "ROTARY_SPREAD", 16 }, { 33, "MEGATAP_SPREAD", 29 }, { 38, "TENTAP_SPREAD", 10 } } },
        { TempoParamTable, 45, {
            { 2, "CONTROLLERS_LFO1TEMPO", 5 }, { 2, "CONTROLLERS_LFO2TEMPO", 11 }, { 2, "CONTROLLERS_LFO1QUANTIZE", 104 },
            { 2, "CONTROLLERS_LFO2QUANTIZE", 105 }, { 2, "CONTROLLERS_SEQTEMPO", 35 }, { 13, "DELAY_TEMPO", 19 }, { 13, "DELAY_TEMPOR", 33 },
            { 13, "DELAY_LFO1TEMPO", 54 }, { 13, "DELAY_LFO2TEMPO", 55 }, { 13, "DELAY_LFO3TEMPO", 59 }, { 14, "MULTITAP_TEMPO1", 5 },
            { 14, "MULTITAP_TEMPO2", 6 }, { 14, "MULTITAP_TEMPO3", 7 }, { 14, "MULTITAP_TEMPO4", 8 }, { 14, "MULTITAP_LFOTEMPO1", 27 },
            { 14, "MULTITAP_LFOTEMPO2", 28 }, { 14, "MULTITAP_FLTTEMPO", 69 }, { 15, "PLEX_TEMPO1", 26 }, { 15, "PLEX_TEMPO2", 27 },
            { 15, "PLEX_TEMPO3", 28 }, { 15, "PLEX_TEMPO4", 29 }, { 15, "PLEX_TEMPO5", 30 }, { 15, "PLEX_TEMPO6", 31 }, { 15, "PLEX_TEMPO7", 32 },
            { 15, "PLEX_TEMPO8", 33 }, { 15, "PLEX_LFOTEMPO", 69 }, { 38, "TENTAP_QUANTIZE", 4 }, { 38, "TENTAP_RTEMPO", 9 },
            { 38, "TENTAP_REFTEMPO", 37 }, { 38, "TENTAP_TRACKTEMPO", 38 }, { 16, "CHORUS_TEMPO", 3 }, { 16, "CHORUS_TEMPO2", 27 },
            { 17, "FLANGER_TEMPO", 2 }, { 19, "PHASER_TEMPO", 4 }, { 23, "PITCH_DTEMPO1", 49 }, { 23, "PITCH_DTEMPO2", 50 },
            { 23, "PITCH_DTEMPO3", 51 }, { 23, "PITCH_DTEMPO4", 52 }, { 23, "PITCH_STEMPO1", 53 }, { 23, "PITCH_STEMPO2", 54 },
            { 23, "PITCH_LFOTEMPO", 105 }, { 18, "ROTARY_TEMPO", 4 }, { 22, "TREMOLO_TEMPO", 5 }, { 12, "REVERB_PREDLYTEMPO", 64 },
            { 24, "FILTER_TEMPO", 35 } } },
    };

    for (const auto& table : tables)
    {
        // The two counts work together with the lookups below. If the table and the typed rows
        // both have the expected length, the rows are all different and each is found, then the
        // table has no room for a pair that isn't listed. Adding a parameter to a table therefore
        // means changing both the count and the rows here.
        EXPECT_EQ (countEffectParams (table.pairs), table.count);
        EXPECT_EQ ((int) table.rows.size(), table.count);

        for (const auto& row : table.rows)
        {
            // Type and id are looked up together because an id alone is not unique: 12 belongs to
            // the pan of type 16, of type 34 and of type 8.
            EXPECT_TRUE (containsEffectParam (table.pairs, row.type, row.id)) << row.type << " " << row.name;

            // The names confirm the ids where the type has a name table of its own.
            const auto answer = OstraEffectTables::findParamId (row.type, row.name);

            // Two kinds of row skip the name check: those with an empty name, such as ids 16 and
            // 17 of type 55, and those whose type has no name table. For the rest, any answer
            // other than the row's id is a failure, including the answer for a name that the
            // type's table does not know.
            if (*row.name != 0 && answer != OstraEffectTables::paramIdNoTable)
            {
                EXPECT_EQ (answer, (uint32_t) row.id) << row.type << " " << row.name;
            }
        }
    }
}
