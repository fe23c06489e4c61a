/*
 * Drives real editor controls against a simulated unit and checks both directions of the traffic.
 * The fixture defines a parameter, builds a control on it and registers that control with
 * ControlPage, which turns the control's change messages into set requests and passes the unit's
 * answers back to the control. Nothing arrives by itself: the tests run the message loop through
 * until() or readBack(), which also lets the page work off its pending requests. The tests cover
 * one edit per kind of control, a fader drag with many steps, and the Kinecab marker with its two
 * parameters.
 */
#include "comm/ParamCodec.h"
#include "layout/ParamEvent.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include "ControlDeviceFixture.h"
#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
    /**
        What the block editor page does with its controls, as far as these tests need: an edit (4, 2
        or 10) goes to the unit through the page's mixin, a fader and the Kinecab view as normalised
        values, the others as integers; every answer of the unit is shown on the control of its
        parameter, which decides whether to follow it.
    */
    class ControlPage : public RecordingPage,
                        public juce::ChangeListener
    {
    public:
        using RecordingPage::RecordingPage;

        // Stores the control's address without owning it. A control with two parameters is entered
        // under both keys, so an answer about either one finds it. Adding another control for the
        // same parameter replaces the earlier entry, and answers then go to the newer control
        // only.
        void add (KELEffectParam& binding)
        {
            binding.addChangeListener (this);
            controls[key (binding.blockId, binding.paramId)] = &binding;

            if (binding.secondaryParamId != KELEffectParam::noParamId)
                controls[key (binding.blockId, binding.secondaryParamId)] = &binding;
        }

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // The broadcaster is mapped back to the control that owns it. A source that is no
            // parameter control, or one not bound to a parameter, has nothing to send.
            auto* binding = KELEffectParam::fromChangeSource (source);

            if (binding == nullptr || ! binding->isBound())
                return;

            const auto code = binding->getEventCode();

            if (code != ParamEvent::valueChanged && code != ParamEvent::clicked && code != ParamEvent::valueEntered)
                return;

            // One drag message becomes two requests, since the marker's position is held by two
            // parameters of the same block: the horizontal one under paramId and the vertical one
            // under secondaryParamId.
            if (auto* kinecab = dynamic_cast<KinecabControl*> (binding))
            {
                setParameter ({ binding->blockId, binding->paramId, ParamValueRequest::setNormalised, kinecab->draggedX }, 0, nullptr);
                setParameter ({ binding->blockId, binding->secondaryParamId, ParamValueRequest::setNormalised, kinecab->draggedY }, 0, nullptr);
            }
            else if (dynamic_cast<MoxSliderComponent*> (binding) != nullptr)
            {
                // The fader's 16-bit value runs up to 65534, so 65534 is sent as 1.0 and 32767 as
                // 0.5.
                setParameter ({ binding->blockId, binding->paramId, ParamValueRequest::setNormalised, (float) binding->getValue16() / 65534.0f }, 0, nullptr);
            }
            else
            {
                setParameter ({ binding->blockId, binding->paramId, ParamValueRequest::setInteger, binding->getFloatValue() }, 0, nullptr);
            }
        }

        void onParameterState (const ParamStateRecord& state) override
        {
            // The base class has to see the answer as well: readBack() looks for it in the page's
            // states, which this class does not fill itself.
            RecordingPage::onParameterState (state);
            const auto found = controls.find (key (state.blockId, state.paramId));

            if (found == controls.end())
                return;

            // An answer carries only one of the two coordinates. Each is remembered on the control
            // even during a drag, so that the marker can later be placed from both.
            if (auto* kinecab = dynamic_cast<KinecabControl*> (found->second))
            {
                (state.paramId == kinecab->paramId ? kinecab->unitX : kinecab->unitY) = state.value;

                // While the user holds the marker, the unit's values are stored but not shown,
                // otherwise an answer to an earlier step would pull the marker away from the
                // mouse.
                if (! kinecab->dragging)
                    kinecab->placeMarker (kinecab->unitX, kinecab->unitY);

                return;
            }

            // A value-and-text answer reports an on/off parameter by its normalised value alone.
            const auto value = dynamic_cast<MoxToggleCtrl*> (found->second) != nullptr ? (state.value >= 0.5f ? 1 : 0) : state.intValue;
            // The control gets the value in three forms: as an integer, scaled to 0 to 127, and as
            // the unit's text. A normalised 0.25 becomes 31.75 and is rounded to 32. For a toggle
            // the integer is 1 from 0.5 upwards.
            found->second->setDeviceValue (value, (uint16_t) juce::roundToInt (state.value * 127.0f), state.text);
        }

        /** Asks the unit for the parameter's value and text; the answer lands on its control. */
        void readBack (uint16_t blockId, uint16_t paramId) { requestValueAndText (blockId, paramId); }

    private:
        // Puts the block id in the upper 16 bits and the parameter id in the lower 16, so two
        // different pairs cannot share a key. Block 2 with parameter 3 gives 0x00020003.
        static uint32_t key (uint16_t blockId, uint16_t paramId) { return ((uint32_t) blockId << 16) | paramId; }

        std::map<uint32_t, KELEffectParam*> controls;
    };

    // The position is relative to the target component. It is also passed as the mouse-down
    // position, so every event looks like a press at its own place and carries no drag distance.
    // The target is both the event's component and its originator.
    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, position, now, clicks, false);
    }

    class DeviceControlsWithSimulatedUnit : public ControlDeviceFixture<ControlPage>
    {
    protected:
        /** Gives the editor the unit's definition of the parameter, as the definitions cache would. */
        void define (const FoundParameter& parameter)
        {
            const auto& d = parameter.definition;
            juce::StringArray names;

            for (int i = 0; i < d.numValueNames; ++i)
                names.add (SimulatedDefinitions::getValueName (d, i));

            rig->define (parameter.blockId, parameter.paramId, d.minValue, d.maxValue, (uint32_t) d.displayFormat, 0, names);
        }

        /** Builds a control of the type on the parameter, the page listening to it. */
        template <typename Control>
        Control* build (int type, const FoundParameter& parameter, uint16_t secondParamId = KELEffectParam::noParamId)
        {
            // Comes before the control is built, so that the range, the format and the value names
            // are in place when the factory runs. Only the first parameter is defined here; a
            // second one is passed on by its id alone.
            define (parameter);

            auto item = ControlFactoryRig::itemOf (type, parameter.paramId, "Edit");

            if (secondParamId != KELEffectParam::noParamId)
            {
                item.hasSecondaryParameter = true;
                item.secondaryParameterId = secondParamId;
            }

            // Gives null when the factory built no control or one of another class. Such a control
            // is not added to the page, and the tests check the pointer before using it.
            auto* control = dynamic_cast<Control*> (rig->build (item, parameter.blockId));

            if (control != nullptr)
                page->add (*control);

            return control;
        }

        /** Runs the page until the condition holds. */
        bool until (std::function<bool()> condition)
        {
            return runMessageLoopUntil ([this, &condition]
                                        {
                                            // The page gets its turn before each check, so the
                                            // condition sees the answers that have just come in.
                                            page->processPending();
                                            return condition(); },
                                        30000);
        }

        /**
            The value the unit holds now, as a fresh answer reports it. Answers to the page's
            earlier requests (of other parameters) may still come in before it: it is the last
            answer about this parameter once every request has been answered.
        */
        std::optional<ParamStateRecord> readBack (const FoundParameter& parameter)
        {
            // Answers that arrived before this point are left out of the search. If seven states
            // are already recorded, it starts at index 7.
            const auto before = page->states.size();
            page->readBack (parameter.blockId, parameter.paramId);
            std::optional<ParamStateRecord> answer;

            const auto answered = until ([&]
                                         {
                                             if (page->getNumPending() != 0)
                                                 return false;

                                             // Runs to the end of the list instead of stopping at
                                             // the first match, because the last answer about the
                                             // parameter is the current one.
                                             for (auto i = before; i < page->states.size(); ++i)
                                                 if (page->states[i].blockId == parameter.blockId && page->states[i].paramId == parameter.paramId)
                                                     answer = page->states[i];

                                             return answer.has_value(); });

            // Running out of time gives an empty result, which the tests report through
            // has_value().
            return answered ? answer : std::nullopt;
        }

    };
}

