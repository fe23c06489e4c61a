#pragma once

#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "comm/ParamCodec.h"
#include "device/OstraDeviceManager.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "pages/editor/OstraEffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/blocks/MoxBlockComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include <functional>
#include <optional>

// The editor in its own window against the simulated unit on a slow or lossy link, with what the
// player sees read from the controls at every turn of the message loop.

/**
    What a control showed over time: each value it moved to, in order (a value shown at several
    samples in a row counts once).
*/
struct ShownOverTime
{
    juce::StringArray values;

    void sample (const juce::String& shown)
    {
        if (values.isEmpty() || values[values.size() - 1] != shown)
            values.add (shown);
    }

    /** The first value shown again after another one was shown since: an older value came back. */
    std::optional<juce::String> findValueShownAgain() const
    {
        for (int later = 2; later < values.size(); ++later)
            for (int earlier = 0; earlier < later - 1; ++earlier)
                if (values[earlier] == values[later])
                    return values[later];

        return std::nullopt;
    }

    std::string describe() const { return values.joinIntoString (" -> ").toStdString(); }
};

/**
    A current preset with Amp 1 and Reverb 1 on the unit, the editor started against it and its
    start-up reads ended; the link's faults are the test's.
*/
class SlowLinkFixture : public ApplicationFixture
{
protected:
    static constexpr int waitMs = 60000;
    static constexpr uint16_t amp = 58, reverb = 66, ampTypeParam = 10;
    static constexpr int ampCell = 1 * SimulatedUnitState::gridRows + 1, reverbCell = 2 * SimulatedUnitState::gridRows + 1;

    void SetUp() override
    {
        ApplicationFixture::SetUp();

        if (HasFatalFailure())
            return;

        auto& state = unit->getState();

        for (int number = 0; number < 40; ++number)
        {
            SimulatedUnitState::Preset preset;
            preset.name = "Slow Link " + juce::String (number);
            preset.grid[(size_t) ampCell] = { amp, 0 };
            preset.grid[(size_t) reverbCell] = { reverb, 1 << 1 };
            preset.variation = (uint32_t) number + 3;
            state.setPreset (number, preset);
        }

        state.setCurrentPreset (3);
        start (shippedEditorSkin());
        ASSERT_TRUE (waitUntilStartUpReadsEnd (600000));
        ASSERT_TRUE (waitFor ([this]
                              { return bar().isStateValid(); }));
    }

