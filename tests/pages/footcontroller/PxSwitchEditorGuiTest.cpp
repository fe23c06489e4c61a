/*
 * The tests drive the layout editor page and its links dialog against a simulated unit, then
 * compare what the page shows with what the unit's state holds. A test writes unit parameters with
 * set(), shows the page, calls an editor action and pumps tick() until the queue is idle or a
 * condition holds. Reading back with value() or switchOnUnit() goes straight to the unit, so a
 * stale page cannot hide a wrong write. Dialog answers come from a recording service, which a test
 * must prepare before the action that asks. Layout, switch and tile arguments count from 0, while
 * texts and file comments count from 1.
 */
#include "comm/ParamCodec.h"
#include "core/DialogService.h"
#include "device/TransactionReaper.h"
#include "pages/EditorPageRig.h"
#include "pages/footcontroller/OstraPxSwitchEditor.h"
#include "pages/footcontroller/PxLayoutFile.h"
#include "pages/footcontroller/PxLayoutLinksDlg.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

namespace
{
    using Sim = SimulatedScenesAndLayouts;
    // An upper bound for a wait, not a delay: a wait ends as soon as its condition holds.
    constexpr int waitMs = 20000;
    constexpr uint32_t layoutBlock = 199, perPresetBlock = 200;

    /** The value of the item a drop-down shows; -99999 when it shows none. */
    int32_t shownValue (const KELPaintedDropDown* dropDown)
    {
        // The selected index is negative when nothing is selected, so the item can be null even
        // though the drop-down exists.
        const auto* item = dropDown != nullptr ? dropDown->getItem (dropDown->getSelectedIndex()) : nullptr;
        // The marker must not be -1, because -1 is the real value of the "no override" item.
        return item != nullptr ? item->value : -99999;
    }

    /** A page host that hands out the links dialog. */
    class LinksHost : public PageHost
    {
    public:
        // A slot other than the links dialog has no page here, so the editor gets nullptr for it.
        juce::Component* getPage (PageSlot slot) const noexcept override { return slot == layoutLinksDialog ? links : nullptr; }
        void showBubbleMessage (const juce::String&, int) override {}

        // Not owned: the fixture's own links pointer keeps the dialog alive and SetUp() stores its
        // address here.
        juce::Component* links = nullptr;
    };

    /**
        The layout editor and the links dialog in a real window over the real engine, the Ostra's device
        model and the simulated unit. tick() is the main window's heartbeat for them: the device model's
        step and the pages' refresh steps.
    */
    class LayoutEditorWithUnit : public SimulatedUnitFixture
    {
    protected:
        // Builds from the bottom up: unit and engine, then rig, then links dialog, then editor,
        // then window. Each later object is handed pointers to earlier ones, so the order cannot
        // be changed freely.
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal assertion in the base SetUp() leaves only that function, so the failure has
            // to be tested here before the engine is used.
            if (HasFatalFailure())
                return;

            rig = std::make_unique<EditorPageRig> (engine.get());
            ASSERT_TRUE (rig->skinLoaded);

            // The simulated unit's per-preset values start at 0; a player's unit has no overrides (-1).
            for (uint32_t i = 0; i < 108; ++i)
                set (perPresetBlock, 960 + i, -1);

            // The dialog exists and is known to the host before the editor is built, so getPage()
            // has an answer whenever the editor asks.
            links = std::make_unique<PxLayoutLinksDlg> (rig->commServices (engine.get()), &rig->skin);
            host.links = links.get();

            PxSwitchEditor::Services services;
            services.comm = rig->commServices (engine.get());
            services.skinManager = &rig->skin;
            services.controlManager = rig->controls.get();
            services.settings = &rig->configuration;
            services.host = &host;
            editor = std::make_unique<OstraPxSwitchEditor> (services);

            holder.setSize (1280, 932);
            editor->setTopLeftPosition (0, 147);
            // addChildComponent() leaves visibility alone, so both pages start hidden and a test
            // decides when the page is shown.
            holder.addChildComponent (*editor);
            holder.addChildComponent (*links);
            window = std::make_unique<PageWindow> (holder, 1280, 932);
        }

        // Takes things down in the reverse order of SetUp(). The editor and the dialog use the
        // rig's skin, controls and services, so they go before it. A test may already have
        // destroyed the editor; resetting an empty pointer does nothing.
        void TearDown() override
        {
            window.reset();
            holder.removeAllChildren();
            editor.reset();
            links.reset();
            rig.reset();
            // Transactions still waiting in the reaper are given up to 30 seconds to finish before
            // the base class takes its part down, and leftovers count as a failure.
            EXPECT_TRUE (runMessageLoopUntil ([]
                                              { return TransactionReaper::getNumWaiting() == 0; },
                                              30000));
            SimulatedUnitFixture::TearDown();
        }

        // One heartbeat. Events are delivered twice, once after the replies and once after the
        // head operation, so an event raised by either step is delivered before the pages refresh
        // in the same pass. It uses the editor without a null test, so it cannot be called once a
        // test has destroyed the page.
        void tick()
        {
            auto& device = *rig->device;
            device.processReplies();
            device.deliverPendingEvent();
            device.runHeadOperation();
            device.deliverPendingEvent();
            const auto now = juce::Time::getMillisecondCounter();
            editor->refreshStep (now, 20, engine->getNumQueuedTransactions());
            links->refreshPass (now, 20);
        }

