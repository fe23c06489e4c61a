/*
 * Combines an optional caption and an optional value field into one widget. parseParts() fills the
 * descriptions from which the constructor builds whichever parts they call for. Values pass down
 * to the readout, and its change messages come back through changeListenerCallback(), which sends
 * them on as this widget's own parameter events. Either part may be null, so each method checks
 * before using it.
 */
#include "widgets/readouts/LabelledReadout.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

LabelledReadout::LabelledReadout (juce::Rectangle<int> bounds, const LabelDesc& labelDesc, const ReadoutFieldStyle& field)
{
    // Only the size is taken from bounds; the position is left to the caller.
    setSize (bounds.getWidth(), bounds.getHeight());

    if (labelDesc.valid)
    {
        label = KELLabelComponent::create (labelDesc);
        // Clicks on the caption fall through to this component.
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

void LabelledReadout::parseParts (const SkinManager* skin, const juce::XmlElement* element, juce::Rectangle<int>& bounds,
                                  LabelDesc& labelDesc, ReadoutFieldStyle& readoutStyle)
{
    // Without an element the outputs keep what the caller put in them.
    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        // Children with other names are skipped. A second label replaces the first, as parsing
        // resets the description.
        if (name == "readout")
            VarnexReadout::createFromLayout (skin, child, readoutStyle);
        else if (name == "label")
            labelDesc.parse (skin, child);
    }
}

LabelledReadout::~LabelledReadout()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);
}

float LabelledReadout::getFloatValue() const
{
    return readout != nullptr ? readout->getFloatValue() : 0.0f;
}

void LabelledReadout::getEditText (juce::String& text) const
{
    // Without a readout, text is left untouched.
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
    // A source that yields no binding is ignored; otherwise the readout's event code and argument
    // are passed on unchanged.
    if (auto* binding = KELEffectParam::fromChangeSource (source))
        sendParamEvent (binding->getEventCode(), false, binding->getEventArg());
}
