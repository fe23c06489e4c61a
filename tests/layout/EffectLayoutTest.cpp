/*
 * Checks the choices that lead from an effect to what is drawn on screen. A layout first narrows
 * its variants by firmware and type value, the chosen variant then fills its tab slots with pages,
 * and a control works out its place from the page layout it is given. The order of insertion
 * matters throughout, because variants and pages are tried in the order they were added. The
 * helpers build variants and pages in memory, so no layout data is loaded.
 */
#include <gtest/gtest.h>

#include "layout/EffectLayout.h"
#include "layout/PageLayout.h"

#include <map>

namespace
{
    // Leaving out the values makes a catch-all variant. The caller owns the result until it moves
    // it into a layout.
    std::unique_ptr<EffectVariant> makeVariant (const juce::String& name, std::vector<int32_t> values = {})
    {
        auto variant = std::make_unique<EffectVariant>();
        variant->name = name;
        variant->values = std::move (values);
        return variant;
    }

    // The variant owns the page. It sits on the heap, so the returned reference stays good when
    // further pages are added.
    EffectPage& addPage (EffectVariant& variant, int32_t pageNumber, const juce::String& name = {})
    {
        auto page = std::make_unique<EffectPage>();
        page->pageNumber = pageNumber;
        page->name = name;
        variant.pages.push_back (std::move (page));
        return *variant.pages.back();
    }

    constexpr FirmwareVersion firmware6{ 6, 0 };
} // namespace

TEST (EffectLayout, theVariantIsChosenByTypeValueThenCatchAllThenFirst)
{
    EffectLayout layout (12, "Reverb");
    layout.addVariant (makeVariant ("Plate", { 0, 9 }));
    layout.addVariant (makeVariant ("Spring", { 3 }));
    layout.addVariant (makeVariant ("Any"));

    // 9 is the second value in the list of "Plate", so the whole list counts. 5 is in no list and
    // falls to "Any", which has none.
    EXPECT_EQ (layout.chooseVariant (9, firmware6)->name, "Plate");
    EXPECT_EQ (layout.chooseVariant (3, firmware6)->name, "Spring");
    EXPECT_EQ (layout.chooseVariant (5, firmware6)->name, "Any");

    EffectLayout withoutCatchAll (12, "Reverb");
    withoutCatchAll.addVariant (makeVariant ("Plate", { 0, 9 }));
    withoutCatchAll.addVariant (makeVariant ("Spring", { 3 }));
    // With no match and no catch-all, the variant added first wins.
    EXPECT_EQ (withoutCatchAll.chooseVariant (5, firmware6)->name, "Plate");
}

TEST (EffectLayout, variantsOutsideTheFirmwareAreLeftOutOfTheChoice)
{
    EffectLayout layout (10, "Amp");
    auto old = makeVariant ("Amp GTE 1.00 and LT 6.00");
    // The lower bound is inclusive and the upper one exclusive: 5.99 still gets this variant,
    // while exactly 6.0 goes to the next.
    old->setLowerBound (1, 0);
    old->setUpperBound (6, 0);
    layout.addVariant (std::move (old));
    auto current = makeVariant ("Amp GTE 6.00");
    current->setLowerBound (6, 0);
    layout.addVariant (std::move (current));

    EXPECT_EQ (layout.chooseVariant (0, { 5, 99 })->name, "Amp GTE 1.00 and LT 6.00");
    EXPECT_EQ (layout.chooseVariant (0, { 6, 0 })->name, "Amp GTE 6.00");
    EXPECT_EQ (layout.chooseVariant (0, { 0x46, 0 })->name, "Amp GTE 6.00");
    // 0.9 lies below both lower bounds. The fallback to the first variant does not reach past the
    // firmware test, so callers must expect null.
    EXPECT_EQ (layout.chooseVariant (0, { 0, 9 }), nullptr);
}

TEST (EffectLayout, findVariantByNameIgnoresCaseAndAnEmptyNameFindsTheFirst)
{
    EffectLayout layout (56, "FootController");
    EXPECT_EQ (layout.findVariantByName ({}), nullptr);

    layout.addVariant (makeVariant ("Devices"));
    layout.addVariant (makeVariant ("Config"));
    layout.addVariant (makeVariant ("LevelingPanel"));

    EXPECT_EQ (layout.findVariantByName ({})->name, "Devices");
    EXPECT_EQ (layout.findVariantByName ("levelingpanel")->name, "LevelingPanel");
    // An unknown name gives null. Only the empty name falls back to the first variant.
    EXPECT_EQ (layout.findVariantByName ("Setup"), nullptr);
}

TEST (EffectLayout, addVariantRefusesARepeatedNameOrALateNamelessVariant)
{
    EffectLayout layout (12, "Reverb");
    EXPECT_TRUE (layout.addVariant (makeVariant ({})));
    EXPECT_FALSE (layout.addVariant (makeVariant ({})));
    EXPECT_TRUE (layout.addVariant (makeVariant ("Hall")));
    EXPECT_FALSE (layout.addVariant (makeVariant ("HALL")));
    EXPECT_FALSE (layout.addVariant (nullptr));
    // Refused variants are not stored: what remains is the nameless one and "Hall".
    EXPECT_EQ (layout.variants.size(), 2u);
}