        // Each pass ticks first and tests afterwards, so the condition sees the state after at
        // least one refresh. Returns false when the time runs out.
        bool tickUntil (const std::function<bool()>& condition)
        {
            return runMessageLoopUntil ([&] { tick(); return condition(); }, waitMs);
        }

        /** Ticks until the device model's queue is empty and the page waits for nothing. */
        bool settle()
        {
            // An empty operation queue alone is not enough, since a page may still wait for
            // replies to its own reads. A value written with set() bypasses this queue, so to see
            // the page notice such a change, wait with tickUntil() on what the page shows.
            return tickUntil ([this] { return rig->device->getOperationQueue().isEmpty() && editor->getNumPending() == 0 && links->getNumPending() == 0; });
        }

        // A parameter the unit does not hold reads as -99999, which keeps it apart from 0 and from
        // the -1 of a missing override.
        int32_t value (uint32_t block, uint32_t param) { return Sim::getLayoutValue (unit->getState(), block, param).value_or (-99999); }

        // Writes directly into the simulated unit's state, as a change made at the unit would; the
        // editor learns of it only through its own refreshing.
        void set (uint32_t block, uint32_t param, int value) { unit->getState().setParameter ((int) block, 0, (int) param, (float) value); }

        /** Gives switch S of layout L a recognisable tap and hold function, ring colour and override. */
        void fillSwitch (int layout, int s, int pattern)
        {
            // The tables hold twelve switches for each of nine layouts, 108 entries in a row.
            // Layout 4, switch 2 gives 12 * 4 + 2 = 50: tap category at 50, ring colour at 4618 +
            // 50 = 4668, override at 960 + 50 = 1010.
            const auto i = (uint32_t) (12 * layout + s);
            set (layoutBlock, i, 3);                  // scene
            set (layoutBlock, 108 + i, pattern % 3);  // one of the scene category's three functions
            set (layoutBlock, 972 + i, 6);            // layout
            set (layoutBlock, 1080 + i, pattern % 3);
            // Runs from 1 to 11 and is never 0, so a switch that was cleared cannot be mistaken
            // for a filled one. Pattern 43 gives 1 + 43 % 11 = 11.
            set (layoutBlock, 4618 + i, 1 + pattern % 11);
            // Each switch has six values here, so a layout takes 12 * 6 = 72. Layout 4, switch 2
            // starts at 324 + 288 + 12 = 624. The raw pattern is stored, which keeps switches
            // apart even where the remainders above repeat.
            set (layoutBlock, 324 + 72 * (uint32_t) layout + 6 * (uint32_t) s, pattern);
            // Stays within 0 to 23, so a filled switch has a real override and a reset one, at -1,
            // can be told from it.
            set (perPresetBlock, 960 + i, pattern % 24);
        }

        /** The switch of the unit as the layout record reads it: categories, functions, first values, ring and override. */
        std::vector<int32_t> switchOnUnit (int layout, int s)
        {
            // The order of the seven values is relied on by the tests that compare with a literal
            // list: six zeros and then -1 mean a cleared switch without an override.
            const auto i = (uint32_t) (12 * layout + s);
            return { value (layoutBlock, i), value (layoutBlock, 108 + i), value (layoutBlock, 972 + i), value (layoutBlock, 1080 + i),
                     value (layoutBlock, 4618 + i), value (layoutBlock, 324 + 72 * (uint32_t) layout + 6 * (uint32_t) s),
                     value (perPresetBlock, 960 + i) };
        }

        std::vector<std::vector<int32_t>> layoutOnUnit (int layout)
        {
            // Holds one row per switch, so a single comparison covers the seven values of the
            // twelve switches. The layout's name is not among them.
            std::vector<std::vector<int32_t>> switches;

            for (int s = 0; s < 12; ++s)
                switches.push_back (switchOnUnit (layout, s));

            return switches;
        }

        // The assertion ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well.
        void showPage()
        {
            editor->setVisible (true);
            ASSERT_TRUE (settle());
        }

        RecordingDialogService dialogs;
        // Declared after dialogs, to which it refers, so it is destroyed first. As a member it is
        // in place before SetUp() builds the page.
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
        std::unique_ptr<EditorPageRig> rig;
        LinksHost host;
        std::unique_ptr<PxLayoutLinksDlg> links;
        std::unique_ptr<OstraPxSwitchEditor> editor;
        juce::Component holder;
        std::unique_ptr<PageWindow> window;
    };
} // namespace

