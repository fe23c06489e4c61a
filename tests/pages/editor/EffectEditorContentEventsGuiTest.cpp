/*
 * Checks how the effect editor page reacts to what reaches it from outside: device events, clicks
 * and renames, preference and port changes. Most tests run on a fixture that builds model, page
 * and window in that order. They then post events to the model or call the page and its controls
 * directly, and read the outcome from the page's state, the operation queue or the recorded
 * commands. Tests that need real controls call showBlock with block 70 first. The two plain tests
 * near the end need no page, because they call static functions of EffectEditorContent.
 */
#include "pages/EffectEditorTestSupport.h"

#include "device/SimulatedJobFixture.h"
#include "layout/EffectPage.h"
#include "layout/EffectVariant.h"
#include "layout/ParamEvent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/ParamValueBubble.h"

#include <gtest/gtest.h>

namespace
{
    /** The page over the shipped layouts and a device model without a unit, listening to the model. */
    class EditorPageEvents : public testing::Test,
                       protected EditorHarness
    {
    protected:
        void SetUp() override
        {
            // A fatal assertion here leaves SetUp, and the test body is then skipped instead of
            // running without a skin.
            ASSERT_TRUE (parts.skinLoaded);
            makeModelAndPage (nullptr);
            manager->addChangeListener (page.get());
            window = std::make_unique<GridWindow> (*page);
        }

        void TearDown() override
        {
            // Teardown runs against the order of SetUp: the window was built on the page and goes
            // first, and the page leaves the listener list while both it and the manager still
            // exist.
            window.reset();
            manager->removeChangeListener (page.get());
            page.reset();
            manager.reset();
        }

        void deliver (uint32_t eventCode)
        {
            // Posting and delivering in one call lets a test check the page on its next line,
            // without running the message loop.
            manager->postEvent (eventCode, 0, 0);
            manager->deliverPendingEvent();
        }

        /** Whether every page control that is not a label, and every shown tab, has the state. */
        bool controlsEnabled (bool state) const
        {
            for (int i = 0; i < page->getNumPageControls(); ++i)
            {
                auto* control = page->getPageControl (i);

                // Labels are passed over because setControlsEnabled leaves those among the page's
                // controls as they are.
                if (dynamic_cast<KELLabelComponent*> (control) == nullptr && control->isEnabled() != state)
                    return false;
            }

            // The loop covers each slot below numTabs without asking whether its tab is visible,
            // so hidden tabs have to carry the state too.
            for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
                if (page->getTabButton (slot)->isEnabled() != state)
                    return false;

            return true;
        }

        /** A header label of the page made as the skin build makes it: editable, reporting its clicks. */
        static std::unique_ptr<KELLabelComponent> headerLabel (EffectEditorContent& owner, const juce::String& text)
        {
            auto label = std::make_unique<KELLabelComponent>();
            label->setText (text, juce::dontSendNotification);
            label->setBounds (10, 380, 100, 20);
            // A double click opens the text editor, a single click does not, and losing the focus
            // keeps the typed text.
            label->setEditable (false, true, false);
            label->sendEvents = true;
            label->synchronousEvents = true;
            // Two registrations are needed: clicks arrive as change messages, while edited text
            // arrives through the label listener.
            label->addChangeListener (&owner);
            label->addListener (&owner);
            // The owner gets a child component but no ownership, so the caller has to store the
            // returned pointer for as long as the label should stay on the page.
            owner.addAndMakeVisible (*label);
            return label;
        }

    };
} // namespace

