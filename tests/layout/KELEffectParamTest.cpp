/*
 * Checks how a parameter binding keeps its state, tells its widget about changes and passes events
 * on to pages. A setter compares the new value with the stored one and, if they differ, calls the
 * widget's hooks, some of which lead to a new help text and component title. An event takes
 * another path: sendParamEvent stores a code and an argument in the binding and broadcasts a
 * change, and the page turns the broadcaster back into a binding to read them. A binding holds a
 * single code and argument, so a later event overwrites one that is still waiting. Asynchronous
 * events arrive only while the message loop runs, which is why those tests pump or drain it.
 */
#include "layout/KELEffectParam_Impl.h"
#include "layout/ParamEvent.h"

#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    /**
        A parameter widget as the widget library builds them: a component that inherits the binding.
        juce::Component has its own setName, getName and setDescription, so tests reach the binding's
        through binding().
    */
    class StubWidget : public juce::Component,
                       public KELEffectParam_Impl
    {
    public:
        // Recorded before it is forwarded, so a hook called from within the base class appears
        // after this one in the list. Forwarding is needed for the title to be rebuilt at all.
        void updateTooltip() override
        {
            calls.push_back ("updateTooltip");
            KELEffectParam_Impl::updateTooltip();
        }

        void nameChanged() override { calls.push_back ("nameChanged"); }
        void unitChanged() override { calls.push_back ("unitChanged"); }
        void modifierEnabledChanged() override
        {
            calls.push_back ("modifierEnabledChanged");
            KELEffectParam_Impl::modifierEnabledChanged();
        }
        void modifiableChanged() override
        {
            calls.push_back ("modifiableChanged");
            KELEffectParam_Impl::modifiableChanged();
        }
        void modifierEditableChanged() override { calls.push_back ("modifierEditableChanged"); }
        void displayRangeChanged() override { calls.push_back ("displayRangeChanged"); }
        void optionFlagsChanged() override { calls.push_back ("optionFlagsChanged"); }

        juce::Component* getEventComponent() override { return eventComponent; }

        KELEffectParam& binding() { return *this; }

        // The hooks in the order they ran. Tests clear it after their setup, so that they compare
        // just the calls of the step at hand.
        std::vector<juce::String> calls;
        // Not owned. While it is null the widget itself counts as the place where its events
        // arise; once set, this component takes over that role.
        juce::Component* eventComponent = nullptr;
    };

    /** A binding that is not a component, as some dialogs hold for their buttons. */
    class PlainBinding : public KELEffectParam_Impl
    {
    public:
        void nameChanged() override {}
    };

    /** Listens as every page does: only to bindings, only to bound ones, and reads the code and argument. */
    class StubPage : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            auto* binding = KELEffectParam::fromChangeSource (source);

            if (binding == nullptr || ! binding->isBound())
                return;

            // Counted after the filter, so an event from an unbound binding leaves all three
            // fields as they were.
            ++deliveries;
            lastCode = binding->getEventCode();
            lastArg = binding->getEventArg();
        }

        int deliveries = 0;
        int32_t lastCode = -1;
        int32_t lastArg = -1;
    };

    struct KELEffectParamOnPage : public ::testing::Test
    {
        KELEffectParamOnPage()
        {
            // Any id other than noParamId will do. With the default id the binding is unbound and
            // the page would drop its events.
            widget->paramId = 10;
            widget->addChangeListener (&page);
        }

        ~KELEffectParamOnPage() override
        {
            // A test may have destroyed the widget already, to see what happens to its pending
            // event.
            if (widget != nullptr)
                widget->removeChangeListener (&page);
        }

        // Declared before the widget and therefore destroyed after it, so the listener outlives
        // the broadcaster that points to it.
        StubPage page;
        std::unique_ptr<StubWidget> widget = std::make_unique<StubWidget>();
    };

    // Builds a single click without drag or modifier keys. The component is passed both as the
    // current target and as the originator; getEventRelativeTo can later change the first but
    // leaves the second alone.
    juce::MouseEvent makeMouseDown (juce::Component& aroseIn)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &aroseIn, &aroseIn, now, {}, now, 1, false };
    }
} // namespace

