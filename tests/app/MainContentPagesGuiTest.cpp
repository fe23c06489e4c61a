/*
 * Builds the main content's pages from small fixture skins, from the embedded editor skin and with
 * no skin at all, then checks their stacking order, geometry, texts and initial visibility. A
 * fixture skin is a component file assembled by componentsWith, so the expected rectangles can be
 * worked out from the numbers in its section. Most tests start the application and reach the pages
 * through content(), casting each to its concrete class; two build panels directly to control the
 * skin or do without one. Pages that are shown get time to catch up before a screenshot is taken.
 */
#include "ApplicationTestSupport.h"

#include "app/OstraMenuBarModel.h"
#include "widgets/devicechooser/CorvaDeviceEnumerator.h"
#include "librarian/VarnManageDialog.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "pages/tools/QuickBuildPanel.h"
#include "pages/performance/SceneManagerPanel.h"
#include "pages/editor/SequencerDialog.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/MoxBubbleMessage.h"

namespace
{
    /** A component file with the menu bar's place and a quick-build section made of the given widgets. */
    juce::String componentsWith (const juce::String& quickBuildSection)
    {
        // The menu bar's rectangle is checked again by the first test, so the two must change
        // together. An empty section leaves a valid file with no quick-build element, which the
        // "no section" row relies on.
        return "<SKIN name=\"Fixture\" skinEngineVersion=\"2.0\" skin=\"resources.zip\">"
               "<MenuBarSkin positionX=\"290\" positionY=\"5\" width=\"400\" height=\"25\"/>" +
               quickBuildSection + "</SKIN>";
    }

    // The numbers here are the source of the tile rectangles expected below: the first tile comes
    // from gridBlock and the steps between tiles from Grid. Both labels have a width of 0 on
    // purpose, to test the fitting to their text.
    const juce::String shippedQuickBuild (
        "<QuickBuildPanel><Grid blockSpacingX=\"70\" blockSpacingY=\"53\"/>"
        "<Widget name=\"fieldGrid\" bounds=\"8,5,1264,380\" radius=\"6\" fillColor=\"ff191919\"/>"
        "<Widget name=\"gridBlock\" bounds=\"20,70,55,41\"/>"
        "<Widget name=\"blockProperty\" borderWidth=\"1\" borderColor=\"ff686868\" borderRadius=\"3\"/>"
        "<Widget name=\"labelTitle\" bounds=\"20,20,0,30\" text=\"Quick Build\" fontSize=\"22\"/>"
        "<Widget name=\"labelDescription\" bounds=\"150,20,0,30\" text=\"Drag and drop blocks\" fontSize=\"16\"/>"
        "</QuickBuildPanel>");

    juce::MemoryBlock editorSkin()
    {
        const auto archive = EmbeddedSkins::getEditorSkinArchive();
        // The braces build a MemoryBlock, which holds its own copy of the embedded bytes.
        return { archive.data, archive.size };
    }

    /** The control bar's main menu bar, which the main content lifts above its pages. */
    juce::MenuBarComponent* findMenuBar (juce::Component* controlBar)
    {
        // A null page casts to null as well, so a missing control bar and one of another class
        // both come back as nullptr for the caller to assert on.
        auto* bar = dynamic_cast<OstraControlUnitContent*> (controlBar);
        return bar != nullptr ? bar->getMenuBar() : nullptr;
    }
} // namespace

