#include "SlowLinkFixture.h"

#include "librarian/PickerWindow.h"
#include "sim/SimulatedFrontPanel.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/meters/KELLedComponent.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <cmath>

// What the player sees of a control on a link that answers late: what the player set from the
// moment it is set, what the unit holds once it answers, and never an older value in between.

namespace
{
    /** The number a knob's readout shows ("-28.7 dB" reads -28.7). */
    float numberIn (const juce::String& text)
    {
        return text.retainCharacters ("0123456789.-").getFloatValue();
    }

    /** Whether the numbers the texts show never go back against the direction of a turn. */
    bool followsTheTurn (const juce::StringArray& texts, float direction)
    {
        for (int i = 1; i < texts.size(); ++i)
            if ((numberIn (texts[i]) - numberIn (texts[i - 1])) * direction < 0.0f)
                return false;

        return true;
    }
} // namespace

class SlowLinkValues : public SlowLinkFixture
{
protected:
    /**
        Opens Amp 1's page and takes a knob of it that shows the unit's value: its parameter, what it
        shows, and the direction away from its nearer end, in which every step moves the value.
    */
    void openAKnob()
    {
        openBlock (amp, ampCell);
        ASSERT_FALSE (HasFatalFailure());
        knob = firstKnobShowingTheUnit (amp);
        ASSERT_NE (knob, nullptr);
        param = knob->paramId;
        before = knob->valueText;
        direction = knob->getAngle() > 0.0f ? -1.0f : 1.0f;
    }

    KELRotaryKnob* knob = nullptr;
    uint16_t param = 0;
    juce::String before;
    float direction = 1.0f;

    /** Presses the knob, moves the pointer in steps and leaves it held; each step is sampled for a few heartbeats. */
    juce::Point<float> pressAndTurn (float pixelsUp, int steps, const std::function<void()>& sample,
                                     const std::function<void (int)>& afterEachStep = {})
    {
        const auto from = centreOf (*knob);
        sendMouse (from, {});
        sendMouse (from, juce::ModifierKeys::leftButtonModifier);
        auto at = from;

        for (int step = 1; step <= steps; ++step)
        {
            at = from + juce::Point<float> (0.0f, -pixelsUp * (float) step / (float) steps);
            sendMouse (at, juce::ModifierKeys::leftButtonModifier);
            EXPECT_TRUE (drainMessageQueue (1));

            if (afterEachStep)
                afterEachStep (step);

            EXPECT_TRUE (sampleForHeartbeats (sample, 3));
        }

        return at;
    }
};

