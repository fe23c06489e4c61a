/*
 * Feeds short layout XML texts to a RegisteredLayoutManager and checks the pages, items, variants
 * and assignments it builds from them. Many tests go through loadReverbPage, which wraps a
 * fragment in a single Reverb page, loads it and hands back the parsed page; the others load a
 * whole text and look the layout up by effect id. Each test makes its own manager, because loading
 * adds to what a manager already holds. The expected numbers depend on the ids that the manager
 * has registered, and the last test pins some of those down.
 */
#include <gtest/gtest.h>

#include "layout/LayoutTestSupport.h"

#include <vector>

namespace
{
    // Reverb parameter ids of the Ostra's tables.
    constexpr uint16_t reverbType = 10;
    constexpr uint16_t reverbTime = 11;
    constexpr uint16_t reverbHighCut = 12;
    constexpr uint16_t reverbDiffusion = 14;
    constexpr uint16_t reverbSize = 15;

    // Wraps the content in one page of a Reverb layout, loads it and returns the first page found
    // for that effect. Keep the manager alive while the returned reference is in use. A missing
    // page is reported with EXPECT_NE, since the fatal ASSERT macros can't be used in a function
    // that returns a value.
    const EffectPage& loadReverbPage (RegisteredLayoutManager& manager, const juce::String& pageContent,
                                      const juce::String& pageAttributes = "layout=\"LAYOUT_MIXER1\"")
    {
        loadLayoutText (manager, makeLayoutFile (makeSinglePage ("Reverb", pageAttributes, pageContent)));
        const auto* page = findFirstPage (manager, TestTypes::reverb);
        EXPECT_NE (page, nullptr);

        // Static because the function returns a reference: a plain local would be gone by the time
        // the caller reads it. After a failed lookup the test goes on with this empty page instead
        // of dereferencing null.
        static const EffectPage empty;
        return page != nullptr ? *page : empty;
    }

    // Flattens the items into plain numbers in list order, so that one comparison checks the
    // count, the order and the values, and a failure prints the whole list.
    std::vector<int32_t> columnsOf (const LayoutItemList& items)
    {
        std::vector<int32_t> columns;

        for (const auto& item : items)
            columns.push_back (item->column);

        return columns;
    }

    std::vector<int32_t> rowsOf (const LayoutItemList& items)
    {
        std::vector<int32_t> rows;

        for (const auto& item : items)
            rows.push_back (item->row);

        return rows;
    }
} // namespace

// An explicit col places its own item and leaves the running column alone.
TEST (EffectLayoutManager, explicitColumnsDoNotAdvanceTheAutomaticColumn)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Row>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_HICUT\" col=\"5\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\"/>"
                                                "</Row></Parameters>");

    // The first knob takes 0 and moves the counter to 1. The second goes to its given 5, and the
    // third still gets 1, not 6 or 2.
    EXPECT_EQ (columnsOf (page.parameterItems), (std::vector<int32_t>{ 0, 5, 1 }));
}

TEST (EffectLayoutManager, anXOffsetCarriesAlongTheRowUntilAnotherOneIsGiven)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Row>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\" offsetX=\"10\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_HICUT\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\" offsetX=\"0\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_DIFFUSION\"/>"
                                                "</Row><Row>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_PREDELAY\"/>"
                                                "</Row></Parameters>");

    // The flag is checked apart from the number because a given offset of 0 and no offset at all
    // both read as 0.
    struct Expected
    {
        bool hasXOffset;
        int32_t xOffset;
    };

    // The second knob inherits 10 from the first. The explicit 0 still counts as an offset for its
    // own item but ends the carrying, so the fourth knob has none, and the knob in the next row
    // has none either.
    const Expected expected[] = { { true, 10 }, { true, 10 }, { true, 0 }, { false, 0 }, { false, 0 } };
    // Fatal, because the loop below indexes the items by the length of the expected list.
    ASSERT_EQ (page.parameterItems.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (page.parameterItems[i]->hasXOffset, expected[i].hasXOffset) << "item " << i;
        EXPECT_EQ (page.parameterItems[i]->xOffset, expected[i].xOffset) << "item " << i;
    }
}

