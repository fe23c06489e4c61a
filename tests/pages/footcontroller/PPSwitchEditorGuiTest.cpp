/*
 * Runs the whole editor against a simulated unit and checks the switch page from both ends: what
 * the page shows, and what the unit's own state holds afterwards. The fixture seeds the unit,
 * starts the application, opens the page by command and hands the tests small helpers for
 * selecting, clicking and reading back. Replies arrive through the message loop, so a check on
 * something that depends on the unit first waits for a condition, with a time limit. Switches,
 * layouts and blocks are addressed by index from 0, while the texts on screen count from 1.
 */
#include "app/ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "device/CorvaDeviceManager.h"
#include "layout/ParamEvent.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "support/MessageQueueDrain.h"
#include "support/UnitRoundTrip.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <functional>
#include <map>

// The per-preset switch editor in the running editor, against the simulated unit: opening it,
// each command read back from the unit's block 200, the Overrides view, a preset change, and a
// unit whose answers come late, get lost or arrive garbled.

namespace
{
    using Slot = MainContentComponent::PageSlot;
    // The parameter block that holds a preset's switch definitions, ring colours at 1069 onwards
    // and overrides at 960 onwards. The layouts themselves are in block 199, which the override
    // tests write directly.
    constexpr int block = 200;

    // Each test starts with the page open and switch 1 selected. Switch 3 (index 2) is the one
    // with content: a tap, a hold, a custom label and a ring colour.
    class PPSwitchEditorTest : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();

            // The unit's preset carries a few switches of its own before the editor connects.
            setOnUnit (PPSwitchEditor::paramOf (true, 0, 2), 2); // switch 3 taps: preset, "Select in Bank"
            setOnUnit (PPSwitchEditor::paramOf (true, 1, 2), 1);
            setOnUnit (PPSwitchEditor::paramOf (true, 2, 2), 3);
            setOnUnit (PPSwitchEditor::paramOf (true, 4, 2), 7);
            setOnUnit (PPSwitchEditor::paramOf (false, 0, 2), 3); // and holds: scene
            setOnUnit (1069 + 2, 5);                              // a blue ring
            setText (PPSwitchEditor::paramOf (true, 3, 2), "SOLO");

            start (shippedEditorSkin());
            auto* dm = services().getDeviceManager();
            // Opening the page waits for a known firmware version and an idle operation queue, so
            // the start-up traffic is over before the page sends its own requests. A failed ASSERT
            // in SetUp keeps the test body from running.
            ASSERT_TRUE (runMessageLoopUntil ([dm]
                                              { return dm->isVersionValid() && dm->getOperationQueue().isEmpty(); },
                                              60000));

            services().getCommandTarget()->invokeCommand (2513);
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return page().isVisible(); },
                                              30000));
            // Starting and opening must not raise a warning. Tests that count message boxes rely
            // on this list being empty here.
            ASSERT_TRUE (dialogs.messageBoxes.empty());
        }

        PPSwitchEditor& page() { return *dynamic_cast<PPSwitchEditor*> (content().getPage (Slot::perPresetSwitchEditor)); }

        // Reads the simulated unit's state and not the editor's copy, so a matching value proves
        // that a command really reached the unit. The state stores floats; the cast gives back the
        // whole numbers used in this block.
        int onUnit (int param) { return (int) unit->getState().getParameter (block, 0, param); }
        // Changes the unit behind the editor's back. Nothing is told to the page here, so a test
        // has to wait until the page shows the new value.
        void setOnUnit (int param, int value) { unit->getState().setParameter (block, 0, param, (float) value); }

        void setText (int firstParam, const juce::String& text)
        {
            // A label takes one parameter per character. The rest is filled with 0, so "SOLO"
            // writes four character codes and then zeros up to customLabelLength, and no tail of a
            // longer earlier label remains.
            for (int k = 0; k < PPSwitchEditor::customLabelLength; ++k)
                setOnUnit (firstParam + k, k < text.length() ? (int) text[k] : 0);
        }

        void select (int p)
        {
            // triggerClick only posts the click, so the selection changes later, in the message
            // loop. Code that went on without the wait could still act on the previously selected
            // switch.
            page().getTile (p)->triggerClick();
            ASSERT_TRUE (runMessageLoopUntil ([this, p]
                                              { return page().getSelectedSwitch() == p; },
                                              30000));
        }

        /** Waits until the Functions panel shows what the unit holds for the selected switch. */
        bool waitForPanel (bool tap, int field, int value, int timeoutMs = 20000)
        {
            // The reply count matters when the expected value is 0: a record that has had no
            // answer yet could hold 0 as well, and the wait would end before the unit had said
            // anything.
            return runMessageLoopUntil ([=]
                                        { return page().getSideRecord (tap, field).replyCount > 0 && page().getSideRecord (tap, field).value == value; },
                                        timeoutMs);
        }

        // Sends the event straight from the widget, without mouse or focus, so its listeners react
        // as they do to a user's action. The widget must also be a KELEffectParam; the cast
        // crosses from one base class to the other, and a null result fails the test before it is
        // used.
        void click (juce::ChangeBroadcaster* widget, int code)
        {
            auto* binding = dynamic_cast<KELEffectParam*> (widget);
            ASSERT_NE (binding, nullptr);
            binding->sendParamEvent (code, true, 0);
        }

        // Stores a picture of the whole main window. No check depends on it; the callers drain the
        // message queue first so that outstanding updates are in the picture.
        void keep (const char* name)
        {
            auto& window = *application->getMainWindow();
            keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), name);
        }
    };
} // namespace