//==============================================================================
TEST (KELEffectParam, aNewBindingHasTheDefaultsPagesRelyOn)
{
    StubWidget widget;

    EXPECT_EQ (widget.blockId, 0);
    // 0xFFFF marks an id that is not set. Parameter 0 would be a bound one, so zero cannot serve
    // as the empty value.
    EXPECT_EQ (widget.paramId, 0xFFFF);
    EXPECT_FALSE (widget.isBound());
    EXPECT_EQ (widget.secondaryParamId, 0xFFFF);
    EXPECT_EQ (widget.modifierParamId, 0xFFFF);
    EXPECT_EQ (widget.getEventCode(), ParamEvent::none);
    EXPECT_FALSE (widget.isModifiable());
    EXPECT_FALSE (widget.isModifierEnabled());
    EXPECT_TRUE (widget.isModifierEditable());
    EXPECT_TRUE (widget.isWheelEnabled());
    EXPECT_FALSE (widget.isWheelAlternate());
    EXPECT_FALSE (widget.largeStepShift);
    EXPECT_TRUE (widget.largeStepCommand);
    EXPECT_FALSE (widget.largeStepAlt);
    EXPECT_TRUE (widget.menuClickEditsModifier);
    EXPECT_EQ (widget.valueKind, 1);
    EXPECT_EQ (widget.requestIdOverride, -1);
    EXPECT_FALSE (widget.controllingParamId.has_value());
    EXPECT_FALSE (widget.editHold.active);
    EXPECT_EQ (widget.editHold.durationMs, 3000u);
    // Creating a binding runs none of the recorded hooks.
    EXPECT_TRUE (widget.calls.empty());
}

TEST (KELEffectParam, theHelpTextJoinsDescriptionOrNameValueAndModifierState)
{
    struct Case
    {
        const char* name;
        const char* description;
        const char* valueText;
        bool modifiable;
        bool modifierEnabled;
        const char* expected;
    };

    // The description replaces the name, the value follows after ": ", and the modifier state is
    // added only if the binding is modifiable, whatever the enabled flag says. Carriage return and
    // line feed each become one space, hence the two spaces in "Low  Cut". An empty name does not
    // remove the separators that follow it.
    const Case cases[] = {
        { "", "", "", false, false, "" },
        { "Drive", "", "5.00", true, false, "Drive: 5.00, Modifier Disabled" },
        { "Drive", "", "5.00", true, true, "Drive: 5.00, Modifier Enabled" },
        { "Drive", "", "", false, true, "Drive" },
        { "Drive", "Low\r\nCut", "", false, false, "Low  Cut" },
        { "Two\nLines", "", "", false, false, "Two Lines" },
        { "", "", "3 dB", false, false, ": 3 dB" },
        { "", "", "", true, false, ", Modifier Disabled" },
    };

    for (const auto& c : cases)
    {
        StubWidget widget;
        widget.binding().setName (c.name);
        widget.binding().setDescription (c.description);
        // A plain field: writing it rebuilds nothing.
        widget.valueText = c.valueText;
        widget.setModifierEnabled (c.modifierEnabled);
        widget.setModifiable (c.modifiable);
        // Needed because the setters may have had nothing to do. In the "3 dB" case each of them
        // receives the value already held, so this call alone brings the value text into the
        // title.
        widget.updateTooltip();

        EXPECT_EQ (widget.getTitle(), juce::String (c.expected)) << "name " << c.name << ", description " << c.description;
        EXPECT_EQ (widget.buildHelpText(), juce::String (c.expected));
    }
}

TEST (KELEffectParam, aBindingThatIsNoComponentBuildsItsHelpTextWithoutSettingATitle)
{
    PlainBinding binding;
    binding.setName ("Mix");
    binding.setModifiable (true);

    // The help text can be built without a component; only setting a title needs one.
    EXPECT_EQ (binding.buildHelpText(), "Mix, Modifier Disabled");

    juce::Component somewhere;
    // With no component of its own, the binding has nothing the event could have arisen in.
    EXPECT_FALSE (binding.isEventFromSelf (makeMouseDown (somewhere)));
}