// An item whose parameter name doesn't resolve is left out before it can use up a column, so the
// row closes up without a gap.
TEST (EffectLayoutManager, aRejectedItemTakesNoColumn)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Row>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"NOT_A_REVERB_PARAMETER\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\"/>"
                                                "</Row></Parameters>");

    ASSERT_EQ (page.parameterItems.size(), 2u);
    EXPECT_EQ (page.parameterItems[1]->parameterId, reverbSize);
    // The rejected knob stood second in the text. Had it counted, REVERB_SIZE would be in column
    // 2.
    EXPECT_EQ (page.parameterItems[1]->column, 1);
}

// Covers how rows are counted in three places: in Parameters elements, in a mixer and directly on
// the page. Element names match whatever their case, as the lower-case parameters and upper-case
// ROW show.
TEST (EffectLayoutManager, rowsAreNumberedWithinEachParametersElementAndTheFirstMixer)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters>"
                                                "<Row><EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/></Row>"
                                                "<Row/>"
                                                "<Row><EditorControl type=\"knob\" parameterName=\"REVERB_HICUT\"/></Row>"
                                                "</Parameters>"
                                                "<parameters>"
                                                "<ROW><EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\"/></ROW>"
                                                "</parameters>"
                                                "<Mixer><Row/><Row><EditorControl type=\"slider\" parameterName=\"REVERB_DIFFUSION\"/></Row></Mixer>"
                                                "<Mixer><Row><EditorControl type=\"slider\" parameterName=\"REVERB_TYPE\"/></Row></Mixer>"
                                                "<EditorControl type=\"spacer\"/><EditorControl type=\"spacer\"/>");

    // The empty Row still uses number 1, so REVERB_HICUT lands in row 2. The second parameters
    // element starts again at 0, although its items join the same list.
    EXPECT_EQ (rowsOf (page.parameterItems), (std::vector<int32_t>{ 0, 2, 0 }));
    // Just the first Mixer supplies items: REVERB_TYPE from the second one is absent. Its empty
    // first Row again counts, which puts the slider in row 1.
    ASSERT_EQ (page.mixerItems.size(), 1u);
    EXPECT_EQ (page.mixerItems[0]->parameterId, reverbDiffusion);
    EXPECT_EQ (page.mixerItems[0]->row, 1);
    // Items placed straight on the page share row 0 and advance by column.
    EXPECT_EQ (rowsOf (page.pageItems), (std::vector<int32_t>{ 0, 0 }));
    EXPECT_EQ (columnsOf (page.pageItems), (std::vector<int32_t>{ 0, 1 }));
}

// A table turns its rows into exact positions while it is read: x is the table's x plus offsetX,
// and y is the table's y plus row times vSpacing plus offsetY.
TEST (EffectLayoutManager, aTableStacksItsItemsInOneColumnAtItsPosition)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Table position=\"100,200\" vSpacing=\"40\">"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_HICUT\" offsetY=\"5\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_SIZE\" positionExact=\"7,8\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_DIFFUSION\" offsetX=\"3\"/>"
                                                "</Table></Parameters>"
                                                "<Mixer><Table position=\"0,0\"/></Mixer>");

    // The table inside the Mixer lands in the same list as the one inside Parameters, and it is
    // kept even though it has no items.
    ASSERT_EQ (page.tables.size(), 2u);
    const auto& items = page.tables[0]->items;
    ASSERT_EQ (items.size(), 4u);

    // With origin 100,200 and spacing 40, the second item is at 200 + 40 + 5 = 245. The third
    // keeps its own 7,8. The fourth is in row 2, at 100 + 3 = 103 and 200 + 80 = 280; the earlier
    // offsetY of 5 is not carried down to it.
    const juce::Point<int> expected[] = { { 100, 200 }, { 100, 245 }, { 7, 8 }, { 103, 280 } };

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_TRUE (items[i]->hasExactPosition);
        EXPECT_EQ (items[i]->exactPosition, expected[i]) << "item " << i;
    }

    // An item with positionExact stands outside the stack: its row and column stay unset and it
    // uses up no row, so the item after it gets 2 and not 3.
    EXPECT_EQ (rowsOf (items), (std::vector<int32_t>{ 0, 1, EditorControl::unset, 2 }));
    EXPECT_EQ (columnsOf (items), (std::vector<int32_t>{ 0, 0, EditorControl::unset, 0 }));
    // Table items belong to their table alone and are not repeated among the page's parameter
    // items.
    EXPECT_TRUE (page.parameterItems.empty());
}

