/*
 * Drives a grid page of 6 rows by 14 columns with simulated mouse, keys and device events.
 * Typically a grid goes into the device model, refreshTick brings it to the page, input enters
 * through the window, and results are read from tiles, cables, queued operations or recorded
 * calls. A grid entry is {position, block id, input mask}: position is column * 6 + row, so 20 is
 * row 2, column 3, and mask bit n is a cable from row n of the previous column. Some effects
 * arrive as messages, so those tests run the message queue before checking.
 */
#include "pages/GridTestSupport.h"

#include "skin/MOXBLOCK_IMAGES.h"
#include "support/MessageQueueDrain.h"
#include "widgets/readouts/GlobalBlockLabel.h"

#include <gtest/gtest.h>

namespace
{
    using Key = juce::KeyPress;

    // Counts by asking for a jack at each cell, since getJack gives null where a cell has no jack
    // of that kind.
    int countJacks (const GridUnitContent& page, bool isInput)
    {
        int count = 0;

        for (int r = 0; r < GridUnitContent::numRows; ++r)
            for (int c = 0; c < GridUnitContent::numColumns; ++c)
                if (page.getJack (r, c, isInput) != nullptr)
                    ++count;

        return count;
    }

    /** The cells whose jack of that kind offers a cable, as (row, column). */
    std::vector<std::pair<int, int>> offeredJacks (const GridUnitContent& page, bool isInput)
    {
        // Filled row by row, then by column, so expected lists compared with it must be in that
        // order too.
        std::vector<std::pair<int, int>> offered;

        for (int r = 0; r < GridUnitContent::numRows; ++r)
            for (int c = 0; c < GridUnitContent::numColumns; ++c)
                if (auto* jack = page.getJack (r, c, isInput); jack != nullptr && jack->isCableOptionShown())
                    offered.emplace_back (r, c);

        return offered;
    }

    /** A page on the editor skin over a device model holding a small grid, shown in a real window. */
    class GridPageTest : public testing::Test,
                         protected GridHarness
    {
    protected:
        void SetUp() override
        {
            // A fatal failure here makes GoogleTest skip the test body but still run TearDown,
            // which then finds no page or window made.
            ASSERT_TRUE (parts.skinLoaded);
            // Row 2: Amp 1 (58) in column 3 feeding Cab 1 (62) in column 4; Reverb 1 (66) alone at row 0, column 0.
            model.setGrid ({ { 20, 58, 0 }, { 26, 62, 1 << 2 }, { 0, 66, 0 } });
            page = parts.makePage (&model, &commands);
            // The first tick brings the model's grid to the page, so each test starts with tiles
            // and cables already built.
            page->refreshTick();
            window = std::make_unique<GridWindow> (*page);
        }

        // The page holds a pointer to model. A derived class's members are destroyed before its
        // base, so model would go before the page that the harness holds; the page therefore has
        // to be released here and not left to the destructors.
        void TearDown() override { releasePage(); }

        GridModel model;
    };
} // namespace

//==============================================================================
TEST (GridUnitConstruction, theSkinsGeometryPlacesCellsJacksLabelsAndSelectors)
{
    GridPageParts parts;
    ASSERT_TRUE (parts.skinLoaded);
    // Declared before the page so that it is destroyed after it; the page keeps the pointer it is
    // given.
    GridModel model;
    auto page = parts.makePage (&model);

    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 147, 1280, 375));
    EXPECT_EQ (page->getBlockSpacingX(), 91);
    EXPECT_EQ (page->getBlockSpacingY(), 60);
    EXPECT_EQ (page->getFieldGridShape().bounds, juce::Rectangle<float> (8, 1, 1264, 366));

    for (int r = 0; r < GridUnitContent::numRows; ++r)
        for (int c = 0; c < GridUnitContent::numColumns; ++c)
        {
            auto* cell = page->getCell (r, c);
            ASSERT_NE (cell, nullptr);
            // Cells step by the block spacing from (21, 11): row 5, column 13 gives x = 21 + 91 *
            // 13 = 1204 and y = 11 + 60 * 5 = 311, the literal values checked after the loop.
            EXPECT_EQ (cell->getBounds(), juce::Rectangle<int> (21 + 91 * c, 11 + 60 * r, 55, 41)) << r << "," << c;
            EXPECT_EQ (cell->getRadioGroupId(), 2);
            EXPECT_EQ (cell->getDragDescription(), "Grid Block");
            EXPECT_TRUE (cell->getAcceptedDragDescriptions().contains ("Quick Block"));

            if (auto* input = page->getJack (r, c, true))
            {
                // The input jack overlaps the tile's left edge by one pixel (x - 15 + 16 = x + 1).
                // The output jack does the same on the right, starting at x + 54 of a tile 55
                // wide.
                EXPECT_EQ (input->getBounds(), juce::Rectangle<int> (cell->getX() - 15, cell->getY() + 12, 16, 15));
            }

            if (auto* output = page->getJack (r, c, false))
            {
                EXPECT_EQ (output->getBounds(), juce::Rectangle<int> (cell->getX() + 54, cell->getY() + 12, 16, 15));
            }

            auto* label = cell->getGlobalBlockLabel();
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (3, 3, 49, 17));
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
            EXPECT_FALSE (label->isVisible());
        }

    EXPECT_EQ (page->getCell (5, 13)->getBounds(), juce::Rectangle<int> (1204, 311, 55, 41));
    // The last cell ends at x 1259 and y 352, inside the field's right edge of 1272 and bottom
    // edge of 367.
    EXPECT_TRUE (page->getFieldGridShape().bounds.contains (page->getCell (5, 13)->getBounds().toFloat()));

    // Column 0 has no input jack and column 13 no output jack: 156 in all.
    EXPECT_EQ (countJacks (*page, true) + countJacks (*page, false), 156);

    for (int r = 0; r < GridUnitContent::numRows; ++r)
    {
        // A cable runs from an output to an input in a later column, so the first column has
        // nothing to receive from and the last nothing to feed. That leaves 6 * 13 jacks of each
        // kind.
        EXPECT_EQ (page->getJack (r, 0, true), nullptr);
        EXPECT_EQ (page->getJack (r, 13, false), nullptr);
    }

    auto* columns = page->getColumnSelector();
    auto* rows = page->getRowSelector();
    ASSERT_NE (columns, nullptr);
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (columns->getBounds(), juce::Rectangle<int> (10, 360, 1264, 16));
    ASSERT_EQ (columns->getNumHandles(), 14);
    ASSERT_EQ (rows->getNumHandles(), 6);

    for (int c = 0; c < 14; ++c)
    {
        // Slots are relative to the selector, which starts at x 10, so slot x 11 + 91 * c is page
        // x 21 + 91 * c, the left edge of that column's cells.
        EXPECT_EQ (columns->getSlots()[c].getX(), 11 + 91 * c);
        // Handles are 16 by 16 at y 0, centred on their column's cells.
        EXPECT_EQ (columns->getHandle (c)->getBounds(), juce::Rectangle<int> (11 + 91 * c - 8 + 27, 0, 16, 16));
    }

    for (int r = 0; r < 6; ++r)
        EXPECT_EQ (rows->getSlots()[r].getY(), 10 + 60 * r);

    EXPECT_EQ (columns->getHandle (0)->getTooltip(), "Drag this handle to move entire column");
}

