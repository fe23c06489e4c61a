/*
 * A click, a unit value or a key press all end in one place: the image button's toggle state,
 * which is the only record of on or off. Clicks come back through buttonClicked, which copies the
 * state to the binding and sends an event. Unit values enter through setDeviceValue, which sets
 * the button silently and sends nothing. The toggle also listens to the mouse on its button and
 * label, so pop-up clicks and label presses arrive in its own mouseDown. The button is optional,
 * so code that uses it checks for null first.
 */
#include "widgets/buttons/MoxToggleCtrl.h"

#include "core/BlockIdFunctions.h"
#include "layout/ParamEvent.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"

void MoxToggleCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, ToggleStyle& style)
{
    style = ToggleStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "svgButton")
            style.button.parse (skin, child);
        else if (name == "label")
            style.label.parse (skin, child);
        else if (name == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);
    }
}

std::unique_ptr<MoxToggleCtrl> MoxToggleCtrl::create (const ToggleStyle& style)
{
    // The label is filled from getName() here; a name set later reaches it through nameChanged.
    // The indicator is a plain field whose change triggers nothing, hence the repaint.
    auto toggle = std::make_unique<MoxToggleCtrl>();
    toggle->setBounds (style.bounds);
    toggle->setButton (style.button);
    toggle->setLabel (style.label);
    toggle->modifierIndicator = style.modifier;
    toggle->repaint();
    return toggle;
}

MoxToggleCtrl::MoxToggleCtrl()
{
    setWantsKeyboardFocus (true);
}

MoxToggleCtrl::~MoxToggleCtrl()
{
    // The button and label are members, destroyed only after this body has run, so they are
    // detached while the toggle is still whole.
    if (button != nullptr)
    {
        button->removeListener (this);
        button->removeMouseListener (this);
    }

    if (label != nullptr)
        label->removeMouseListener (this);
}

// The old button goes before the description is looked at, so one without pictures leaves no
// button and getValue() then reads 0. The old button's on or off state is not carried over.
void MoxToggleCtrl::setButton (const DrawableButtonDesc& desc)
{
    if (button != nullptr)
    {
        button->removeListener (this);
        button->removeMouseListener (this);
        removeChildComponent (button.get());
        button.reset();
    }

    // A description without a picture makes no button: the toggle then works without one.
    if (desc.imageNormal == nullptr && desc.imageNormalOn == nullptr)
        return;

    button = KELDrawableButton::create (desc);

    if (button == nullptr)
        return;

    button->leftClicks = true;
    button->rightClicks = false; // a pop-up click is the toggle's, and must not flip the switch
    button->setClickingTogglesState (true);
    // Neither Tab nor a click moves the focus to the button, so key presses stay with the toggle's
    // keyPressed.
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    // The toggle paints its modifier indicator beneath its children, so a filled button background
    // would cover it.
    button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    button->addListener (this);
    button->addMouseListener (this, false);
    addAndMakeVisible (*button);
}

void MoxToggleCtrl::setLabel (const LabelDesc& desc)
{
    if (label != nullptr)
    {
        label->removeMouseListener (this);
        removeChildComponent (label.get());
        label.reset();
    }

    label = KELLabelComponent::create (desc);
    // The true also brings in presses on components nested inside the label, which is why
    // mouseDown tests isParentOf as well.
    label->addMouseListener (this, true);
    label->setText (getName(), juce::dontSendNotification);
    addAndMakeVisible (*label);
}

int MoxToggleCtrl::getValue() const
{
    return button != nullptr && button->getToggleState() ? 1 : 0;
}

//==============================================================================
float MoxToggleCtrl::getFloatValue() const
{
    return (float) getValue();
}

KELEffectParam::ChosenValue MoxToggleCtrl::getChosenValue() const
{
    return { ! isBypassParam (blockId, paramId), (float) getValue() };
}

void MoxToggleCtrl::setDeviceValue (int32_t value, uint16_t, const juce::String&)
{
    // Only the low 16 bits count: 0x10000 switches the button off, 0x10001 switches it on.
    if (button != nullptr)
        button->setToggleState ((value & 0xFFFF) != 0, juce::dontSendNotification);

    // Read back from the button rather than taken from value, so the binding holds 0 or 1, and 0
    // when there is no button.
    setValue16 ((uint16_t) getValue());
    updateTooltip();
}

void MoxToggleCtrl::updateTooltip()
{
    // Each line break character becomes one space, so a name of two lines, "Gain" and "Boost",
    // gives "Gain Boost: On".
    auto title = getName().replaceCharacters ("\r\n", "  ") + ": " + (getValue() != 0 ? "On" : "Off");

    if (isModifiable())
        title << ", " << (isModifierEnabled() ? "Modifier Enabled" : "Modifier Disabled");

    setTitle (title);
}

juce::Component* MoxToggleCtrl::getEventComponent()
{
    return label.get();
}

void MoxToggleCtrl::modifierEnabledChanged()
{
    repaint();
}

void MoxToggleCtrl::modifiableChanged()
{
    repaint();
}

void MoxToggleCtrl::nameChanged()
{
    if (label != nullptr)
        label->setText (getName(), juce::dontSendNotification);
}

void MoxToggleCtrl::modifierEditableChanged()
{
    // The button's own setter tells the button when its flag changes.
    if (button != nullptr)
        button->setModifierEditable (isModifierEditable());
}

void MoxToggleCtrl::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    applyScaleToParts ({ button.get(), label.get() }, applyTransform);
}

//==============================================================================
void MoxToggleCtrl::buttonClicked (juce::Button* clicked)
{
    if (clicked != nullptr && clicked == button.get())
    {
        // The button has already flipped when its listeners are called, so getValue() is the new
        // state. It is stored before the event goes out, so a receiver finds the binding up to
        // date.
        setValue16 ((uint16_t) getValue());
        sendEvent (ParamEvent::clicked);
    }
}

void MoxToggleCtrl::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isModifierEditable())
        return;

    // Tested before the source of the press, so a pop-up click on the button, the label or the
    // bare toggle is handled alike.
    if (e.mods.isPopupMenu())
    {
        sendEvent (menuClickEditsModifier && isModifiable() ? ParamEvent::editModifier : ParamEvent::contextMenu);
        return;
    }

    // Presses on the button are the button's own: it reports its click through buttonClicked.
    if (label != nullptr && (e.eventComponent == label.get() || label->isParentOf (e.eventComponent)))
        sendEvent (e.getNumberOfClicks() >= 2 ? ParamEvent::doubleClick : ParamEvent::select);
}

bool MoxToggleCtrl::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // An engaged result means the key was dealt with there, and its value is the answer to return;
    // an empty one lets the key go on to the Return test.
    if (const auto used = handleModifierEditKey (key, false))
        return *used;

    // Return clicks the button and still reaches the parents.
    if (key.getKeyCode() == juce::KeyPress::returnKey && button != nullptr)
        button->triggerClick();

    return false;
}

void MoxToggleCtrl::focusGained (FocusChangeType cause)
{
    // Focus moved directly by code sends no select.
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

void MoxToggleCtrl::enablementChanged()
{
    setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
}

void MoxToggleCtrl::paint (juce::Graphics& g)
{
    if (isModifiable())
        KELWidgets::applyColourStyle (g, modifierIndicator, isModifierEnabled());
}

std::unique_ptr<juce::AccessibilityHandler> MoxToggleCtrl::createAccessibilityHandler()
{
    // On or off is conveyed by the title that updateTooltip builds.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::toggleButton);
}