TEST_F (LayoutEditorWithUnit, theSkinBuildsThePageAsShipped)
{
    for (int n = 0; n < 8; ++n)
    {
        auto* button = editor->getLayoutButton (n);
        ASSERT_NE (button, nullptr) << n;
        // Two rows of four, 29 pixels apart, which leaves 6 between buttons 23 wide. Button 5 has
        // column 1 and row 1, hence x = 257 + 29 = 286 and y = 15 + 29 = 44.
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (257 + 29 * (n % 4), 15 + 29 * (n / 4), 23, 23));
        EXPECT_EQ (button->getName(), juce::String (n + 1));
        EXPECT_EQ (button->getExplicitFocusOrder(), n + 1);
    }

    // The ninth layout's button lies outside the grid tested above but still follows the eighth in
    // focus order.
    EXPECT_EQ (editor->getLayoutButton (8)->getExplicitFocusOrder(), 9);
    EXPECT_EQ (editor->findWidget ("btnShowEdits1")->getExplicitFocusOrder(), 10);
    EXPECT_EQ (editor->findWidget ("btnShowAsHelp")->getExplicitFocusOrder(), 19);
    EXPECT_EQ (editor->findWidget ("btnOverrideClear")->getExplicitFocusOrder(), 78);

    // Slot 0 is the leftmost tile of the lower row, slot 6 of the upper one; the upper row comes first in focus.
    EXPECT_EQ (editor->getTile (0)->getPosition(), juce::Point<int> (208, 235));
    EXPECT_EQ (editor->getTile (6)->getPosition(), juce::Point<int> (208, 123));
    EXPECT_LT (editor->getTile (6)->getExplicitFocusOrder(), editor->getTile (0)->getExplicitFocusOrder());

    for (int row = 0; row < PxSwitchEditor::numFunctionRows; ++row)
    {
        EXPECT_NE (editor->getFunctionDropDown (true, row), nullptr) << row;
        EXPECT_NE (editor->getFunctionDropDown (false, row), nullptr) << row;
    }

    EXPECT_FALSE (editor->getFunctionDropDown (true, 4)->isVisible());

    for (int colour = 0; colour < PxSwitchEditor::numSwatches; ++colour)
        EXPECT_NE (editor->getSwatch (colour), nullptr) << colour;

    auto* override = dynamic_cast<MoxDropDownCtrl*> (editor->findWidget ("ddOverride"));
    ASSERT_NE (override, nullptr);
    EXPECT_EQ (override->getNumItems(), 25);
    // -1 is the selected "no override" item; with nothing selected, shownValue() would give
    // -99999.
    EXPECT_EQ (shownValue (override), -1);

    auto* showAs = editor->getShowAsDropDown();
    ASSERT_NE (showAs, nullptr);
    // Two entries before the page has been shown; after the first refresh the next test finds
    // three.
    EXPECT_EQ (showAs->getNumItems(), 2);

    // Construction: layout 1, the LCD view, switch 1 selected once the posted click arrives.
    EXPECT_EQ (editor->getCurrentLayout(), 0);
    EXPECT_EQ (editor->getFunctionView(), 0);
    // The selecting click is a posted message, so the message loop has to run before the tile is
    // lit. No tick is needed for it.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return editor->getTile (0)->getToggleState(); }, waitMs));
    EXPECT_FALSE (editor->isVisible());
}

TEST_F (LayoutEditorWithUnit, thePageShowsTheUnitsLayoutInBothViewsAndEzMode)
{
    // The unit is filled before the page is shown, so these values must arrive through the page's
    // first reading. Category, function and ring colour of switch 1 are the entries at index 0 of
    // their tables.
    set (layoutBlock, 0, 2);       // switch 1: preset, Select by #
    set (layoutBlock, 108, 0);
    set (layoutBlock, 4618, 1);    // red
    set (layoutBlock, 1, 3);       // switch 2: scene
    set (layoutBlock, 4619, 4);
    set (layoutBlock, 972 + 1, 6); // hold: layout
    set (perPresetBlock, 962, 4);  // switch 3 overridden by PP# 5

    // The name is stored one character per parameter, starting at 1944 for the first layout.
    for (int c = 0; c < 5; ++c)
        set (layoutBlock, 1944 + (uint32_t) c, (int) juce::String ("Gig A")[c]);

    ASSERT_NO_FATAL_FAILURE (showPage());
    EXPECT_FALSE (editor->isFirstRefreshPending());
    EXPECT_EQ (editor->getSwitchViewMode(), 2);
    ASSERT_EQ (editor->getShowAsDropDown()->getNumItems(), 3);

    // Both tiles are tested in one condition, so the overridden and the plain switch must be right
    // in the same pass. The stored 4 is shown counted from 1, as "PP# 5".
    ASSERT_TRUE (tickUntil ([this] { return editor->getTile (0)->getLabelText (FootswitchCtrl::labelOverride).isEmpty()
                                            && editor->getTile (2)->getLabelText (FootswitchCtrl::labelOverride).contains ("PP# 5"); }));
    EXPECT_TRUE (tickUntil ([this] { return editor->getTile (0)->getRingImageName().contains ("red"); }));
    EXPECT_TRUE (tickUntil ([this] { auto* name = dynamic_cast<VarnexReadout*> (editor->findWidget ("editLayoutName"));
                                     return name != nullptr && name->getText() == "Gig A"; }));

    // Mode 2 (the unit's nine switches): slots 6-8 are dimmed.
    EXPECT_NEAR (editor->getTile (6)->getAlpha(), 0.33f, 0.01f);
    EXPECT_FLOAT_EQ (editor->getTile (0)->getAlpha(), 1.0f);

    // Messages still posted are handled first, so their updates are in the picture.
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (holder.createComponentSnapshot (holder.getLocalBounds()), "px-switch-editor-lcds.png");

    // The tile leaves its alternative mode at once, but the category text needs further passes,
    // hence the wait below.
    editor->setFunctionView (1);
    EXPECT_FALSE (editor->getTile (0)->isAltMode());
    EXPECT_TRUE (tickUntil ([this] { return editor->getTile (0)->getLabelText (FootswitchCtrl::labelTapCategory).isNotEmpty(); }));
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (holder.createComponentSnapshot (holder.getLocalBounds()), "px-switch-editor-functions.png");

    // EZ mode turned on at the unit: the page follows its layout and locks the tiles.
    set (layoutBlock, 2232, 1);
    // No tick runs between these three writes, so the page meets them as one change. The 3 in
    // parameter 4617 is the layout, counted from 0, that getCurrentLayout() is expected to reach.
    set (layoutBlock, 2236, 2);
    set (layoutBlock, 4617, 3);
    ASSERT_TRUE (tickUntil ([this] { return editor->getCurrentLayout() == 3 && editor->findWidget ("labelEzModeHelp")->isVisible(); }));
    EXPECT_FALSE (editor->getTile (0)->isEnabled());
    EXPECT_TRUE (editor->getTile (0)->isTimerActive());
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (holder.createComponentSnapshot (holder.getLocalBounds()), "px-switch-editor-ez-mode.png");

    // Closing the page turns EZ mode off on the unit.
    editor->setVisible (false);
    // Hiding the page does not change the unit at that moment; the ticks that follow carry the
    // write, so the hidden page is still ticked here.
    EXPECT_TRUE (tickUntil ([this] { return value (layoutBlock, 2232) == 0; }));
}