TEST (GridUnitConstruction, theSkinGivesStylesJacksCablesImageSetsAndCursors)
{
    GridPageParts parts;
    ASSERT_TRUE (parts.skinLoaded);
    // No device model is passed: styles, jack properties, cable settings and image sets have to
    // come from the skin alone.
    auto page = parts.makePage (nullptr);

    const auto& empty = page->getEmptyBlockStyle();
    const auto& effect = page->getEffectBlockStyle();
    EXPECT_EQ (empty.borderWidth, 1);
    EXPECT_EQ (empty.borderColour, juce::Colour (0xff262626));
    EXPECT_EQ (empty.borderColourDown, juce::Colour (0xffffbc00));
    EXPECT_FALSE (empty.hasFont);
    EXPECT_EQ (effect.borderColourOver, juce::Colours::white);
    EXPECT_TRUE (effect.hasFont);
    EXPECT_FLOAT_EQ (effect.font.getHeight(), 17.0f);
    EXPECT_FLOAT_EQ (effect.borderRadius, 3.0f);

    const auto& jack = page->getInputJackProps();
    EXPECT_EQ (jack.jackWidth, 16);
    EXPECT_EQ (jack.jackHeight, 15);
    EXPECT_EQ (jack.imageX, 5);
    EXPECT_EQ (jack.colorMake, juce::Colour (0xff34a200));
    EXPECT_NE (jack.image, nullptr);
    EXPECT_NE (jack.imageBreakCable, nullptr);
    EXPECT_EQ (page->getOutputJackProps().tooltipMakeCable, "Click to connect.");

    EXPECT_FLOAT_EQ (page->getCableThickness(), 2.0f);
    EXPECT_EQ (page->getCableColour(), juce::Colour (0xffc6c6c6));
    EXPECT_EQ (page->getCableColourSelected(), juce::Colour (0xffffbc00));
    EXPECT_EQ (page->getCableToolTip(), "Double click to disconnect.");

    // One picture set per kind of block, in the skin's order, each with its pictures.
    ASSERT_EQ (parts.depot.blockImageSets.size(), 52);

    for (auto* set : parts.depot.blockImageSets)
    {
        auto* images = dynamic_cast<MOXBLOCK_IMAGES*> (set);
        ASSERT_NE (images, nullptr);
        EXPECT_TRUE (images->bgNormal.isValid()) << set->name;
        EXPECT_TRUE (images->iconMenu.isValid()) << set->name;
        EXPECT_NE (images->svgNormal, nullptr) << set->name;
        EXPECT_NE (images->svgBypassed, nullptr) << set->name;
        // The shunt set is the one without a bypassed background; every other set must have one.
        EXPECT_EQ (images->bgBypassed.isValid(), set->name != "shunt") << set->name;
    }

    EXPECT_EQ (parts.depot.blockImageSets[0]->name, "shunt");
    // findImageSet takes a block id, not an index: 1030 and 59 both lie beyond the 52 sets, and
    // ids from 1024 up are used as shunts throughout these tests.
    EXPECT_EQ (parts.depot.findImageSet (1030)->name, "shunt");
    EXPECT_EQ (parts.depot.findImageSet (59)->name, "Amp");
    EXPECT_EQ (parts.depot.findImageSet (41)->name, "InputUSB");
    EXPECT_EQ (parts.depot.findImageSet (59)->bgNormal.getWidth(), 55);

    for (auto* cursor : { parts.depot.moveCursor.get(), parts.depot.swapCursor.get(),
                          parts.depot.copyCursor.get(), parts.depot.notAllowedCursor.get() })
        EXPECT_NE (cursor, nullptr);
}

TEST (GridUnitConstruction, withoutASkinTheCellsStackEmptyAndNothingElseIsMade)
{
    // The depot and window are locals declared before the page, so they outlive it.
    OstraImageDepot depot;
    RecordingMainWindow window;
    GridUnitContent::Services services;
    services.imageDepot = &depot;
    GridUnitContent page (&window, services);

    // The cell object still exists without a skin and can be asked for its bounds; it just has no
    // size. The selectors are not created at all, so code using them must accept null.
    EXPECT_EQ (page.getCell (3, 7)->getBounds(), juce::Rectangle<int>());
    EXPECT_EQ (page.getColumnSelector(), nullptr);
    EXPECT_EQ (page.getRowSelector(), nullptr);
    EXPECT_TRUE (depot.blockImageSets.isEmpty());
}

//==============================================================================
TEST_F (GridPageTest, cablesAreBuiltFromTheInputMasksWithTheSkinsGeometry)
{
    // The grid has three blocks but one nonzero mask, and so one cable: bit 2 of the mask at (2,
    // 4) names row 2 of column 3.
    ASSERT_EQ (page->getCables().size(), 1);
    auto* cable = page->getCables()[0];
    EXPECT_EQ (cable->fromCell.row, 2);
    EXPECT_EQ (cable->fromCell.column, 3);
    EXPECT_EQ (cable->toCell.column, 4);
    // From the right edge of (2, 3) to the left edge of (2, 4): a straight line.
    EXPECT_EQ (cable->startPoint, juce::Point<int> (21 + 91 * 3 + 55, 11 + 120 + 20));
    // Both ends sit at half the tile height, 41 / 2 = 20, giving (349, 151) and (385, 151).
    EXPECT_EQ (cable->endPoint, juce::Point<int> (21 + 91 * 4, 11 + 120 + 20));
    // The box covers the 36 pixels between the ends and extends 2 pixels to either side of the
    // line at y 151, which leaves a horizontal cable some height to be clicked on.
    EXPECT_EQ (cable->getBounds(), juce::Rectangle<int> (349, 149, 36, 4));
    EXPECT_EQ (cable->endRadius, 8);
    EXPECT_EQ (cable->getTooltip(), "Double click to disconnect.");

    // A point on the line but within 8 pixels of an end belongs to the jack below.
    EXPECT_TRUE (cable->hitTest (18, 2));
    // Both x 6 and x 30 are 6 pixels from an end of the 36 pixel line, within endRadius of 8,
    // while x 18 above is its middle.
    EXPECT_FALSE (cable->hitTest (6, 2));
    EXPECT_FALSE (cable->hitTest (30, 2));
}

