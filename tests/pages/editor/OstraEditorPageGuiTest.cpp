/*
 * Drives the block editor page against a simulated unit and checks both directions of traffic:
 * what the player's gestures make the page send, and what the unit's answers make its controls
 * show. The tests usually show a block, place values in the rig's store or feed an answer to the
 * page, and then read the controls, the shared picker or the unit's request log. Much of this
 * travels by messages, so tests run the message loop and call processPending inside the wait until
 * a condition holds. Clearing the unit's log just before a gesture lets the following count stand
 * for that gesture alone.
 */
#include "pages/ControlGestures.h"
#include "pages/OstraEditorPageFixture.h"

#include "comm/ParamCodec.h"
#include "core/StringGroupTable.h"
#include "device/DeviceOperationTable.h"
#include "device/ParamValueRequest.h"
#include "layout/EffectManager.h"
#include "librarian/PickerWindow.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"
#include "support/MessageQueueDrain.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/readouts/CabNameLabel.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>
#include <optional>

namespace
{
    /** The page with the shared picker of the main content, the unit holding a few named user cabinets. */
    class EditorCabinetPicker : public EditorPageRules
    {
    protected:
        // Adds a hidden picker to the window of the base fixture, hands it to the page and fills
        // the user bank with names. TearDown undoes this in reverse, because the page and the
        // window refer to the picker by plain pointer.
        void SetUp() override
        {
            EditorPageRules::SetUp();

            // A fatal assertion in the base SetUp merely returns from that function, so this one
            // has to stop by itself before it uses window, page and rig.
            if (HasFatalFailure())
                return;

            // The colour is filed under the cabinet's name, not its number. User slot 1 gets the
            // same name below, which is how its entry comes to carry 0xFF00C000.
            colours.addString (StringGroupTable::cabinetListId, "4x12 Green", 0xFF00C000);
            picker = std::make_unique<PickerWindow> (PickerWindow::Services { nullptr, nullptr, nullptr, &colours });
            picker->setBounds (0, 0, 1280, 414);
            // addChildComponent leaves the picker invisible, so a later isShowing() proves that
            // something opened it.
            window->addChildComponent (*picker);

            // Works on a copy and changes just the picker's fields, so that whatever else the base
            // fixture shared with the page stays in place when the whole set is handed back.
            auto shared = page->getSharedObjects();
            shared.picker = picker.get();
            shared.pickerBroadcaster = picker.get();
            shared.readPicker = [this]
            {
                // The lock is held while all three values are read, so the action, the number and
                // the pin belong to the same moment.
                const juce::ScopedLock sl (picker->getLock());
                return EffectEditorContent::SharedObjects::PickerReport { picker->getAction(), picker->getFirstChosenNumber(), picker->isPinned() };
            };
            page->setSharedObjects (shared);

            // The user bank: slot 1 named, slot 2 empty, slot 3 named.
            const auto userList = EffectManager::cabinetNameParamIds[CabinetUserBank];

            // A name's place in this list is its slot, counted from 0: "Brit 4x12" is slot 0 and
            // "Open 2x12" is slot 3. The value added with each name keeps the two lists equally
            // long.
            for (const auto* name : { "Brit 4x12", "4x12 Green", "", "Open 2x12" })
            {
                rig->effects.addParamValueText (EffectManager::cabinetBlockId, userList, name);
                rig->effects.addCabParamValue (userList, 0);
            }
        }

        void TearDown() override
        {
            // The null checks here and below cover a SetUp that stopped early. The page gives up
            // its shared objects first, since they hold raw pointers to the picker and a callback
            // that dereferences it.
            if (page != nullptr)
                page->setSharedObjects ({});

            if (window != nullptr && picker != nullptr)
                window->removeChildComponent (picker.get());

            // Destroyed after the page and the window have let go of it, and before the base
            // fixture takes those two down.
            picker.reset();
            EditorPageRules::TearDown();
        }

        /** The picker's entry numbered number. */
        const PickerItem* entry (uint32_t number) const
        {
            // The tests look an entry up again at each use and keep no pointer, because the page
            // fills the picker anew when it opens it again.
            for (const auto& item : picker->getEntries())
                if ((uint32_t) item.id == number)
                    return &item;

            // Null means that the picker does not offer this number, so a test should assert on
            // the result before reading through it.
            return nullptr;
        }

        // Serves both as the index into cabinetNameParamIds and as the bank value that the unit
        // stores for a cabinet.
        static constexpr int CabinetUserBank = 2;
        // A picker number packs bank and slot as bank * 1024 + slot. User slot 3 is 2 * 1024 + 3 =
        // 2051.
        static constexpr uint32_t userSlot (int slot) { return 2 * 1024 + (uint32_t) slot; }

