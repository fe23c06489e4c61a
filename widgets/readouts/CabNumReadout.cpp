#include "widgets/readouts/CabNumReadout.h"

#include "layout/ParamEvent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/LabelledReadout.h"
#include "widgets/readouts/VarnexReadout.h"

void CabNumReadout::parseProps (const SkinManager* skin, const juce::XmlElement* element, CabNumReadoutStyle& style)
{
    style = CabNumReadoutStyle();
    LabelledReadout::parseParts (skin, element, style.bounds, style.label, style.readout);
}

std::unique_ptr<CabNumReadout> CabNumReadout::create (const CabNumReadoutStyle& style)
{
    auto control = std::make_unique<CabNumReadout>();
    control->setBounds (style.bounds);

    if (! style.readout.bounds.isEmpty())
    {
        auto& field = control->readout;
        field = VarnexReadout::create (style.readout);
        field->setAlwaysOnTop (true);
        field->setInputRestrictions (maxDigits, "0123456789");

        // A number that names no cabinet stays in the editor: the field keeps what it showed.
        auto* owner = control.get();
        field->commitFilter = [owner] (const juce::String& text)
        { return owner->valueOfText (text).has_value(); };
        field->addChangeListener (control.get());
        control->addAndMakeVisible (*field);
    }

    if (style.label.valid)
    {
        auto& caption = control->label;
        caption = KELLabelComponent::create (style.label);
        caption->addMouseListener (control.get(), true);
        control->addAndMakeVisible (*caption);
    }

    return control;
}

CabNumReadout::CabNumReadout()
{
    setWantsKeyboardFocus (true);
}

CabNumReadout::~CabNumReadout()
{
    if (readout != nullptr)
    {
        readout->commitFilter = nullptr;
        readout->removeChangeListener (this);
    }

    if (label != nullptr)
        label->removeMouseListener (this);
}

//==============================================================================
std::optional<uint16_t> CabNumReadout::valueOfText (const juce::String& text) const
{
    const auto digits = text.trimStart().initialSectionContainingOnly ("0123456789");

    // More digits than the field takes would be a number the field never produced.
    if (digits.isEmpty() || digits.length() > maxDigits)
        return std::nullopt;

    const auto value = digits.getIntValue() - (int) numberOffset;

    if (value < 0)
        return std::nullopt;

    // The range the page gives is the parameter's; without one only the field's limit holds.
    if (getDisplayMax() > getDisplayMin() && ((float) value < getDisplayMin() || (float) value > getDisplayMax()))
        return std::nullopt;

    return (uint16_t) value;
}

uint16_t CabNumReadout::getValue16() const
{
    return readout != nullptr ? valueOfText (readout->getText()).value_or (0) : 0;
}

float CabNumReadout::getFloatValue() const
{
    return (float) getValue16();
}

void CabNumReadout::getEditText (juce::String& text) const
{
    text = readout != nullptr ? readout->getText() : juce::String();
}

void CabNumReadout::setDeviceValue (int32_t value, uint16_t position, const juce::String& text)
{
    if (readout != nullptr)
        readout->setDeviceValue (value, position, text);
}

void CabNumReadout::closeValueEditor()
{
    if (readout != nullptr)
        readout->endEditing();
}

bool CabNumReadout::isValueEditorOpen() const
{
    return readout != nullptr && readout->isValueEditorOpen();
}

void CabNumReadout::nameChanged()
{
    // The caption shows the layout's name for the control ("Cab"), as the other labelled readouts do.
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void CabNumReadout::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    applyScaleToParts ({ readout.get(), label.get() }, applyTransform);
}

//==============================================================================
void CabNumReadout::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the field are the field's own; this hears the readout's and its caption's.
    const bool fromCaption = label != nullptr && (e.eventComponent == label.get() || label->isParentOf (e.eventComponent));

    if (! isEnabled() || ! (e.eventComponent == this || fromCaption) || ! e.mods.isPopupMenu())
        return;

    sendEvent (menuClickEditsModifier && isModifierEnabled() ? ParamEvent::editModifier : ParamEvent::contextMenu);
}

void CabNumReadout::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The caption's and the field's wheel reach this too.
    stepOnWheel (e, wheel, isEnabled());
    juce::Component::mouseWheelMove (e, wheel);
}

bool CabNumReadout::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    if (stepOnArrowKey (key))
        return true;

    // Return opens the field's editor and still reaches the parents.
    if (key.getKeyCode() == juce::KeyPress::returnKey && readout != nullptr)
        readout->beginEditing();

    return false;
}

void CabNumReadout::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

void CabNumReadout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (readout == nullptr || source != static_cast<juce::ChangeBroadcaster*> (readout.get()))
        return;

    const auto code = readout->getEventCode();

    if (code == ParamEvent::select || code == ParamEvent::valueEntered)
        sendEvent (code);
}

void CabNumReadout::enablementChanged()
{
    // Like every skinned parameter widget, dimmed while it or a parent is disabled.
    setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
}
