/*
 * Runs the block editor page over the real engine and a simulated unit, and checks that the
 * controls, tabs and requests of the page agree with the layouts and with what the unit answers.
 * The fixture starts the unit first, then builds the page on its engine and puts it in a window. A
 * test shows a block by its id, switches tabs through their buttons and reads the page's state
 * directly. Where an answer from the unit is needed, the test runs the message loop and calls
 * processPending inside the wait condition. Teardown goes the other way: page, waiting
 * transactions, manager, unit.
 */
#include "pages/EffectEditorTestSupport.h"

#include "device/SimulatedJobFixture.h"
#include "device/TransactionReaper.h"
#include "layout/EffectPage.h"
#include "layout/EffectVariant.h"
#include "sim/SimulatedDefinitions.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Limit for a single wait, such as the answers of one tab, so a test with many tabs may run
    // far longer in total.
    constexpr int answerWaitMs = 20000;

    /** The block editor page in a real window over the real engine talking to the simulated unit. */
    class EditorWithSimulatedUnit : public SimulatedUnitFixture,
                                    protected EditorHarness
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A failed ASSERT in the base SetUp only leaves that function, so without this check
            // the page would be built over an engine that may not have started.
            if (HasFatalFailure())
                return;

            ASSERT_TRUE (parts.skinLoaded);
            makeModelAndPage (engine.get());
            window = std::make_unique<GridWindow> (*page);
        }

        void TearDown() override
        {
            // The page was given a bare pointer to the engine, so it has to go before the manager
            // and the unit do.
            releasePage();
            // The message loop has to keep running here for the waiting transactions to finish. As
            // an EXPECT it reports a timeout but still lets the rest of the teardown happen.
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        /** How many controls the factory makes of the page's items that pass the unit's firmware. */
        int countFactoryControls (const EffectPage& layoutPage)
        {
            // A page whose kind has no layout counts as zero controls, so the caller then expects
            // an empty page.
            const auto* pageLayout = parts.layouts.getPageLayout (layoutPage.layoutKind);

            if (pageLayout == nullptr)
                return 0;

            int count = 0;
            // The order matters: index 2 is the mixer list, and the loop passes list == 2 to the
            // factory to mark mixer items.
            const LayoutItemList* lists[] = { &layoutPage.pageItems, &layoutPage.parameterItems, &layoutPage.mixerItems };

            for (int list = 0; list < 3; ++list)
            {
                for (const auto& item : *lists[list])
                {
                    if (! page->passesFirmwareTest (*item))
                        continue;

                    // The control is made only to be counted: the unique_ptr deletes it at the end
                    // of each pass. An item for which the factory gives no component leaves the
                    // pointer null and is not counted.
                    std::unique_ptr<juce::Component> control (
                        dynamic_cast<juce::Component*> (parts.controls->createControl (page->getBlockId(), item.get(), pageLayout, list == 2, nullptr)));

                    if (control != nullptr)
                        ++count;
                }
            }

            return count;
        }

    };
} // namespace