        // Declared before picker, which is given its address: members are destroyed in reverse
        // order, so the table outlives the picker.
        StringGroupTable colours;
        std::unique_ptr<PickerWindow> picker;
    };
} // namespace

// Opens the picker twice on cabinet 1, first on an empty slot and then on a named one, because an
// empty slot is dimmed or not depending on whether it is the present cabinet.
TEST_F (EditorCabinetPicker, theCabinetPickerOffersEveryBankInGroupsOnThePresentCabinet)
{
    page->showBlock (62, false);
    // Parameter 0 holds the bank of cabinet 1 and parameter 4 its slot, so the present number is 2
    // * 1024 + 2 = 2050.
    storeValue (0, 2); // cabinet 1: user bank, slot 2 (empty)
    storeValue (4, 2);
    page->onCabPseudoParam (nullptr, OstraEffectEditorContent::cabinetPicker1, 1.0f);

    ASSERT_TRUE (picker->isShowing());
    EXPECT_TRUE (picker->isVisible());
    EXPECT_EQ (picker->getOwner(), page.get());
    EXPECT_TRUE (picker->areExtraButtonsVisible()) << "Manage is offered on a Cabinet block";
    EXPECT_TRUE (picker->isMarkingGroups());
    EXPECT_EQ (picker->getMarkingListId(), StringGroupTable::cabinetListId);

    const std::vector<std::pair<juce::String, int>> expectedGroups {
        { "Factory 1", 1024 }, { "Factory 2", 1024 }, { "User 1", 1024 }, { "Legacy", 189 }, { "Scratchpad", 16 }
    };
    // Fatal on purpose: the loop below indexes getBanks() by the expected list and would run past
    // the end of a shorter one.
    ASSERT_EQ (picker->getBanks().size(), expectedGroups.size());

    for (size_t i = 0; i < expectedGroups.size(); ++i)
    {
        EXPECT_EQ (picker->getBanks()[i].name, expectedGroups[i].first);
        EXPECT_EQ (picker->getBanks()[i].count, expectedGroups[i].second);
    }

    // The sum of the groups above: 3 * 1024 + 189 + 16 = 3277.
    EXPECT_EQ (picker->getEntries().size(), (size_t) 3277);
    EXPECT_EQ (picker->getShownBank(), 2) << "the group of the present cabinet";
    EXPECT_EQ (picker->getSelectedNumber(), userSlot (2));

    ASSERT_NE (entry (userSlot (1)), nullptr);
    // The shown number counts from one, so slot 1 reads U.0002.
    EXPECT_TRUE (entry (userSlot (1))->numberText.startsWith ("U.0002"));
    EXPECT_EQ (entry (userSlot (1))->nameText, "4x12 Green");
    EXPECT_EQ (entry (userSlot (1))->tagColour, 0xFF00C000u) << "the player's colour for the name";
    EXPECT_FALSE (entry (userSlot (1))->dimmed);
    EXPECT_EQ (entry (userSlot (2))->nameText, "<EMPTY>");
    EXPECT_FALSE (entry (userSlot (2))->dimmed) << "the present cabinet is never dimmed";
    // The first Legacy number is 3072 and the last Scratchpad number 4111. Legacy has 189 entries
    // and ends at 3260, while Scratchpad starts at 4096, so an entry's number is not its position
    // in the list.
    EXPECT_TRUE (entry (3 * 1024 + 0) != nullptr && entry (4 * 1024 + 15) != nullptr);

    // On another slot the empty one is offered dimmed.
    storeValue (4, 3);
    // Opening again rebuilds the entries from the stored slot, now 3, which leaves slot 2 as an
    // ordinary empty one.
    page->onCabPseudoParam (nullptr, OstraEffectEditorContent::cabinetPicker1, 1.0f);
    EXPECT_TRUE (entry (userSlot (2))->dimmed);
    EXPECT_EQ (picker->getSelectedNumber(), userSlot (3));

    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-cabinet-picker.png");

    // Choosing another block's page closes the picker.
    page->showBlock (0, false);
    EXPECT_FALSE (picker->isShowing());
}