TEST_F (GridPageTest, aJackLyingUnderACableTakesTheClick)
{
    // Column 3's top block feeds column 4's bottom block: the cable crosses the gap past the jacks
    // of the rows between.
    model.setGrid ({ { 18, 37, 0 }, { 29, 38, 1 << 0 } });
    // Position 18 is row 0, column 3 and 29 is row 5, column 4, fed from row 0, so the cable
    // slants across the whole height of the gap.
    page->refreshTick();
    ASSERT_EQ (page->getCables().size(), 1);
    const auto* cable = page->getCables()[0];

    JackComponent* covered = nullptr;
    juce::Point<int> where;

    // Looks at the rows strictly between the cable's ends, taking the outputs of column 3 and the
    // inputs of column 4, the jacks that border this gap. The search stops at the first shared
    // pixel.
    for (int r = 1; r < GridUnitContent::numRows - 1 && covered == nullptr; ++r)
        for (const bool isInput : { false, true })
        {
            auto* jack = page->getJack (r, isInput ? 4 : 3, isInput);

            for (int y = 0; jack != nullptr && covered == nullptr && y < jack->getHeight(); ++y)
                for (int x = 0; covered == nullptr && x < jack->getWidth(); ++x)
                {
                    // hitTest takes coordinates local to its component, so the jack's pixel is
                    // moved to page coordinates and from there to the cable's.
                    const auto onPage = jack->getPosition() + juce::Point<int> (x, y);
                    const auto inCable = onPage - cable->getPosition();

                    // The bounds of a slanted cable cover much more than its line, so overlapping
                    // rectangles prove nothing. The pixel counts if both the cable and the jack
                    // would accept a click there.
                    if (cable->getLocalBounds().contains (inCable) && const_cast<CableComponent*> (cable)->hitTest (inCable.x, inCable.y)
                        && jack->hitTest (x, y))
                    {
                        covered = jack;
                        where = onPage;
                    }
                }
        }

    ASSERT_NE (covered, nullptr) << "the cable crosses no jack";
    // Both components accept this point, so the answer depends on which is in front: the jack has
    // to lie above the cable, or it could not be clicked here.
    EXPECT_EQ (page->getComponentAt (where), covered);

    // The click is sent to the window and not to the jack, so the normal search for the component
    // under the mouse decides who receives it.
    window->clickAt (window->getLocalPoint (&*page, where).toFloat());
    EXPECT_TRUE (covered->getToggleState());
}

TEST_F (GridPageTest, theTilesShowTheBlocksAndTheirStatesFromTheDeviceModel)
{
    EXPECT_EQ (cell (2, 3).getBlockId(), 58);
    EXPECT_EQ (cell (2, 4).getBlockId(), 62);
    EXPECT_EQ (cell (0, 0).getBlockId(), 66);
    EXPECT_TRUE (cell (0, 0).isStateValid());
    EXPECT_NE (cell (2, 3).getNormalOverlay(), nullptr);
    // Rows and columns in the title count from 0, like the indices passed to cell. The title ends
    // with the channel letter and the state.
    EXPECT_TRUE (cell (2, 3).getTitle().startsWith ("Grid row 2 column 3: "));
    EXPECT_TRUE (cell (2, 3).getTitle().endsWith ("A, Active"));
    EXPECT_EQ (cell (1, 1).getTitle(), "Grid row 1 column 1: Empty");

    // A front-panel bypass shows at the next tick; the grid itself is not rebuilt for it.
    page->getCables()[0]->setComponentID ("before");
    model.setGrid ({ { 20, 58, 0 }, { 26, 62, 1 << 2 }, { 0, 66, 0 } }, { 62 });
    page->refreshTick();
    EXPECT_FALSE (cell (2, 4).isEngaged());
    EXPECT_TRUE (cell (2, 4).getTitle().endsWith ("Bypassed"));
    EXPECT_EQ (page->getCables()[0]->getComponentID(), "before");

    // Another preset with the same grid is rebuilt all the same.
    model.setGrid ({ { 20, 58, 0 }, { 26, 62, 1 << 2 }, { 0, 66, 0 } }, { 62 }, 9);
    page->refreshTick();
    // The cells, masks and bypass list are the same as before and the last argument alone differs,
    // so comparing grid contents is not enough to decide whether to rebuild.
    EXPECT_NE (page->getCables()[0]->getComponentID(), "before");

    // While the states are not valid every tile shows an empty cell.
    model.clearPreset();
    page->refreshFromDevice();
    EXPECT_EQ (cell (2, 3).getBlockId(), 0);
    EXPECT_FALSE (cell (2, 3).isStateValid());
}

TEST_F (GridPageTest, theRefreshReadsTheDeviceModelOnlyWhenItChangedAndShowsEveryChangeOnTheNextTick)
{
    using Cells = std::vector<std::array<int, 3>>;
    const Cells start { { 20, 58, 0 }, { 26, 62, 1 << 2 }, { 0, 66, 0 } };
    window->click (cell (2, 3));
    ASSERT_EQ (page->getSelectedBlockId(), 58);

    // A rebuilt grid takes the states once more on the tick after it; from then on it is at rest.
    page->refreshTick();
    // From here reads is the baseline; a tick that touches the model raises the page's count above
    // it.
    auto reads = page->getModelReadCount();

    // At rest: ticks with nothing changed, and the same grid and states polled again, read nothing.
    for (int tick = 0; tick < 30; ++tick)
        page->refreshTick();

    // The same grid is stored again, so a refresh that reacted to each store and not to a real
    // difference would fail here.
    model.setGrid (start);
    page->refreshTick();
    EXPECT_EQ (page->getModelReadCount(), reads);

    const auto toScene = [this] (uint32_t scene)
    {
        // auto makes a copy, so changing the scene leaves the model's own list alone until the
        // copy is stored. The preset lock is taken for the store.
        auto list = model.getPresetBlockList();
        list.setScene (scene);
        const juce::ScopedLock scope (model.getPresetLock());
        model.storePolledBlockList (list);
    };

    // Holds the change and its check as functions, so that each runs when the loop reaches its row
    // and sees the state at that moment.
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };

    // The rows run in order on one model and build on each other: the scene row expects block 74
    // from the replacement before it, and the last row starts from the cleared preset. It clears
    // shownBlocks first so that an earlier 74 cannot satisfy its check.
    const Row rows[] = {
        { "a bypass from the front panel", [&] { model.setGrid (start, { 62 }); }, [this] { return ! cell (2, 4).isEngaged(); } },
        { "a block and a cable added", [this] { model.setGrid ({ { 14, 70, 0 }, { 20, 58, 1 << 2 }, { 26, 62, 1 << 2 }, { 0, 66, 0 } }, { 62 }); },
          [this] { return cell (2, 2).getBlockId() == 70 && page->getCables().size() == 2; } },
        { "the selected tile's block replaced", [this] { model.setGrid ({ { 20, 74, 0 }, { 26, 62, 1 << 2 } }); },
          [this] { return cell (2, 3).getBlockId() == 74 && parts.window.lastShownBlock() == 74 && cell (2, 2).getBlockId() == 0; } },
        { "another scene", [&] { parts.window.shownBlocks.clear(); toScene (3); }, [this] { return parts.window.lastShownBlock() == 74; } },
        { "no preset", [this] { model.clearPreset(); }, [this] { return cell (2, 3).getBlockId() == 0 && ! cell (2, 3).isStateValid(); } },
        { "a preset again", [&] { model.setGrid (start, {}, 5); },
          [this] { return cell (2, 3).getBlockId() == 58 && cell (2, 3).isStateValid() && page->getCables().size() == 1; } },
    };

    for (const auto& row : rows)
    {
        row.change();
        // A single tick must be enough to show the change, whatever kind it is.
        page->refreshTick();
        EXPECT_TRUE (row.shown()) << row.what;
        EXPECT_GT (page->getModelReadCount(), reads) << row.what;

        // This tick takes the follow-up read of the states after a rebuild. The baseline is set
        // after it, so the three ticks that follow must leave the count unchanged.
        page->refreshTick();
        reads = page->getModelReadCount();

        for (int tick = 0; tick < 3; ++tick)
            page->refreshTick();

        EXPECT_EQ (page->getModelReadCount(), reads) << row.what << ": read again with nothing changed";
    }
}