TEST_F (EditorPageEvents, operationsDisableTheControlsUntilTheirEnd)
{
    page->showBlock (70, false);
    // With no page controls the steps below would test the tabs alone.
    ASSERT_GT (page->getNumPageControls(), 0);

    struct Step
    {
        uint32_t event;
        bool enabledAfter;
    };

    // Begin of "Delete Block", its end; "Initialization" reads behind the grid, so its begin and end
    // leave the page usable, as "Reset Block" begin and end leave the state; begin of "Change Preset",
    // its end.
    const Step steps[] = { { 55, false }, { 56, true }, { 7, true }, { 8, true }, { 71, true }, { 72, true }, { 23, false }, { 24, true }, { 113, false }, { 64, true } };

    // The page is not reset between steps, so each one starts from the state the last one left.
    // After 55 disables the controls, 56 has to enable them again, while 7, 8, 71 and 72 have to
    // leave an enabled page enabled.
    for (const auto& step : steps)
    {
        deliver (step.event);
        EXPECT_TRUE (controlsEnabled (step.enabledAfter)) << "after event " << step.event;
    }
}

TEST_F (EditorPageEvents, theEndOfSetChannelResetsTheTrackedBlocks)
{
    page->showBlock (70, false);
    // Leftovers are planted on purpose: an extra entry, a running hold and a non-zero refresh
    // time. Without them the checks after the event could pass even if nothing had been reset.
    page->getTrackedBlocks().findOrAdd (99); // a block of the previous channel's page
    page->blockInfoHold.start (juce::Time::getMillisecondCounter());
    page->lastValueRefreshMs = 1234;

    deliver (64);
    // The Ostra tracks block refreshes: the list holds the page's block again, and only it.
    ASSERT_EQ (page->getTrackedBlocks().getNumEntries(), 1);
    EXPECT_EQ (page->getTrackedBlocks().getEntry (0).id, 70);
    EXPECT_FALSE (page->blockInfoHold.active);
    EXPECT_EQ (page->lastValueRefreshMs, 0u);
}

TEST_F (EditorPageEvents, disablingThePageDiscardsANameBeingEditedAndLabelsKeepTheirState)
{
    page->labelSceneName[0] = headerLabel (*page, "Intro");
    page->showBlock (70, false);

    page->labelSceneName[0]->showEditor();
    auto* editor = page->labelSceneName[0]->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The new text now exists in the open editor alone; the label itself still holds "Intro".
    editor->setText ("Typed", false);

    page->setControlsEnabled (false);
    EXPECT_EQ (page->labelSceneName[0]->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Intro");
    EXPECT_FALSE (page->labelSceneName[0]->isEnabled());
    // Committing the name would have queued a Set Scene Name operation, as the renaming test
    // shows, so an empty queue confirms that the text was dropped.
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());

    // A label among the page's controls keeps its state; all other controls follow.
    KELLabelComponent* pageLabel = nullptr;

    // The search stops at the first label. If the block's page has none, the check below is left
    // out and the test goes on.
    for (int i = 0; i < page->getNumPageControls() && pageLabel == nullptr; ++i)
        pageLabel = dynamic_cast<KELLabelComponent*> (page->getPageControl (i));

    if (pageLabel != nullptr)
    {
        EXPECT_TRUE (pageLabel->isEnabled());
    }

    page->setControlsEnabled (true);
    EXPECT_TRUE (page->labelSceneName[0]->isEnabled());
}

TEST_F (EditorPageEvents, sceneLabelsRunTheirSceneCommandButChannelButtonsNeedAValidPreset)
{
    // Both halves of the test depend on this: the same invalid preset must let the scene label
    // through and hold the channel button back.
    ASSERT_FALSE (manager->isPresetValid());
    page->labelSceneNumber[2] = headerLabel (*page, "3");
    auto channel = std::make_unique<KELPaintedButton> (0, 0, 20, 20);
    // The listener is added before the move, since the local pointer is empty afterwards.
    channel->addChangeListener (page.get());
    page->channelButtons[2] = std::move (channel);

    page->labelSceneNumber[2]->sendParamEvent (ParamEvent::select, true, 0);
    ASSERT_EQ (parts.commands.performed.size(), 1u);
    EXPECT_EQ (parts.commands.performed[0], 1111);

    dynamic_cast<KELEffectParam*> (page->channelButtons[2].get())->sendParamEvent (ParamEvent::clicked, true, 0);
    // The count is still the one left by the scene label, so the channel click performed no
    // command.
    EXPECT_EQ (parts.commands.performed.size(), 1u);
}