// Follows a choice out to the unit and the unit's reports back to the open picker, then checks two
// things the page has to ignore: a report for the other cabinet and an answer meant for another
// user of the shared picker.
TEST_F (EditorCabinetPicker, aChoiceSetsBankAndNumberOnTheUnitAndTheChoiceFollowsTheUnitsAnswers)
{
    page->showBlock (62, false);
    // Cabinet 2 keeps its bank in parameter 1 and its slot in parameter 5.
    storeValue (1, 2); // cabinet 2: user bank, slot 0
    storeValue (5, 0);
    page->onCabPseudoParam (nullptr, OstraEffectEditorContent::cabinetPicker2, 1.0f);
    ASSERT_TRUE (picker->isShowing());
    // The pin keeps the picker open after the choice, which the later steps need in order to watch
    // the selection move.
    picker->setPinned (true);
    unit->clearLog();

    picker->choose (userSlot (3));
    // The choice does not reach the unit within choose(). The loop delivers the messages and
    // processPending moves the page's queue on, until both the bank and the slot have arrived.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->processPending();
                                          return requestsFor (9, 62).size() >= 2;
                                      },
                                      waitMs));
    const auto sent = requestsFor (9, 62);
    // Field b is the parameter. The chosen 2051 is split into bank 2051 / 1024 = 2 and slot 3, and
    // the bank goes out before the slot. Both values travel as the bits of a float.
    EXPECT_EQ (sent[0].b, 1u);
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (sent[0].value), 2.0f);
    EXPECT_EQ (sent[1].b, 5u);
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (sent[1].value), 3.0f);
    EXPECT_TRUE (picker->isShowing()) << "pinned, the picker stays open";

    // The unit reports another cabinet (from its front panel): the open choice follows.
    storeValue (1, 2);
    // The selection is worked out from bank and slot together, so both are in the store before the
    // report arrives: 2 * 1024 + 1 = 2049.
    storeValue (5, 1);
    report (nullptr, 5, 1);
    EXPECT_EQ (picker->getSelectedNumber(), userSlot (1));

    // A report of cabinet 1's slot is not the open picker's.
    storeValue (4, 3);
    // Slot 3 of cabinet 1 would turn the selection into 2051 if the page did not compare the
    // reported parameter with the cabinet the picker was opened for.
    report (nullptr, 4, 3);
    EXPECT_EQ (picker->getSelectedNumber(), userSlot (1));

    // A drop-down's answer through the shared picker is not the page's.
    picker->showPicker (nullptr, std::vector<PickerItem> (3), 0, "Type");
    unit->clearLog();
    // The picker was just shown with a null owner and three plain entries, so this answer does not
    // belong to the page although it comes from the picker the page listens to.
    picker->choose (2);
    ASSERT_TRUE (drainMessageQueue());
    page->processPending();
    // An empty log proves nothing until the choice has had its chance to travel, hence the drained
    // queue, the processed page and a full round trip before the check.
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_TRUE (requestsFor (9, 62).empty());

    // Cancel closes it.
    page->onCabPseudoParam (nullptr, OstraEffectEditorContent::cabinetPicker2, 1.0f);
    picker->answer (NumberedPicker::cancelled);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! picker->isShowing(); }, waitMs));
    // With the parameter back at noParam the page no longer regards a cabinet choice as open.
    EXPECT_EQ (page->cabPickerParam, EffectEditorContent::noParam);
}