// Positions come from numbers in the file, and signed overflow is undefined in C++, so the sum has
// to be clamped and not left to wrap.
TEST (EffectLayoutManager, aTableFarDownTheFileSaturatesInsteadOfOverflowing)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Table position=\"0,2147483000\" vSpacing=\"2147483647\">"
                                                "<EditorControl type=\"spacer\"/><EditorControl type=\"spacer\"/>"
                                                "</Table></Parameters>");

    ASSERT_EQ (page.tables.size(), 1u);
    ASSERT_EQ (page.tables[0]->items.size(), 2u);
    // The second item would be at 2147483000 + 2147483647 = 4294966647, well past INT32_MAX, and
    // so it stops at 2147483647.
    EXPECT_EQ (page.tables[0]->items[1]->exactPosition.y, INT32_MAX);
}

// One "Input" element serves several effect types, so a lookup by any of the ids tried for that
// name must reach the same layout object.
TEST (EffectLayoutManager, findLayoutByIdFindsTheLayoutOfTypesThatShareAName)
{
    RegisteredLayoutManager manager;
    loadLayoutText (manager, makeLayoutFile (makeSinglePage ("Input", "layout=\"LAYOUT_MIXER0\"", {})));

    const auto* layout = manager.findLayoutById (43);
    ASSERT_NE (layout, nullptr);
    // The layout keeps the index 42 even when it is looked up as 43 or 45, so effectTypeIndex need
    // not equal the id that was asked for.
    EXPECT_EQ (layout->effectTypeIndex, 42);
    EXPECT_EQ (layout->name, "Input");
    EXPECT_EQ (manager.findLayoutById (45), layout);
    // 46 is the registered id of "Output", for which nothing was loaded here. A lookup without a
    // match gives null, as does 99.
    EXPECT_EQ (manager.findLayoutById (46), nullptr);
    EXPECT_EQ (manager.findLayoutById (99), nullptr);
}

// Variant names must be unique within a layout, ignoring case, and the check spans its separate
// EffectVariants elements.
TEST (EffectLayoutManager, variantsWithARepeatedOrEmptyNameAreDropped)
{
    RegisteredLayoutManager manager;
    loadLayoutText (manager, makeLayoutFile ("<EditorControls name=\"Reverb\"><EffectVariants>"
                                             "<EffectVariant name=\"Plate\" value=\"1\"/>"
                                             "<EffectVariant name=\"PLATE\" value=\"2\"/>"
                                             "<EffectVariant value=\"3\"/>"
                                             "<EffectVariant name=\"Hall\" value=\"4\"/>"
                                             "</EffectVariants><EffectVariants>"
                                             "<EffectVariant name=\"hall\" value=\"5\"/>"
                                             "<EffectVariant name=\"Room\" value=\"6\"/>"
                                             "</EffectVariants></EditorControls>"
                                             "<EditorControls name=\"Delay\"><EffectVariants>"
                                             "<EffectVariant/><EffectVariant/>"
                                             "</EffectVariants></EditorControls>"));

    const auto* reverb = manager.findLayoutById (TestTypes::reverb);
    ASSERT_NE (reverb, nullptr);
    // "PLATE" repeats "Plate", "hall" in the second element repeats "Hall", and the nameless
    // variant comes when others exist already. That leaves Plate, Hall and Room.
    ASSERT_EQ (reverb->variants.size(), 3u);
    // The first of two equal names wins: the value is 1 from "Plate", and the 2 from "PLATE" is
    // neither merged in nor put in its place.
    EXPECT_EQ (reverb->variants[0]->values, (std::vector<int32_t>{ 1 }));
    EXPECT_EQ (reverb->variants[1]->name, "Hall");
    EXPECT_EQ (reverb->variants[1]->values, (std::vector<int32_t>{ 4 }));
    EXPECT_EQ (reverb->variants[2]->name, "Room");

    // A nameless variant is taken while the layout has none.
    const auto* delay = manager.findLayoutById (TestTypes::delay);
    ASSERT_NE (delay, nullptr);
    // The second nameless variant is dropped, because by then the layout holds the first.
    EXPECT_EQ (delay->variants.size(), 1u);
}