// Changes the unit while the page is already open and calls no editor action, so the page has to
// find the change through its refresh.
TEST_F (LayoutEditorWithUnit, theFrontPanelsChangeReachesThePage)
{
    ASSERT_NO_FATAL_FAILURE (showPage());
    SimulatedFrontPanel panel (unit->getState());
    // The panel's command counts layout and switch from 1, so "switch 1 2" is the tile at index 1.
    // Ring 5 is the blue picture.
    EXPECT_TRUE (panel.execute ("switch 1 2 ring 5").startsWith ("ok"));
    EXPECT_TRUE (tickUntil ([this] { return editor->getTile (1)->getRingImageName().contains ("blue"); }));
    EXPECT_TRUE (panel.execute ("switch 1 4 tap 3 0").startsWith ("ok"));
    EXPECT_TRUE (tickUntil ([this] { return editor->getTile (3)->getLabelText (FootswitchCtrl::labelTap).isNotEmpty(); }));
    // There are nine layouts, so layout 12 is refused by the panel.
    EXPECT_TRUE (panel.execute ("switch 12 1 ring 5").startsWith ("error"));
}

TEST_F (LayoutEditorWithUnit, everyEditingActionLandsOnTheUnit)
{
    // Patterns start at 1, 21 and 41 for these layouts, so no two filled switches share a first
    // value. Layout index 5 is left unfilled as the paste's target.
    for (int layout : { 0, 2, 4 })
        for (int s = 0; s < 12; ++s)
            fillSwitch (layout, s, 10 * layout + s + 1);

    ASSERT_NO_FATAL_FAILURE (showPage());
    // Taken before the steps run, because later steps change layout 3 itself.
    const auto layout2 = layoutOnUnit (2);

    // The action and its check are kept apart so that the loop can let the queue run empty between
    // them; a check made right after the action would read the unit too early.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };

    // The steps share one page and one unit, so their order matters: switch 7 of layout 3 first
    // receives switch 4's values and is then reset, which shows that the reset changed something.
    // In the layout menu, 1 copies, 2 pastes and 3 clears; in the switch menu, 1 copies, 2 pastes
    // and 3 resets.
    const Step steps[] = {
        { "copy layout 3, paste into layout 6",
          [this] { editor->setLayout (2, false); editor->layoutMenuAction (1); ASSERT_TRUE (settle());
                   // The copy has been settled before the paste is asked for, so the clipboard is
                   // filled by then.
                   editor->setLayout (5, false); editor->layoutMenuAction (2); },
          [&] { EXPECT_EQ (layoutOnUnit (5), layout2); } },
        { "clear layout 1",
          [this] { editor->setLayout (0, false); editor->layoutMenuAction (3); },
          [this] { for (int s = 0; s < 12; ++s) EXPECT_EQ (switchOnUnit (0, s), (std::vector<int32_t> { 0, 0, 0, 0, 0, 0, -1 })) << s; } },
        { "ring colour of switch 3 of layout 5",
          [this] { editor->setLayout (4, false); editor->bindSwitchControls (2); editor->setRingColour (9); },
          [this] { EXPECT_EQ (value (layoutBlock, 4618 + 48 + 2), 9); } },
        { "copy the tap function of switch 1 into the hold of switch 2",
          [this] { editor->setLayout (4, false); editor->bindSwitchControls (0);
        // Waits until the page shows switch 1's own tap category 3 and function 2, so the copy is
        // not made while the values of the switch bound before are still shown. The pattern is 10
        // * 4 + 0 + 1 = 41, and 41 % 3 = 2.
        ASSERT_TRUE (tickUntil ([this]
                                { return editor->getFunctionValue (true, 0) == 3 && editor->getFunctionValue (true, 1) == 41 % 3; }));
        editor->copyFunction (true);
        editor->bindSwitchControls (1);
        editor->pasteFunction (false); },
          [this] { EXPECT_EQ (value (layoutBlock, 972 + 49), 3); EXPECT_EQ (value (layoutBlock, 1080 + 49), value (layoutBlock, 108 + 48)); } },
        { "copy switch 4 of layout 3 and paste it into switch 7",
          [this] { editor->setLayout (2, false); editor->bindSwitchControls (3); editor->switchMenuAction (1); ASSERT_TRUE (settle());
                   editor->bindSwitchControls (6); editor->switchMenuAction (2); },
          [this] { EXPECT_EQ (switchOnUnit (2, 6), switchOnUnit (2, 3)); } },
        { "reset switch 7 of layout 3",
          [this] { editor->setLayout (2, false); editor->bindSwitchControls (6); editor->switchMenuAction (3); },
          [this] { EXPECT_EQ (switchOnUnit (2, 6), (std::vector<int32_t> { 0, 0, 0, 0, 0, 0, -1 })); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        ASSERT_TRUE (settle());
        step.check();
    }

    // A swap exchanges the two switches whole.
    editor->setLayout (4, false);
    // The switch numbers are asked from the tiles, as a tile's slot need not equal its switch.
    // Both are read before the drop.
    const auto first = editor->getTile (7)->getSwitchIndex(), second = editor->getTile (8)->getSwitchIndex();
    const auto before1 = switchOnUnit (4, first), before2 = switchOnUnit (4, second);
    // Mode 3 is the drop without a modifier key, which swaps.
    editor->footswitchDropped (editor->getTile (7), editor->getTile (8), 3);
    ASSERT_TRUE (settle());
    EXPECT_EQ (switchOnUnit (4, first), before2);
    EXPECT_EQ (switchOnUnit (4, second), before1);

    // Pasting from empty clipboards says so and sends nothing.
    LayoutEditorWithUnit::TearDown();
    // Rebuilding the page gives it empty clipboards. The dialog recorder belongs to the fixture
    // and keeps its earlier messages, so the checks look at the last one. The test framework calls
    // TearDown() once more at the end.
    LayoutEditorWithUnit::SetUp();
    editor->layoutMenuAction (2);
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Layout clipboard has no data.");
    editor->switchMenuAction (2);
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Switch clipboard has no data.");
    editor->pasteFunction (true);
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Function clipboard has no data.");
    editor->switchMenuAction (5);
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Per-Preset Override clipboard has no data.");
}

// Exports a layout, imports it into another slot and exports that slot again. Identical bytes also
// cover what layoutOnUnit() leaves out, such as the name, and show that the slot number leaves no
// trace in the file.
TEST_F (LayoutEditorWithUnit, aLayoutFileRoundTripsIntoAnotherSlotByteIdentical)
{
    for (int s = 0; s < 12; ++s)
        fillSwitch (1, s, s + 5);

    // Each name takes 32 parameters, so layout 2's name starts at 1944 + 32 = 1976.
    for (int c = 0; c < 4; ++c)
        set (layoutBlock, 1944 + 32 + (uint32_t) c, (int) juce::String ("Band")[c]);

    ASSERT_NO_FATAL_FAILURE (showPage());
    const auto file = rig->folder.getChildFile ("band.pxlayout");
    // The same answer serves the export and the import further down, until it is replaced.
    dialogs.fileChoiceAnswer = file;

    editor->setLayout (1, false);
    editor->layoutMenuAction (6);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (file.existsAsFile());

    // The file is read here without the page, so an export that is wrong cannot be excused by an
    // import with the same mistake.
    PxLayoutFile::Header header;
    PxLayoutDataArray read;
    ASSERT_TRUE (PxLayoutFile::read (file, header, read).wasOk());
    ASSERT_EQ (read.size(), 1);
    EXPECT_EQ (read.getReference (0).name, "Band");

    // Loaded into layout 8: the same values as layout 2, and writing layout 8 gives the same bytes.
    editor->setLayout (7, false);
    editor->layoutMenuAction (5);
    ASSERT_TRUE (settle());
    EXPECT_EQ (layoutOnUnit (7), layoutOnUnit (1));

    const auto copy = rig->folder.getChildFile ("copy.pxlayout");
    // Set before the export; with the old answer the second export would go to the first file and
    // there would be nothing to compare.
    dialogs.fileChoiceAnswer = copy;
    editor->layoutMenuAction (6);
    ASSERT_TRUE (settle());
    EXPECT_TRUE (copy.hasIdenticalContentTo (file));

    // A hostile file is refused with its reason and nothing is pasted.
    const auto hostile = rig->folder.getChildFile ("bad.pxlayout");
    // Well-formed XML with a category far out of range, so the refusal rests on the value and not
    // on the syntax.
    hostile.replaceWithText ("<PX-Layouts version=\"2\"><PX-Layout><Switch><tap category=\"99999\"/></Switch></PX-Layout></PX-Layouts>");
    dialogs.fileChoiceAnswer = hostile;
    unit->clearLog();
    editor->layoutMenuAction (5);
    ASSERT_TRUE (settle());
    EXPECT_EQ (dialogs.messageBoxes.back().text, PxLayoutFile::badValueErrorText);
    EXPECT_EQ (layoutOnUnit (7), layoutOnUnit (1));
}

TEST_F (LayoutEditorWithUnit, questionsAnsweredLaterActOnTheLayoutTheyNamedAndNothingOnceThePageIsGone)
{
    for (int s = 0; s < 12; ++s)
    {
        // Both layouts are filled, with different patterns. Layout 1 must not be blank, or a clear
        // that wrongly went through at the end would change nothing visible.
        fillSwitch (1, s, s + 5);
        fillSwitch (0, s, s + 9);
    }

    ASSERT_NO_FATAL_FAILURE (showPage());
    const auto file = rig->folder.getChildFile ("later.pxlayout");
    dialogs.fileChoiceAnswer = file;
    editor->setLayout (1, false);
    editor->layoutMenuAction (6);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (file.existsAsFile());

    // The player takes time over the import's question: asked again meanwhile, it is not asked twice,
    // and the layout shown when it was asked is the one the file goes into.
    dialogs.holdAnswers = true;
    editor->setLayout (7, false);
    editor->layoutMenuAction (5);
    editor->layoutMenuAction (5);
    // The second request came while the first question was still open, so one box is expected and
    // not two.
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);

    // Moves the page to another layout while the question is open. Had the import used the layout
    // shown at answer time, layout 4 would be overwritten.
    editor->setLayout (3, false);
    ASSERT_TRUE (settle());
    const auto layout4 = layoutOnUnit (3);
    dialogs.answerHeld();
    // The first choice was the export's, the second belongs to this import. The chooser is held as
    // well, so it takes a second answerHeld() before anything is queued.
    ASSERT_EQ (dialogs.fileChoices.size(), 2u) << "the chooser follows the question";
    EXPECT_TRUE (rig->device->getOperationQueue().isEmpty()) << "nothing before the file is chosen";
    dialogs.answerHeld();
    ASSERT_TRUE (settle());
    EXPECT_EQ (layoutOnUnit (7), layoutOnUnit (1));
    EXPECT_EQ (layoutOnUnit (3), layout4);

    // A question still open when the page goes is answered into nothing.
    const auto layout1 = layoutOnUnit (0);
    editor->setLayout (0, false);
    ASSERT_TRUE (settle());
    editor->layoutMenuAction (3);
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    // The page is taken out of its parent and destroyed while the question still waits, so the
    // late answer must not reach the editor. From here on tick() and settle() cannot be used,
    // because they use the editor.
    holder.removeChildComponent (editor.get());
    editor.reset();
    dialogs.answerHeld();
    // This is the deciding check: without further ticks a wrongly queued clear would stay in the
    // queue and not yet show on the unit.
    EXPECT_TRUE (rig->device->getOperationQueue().isEmpty());
    EXPECT_EQ (layoutOnUnit (0), layout1);
}

TEST_F (LayoutEditorWithUnit, aLayoutFileWithAValueOutsideTheUnitsTablesIsRefusedWholeAndNothingIsSent)
{
    for (int s = 0; s < 12; ++s)
        fillSwitch (1, s, s + 5);

    ASSERT_NO_FATAL_FAILURE (showPage());
    const auto good = rig->folder.getChildFile ("good.pxlayout");
    dialogs.fileChoiceAnswer = good;
    editor->setLayout (1, false);
    editor->layoutMenuAction (6);
    ASSERT_TRUE (settle());

    PxLayoutFile::Header header;
    PxLayoutDataArray layouts;
    // The exported layout is the basis of the cases below, so each bad file differs from a good
    // one by a single change.
    ASSERT_TRUE (PxLayoutFile::read (good, header, layouts).wasOk());
    ASSERT_EQ (layouts.size(), 1);

    struct Case
    {
        const char* what;
        std::function<void (PxLayoutData&)> change;
    };

    // Each change also marks its tap or hold part valid, so the case does not depend on how the
    // export marked it. In the third case the category itself stays legal and only the function,
    // 200, is outside that category's list.
    const Case cases[] = {
        { "tap category 50", [] (PxLayoutData& l)
          { l.switches[3].tap.valid = 1; l.switches[3].tap.category = 50; } },
        { "hold category -3", [] (PxLayoutData& l)
          { l.switches[0].hold.valid = 1; l.switches[0].hold.category = -3; } },
        { "a function its category lacks", [] (PxLayoutData& l)
          { l.switches[2].tap.valid = 1; l.switches[2].tap.function = 200; } },
        { "ring colour 300", [] (PxLayoutData& l)
          { l.switches[5].tap.valid = 1; l.switches[5].tap.ringColor = 300; } },
        { "ring colour -3", [] (PxLayoutData& l)
          { l.switches[6].tap.valid = 1; l.switches[6].tap.ringColor = -3; } },
    };

    editor->setLayout (7, false);
    ASSERT_TRUE (settle());
    // The target's state before the first case. Since each refusal must leave the layout as it
    // was, the same copy serves the whole loop.
    const auto before = layoutOnUnit (7);
    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PxLayoutDataArray changed;
        // Each case starts from a fresh copy of the good layout, so the changes do not add up.
        changed.assign (layouts);
        c.change (changed.getReference (0));
        const auto file = rig->folder.getChildFile ("case" + juce::String (index++) + ".pxlayout");
        // Writing a bad value has to succeed here; it is the import that is expected to refuse it.
        ASSERT_TRUE (PxLayoutFile::write (file, header, changed).wasOk());

        // Emptied for each case, so that exactly one message can be expected and an old one cannot
        // pass for it.
        dialogs.messageBoxes.clear();
        dialogs.fileChoiceAnswer = file;
        editor->layoutMenuAction (5);
        ASSERT_TRUE (settle());
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ (dialogs.messageBoxes.back().text, PxLayoutFile::badValueErrorText);
        EXPECT_EQ (layoutOnUnit (7), before);
    }

    // The file as written loads.
    dialogs.messageBoxes.clear();
    // The unchanged file goes through the same import, which shows that the refusals came from the
    // changed values.
    dialogs.fileChoiceAnswer = good;
    editor->layoutMenuAction (5);
    ASSERT_TRUE (settle());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (layoutOnUnit (7), layoutOnUnit (1));
}