// Name labels are fed by reports that may come in any order, while the picker takes its selection
// from the stored values. The test feeds the two separately to tell them apart.
TEST_F (EditorCabinetPicker, theNameControlsShowTheReportedCabinetAndOpenThePicker)
{
    page->showBlock (62, false);
    auto* name1 = dynamic_cast<CabNameLabel*> (addControl ("labelCabName", OstraEffectEditorContent::cabinetName1));
    auto* name2 = dynamic_cast<CabNameLabel*> (addControl ("labelCabName", OstraEffectEditorContent::cabinetName2));
    ASSERT_TRUE (name1 != nullptr && name2 != nullptr);
    // Kept from before the reports, to show later that a slot without a bank leaves the text as it
    // was.
    const auto name2Before = name2->getText();

    // Cabinet 1 gets bank 2 and slot 1. Cabinet 2 gets slot 9 alone, so its bankKind stays at -1,
    // the mark for a bank not yet known.
    report (nullptr, 0, 2);
    report (nullptr, 4, 1);
    report (nullptr, 5, 9);
    EXPECT_EQ (name1->bankKind, 2);
    EXPECT_EQ (name1->cabNumber, 1);
    EXPECT_EQ (name1->getText(), "4x12 Green");
    EXPECT_EQ (name1->findColour (juce::Label::textColourId), juce::Colour (CabNameLabel::standardColour));
    EXPECT_EQ (name2->bankKind, -1);
    EXPECT_EQ (name2->cabNumber, 9);
    EXPECT_EQ (name2->getText(), name2Before) << "no bank yet: nothing to show";

    // These go to the store, not to the label, and are enough for the picker to open at 4 * 1024 +
    // 9 = 4105.
    storeValue (1, 4);
    storeValue (5, 9);
    page->onControlPressed (name2); // a click on the name
    ASSERT_TRUE (picker->isShowing());
    EXPECT_EQ (picker->getSelectedNumber(), 4 * 1024u + 9) << "the name control opens the picker on its own slot";

    // The IR Player's name control: bank and number from parameters 0 and 1; its picker has no Manage.
    constexpr uint16_t irPlayer = 195;
    page->showBlock (irPlayer, false);
    EXPECT_FALSE (picker->isShowing());
    // Clears the controls of the Cabinet block before the new label is added; name1 and name2 are
    // not used from here on.
    page->clearPageControls();
    auto* irName = dynamic_cast<CabNameLabel*> (addControl ("labelCabName", OstraEffectEditorContent::irPlayerName));
    ASSERT_NE (irName, nullptr);
    // Parameter 1 is the slot on this block, whereas on the Cabinet block it is the bank of
    // cabinet 2. The same parameter number must therefore be read according to the kind of name
    // control.
    report (nullptr, 0, 4);
    report (nullptr, 1, 12);
    EXPECT_EQ (irName->bankKind, 4);
    EXPECT_EQ (irName->cabNumber, 12);

    storeValue (0, 4);
    storeValue (1, 12);
    page->openCabPicker (OstraEffectEditorContent::irPlayerName);
    ASSERT_TRUE (picker->isShowing());
    EXPECT_FALSE (picker->areExtraButtonsVisible());
    EXPECT_EQ (picker->getSelectedNumber(), 4 * 1024u + 12);
}

// The answers are passed with a null control: parameters 15, 16 and 17 have no control here, yet
// they must still move marks on the meter and the graph, which stand for other parameters.
TEST_F (EditorPageRules, theLooperMarksItsThresholdOnTheLevelMeterAndItsTrimsOnTheGraph)
{
    page->showBlock (166, false);
    auto* meter = dynamic_cast<MoxMeterCtrl*> (addControl ("meterVuVert", 22));
    auto* graph = dynamic_cast<MoxGraphCtrl*> (addControl ("graph_looper", 0));
    ASSERT_TRUE (meter != nullptr && graph != nullptr);

    ParamStateRecord state;
    state.blockId = 166;
    state.paramId = 15;
    state.value = 0.25f;
    page->onAnswerApplied (nullptr, state);
    EXPECT_FLOAT_EQ (meter->markerLevel, 0.25f);

    // NaN compares false with everything, so an ordinary range clamp would let it through; it has
    // to be caught separately to end up as 0.
    state.value = std::numeric_limits<float>::quiet_NaN();
    page->onAnswerApplied (nullptr, state);
    EXPECT_FLOAT_EQ (meter->markerLevel, 0.0f) << "nothing the unit sends moves the mark off the meter";

    state.paramId = 16;
    state.value = 0.2f;
    page->onAnswerApplied (nullptr, state);
    state.paramId = 17;
    state.value = 0.75f;
    page->onAnswerApplied (nullptr, state);

    // The start band ends at its trim and the end band begins at its trim, so the right edge of
    // one and the left edge of the other are compared.
    auto* startBand = graph->getMarkerBandA();
    auto* endBand = graph->getMarkerBandB();
    ASSERT_TRUE (startBand != nullptr && endBand != nullptr);
    // The area is cut to whole pixels first, and adding 0.5 before the cast rounds to the nearest
    // one. With a width of 201, the trim 0.2 gives 40.2 and lands on 40, and 0.75 gives 150.75 and
    // lands on 151.
    const auto area = graph->getStyle().backgroundBounds.toType<int>();
    EXPECT_EQ (startBand->getRight(), area.getX() + (int) ((float) area.getWidth() * 0.2f + 0.5f)) << "the start trim's edge";
    EXPECT_EQ (endBand->getX(), area.getX() + (int) ((float) area.getWidth() * 0.75f + 0.5f)) << "the end trim's edge";
}