    MainAppWindow& window() { return *application->getMainWindow(); }
    OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
    EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }
    GridUnitContent& grid() { return *dynamic_cast<GridUnitContent*> (content().getPage (MainContentComponent::blockGrid)); }

    bool waitFor (const std::function<bool()>& condition, int timeoutMs = waitMs) { return runMessageLoopUntil (condition, timeoutMs); }

    /** Runs the message loop, sampling at every turn, until the condition holds. */
    bool sampleUntil (const std::function<void()>& sample, const std::function<bool()>& condition, int timeoutMs = waitMs)
    {
        return runMessageLoopUntil ([&]
                                    {
                                        sample();
                                        return condition(); },
                                    timeoutMs);
    }

    /** Runs the message loop for count more heartbeats, sampling at every turn. */
    bool sampleForHeartbeats (const std::function<void()>& sample, int count)
    {
        const auto until = window().getHeartbeatCount() + (uint32_t) count;
        return sampleUntil (sample, [&]
                            { return window().getHeartbeatCount() >= until; });
    }

    //==============================================================================
    void sendMouse (juce::Point<float> position, juce::ModifierKeys buttons) { sendMouseToWindow (window(), position, buttons, mouseTime); }

    juce::Point<float> centreOf (juce::Component& target) { return window().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat()); }

    void click (juce::Component& target)
    {
        const auto at = centreOf (target);
        sendMouse (at, {});
        sendMouse (at, juce::ModifierKeys::leftButtonModifier);
        sendMouse (at, {});
        EXPECT_TRUE (drainMessageQueue());
    }

    /** Clicks the block's cell on the grid and waits until its page shows the unit's values. */
    void openBlock (uint16_t block, int cell)
    {
        auto* component = grid().getCell (cell % SimulatedUnitState::gridRows, cell / SimulatedUnitState::gridRows);
        ASSERT_NE (component, nullptr);
        ASSERT_TRUE (waitFor ([&]
                              { return component->getBlockId() == block; }));
        click (*component);
        ASSERT_TRUE (waitFor ([&]
                              { return editor().getBlockId() == block && editor().getNumPageControls() > 0; }));
        ASSERT_TRUE (waitFor ([&]
                              { return firstKnobShowingTheUnit (block) != nullptr; }));
    }

    /** Whether a change the block page sent is still unanswered, or waits to be sent. */
    bool pageHasChangeOnItsWay()
    {
        for (int lane = 0; lane < MoxComponentComm::numLanes; ++lane)
            if (editor().getLane (lane).inFlight != nullptr || editor().getLane (lane).parked.blockId != 0)
                return true;

        return false;
    }

    /** The unit's text for a parameter of the current preset on the block's current channel. */
    juce::String unitText (uint16_t block, uint16_t param)
    {
        auto& state = unit->getState();
        return SimulatedParameters::getDisplayText (block, param, state.getParameter (block, state.getBlockState (block).channel, param));
    }

    KELRotaryKnob* findKnob (uint16_t block, uint16_t param)
    {
        for (int i = 0; i < editor().getNumPageControls(); ++i)
            if (auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i)); knob != nullptr && knob->blockId == block && knob->paramId == param)
                return knob;

        return nullptr;
    }

    /** A knob of the page, shown and bound to a number the unit holds (with a unit), whose readout says what the unit holds. */
    KELRotaryKnob* firstKnobShowingTheUnit (uint16_t block)
    {
        for (int i = 0; i < editor().getNumPageControls(); ++i)
        {
            auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));

            if (knob == nullptr || knob->blockId != block || ! knob->isShowing() || ! knob->isBound() || knob->getValueReadout() == nullptr)
                continue;

            const auto shape = SimulatedParameters::findShape (block, knob->paramId);

            if (shape.has_value() && knob->valueText.containsAnyOf ("0123456789") && knob->valueText.containsChar (' ') && knob->valueText == unitText (block, knob->paramId))
                return knob;
        }

        return nullptr;
    }

    /** The values of a parameter the unit was asked to take (requests 9 and 82), in the order it received them. */
    std::vector<float> valuesSentFor (uint16_t block, uint16_t param, uint32_t requestId)
    {
        std::vector<float> values;

        for (const auto& message : unit->getReceivedMessages())
        {
            ParamMessageHalf half;

            if (ParamCodec::parse (message, half) && half.requestId == requestId && half.a == block && half.b == param)
                values.push_back (ParamCodec::floatOfBits (half.value));
        }

        return values;
    }

    /** The unit's reads of a parameter's value (request 26) received from index on. */
    int countReadsFrom (size_t from, uint16_t block, uint16_t param)
    {
        const auto received = unit->getReceivedMessages();
        int count = 0;

        for (auto i = from; i < received.size(); ++i)
        {
            ParamMessageHalf half;

            if (ParamCodec::parse (received[i], half) && half.requestId == ParamCodec::requestValueAndText && half.a == block && half.b == param)
                ++count;
        }

        return count;
    }

    /** The function-0x01 requests of this id the unit received from index on. */
    int countRequestsFrom (size_t from, uint32_t requestId)
    {
        const auto received = unit->getReceivedMessages();
        int count = 0;

        for (auto i = from; i < received.size(); ++i)
        {
            ParamMessageHalf half;

            if (ParamCodec::parse (received[i], half) && half.requestId == requestId)
                ++count;
        }

        return count;
    }

    juce::int64 mouseTime = juce::Time::currentTimeMillis();
};