TEST_F (SlowLinkValues, aTurnedKnobShowsThePlayersValueThenTheUnitsAndNeverAnOlderOne)
{
    ASSERT_NO_FATAL_FAILURE (openAKnob());

    // A unit's step of the pointer is the most the pointer may stand off the player's hand once the unit has answered.
    const auto unitStep = (knob->getMaxAngle() - knob->getMinAngle()) / 127.0f;
    unit->setAnswerDelay (300);
    ASSERT_TRUE (waitForHeartbeats (window(), 3));

    ShownOverTime readout, pointer;
    float playersAngle = knob->getAngle();
    float worstBehind = 0.0f;

    const auto sample = [&]
    {
        auto* shown = findKnob (amp, param);
        ASSERT_NE (shown, nullptr);
        readout.sample (shown->valueText);
        pointer.sample (juce::String (shown->getAngle(), 3));
        worstBehind = juce::jmax (worstBehind, (playersAngle - shown->getAngle()) * direction);
    };

    // A turn, let go while its first value waits for the unit's answer and the rest of it waits in
    // the page, with the page's reads going on meanwhile: the unit holds its answers until then.
    unit->clearLog();
    unit->setAnswerDelay (600000);
    const auto from = centreOf (*knob);
    sendMouse (from, {});
    sendMouse (from, juce::ModifierKeys::leftButtonModifier);
    auto at = from;

    for (int step = 1; step <= 6; ++step)
    {
        at = from + juce::Point<float> (0.0f, -40.0f * direction * (float) step / 6.0f);
        sendMouse (at, juce::ModifierKeys::leftButtonModifier);
        ASSERT_TRUE (drainMessageQueue());
        playersAngle = knob->getAngle();
        sample();
    }

    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return ! valuesSentFor (amp, param, ParamValueRequest::setNormalised).empty() && editor().getNumPendingPageReads() > 0; }));
    sendMouse (at, {});
    ASSERT_TRUE (drainMessageQueue());
    unit->setAnswerDelay (300);
    unit->sendWaitingRepliesNow();

    // Once the unit has answered the last value of the turn (and one more request, whatever was
    // on its way before), the knob shows what the unit holds.
    const auto lastChangeAt = [&]
    {
        const auto received = unit->getReceivedMessages();
        int last = -1;

        for (size_t i = 0; i < received.size(); ++i)
            if (ParamMessageHalf half; ParamCodec::parse (received[i], half) && half.requestId == ParamValueRequest::setNormalised && half.b == param)
                last = (int) i;

        return last;
    };

    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return valuesSentFor (amp, param, ParamValueRequest::setNormalised).size() >= 2; }));
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return unit->getNumRepliesSent() >= lastChangeAt() + 2; }));
    ASSERT_TRUE (sampleForHeartbeats (sample, 3));
    EXPECT_NE (unitText (amp, param), before);
    EXPECT_EQ (knob->valueText, unitText (amp, param)) << "the unit has answered the turn: " << readout.describe();
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return ! pageHasChangeOnItsWay() && knob->valueText == unitText (amp, param); }));
    ASSERT_TRUE (sampleForHeartbeats (sample, 10));

    EXPECT_LE (worstBehind, unitStep) << "the pointer went back from where the player left it: " << pointer.describe();
    EXPECT_TRUE (followsTheTurn (readout.values, direction)) << "the readout went back: " << readout.describe();
    EXPECT_EQ (knob->valueText, unitText (amp, param));
    unit->setAnswerDelay (0);
}

TEST_F (SlowLinkValues, anAmpTypeChosenShowsInTheBoxAtOnceAndInTheInfoBarAndSaveOnceTheUnitHasIt)
{
    openBlock (amp, ampCell);
    ASSERT_FALSE (HasFatalFailure());
    auto* type = editor().typeDropDown.get();
    ASSERT_NE (type, nullptr);
    ASSERT_TRUE (type->isShowing());
    ASSERT_GE (type->getNumItems(), 2);
    ASSERT_TRUE (waitFor ([&]
                          { return ! bar().getSaveLed()->isLit() && bar().getLabel ("labelInfoAmp1")->getText().contains (type->getValueLabel()->getText()); }));

    const auto oldBox = type->getValueLabel()->getText();
    const auto oldInfo = bar().getLabel ("labelInfoAmp1")->getText();
    const auto chosen = (type->getSelectedIndex() + 1) % type->getNumItems();
    unit->setAnswerDelay (300);
    ASSERT_TRUE (waitForHeartbeats (window(), 3));

    ShownOverTime box, info, save;
    const auto sample = [&]
    {
        box.sample (type->getValueLabel()->getText());
        info.sample (bar().getLabel ("labelInfoAmp1")->getText());
        save.sample (bar().getSaveLed()->isLit() ? "lit" : "not lit");
    };

    // The player chooses another type in the box's menu: from the moment the page sends it, the box shows it.
    unit->clearLog();
    const size_t receivedBefore = 0;
    dialogs.popupMenuAnswer = chosen + 1;
    click (*type->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return pageHasChangeOnItsWay(); }));
    sample();
    const auto chosenBox = box.values[box.values.size() - 1];
    EXPECT_NE (chosenBox, oldBox) << "the box shows the old type after the choice";

    // The unit takes it; the block page hears so, and the info bar and the Save button follow.
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return (int) unit->getState().getParameter (amp, 0, ampTypeParam) == type->getItem (chosen)->value; }));
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return ! pageHasChangeOnItsWay(); }));
    ASSERT_TRUE (sampleForHeartbeats (sample, 2));
    EXPECT_NE (info.values[info.values.size() - 1], oldInfo) << "the info bar still names the old amp once the page has the unit's answer";

    // The unit's preset read comes before the page's reads of the new amp's values, and Save lights with its answer.
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return countRequestsFrom (receivedBefore, ParamCodec::requestBlockList) >= 2; }));
    EXPECT_LT (countRequestsFrom (receivedBefore, MoxComponentComm::valueAndTextRequest), 12)
        << "the page's reads went before the preset's";
    ASSERT_TRUE (sampleForHeartbeats (sample, 3));
    EXPECT_EQ (save.values[save.values.size() - 1], "lit");
    ASSERT_TRUE (sampleForHeartbeats (sample, 20));

    EXPECT_EQ (box.describe(), chosenBox.toStdString()) << "the box showed another type after the choice";
    EXPECT_FALSE (info.findValueShownAgain().has_value()) << info.describe();
    EXPECT_EQ (save.describe(), "not lit -> lit");
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "slow-link-amp-type");
    unit->setAnswerDelay (0);
}