TEST_F (LayoutEditorWithUnit, theLinksDialogBindsShowsAndSendsTheLinks)
{
    // A link's table has twelve entries per layout, so layout 3, switch 5 is 12 * 2 + 4 = 28 and
    // its first tap layout link is 4730 + 28 = 4758, as expected below.
    set (layoutBlock, 4730 + 24 + 4, 7);   // tap layout link 1 of layout 3, switch 5
    // Links follow each other 108 entries apart, so the third starts at 2 * 108 = 216: 6077 + 216
    // + 28 = 6321.
    set (layoutBlock, 6077 + 216 + 28, 2); // hold view link 3

    links->showForSwitch (18, 2, 4);
    ASSERT_TRUE (links->isVisible());
    EXPECT_EQ (links->getTitleLabel()->getText(), "Layout Links : Layout 3 Switch 5");
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::tapLayout, 0)->paramId, 4758);
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::holdView, 2)->paramId, 6321);
    // There are three links of each kind, so index 3 has no drop-down.
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::tapLayout, 3), nullptr);
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::tapView, 0)->getExplicitFocusOrder(), 2);

    ASSERT_TRUE (tickUntil ([this] { return shownValue (links->getDropDown (PxLayoutLinksDlg::tapLayout, 0)) == 7
                                            && shownValue (links->getDropDown (PxLayoutLinksDlg::holdView, 2)) == 2; }));
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (holder.createComponentSnapshot (holder.getLocalBounds()), "px-layout-links.png");

    // A choice goes to the unit as a set request with the item's value.
    auto* link2 = links->getDropDown (PxLayoutLinksDlg::tapLayout, 1);
    // The choice is reported before selectByValue() returns, so the request is already made when
    // the ticking starts.
    link2->notifySynchronously = true;
    link2->selectByValue (4, true);
    EXPECT_TRUE (tickUntil ([this] { return value (layoutBlock, 4758 + 108) == 4; }));

    // A layout of -1 selects a per-preset switch instead, and the same drop-downs are bound to
    // other parameter numbers.
    links->showForSwitch (18, -1, 23);
    EXPECT_EQ (links->getTitleLabel()->getText(), "Layout Links : Per-Preset Switch 24");
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::tapLayout, 0)->paramId, 1116);
    EXPECT_EQ (links->getDropDown (PxLayoutLinksDlg::holdView, 2)->paramId, 1500);
    EXPECT_TRUE (links->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (links->isVisible());
}