TEST (KELEffectParam, aNewNameRebuildsTheTitleThenTellsTheWidgetAndTheSameNameDoesNothing)
{
    StubWidget widget;

    widget.binding().setName ("Bass");
    EXPECT_EQ (widget.binding().getName(), "Bass");
    EXPECT_EQ (widget.getTitle(), "Bass");
    // The title comes first, so a widget that reads it in nameChanged finds the new one.
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "updateTooltip", "nameChanged" }));

    widget.calls.clear();
    widget.binding().setName ("Bass");
    EXPECT_TRUE (widget.calls.empty());

    widget.binding().setName ("bass");
    EXPECT_EQ (widget.calls.size(), 2u) << "names compare exactly";
}

TEST (KELEffectParam, aNewDescriptionRebuildsTheTitleAndTheSameDescriptionDoesNothing)
{
    StubWidget widget;
    widget.binding().setName ("Bass");
    widget.calls.clear();

    widget.binding().setDescription ("Low frequencies");
    // The name is still stored but no longer shown, since a description takes its place.
    EXPECT_EQ (widget.getTitle(), "Low frequencies");
    // A description has no hook of its own; the widget learns of it through updateTooltip.
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "updateTooltip" }));

    widget.calls.clear();
    widget.binding().setDescription ("Low frequencies");
    EXPECT_TRUE (widget.calls.empty());
}

// The id and the text are judged separately. Going from unit 0 to 13 to -1 stores each id, but the
// text stays empty, so the widget is not told. An id without a text, even a negative one, is kept
// as given.
TEST (KELEffectParam, setUnitStoresTheIdAlwaysAndTellsTheWidgetOnlyWhenTheTextChanges)
{
    struct Step
    {
        int32_t unitId;
        const char* expectedText;
        bool expectUnitChanged;
    };

    // In sequence on one binding: unit 9 has no text, so going from the empty text to it is no change.
    const Step steps[] = {
        { 9, "", false },
        { 14, "SAMPLES", true },
        { 14, "SAMPLES", false },
        { 1, "dB", true },
        { 0, "", true },
        { 13, "", false },
        { -1, "", false },
    };

    // Shared by all steps, because whether a step counts as a change depends on the text left by
    // the one before.
    StubWidget widget;

    for (const auto& step : steps)
    {
        widget.calls.clear();
        widget.setUnit (step.unitId);

        EXPECT_EQ (widget.getUnitId(), step.unitId);
        EXPECT_EQ (widget.getUnitText(), juce::String (step.expectedText)) << "unit " << step.unitId;
        EXPECT_EQ (widget.calls.size(), step.expectUnitChanged ? 1u : 0u) << "unit " << step.unitId;
    }
}

//==============================================================================
TEST_F (KELEffectParamOnPage, aSynchronousEventReachesThePageBeforeSendReturns)
{
    widget->sendParamEvent (ParamEvent::clicked, true, 1);

    // No message loop has run at this point, so the delivery must have happened inside the send
    // call.
    EXPECT_EQ (page.deliveries, 1);
    EXPECT_EQ (page.lastCode, ParamEvent::clicked);
    EXPECT_EQ (page.lastArg, 1);
}

TEST_F (KELEffectParamOnPage, anAsynchronousEventReachesThePageOnlyThroughTheMessageLoop)
{
    widget->sendParamEvent (ParamEvent::doubleClick, false, 0);
    // Sending merely queues the event. The page sees nothing until the loop below runs.
    EXPECT_EQ (page.deliveries, 0);

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return page.deliveries > 0; },
                                      30000));
    EXPECT_EQ (page.lastCode, ParamEvent::doubleClick);
}