TEST_F (SlowLinkValues, aHeldKnobFollowsItsTurnAndOnReleaseShowsWhatTheUnitHoldsAfterAPanelChange)
{
    ASSERT_NO_FATAL_FAILURE (openAKnob());
    const auto range = knob->getMaxAngle() - knob->getMinAngle();
    unit->setAnswerDelay (400);
    ASSERT_TRUE (waitForHeartbeats (window(), 3));

    ShownOverTime readout;
    bool turnShown = false, beforeShownAgain = false;
    const auto sample = [&]
    {
        auto* shown = findKnob (amp, param);
        ASSERT_NE (shown, nullptr);
        readout.sample (shown->valueText);
        beforeShownAgain = beforeShownAgain || (turnShown && shown->valueText == before);
        turnShown = turnShown || shown->valueText != before;
    };

    const auto firstChangeAt = [&]
    {
        const auto received = unit->getReceivedMessages();

        for (size_t i = 0; i < received.size(); ++i)
            if (ParamMessageHalf half; ParamCodec::parse (received[i], half) && half.requestId == ParamValueRequest::setNormalised && half.b == param)
                return (int) i;

        return -1;
    };

    // The player presses the knob and turns it: once the unit has answered the turn's first value
    // (and one more request, whatever was on its way before), the readout shows what the unit took.
    unit->clearLog();
    float lastSet = 0.0f;
    auto at = pressAndTurn (20.0f * direction, 2, sample, [&] (int)
                            { lastSet = (knob->getAngle() - knob->getMinAngle()) / range; });
    ASSERT_TRUE (sampleUntil (sample, [&]
                              { return firstChangeAt() >= 0 && unit->getNumRepliesSent() >= firstChangeAt() + 2; }));
    ASSERT_TRUE (sampleForHeartbeats (sample, 3));
    EXPECT_NE (knob->valueText, before) << "the readout still shows the value before the turn: " << readout.describe();

    // The turn goes on; as the unit receives its last value, its front panel sets another one.
    const auto from = at;

    for (int step = 1; step <= 3; ++step)
    {
        at = from + juce::Point<float> (0.0f, -20.0f * direction * (float) step / 3.0f);
        sendMouse (at, juce::ModifierKeys::leftButtonModifier);
        ASSERT_TRUE (drainMessageQueue (1));
        lastSet = (knob->getAngle() - knob->getMinAngle()) / range;
        ASSERT_TRUE (sampleForHeartbeats (sample, 2));
    }

    ASSERT_TRUE (sampleUntil (sample, [&]
                              { const auto sent = valuesSentFor (amp, param, ParamValueRequest::setNormalised); return ! sent.empty() && sent.back() == lastSet; }));
    auto& state = unit->getState();
    ASSERT_TRUE (SimulatedFrontPanel (state).setParameter (amp, param, state.getParameter (amp, state.getBlockState (amp).channel, param) * 0.9f + 0.05f));
    const auto onThePanel = unitText (amp, param);

    // Still held: the readout never goes back to the value before the turn while the page hears the panel's.
    const auto heard = [&]
    {
        ParamValueRecord stored;
        return services().getEffectManager()->getParamValue (amp, param, state.getBlockState (amp).channel, stored) && stored.text == onThePanel;
    };

    ASSERT_TRUE (sampleUntil (sample, heard)) << readout.describe();
    ASSERT_TRUE (sampleForHeartbeats (sample, 3));
    EXPECT_TRUE (knob->isHeldByPlayer());
    EXPECT_FALSE (beforeShownAgain) << "the readout went back to the value before the turn: " << readout.describe();

    // Let go: the knob shows what the unit holds, and stays on it.
    sendMouse (at, {});
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (sampleForHeartbeats (sample, 3));
    EXPECT_EQ (knob->valueText, onThePanel) << readout.describe();
    ASSERT_TRUE (sampleForHeartbeats (sample, 20));
    EXPECT_EQ (knob->valueText, onThePanel) << readout.describe();
    EXPECT_FALSE (beforeShownAgain) << readout.describe();
    unit->setAnswerDelay (0);
}