// Puts a modifier's target into the store, reports the modifier's source, and checks both the
// label's text and the requests the page sends to learn the target.
TEST_F (EditorPageRules, theControllersPageDescribesWhatEachModifierDrives)
{
    page->showBlock (2, false);
    auto* label = addControl ("labelBold", 0);
    ASSERT_NE (label, nullptr);
    label->blockId = 5; // the third modifier's source

    // What modifier 3 drives, as the unit reports it: Amp 1's gain.
    for (const auto& [param, value] : { std::pair<uint16_t, int32_t> { 0, 2 }, { 8, 58 }, { 9, 1 } })
    {
        // Parameter 8 holds the driven block, 58, and parameter 9 the driven parameter, 1. They go
        // straight into the store, so the page has not been told of them yet.
        ParamValueRecord record;
        record.blockId = 5;
        record.paramId = param;
        record.intValue = value;
        rig->effects.storeParamValue (0, record);
    }

    ParamStateRecord state;
    state.blockId = 5;
    state.paramId = 0;
    state.intValue = 2;
    unit->clearLog();
    page->onAnswerApplied (label, state);

    const auto text = dynamic_cast<juce::Label*> (label)->getText();
    // Checks just the form, a two-digit number followed by a name and a second name in brackets.
    // The exact words are compared further down with describeModifierTarget.
    EXPECT_TRUE (text.startsWith ("03 : ")) << text;
    EXPECT_TRUE (text.contains (" (") && text.endsWith (")")) << text;

    // The block and parameter are asked for.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->processPending();
                                          return requestsFor (27, 5).size() >= 2;
                                      },
                                      waitMs));
    EXPECT_EQ (requestsFor (27, 5)[0].b, 8u);
    EXPECT_EQ (requestsFor (27, 5)[1].b, 9u);

    // A later report of the driven parameter renames the source's label with what the unit now holds.
    dynamic_cast<juce::Label*> (label)->setText ({}, juce::dontSendNotification);
    // No control is passed, so the page must find the label through the block. The record still
    // carries the value 2 while the store holds 1 for parameter 9, so the text has to come from
    // the store.
    state.paramId = 9;
    page->onAnswerApplied (nullptr, state);
    juce::String expected;
    ASSERT_TRUE (rig->effects.describeModifierTarget (5, &rig->layouts, expected));
    EXPECT_EQ (dynamic_cast<juce::Label*> (label)->getText(), expected);

    // A report of another block's parameter 0 (no modifier) leaves it alone.
    dynamic_cast<juce::Label*> (label)->setText ("kept", juce::dontSendNotification);
    // The label is passed along this time, but block 58 is no modifier, so the block must decide
    // and not the control.
    state.blockId = 58;
    state.paramId = 0;
    page->onAnswerApplied (label, state);
    EXPECT_EQ (dynamic_cast<juce::Label*> (label)->getText(), "kept");
}

// Steps through the tabs by the same call for both directions and checks the wrap at either end,
// as well as the reads that a newly chosen page causes.
TEST_F (EditorPage, pageSteppingWrapsAroundTheTabsAndTheNewPageIsReadFromTheUnit)
{
    constexpr uint16_t amp = 58;
    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);
    ASSERT_TRUE (drainMessageQueue());

    int tabs = 0;

    // numTabs is the upper limit, and the wrap goes round the visible tabs, so these are counted
    // for the expectations below.
    for (int i = 0; i < EffectEditorContent::numTabs; ++i)
        if (auto* tab = page->getTabButton (i); tab != nullptr && tab->isVisible())
            ++tabs;

    // With a single tab a step would land where it started and the comparison of pages would fail.
    ASSERT_GE (tabs, 2);
    // The chosen tab is remembered by effect type, and 10 is the type of the amp block.
    const auto start = page->tabIndexByType[10];
    const auto* startPage = page->selectedPage;

    page->selectAdjacentPage (true);
    // With five tabs, a start at 4 is expected to go to (4 + 1) % 5 = 0.
    EXPECT_EQ (page->tabIndexByType[10], (start + 1) % tabs);
    EXPECT_NE (page->selectedPage, startPage);

    // The new page's controls are asked for on the unit.
    unit->clearLog();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          page->processPending();
                                          return ! requestsFor (MoxComponentComm::valueAndTextRequest, amp).empty();
                                      },
                                      waitMs));

    // Back past the first tab to the last, and forward past the last to the first.
    page->selectAdjacentPage (false);
    EXPECT_EQ (page->tabIndexByType[10], start);
    page->selectTabFromButton (page->getTabButton (0));
    page->selectAdjacentPage (false);
    EXPECT_EQ (page->tabIndexByType[10], tabs - 1);
    page->selectAdjacentPage (true);
    EXPECT_EQ (page->tabIndexByType[10], 0);
}

// Waits for a complete round of values, so that the picture shows the unit's settings and not the
// state of freshly built controls.
TEST_F (EditorPage, aPictureOfTheAmplifiersPageWithTheUnitsValues)
{
    constexpr uint16_t amp = 58;
    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);

    // Read the page's values from the unit before taking the picture: a round asked and answered.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          page->processPending();
                                          // The time stamp shows that a refresh has really
                                          // started. Without it, two counts of zero could also
                                          // mean that nothing had been asked yet.
                                          return page->lastValueRefreshMs != 0 && page->getNumPendingPageReads() == 0 && page->getNumPending() == 0; },
                                      30000));
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_TRUE (page->isPageBuilt());
    EXPECT_GT (page->getNumPageControls(), 10);
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-amp.png");
}