TEST_F (EditorWithSimulatedUnit, everyEffectTypeBuildsEveryTabWithEveryControlBoundToTheUnit)
{
    const auto& layouts = parts.layouts.getEffectLayouts();
    ASSERT_GE (layouts.size(), 48u);

    std::set<int32_t> typesShown;
    const int sheetColumns = 4;
    const float sheetScale = 0.25f;
    const int tileWidth = juce::roundToInt (EffectEditorContent::designWidth * sheetScale);
    const int tileHeight = juce::roundToInt (EffectEditorContent::designHeight * sheetScale);
    // Division rounded up: 49 layouts in 4 columns give (49 + 3) / 4 = 13 rows. The sheet has room
    // for every layout, so skipped ones leave blank tiles at the end.
    const int rows = ((int) layouts.size() + sheetColumns - 1) / sheetColumns;
    juce::Image sheet (juce::Image::RGB, tileWidth * sheetColumns, tileHeight * rows, true);
    juce::Graphics sheetGraphics (sheet);
    int tile = 0;

    for (const auto& layout : layouts)
    {
        const auto blockId = firstBlockOfType (layout->effectTypeIndex);

        // The order of the two tests matters: a type without a block is never inserted, so
        // typesShown ends up holding just the types that were really shown. A second layout of the
        // same type is skipped.
        if (blockId == 0 || ! typesShown.insert (layout->effectTypeIndex).second)
            continue;

        page->showBlock (blockId, false);
        ASSERT_EQ (page->getBlockId(), blockId);
        ASSERT_NE (page->getSelectedVariant(), nullptr) << layout->name;
        ASSERT_TRUE (page->isPageBuilt()) << layout->name;

        // The first tab, as the player first sees the block.
        const auto snapshot = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
        // Tiles fill row by row: tile 5 lands in column 1 of row 1.
        sheetGraphics.drawImage (snapshot, (tile % sheetColumns) * tileWidth, (tile / sheetColumns) * tileHeight, tileWidth, tileHeight,
                                 0, 0, snapshot.getWidth(), snapshot.getHeight());
        ++tile;

        int tabsShown = 0;

        for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
        {
            const auto* layoutPage = page->getTabPage (slot);

            if (layoutPage == nullptr)
                continue;

            ++tabsShown;
            page->selectTabFromButton (page->getTabButton (slot));
            ASSERT_EQ (page->getSelectedPage(), layoutPage);

            // The sequencer tab of block 2 must have no page controls at all, whatever the factory
            // would make of its items.
            const bool hostsSequencer = blockId == 2 && layoutPage->name == "Sequencer";
            const int expected = hostsSequencer ? 0 : countFactoryControls (*layoutPage);
            EXPECT_EQ (page->getNumPageControls(), expected) << layout->name << " tab " << layoutPage->name;

            // Every control is bound to a real parameter of the unit: ask the unit for each value.
            std::set<std::pair<int, int>> asked;

            for (auto* binding : bindingsOf (*page))
            {
                ASSERT_NE (binding, nullptr);
                EXPECT_NE (binding->blockId, 0) << layout->name;

                // Block 1 is accepted without asking for its availability.
                const bool onTheUnit = binding->blockId == 1 || isBlockIdAvailable (binding->blockId, 18);

                // The insert stands last so that a pair is recorded only when its request is
                // really sent; otherwise the wait below would count on an answer that never comes.
                // It also makes two controls of one parameter ask once.
                if (onTheUnit && binding->paramId < 0xFFFF && SimulatedDefinitions::findDefinition (binding->blockId, binding->paramId).has_value()
                    && asked.insert ({ binding->blockId, binding->paramId }).second)
                    page->requestValueAndText (binding->blockId, binding->paramId);
            }

            // Drops answers collected for earlier tabs before processPending runs in the wait. A
            // tab with nothing to ask passes at once, since 0 >= 0.
            page->answers.clear();
            ASSERT_TRUE (runMessageLoopUntil ([this, &asked]
                                              {
                                                  page->processPending();
                                                  return page->answers.size() >= asked.size();
                                              },
                                              answerWaitMs))
                << layout->name << " tab " << layoutPage->name << ": " << page->answers.size() << " of " << asked.size();

            for (const auto& answer : page->answers)
                EXPECT_EQ (asked.count ({ answer.blockId, answer.paramId }), 1u) << layout->name;
        }

        EXPECT_GT (tabsShown, 0) << layout->name;
    }

    EXPECT_GE (typesShown.size(), 48u);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << dialogs.messageBoxes.front().text;
    saveScreenshot (sheet, "effect-editor-every-type.png");
}

// The tab is remembered per effect type, not per block: blocks 70 and 71 share it, while 66 has
// its own. Comparing page pointers works because both delays show the same layout page.
TEST_F (EditorWithSimulatedUnit, aPageShowsOnTheTabLastUsedForItsEffectType)
{
    page->showBlock (70, false); // Delay 1
    ASSERT_NE (page->getTabPage (1), nullptr);
    page->selectTabFromButton (page->getTabButton (1));
    const auto* secondTab = page->getSelectedPage();

    page->showBlock (66, false); // Reverb 1: its own remembered tab, the first
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (0));

    page->showBlock (71, false); // Delay 2 reopens on the delay's second tab
    EXPECT_EQ (page->getSelectedPage(), secondTab);
    EXPECT_TRUE (page->getTabButton (1)->selected);
    EXPECT_FALSE (page->getTabButton (0)->selected);

    const auto snapshot = page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
    saveScreenshot (snapshot, "effect-editor-delay-tab2.png");
}