// Variant and page values are both lists in an attribute, and the order of first appearance is
// kept.
TEST (EffectLayoutManager, valueListsDropEmptyPiecesAndDuplicates)
{
    RegisteredLayoutManager manager;
    loadLayoutText (manager, makeLayoutFile ("<EditorControls name=\"Reverb\"><EffectVariants>"
                                             "<EffectVariant name=\"A\" value=\"0,9,10, 11,,9\">"
                                             "<Page parameterName=\"REVERB_TYPE\" value=\"313,314 315  313\" layout=\"LAYOUT_MIXER1\"/>"
                                             "</EffectVariant></EffectVariants></EditorControls>"));

    const auto* layout = manager.findLayoutById (TestTypes::reverb);
    ASSERT_NE (layout, nullptr);
    ASSERT_EQ (layout->variants.size(), 1u);
    // "0,9,10, 11,,9" loses the space before 11, the empty piece between the two commas and the
    // second 9.
    EXPECT_EQ (layout->variants[0]->values, (std::vector<int32_t>{ 0, 9, 10, 11 }));

    const auto* page = findFirstPage (manager, TestTypes::reverb);
    ASSERT_NE (page, nullptr);
    // Commas and spaces both separate here. The double space makes an empty piece, which is
    // skipped; read as a number it would have shown up as a stray 0.
    EXPECT_EQ (page->values, (std::vector<int16_t>{ 313, 314, 315 }));
    EXPECT_EQ (page->controllingParameterId, reverbType);
}

// An unknown layout kind ends the reading of a page early, but the page stays in its variant,
// which is why loadReverbPage still finds it.
TEST (EffectLayoutManager, aPageWithAnUnregisteredLayoutKindKeepsOnlyWhatComesBeforeIt)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Row><EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/></Row></Parameters>"
                                                "<EditorControl type=\"spacer\"/>",
                                       "name=\"Odd\" parameterName=\"REVERB_TYPE\" value=\"1,2\" layout=\"LAYOUT_NOT_A_KIND\" "
                                       "version_gtet=\"6,0\" graphIndex=\"3\" show_block_library=\"no\"");

    EXPECT_EQ (page.name, "Odd");
    EXPECT_EQ (page.values, (std::vector<int16_t>{ 1, 2 }));
    // Kind 0 marks that no registered kind was found. From here on the members keep their initial
    // values: graphIndex is 0 in spite of the "3", and showBlockLibrary is true in spite of the
    // "no".
    EXPECT_EQ (page.layoutKind, 0);
    EXPECT_TRUE (page.parameterItems.empty());
    EXPECT_TRUE (page.pageItems.empty());
    EXPECT_EQ (page.boundFlags, 0);
    EXPECT_EQ (page.graphIndex, 0);
    EXPECT_TRUE (page.showBlockLibrary);
}

