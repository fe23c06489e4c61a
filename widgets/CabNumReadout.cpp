#include "widgets/CabNumReadout.h"

#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/VarnexReadout.h"

void CabNumReadout::parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style)
{
    style = CabNumReadoutStyle();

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

std::unique_ptr<CabNumReadout> CabNumReadout::create (const CabNumReadoutStyle& style)
{
    return std::make_unique<CabNumReadout> (style);
}

CabNumReadout::CabNumReadout (const CabNumReadoutStyle& style)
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

CabNumReadout::~CabNumReadout()
{
    if (readout != nullptr)
        readout->removeChangeListener (this);
}

float CabNumReadout::getFloatValue() const
{
    return readout != nullptr ? readout->getFloatValue() : 0.0f;
}

void CabNumReadout::getEditText (juce::String& text) const
{
    if (readout != nullptr)
        readout->getEditText (text);
}

void CabNumReadout::setDeviceValue (int32_t value, uint16_t position, const juce::String& text)
{
    if (readout != nullptr)
        readout->setDeviceValue (value, position, text);
}

void CabNumReadout::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void CabNumReadout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* binding = KELEffectParam::fromChangeSource (source))
        sendParamEvent (binding->getEventCode(), false, binding->getEventArg());
}