// Follows the values seeded in SetUp onto the page, first on the tile and then in the Functions
// panel. Category 2 with function 1 has to read "Preset, Select in Bank".
TEST_F (PPSwitchEditorTest, opensOnTheDefinitionsWithTheUnitsSwitchesOnTheTiles)
{
    // View mode 1 is the Definitions view and 0 the Overrides view; the two are shown in turn,
    // never together.
    EXPECT_EQ (page().getViewMode(), 1);
    EXPECT_EQ (page().getSelectedSwitch(), 0);
    EXPECT_TRUE (page().getDefinitionsView()->isVisible());
    EXPECT_FALSE (page().getOverridesView()->isVisible());

    auto* tile = page().getTile (2);
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (tile->getCaptionLabel()->getText(), "PP#3");
    ASSERT_TRUE (runMessageLoopUntil ([tile]
                                      { return tile->getTapLabel()->getText() == "TAP: Preset, Select in Bank"; },
                                      20000))
        << tile->getTapLabel()->getText() << " | replies " << page().getSwitchRecord (2).tapCategory.replyCount << " pending "
        << (int) page().getSwitchRecord (2).tapCategory.pending << " requests " << page().getNumPending() << " visible "
        << page().isVisible() << " period " << services().getSettings()->refreshPeriodMs.load();
    // Only the category is compared, because SetUp gives the hold no function and the words after
    // the comma are therefore not fixed by this test.
    EXPECT_TRUE (tile->getHoldLabel()->getText().startsWith ("HOLD: Scene, "));
    // The ring is a parameter of its own, so its answer can come after the tap text and needs its
    // own wait. The colour number is the index into the image paths: 5 gives the blue ring.
    ASSERT_TRUE (runMessageLoopUntil ([this, tile]
                                      { return tile->getRingImagePath() == page().getRingImagePaths()[5]; },
                                      20000));

    // Selecting switch 3 shows its functions, its custom label and its ring colour.
    select (2);
    ASSERT_TRUE (waitForPanel (true, PPSwitchEditor::fieldValue1, 7));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getSideRecord (true, PPSwitchEditor::fieldCustom).text == "SOLO"; },
                                      20000));
    // Swatches are numbered like the ring colours, so the swatch for the unit's value 5 is the one
    // that is switched on.
    EXPECT_TRUE (page().getSwatch (5)->getToggleState());
    EXPECT_TRUE (page().getSideDropDown (true, PPSwitchEditor::fieldValue1)->isVisible());
    ASSERT_TRUE (drainMessageQueue());
    keep ("PPSwitchEditor-definitions");
}