TEST_F (ApplicationFixture, theFirstSixStepsBuildTheirPagesInOrderWithTheirGeometry)
{
    start (makeFixtureSkin ({ { "__components.xml", componentsWith (shippedQuickBuild) } }));
    auto& c = content();

    // Back to front: bubble (hidden), control bar, block editor, block grid (visible), then the two hidden panels.
    auto* bubble = dynamic_cast<MoxBubbleMessage*> (c.getBubble());
    ASSERT_NE (bubble, nullptr);
    EXPECT_FLOAT_EQ (bubble->maxTextWidth, 640.0f);
    EXPECT_EQ (bubble->fadeOutMs, 150);
    EXPECT_FALSE (bubble->isVisible());

    const MainContentComponent::PageSlot order[] = { MainContentComponent::controlBar, MainContentComponent::blockEditor,
                                                     MainContentComponent::blockGrid, MainContentComponent::quickBuild,
                                                     MainContentComponent::sceneManager };
    // Child indices run from back to front, so with the bubble at 0 the loop expects the control
    // bar at 1, the block editor at 2 and so on up to the scene manager at 5. A page that is not a
    // child has index -1 and fails.
    int previousIndex = c.getIndexOfChildComponent (bubble);
    EXPECT_EQ (previousIndex, 0);

    for (auto slot : order)
    {
        const int index = c.getIndexOfChildComponent (c.getPage (slot));
        EXPECT_EQ (index, previousIndex + 1) << slot;
        // Carrying on from the actual index keeps one misplaced page from failing the rows after
        // it as well.
        previousIndex = index;
    }

    EXPECT_NE (dynamic_cast<GridUnitContent*> (c.getPage (MainContentComponent::blockGrid)), nullptr);
    EXPECT_TRUE (c.getPage (MainContentComponent::blockGrid)->isVisible());

    struct Case
    {
        MainContentComponent::PageSlot slot;
        juce::Rectangle<int> bounds;
        bool visible;
    };

    // The block editor starts at 518 and the two hidden panels at 522, yet they share a bottom
    // edge: 518 + 414 and 522 + 410 both give 932.
    const Case cases[] = {
        { MainContentComponent::controlBar, { 0, 0, 1280, 147 }, true },
        { MainContentComponent::blockEditor, { 0, 518, 1280, 414 }, true },
        { MainContentComponent::quickBuild, { 0, 522, 1280, 410 }, false },
        { MainContentComponent::sceneManager, { 0, 522, 1280, 410 }, false },
    };

    for (const auto& row : cases)
    {
        auto* page = c.getPage (row.slot);
        EXPECT_EQ (page->getBounds(), row.bounds) << row.slot;
        // The design rectangle is checked apart from the bounds, since both must hold the same
        // numbers here.
        EXPECT_EQ (dynamic_cast<KELResizableComponent*> (page)->getDesignRectangle(), row.bounds) << row.slot;
        EXPECT_EQ (page->isVisible(), row.visible) << row.slot;
    }

    // The control bar carries the main menu bar at the skin's place.
    auto* menuBar = findMenuBar (c.getPage (MainContentComponent::controlBar));
    ASSERT_NE (menuBar, nullptr);
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (290, 5, 400, 25));
    EXPECT_TRUE (menuBar->isVisible());
    EXPECT_NE (dynamic_cast<OstraMenuBarModel*> (menuBar->getModel()), nullptr);

    // The quick-build field: 6 x 18 tiles from the first tile's rectangle and the spacing.
    auto* quickBuild = dynamic_cast<QuickBuildPanel*> (c.getPage (MainContentComponent::quickBuild));
    ASSERT_NE (quickBuild, nullptr);
    EXPECT_EQ (quickBuild->getTile (0, 0)->getBounds(), juce::Rectangle<int> (20, 70, 55, 41));
    // The first argument is the row and the second the column. Tile (5, 17) lies at x = 20 + 17 *
    // 70 = 1210 and y = 70 + 5 * 53 = 335; tile (2, 3) at x = 20 + 3 * 70 = 230 and y = 70 + 2 *
    // 53 = 176. The size stays that of gridBlock.
    EXPECT_EQ (quickBuild->getTile (5, 17)->getBounds(), juce::Rectangle<int> (1210, 335, 55, 41));
    EXPECT_EQ (quickBuild->getTile (2, 3)->getBounds(), juce::Rectangle<int> (230, 176, 55, 41));
    // Rows end at 5 and columns at 17; one past either end gives a null pointer, so callers must
    // check before using a tile.
    EXPECT_EQ (quickBuild->getTile (6, 0), nullptr);
    EXPECT_EQ (quickBuild->getTile (0, 18), nullptr);
    // The 108 tiles are 6 * 18 and the other two children are the title and description labels.
    // The field's background adds no child; it is kept as a shape.
    EXPECT_EQ (quickBuild->getNumChildComponents(), 108 + 2);
    EXPECT_EQ (quickBuild->getFieldShape().bounds, juce::Rectangle<float> (8, 5, 1264, 380));

    auto* tile = quickBuild->getTile (3, 9);
    EXPECT_EQ (tile->getDragDescription(), "Quick Block");
    // JUCE buttons that share a parent and a radio group switch one another off, so at most one
    // tile stays selected. The empty list below means a tile can be dragged from but names nothing
    // it accepts.
    EXPECT_EQ (tile->getRadioGroupId(), 2);
    EXPECT_TRUE (tile->getClickingTogglesState());
    EXPECT_TRUE (tile->getAcceptedDragDescriptions().isEmpty());

    auto* title = quickBuild->getTitleLabel();
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getText(), "Quick Build");
    EXPECT_EQ (title->getPosition(), juce::Point<int> (20, 20));
    EXPECT_GT (title->getWidth(), 0) << "a zero width is fitted to the text";
    ASSERT_NE (quickBuild->getDescriptionLabel(), nullptr);
    EXPECT_EQ (quickBuild->getDescriptionLabel()->getX(), 150);

    // Two of the overlay dialogs are their own classes already, hidden, the chooser above the name dialog.
    auto* saveDialog = dynamic_cast<BlockLibrarySaveDlg*> (c.getPage (MainContentComponent::blockLibrarySaveDialog));
    auto* chooser = dynamic_cast<CorvaDeviceEnumerator*> (c.getPage (MainContentComponent::deviceChooser));
    ASSERT_NE (saveDialog, nullptr);
    ASSERT_NE (chooser, nullptr);
    EXPECT_FALSE (saveDialog->isVisible());
    EXPECT_FALSE (chooser->isVisible());
    // A higher index is drawn in front, so the chooser covers the save dialog when both show.
    EXPECT_EQ (c.getIndexOfChildComponent (chooser), c.getIndexOfChildComponent (saveDialog) + 1);

    // A skin without the sequencer's section gives it no widgets.
    auto* sequencer = dynamic_cast<SequencerDialog*> (c.getPage (MainContentComponent::sequencer));
    ASSERT_NE (sequencer, nullptr);
    EXPECT_EQ (sequencer->getCloseButton(), nullptr);
    EXPECT_EQ (sequencer->getTitleLabel(), nullptr);
    EXPECT_LT (c.getIndexOfChildComponent (sequencer), c.getIndexOfChildComponent (saveDialog));
}