TEST (EffectVariant, eachTabSlotTakesTheFirstPageThatPassesItsTests)
{
    EffectVariant variant;

    // Must be added before "Fallback", which has no condition and would otherwise take slot 0 for
    // every value.
    auto& first = addPage (variant, 0, "Only for 1");
    first.controllingParameterId = 10;
    first.values = { 1 };
    addPage (variant, 0, "Fallback");

    auto& later = addPage (variant, 1, "Later firmware");
    later.setLowerBound (7, 0);

    auto& anyValue = addPage (variant, 2);
    anyValue.controllingParameterId = 10; // no values: applies for every value

    addPage (variant, 10, "Beyond the tabs");

    std::map<uint16_t, int32_t> values{ { 10, 1 } };
    // The map is captured by reference, so the assignments to values[10] below are seen by the
    // next call.
    const ParameterValueReader reader = [&values] (uint16_t id)
    { return values[id]; };

    auto tabs = variant.chooseTabs (firmware6, reader);
    ASSERT_EQ (tabs.size(), 2u);
    EXPECT_EQ (tabs[0].title, "Only for 1");
    EXPECT_EQ (tabs[0].slot, 0);
    EXPECT_EQ (tabs[1].slot, 2);
    EXPECT_EQ (tabs[1].title, "Page 2"); // numbered by tab, without the gap of slot 1

    values[10] = 0x10001; // compared as a 16-bit number: 1
    EXPECT_EQ (variant.chooseTabs (firmware6, reader)[0].title, "Only for 1");

    values[10] = 2;
    // 2 is not in { 1 }, so slot 0 goes to "Fallback". Firmware 7.0 meets the inclusive bound of
    // slot 1, which makes the untitled page the third tab and changes its title.
    tabs = variant.chooseTabs ({ 7, 0 }, reader);
    ASSERT_EQ (tabs.size(), 3u);
    EXPECT_EQ (tabs[0].title, "Fallback");
    EXPECT_EQ (tabs[1].title, "Later firmware");
    EXPECT_EQ (tabs[2].title, "Page 3");
}

TEST (EffectVariant, aSlotWhosePagesAllFailHasNoTab)
{
    EffectVariant variant;
    // "A" wants the value 1 but the reader gives 0, and "B" ends before firmware 5.0, so slot 0 is
    // left without a candidate.
    auto& a = addPage (variant, 0, "A");
    a.controllingParameterId = 10;
    a.values = { 1 };
    auto& b = addPage (variant, 0, "B");
    b.setUpperBound (5, 0);

    EXPECT_TRUE (variant.chooseTabs (firmware6, [] (uint16_t)
                                     { return 0; })
                     .empty());
    // Without a reader, a page that depends on a parameter is not taken either.
    EXPECT_TRUE (variant.chooseTabs (firmware6, nullptr).empty());
}

TEST (EditorControl, positionsComeFromTheSectionOriginAndSpacing)
{
    PageLayout pageLayout;
    pageLayout.parametersOrigin = { 20, 40 };
    pageLayout.parametersSpacing = { 90, 110 };
    pageLayout.mixerOrigin = { 800, 30 };
    pageLayout.mixerSpacing = { 60, 150 };

    EditorControl item;
    item.row = 1;
    item.column = 2;

    // Column scales x and row scales y, both counted from zero. The flag selects the mixer
    // section: x is 800 + 120 = 920 and y is 30 + 150 = 180.
    EXPECT_EQ (item.computePosition (&pageLayout, true), juce::Point<int> (800 + 2 * 60, 30 + 150));
    EXPECT_EQ (item.computePosition (&pageLayout, false), juce::Point<int> (20 + 2 * 90, 40 + 110));

    item.hasXOffset = true;
    item.xOffset = -5;
    item.hasYOffset = true;
    item.yOffset = 7;
    // Offsets are added to the grid position: 200 - 5 = 195 and 150 + 7 = 157.
    EXPECT_EQ (item.computePosition (&pageLayout, false), juce::Point<int> (195, 157));
    // Without a page layout, origin and spacing count as zero and just the offsets remain.
    EXPECT_EQ (item.computePosition (nullptr, false), juce::Point<int> (-5, 7));

    item.hasExactPosition = true;
    item.exactPosition = { 3, 4 };
    EXPECT_EQ (item.computePosition (&pageLayout, false), juce::Point<int> (3, 4)) << "offsets are not added to an exact position";
}

TEST (EditorControl, farAwayPositionsSaturate)
{
    PageLayout pageLayout;
    pageLayout.parametersSpacing = { INT32_MAX, INT32_MAX };

    EditorControl item;
    item.row = -3;
    item.column = INT32_MAX;

    // Column times spacing is far above the int32 range and -3 times INT32_MAX far below it. Each
    // coordinate is clamped to its nearest limit instead of wrapping round.
    EXPECT_EQ (item.computePosition (&pageLayout, false), juce::Point<int> (INT32_MAX, INT32_MIN));
}
