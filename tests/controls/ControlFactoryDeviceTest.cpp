/*
 * Edits three widgets built by the control factory and checks the value bits that arrive at the
 * simulated unit. An edit raises a change message on the widget's binding; the forwarder turns it
 * into a set request on the page, whose services hold the real engine that talks to the unit. The
 * wait in requestReceived runs the message loop and the page's pending work, so each case edits
 * first and waits afterwards. The rig keeps the widgets, and the forwarder listens to each of
 * them.
 */
#include "comm/ParamCodec.h"
#include "layout/ParamEvent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/knobs/MoxRotaryKnob.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include "ControlDeviceFixture.h"
#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    /**
        What a device page does with its controls: on an edit it reads the binding and sends the value
        through its mixin, a normalised value for knobs and faders, an integer for the others.
    */
    class EditForwarder : public juce::ChangeListener
    {
    public:
        explicit EditForwarder (RecordingPage& p) : page (p) {}

        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            auto* binding = KELEffectParam::fromChangeSource (source);

            // A source without a binding, or a binding without a parameter, leaves nothing to
            // address a request to, so its events are dropped.
            if (binding == nullptr || ! binding->isBound())
                return;

            const auto code = binding->getEventCode();

            if (code != ParamEvent::valueChanged && code != ParamEvent::clicked && code != ParamEvent::valueEntered)
                return;

            // The widget's class picks the request, not the parameter's format. A toggle or a
            // value field falls through to setInteger, yet the value is handed over as a float
            // either way.
            const auto normalised = dynamic_cast<MoxRotaryKnob*> (binding) != nullptr || dynamic_cast<MoxSliderComponent*> (binding) != nullptr;
            page.setParameter ({ binding->blockId, binding->paramId,
                                 normalised ? ParamValueRequest::setNormalised : ParamValueRequest::setInteger, binding->getFloatValue() },
                               0, nullptr);
        }

    private:
        RecordingPage& page;
    };

    class FactoryWithSimulatedUnit : public ControlDeviceFixture<RecordingPage>
    {
    protected:
        void SetUp() override
        {
            ControlDeviceFixture::SetUp();
            forwarder = std::make_unique<EditForwarder> (*page);
        }

        /** Builds a control of the type on the parameter, with the page listening to its binding. */
        KELEffectParam* build (int type, const FoundParameter& parameter)
        {
            auto* binding = rig->build (ControlFactoryRig::itemOf (type, parameter.paramId, "Edit"), parameter.blockId);

            if (binding != nullptr)
                binding->addChangeListener (forwarder.get());

            return binding;
        }

        /** Waits until the unit received a request for the parameter, and returns its value bits. */
        std::optional<uint32_t> requestReceived (const FoundParameter& parameter, uint32_t requestId)
        {
            std::optional<uint32_t> value;
            runMessageLoopUntil ([&]
                                 {
                page->processPending();

                // There is no early exit, so of several matching requests the last one wins.
                // Without a match the wait ends after 30 seconds and the result stays empty.
                for (const auto& request : receivedRequests (requestId))
                    if (request.a == parameter.blockId && request.b == parameter.paramId)
                        value = request.value;

                return value.has_value(); },
                                 30000);
            return value;
        }

        // The bindings hold a bare pointer to it. As a fixture member it outlives them, since
        // TearDown drops the rig with its widgets before the members go.
        std::unique_ptr<EditForwarder> forwarder;
    };
}

TEST_F (FactoryWithSimulatedUnit, anEditOnAFactoryBuiltControlReachesTheUnit)
{
    const auto number = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    const auto onOff = findSimulatedParameter (SimulatedDefinitions::formatOnOff, 1.0f);
    const auto integer = findSimulatedParameter (SimulatedDefinitions::formatInteger);
    ASSERT_TRUE (number.has_value() && onOff.has_value() && integer.has_value());

    struct Case
    {
        const char* what;
        int type;
        FoundParameter parameter;
        uint32_t requestId;
        std::function<void (KELEffectParam&)> edit;
        // Negative means that the case names no value and the binding is asked after the edit.
        float sent;
    };

    const Case cases[] = {
        { "knob", 2, *number, ParamValueRequest::setNormalised,
          [] (KELEffectParam& b)
          {
              b.setValue16 (64);
              b.sendParamEvent (ParamEvent::valueChanged, false, 0);
          },
          -1.0f },
        { "toggle", 16, *onOff, ParamValueRequest::setInteger,
          [] (KELEffectParam& b)
          {
              // Starting from 0 settles what the click must lead to, which is 1. triggerClick only
              // posts the click; it happens later, inside the message loop of requestReceived.
              b.setDeviceValue (0, 0, "Off");
              dynamic_cast<MoxToggleCtrl&> (b).getButton()->triggerClick();
          },
          1.0f },
        { "value field", 105, *integer, ParamValueRequest::setInteger,
          [] (KELEffectParam& b)
          {
              auto& field = dynamic_cast<VarnexReadout&> (b);
              field.beginEditing();
              field.getInlineLabel().getCurrentTextEditor()->setText ("7", true);
              // False keeps the typed text instead of discarding it, so closing the editor is what
              // enters the 7.
              field.getInlineLabel().hideEditor (false);
          },
          7.0f },
    };

    for (const auto& c : cases)
    {
        auto* binding = build (c.type, c.parameter);
        ASSERT_NE (binding, nullptr) << c.what;
        EXPECT_EQ (binding->blockId, c.parameter.blockId) << c.what;
        EXPECT_EQ (binding->paramId, c.parameter.paramId) << c.what;

        c.edit (*binding);
        const auto value = requestReceived (c.parameter, c.requestId);
        ASSERT_TRUE (value.has_value()) << c.what;

        // A knob sends where the edit put it; the others the value the case names.
        const auto expected = c.sent >= 0.0f ? c.sent : binding->getFloatValue();
        // The unit receives a 32-bit word with a float's bits, for integer requests too: the
        // field's 7 arrives as the bits of 7.0f.
        EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (*value), expected) << c.what;
    }
}