TEST_F (EditorPageEvents, renamingAScenesLabelQueuesSetSceneNameOnce)
{
    page->labelSceneName[7] = headerLabel (*page, "Outro");
    // The synchronous notification runs the page's listener inside setText, so the queue can be
    // read right after. The surrounding spaces test the trimming: "  Solo  " has to be stored as
    // "Solo".
    page->labelSceneName[7]->setText ("  Solo  ", juce::sendNotificationSync);

    // Held by reference, so the last check would notice a second rename overwriting the text of
    // the queued operation.
    auto& operation = manager->getOperation (OperationId::setSceneName);
    ASSERT_EQ (manager->getOperationQueue().size(), 1);
    EXPECT_EQ (operation.number, 7u);
    EXPECT_EQ (operation.text, "Solo");

    // A second rename while it is queued is dropped.
    page->labelSceneName[7]->setText ("Bridge", juce::sendNotificationSync);
    EXPECT_EQ (manager->getOperationQueue().size(), 1);
    EXPECT_EQ (operation.text, "Solo");
}

TEST_F (EditorPageEvents, tabButtonsSelectTheirPageAndRebuildIt)
{
    page->showBlock (70, false);
    auto* secondTab = page->getTabButton (1);
    ASSERT_TRUE (secondTab->isVisible());
    // The first tab's controls are deleted when the second tab is built (a new control may take
    // the same address, so the old one is watched rather than compared).
    juce::Component::SafePointer<juce::Component> firstControl (page->getPageControl (0));
    ASSERT_NE (firstControl.getComponent(), nullptr);

    secondTab->sendParamEvent (ParamEvent::select, true, 0);
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (1));
    EXPECT_TRUE (secondTab->selected);
    EXPECT_GT (page->getNumPageControls(), 0);
    EXPECT_EQ (firstControl.getComponent(), nullptr);
    // The chosen tab is remembered per effect type, with the type serving as the index.
    EXPECT_EQ (page->tabIndexByType[(size_t) page->effectType], 1);
}

TEST_F (EditorPageEvents, thePreferencesReachEveryControl)
{
    juce::ChangeBroadcaster preferences;
    int changeCode = 0;
    EffectEditorContent::SharedObjects shared;
    shared.preferences = &preferences;
    // The lambda captures the local by reference, so each later assignment to changeCode is what
    // the page reads at the next message.
    shared.readPreferencesChange = [&changeCode] { return changeCode; };
    page->setSharedObjects (shared);
    page->showBlock (70, false);

    auto wheelFlags = [this] (bool enabled, bool reversed)
    {
        for (auto* binding : bindingsOf (*page))
            if (binding->isWheelEnabled() != enabled || binding->isWheelAlternate() != reversed)
                return false;

        return true;
    };

    // Code 3 makes the page apply the wheel setting. Value 2 turns the wheel on and reversed, 3
    // turns it off, and 1 turns it on and not reversed. The order matters: 3 comes straight after
    // 2 so that there is a reversed flag to keep.
    changeCode = 3;
    parts.configuration.mouseScrolling = 2;
    preferences.sendSynchronousChangeMessage();
    EXPECT_TRUE (wheelFlags (true, true));

    parts.configuration.mouseScrolling = 3; // the reversed flag stays
    preferences.sendSynchronousChangeMessage();
    EXPECT_TRUE (wheelFlags (false, true));

    parts.configuration.mouseScrolling = 1;
    preferences.sendSynchronousChangeMessage();
    EXPECT_TRUE (wheelFlags (true, false));

    changeCode = 1;
    parts.configuration.knobTracking = 2;
    preferences.sendSynchronousChangeMessage();
    // Counting the knobs keeps the loop from passing on a page that has none.
    int knobs = 0;

    for (int i = 0; i < page->getNumPageControls(); ++i)
        if (auto* knob = dynamic_cast<KELRotaryKnob*> (page->getPageControl (i)))
        {
            ++knobs;
            EXPECT_EQ (knob->dragMode, KELRotaryKnob::circularDrag);
        }

    EXPECT_GT (knobs, 0);
    // The page outlives this function, since TearDown destroys it, so it must let go of the local
    // broadcaster and of the lambda that refers to a local.
    page->setSharedObjects ({});
}