// A table of commands run one after another on the same page and unit. The rows build on each
// other: Off works on the switch the first row selected, and each reset works on the switch the
// paste before it filled, so they can't be reordered or run alone.
TEST_F (PPSwitchEditorTest, eachCommandChangesTheUnitsBlock200AsItSays)
{
    struct Case
    {
        const char* what;
        // An ASSERT that fails in here leaves only this function, not the test. The loop below
        // still goes on to compare the expected values.
        std::function<void()> act;
        std::map<int, int> expected; // block-200 parameter -> value on the unit
    };

    // Gives paramOf as a plain int, the key type of the expected map.
    const auto p = [] (bool tap, int field, int sw)
    { return (int) PPSwitchEditor::paramOf (tap, field, sw); };

    // For a custom label the expected parameters are those of single characters: the first is 'S',
    // the one at +3 is the 'O' that ends "SOLO", and the one at +4 must be 0, which shows that the
    // text was ended as well as copied.
    const Case cases[] = {
        { "the Red swatch colours switch 3's ring",
          [this]
          { select (2); click (page().getSwatch (1), ParamEvent::clicked); },
          { { 1069 + 2, 1 } } },
        { "Off turns switch 3's ring off",
          [this]
          { click (page().getButton ("btnColorOff"), ParamEvent::clicked); },
          { { 1069 + 2, 12 } } },
        { "copying switch 3's tap and pasting it into switch 6's hold writes the hold",
          [this]
          {
              select (2);
              // Copy takes what the panel knows about the selected switch. Waiting for the value 7
              // and then for the full label makes sure that switch 3's data has arrived, and not
              // just its selection.
              ASSERT_TRUE (waitForPanel (true, PPSwitchEditor::fieldValue1, 7));
              ASSERT_TRUE (runMessageLoopUntil ([this]
                                                { return page().getSideRecord (true, PPSwitchEditor::fieldCustom).text == "SOLO"; },
                                                20000));
              click (page().getButton ("btnTapCopy"), ParamEvent::clicked);
              select (5);
              click (page().getButton ("btnHoldPaste"), ParamEvent::clicked);
          },
          { { p (false, 0, 5), 2 }, { p (false, 1, 5), 1 }, { p (false, 2, 5), 3 }, { p (false, 4, 5), 7 }, { p (false, 3, 5), 'S' }, { p (false, 3, 5) + 3, 'O' }, { p (false, 3, 5) + 4, 0 } } },
        { "Reset of switch 6's hold, confirmed, sets its function back",
          [this]
          { click (page().getButton ("btnHoldClear"), ParamEvent::clicked); },
          { { p (false, 0, 5), 0 }, { p (false, 1, 5), 0 }, { p (false, 2, 5), 0 } } },
        { "Copy Switch of switch 3, then Paste Switch on switch 10, writes the whole switch",
          [this]
          {
              select (2);
              // Unlike the function copy, this one asks the unit for the switch, so the clipboard
              // stays empty until the answers are in. Pasting before the valid flag is set would
              // only raise the "no data" box.
              page().copySwitch();
              ASSERT_TRUE (runMessageLoopUntil ([this]
                                                { return page().getSwitchClipboard().tap.valid != 0; },
                                                20000));
              select (9);
              page().pasteSwitch();
          },
          { { p (true, 0, 9), 2 }, { p (true, 1, 9), 1 }, { p (true, 4, 9), 7 }, { p (false, 0, 9), 3 }, { p (true, 3, 9), 'S' } } },
        { "Reset Switch, confirmed, clears switch 10",
          [this]
          { page().resetSwitch(); },
          { { p (true, 0, 9), 0 }, { p (false, 0, 9), 0 }, { p (true, 3, 9), 0 } } },
        { "an override choice sets the layout switch's override",
          [this]
          {
              // Overrides are stored layout after layout with 12 switches each, so 12 + 4 is
              // layout 2, switch 5. Choosing "PP# 8" must store 7, because the unit counts the
              // switches from 0 and uses -1 for none.
              auto* choice = page().getOverrideChoice (12 + 4);
              choice->selectItem (8, true); // "PP# 8", as the player chooses it
          },
          { { 960 + 12 + 4, 7 } } },
        { "Clear All Overrides sets every override to none",
          [this]
          { setOnUnit (960 + 40, 3); click (page().getButton ("btnClearAll"), ParamEvent::clicked); },
          { { 960, -1 }, { 960 + 16, -1 }, { 960 + 40, -1 }, { 1067, -1 } } },
    };

    // When Clear All Overrides runs, 976 still holds the 7 of the row before and 1000 has just
    // been set on the unit. Both must end at -1, as must 960 and 1067, the first and last of the
    // 108 overrides (9 layouts of 12).
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        row.act();

        // The names are copied into ordinary captures because C++17 does not let a lambda capture
        // a structured binding. EXPECT is used so that one wrong parameter doesn't hide the others
        // of the same row.
        for (const auto& [param, value] : row.expected)
            EXPECT_TRUE (runMessageLoopUntil ([&, param = param, value = value]
                                              { return onUnit (param) == value; },
                                              20000))
                << "parameter " << param << " is " << onUnit (param) << ", not " << value;
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
    // Only the two resets ask for confirmation. Clearing all overrides, pasting and colouring go
    // ahead without a question, so a third entry here would mean that a command has started to
    // ask.
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 2u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "Reset hold function for switch 6?");
    EXPECT_EQ (dialogs.okCancelBoxes[1].text, "Are you sure you want to reset the tap and hold in the current switch?");
}