TEST_F (DeviceControlsWithSimulatedUnit, eachControlsEditReachesTheUnitAndReadsBack)
{
    const auto number = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    const auto onOff = findSimulatedParameter (SimulatedDefinitions::formatOnOff, 1.0f);
    const auto integer = findSimulatedParameter (SimulatedDefinitions::formatInteger);
    const auto choice = findSimulatedParameter (SimulatedDefinitions::formatEnumerated, 2.0f);
    ASSERT_TRUE (number && onOff && integer && choice);

    // The fader: a drag of its thumb to the top sends where the thumb went.
    {
        auto* fader = build<MoxSliderComponent> (10, *number);
        ASSERT_NE (fader, nullptr);
        auto* thumb = fader->getThumb();
        ASSERT_NE (thumb, nullptr);
        thumb->mouseDown (mouseEvent (*thumb, { 5.0f, 5.0f }));
        // Event positions are relative to the thumb, so the upper end of the travel is written as
        // its distance from the thumb's top. With the travel starting at 10 and the thumb at 110,
        // the pointer goes to -100. The release below works the distance out again, because the
        // thumb has moved in the meantime.
        thumb->mouseDrag (mouseEvent (*thumb, { 5.0f, (float) (fader->travelMinimum - thumb->getY()) }));
        thumb->mouseUp (mouseEvent (*thumb, { 5.0f, (float) (fader->travelMinimum - thumb->getY()) }));
        const auto sent = (float) fader->getValue16() / 65534.0f;
        EXPECT_FLOAT_EQ (sent, 1.0f);
        // The number of sent changes runs on through the whole test: 1 after the fader, then 2, 3
        // and 4. Each edit must send exactly one request, or the counts in the later blocks no
        // longer match.
        ASSERT_TRUE (until ([&] { return page->getSentChanges().size() == 1; }));
        const auto state = readBack (*number);
        ASSERT_TRUE (state.has_value());
        EXPECT_NEAR (state->value, sent, 0.01f);
        EXPECT_EQ (fader->getValueField()->getText(), state->text) << "the fader shows the unit's text";
    }

    // The toggle: a click on its switch turns the parameter on.
    {
        auto* toggle = build<MoxToggleCtrl> (16, *onOff);
        ASSERT_NE (toggle, nullptr);
        // JUCE delivers a triggered click as a message, so the switch changes only once the
        // message loop below runs.
        toggle->getButton()->triggerClick();
        ASSERT_TRUE (until ([&] { return page->getSentChanges().size() == 2; }));
        EXPECT_FLOAT_EQ (page->getSentChanges().back().request.value, 1.0f);
        // Puts the toggle back to off on the screen only, without sending an edit. A value of 1
        // afterwards can therefore come only from the unit's answer.
        toggle->setDeviceValue (0, 0, {});
        ASSERT_TRUE (readBack (*onOff).has_value());
        EXPECT_EQ (toggle->getValue(), 1) << "the unit's answer turns it back on";
    }

    // The readout: a typed number.
    {
        auto* readout = build<MoxReadoutCtrl> (101, *integer);
        ASSERT_NE (readout, nullptr);
        auto* field = readout->getReadout();
        // The label has a text editor only while it is being edited, so this has to come before
        // the call that fetches the editor.
        field->beginEditing();
        // One above the minimum, so that the result can be told from a parameter still at its
        // lowest value.
        const auto typed = (int) integer->definition.minValue + 1;
        field->getInlineLabel().getCurrentTextEditor()->setText (juce::String (typed), true);
        // Passing false keeps what was typed, so closing the editor enters the number; true would
        // throw it away.
        field->getInlineLabel().hideEditor (false);
        ASSERT_TRUE (until ([&] { return page->getSentChanges().size() == 3; }));
        const auto state = readBack (*integer);
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (state->intValue, typed);
        EXPECT_EQ (field->getText(), state->text);
    }

    // The drop-down: a choice from its list.
    {
        auto* dropDown = build<MoxDropDownCtrl> (34, *choice);
        ASSERT_NE (dropDown, nullptr);
        ASSERT_GE (dropDown->getNumItems(), 2);
        // The first selection counts as an edit and is sent. The second one, after the request has
        // gone out, only changes what is shown, so that the answer has something to correct.
        dropDown->selectItem (1, true);
        ASSERT_TRUE (until ([&] { return page->getSentChanges().size() == 4; }));
        dropDown->selectItem (0, false);
        const auto state = readBack (*choice);
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (dropDown->getSelectedIndex(), 1) << "the answer selects the unit's value again";
    }

    // A meter shows what the unit reports for its parameter.
    {
        // Uses the fader's parameter again, which makes the meter take the fader's place in the
        // page's map. The answer is therefore shown on the meter.
        auto* meter = build<MoxMeterCtrl> (65, *number);
        ASSERT_NE (meter, nullptr);
        const auto state = readBack (*number);
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (meter->getReadout()->getText(), state->text);
    }
}