TEST_F (ApplicationFixture, theQuickBuildPanelReadsItsSectionAsTheSkinSpellsIt)
{
    // The application is constructed but not started, because the rows load their own skin and
    // build their own panel.
    construct();

    struct Case
    {
        const char* what;
        juce::String section;
        juce::Point<int> spacing;
        // The far corner, tile (5, 17), shows the first tile's place and both spacings in a single
        // rectangle.
        juce::Rectangle<int> lastTile;
        bool hasTitle;
    };

    // Expected corners follow from first tile + 17 * X spacing and + 5 * Y spacing. The second row
    // gives 1 + 170 = 171 and 2 + 25 = 27; with a spacing of 0 across, x stays at 20 while y still
    // reaches 335; the fourth gives 5 + 17 = 22 and 5 + 5 = 10. The last row shows the contrast in
    // spelling: element names are found in any of the cases tried here, whereas a widget's name
    // must match exactly.
    const Case cases[] = {
        { "no section: every tile at nothing", {}, {}, {}, false },
        { "the element spelt \"grid\" is still found",
          "<quickbuildpanel><grid blockSpacingX=\"10\" blockSpacingY=\"5\"/><Widget name=\"gridBlock\" bounds=\"1,2,3,4\"/></quickbuildpanel>",
          { 10, 5 },
          { 171, 27, 3, 4 },
          false },
        { "a spacing of 0 stacks a row's tiles",
          "<QuickBuildPanel><Grid blockSpacingX=\"0\" blockSpacingY=\"53\"/><Widget name=\"gridBlock\" bounds=\"20,70,55,41\"/></QuickBuildPanel>",
          { 0, 53 },
          { 20, 335, 55, 41 },
          false },
        { "an empty gridBlock keeps the earlier rectangle",
          "<QuickBuildPanel><Grid blockSpacingX=\"1\" blockSpacingY=\"1\"/><Widget name=\"gridBlock\" bounds=\"5,5,9,9\"/>"
          "<Widget name=\"gridBlock\" bounds=\"\"/></QuickBuildPanel>",
          { 1, 1 },
          { 22, 10, 9, 9 },
          false },
        { "a name differing in case is ignored",
          "<QuickBuildPanel><Widget name=\"GridBlock\" bounds=\"5,5,9,9\"/><Widget name=\"LabelTitle\" text=\"x\"/></QuickBuildPanel>",
          {},
          {},
          false },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto archive = makeFixtureSkin ({ { "__components.xml", componentsWith (row.section) } });
        // The order of declaration sets the lifetimes: the panel is destroyed before the skin it
        // points to, and the skin before the archive it was loaded from.
        OstraSkinManager skin;
        ASSERT_TRUE (skin.loadEditorSkin (archive.getData(), archive.getSize()).wasOk());

        QuickBuildPanel panel (nullptr, &skin, nullptr);
        EXPECT_EQ (panel.getBlockSpacing(), row.spacing);
        EXPECT_EQ (panel.getTile (5, 17)->getBounds(), row.lastTile);
        EXPECT_EQ (panel.getTitleLabel() != nullptr, row.hasTitle);
        // The panel's own rectangle does not depend on the section, so it is the same for all the
        // rows.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 522, 1280, 410));
    }
}