TEST_F (PPSwitchEditorTest, emptyClipboardsSayTheyHaveNoDataAndSendNothing)
{
    // The value to compare with at the end: switch 1's hold category, which a paste that went
    // through by mistake would be able to change.
    const auto before = onUnit (PPSwitchEditor::paramOf (false, 0, 0));
    page().pasteSwitch();
    click (page().getButton ("btnHoldPaste"), ParamEvent::clicked);

    // A paste right after a copy, before the unit has answered, finds the switch clipboard empty.
    page().copySwitch();
    // The message loop has not run since copySwitch, so no answer can have been taken in. The
    // paste has to refuse and not write a half-filled switch.
    page().pasteSwitch();

    ASSERT_EQ (dialogs.messageBoxes.size(), 3u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Switch clipboard has no data.");
    EXPECT_EQ (dialogs.messageBoxes[1].text, "Function clipboard has no data.");
    EXPECT_EQ (dialogs.messageBoxes[2].text, "Switch clipboard has no data.");
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");

    // Whatever the pastes could have started has run once the device model has nothing left to
    // do, and has reached the unit once it has answered a probe sent after.
    auto* dm = services().getDeviceManager();
    // The order counts: first the queue must be empty, so that nothing is left to send, and then
    // the probe follows whatever was sent. Comparing earlier could pass simply because a wrong
    // write was still on its way.
    ASSERT_TRUE (runMessageLoopUntil ([dm]
                                      { return dm->getOperationQueue().isEmpty(); },
                                      60000));
    ASSERT_TRUE (roundTripToUnit (*services().getEngine()));
    EXPECT_EQ (onUnit (PPSwitchEditor::paramOf (false, 0, 0)), before);
}

// Layout names and switch functions come from block 199 and the overrides from block 200; the view
// joins the two. Row 3 is layout 1, switch 4 throughout.
TEST_F (PPSwitchEditorTest, theOverridesViewShowsTheLayoutsAndJumpsToTheOverridingSwitch)
{
    auto& state = unit->getState();
    state.setParameter (199, 0, 1944, (float) 'R');
    state.setParameter (199, 0, 1945, (float) 'i');
    state.setParameter (199, 0, 1946, (float) 'g');
    state.setParameter (199, 0, 3, 3); // layout 1, switch 4 taps: scene
    // The stored 5 counts from 0, so the jump must select tile index 5, which the page calls PP#
    // 6.
    setOnUnit (960 + 3, 5);            // and PP# 6 replaces it in this preset

    click (page().getPageLabel (0), ParamEvent::select);
    ASSERT_EQ (page().getViewMode(), 0);
    EXPECT_TRUE (page().getOverridesView()->isVisible());
    EXPECT_FALSE (page().getDefinitionsView()->isVisible());

    auto* jump = page().getJumpLabel (3);
    // The jump label appears only once the override has been read, which makes it the sign that
    // the answer has arrived.
    ASSERT_TRUE (runMessageLoopUntil ([jump]
                                      { return jump->isVisible(); },
                                      20000));
    EXPECT_FALSE (page().getJumpLabel (4)->isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getLayoutHeader (0)->getText() == "LAYOUT 1: Rig"; },
                                      20000))
        << page().getLayoutHeader (0)->getText();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getTypeLabel (3)->getText().startsWith ("Scene, "); },
                                      20000))
        << page().getTypeLabel (3)->getText();
    // The choice is compared by the item's value and not by its position, since the list also has
    // an entry for none. Without a selection there may be no item, hence the null check.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          auto* choice = page().getOverrideChoice (3);
                                          auto* item = choice->getItem (choice->getSelectedIndex());
                                          return item != nullptr && item->value == 5;
                                      },
                                      20000));
    ASSERT_TRUE (drainMessageQueue());
    keep ("PPSwitchEditor-overrides");

    // Jumping does two things, and both are awaited together: it returns to the Definitions view
    // and selects the overriding switch.
    click (jump, ParamEvent::select);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getViewMode() == 1 && page().getSelectedSwitch() == 5; },
                                      20000));
    EXPECT_TRUE (page().getTile (5)->getToggleState());
}