TEST_F (KELEffectParamOnPage, twoAsynchronousEventsBeforeDeliveryReachThePageOnceWithTheLastCode)
{
    widget->sendParamEvent (ParamEvent::stepUp, false, 3);
    widget->sendParamEvent (ParamEvent::stepDown, false, 4);

    // Drains the queue instead of waiting for a first delivery, so that a second one would be
    // counted too.
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_EQ (page.deliveries, 1);
    EXPECT_EQ (page.lastCode, ParamEvent::stepDown);
    // The change broadcaster merges pending messages into one, and the binding has kept only the
    // last pair: stepUp with 3 is lost. Senders that need each event to arrive must send
    // synchronously.
    EXPECT_EQ (page.lastArg, 4);
}

TEST_F (KELEffectParamOnPage, aSynchronousEventCancelsThePendingAsynchronousOne)
{
    widget->sendParamEvent (ParamEvent::stepUp, false, 0);
    // Replaces the stored code and delivers at once, which also uses up the pending message.
    widget->sendParamEvent (ParamEvent::select, true, 0);

    EXPECT_EQ (page.deliveries, 1);
    EXPECT_EQ (page.lastCode, ParamEvent::select);

    ASSERT_TRUE (drainMessageQueue());
    // Still 1: had the first message stayed queued, the page would have received select a second
    // time.
    EXPECT_EQ (page.deliveries, 1);
}

TEST_F (KELEffectParamOnPage, aBindingDestroyedBeforeItsEventIsDeliveredIsNeverHeardFrom)
{
    widget->sendParamEvent (ParamEvent::valueChanged, false, 0);
    // Destroys the broadcaster while its message is still pending.
    widget.reset();

    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (page.deliveries, 0);

    // The loop still delivers for the bindings that live on.
    StubWidget other;
    other.paramId = 3;
    other.addChangeListener (&page);
    other.sendParamEvent (ParamEvent::stepUpLarge, false, 0);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return page.deliveries == 1; },
                                      30000));
    other.removeChangeListener (&page);
}

TEST_F (KELEffectParamOnPage, pagesIgnoreTheEventsOfAnUnboundBindingAndOfOtherBroadcasters)
{
    // The broadcast still takes place. It is the page that drops it, after asking isBound.
    widget->paramId = KELEffectParam::noParamId;
    widget->sendParamEvent (ParamEvent::valueChanged, true, 0);
    EXPECT_EQ (page.deliveries, 0);
    EXPECT_EQ (widget->getEventCode(), ParamEvent::valueChanged) << "the code is stored all the same";

    juce::ChangeBroadcaster notABinding;
    // A page may listen to other kinds of broadcasters as well, so the conversion answers null for
    // a foreign source and for a null one instead of assuming a binding.
    EXPECT_EQ (KELEffectParam::fromChangeSource (&notABinding), nullptr);
    EXPECT_EQ (KELEffectParam::fromChangeSource (nullptr), nullptr);
    EXPECT_EQ (KELEffectParam::fromChangeSource (widget.get()), widget.get());
}

//==============================================================================
TEST (KELEffectParam, modifierStateChangesNotifyOnlyWhenTheValueDiffers)
{
    StubWidget widget;
    widget.binding().setName ("Drive");
    widget.calls.clear();

    // These three are the defaults, so nothing differs and no hook runs.
    widget.setModifiable (false);
    widget.setModifierEnabled (false);
    widget.setModifierEditable (true);
    EXPECT_TRUE (widget.calls.empty());

    widget.setModifiable (true);
    EXPECT_TRUE (widget.isModifiable());
    // The widget's own hook runs before the tooltip hook, and the title then shows the new state.
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "modifiableChanged", "updateTooltip" }));
    EXPECT_EQ (widget.getTitle(), "Drive, Modifier Disabled");

    widget.calls.clear();
    widget.setModifierEnabled (true);
    EXPECT_TRUE (widget.isModifierEnabled());
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "modifierEnabledChanged", "updateTooltip" }));
    EXPECT_EQ (widget.getTitle(), "Drive, Modifier Enabled");

    widget.calls.clear();
    widget.setModifierEditable (false);
    widget.setModifierEditable (false);
    EXPECT_FALSE (widget.isModifierEditable());
    // One entry for two calls, as the second changes nothing. The tooltip is left alone because
    // the help text does not mention whether the modifier can be edited.
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "modifierEditableChanged" }));
}