TEST (MainContentPages, withoutAnApplicationThePanelsAreBuiltWithoutServicesOrSkin)
{
    // The panels below must find no running application, so one left over from another test has to
    // stop this test here.
    ASSERT_EQ (OstraSingletonContainer::getRunning(), nullptr);

    QuickBuildPanel quickBuild (nullptr);
    EXPECT_EQ (quickBuild.getTile (5, 17)->getBounds(), juce::Rectangle<int>());
    // The tiles are made even without a skin, at empty rectangles; the count is 108 and not 110
    // because there are no labels.
    EXPECT_EQ (quickBuild.getNumChildComponents(), 108);

    SceneManagerPanel scenes (nullptr);
    EXPECT_EQ (scenes.getBounds(), juce::Rectangle<int> (0, 522, 1280, 410));

    MainContentComponent content (nullptr);
    auto* menuBar = findMenuBar (content.getPage (MainContentComponent::controlBar));
    ASSERT_NE (menuBar, nullptr);
    // The menu bar exists without a skin but has no place, as its rectangle comes from the skin's
    // MenuBarSkin element.
    EXPECT_TRUE (menuBar->getBounds().isEmpty());
}

TEST_F (ApplicationFixture, withTheEditorSkinTheQuickBuildPanelAndTheSequencerShowTheirParts)
{
    start (editorSkin());
    auto* window = application->getMainWindow();

    // The block editor: ten page tabs, Page 1 to Page 10, in one column, each the tab height below the one before.
    auto* editor = dynamic_cast<OstraEffectEditorContent*> (content().getPage (MainContentComponent::blockEditor));
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 518, 1280, 414));
    // The first tab is the reference for the column, so the test fixes the spacing between tabs
    // without fixing where the skin puts them.
    auto* firstTab = editor->getTabButton (0);
    ASSERT_NE (firstTab, nullptr);

    for (int i = 0; i < EffectEditorContent::numTabs; ++i)
    {
        auto* tab = editor->getTabButton (i);
        ASSERT_NE (tab, nullptr) << i;
        EXPECT_EQ (tab->getText(), "Page " + juce::String (i + 1));
        EXPECT_EQ (tab->getPosition(), firstTab->getPosition().translated (0, i * firstTab->getHeight())) << i;
        EXPECT_FALSE (tab->getWantsKeyboardFocus());
    }

    auto* quickBuild = dynamic_cast<QuickBuildPanel*> (content().getPage (MainContentComponent::quickBuild));
    ASSERT_NE (quickBuild, nullptr);
    EXPECT_EQ (quickBuild->getTile (0, 0)->getBounds(), juce::Rectangle<int> (20, 70, 55, 41));
    EXPECT_EQ (quickBuild->getTile (5, 17)->getBounds(), juce::Rectangle<int> (1210, 335, 55, 41));
    ASSERT_NE (quickBuild->getDescriptionLabel(), nullptr);
    EXPECT_EQ (quickBuild->getDescriptionLabel()->getText(), "Drag and drop blocks from below to the grid above to design presets.");
    EXPECT_EQ (quickBuild->getTileStyle().borderRadius, 3.0f);

    quickBuild->setVisible (true);
    // The pages need time to draw their new state before the picture is taken; the panel is hidden
    // again so that it stays out of the sequencer's picture.
    ASSERT_TRUE (waitForPagesToCatchUp (*window));
    keepScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "QuickBuildPanel");
    quickBuild->setVisible (false);

    auto* sequencer = dynamic_cast<SequencerDialog*> (content().getPage (MainContentComponent::sequencer));
    ASSERT_NE (sequencer, nullptr);
    EXPECT_FALSE (sequencer->isVisible());
    EXPECT_EQ (sequencer->getBounds(), juce::Rectangle<int> (0, 0, 1280, 932));
    EXPECT_EQ (sequencer->getPanelRectangle(), juce::Rectangle<int> (38, 229, 1204, 475));
    // The inner rectangle sits one pixel inside the panel at the left, right and bottom: 38 + 1 =
    // 39, 1204 - 2 = 1202, and 256 + 447 = 703 against 229 + 475 = 704. At the top it starts at
    // 256, one pixel above the end of the title, which is at 229 + 28 = 257.
    EXPECT_EQ (sequencer->getInnerRectangle(), juce::Rectangle<int> (39, 256, 1202, 447));
    EXPECT_EQ (sequencer->getShownBlockId(), 0);
    ASSERT_NE (sequencer->getCloseButton(), nullptr);
    EXPECT_EQ (sequencer->getCloseButton()->getPosition(), juce::Point<int> (1212, 235));
    // Always on top keeps the button above sibling components that are added after it.
    EXPECT_TRUE (sequencer->getCloseButton()->isAlwaysOnTop());
    ASSERT_NE (sequencer->getTitleLabel(), nullptr);
    EXPECT_EQ (sequencer->getTitleLabel()->getText(), "Sequencer");
    EXPECT_EQ (sequencer->getTitleLabel()->getBounds(), juce::Rectangle<int> (38, 229, 1204, 28));

    sequencer->setVisible (true);
    ASSERT_TRUE (waitForPagesToCatchUp (*window));
    keepScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "SequencerDialog");

    // JUCE's triggerClick posts the click as a message, so the dialog can hide only once the
    // message loop runs.
    sequencer->getCloseButton()->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([sequencer]
                                      { return ! sequencer->isVisible(); },
                                      30000));
}