TEST_F (DeviceControlsWithSimulatedUnit, aFaderDragSendsCoalescedEditsAndTheUnitDoesNotMoveItUntilTheRelease)
{
    const auto number = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (number.has_value());
    auto* fader = build<MoxSliderComponent> (10, *number);
    ASSERT_NE (fader, nullptr);
    auto* thumb = fader->getThumb();
    ASSERT_NE (thumb, nullptr);

    // Press the thumb and drag it up in many small steps, faster than the page hears of them.
    thumb->mouseDown (mouseEvent (*thumb, { 5.0f, 5.0f }));
    const int steps = 40;

    for (int i = 1; i <= steps; ++i)
    {
        // Divides the travel into 40 equal steps from bottom to top. With a travel from 20 to 100,
        // step 10 is at 80 and step 40 at 20.
        const auto y = (float) fader->travelMaximum - (float) i * (float) (fader->travelMaximum - fader->travelMinimum) / (float) steps;
        // Aims at the middle of the thumb by adding half its height, then subtracts the thumb's
        // current top because the event is relative to it. That top changes with each step, so it
        // has to be read anew every time.
        thumb->mouseDrag (mouseEvent (*thumb, { 5.0f, y + (float) thumb->getHeight() / 2.0f - (float) thumb->getY() }));

        // The message queue runs only after steps 10, 20, 30 and 40, so the page gets far fewer
        // chances to react than there are drag steps.
        if (i % 10 == 0)
            drainMessageQueue (1);
    }

    ASSERT_TRUE (fader->isDragging());
    const auto heldAt = thumb->getY();
    EXPECT_EQ (heldAt, fader->travelMinimum);

    // Waits for the last edit to be answered as well; otherwise the newest value could still be on
    // its way when the requests are counted.
    ASSERT_TRUE (until ([&] { return page->getNumPending() == 0; }));
    const auto requests = receivedRequests (ParamValueRequest::setNormalised);
    EXPECT_LT ((int) requests.size(), steps) << "the page's lane sends only the newest value while one is unanswered";
    ASSERT_FALSE (requests.empty());
    // The request carries the value as the bit pattern of a float, so it has to be converted back
    // before it is compared.
    EXPECT_NEAR (ParamCodec::floatOfBits (requests.back().value), 1.0f, 0.001f) << "the last one is where the drag ended";

    // The unit's front panel moves the parameter while the thumb is held: the answer shows, the thumb stays.
    unit->getState().setParameter (number->blockId, 0, number->paramId, number->definition.minValue);
    // The unit now holds the minimum, the opposite end from the thumb at the top. If the fader
    // followed the answer during the drag, the thumb would visibly jump.
    const auto during = readBack (*number);
    ASSERT_TRUE (during.has_value());
    EXPECT_EQ (thumb->getY(), heldAt);
    EXPECT_EQ (fader->getValueField()->getText(), during->text);

    thumb->mouseUp (mouseEvent (*thumb, { 5.0f, 5.0f }));
    EXPECT_FALSE (fader->isDragging());
    // If the release sends an edit of its own, it is answered before the unit is changed again.
    // Otherwise it could overwrite the minimum set below.
    ASSERT_TRUE (until ([&] { return page->getNumPending() == 0; }));

    unit->getState().setParameter (number->blockId, 0, number->paramId, number->definition.minValue);
    ASSERT_TRUE (readBack (*number).has_value());
    // The bottom of the travel stands for the minimum, so travelMaximum is where the unit's lowest
    // value puts the thumb.
    EXPECT_EQ (thumb->getY(), fader->travelMaximum) << "after the release the unit's value moves it";
}