TEST (KELEffectParam, theDisplayRangeNotifiesWhenABoundChangesAndClearsItsFlagEveryTime)
{
    StubWidget widget;

    // Set by hand to show that setDisplayRange clears it even when the range, here the default 0
    // to 0, stays the same and no hook runs.
    widget.displayRangeSet = true;
    widget.setDisplayRange (0.0f, 0.0f);
    EXPECT_FALSE (widget.displayRangeSet);
    EXPECT_TRUE (widget.calls.empty());

    widget.setDisplayRange (0.0f, 10.0f);
    EXPECT_EQ (widget.getDisplayMax(), 10.0f);
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "displayRangeChanged" }));

    widget.calls.clear();
    widget.displayRangeSet = true;
    // A change of one bound is enough, and it leads to one notification, not one for each bound.
    widget.setDisplayRange (-1.0f, 10.0f);
    EXPECT_FALSE (widget.displayRangeSet);
    EXPECT_EQ (widget.getDisplayMin(), -1.0f);
    EXPECT_EQ (widget.calls.size(), 1u);
}

TEST (KELEffectParam, theWheelOptionsNotifyOnlyWhenOneChanges)
{
    StubWidget widget;

    widget.setOptionFlags (true, false);
    EXPECT_TRUE (widget.calls.empty());

    // Each of the two calls changes just one of the options, and each gives one notification.
    widget.setOptionFlags (true, true);
    widget.setOptionFlags (false, true);
    EXPECT_FALSE (widget.isWheelEnabled());
    EXPECT_TRUE (widget.isWheelAlternate());
    EXPECT_EQ (widget.calls, (std::vector<juce::String>{ "optionFlagsChanged", "optionFlagsChanged" }));
}

TEST (KELEffectParam, aMouseEventIsTheWidgetsOwnWhenItAroseInTheWidgetOrInItsEventComponent)
{
    StubWidget widget;
    juce::Component caption;
    juce::Component elsewhere;
    // Being a child is not enough: a click on the caption counts as the widget's own only after
    // the caption is named as event component.
    widget.addAndMakeVisible (caption);

    EXPECT_TRUE (widget.isEventFromSelf (makeMouseDown (widget)));
    EXPECT_FALSE (widget.isEventFromSelf (makeMouseDown (caption)));

    // The component an event is retargeted to does not count: only where it arose.
    EXPECT_FALSE (widget.isEventFromSelf (makeMouseDown (elsewhere).getEventRelativeTo (&widget)));

    widget.eventComponent = &caption;
    EXPECT_TRUE (widget.isEventFromSelf (makeMouseDown (caption)));
    // The event component replaces the widget as the source; it is not added to it.
    EXPECT_FALSE (widget.isEventFromSelf (makeMouseDown (widget)));
}

TEST (KELEffectParam_Impl, theDefaultValuesAreStoredAndTheOtherAnswersAreNeutral)
{
    StubWidget widget;
    // 0xBEEF has its top bit set, so this also shows that the value comes back unsigned: as a
    // signed 16-bit number it would read -16657.
    widget.setValue16 (0xBEEF);
    widget.setValue2 (7);
    // Leaves the other values untouched: below, the 16-bit value is still 0xBEEF and the float
    // value still zero.
    widget.setDeviceValue (5, 127, "5.00");

    // Filled beforehand to prove that the getters clear the string they are given and do not
    // merely leave it as it was.
    juce::String text = "stale";
    widget.getEditText (text);
    EXPECT_TRUE (text.isEmpty());
    text = "stale";
    widget.getSelectedText (text);
    EXPECT_TRUE (text.isEmpty());

    EXPECT_EQ (widget.getValue16(), 0xBEEF);
    EXPECT_EQ (widget.getValue2(), 7);
    EXPECT_EQ (widget.getFloatValue(), 0.0f);
    EXPECT_EQ (widget.getSecondaryBinding(), nullptr);
    EXPECT_FALSE (widget.isValueEditorOpen());
}