TEST_F (LayoutEditorWithUnit, dropsReportTheirModeAndDragArgument)
{
    using Keys = juce::ModifierKeys;
    // Without a key the mode is 3, and holding both keys gives 3 again and not a mixture of 1 and
    // 2.
    EXPECT_EQ (FootswitchCtrl::dropModeOf (Keys()), 3);
    EXPECT_EQ (FootswitchCtrl::dropModeOf (Keys (Keys::commandModifier)), 1);
    EXPECT_EQ (FootswitchCtrl::dropModeOf (Keys (Keys::shiftModifier)), 2);
    EXPECT_EQ (FootswitchCtrl::dropModeOf (Keys (Keys::shiftModifier | Keys::commandModifier)), 3);

    // Tile 2 onto tile 5 of layout 1 with no key: "Swap Switch" with 0x00010403.
    ASSERT_NO_FATAL_FAILURE (showPage());
    editor->setSwitchViewMode (3);
    editor->setLayout (0, false);
    // The expected argument follows from this call: 0x01 is the tile dragged, 0x04 the tile
    // dropped on and 0x03 the mode.
    editor->footswitchDropped (editor->getTile (1), editor->getTile (4), 3);
    // A reference to the device's operation and not a copy, so the later checks see its current
    // argument. There is no tick before them, so the swap is still waiting.
    const auto& swap = rig->device->getOperation (OperationId::swapLayoutSwitch);
    EXPECT_EQ (swap.active, 1);
    EXPECT_EQ (swap.jobArgument, 0x00010403u);

    // A drop on the tile itself, or while the swap is still queued, queues nothing more.
    editor->footswitchDropped (editor->getTile (2), editor->getTile (2), 3);
    editor->footswitchDropped (editor->getTile (3), editor->getTile (5), 1);
    EXPECT_EQ (swap.jobArgument, 0x00010403u);
    ASSERT_TRUE (settle());

    // setSwitchIndex shows the number counted from 1.
    editor->getTile (0)->setSwitchIndex (11);
    EXPECT_EQ (editor->getTile (0)->getSwitchIndex(), 11);
}