TEST_F (GridPageTest, blockInformationAndTheAltKeySwitchTheDisplayMode)
{
    page->setBlockInfoShown (true);
    EXPECT_EQ (cell (2, 3).getInfoDisplayMode(), MoxBlockComponent::displayBlockInformation);
    // In this mode the tile shows the block's name followed by its channel letter, here Amp 1 on
    // channel A.
    EXPECT_EQ (cell (2, 3).getInformationText(), "Amp 1A");
    // A refresh must keep the mode that was chosen and not put the tiles back to normal.
    page->refreshTick();
    EXPECT_EQ (cell (0, 0).getInfoDisplayMode(), MoxBlockComponent::displayBlockInformation);
    page->setBlockInfoShown (false);
    EXPECT_EQ (cell (0, 0).getInfoDisplayMode(), MoxBlockComponent::displayNormal);
}

TEST_F (GridPageTest, aGlobalBlockLinkShowsTheBadgeOnlyInTheNormalMode)
{
    // The last argument links block 58 to global block 2, the number that appears in the badge and
    // as G2 in the information text.
    model.setGrid ({ { 20, 58, 0 } }, {}, 0, { { 58, 2 } });
    page->refreshTick();
    EXPECT_TRUE (cell (2, 3).getGlobalBlockLabel()->isVisible());
    EXPECT_EQ (cell (2, 3).getGlobalBlockLabel()->getText(), "2");
    EXPECT_EQ (cell (2, 3).getTooltip(), "Linked to Global Block");
    EXPECT_TRUE (cell (2, 3).getInformationText().endsWith (" (G2)"));
    page->setBlockInfoShown (true);
    // The information text already carries the link as (G2), so the badge is hidden while that
    // text is shown.
    EXPECT_FALSE (cell (2, 3).getGlobalBlockLabel()->isVisible());
}

//==============================================================================
// Mouse

TEST_F (GridPageTest, clicksSelectCellsAndTheBackgroundClearsTheSelection)
{
    window->click (cell (2, 3));
    EXPECT_EQ (page->getSelectedBlockId(), 58);
    EXPECT_EQ (parts.window.lastShownBlock(), 58);
    // Selecting a tile keeps its own two jacks visible without hovering. The neighbour's input
    // stays hidden even though a cable joins the two tiles.
    EXPECT_TRUE (page->getJack (2, 3, true)->isShownWhenIdle());
    EXPECT_TRUE (page->getJack (2, 3, false)->isShownWhenIdle());
    EXPECT_FALSE (page->getJack (2, 4, true)->isShownWhenIdle());

    window->click (cell (0, 0));
    EXPECT_EQ (page->getSelectedBlockId(), 66);
    EXPECT_FALSE (cell (2, 3).getToggleState());

    // Outside the grid field nothing changes; inside it, the selection goes and the editor shows nothing.
    window->clickAt ({ 3.0f, 371.0f });
    EXPECT_EQ (page->getSelectedBlockId(), 66);
    // x 85 lies between the first tile, ending at 76, and the second, starting at 112. y 40 is
    // just below the jacks of row 0, which end at 38, so the click reaches the background.
    window->clickAt ({ 85.0f, 40.0f });
    EXPECT_EQ (page->getSelectedBlockId(), 0);
    EXPECT_EQ (parts.window.lastShownBlock(), 0);
}

TEST_F (GridPageTest, aDoubleClickOnACellBypassesAndOnTheBackgroundDoesNothing)
{
    window->doubleClickAt ({ 85.0f, 40.0f });
    EXPECT_TRUE (commands.performed.empty());

    window->doubleClickAt (window->centreOf (cell (2, 3)));
    // A double click also contains ordinary clicks, which select the cell; exactly one command
    // must result from the whole gesture.
    ASSERT_EQ (commands.performed.size(), 1u);
    EXPECT_EQ (commands.performed[0], GridUnitContent::bypassEngageCommand);
}

TEST_F (GridPageTest, aJackOffersTheCellsItCanBeCabledTo)
{
    // One jack to click and the cells expected to offer the opposite kind of jack, in the row by
    // row order that offeredJacks returns.
    struct Row
    {
        int row, column;
        bool isInput;
        std::vector<std::pair<int, int>> offered;
    };

    const std::vector<Row> rows = {
        // An output in column 12 offers only the inputs of column 13.
        { 2, 12, false, { { 0, 13 }, { 1, 13 }, { 2, 13 }, { 3, 13 }, { 4, 13 }, { 5, 13 } } },
        // An input in column 1 offers only the outputs of column 0.
        { 4, 1, true, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } } },
        // An output in column 10: the rest of its row, and every row of column 11.
        { 1, 10, false, { { 0, 11 }, { 1, 11 }, { 1, 12 }, { 1, 13 }, { 2, 11 }, { 3, 11 }, { 4, 11 }, { 5, 11 } } },
    };

    for (const auto& row : rows)
    {
        // Clears the jack selected by the previous row; a second jack click while one is active
        // can make a cable instead of starting anew.
        page->resetGrid();
        window->click (*page->getJack (row.row, row.column, row.isInput));
        // Jacks of the other kind are collected, because a cable joins an output to an input.
        EXPECT_EQ (offeredJacks (*page, ! row.isInput), row.offered) << row.row << "," << row.column;
        EXPECT_TRUE (page->getJack (row.row, row.column, row.isInput)->getToggleState());
        EXPECT_TRUE (cell (row.row, row.column).getToggleState());
        // These cells are empty, so selecting one through its jack must not leave a block in the
        // editor.
        EXPECT_TRUE (parts.window.shownBlocks.empty() || parts.window.lastShownBlock() == 0);
    }

    // An existing cable is offered as a break.
    page->resetGrid();
    window->click (*page->getJack (2, 3, false));
    // Cell (2, 4) is already fed by (2, 3), so clicking there would remove that cable. (2, 5) has
    // no cable from it and is not marked as a break.
    EXPECT_TRUE (page->getJack (2, 4, true)->isCableOptionBreak());
    EXPECT_FALSE (page->getJack (2, 5, true)->isCableOptionBreak());

    // Escape leaves the cable options.
    EXPECT_TRUE (window->press (Key (Key::escapeKey)));
    EXPECT_TRUE (offeredJacks (*page, true).empty());
}