// Unlike the neighbouring tests, the wait loop leaves out refreshFromDevice, so the next reads can
// be started by the answers alone.
TEST_F (EditorPage, aRoundOfReadsGoesOnAsTheUnitAnswersIt)
{
    constexpr uint16_t amp = 58;
    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);
    unit->clearLog();

    // One refresh step starts the round; from then on only the unit's answers are handled. The page
    // has more controls than it asks for at once, and every one of them is asked before the round
    // counts as answered.
    page->refreshFromDevice();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->processPending();
                                          return page->getNumPendingPageReads() == 0 && page->getNumPending() == 0; },
                                      waitMs));

    EXPECT_TRUE (page->pageReadRound.empty());
    // More than twice the number allowed at once cannot have gone out in the first batch, so
    // answers must have released further reads.
    EXPECT_GT (requestsFor (MoxComponentComm::valueAndTextRequest, amp).size(), (size_t) EffectEditorContent::maxPageReadsAtOnce * 2);
}

// Makes the unit refuse the values of its current preset, waits for the notice on the page, then
// lifts the refusal and waits for the notice to go.
TEST_F (EditorPage, aPresetWhoseValuesTheUnitRefusesShowsWhyThePageIsEmpty)
{
    constexpr uint16_t amp = 58;
    const auto current = unit->getState().getCurrentPreset();
    // Asserted because a rejected command would leave the unit answering normally, and the wait
    // for the notice would then fail for an unrelated reason.
    ASSERT_TRUE (unit->applyFaultCommand ("value-errors " + juce::String (current)).startsWith ("ok"));

    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);

    // Refreshes on each turn of the loop, since the page learns of a refusal, and later of its
    // end, through the reads it makes.
    const auto refreshUntil = [&] (const std::function<bool()>& condition)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        page->refreshFromDevice();
                                        page->processPending();
                                        return condition();
                                    },
                                    waitMs);
    };

    // The notice may not exist before the first refusal, so a null pointer counts as not shown.
    const auto noticeShown = [&] { return page->readErrorNotice != nullptr && page->readErrorNotice->isVisible(); };
    ASSERT_TRUE (refreshUntil (noticeShown)) << "the page stays empty without a word";

    const auto text = page->readErrorNotice->getText();
    EXPECT_TRUE (text.startsWith ("The unit did not give the values of this block (error ")) << text;
    EXPECT_TRUE (page->getLocalBounds().contains (page->readErrorNotice->getBounds()));
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-value-errors.png");

    // Once the unit gives the values again, the notice goes.
    ASSERT_TRUE (unit->applyFaultCommand ("value-errors").startsWith ("ok"));
    EXPECT_TRUE (refreshUntil ([&] { return ! noticeShown(); }));
}