// An override that is still unknown must not be taken for 0, because 0 is a real choice, PP# 1.
TEST_F (PPSwitchEditorTest, anOverrideTheUnitHasNotAnsweredShowsNoSwitchAndNoJump)
{
    // Layout 1's switch 5 taps a scene; every answer about its override in this preset is lost.
    unit->getState().setParameter (199, 0, 4, 3);
    // Limits the fault to answers about one parameter, 964. The rest of the traffic runs normally,
    // so the page can fill in everything else.
    SimulatedUnitPorts::FaultTarget target;
    target.function = 0x01;
    target.a = block;
    target.b = 960 + 4;
    unit->setFaultTarget (target);
    // The count is far more than the repeated requests during this test should use up, so the
    // override stays unanswered until it is set back to 0 below.
    unit->dropNextReplies (1000);

    click (page().getPageLabel (0), ParamEvent::select);
    // The layout's own function arriving shows that the page has been reading the unit, so the
    // checks below don't just look at a page that has received nothing.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getTypeLabel (4)->getText().startsWith ("Scene, "); },
                                      20000))
        << page().getTypeLabel (4)->getText();

    EXPECT_FALSE (page().getJumpLabel (4)->isVisible()) << "no switch is known to override it";
    auto* choice = page().getOverrideChoice (4);
    auto* item = choice->getItem (choice->getSelectedIndex());
    EXPECT_TRUE (item == nullptr || item->value != 0) << "not PP# 1";

    // Ends the fault before the fixture shuts down, so the remaining traffic is answered normally.
    unit->dropNextReplies (0);
    unit->setFaultTarget ({});
}

TEST_F (PPSwitchEditorTest, aPresetChangeShowsTheNewPresetsSwitchesAndDropsUnsavedEdits)
{
    auto& state = unit->getState();
    // This is a copy; changes to it take effect only through setPreset. The unit stays on preset 0
    // meanwhile.
    auto other = state.getPreset (1);
    other.values[SimulatedUnitState::parameterKey (block, 0, 0)] = 8;  // switch 1 taps: looper
    other.values[SimulatedUnitState::parameterKey (block, 0, 24)] = 1; // "Play/Stop"
    state.setPreset (1, other);

    auto* tile = page().getTile (0);
    // Preset 0 gives switch 1 no tap function, so the tile shows "--". Seeing this first proves
    // that the later looper text comes from the preset change.
    ASSERT_TRUE (runMessageLoopUntil ([tile]
                                      { return tile->getTapLabel()->getText().startsWith ("TAP: --"); },
                                      20000))
        << tile->getTapLabel()->getText();

    // An edit of preset 0 that is not saved is gone when the preset changes.
    click (page().getSwatch (3), ParamEvent::clicked);
    // Switch 1 is still selected from the start, so the swatch writes 1069 itself. The edit must
    // have reached the unit, or its disappearance later would prove nothing.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return onUnit (1069) == 3; },
                                      20000));

    services().getDeviceManager()->requestChangePreset (1, false);
    ASSERT_TRUE (runMessageLoopUntil ([tile]
                                      { return tile->getTapLabel()->getText() == "TAP: Looper, Play/Stop"; },
                                      20000))
        << tile->getTapLabel()->getText();

    // The looper's Play/Stop shows green when the switch has no colour of its own.
    ASSERT_TRUE (runMessageLoopUntil ([this, tile]
                                      { return tile->getRingImagePath() == page().getRingImagePaths()[4]; },
                                      20000));
    // The saved preset 0 has no entry for the ring at all: the edit lived only in the unit's
    // working state and was dropped instead of being stored by the change.
    EXPECT_EQ (state.getPreset (0).values.count (SimulatedUnitState::parameterKey (block, 0, 1069)), 0u);
}