TEST_F (LayoutEditorWithUnit, showEditsOnMakesTheUnitShowTheLayoutEdited)
{
    ASSERT_NO_FATAL_FAILURE (showPage());

    // The first refresh turned "Show Edits On: Ostra" on.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor->isFollowing(); }, waitMs));
    editor->selectLayout (3);
    EXPECT_EQ (editor->getCurrentLayout(), 3);
    // The unit counts the layout from 1, so index 3 is stored as 4.
    EXPECT_TRUE (tickUntil ([this] { return value (layoutBlock, 2237) == 4 && value (layoutBlock, 5640) == 1; }));

    // The ninth layout asks first; Cancel keeps the layout.
    dialogs.okCancelAnswer = false;
    // 12 lies beyond the last index, 8, and still leads to the question about layout 9.
    editor->selectLayout (12);
    EXPECT_EQ (editor->getCurrentLayout(), 3);
    ASSERT_FALSE (dialogs.okCancelBoxes.empty());
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.startsWith ("Layout 9 is the \"Master Layout Menu\""));
}

TEST_F (LayoutEditorWithUnit, aChannelFunctionOffersTheChannelsOfTheBlockItsValueNames)
{
    // Switch 1 taps an effect's "Chan Select" on the amp (list index 0, four channels).
    set (layoutBlock, 0, 4);
    set (layoutBlock, 108, 1);
    set (layoutBlock, 324, 0);
    ASSERT_NO_FATAL_FAILURE (showPage());

    // Row 5 of the tap side holds the channel choice, whose list depends on the block named by the
    // function's value.
    auto* channelChoice = editor->getFunctionDropDown (true, 5);
    ASSERT_NE (channelChoice, nullptr);
    EXPECT_TRUE (tickUntil ([channelChoice] { return channelChoice->isVisible() && channelChoice->getNumItems() == 4; }))
        << channelChoice->getNumItems();

    // The block changed on the unit to a one-channel Feedback Send (index 18): one channel to choose.
    set (layoutBlock, 324, 18);
    EXPECT_TRUE (tickUntil ([channelChoice] { return channelChoice->getNumItems() == 1; })) << channelChoice->getNumItems();

    // An index beyond the unit's list changes no channel list.
    set (layoutBlock, 324, 500);
    // Row 4 losing its selection shows that the page has read the 500. Without this wait, the
    // unchanged count below could simply mean that nothing had arrived yet.
    ASSERT_TRUE (tickUntil ([this] { return editor->getFunctionDropDown (true, 4)->getSelectedIndex() < 0; }));
    EXPECT_EQ (channelChoice->getNumItems(), 1);
}