TEST_F (EditorPageEvents, theValueBubbleWaitsAfterAReleaseOverAKnob)
{
    page->showBlock (70, false);
    juce::Component* knob = nullptr;

    for (int i = 0; i < page->getNumPageControls() && knob == nullptr; ++i)
        if (EffectEditorContent::controlKind (page->getPageControl (i)) == 1 && page->getPageControl (i)->isVisible())
            knob = page->getPageControl (i);

    ASSERT_NE (knob, nullptr);
    auto& bubble = *page->valueBubble;

    auto enter = [&]
    {
        // A hand-made event that names the knob as its component stands in for real pointer
        // movement, so the result does not depend on where the mouse is.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                      juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, knob, knob,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
        page->mouseEnter (event);
    };

    page->lastMouseUpMs = juce::Time::getMillisecondCounter(); // a release over a knob just now
    enter();
    EXPECT_FALSE (bubble.isChangePending());

    // With the release at least 20 ms in the past, the same entry is accepted and the bubble is
    // scheduled.
    page->lastMouseUpMs = juce::Time::getMillisecondCounter() - 20;
    enter();
    EXPECT_TRUE (bubble.isChangePending());
    // This is the state the bubble is heading for; it becomes visible later, from the message loop
    // run at the end.
    EXPECT_TRUE (bubble.getTargetVisibility());
    EXPECT_EQ (bubble.paramId, dynamic_cast<KELEffectParam*> (knob)->paramId);
    EXPECT_EQ (bubble.getBottom(), knob->getY());
    // The bubble stands on the knob's top edge, centred over it in whole pixels. For a knob at x
    // 100 with width 40 the centre is 120, so a bubble 51 wide has to start at 95, as 51 / 2 gives
    // 25.
    EXPECT_EQ (bubble.getX() + bubble.getWidth() / 2, knob->getX() + knob->getWidth() / 2);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return bubble.isVisible(); },
                                      30000));
}

TEST (EffectEditorSortedBlocks, inputsAndOutputsSortByIdOthersByName)
{
    juce::Array<EffectEditorContent::SortedBlock> list;

    // Entries go in one at a time and the list stays sorted throughout. "Input 3" (39) moves ahead
    // of "Output 1" (42), the first "Amp 1" lands between "Output 1" and "Cab 1", and "amp 2" goes
    // last because 'a' (97) is above 'C' (67). The second "Amp 1" (60) then settles behind the
    // first (58).
    for (const auto& entry : { EffectEditorContent::SortedBlock { "Output 1", 42 }, { "Cab 1", 62 }, { "Input 3", 39 },
                               { "Amp 1", 58 }, { "amp 2", 59 }, { "Amp 1", 60 } })
        EffectEditorContent::insertBlockSorted (list, entry);

    juce::StringArray order;

    // The id is added to the name because two entries are both called "Amp 1" and their order
    // matters.
    for (const auto& entry : list)
        order.add (entry.name + "/" + juce::String (entry.blockId));

    // An input or output block compares by id with any block, so they lead here; "Input 3" (39) before
    // "Output 1" (42); the others by character code, equal names in insertion order.
    EXPECT_EQ (order.joinIntoString (" "), "Input 3/39 Output 1/42 Amp 1/58 Amp 1/60 Cab 1/62 amp 2/59");
}

