/*
 * Joins an optional label and an optional readout into one parameter control. Values go down to
 * the readout, and its change messages come back up as parameter events sent by this component.
 * Either child may be missing, so the methods test for null before using one.
 */
#include "widgets/LabelledReadout.h"

#include "widgets/KELLabelComponent.h"
#include "widgets/VarnexReadout.h"

LabelledReadout::LabelledReadout (juce::Rectangle<int> bounds, const LabelDesc& labelDesc, const ReadoutFieldStyle& field)
{
    setSize (bounds.getWidth(), bounds.getHeight());

    if (labelDesc.valid)
    {
        label = KELLabelComponent::create (labelDesc);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    if (! field.bounds.isEmpty())
    {
        readout = VarnexReadout::create (field);
        readout->addChangeListener (this);
        addAndMakeVisible (*readout);
    }
}

LabelledReadout::~LabelledReadout()
{
    // The readout is still alive here, since members are destroyed only after the destructor body
    // has run.
    if (readout != nullptr)
        readout->removeChangeListener (this);
}

float LabelledReadout::getFloatValue() const
{
    return readout != nullptr ? readout->getFloatValue() : 0.0f;
}

void LabelledReadout::getEditText (juce::String& text) const
{
    if (readout != nullptr)
        readout->getEditText (text);
}

void LabelledReadout::setDeviceValue (int32_t value, uint16_t position, const juce::String& text)
{
    if (readout != nullptr)
        readout->setDeviceValue (value, position, text);
}

void LabelledReadout::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void LabelledReadout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A source that yields no binding is ignored; otherwise its event code and argument are passed
    // on unchanged.
    if (auto* binding = KELEffectParam::fromChangeSource (source))
        sendParamEvent (binding->getEventCode(), false, binding->getEventArg());
}
