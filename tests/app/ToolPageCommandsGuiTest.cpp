/*
 * Drives the tool commands through the whole application and watches which pages become visible,
 * which block the editor shows and which message boxes appear. The fixture starts the application
 * and lets the start-up reads finish; after that a test performs a command by number, which also
 * empties the message queue. Pages that depend on the unit's data can change later still, so those
 * checks run the message loop until a condition holds or a time limit passes.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/PreferencesDialog.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/CorvaDeviceManager.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/tools/QuickBuildPanel.h"
#include "widgets/blocks/MoxBlockComponent.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    class ToolPageCommands : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            start (shippedEditorSkin());
            // Commands sent earlier would compete with the start-up reads. A failure here is fatal
            // in SetUp, so the test body does not run.
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
        }

        void perform (int commandId)
        {
            services().getCommandTarget()->invokeCommand (commandId);
            // Work the command posted is done before the caller looks at the pages. A failed
            // ASSERT leaves only this helper, and the test goes on.
            ASSERT_TRUE (drainMessageQueue());
        }

        // A page that has not been made yet counts as not shown. isVisible reads the page's own
        // flag and does not ask about its parents.
        bool isShown (Slot slot) { return content().getPage (slot) != nullptr && content().getPage (slot)->isVisible(); }

        // Both accessors dereference the cast directly, so the page must already exist and have
        // this type.
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (Slot::blockEditor)); }
        GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (Slot::blockGrid)); }
    };
} // namespace

TEST_F (ToolPageCommands, everyToolCommandEitherActsOrSaysInOneSentenceThatItsPageIsNotInThisVersion)
{
    struct Case
    {
        int commandId;
        const char* what;
        std::function<bool()> acted; // null: the command says its page is not available
    };

    const Case cases[] = {
        { 2403, "Setup shows the Global block", [this] { return editor().getBlockId() == 1; } },
        { 2404, "Controllers shows the Controllers block", [this] { return editor().getBlockId() == 2; } },
        { 2405, "Quick Build opens", [this] { return isShown (Slot::quickBuild); } },
        { 2407, "Scene Manager opens", [this] { return isShown (Slot::sceneManager) && ! isShown (Slot::quickBuild); } },
        { 2514, "Performance Controls opens", [this] { return isShown (Slot::performControls); } },
        { 1400, "Preferences opens", [this] { return isShown (Slot::preferences); } },
        { 2406, "PX Edit opens the layout editor", [this] { return isShown (Slot::switchEditor); } },
        { 2513, "PX Per-Preset opens", [this] { return isShown (Slot::perPresetSwitchEditor); } },
        { 2547, "Sets/Songs opens, or the unit's gate answers", nullptr },
        { 1301, "the tuner opens", [this] { return isShown (Slot::tuner); } },
        { 2515, "Preset Leveling opens", [this] { return isShown (Slot::levelingWindow); } },
        // Last: the chooser reconnects the ports, which closes the lower panels.
        { 1312, "the device chooser opens", [this] { return isShown (Slot::deviceChooser); } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // Panels left by the row before are closed first, so a row cannot pass on a page that an
        // earlier command opened.
        content().hidePopups (true, true);
        content().closeDialogs (true);
        dialogs.messageBoxes.clear();
        perform (row.commandId);

        // This command has two valid outcomes, so its row has no condition: either the dialog
        // opens without a box, or exactly one info box appears, whose text need only end with a
        // full stop.
        if (row.commandId == 2547 && isShown (Slot::setlistDialog))
        {
            // The unit's firmware has setlists and its identity is known: the dialog opens silently.
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
        }
        else if (row.acted != nullptr)
        {
            // The page may appear after perform returns, so the condition is tried again for up to
            // 30 seconds.
            EXPECT_TRUE (runMessageLoopUntil (row.acted, 30000));
            EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
        }
        else
        {
            ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
            EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::InfoIcon);

            if (row.commandId == 2547)
                EXPECT_TRUE (dialogs.messageBoxes[0].text.endsWith (".")) << dialogs.messageBoxes[0].text;
            else
                EXPECT_TRUE (dialogs.messageBoxes[0].text.endsWith ("is not available in this version of Ostra-Edit.")) << dialogs.messageBoxes[0].text;
        }
    }
}

TEST_F (ToolPageCommands, theFloatingPanelsToggleAndClosingReopensTheBlockOfTheSelectedCell)
{
    // Select a cell that holds a block, then open and close Quick Build: the block comes back.
    int row = -1, column = -1;

    // The grid shows the unit's preset once the polling has brought it: wait for a block there.
    const auto findBlock = [&]
    {
        // Both loops stop once row is set, so the first hit is kept: the leftmost column with a
        // block, and its topmost cell. Ids 1 and 2 are what the Setup and Controllers commands
        // show, so only higher ids count as a block here.
        for (int c = 0; c < GridUnitContent::numColumns && row < 0; ++c)
            for (int r = 0; r < GridUnitContent::numRows && row < 0; ++r)
                if (grid().getCell (r, c)->getBlockId() > 2)
                {
                    row = r;
                    column = c;
                }

        return row >= 0;
    };

    ASSERT_TRUE (runMessageLoopUntil (findBlock, 20000));
    const auto blockId = grid().getCell (row, column)->getBlockId();
    grid().selectCellAt (row, column, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == blockId; },
                                      30000));

    perform (2405);
    ASSERT_TRUE (isShown (Slot::quickBuild));
    perform (2405);
    EXPECT_FALSE (isShown (Slot::quickBuild));
    int selectedRow = -1, selectedColumn = -1;
    ASSERT_TRUE (grid().getSelectedPosition (selectedRow, selectedColumn));
    // Point takes x before y, so the column goes first, although getSelectedPosition fills the row
    // first.
    EXPECT_EQ (juce::Point<int> (selectedColumn, selectedRow), juce::Point<int> (column, row));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == blockId; },
                                      30000))
        << editor().getBlockId();

    // Select Effect with a block id (2004 carries it in its upper bits) opens that block's cell.
    perform (2403);
    // The editor must first be on another block, or the wait after the next command would succeed
    // without any change.
    ASSERT_EQ (editor().getBlockId(), 1);
    // The block id goes above the lower 16 bits, which hold the command number. For id 37 that is
    // 37 * 65536 + 2004 = 2426836.
    perform ((int) ((uint32_t) blockId << 16) | 2004);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == blockId; },
                                      30000));

    // The foot-controller layout block is its own page: Select Effect toggles the layout editor (which
    // clears the grid's selection as it opens).
    perform ((int) (199u << 16) | 2004);
    EXPECT_TRUE (isShown (Slot::switchEditor));
    perform ((int) (199u << 16) | 2004);
    EXPECT_FALSE (isShown (Slot::switchEditor));
    // Opening the layout editor cleared the selection, so the cell is selected again to give the
    // last check a known block to compare with.
    grid().selectCellAt (row, column, false);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == blockId; },
                                      30000))
        << editor().getBlockId();

    // A block that no cell holds: nothing happens.
    dialogs.messageBoxes.clear();
    perform ((int) (205u << 16) | 2004);
    EXPECT_EQ (editor().getBlockId(), blockId);
}

TEST_F (ToolPageCommands, quickBuildListsTheOfferedBlocksInputsAndOutputsByIdFirstThenByName)
{
    perform (2405);
    auto* panel = dynamic_cast<QuickBuildPanel*> (content().getPage (Slot::quickBuild));
    ASSERT_NE (panel, nullptr);

    // The first tiles are the input and output blocks the unit offers, by id.
    uint16_t previous = 0;

    for (int column = 0; column < 5; ++column)
    {
        const auto id = panel->getTile (0, column)->getBlockId();
        // The five tiles must have ids from 37 to 45 in strictly rising order, so 37, 38, 40
        // passes and a repeated 38 fails. The first tile passes the order check because previous
        // starts at 0.
        EXPECT_GE (id, 37);
        EXPECT_LE (id, 45);
        EXPECT_GT (id, previous);
        previous = id;
    }

    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "QuickBuildFromCommand");
}

TEST_F (ToolPageCommands, tooltipStatusMakesOrDeletesTheTooltipWindowAsTheSettingSays)
{
    auto& settings = *services().getSettings();

    // The sequence covers making the window, asking again while it exists, and deleting it. The
    // setting is written before the command because the command acts on its current value.
    for (const bool shown : { false, true, true, false })
    {
        settings.showTooltips = shown;
        perform (1408);
        EXPECT_EQ (application->getTooltipWindow() != nullptr, shown);
    }
}