TEST_F (LayoutEditorWithUnit, aLooperTileHasItsFunctionsDefinitionReadOnce)
{
    set (layoutBlock, 2, 8); // switch 3 taps the looper
    // Messages sent while the fixture was being built are dropped, so the count starts with the
    // showing of the page.
    unit->clearLog();
    ASSERT_NO_FATAL_FAILURE (showPage());

    // Counts the requests with id 28 for parameter 108 + 2 = 110, the tap function of switch 3.
    // The fields are looked at only after the message has been parsed.
    const auto definitionRequests = [this]
    {
        int count = 0;

        for (const auto& message : unit->getReceivedMessages())
            if (ParamMessageHalf half; ParamCodec::parse (message, half) && half.requestId == 28 && half.a == layoutBlock && half.b == 108 + 2)
                ++count;

        return count;
    };

    // Waits for exactly one, so a second request arriving in the same pass would let the wait run
    // out and fail.
    EXPECT_TRUE (tickUntil ([&] { return definitionRequests() == 1; })) << definitionRequests();

    // Read again, the same category asks nothing more.
    for (int i = 0; i < 10; ++i)
        tick();

    ASSERT_TRUE (settle());
    EXPECT_EQ (definitionRequests(), 1);
}

TEST_F (LayoutEditorWithUnit, theArrowsAndMenuButtonsBesideTheLayoutButtonsShowTheirWholePictures)
{
    ASSERT_NO_FATAL_FAILURE (showPage());
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (editor->createComponentSnapshot ({ 0, 0, 470, 300 }), "px-switch-editor-layout-buttons.png");

    // Counts pixels that are both more than half opaque and bright, so transparent or dark
    // background does not count.
    const auto litPixels = [] (const juce::Image& image)
    {
        int lit = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 0x80 && image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        return lit;
    };

    for (const auto* name : { "btnLayoutUp", "btnLayoutDown", "btnLayoutMenu", "btnEditMenu", "btnSwitchEditMenu" })
    {
        auto* button = dynamic_cast<juce::DrawableButton*> (editor->findWidget (name));
        ASSERT_NE (button, nullptr) << name;
        auto* picture = button->getNormalImage();
        ASSERT_NE (picture, nullptr) << name;

        // The picture lies within its button, which paints all of it: the same pixels as the picture alone.
        const auto area = picture->getDrawableBounds().getSmallestIntegerContainer();
        EXPECT_TRUE (button->getLocalBounds().contains (area)) << name << ": the picture " << area.toString() << " in " << button->getLocalBounds().toString();

        // Sized by the right and bottom edges and not by width and height, because the picture is
        // drawn at its own position: one starting at x = 3 and 10 wide needs 13 columns. The
        // minimum of 1 avoids an image without pixels.
        juce::Image alone (juce::Image::ARGB, juce::jmax (1, area.getRight()), juce::jmax (1, area.getBottom()), true);
        {
            // The inner block ends the drawing before the pixels are counted.
            juce::Graphics g (alone);
            picture->draw (g, 1.0f);
        }

        juce::Image painted (juce::Image::ARGB, juce::jmax (1, button->getWidth()), juce::jmax (1, button->getHeight()), true);
        {
            juce::Graphics g (painted);
            // With false the button's own transparency is applied, so a faded button would count
            // fewer lit pixels.
            button->paintEntireComponent (g, false);
        }

        // Keeps the next comparison meaningful: two empty images would agree with each other.
        EXPECT_GT (litPixels (alone), 10) << name;
        // Two pixels of difference are allowed, while a picture cut off or shrunk by its button
        // would lose more.
        EXPECT_NEAR (litPixels (painted), litPixels (alone), 2) << name << ": the button paints a speck of its picture";
    }
}