// The counterpart of the test above: with a registered kind, the graph index, the version bounds
// and the library switch do take effect.
TEST (EffectLayoutManager, pageAttributesAfterTheLayoutKindAreRead)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, {},
                                       "pageNum=\"12\" typeContains=\"Hall\" layout=\"LAYOUT_MIXER2\" graphIndex=\"3\" "
                                       "version_gtet=\"6,0\" version_lt=\"9\" show_block_library=\"no\"");

    EXPECT_EQ (page.pageNumber, 12);
    EXPECT_EQ (page.typeFilterText, "Hall");
    // The kind is the registered id of the name, so LAYOUT_MIXER2 gives 3, not the 2 in its name.
    EXPECT_EQ (page.layoutKind, 3);
    EXPECT_EQ (page.graphIndex, 3);
    EXPECT_TRUE (page.hasLowerBound() && page.hasUpperBound());
    // A version may be given as a major number alone: "9" sets an upper bound as "6,0" sets a
    // lower one.
    EXPECT_EQ (page.upperMajor, 9);
    EXPECT_FALSE (page.showBlockLibrary);
}

// The default page number is the zero-based place among the pages of the variant, not a counter
// that continues from the last explicit number.
TEST (EffectLayoutManager, pagesWithoutPageNumberAreNumberedByTheirPlaceInTheVariant)
{
    RegisteredLayoutManager manager;
    loadLayoutText (manager, makeLayoutFile ("<EditorControls name=\"Reverb\"><EffectVariants><EffectVariant name=\"A\">"
                                             "<Page layout=\"LAYOUT_MIXER1\"/><Page pageNum=\"7\" layout=\"X\"/><Page layout=\"LAYOUT_MIXER1\"/>"
                                             "</EffectVariant></EffectVariants></EditorControls>"));

    const auto* layout = manager.findLayoutById (TestTypes::reverb);
    ASSERT_NE (layout, nullptr);
    const auto& pages = layout->variants[0]->pages;
    ASSERT_EQ (pages.size(), 3u);
    EXPECT_EQ (pages[0]->pageNumber, 0);
    EXPECT_EQ (pages[1]->pageNumber, 7);
    // The third page gets 2, its place, and not 8 after the explicit 7. The page before it counts
    // as a place even though its layout "X" is not a registered kind.
    EXPECT_EQ (pages[2]->pageNumber, 2);
}

// Without effectName, parameter names are looked up in the effect of the enclosing EditorControls.
// With it, the lookup moves to the named block for the items on the page.
TEST (EffectLayoutManager, aPageEffectNameResolvesTheNamesInsideThePageAgainstThatBlock)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Parameters><Row>"
                                                "<EditorControl type=\"knob\" parameterName=\"GLOBAL_REVERBMIX\"/>"
                                                "<EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/>"
                                                "</Row></Parameters>",
                                       "effectName=\"ID_GLOBAL\" layout=\"LAYOUT_MIXER1\"");

    EXPECT_EQ (page.effectId, 1);
    // REVERB_TIME is valid for the Reverb but not for the global block, so it is dropped and
    // GLOBAL_REVERBMIX is the one item left.
    ASSERT_EQ (page.parameterItems.size(), 1u);
    EXPECT_EQ (page.parameterItems[0]->parameterId, 1);
}