TEST_F (GridPageTest, aJackPaintsItsStateAndMarksItsCellWhileHovered)
{
    auto& jack = *page->getJack (1, 1, true);
    const auto& props = jack.getProps();

    struct Row
    {
        const char* name;
        std::function<void()> set;
        bool highlighted;
        juce::Colour colour;
        const juce::Drawable* glyph;
    };

    // Returns the jack to the plain idle state. The setters change separate flags that would
    // otherwise carry over from one table row to the next.
    const auto reset = [&jack]
    {
        jack.setToggleState (false, juce::dontSendNotification);
        jack.setCableOptionShown (false);
        jack.setCableOptionIsBreak (false);
        jack.setShownWhenIdle (false);
    };

    // Reads the glyph for one state without hover or press, then resets, so the three reference
    // glyphs do not affect each other.
    const auto glyphWhen = [&] (std::function<void()> set)
    {
        set();
        const auto* shown = jack.getPaintGlyph (false, false);
        reset();
        return shown;
    };

    const auto offerMake = [&] { reset(); jack.setCableOptionShown (true); };
    // A break is an offer with one more flag, so this builds on offerMake, which does the reset.
    const auto offerBreak = [&] { offerMake(); jack.setCableOptionIsBreak (true); };
    const auto toggle = [&] { reset(); jack.setToggleState (true, juce::dontSendNotification); };
    const auto* normalGlyph = glyphWhen (toggle);
    const auto* makeGlyph = glyphWhen (offerMake);
    const auto* breakGlyph = glyphWhen (offerBreak);

    ASSERT_NE (normalGlyph, nullptr);
    ASSERT_NE (makeGlyph, nullptr);
    ASSERT_NE (breakGlyph, nullptr);
    EXPECT_NE (makeGlyph, breakGlyph);

    // Expected precedence: hovering changes the colour but not the glyph, an offer replaces the
    // normal glyph, and a hovered offer takes the same colour as a hovered toggled jack. An idle
    // jack is fully transparent and has no glyph.
    const std::vector<Row> rows = {
        { "idleDrawsNothing", reset, false, juce::Colour (0x00000000), nullptr },
        { "shownWhenIdle", [&] { reset(); jack.setShownWhenIdle (true); }, false, props.colorNormal, normalGlyph },
        { "hovered", reset, true, props.colorOver, normalGlyph },
        { "toggled", toggle, false, props.colorToggled, normalGlyph },
        { "toggledHovered", toggle, true, props.colorOverToggled, normalGlyph },
        { "offersMake", offerMake, false, props.colorMake, makeGlyph },
        { "offersBreak", offerBreak, false, props.colorBreak, breakGlyph },
        { "offerHovered", offerBreak, true, props.colorOverToggled, breakGlyph },
    };

    for (const auto& row : rows)
    {
        // Each setter starts from reset, so the rows do not depend on their order.
        row.set();
        EXPECT_EQ (jack.getPaintColour (row.highlighted, false), row.colour) << row.name;
        EXPECT_EQ (jack.getPaintGlyph (row.highlighted, false), row.glyph) << row.name;
    }

    reset();

    // The mouse over a jack marks its cell; leaving clears the mark; a disabled grid marks nothing.
    window->send (window->centreOf (jack), {});
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (cell (1, 1).isHighlighted());
    // y 370 is below the field's bottom edge of 367, so the mouse is over neither a jack nor a
    // tile.
    window->send ({ 600.0f, 370.0f }, {});
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (cell (1, 1).isHighlighted());
    page->setGridEnabled (false);
    window->send (window->centreOf (jack), {});
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (cell (1, 1).isHighlighted());
}

TEST_F (GridPageTest, aCableAcrossEmptyCellsQueuesItsShuntsAndItsConnections)
{
    model.setGrid ({ { 0, 66, 0 } }); // row 2 empty
    page->refreshTick();

    // The first click chooses the output, the second the input that completes the cable.
    window->click (*page->getJack (2, 3, false));
    window->click (*page->getJack (2, 6, true));

    const auto& insert = model.getOperation (OperationId::insertBlock);
    const auto& connect = model.getOperation (OperationId::blockConnect);
    ASSERT_TRUE (insert.active);
    ASSERT_TRUE (connect.active);
    // Each entry packs the position in the low bits and the shunt id from bit 16. Both end cells
    // are empty as well, so four shunts are needed for columns 3 to 6: positions 20, 26, 32 and 38
    // with ids 1024 to 1027.
    EXPECT_EQ (insert.inserts, (juce::Array<uint32_t> { 20u | (1024u << 16), 26u | (1025u << 16), 32u | (1026u << 16), 38u | (1027u << 16) }));
    // Each entry holds the source position, the target position from bit 8 and the action from bit
    // 32, where 1 connects. Four cells in a row need three cables: 20 to 26, 26 to 32 and 32 to
    // 38.
    EXPECT_EQ (connect.blockList, (juce::Array<uint64_t> { 20u | (26u << 8) | (1ull << 32), 26u | (32u << 8) | (1ull << 32), 32u | (38u << 8) | (1ull << 32) }));
}

TEST_F (GridPageTest, shuntsAlreadyInUseAreSkippedAndTooFewShuntsQueueNothing)
{
    model.setGrid ({ { 0, 1024, 0 }, { 1, 1026, 0 } });
    page->refreshTick();
    window->click (*page->getJack (2, 3, false));
    window->click (*page->getJack (2, 6, true));
    // Ids 1024 and 1026 are on the grid, so the free ones are taken in ascending order around
    // them: 1025, 1027, 1028, 1029.
    EXPECT_EQ (model.getOperation (OperationId::insertBlock).inserts,
               (juce::Array<uint32_t> { 20u | (1025u << 16), 26u | (1027u << 16), 32u | (1028u << 16), 38u | (1029u << 16) }));

    // While "Block Connect" is busy no shunt is inserted either: the two go together or not at all.
    auto& insert = model.getOperation (OperationId::insertBlock);
    // Ends and removes the insert alone. The connect operation from the first cable is still
    // active, which is the busy state the next cable runs into.
    insert.setStatus (KelStateMachine::done);
    ASSERT_TRUE (model.removeEndedOperation (&insert));
    page->resetGrid();
    window->click (*page->getJack (3, 3, false));
    window->click (*page->getJack (3, 6, true));
    EXPECT_FALSE (model.getOperation (OperationId::insertBlock).active);

    // 63 shunts in use: a cable needing two shows the warning and queues nothing.
    GridModel full;
    std::vector<std::array<int, 3>> shunts;

    for (int i = 0; i < 63; ++i)
        shunts.push_back ({ i < 18 ? i : i + 12, 1024 + i, 0 }); // leaves columns 3 and 4 (cells 18 to 29) empty

    // Position i up to 17 fills columns 0 to 2, and i + 12 continues at 30, the top of column 5. A
    // cable from (0, 2) to (0, 5) therefore starts and ends on shunts and needs new ones in
    // columns 3 and 4.
    full.setGrid (shunts);
    auto fullPage = parts.makePage (&full);
    fullPage->refreshTick();
    // The old window goes first, since it shows the fixture's page and is to be replaced by one on
    // fullPage.
    window.reset();
    window = std::make_unique<GridWindow> (*fullPage);
    window->click (*fullPage->getJack (0, 2, false));
    window->click (*fullPage->getJack (0, 5, true));

    EXPECT_FALSE (full.getOperation (OperationId::insertBlock).active);
    EXPECT_FALSE (full.getOperation (OperationId::blockConnect).active);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, GridUnitContent::shuntWarningTitle);
    // fullPage and full are locals that end with this function, while the window belongs to the
    // fixture, so the window must be released before them.
    window.reset();
}