TEST_F (DeviceControlsWithSimulatedUnit, theKinecabMarkerSendsBothValuesAndFollowsTheUnitWhenNotHeld)
{
    const auto horizontal = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    const auto vertical = findSimulatedParameter (SimulatedDefinitions::formatNumber, 2.0f, 1);
    ASSERT_TRUE (horizontal && vertical);
    // A control has one block id for both of its parameters, so the two have to come from the same
    // block.
    ASSERT_EQ (horizontal->blockId, vertical->blockId);

    auto* kinecab = build<KinecabControl> (111, *horizontal, vertical->paramId);
    ASSERT_NE (kinecab, nullptr);
    ASSERT_EQ (kinecab->secondaryParamId, vertical->paramId);
    auto* marker = kinecab->getMarker();
    const auto travel = kinecab->travelBounds;

    // The events go to the Kinecab control, but their positions are relative to its marker.
    kinecab->mouseDown (mouseEvent (*marker, { 7.0f, 7.0f }));
    // A point three quarters across and one quarter down the travel area. In an area of 200 by 100
    // at the origin that is 150, 25. The two different fractions would show up swapped axes.
    const auto target = travel.getRelativePoint (0.75f, 0.25f);
    kinecab->mouseDrag (mouseEvent (*marker, (target - marker->getPosition()).toFloat()));
    EXPECT_NEAR (kinecab->draggedX, 0.75f, 0.01f);
    EXPECT_NEAR (kinecab->draggedY, 0.25f, 0.01f);

    // Two changes are expected from the one drag, one for each axis, and both must be answered
    // before the values are read back.
    ASSERT_TRUE (until ([&] { return page->getSentChanges().size() == 2 && page->getNumPending() == 0; }));
    const auto x = readBack (*horizontal);
    const auto y = readBack (*vertical);
    ASSERT_TRUE (x && y);
    EXPECT_NEAR (x->value, 0.75f, 0.01f);
    EXPECT_NEAR (y->value, 0.25f, 0.01f);
    // Both answers have reached the control by now, so an unchanged centre shows that they were
    // only stored.
    EXPECT_EQ (marker->getBounds().getCentre(), target) << "held: the answers do not move it";

    kinecab->mouseUp (mouseEvent (*marker, { 7.0f, 7.0f }));
    unit->getState().setParameter (horizontal->blockId, 0, horizontal->paramId, horizontal->definition.minValue);
    ASSERT_TRUE (readBack (*horizontal).has_value());
    // Only the horizontal value was changed and asked for again. The minimum belongs at the left
    // edge of the travel area.
    EXPECT_EQ (marker->getBounds().getCentreX(), travel.getX()) << "released: the unit's value places it";
}