// The controlling values mean something only together with a parameter, so they are left unread
// when its name can't be resolved.
TEST (EffectLayoutManager, imagesAndFieldsReadTheirControllingValuesOnlyWhenTheNameResolves)
{
    RegisteredLayoutManager manager;
    const auto& page = loadReverbPage (manager, "<Image image=\"plate.png\" placement=\"1.5,2,30,40\" controllingParamName=\"REVERB_TYPE\" "
                                                "controllingParamValue=\"1, 2\" controllingParamStrValue=\"Plate, Hall\"/>"
                                                "<Image image=\"x.png\" controllingParamName=\"NOT_A_NAME\" controllingParamValue=\"4\"/>"
                                                "<Field placement=\"0,0,10,10\" strokeColor=\"#ff102030\" strokeWidth=\"1.5\" radius=\"4\"/>");

    ASSERT_EQ (page.images.size(), 2u);
    EXPECT_EQ (page.images[0]->image, "plate.png");
    EXPECT_EQ (page.images[0]->placement, juce::Rectangle<float> (1.5f, 2.0f, 30.0f, 40.0f));
    EXPECT_TRUE (page.images[0]->hasControllingParameter);
    EXPECT_EQ (page.images[0]->controllingParameterId, reverbType);
    EXPECT_EQ (page.images[0]->controllingValues, (std::vector<uint16_t>{ 1, 2 }));
    // The text values are split at the comma without trimming, so " Hall" keeps its leading space,
    // while the numbers in "1, 2" parse without trouble. Code that compares these texts has to
    // allow for the space.
    EXPECT_EQ (page.images[0]->controllingTextValues, juce::StringArray ({ "Plate", " Hall" }));
    EXPECT_FALSE (page.images[1]->hasControllingParameter);
    // The image itself is kept in spite of the unknown name; its value 4 is what gets ignored.
    EXPECT_TRUE (page.images[1]->controllingValues.empty());

    ASSERT_EQ (page.fields.size(), 1u);
    // The eight hex digits are taken in the order written, with alpha first, so #ff102030 becomes
    // 0xFF102030.
    EXPECT_EQ (page.fields[0]->strokeColour, 0xFF102030u);
    EXPECT_FLOAT_EQ (page.fields[0]->strokeWidth, 1.5f);
    EXPECT_FLOAT_EQ (page.fields[0]->cornerRadius, 4.0f);
}

// Names that can't be resolved are skipped one by one, without discarding the valid ones around
// them.
TEST (EffectLayoutManager, watchedParametersAndModifierAssignmentsAreResolvedAndFiltered)
{
    RegisteredLayoutManager manager;
    loadLayoutText (manager, makeLayoutFile ("<EditorControls name=\"Reverb\" parameters=\"REVERB_TYPE, NOT_A_NAME;REVERB_TIME REVERB_HICUT\"/>"
                                             "<EditorControls name=\"NotAnEffect\" parameters=\"REVERB_TYPE\"/>",
                                             "<ModifierAssignment>"
                                             "<EffectParameter id=\"Reverb\" name=\"REVERB_TIME\"/>"
                                             "<EffectParameter id=\"Reverb\" name=\"REVERB_TIME\"/>"
                                             "<EffectParameter id=\"Reverb\" name=\"NOT_A_NAME\"/>"
                                             "<EffectParameter id=\"NotAnEffect\" name=\"REVERB_TIME\"/>"
                                             "<EffectParameter id=\"Delay\" name=\"DELAY_TIME\"/>"
                                             "</ModifierAssignment>"
                                             "<ModifierAssignment><EffectParameter id=\"Reverb\" name=\"REVERB_SIZE\"/></ModifierAssignment>"));

    // The element for "NotAnEffect" makes no layout. The Reverb one does, although it has no
    // variants or pages.
    ASSERT_EQ (manager.getEffectLayouts().size(), 1u);
    // Comma, semicolon and space all separate names in this list, and the order of the text is
    // kept.
    EXPECT_EQ (manager.getEffectLayouts()[0]->parameters, (std::vector<uint16_t>{ reverbType, reverbTime, reverbHighCut }));

    const auto& assignments = manager.getModifierAssignments();
    // Of the five entries in the first ModifierAssignment, the repeated one, the unknown parameter
    // and the unknown effect are dropped. The second ModifierAssignment adds nothing, so
    // REVERB_SIZE is missing from the result.
    ASSERT_EQ (assignments.size(), 2u);
    EXPECT_EQ (assignments[0].effectTypeIndex, TestTypes::reverb);
    EXPECT_EQ (assignments[0].parameterId, reverbTime);
    // The XML says nothing about enabling, so 1 is the value an assignment starts with.
    EXPECT_EQ (assignments[0].enabled, 1);
    EXPECT_EQ (assignments[1].effectTypeIndex, TestTypes::delay);
    EXPECT_EQ (assignments[1].parameterId, 12);
}