TEST_F (GridPageTest, makingAnExistingCableAgainOrDoubleClickingItDisconnects)
{
    window->click (*page->getJack (2, 3, false));
    window->click (*page->getJack (2, 4, true));
    auto& connect = model.getOperation (OperationId::blockConnect);
    ASSERT_TRUE (connect.active);
    // Same packing as for a new cable from 20 to 26, but with 2 from bit 32, which disconnects.
    // Both ends hold blocks, so no shunts are involved.
    EXPECT_EQ (connect.blockList, (juce::Array<uint64_t> { 20u | (26u << 8) | (2ull << 32) }));
    EXPECT_FALSE (model.getOperation (OperationId::insertBlock).active);

    // Frees the operation, so that the active flag seen after the double click can only come from
    // the double click.
    connect.setStatus (KelStateMachine::done);
    ASSERT_TRUE (model.removeEndedOperation (&connect));

    auto* cable = page->getCables()[0];
    // The middle of the cable is 18 pixels from both ends, outside the end radius of 8, so the
    // cable and not a jack gets the double click.
    window->doubleClickAt (window->centreOf (*cable));
    // The disconnect is queued later from the message loop, so the loop is run until the operation
    // becomes active or the limit passes.
    ASSERT_TRUE (runMessageLoopUntil ([&connect]
                                      { return connect.active != 0; },
                                      30000));
    EXPECT_EQ (connect.blockList, (juce::Array<uint64_t> { 20u | (26u << 8) | (2ull << 32) }));
}

//==============================================================================
// Keys

TEST_F (GridPageTest, keysMoveTheSelectionDeleteAndLeaveFocusMode)
{
    struct Row
    {
        const char* name;
        std::function<void()> before;
        Key key;
        bool used;
        int row, column; // the selection afterwards (-1: none)
    };

    // Returns a function that makes the selection when the table row runs. r and c are captured by
    // value because these parameters are gone by then.
    const auto select = [this] (int r, int c) { return [this, r, c] { page->resetGrid(); window->click (cell (r, c)); }; };
    const auto none = [this] { page->resetGrid(); };

    // The used column is the key handler's answer: false lets the key travel on to others. An
    // arrow at the edge or return outside focus mode is still used although nothing changes, while
    // shift or command with an arrow is passed on.
    const std::vector<Row> rows = {
        { "arrowWithoutSelectionPicksTheFirstCell", none, Key (Key::rightKey), true, 0, 0 },
        { "arrowMovesOneStep", select (2, 3), Key (Key::downKey), true, 3, 3 },
        { "arrowOffTheEdgeStays", select (0, 13), Key (Key::upKey), true, 0, 13 },
        { "arrowWithShiftIsNotUsed", select (2, 3), Key (Key::leftKey, juce::ModifierKeys::shiftModifier, 0), false, 2, 3 },
        { "arrowWithCommandIsNotUsed", select (2, 3), Key (Key::leftKey, juce::ModifierKeys::commandModifier, 0), false, 2, 3 },
        { "returnOutsideFocusModeChangesNothing", select (2, 3), Key (Key::returnKey), true, 2, 3 },
        { "escapeClearsTheSelection", select (2, 3), Key (Key::escapeKey), true, -1, -1 },
        { "backspaceOnAnEmptyCellIsNotUsed", select (1, 1), Key (Key::backspaceKey), false, 1, 1 },
        { "deleteWithNothingSelectedIsNotUsed", none, Key (Key::deleteKey), false, -1, -1 },
        { "anotherKeyIsNotUsed", select (2, 3), Key ('x'), false, 2, 3 },
    };

    for (const auto& row : rows)
    {
        row.before();
        EXPECT_EQ (window->press (row.key), row.used) << row.name;
        ASSERT_TRUE (drainMessageQueue()) << row.name; // the clicks the keys trigger arrive later

        // Both start at -1, the value the table uses for no selection.
        int r = -1, c = -1;
        page->getSelectedPosition (r, c);
        EXPECT_EQ (r, row.row) << row.name;
        EXPECT_EQ (c, row.column) << row.name;
    }

    // No row may have queued a deletion, including backspace on an empty cell and delete with
    // nothing selected.
    EXPECT_FALSE (model.getOperation (OperationId::deleteBlock).active);
}

TEST_F (GridPageTest, backspaceOnABlockQueuesItsDeletionAndNoKeyIsUsedUnderAPanel)
{
    window->click (cell (2, 3));
    // While the popup is visible the same backspace that works below must be passed on, or a key
    // meant for the panel would delete a block behind it.
    parts.window.popupVisible = true;
    EXPECT_FALSE (window->press (Key (Key::backspaceKey)));
    EXPECT_FALSE (window->press (Key (Key::downKey)));
    parts.window.popupVisible = false;

    EXPECT_TRUE (window->press (Key (Key::backspaceKey)));
    const auto& operation = model.getOperation (OperationId::deleteBlock);
    ASSERT_TRUE (operation.active);
    // The block is named by its grid position, column 3 * 6 + row 2 = 20, and not by its id 58.
    EXPECT_EQ (operation.positions, (juce::Array<uint32_t> { 20 }));
    EXPECT_EQ (operation.loopCount, 1u);

    // The same cell is selected again once the grid is rebuilt.
    page->resetGrid();
    // resetGrid has dropped the visible selection, so the toggle seen next must come from the
    // rebuild restoring the remembered cell.
    page->rebuildGeneratedComponents();
    EXPECT_TRUE (cell (2, 3).getToggleState());
}

