/*
 * Joins a value field and a caption into one parameter control and passes their events on as its
 * own. parseProps fills a style, and create builds the control from it through setReadout and
 * setLabel, which can be called again later to replace a part. Texts from the unit go down into
 * the field. What the user does comes back through the change callback, the mouse, the wheel or
 * the keys. Either part is null until its setter has run, which the other methods allow for.
 */
#include "widgets/readouts/MoxReadoutCtrl.h"

#include "layout/ParamEvent.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/LabelledReadout.h"
#include "widgets/readouts/VarnexReadout.h"

void MoxReadoutCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, ReadoutStyle& style)
{
    style = ReadoutStyle();
    LabelledReadout::parseParts (skin, element, style.bounds, style.label, style.readout);
}

std::unique_ptr<MoxReadoutCtrl> MoxReadoutCtrl::create (const ReadoutStyle& style)
{
    auto control = std::make_unique<MoxReadoutCtrl>();
    control->setBounds (style.bounds);
    control->setReadout (style.readout);
    control->setLabel (style.label);
    return control;
}

MoxReadoutCtrl::MoxReadoutCtrl()
{
    setWantsKeyboardFocus (true);
}

MoxReadoutCtrl::~MoxReadoutCtrl()
{
    // The parts are destroyed after this body has run, so the control takes itself off their
    // listener lists while both still exist.
    if (readout != nullptr)
        readout->removeChangeListener (this);

    if (label != nullptr)
    {
        label->removeChangeListener (this);
        label->removeMouseListener (this);
    }
}

void MoxReadoutCtrl::setReadout (const ReadoutFieldStyle& fieldStyle)
{
    if (readout != nullptr)
    {
        readout->removeChangeListener (this);
        removeChildComponent (readout.get());
        readout.reset();
    }

    readout = VarnexReadout::create (fieldStyle);
    readout->addChangeListener (this);
    // create adds the field first and the caption second, so the caption lies in front where the
    // two overlap.
    addAndMakeVisible (*readout);
}

void MoxReadoutCtrl::setLabel (const LabelDesc& desc)
{
    if (label != nullptr)
    {
        label->removeChangeListener (this);
        label->removeMouseListener (this);
        removeChildComponent (label.get());
        label.reset();
    }

    label = KELLabelComponent::create (desc);
    label->addChangeListener (this);
    // The true also brings in presses on components nested in the caption. They arrive in
    // mouseDown, which tells them from the control's own presses by the event's component.
    label->addMouseListener (this, true);
    // A name given before the caption existed found no label in nameChanged, so a new caption
    // fetches it here.
    label->setText (getName(), juce::dontSendNotification);
    addAndMakeVisible (*label);
}

//==============================================================================
void MoxReadoutCtrl::setDeviceValue (int32_t, uint16_t, const juce::String& text)
{
    if (readout != nullptr)
        readout->setText (text);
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

void MoxReadoutCtrl::closeValueEditor()
{
    if (readout != nullptr)
        readout->endEditing();
}

bool MoxReadoutCtrl::isValueEditorOpen() const
{
    return readout != nullptr && readout->isValueEditorOpen();
}

juce::Component* MoxReadoutCtrl::getEventComponent()
{
    return label.get();
}

void MoxReadoutCtrl::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void MoxReadoutCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    applyScaleToParts ({ readout.get(), label.get() }, applyTransform);
}

//==============================================================================
void MoxReadoutCtrl::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the field are the field's own: it opens its editor and reports through its binding.
    if (! isEnabled() || label == nullptr || ! (e.eventComponent == label.get() || label->isParentOf (e.eventComponent)))
        return;

    // A double click therefore sends select for its first press and doubleClick for its second.
    sendEvent (e.getNumberOfClicks() >= 2 ? ParamEvent::doubleClick : ParamEvent::select);
}

bool MoxReadoutCtrl::acceptsSteps() const
{
    return readout != nullptr && readout->isEditable() && isEnabled();
}

void MoxReadoutCtrl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The field hands its wheel on to the control.
    stepOnWheel (e, wheel, acceptsSteps());
    // The base class hands the wheel to the parent, whether or not it stepped the value.
    juce::Component::mouseWheelMove (e, wheel);
}

bool MoxReadoutCtrl::keyPressed (const juce::KeyPress& key)
{
    if (! acceptsSteps())
        return false;

    if (stepOnArrowKey (key))
        return true;

    // Return opens the field's editor and still reaches the parents.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        readout->beginEditing();

    return false;
}

void MoxReadoutCtrl::focusGained (FocusChangeType cause)
{
    // Focus set by code, or returned when a window comes back to the front, sends nothing: only a
    // click or Tab counts as choosing the parameter.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

void MoxReadoutCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (label != nullptr && source == static_cast<juce::ChangeBroadcaster*> (label.get()))
    {
        sendEvent (label->getEventCode());
        return;
    }

    if (readout != nullptr && source == static_cast<juce::ChangeBroadcaster*> (readout.get()))
    {
        const auto code = readout->getEventCode();

        // The field also announces a cancelled edit, as ParamEvent::none. That and other codes
        // stop here, while the caption's codes above pass through unfiltered.
        if (code == ParamEvent::select || code == ParamEvent::valueEntered)
            sendEvent (code);
    }
}

void MoxReadoutCtrl::enablementChanged()
{
    // Like every skinned parameter widget, dimmed while it or a parent is disabled.
    setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
}
