#include "widgets/MoxReadoutCtrl.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/VarnexReadout.h"

void MoxReadoutCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style)
{
    style = ReadoutStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "readout")
            VarnexReadout::createFromLayout (skin, child, style.readout);
        else if (name == "label")
            style.label.parse (skin, child);
    }
}

std::unique_ptr<MoxReadoutCtrl> MoxReadoutCtrl::create (const ReadoutStyle& style)
{
    return std::make_unique<MoxReadoutCtrl> (style);
}

MoxReadoutCtrl::MoxReadoutCtrl (const ReadoutStyle& style)
{
    setSize (style.bounds.getWidth(), style.bounds.getHeight());

    if (style.label.valid)
    {
        label = KELLabelComponent::create (style.label);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    if (! style.readout.bounds.isEmpty())
    {
        readout = VarnexReadout::create (style.readout);
        readout->addChangeListener (this);
        addAndMakeVisible (*readout);
    }
}

MoxReadoutCtrl::~MoxReadoutCtrl()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);
}

float MoxReadoutCtrl::getFloatValue() const
{
    return readout != nullptr ? readout->getFloatValue() : 0.0f;
}

void MoxReadoutCtrl::getEditText (juce::String& text) const
{
    if (readout != nullptr)
        readout->getEditText (text);
}

void MoxReadoutCtrl::setDeviceValue (int32_t value, uint16_t position, const juce::String& text)
{
    if (readout != nullptr)
        readout->setDeviceValue (value, position, text);
}

void MoxReadoutCtrl::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void MoxReadoutCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* binding = KELEffectParam::fromChangeSource (source))
        sendParamEvent (binding->getEventCode(), false, binding->getEventArg());
}
