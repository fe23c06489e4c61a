/*
 * Checks the table of control types through its accessors: id to name, name to id, id to widget
 * kind and id to style name. The later tests turn a name into an id first and hand that id on, so
 * a broken name lookup shows up in them as well. The tests change nothing, share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "layout/ControlTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

TEST (ControlTypes, holds112TypesInIdOrderWithSliderExpertLast)
{
    std::vector<int32_t> expectedOrder;

    // Ids run upwards from 1, except that 15 is left out here and appended after the loop. Row 13
    // therefore holds id 14, row 14 holds id 16 and the last row holds id 15, so a row index
    // cannot be turned into an id by adding one.
    for (int32_t id = 1; id <= numControlTypes; ++id)
        if (id != 15)
            expectedOrder.push_back (id);

    expectedOrder.push_back (15);

    for (int row = 0; row < numControlTypes; ++row)
        EXPECT_EQ (ControlTypeTable[row].id, expectedOrder[(size_t) row]) << "row " << row;

    // One row past the counted ones ends the table, marked by id -1 and an empty name, so the
    // array must be at least one longer than numControlTypes.
    EXPECT_EQ (ControlTypeTable[numControlTypes].id, -1);
    EXPECT_STREQ (ControlTypeTable[numControlTypes].name, "");
}

TEST (ControlTypes, everyNameIsUniqueAndRoundTripsThroughItsId)
{
    std::set<std::string> names;

    for (int32_t id = 1; id <= numControlTypes; ++id)
    {
        const auto* name = getControlTypeName (id);
        // Fatal on null, because the next line builds a std::string from the pointer, which is
        // undefined for null.
        ASSERT_NE (name, nullptr) << id;
        EXPECT_TRUE (names.insert (name).second) << name;
        EXPECT_EQ (findControlTypeId (name), id) << name;
    }
}

TEST (ControlTypes, lookupsMatchExactlyAndAnswerMinusOneOrNothingOtherwise)
{
    const std::vector<std::pair<const char*, int32_t>> byName = {
        { "knob", 2 }, { "Knob", -1 }, { "sliderExpert", 15 }, { "hslider", 14 }, { "labelSliderTicks", 13 },
        { "toggle-looper-undo", 25 }, { "btnKillDry", 32 }, { "dropdown1LFO-Off", 37 },
        { "meterGainHeadroom", 69 }, { "meterRelHorzNoReadout", 68 }, { "labelSeperator", 74 },
        { "graph3", 78 }, { "graph_cabZoom_mm", 100 }, { "kineCabControl", 111 }, { "emptyControl", 112 },
        { "", -1 }, { "knob ", -1 }, { "labelPage", -1 }, { "labelSeparator", -1 },
    };

    for (const auto& [name, id] : byName)
        EXPECT_EQ (findControlTypeId (name), id) << name;

    // 0 and 113 lie just outside the two ends of the id range.
    for (const int32_t id : { 0, -1, 113, 1000 })
        EXPECT_EQ (getControlTypeName (id), nullptr) << id;
}

TEST (ControlTypes, eachTypeBuildsTheWidgetOfItsGroup)
{
    using Kind = ControlWidgetKind;

    // operator[] starts a count at zero, and a kind that no id yields gets no entry. Comparing
    // whole maps thus also catches a kind that is missing or unexpected. The expected counts add
    // up to 112, one for each id.
    std::map<Kind, int> counts;

    for (int32_t id = 1; id <= numControlTypes; ++id)
        ++counts[getControlWidgetKind (id)];

    // Group sizes as the style section lists them: 8 knobs, 29 drop-downs, 7 meters, 23 graphs ...
    const std::map<Kind, int> expected = {
        { Kind::none, 2 },          { Kind::rotaryKnob, 8 }, { Kind::slider, 4 },     { Kind::label, 7 },
        { Kind::sliderBar, 1 },     { Kind::toggle, 11 },    { Kind::paintedButton, 3 }, { Kind::modButton, 4 },
        { Kind::dropDown, 29 },     { Kind::meter, 7 },      { Kind::cabNameLabel, 1 }, { Kind::arrowLabel, 1 },
        { Kind::graph, 23 },        { Kind::readout, 6 },    { Kind::cabNumberReadout, 1 }, { Kind::valueField, 3 },
        { Kind::kinecab, 1 },
    };

    EXPECT_EQ (counts, expected);

    const std::vector<std::pair<const char*, Kind>> cases = {
        { "spacer", Kind::none }, { "labelNamLoader", Kind::none }, { "knobPerform", Kind::rotaryKnob },
        { "hslider", Kind::slider }, { "labelSliderTicks", Kind::label }, { "sliderExpert", Kind::sliderBar },
        { "togglePerform", Kind::toggle }, { "btnSquare", Kind::paintedButton }, { "btnBypass", Kind::modButton },
        { "btnSquareReverse", Kind::modButton }, { "dropdownExpertSmall", Kind::dropDown },
        { "meterRelHorzNoReadout", Kind::meter }, { "labelCabName", Kind::cabNameLabel },
        { "labelMenuArrow", Kind::arrowLabel }, { "labelExpertHeader", Kind::label }, { "emptyControl", Kind::label },
        { "graph_cab_mm", Kind::graph }, { "readoutLeftLabel", Kind::readout }, { "readoutNameShortRO", Kind::readout },
        { "readoutCabNumber", Kind::cabNumberReadout }, { "readoutMidiBlock", Kind::valueField },
        { "readoutValueInt", Kind::valueField }, { "kineCabControl", Kind::kinecab },
    };

    // An unknown name gives id -1, which counts as Kind::none, so a name dropped from the table
    // shows as a wrong kind wherever a real widget is expected.
    for (const auto& [name, kind] : cases)
        EXPECT_EQ (getControlWidgetKind (findControlTypeId (name)), kind) << name;

    for (const int32_t id : { 0, -1, 113 })
        EXPECT_EQ (getControlWidgetKind (id), Kind::none) << id;
}

TEST (ControlTypes, styleIsTheTypesOwnEntryExceptKillDryWhichBorrowsTheBypassButtons)
{
    EXPECT_STREQ (getControlStyleName (findControlTypeId ("btnKillDry")), "btnBypass");
    EXPECT_STREQ (getControlStyleName (findControlTypeId ("sliderExpert")), "sliderExpert");
    EXPECT_STREQ (getControlStyleName (findControlTypeId ("kineCabControl")), "kineCabControl");
    EXPECT_STREQ (getControlStyleName (findControlTypeId ("labelMenuArrow")), "labelMenuArrow");
    EXPECT_EQ (getControlStyleName (findControlTypeId ("spacer")), nullptr);
    EXPECT_EQ (getControlStyleName (findControlTypeId ("labelNamLoader")), nullptr);
    EXPECT_EQ (getControlStyleName (0), nullptr);

    int ownStyles = 0;

    // The null check has to come before the std::string is built. Three types fall outside the
    // count: btnKillDry has another type's style, spacer and labelNamLoader have none, which
    // leaves 109 of 112.
    for (int32_t id = 1; id <= numControlTypes; ++id)
        if (const auto* style = getControlStyleName (id); style != nullptr && std::string (style) == getControlTypeName (id))
            ++ownStyles;

    EXPECT_EQ (ownStyles, numControlTypes - 3);
}