TEST_F (ApplicationFixture, theManagerWindowIsBuiltHiddenWithItsBlankCabImagesAndBrowserMenu)
{
    start (editorSkin());
    application->getCommandManager().registerAllCommandsForTarget (services().getCommandTarget()); // as the main window does
    auto* manager = dynamic_cast<OstraVarnManageDialog*> (content().getPage (MainContentComponent::managerDialog));
    ASSERT_NE (manager, nullptr);

    EXPECT_FALSE (manager->isVisible());
    EXPECT_FALSE (manager->isTimerRunning());
    // The qualified call reads the name held by juce::Component, whatever getName the dialog's own
    // classes may declare.
    EXPECT_EQ (manager->juce::Component::getName(), "VarnManageDialog");
    EXPECT_EQ (manager->getBounds(), juce::Rectangle<int> (0, 0, 1280, 932));
    EXPECT_EQ (manager->getPanelRectangle(), juce::Rectangle<int> (24, 90, 1234, 808));
    EXPECT_EQ (manager->getInnerRectangle(), juce::Rectangle<int> (25, 146, 1232, 694));
    EXPECT_EQ (manager->getCurrentTab(), 0);
    // Before use, the split proportion and the drop target both hold negative values that no real
    // proportion or index can have.
    EXPECT_EQ (manager->getStoredSplitProportion(), -1.0);
    EXPECT_EQ (manager->getListState (0).dropTarget, -1);

    // The two cab lists' blank images: "<EMPTY>", blanks to byte 30, then 0xFF; the other two lists have none.
    const std::pair<int, size_t> blanks[] = { { 1, 8192 }, { 2, 262144 } };

    for (const auto& [tab, size] : blanks)
    {
        const auto& image = manager->getListState (tab).emptyImage;
        // The size has to be right before the loop below reads up to it, hence an assertion that
        // ends the test.
        ASSERT_EQ (image.getSize(), size) << tab;
        const auto* bytes = static_cast<const uint8_t*> (image.getData());
        // The limit of 31 characters stops the read at byte 30, as the image has no terminator
        // there. The text takes 7 characters and the padding 24.
        EXPECT_EQ (juce::String (juce::CharPointer_ASCII ((const char*) bytes), 31), juce::String ("<EMPTY>").paddedRight (' ', 31));

        // An assertion ends the test at the first wrong byte, where an expectation could report up
        // to 262113 of them for the larger image.
        for (size_t i = 31; i < size; ++i)
            ASSERT_EQ (bytes[i], 0xFF) << tab << " byte " << i;
    }

    EXPECT_EQ (manager->getListState (0).emptyImage.getSize(), 0u);
    EXPECT_EQ (manager->getListState (3).emptyImage.getSize(), 0u);

    // Its menu bar: one "Browser" menu, from the preset browser's table while the presets show.
    ASSERT_NE (manager->getMenuBar(), nullptr);
    EXPECT_EQ (manager->getMenuBar()->getBounds(), juce::Rectangle<int> (66, 106, 100, 25));
    EXPECT_TRUE (manager->getMenuBar()->isVisible());
    // Held by reference, so the changes to listKind below act on the dialog's own model and are
    // seen by its real menu bar.
    auto& model = manager->getMenuBarModel();
    const auto names = model.getMenuBarNames();
    ASSERT_EQ (names.size(), 1);
    EXPECT_TRUE (names[0].startsWith ("Browser "));
    EXPECT_EQ ((int) names[0].getLastCharacter(), 214);

    const auto countItems = [] (const juce::PopupMenu& menu)
    {
        int count = 0;

        // The second argument makes the iterator enter submenus. A submenu's own entry counts too,
        // so one holding three commands adds four; separators add nothing.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            count += it.getItem().isSeparator ? 0 : 1;

        return count;
    };

    const auto presetItems = countItems (model.getMenuForIndex (0, names[0]));
    // Without this, the comparison with the cab browser's menu could pass against an empty preset
    // menu.
    EXPECT_GT (presetItems, 0);
    model.listKind = 2;
    EXPECT_GT (countItems (model.getMenuForIndex (0, names[0])), presetItems) << "the cab browser's menu has the import submenus";
    // A kind the model has no table for gives an empty menu and no failure, at index 0 and at an
    // index past the only menu alike.
    model.listKind = 7;
    EXPECT_EQ (model.getMenuForIndex (0, names[0]).getNumItems(), 0);
    EXPECT_EQ (model.getMenuForIndex (1, names[0]).getNumItems(), 0);
    // Put back to the presets before the dialog is shown, so the picture is taken with the menu in
    // its initial state.
    model.listKind = 0;

    manager->setVisible (true);
    ASSERT_TRUE (waitForPagesToCatchUp (*application->getMainWindow()));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "ManagerWindow");
    manager->setVisible (false);
}
