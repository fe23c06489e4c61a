/*
 * Keeps two independent 16-bit values and answers the other queries neutrally, so a derived widget
 * overrides only the parts it supports. The change notifications either call updateTooltip or do
 * nothing. Event matching goes through the virtual getEventComponent, so overriding that one
 * method also changes what isEventFromSelf accepts.
 */
#include "layout/KELEffectParam_Impl.h"

KELEffectParam_Impl::KELEffectParam_Impl() = default;

KELEffectParam_Impl::~KELEffectParam_Impl() = default;

void KELEffectParam_Impl::setValue16 (uint16_t value)
{
    value16 = value;
}

uint16_t KELEffectParam_Impl::getValue16() const
{
    return value16;
}

void KELEffectParam_Impl::setValue2 (uint16_t value)
{
    value2 = value;
}

uint16_t KELEffectParam_Impl::getValue2() const
{
    return value2;
}

float KELEffectParam_Impl::getFloatValue() const
{
    return 0.0f;
}

void KELEffectParam_Impl::getEditText (juce::String& text) const
{
    text = {};
}

void KELEffectParam_Impl::setDeviceValue (int32_t, uint16_t, const juce::String&)
{
}

KELEffectParam* KELEffectParam_Impl::getSecondaryBinding()
{
    return nullptr;
}

juce::Component* KELEffectParam_Impl::getEventComponent()
{
    return nullptr;
}

bool KELEffectParam_Impl::isEventFromSelf (const juce::MouseEvent& event)
{
    // A non-null event component decides alone: an event from the binding's own component then
    // gives false.
    if (auto* eventComponent = getEventComponent())
        return event.originalComponent == eventComponent;

    // The cast crosses at run time to a sibling base of the complete object, and gives null when
    // that object is no juce::Component.
    auto* self = dynamic_cast<juce::Component*> (this);
    return self != nullptr && event.originalComponent == self;
}

void KELEffectParam_Impl::modifierEnabledChanged()
{
    updateTooltip();
}

void KELEffectParam_Impl::unitChanged()
{
}

void KELEffectParam_Impl::displayRangeChanged()
{
}

void KELEffectParam_Impl::modifiableChanged()
{
    updateTooltip();
}

void KELEffectParam_Impl::modifierEditableChanged()
{
}

void KELEffectParam_Impl::optionFlagsChanged()
{
}

void KELEffectParam_Impl::selectionChanged()
{
    updateTooltip();
}