// Runs through three stages: the player turns and holds a knob, the front panel changes the same
// parameter, and the knob is released. Pointer and text must agree in each, first on the held
// value and at the end on the unit's.
TEST_F (EditorPage, aKnobHeldWhileTheFrontPanelMovesItShowsOneValueInPointerAndText)
{
    constexpr uint16_t amp = 58;
    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);

    const auto refreshUntil = [&] (const std::function<bool()>& condition)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        page->refreshFromDevice();
                                        page->processPending();
                                        return condition();
                                    },
                                    waitMs);
    };

    // A knob of the page with a readout, once the unit's values are shown.
    KELRotaryKnob* knob = nullptr;

    ASSERT_TRUE (refreshUntil ([&]
                               {
                                   // Keeps the last suitable knob. A non-empty valueText shows
                                   // that the unit's value has arrived, without which there would
                                   // be no text to compare.
                                   for (auto* component : page->pageControls)
                                       if (auto* k = dynamic_cast<KELRotaryKnob*> (component))
                                           if (k->getValueReadout() != nullptr && k->valueText.isNotEmpty() && k->isShowing() && k->paramId != 0)
                                               knob = k;
                                   return knob != nullptr;
                               }));

    const auto readout = [&] { return knob->getValueReadout()->getText(); };
    // The same position is given as the place of the mouse press, so JUCE's own drag distance is
    // zero. The knob can see a turn only against the position it got in mouseDown.
    const auto event = [&] (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, knob, knob, now, position, now, 1, false);
    };

    // The player takes hold of the knob and turns it, away from the nearer end. The knob hands the
    // turn to the page through a message: it is sent once that has been delivered, and the unit's
    // answer to it comes back while the knob is held.
    const auto turnsTaken = [&]
    {
        // Counts requests for this knob's parameter alone, as the log also holds those of other
        // controls of the block.
        size_t count = 0;

        for (const auto& request : requestsFor (ParamValueRequest::setNormalised, amp))
            count += request.b == knob->paramId ? 1 : 0;

        return count;
    };

    const auto turnsBefore = turnsTaken();
    const auto centre = knob->topArea.getCentre();
    knob->mouseDown (event (centre));
    // A pointer right of the middle is dragged 30 pixels down and any other 30 up, so a knob that
    // already stands at one end still has room to move.
    knob->mouseDrag (event (centre.translated (0.0f, knob->getAngle() > 0.0f ? 30.0f : -30.0f)));
    ASSERT_TRUE (knob->isDragging());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->processPending();
                                          // Both conditions are needed: the count shows that the
                                          // turn has gone out, and the empty queue that its answer
                                          // has been handled.
                                          return turnsTaken() > turnsBefore && page->getNumPending() == 0;
                                      },
                                      waitMs));

    const auto heldAngle = knob->getAngle();
    const auto heldText = readout();
    // Read back from the unit and not taken from the knob, because the text must show what the
    // unit stored, which may differ from what was sent.
    const auto turnedTo = unit->getState().getParameter (amp, 0, knob->paramId);
    EXPECT_EQ (heldText, SimulatedParameters::getDisplayText (amp, knob->paramId, turnedTo)) << "the text follows the turn with what the unit took";

    // The unit's front panel moves the same parameter to its minimum while the knob is held, and the
    // page hears of it.
    const auto& definition = SimulatedDefinitions::findDefinition (amp, knob->paramId);
    ASSERT_TRUE (definition.has_value());
    SimulatedFrontPanel panel (unit->getState());
    ASSERT_TRUE (panel.setParameter (amp, knob->paramId, definition->minValue));
    // Asks for the parameter again, so that an answer with the new minimum reaches the page during
    // the hold.
    page->requestValueAndText (amp, knob->paramId);
    ASSERT_TRUE (runMessageLoopUntil ([&] { page->processPending(); return page->getNumPending() == 0; }, waitMs));

    // Compared exactly, since an ignored answer leaves the angle untouched and there is no
    // rounding to allow for.
    EXPECT_EQ (knob->getAngle(), heldAngle) << "the pointer stays under the player's hand";
    EXPECT_EQ (readout(), heldText) << "and the text says what the pointer shows";
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-knob-held.png");

    // Let go, the knob shows what the unit holds (as it stores the panel's value), in both.
    knob->mouseUp (event (centre.translated (0.0f, -30.0f)));
    const auto onUnit = unit->getState().getParameter (amp, 0, knob->paramId);
    EXPECT_EQ (knob->valueText, SimulatedParameters::getDisplayText (amp, knob->paramId, onUnit));
    // The text alone could be right while the pointer stayed behind, so the angle must have left
    // its held place as well.
    EXPECT_NE (knob->getAngle(), heldAngle);
}

// Shows three blocks in turn and compares the colour marking of the type drop-down with the effect
// type the page has found.
TEST_F (EditorPage, theHeaderDropDownsUseThePickerFromTwentyFiveItemsAndColourTheAmpReverbAndDriveTypes)
{
    ASSERT_NE (page->typeDropDown, nullptr);
    ASSERT_NE (page->libraryDropDown, nullptr);
    EXPECT_EQ (page->typeDropDown->pickerThreshold, 25);
    EXPECT_EQ (page->libraryDropDown->pickerThreshold, 25);

    // A type of 0 means that the effect type is not checked; marked tells whether the entries of
    // that type's list carry the player's colours.
    struct Case
    {
        uint16_t block;
        int type;
        bool marked;
    };

    for (const auto& c : { Case { 58, 10, true }, Case { 66, 12, true }, Case { 70, 0, false } })
    {
        SCOPED_TRACE (c.block);
        placeBlock (c.block, 4, 0);
        page->showBlock (c.block, false);

        if (c.type != 0)
        {
            EXPECT_EQ ((int) page->effectType, c.type);
        }

        if (page->typeDropDown->isVisible())
        {
            EXPECT_EQ (page->typeDropDown->pickerMarking, c.marked);
            // The list of colours is chosen by effect type, so the amp's entries are looked up
            // under 10 and those of block 66 under 12.
            EXPECT_EQ (page->typeDropDown->pickerMarkingList, (int) page->effectType);
        }

        // Leaves the block before the next case, so that no case starts from the drop-down of the
        // one before.
        page->showBlock (0, false);
    }
}