TEST_F (GridPageTest, focusModeMovesWithoutTheEditorUntilReturnAndEscapeGoesBack)
{
    window->click (cell (2, 3));
    page->enterGridFocusMode();
    // Clicks made on the page's behalf arrive as messages, so the queue is run after entering the
    // mode and after each key before the state is read.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (page->isGridFocusMode());
    EXPECT_TRUE (cell (2, 3).getToggleState());
    const auto shownBefore = parts.window.shownBlocks.size();

    window->press (Key (Key::rightKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (cell (2, 4).getToggleState());
    EXPECT_EQ (parts.window.lastShownBlock(), 0); // entering focus mode deselected; arrows tell the editor nothing

    window->press (Key (Key::escapeKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (page->isGridFocusMode());
    // Escape undoes the arrow moves: the selection returns to the cell held on entry and its block
    // 58 is shown again. Return, tested below, keeps the new cell and shows its block 62.
    EXPECT_TRUE (cell (2, 3).getToggleState());
    EXPECT_EQ (parts.window.lastShownBlock(), 58);

    page->enterGridFocusMode();
    ASSERT_TRUE (drainMessageQueue());
    window->press (Key (Key::rightKey));
    ASSERT_TRUE (drainMessageQueue());
    window->press (Key (Key::returnKey));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_FALSE (page->isGridFocusMode());
    EXPECT_EQ (parts.window.lastShownBlock(), 62);
    EXPECT_GT (parts.window.shownBlocks.size(), shownBefore);
}

//==============================================================================
// Device events

TEST_F (GridPageTest, operationEventsDisableAndEnableTheGridAndRestoreTheSelection)
{
    window->click (cell (2, 3));
    // postEvent puts the event in the model; the page reacts when deliverPendingEvent hands it on,
    // so both calls are needed for each event.
    model.postEvent (73, 1, 1); // Block Connect begins
    model.deliverPendingEvent();
    EXPECT_FALSE (cell (0, 0).isEnabled());
    EXPECT_FALSE (page->getJack (1, 1, true)->isEnabled());

    model.postEvent (74, 1, 0); // and ends: the cell stays selected, the rebuilt grid may have come first
    model.deliverPendingEvent();
    EXPECT_TRUE (cell (0, 0).isEnabled());
    // Checked before and after the rebuild, because the end event and the new grid may come in
    // either order and the selection must survive both.
    EXPECT_EQ (page->getSelectedBlockId(), 58);
    page->rebuildGeneratedComponents();
    EXPECT_EQ (page->getSelectedBlockId(), 58);

    // The end of an insert re-enables the grid, then tells of a lack of CPU only when the unit said so.
    model.postEvent (59, 1, 1);
    model.deliverPendingEvent();
    EXPECT_FALSE (cell (0, 0).isEnabled());
    model.postEvent (60, 1, 0);
    model.deliverPendingEvent();
    EXPECT_TRUE (cell (0, 0).isEnabled());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (GridPageTest, losingTheUnitClearsTheGridAndDisablesIt)
{
    window->click (cell (2, 3));
    page->setBlockInfoShown (true);
    // Connects first, so that the later call with false is a change from connected to lost.
    page->setConnected (true);
    model.clearPreset();
    page->setConnected (false);

    EXPECT_TRUE (page->getCables().isEmpty());
    EXPECT_EQ (page->getSelectedBlockId(), 0);
    EXPECT_EQ (cell (2, 3).getBlockId(), 0);
    EXPECT_FALSE (page->isBlockInfoShown());
    EXPECT_FALSE (cell (0, 0).isEnabled());
    // Selectors have to be disabled along with the tiles, or rows could still be dragged with no
    // unit connected.
    EXPECT_FALSE (page->getRowSelector()->isEnabled());
}

//==============================================================================
// Dragging tiles and rows

TEST (GridUnitDrops, theDropDecisionFollowsTheDescriptionAndTheTarget)
{
    using Action = MoxBlockComponent::DropAction;

    // One drop: what is dragged, whether it came from the target tile itself, the source and
    // target cells, and the block on the target, with 0 for an empty cell.
    struct Row
    {
        const char* description;
        bool fromThisTile;
        int sourceRow, sourceColumn, targetRow, targetColumn, targetBlock;
        Action expected;
    };

    const Row rows[] = {
        { "Grid Block", false, 2, 3, 2, 7, 0, Action::move },    // an empty cell of the same row
        { "Grid Block", false, 2, 3, 5, 3, 0, Action::move },    // an empty cell of the same column
        { "Grid Block", false, 2, 3, 2, 7, 66, Action::swap },   // an occupied cell
        { "Grid Block", false, 2, 3, 4, 7, 0, Action::swap },    // an empty cell elsewhere: the unit moves it by a swap
        { "Quick Block", false, 0, 0, 2, 7, 66, Action::copy },  // a block type from the palette is inserted
        { "Grid Block", true, 2, 3, 2, 3, 58, Action::notAllowed },
        { "Something Else", false, 2, 3, 2, 7, 0, Action::notAllowed },
        { "Grid Block", false, 2, 3, 6, 3, 0, Action::notAllowed }, // outside the grid
    };

    // decideDrop is static and works from its arguments alone, so the rules are checked without a
    // page, a window or a real drag.
    for (const auto& row : rows)
        EXPECT_EQ (MoxBlockComponent::decideDrop (row.description, row.fromThisTile, row.sourceRow, row.sourceColumn,
                                                  row.targetRow, row.targetColumn, (uint16_t) row.targetBlock),
                   row.expected)
            << row.description << " " << row.targetRow << "," << row.targetColumn;
}

TEST_F (GridPageTest, draggingATileMovesItAlongItsRowOrSwapsItWithABlock)
{
    // An empty cell starts no drag.
    window->drag (window->centreOf (cell (3, 3)), window->centreOf (cell (3, 7)));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (model.getOperationQueue().isEmpty());

    window->drag (window->centreOf (cell (2, 3)), window->centreOf (cell (2, 7)));
    const auto& move = model.getOperation (OperationId::moveBlock);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return move.active != 0; },
                                      30000));
    EXPECT_EQ (move.gridPosition, 20u);
    EXPECT_EQ (move.number, 1u);
    // The move runs four steps, from column 3 to column 7, starting at position 20 with one block.
    EXPECT_EQ (move.loopCount, 4u);

    window->drag (window->centreOf (cell (2, 3)), window->centreOf (cell (0, 0)));
    const auto& swap = model.getOperation (OperationId::swapBlocks);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return swap.active != 0; },
                                      30000));
    EXPECT_EQ (swap.blockId, 58u);
    // The target (0, 0) holds block 66, so this drop is a swap. The positions are listed source
    // first: 20, then 0.
    EXPECT_EQ (swap.positions, (juce::Array<uint32_t> { 20, 0 }));
}

TEST_F (GridPageTest, draggingARowHandlePreviewsTheMoveAndPerformsIt)
{
    model.setGrid ({ { 1, 58, 0 }, { 2, 62, 0 }, { 3, 66, 0 }, { 9, 70, 1 << 3 } });
    // Column 0 holds 58, 62 and 66 in rows 1 to 3. Position 9 is row 3, column 1, fed by row 3, so
    // the row to be dragged contains the one cable.
    page->refreshTick();
    window->click (cell (3, 0));
    ASSERT_EQ (page->getCables().size(), 1);

    auto* rows = page->getRowSelector();
    auto* handle = rows->getHandle (3);
    const auto from = window->centreOf (*handle);
    const auto to = window->centreOf (*rows->getHandle (1));
    // The last argument false keeps the mouse button down, so the preview can be examined before
    // releaseAt ends the drag.
    window->drag (from, to, false);

    // Rows 1 and 2 appear one row lower, row 1 is empty and highlighted, no cable is drawn.
    EXPECT_NE (page->getDragImage(), nullptr);
    EXPECT_EQ (handle->getCurrentSlot(), 1);
    EXPECT_EQ (cell (1, 0).getBlockId(), 0);
    EXPECT_EQ (cell (2, 0).getBlockId(), 58);
    EXPECT_EQ (cell (3, 0).getBlockId(), 62);
    EXPECT_TRUE (cell (1, 5).isHighlighted());
    EXPECT_TRUE (page->getCables().isEmpty());
    EXPECT_TRUE (rows->getHandle (1)->isTargetDimmed());

    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "grid-row-drag.png");

    window->releaseAt (to);
    EXPECT_EQ (page->getDragImage(), nullptr);
    ASSERT_EQ (commands.performed.size(), 1u);
    // The command number is in the low 16 bits and the packed move above them. 0x6203 is what
    // packMove gives for moving row 3 to row 1.
    EXPECT_EQ (commands.performed[0], (0x6203 << 16) | GridUnitContent::moveCommand);
}

TEST_F (GridPageTest, aRefusedOrEmptyMoveShowsTheRealGridAgainAtOnce)
{
    struct Row
    {
        bool performResult;
        int toSlot;
    };

    // One pass has the command refuse and the other has it report success. In both, the tiles and
    // the cable must be back when the drag call returns, with no tick in between.
    for (const auto& row : { Row { false, 1 }, Row { true, 3 } })
    {
        commands.performResult = row.performResult;
        commands.performed.clear();
        auto* rows = page->getRowSelector();
        window->drag (window->centreOf (*rows->getHandle (2)), window->centreOf (*rows->getHandle (row.toSlot)));

        EXPECT_EQ (page->getDragImage(), nullptr);
        EXPECT_EQ (cell (2, 3).getBlockId(), 58);
        EXPECT_EQ (page->getCables().size(), 1);
    }

    // A command that says it did the move but queued none counts as refused.
    commands.performResult = true;
    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (2)), window->centreOf (*rows->getHandle (0)));
    EXPECT_EQ (page->getCables().size(), 1);
}