// Covers two dangers of slow answers: a page that stops asking after a failed request, and an
// answer for the old selection that is shown for the new one.
TEST_F (PPSwitchEditorTest, lateLostAndGarbledAnswersNeitherLandOnTheWrongSwitchNorStopThePage)
{
    select (4);
    ASSERT_TRUE (waitForPanel (true, PPSwitchEditor::fieldCategory, 0));

    // The unit's answers about switch 5's tap function: lost, then garbled, then late.
    SimulatedUnitPorts::FaultTarget target;
    target.function = 0x01;
    target.a = block;
    // The fault hits only the tap function of switch 5. Its category, written just below, is
    // answered normally.
    target.b = PPSwitchEditor::paramOf (true, 1, 4);
    unit->setFaultTarget (target);
    unit->dropNextReplies (2);
    unit->garbleNextReplies (1);

    setOnUnit (PPSwitchEditor::paramOf (true, 0, 4), 4); // effect
    setOnUnit (PPSwitchEditor::paramOf (true, 1, 4), 2); // "Chan Toggle"
    // The longer limit leaves room for the failed attempts: two lost answers and a garbled one
    // come before the value 2 can arrive.
    ASSERT_TRUE (waitForPanel (true, PPSwitchEditor::fieldFunction, 2, 60000));
    ASSERT_TRUE (waitForPanel (true, PPSwitchEditor::fieldCategory, 4));

    // A late answer about switch 5's tap function arrives after switch 8 was selected: it stays out
    // of the panel, which shows switch 8's. The unit holds it until the selection has been made.
    target.requestId = 27;
    unit->setFaultTarget (target);
    // The delay is far longer than the waits in this test, so the answer does not arrive by
    // itself; sendWaitingRepliesNow lets it go at the chosen moment.
    unit->answerNextLate (1, 600000);
    setOnUnit (PPSwitchEditor::paramOf (true, 1, 4), 3);
    // The selection may change only while the request is open. Otherwise the answer would come in
    // for switch 5 in the ordinary way and the case would not be tested.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getSideRecord (true, PPSwitchEditor::fieldFunction).pending != 0; },
                                      20000));
    select (7);

    // The request may still be on its way to the unit: what it holds is let go until it holds nothing.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          unit->sendWaitingRepliesNow();
                                          return unit->waitUntilIdle (1);
                                      },
                                      20000));
    // With nothing pending, the late answer has been dealt with and switch 8's own values have
    // been read. Switch 8 has no function, so a 3 in the panel could only have come from switch 5.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page().getNumPendingPageReads() == 0 && page().getSideRecord (true, PPSwitchEditor::fieldFunction).pending == 0; },
                                      20000));
    EXPECT_EQ (page().getSelectedSwitch(), 7);
    EXPECT_EQ (page().getSideRecord (true, PPSwitchEditor::fieldCategory).value, 0);
    EXPECT_EQ (page().getSideRecord (true, PPSwitchEditor::fieldFunction).value, 0);

    // A reply straight to the page about another switch changes nothing either.
    page().handleParamValue (block, PPSwitchEditor::paramOf (true, 1, 4), 3);
    // The second call is for the hold's custom label, character 1, as 65 or "A". Switch 8's label
    // text must stay empty.
    page().handleParamState (block, PPSwitchEditor::paramOf (false, 3, 4) + 1, 65, "A");
    EXPECT_EQ (page().getSideRecord (true, PPSwitchEditor::fieldFunction).value, 0);
    EXPECT_TRUE (page().getSideRecord (false, PPSwitchEditor::fieldCustom).text.isEmpty());

    unit->setFaultTarget ({});
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (PPSwitchEditorTest, theDefaultRingColourShowsItsChoiceWithoutATickOverItsWord)
{
    // Switch 1 keeps the unit's default ring; switch 3 has a blue one.
    auto* defaultButton = page().getDefaultColourButton();
    // The page chooses this button when the selected switch has no ring colour of its own.
    ASSERT_NE (defaultButton, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([defaultButton]
                                      { return defaultButton->getToggleState(); },
                                      20000));
    ASSERT_TRUE (drainMessageQueue());

    // A tick would be a visible child component on top of the button, so none of the children may
    // be visible even while the button is on.
    for (auto* child : defaultButton->getChildren())
        EXPECT_FALSE (child->isVisible()) << "something lies over the word \"" << defaultButton->getLabelText() << "\"";

    auto* panel = defaultButton->getParentComponent();
    // Takes some of the surroundings into the picture, cut to the panel so that the area never
    // reaches outside it.
    const auto around = defaultButton->getBounds().expanded (30, 40).getIntersection (panel->getLocalBounds());
    keepScreenshot (panel->createComponentSnapshot (around, true, 3.0f), "PPSwitchEditor-default-ring-colour");

    // A colour swatch still shows its tick.
    select (2);
    auto* blue = page().getSwatch (5);
    ASSERT_TRUE (runMessageLoopUntil ([blue]
                                      { return blue->getToggleState(); },
                                      20000));
    // Default and swatch exclude each other: choosing a switch with a blue ring has to turn the
    // default button off.
    EXPECT_FALSE (defaultButton->getToggleState());
    bool ticked = false;

    // One visible child is enough, since a swatch may have other children that stay hidden.
    for (auto* child : blue->getChildren())
        ticked = ticked || child->isVisible();

    EXPECT_TRUE (ticked);
}