TEST (EffectEditorLibraryControls, hiddenForTheGlobalAndPerformanceBlocksAndShunts)
{
    EffectPage page;
    EffectPage hidden;
    hidden.showBlockLibrary = false;

    struct Case
    {
        const EffectPage* page;
        uint16_t blockId;
        bool shown;
    };

    // In the rows with the plain page the id alone decides. The last two rows keep id 70, which
    // the first row shows, and vary the page instead: one with its library switched off, and none
    // at all.
    const Case cases[] = { { &page, 70, true }, { &page, 2, true }, { &page, 0, false }, { &page, 1, false },
                           { &page, 199, false }, { &page, 200, false }, { &page, 1024, false }, { &page, 1087, false },
                           { &hidden, 70, false }, { nullptr, 70, false } };

    for (const auto& c : cases)
        EXPECT_EQ (EffectEditorContent::libraryControlsApply (c.page, c.blockId), c.shown) << c.blockId;
}

TEST_F (EditorPageEvents, theLibraryDropDownListsTheEntriesOfTheTypeAndSelectsTheLinkedOne)
{
    page->showBlock (70, false);
    const auto* style = parts.controls->getDropDownStyle ("dropdown1");
    ASSERT_NE (style, nullptr);
    page->libraryDropDown = MoxDropDownCtrl::create (*style);
    // Fixes the channel that the link stored for channel 0 further down has to match.
    page->currentChannel = 0;

    auto add = [this] (const juce::String& name, uint32_t type, bool channelOnly)
    {
        auto record = std::make_unique<BlockRecord>();
        record->name = name;
        record->effectType = type;
        record->channelOnly = channelOnly ? 1 : 0;
        return parts.library.addBlock (std::move (record));
    };

    // The returned id is kept because it serves both as the item's value in the list and as the
    // target of the links.
    const auto second = add ("B tone", page->effectType, false);
    add ("a tone", page->effectType, true);
    add ("Other type", page->effectType + 1, false);

    auto& dropDown = *page->libraryDropDown;
    auto shownColour = [&dropDown] { return dropDown.getValueLabel()->normalTextColour; };

    page->updateLibraryDropDown();
    ASSERT_EQ (dropDown.getNumItems(), 2);
    // It comes first although it was added second and 'B' has the lower character code. The third
    // record has another type and is left out, which makes two items from three records.
    EXPECT_EQ (dropDown.getItem (0)->name, "a tone");
    EXPECT_TRUE (dropDown.getItem (0)->flag);
    EXPECT_EQ (dropDown.getItem (1)->value, (int32_t) second);
    EXPECT_EQ (dropDown.getSelectedIndex(), -1);
    EXPECT_EQ (shownColour(), page->libraryChangeColour);

    // Stored with -1 in place of a channel, the link still applies while the current channel is 0,
    // and it selects index 1, "B tone".
    parts.library.setBlockLink (70, -1, second);
    page->updateLibraryDropDown();
    EXPECT_EQ (dropDown.getSelectedIndex(), 1);
    EXPECT_EQ (shownColour(), page->libraryMatchColour);

    // A link of the block's current channel, changed since it was stored.
    parts.library.clearBlockLinks();
    parts.library.setBlockLink (70, 0, second);
    parts.library.links.getFirst()->matches = 0;
    page->updateLibraryDropDown();
    // A link that no longer matches keeps its entry selected; the colour alone tells the
    // difference.
    EXPECT_EQ (dropDown.getSelectedIndex(), 1);
    EXPECT_EQ (shownColour(), page->libraryChangeColour);
}

TEST_F (EditorPageEvents, reopenedPortsEnableThePageUnlessCommunicationIsPaused)
{
    page->showBlock (70, false);
    page->setControlsEnabled (false);

    // With the flag at 0 the message must change nothing, which shows that the flag, and not the
    // message alone, enables the page.
    parts.window.portsChangedFlag = 0;
    parts.window.broadcaster.sendSynchronousChangeMessage();
    EXPECT_TRUE (controlsEnabled (false));

    parts.window.portsChangedFlag = 1; // without an engine nothing is paused
    parts.window.broadcaster.sendSynchronousChangeMessage();
    EXPECT_TRUE (controlsEnabled (true));
}