TEST_F (SlowLinkValues, anUndoWhileTheTurnsLastValueIsOnItsWaySendsOnlyValuesThePlayerSet)
{
    ASSERT_NO_FATAL_FAILURE (openAKnob());
    const auto unitBefore = unit->getState().getParameter (amp, 0, param);
    ParamValueRecord reported;
    ASSERT_TRUE (services().getEffectManager()->getParamValue (amp, param, 0, reported));
    unit->setAnswerDelay (700);
    ASSERT_TRUE (waitForHeartbeats (window(), 3));

    // A turn, and its undo while the turn's last value is still on its way to the unit.
    unit->clearLog();
    const auto stepsBefore = editor().undoManager.getUndoDescriptions().size();
    std::vector<float> playersValues{ reported.floatValue };
    const auto range = knob->getMaxAngle() - knob->getMinAngle();
    const auto at = pressAndTurn (50.0f * direction, 6, [] {}, [&] (int) { playersValues.push_back ((knob->getAngle() - knob->getMinAngle()) / range); });
    sendMouse (at, {});
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_EQ (editor().undoManager.getUndoDescriptions().size(), stepsBefore + 1);

    // Undone as the unit receives the turn's last value, before it answers it.
    ASSERT_TRUE (waitFor ([&]
                          { const auto sent = valuesSentFor (amp, param, ParamValueRequest::setNormalised); return ! sent.empty() && sent.back() == playersValues.back(); }));
    ASSERT_TRUE (pageHasChangeOnItsWay());

    ASSERT_TRUE (editor().undoManager.undo());

    // The unit ends on the value before the turn, and every value it was asked to take on the way
    // is one the player set: one of the turn's, or the one before it.
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getState().getParameter (amp, 0, param) == unitBefore && ! pageHasChangeOnItsWay() && unit->getUnansweredMessages().empty(); }))
        << "the unit holds " << unitText (amp, param);
    ASSERT_TRUE (waitForHeartbeats (window(), 5));

    for (const auto requestId : { ParamValueRequest::setNormalised, ParamValueRequest::setInteger })
        for (const auto value : valuesSentFor (amp, param, requestId))
            EXPECT_TRUE (requestId == ParamValueRequest::setNormalised && std::find (playersValues.begin(), playersValues.end(), value) != playersValues.end())
                << "the unit was asked to take " << value << " (request " << requestId << "), a value the player never set";

    EXPECT_EQ (unit->getState().getParameter (amp, 0, param), unitBefore);
    EXPECT_EQ (knob->valueText, unitText (amp, param));
    unit->setAnswerDelay (0);
}