TEST_F (GridPageTest, aGridThatCameDuringARowDragShowsOnTheFirstTickAfterIt)
{
    commands.performResult = false;
    auto* rows = page->getRowSelector();
    const auto to = window->centreOf (*rows->getHandle (0));
    window->drag (window->centreOf (*rows->getHandle (2)), to, false);
    ASSERT_NE (page->getDragImage(), nullptr);
    // The row held at slot 0 is the one with block 58, so the preview shows it at (0, 3); the
    // value is kept to prove that the tick below does not replace it.
    const auto previewed = cell (0, 3).getBlockId();

    // The unit's grid changes from its own panel while the row is held: the preview stays.
    model.setGrid ({ { 20, 70, 0 }, { 0, 66, 0 } });
    page->refreshTick();
    EXPECT_EQ (cell (0, 3).getBlockId(), previewed);

    // The command is set to refuse, so no move is pending after the release and the next tick is
    // free to show the grid stored during the drag.
    window->releaseAt (to);
    page->refreshTick();
    EXPECT_EQ (cell (2, 3).getBlockId(), 70);
    EXPECT_TRUE (page->getCables().isEmpty());
}

TEST_F (GridPageTest, aMoveEndedDoneWhoseGridNeverCameGivesWayToTheModelsGridWithoutReadingIt)
{
    // Gives the command target the model to queue into, so the accepted move really becomes
    // active; without it no move is queued and the preview would end at once.
    commands.manager = &model;
    auto* rows = page->getRowSelector();
    window->drag (window->centreOf (*rows->getHandle (2)), window->centreOf (*rows->getHandle (0)));
    auto& move = model.getOperation (OperationId::moveBlock);
    ASSERT_TRUE (move.active);

    // The preview: row 2 taken out, rows 0 and 1 one row lower, row 0 empty.
    const auto previewShown = [this] { return cell (1, 0).getBlockId() == 66 && cell (2, 3).getBlockId() == 0; };
    ASSERT_TRUE (previewShown()) << "the preview shows until the unit's grid comes";

    move.setStatus (KelStateMachine::done);
    model.postEvent (70, 1, 0); // the move ends done
    model.deliverPendingEvent();
    // Two ticks after the end event the preview must still stand, because the new grid may arrive
    // later than the event and dropping the preview early would flash the old layout.
    page->refreshTick();
    page->refreshTick();
    EXPECT_TRUE (previewShown());

    // The unit's grid never changes: after a while the grid shows the model's again, which it still holds.
    const auto reads = page->getModelReadCount();
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          page->refreshTick();
                                          return cell (2, 3).getBlockId() == 58 && cell (0, 0).getBlockId() == 66 && cell (1, 0).getBlockId() == 0;
                                      },
                                      30000));
    EXPECT_EQ (page->getCables().size(), 1);
    // The page goes back to the grid it already holds; waiting for the unit must not cost reads of
    // the model.
    EXPECT_EQ (page->getModelReadCount(), reads);
}

TEST (GridUnitMoves, theMoveArgumentPacksIndexDistanceAndMode)
{
    // The low byte is the position of the line's first cell: row 3 gives 3, column 13 gives 13 * 6
    // = 0x4E. The high byte's lower digit is the distance, 3 - 1 = 2 here, and its upper digit is
    // the mode: 6 for this upward row move, 5 for a column moved right and 4 for one moved left.
    EXPECT_EQ (GridUnitContent::packMove (true, 3, 1), 0x6203);
    EXPECT_EQ (GridUnitContent::packMove (false, 0, 13), 0x5D00);
    EXPECT_EQ (GridUnitContent::packMove (false, 13, 0), 0x4D4E);
    EXPECT_EQ (GridUnitContent::packMove (false, 2, 5), 0x530C);
}

//==============================================================================
TEST (GridUnitScreenshot, aFullPresetGrid)
{
    GridPageParts parts;
    ASSERT_TRUE (parts.skinLoaded);
    GridModel model;

    // A full rig: inputs, drives, amps and cabs, modulation, delays, reverbs, utilities, shunts and outputs.
    const int ids[] = { 37, 118, 46, 58, 62, 1024, 78, 70, 66, 102, 1025, 126, 42, 0,
                        38, 150, 122, 59, 63, 82, 90, 74, 67, 103, 1026, 127, 43, 0,
                        41, 114, 50, 54, 142, 86, 106, 138, 158, 110, 130, 94, 44, 0,
                        39, 146, 154, 98, 162, 178, 166, 182, 186, 190, 191, 143, 45, 0,
                        40, 119, 47, 1027, 1028, 79, 83, 71, 139, 159, 115, 107, 123, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<std::array<int, 3>> cells;

    // The table is written row by row as it looks on screen, while grid positions run down the
    // columns, so the index is r * 14 + c when reading and c * 6 + r when storing.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 14; ++c)
            if (const int id = ids[r * 14 + c]; id != 0)
            {
                int mask = 0;

                // Each block is fed by the one to its left in the same row, if there is one;
                // column 0 has nothing to its left.
                if (c > 0 && ids[r * 14 + c - 1] != 0)
                    mask |= 1 << r;

                if (r == 1 && c == 4)
                    mask |= 1; // the second cab also takes the first amp
                cells.push_back ({ c * 6 + r, id, mask });
            }

    // After the cells come the bypassed block ids, the preset number and the global links, so one
    // picture shows normal, bypassed and linked tiles together.
    model.setGrid (cells, { 82, 67, 154, 1026 }, 0, { { 66, 1 }, { 70, 3 } });
    RecordingCommandTarget commands;
    auto page = parts.makePage (&model, &commands);
    page->refreshTick();

    GridWindow window (*page);
    window.click (*page->getCell (0, 3));
    // Sent without a mouse button, so this is a hover. Its highlight arrives by message and the
    // queue must be run before the snapshot.
    window.send (window.centreOf (*page->getCell (1, 8)), {}); // hover
    ASSERT_TRUE (drainMessageQueue());

    const auto normal = window.createComponentSnapshot (window.getLocalBounds());
    page->setBlockInfoShown (true);
    const auto information = window.createComponentSnapshot (window.getLocalBounds());

    // Tall enough for both snapshots one above the other with a gap of 10 pixels.
    juce::Image sheet (juce::Image::ARGB, normal.getWidth(), normal.getHeight() * 2 + 10, true);
    {
        // The enclosing block ends the Graphics object, and with it the drawing, before the sheet
        // is saved.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::darkgrey);
        g.drawImageAt (normal, 0, 0);
        g.drawImageAt (information, 0, normal.getHeight() + 10);
    }

    EXPECT_TRUE (saveScreenshot (sheet, "grid-full-preset.png").existsAsFile());
    // Five rows of 13 blocks have 12 cables each, which makes 60, and the second cab's extra input
    // from the first amp makes 61.
    EXPECT_EQ (page->getCables().size(), 61);
}