// Loading is additive: a later file extends the layout of the same effect and neither replaces it
// nor makes a second one.
TEST (EffectLayoutManager, aSecondFileAddsVariantsAndParametersToTheSameLayout)
{
    RegisteredLayoutManager manager;
    const auto file = [] (const char* variantName)
    {
        // The text has to begin as a juce::String, because C++ can't join a string literal and a
        // char pointer with +.
        return makeLayoutFile (juce::String ("<EditorControls name=\"Reverb\" parameters=\"REVERB_TYPE\"><EffectVariants>") + "<EffectVariant name=\"" + variantName + "\"/></EffectVariants></EditorControls>");
    };

    loadLayoutText (manager, file ("First"));
    loadLayoutText (manager, file ("Second"));

    ASSERT_EQ (manager.getEffectLayouts().size(), 1u);
    const auto& layout = *manager.getEffectLayouts()[0];
    ASSERT_EQ (layout.variants.size(), 2u);
    EXPECT_EQ (layout.variants[1]->name, "Second");
    // Parameters are appended without a check for duplicates, so REVERB_TYPE is there twice, once
    // from each load. Code that walks this list must cope with repeats.
    EXPECT_EQ (layout.parameters, (std::vector<uint16_t>{ reverbType, reverbType }));
}

// There is one page layout per kind, and registering a kind again has no effect on the one already
// held.
TEST (EffectLayoutManager, addPageLayoutKeepsTheFirstOfEachKind)
{
    RegisteredLayoutManager manager;

    auto first = std::make_unique<MoxPageLayout>();
    first->layoutKind = 2;
    first->parametersOrigin = { 1, 1 };
    // The address is taken before the move, since ownership then passes to the manager. It is
    // needed later to tell the first object from the second, which has the same kind.
    const auto* firstPointer = first.get();
    manager.addPageLayout (std::move (first));

    auto second = std::make_unique<MoxPageLayout>();
    second->layoutKind = 2;
    manager.addPageLayout (std::move (second));

    EXPECT_EQ (manager.getPageLayout (2), firstPointer);
    // A kind for which no page layout was added gives null, so callers have to check.
    EXPECT_EQ (manager.getPageLayout (3), nullptr);
}

// Layout texts refer to types, blocks and kinds by name, and these ids are what the names turn
// into. A changed count or id here means that registrations were added, removed or reordered.
TEST (EffectLayoutManager, registrationFollowsTheApplicationsOrder)
{
    RegisteredLayoutManager manager;

    EXPECT_EQ (manager.getEffectTypeRegistry().size(), 58);
    EXPECT_EQ (manager.getBlockIdRegistry().size(), 203);
    EXPECT_EQ (manager.getLayoutKindRegistry().size(), 14);
    EXPECT_EQ (EffectLayoutManager::findRegisteredId (manager.getEffectTypeRegistry(), "Output"), 46);
    EXPECT_EQ (EffectLayoutManager::findRegisteredId (manager.getEffectTypeRegistry(), "Input1/Instr"), 41);
    // Registered names are matched with their exact case, unlike the element names in a layout
    // text, and a name that isn't found gives -1.
    EXPECT_EQ (EffectLayoutManager::findRegisteredId (manager.getEffectTypeRegistry(), "reverb"), -1);
    // 1024 is far above the 203 entries, so a block id is a value of its own and must not be used
    // as an index into the registry.
    EXPECT_EQ (EffectLayoutManager::findRegisteredId (manager.getBlockIdRegistry(), "ID_SHUNT"), 1024);
    EXPECT_EQ (EffectLayoutManager::findRegisteredId (manager.getLayoutKindRegistry(), "SEQUENCER_DIALOG"), 14);
}