TEST_F (EditorWithSimulatedUnit, focusFollowsTheControlsInOrderThenTheTabs)
{
    page->showBlock (70, false);
    const int count = page->getNumPageControls();
    ASSERT_GT (count, 3);

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (page->getPageControl (i)->getExplicitFocusOrder(), i + 1);

    // Controls are numbered from 1, as JUCE reads 0 as no explicit order. The tabs continue the
    // count: after 10 controls the first tab has 11.
    int next = count + 1;

    for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
        EXPECT_EQ (page->getTabButton (slot)->getExplicitFocusOrder(), next++);

    // The keyboard traverser walks the controls that take focus in that order.
    std::unique_ptr<juce::ComponentTraverser> traverser (page->createKeyboardFocusTraverser());
    int lastOrder = 0;

    for (auto* component : traverser->getAllComponents (page.get()))
    {
        const auto* control = component;

        // The traverser also returns components nested inside a control, so climb to the direct
        // child of the page, which carries the number.
        while (control != nullptr && control->getParentComponent() != page.get())
            control = control->getParentComponent();

        if (control == nullptr || control->getExplicitFocusOrder() == 0)
            continue;

        // Equal numbers are allowed because several nested components can climb to the same
        // control.
        EXPECT_GE (control->getExplicitFocusOrder(), lastOrder);
        lastOrder = control->getExplicitFocusOrder();
    }
}

TEST_F (EditorWithSimulatedUnit, clearingThePageRemovesEveryControl)
{
    page->showBlock (58, false); // Amp 1
    ASSERT_GT (page->getNumPageControls(), 0);
    auto* firstControl = page->getPageControl (0);
    ASSERT_EQ (firstControl->getParentComponent(), page.get());

    // Block 0 stands for no block. The pointer firstControl is not used after this, since its
    // control may be gone.
    page->showBlock (0, false);
    EXPECT_EQ (page->getNumPageControls(), 0);
    EXPECT_EQ (page->lastTouchedControl, nullptr);
}

TEST_F (EditorWithSimulatedUnit, aCabinetChosenInThePickerSetsBankAndNumberOnTheUnit)
{
    juce::ChangeBroadcaster picker;
    EffectEditorContent::SharedObjects shared;
    shared.pickerBroadcaster = &picker;
    // The bank 2 is expected on the unit as 3.0 and the number 0x0C05 as 5.0, so the 0x0C00 part
    // must not be sent.
    shared.readPicker = [] { return EffectEditorContent::SharedObjects::PickerReport { 2, 0x0C05, true }; };
    page->setSharedObjects (shared);
    page->showBlock (62, false); // Cab 1
    page->cabBankParamId = 10;
    page->cabNumberParamId = 11;
    page->cabPickerParam = 65280; // the first cabinet picker is open
    // Requests sent while the block was being shown must not count among the two awaited below.
    unit->clearLog();

    picker.sendSynchronousChangeMessage();
    ASSERT_TRUE (runMessageLoopUntil ([this] { page->processPending(); return receivedRequests (ParamValueRequest::setInteger).size() >= 2; }, answerWaitMs));

    const auto requests = receivedRequests (ParamValueRequest::setInteger);
    EXPECT_EQ (requests[0].a, 62u);
    EXPECT_EQ (requests[0].b, 10u);
    EXPECT_EQ (ParamCodec::floatOfBits (requests[0].value), 3.0f);
    EXPECT_EQ (requests[1].b, 11u);
    EXPECT_EQ (ParamCodec::floatOfBits (requests[1].value), 5.0f);
    // The page outlives this test body, so it must let go of the local picker before that is
    // destroyed.
    page->setSharedObjects ({});
}
