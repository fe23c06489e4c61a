#include "SlowLinkFixture.h"

#include "librarian/PickerWindow.h"
#include "sim/SimulatedFrontPanel.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/lists/ScrollableListCell.h"
#include "widgets/readouts/VarnexReadout.h"

// Save a Copy on a link that answers late: the question that confirms the slot, and the editor
// following the unit's front panel once the copy is stored.

class SaveACopyOnASlowLink : public SlowLinkFixture
{
protected:
    PickerWindow& picker() { return *dynamic_cast<PickerWindow*> (content().getPage (MainContentComponent::picker)); }

    /** Opens Save a Copy from the menu command and waits until its picker takes a choice. */
    void openSaveACopy()
    {
        ASSERT_TRUE (services().getCommandTarget()->invokeDirectly (1119, false));
        ASSERT_TRUE (waitFor ([this]
                              { return picker().isVisible() && picker().isPastChoiceGuard(); }));
        ASSERT_TRUE (picker().getSaveButton()->isVisible());
    }

    /** Chooses a slot in the open picker and presses its Save button. */
    void saveTo (int slot)
    {
        auto& list = *picker().getList();
        ASSERT_TRUE (list.selectItemById (slot, true));
        ASSERT_TRUE (drainMessageQueue());
        ScrollableListCell* cell = nullptr;

        for (int i = 0; i < list.getNumCells() && cell == nullptr; ++i)
            if (list.getCell (i) != nullptr && list.getCell (i)->getItem().id == slot && list.getCell (i)->isShowing())
                cell = list.getCell (i);

        ASSERT_NE (cell, nullptr);
        clickThroughPeer (*cell, mouseTime);
        ASSERT_TRUE (waitFor ([this]
                              { return picker().getSaveButton()->isEnabled(); }));
        clickThroughPeer (*picker().getSaveButton(), mouseTime);
        ASSERT_TRUE (drainMessageQueue());
    }

    juce::String numberText (int preset) { return juce::String (preset + services().getSettings()->presetNumberOffset).paddedLeft ('0', 3); }
};

TEST_F (SaveACopyOnASlowLink, afterANoAnotherSlotCanBeChosenAndSaved)
{
    unit->setAnswerDelay (300);
    const auto current = unit->getState().getCurrentPreset();
    const auto name = unit->getState().getPresetName (current).trim();
    openSaveACopy();
    ASSERT_FALSE (HasFatalFailure());

    // "No" to the first slot: nothing is stored, and the picker still takes a slot.
    dialogs.okCancelAnswer = false;
    saveTo (12);
    ASSERT_TRUE (waitFor ([this]
                          { return dialogs.okCancelBoxes.size() == 1; }));
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Confirm Save To");
    ASSERT_TRUE (waitForPagesToCatchUp (window()));
    EXPECT_TRUE (picker().isVisible());
    EXPECT_NE (unit->getState().getPresetName (12).trim(), name);

    // Another slot, and "Yes": the copy is stored there and the picker closes.
    dialogs.okCancelAnswer = true;
    saveTo (14);
    ASSERT_TRUE (waitFor ([this]
                          { return dialogs.okCancelBoxes.size() == 2; }))
        << "the second Save asked nothing";
    EXPECT_TRUE (dialogs.okCancelBoxes[1].text.contains ("(" + numberText (14) + ")")) << dialogs.okCancelBoxes[1].text;
    EXPECT_TRUE (waitFor ([&]
                          { return unit->getState().getPresetName (14).trim() == name; }));
    EXPECT_TRUE (waitFor ([this]
                          { return ! picker().isVisible(); }));
    EXPECT_NE (unit->getState().getPresetName (12).trim(), name);
    unit->setAnswerDelay (0);
}

TEST_F (SaveACopyOnASlowLink, afterTheCopyIsStoredTheEditorFollowsThePanelAndAnEditGoesToThePresetThePageShows)
{
    openBlock (amp, ampCell);
    ASSERT_FALSE (HasFatalFailure());
    const auto first = unit->getState().getCurrentPreset();
    unit->setAnswerDelay (300);

    // The copy is stored on a link that answers late.
    openSaveACopy();
    ASSERT_FALSE (HasFatalFailure());
    dialogs.okCancelAnswer = true;
    saveTo (9);
    auto* deviceManager = services().getDeviceManager();
    ASSERT_TRUE (waitFor ([&]
                          { return dialogs.okCancelBoxes.size() == 1 && deviceManager->getOperation (OperationId::savePreset).active == 0; }));
    ASSERT_EQ (deviceManager->getOperation (OperationId::savePreset).status, (uint32_t) KelStateMachine::done);
    ASSERT_EQ (unit->getState().getCurrentPreset(), first);

    // The front panel turns to one preset, then another, as the unit receives the next read of a
    // value; each time the editor shows it while the unit has answered only a few requests more,
    // whatever the pages were reading then. An editor that waits for the blocks' states and the
    // page's reads of the preset it showed lets 20 to 85 requests go first; one that follows needs
    // a pass of the polling and the reads already on their way, a handful, and a few more on a
    // busy machine, whose message thread comes late to the answers while the polling goes on.
    for (const auto preset : { 30, 32 })
    {
        SCOPED_TRACE (preset);
        SimulatedUnitPorts::FaultTarget valueRead;
        valueRead.function = 0x01;
        valueRead.requestId = ParamCodec::requestValueAndText;
        unit->changePresetOnRequest (valueRead, preset);
        ASSERT_TRUE (waitFor ([&]
                              { return unit->getState().getCurrentPreset() == preset; }));
        unit->clearLog();

        const auto shown = juce::String::formatted ("Preset %0.3d:", preset + services().getSettings()->presetNumberOffset);
        int receivedWhenShown = -1;
        ASSERT_TRUE (waitFor ([&]
                              {
                                  if (receivedWhenShown < 0 && (int) bar().getStateCopy().getPresetNumber() == preset && editor().labelPresetNumber->getText() == shown)
                                      receivedWhenShown = unit->getNumReceivedMessages();

                                  return receivedWhenShown >= 0; }));
        EXPECT_LE (receivedWhenShown, 16) << "the unit answered " << receivedWhenShown << " requests before the editor showed its preset";
    }

    // A turn of the page's knob goes to the preset the page shows, and to no other.
    ASSERT_TRUE (waitFor ([&]
                          { return firstKnobShowingTheUnit (amp) != nullptr; }));
    auto* knob = firstKnobShowingTheUnit (amp);
    const auto direction = knob->getAngle() > 0.0f ? -1.0f : 1.0f;
    const auto from = centreOf (*knob);
    sendMouse (from, {});
    sendMouse (from, juce::ModifierKeys::leftButtonModifier);
    sendMouse (from + juce::Point<float> (0.0f, -20.0f * direction), juce::ModifierKeys::leftButtonModifier);
    sendMouse (from + juce::Point<float> (0.0f, -20.0f * direction), {});
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getState().isEdited() && ! pageHasChangeOnItsWay(); }));
    EXPECT_EQ (unit->getState().getCurrentPreset(), 32);
    EXPECT_EQ (editor().labelPresetNumber->getText(), juce::String::formatted ("Preset %0.3d:", 32 + services().getSettings()->presetNumberOffset));
    unit->setAnswerDelay (0);
}