// Sends the same notice of new names twice, once with the choice open and once after it was hidden
// from outside, to show that the page looks at the picker's present state before it opens it
// again.
TEST_F (EditorCabinetPicker, refreshedNamesReopenAnOpenChoiceButNotOneTheWindowClosed)
{
    page->showBlock (62, false);
    storeValue (0, 2);
    storeValue (4, 1);
    page->onCabPseudoParam (nullptr, OstraEffectEditorContent::cabinetPicker1, 1.0f);
    ASSERT_TRUE (picker->isShowing());
    picker->setPinned (true);

    const auto namesRefreshed = [this]
    {
        // The event has to be waiting at the device before the page is called. The direct call
        // replaces the broadcaster's asynchronous message, so the result can be checked at once.
        rig->device->postEvent (22, 0, 0);
        page->changeListenerCallback (static_cast<juce::ChangeBroadcaster*> (rig->device.get()));
    };

    namesRefreshed();
    EXPECT_TRUE (picker->isShowing()) << "the choice is filled again with the new names";
    EXPECT_EQ (picker->getOwner(), page.get());
    EXPECT_TRUE (picker->isPinned()) << "and keeps its pin";

    // The window closed its panels (the unit went away): new names do not bring the choice back.
    picker->setVisible (false);
    namesRefreshed();
    EXPECT_FALSE (picker->isShowing());
}

// Works each kind of control with a real pointer path through the window, then compares the value
// on the control with the sets the unit received, in both size and request type.
TEST_F (EditorPageRules, eachKindOfControlSendsTheValueThePlayerSetItToAsTheUnitTakesIt)
{
    constexpr uint16_t amp = 58;
    rig->loadDefinitions (amp);
    page->showBlock (amp, false);
    WindowPointer pointer (*window);

    // requestId is the form in which the unit expects the value: a normalised one for continuous
    // controls and the scene switch, a whole number for the bypass and the drop-down.
    struct Case
    {
        const char* type;
        uint16_t paramId;
        uint32_t requestId;
    };

    // The amp's drive, bass and mid, its scene-ignore switch, its bypass and its tone stack's place.
    const Case cases[] = {
        { "knob", 11, ParamValueRequest::setNormalised },
        { "slider", 12, ParamValueRequest::setNormalised },
        { "sliderExpert", 13, ParamValueRequest::setNormalised },
        { "toggle", 6, ParamValueRequest::setNormalised },
        { "toggle", 5, ParamValueRequest::setInteger }, // the unit takes a bypass as a whole number
        { "dropdown1", 24, ParamValueRequest::setInteger },
    };

    int left = 320; // the controls side by side in the page's control area

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " on parameter " + juce::String (c.paramId));
        auto* control = addControl (c.type, c.paramId);
        auto* component = dynamic_cast<juce::Component*> (control);
        ASSERT_NE (component, nullptr);
        component->setTopLeftPosition (left, 60);
        // The next control starts 16 pixels to the right of this one, so they do not overlap and
        // the pointer meets the one it aims at.
        left = component->getRight() + 16;
        // The test adds the controls itself and connects them here; the page hears of their
        // changes as a listener.
        control->addChangeListener (page.get());

        const auto shown = setByPointer (pointer, *window, *control, dialogs);
        ASSERT_TRUE (shown.has_value()) << "the gesture changed the control";

        // A drag may send a value it passed through on its way; the last the unit takes is the
        // one the control shows, and every one goes as the unit takes this kind of value.
        const auto lastSent = [&]
        {
            // An empty optional stands for nothing received yet, which keeps it apart from a
            // received value of 0.
            const auto sets = receivedValueSets (amp, c.paramId);
            return sets.empty() ? std::optional<float>() : std::optional<float> (ParamCodec::floatOfBits (sets.back().value));
        };
        // Waits until the last value is within 0.02 of the shown one. For a control showing 0.50,
        // a 0.30 sent on the way is passed over and 0.49 ends the wait.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return lastSent().has_value() && std::abs (*lastSent() - *shown) <= 0.02f; },
                                          waitMs))
            << "the unit took " << lastSent().value_or (-1.0f) << ", the control shows " << *shown;

        // Goes through all the sets and not just the last, so a value sent on the way in the wrong
        // form is noticed too.
        for (const auto& sent : receivedValueSets (amp, c.paramId))
            EXPECT_EQ (sent.requestId, c.requestId);
    }

    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "EditorPage-controlRequests.png");
}
