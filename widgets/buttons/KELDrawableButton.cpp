/*
 * Runs a picture button whose look follows the mouse, the parameter binding and modal components.
 * Mouse events pass one acceptance test before the framework sees them, and an accepted release is
 * reported to the binding before the framework turns it into a click. State changes end in
 * buttonStateChanged, which lets the framework choose the picture and then applies this button's
 * opacity. A click may open the menu and starts a timer that refreshes the picture when modal
 * blocking changes. The caption label is optional, so the code that touches it tests for null
 * first.
 */
#include "widgets/buttons/KELDrawableButton.h"

#include "core/DialogService.h"
#include "core/PopupMenuTables.h"
#include "layout/ParamEvent.h"
#include "skin/SharedDrawing.h"

KELDrawableButton::KELDrawableButton (const juce::String& buttonName, juce::DrawableButton::ButtonStyle buttonStyle)
    : juce::DrawableButton (buttonName, buttonStyle)
{
}

KELDrawableButton::~KELDrawableButton()
{
    stopTimer();
}

//==============================================================================
void KELDrawableButton::createFromLayout (const SkinManager* skin, const juce::XmlElement* element, DrawableButtonDesc& desc)
{
    desc.parse (skin, element);
}

void KELDrawableButton::loadImage (const SkinManager& skin, const juce::String& text, std::shared_ptr<const juce::Drawable>& slot)
{
    DrawableButtonDesc::loadImage (skin, text, slot);
}

std::unique_ptr<KELDrawableButton> KELDrawableButton::create (const DrawableButtonDesc& desc)
{
    auto button = std::make_unique<KELDrawableButton> (juce::String(), desc.style);
    button->setBounds (desc.bounds);

    // Every button of a description draws the description's own drawings: the framework copies
    // only the stand-ins, never a drawing with its paths.
    const auto normalOn = SharedDrawing::standInFor (desc.imageNormalOn);
    const auto over = SharedDrawing::standInFor (desc.imageOver);
    const auto down = SharedDrawing::standInFor (desc.imageDown);
    const auto overOn = SharedDrawing::standInFor (desc.imageOverOn);
    const auto downOn = SharedDrawing::standInFor (desc.imageDownOn);

    // The framework needs a normal picture to stand for the states that have none.
    const juce::DrawableComposite noPicture;
    const auto normalStandIn = SharedDrawing::standInFor (desc.imageNormal);
    const juce::Drawable* normal = normalStandIn != nullptr ? normalStandIn.get() : &noPicture;

    button->setImages (normal, over.get(), down.get(), normal, normalOn.get(), overOn.get(), downOn.get(), normalOn.get());

    button->setTooltip (desc.toolTip);
    button->setDescription (desc.accessibilityLabel);
    // Comes after setImages, because the opacity is applied to the picture being shown and there
    // is none before that.
    button->setOpacities (desc.useOpacity, desc.opacityNormal, desc.opacityDown, desc.opacityOver);
    return button;
}

//==============================================================================
void KELDrawableButton::setOpacities (bool shouldUseOpacity, float normal, float down, float over)
{
    if (shouldUseOpacity != useOpacity || normal != opacityNormal || down != opacityDown || over != opacityOver)
    {
        useOpacity = shouldUseOpacity;
        // The limits apply to what is stored, while the test above compares the values as passed.
        // A value of 1.5 is stored as 1.0, so passing 1.5 again counts as a change and stores 1.0
        // once more.
        opacityNormal = juce::jlimit (0.0f, 1.0f, normal);
        opacityDown = juce::jlimit (0.0f, 1.0f, down);
        opacityOver = juce::jlimit (0.0f, 1.0f, over);
    }

    // Runs even when nothing changed, so a picture set since the last call still gets its opacity.
    buttonStateChanged();
}

void KELDrawableButton::setCaptionLabel (std::unique_ptr<juce::Label> newCaptionLabel)
{
    // Detached while the pointer is still valid; the assignment below destroys the old label.
    if (captionLabel != nullptr)
        removeChildComponent (captionLabel.get());

    captionLabel = std::move (newCaptionLabel);

    if (captionLabel == nullptr)
        return;

    // Without this the label, lying over the button, would take the clicks and hover meant for it.
    captionLabel->setInterceptsMouseClicks (false, false);
    captionLabel->setFont (captionLabel->getFont().withHeight (captionFontHeight));
    captionLabel->setText (KELEffectParam::getName(), juce::dontSendNotification);
    setCaptionColour (captionNormalColour);
    addAndMakeVisible (*captionLabel);
    // Placed at once, since the button may not be resized again after receiving its label.
    layoutCaption();
}

void KELDrawableButton::setMenuRecords (MenuCommandTable table)
{
    menuRecords.assign (table.begin(), table.end());
}

// With both flags set, any mouse button is accepted. With leftClicks alone, the left button must
// be among those held; with rightClicks alone, the right one must be; with neither, nothing is
// accepted. The test also works on release, because the framework's mouse-up event still carries
// the button that was let go.
bool KELDrawableButton::isAcceptedClick (const juce::ModifierKeys& mods) const noexcept
{
    if (! isModifierEditable())
        return false;

    if (leftClicks)
        return mods.isLeftButtonDown() || rightClicks;

    return mods.isRightButtonDown() && rightClicks;
}

//==============================================================================
uint16_t KELDrawableButton::getValue16() const
{
    // The value is read from the visual state and not stored, so a nonzero value shown through
    // setDeviceValue also reads back as 1 until the state changes.
    const auto state = getState();
    return (state == buttonOver || state == buttonDown) ? 1 : 0;
}

void KELDrawableButton::setDeviceValue (int32_t value, uint16_t, const juce::String&)
{
    // Changes the look without triggering a click, so a value coming from the unit is not reported
    // back as one.
    setState (value != 0 ? buttonDown : buttonNormal);
}

void KELDrawableButton::nameChanged()
{
    // The label holds a copy of the name, so a rename has to be passed on here.
    if (captionLabel != nullptr)
        captionLabel->setText (KELEffectParam::getName(), juce::dontSendNotification);
}

void KELDrawableButton::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

//==============================================================================
void KELDrawableButton::mouseEnter (const juce::MouseEvent& e)
{
    setCaptionColour (captionOverColour);
    juce::DrawableButton::mouseEnter (e);
}

void KELDrawableButton::mouseExit (const juce::MouseEvent& e)
{
    setCaptionColour (captionNormalColour);
    juce::DrawableButton::mouseExit (e);
}

void KELDrawableButton::mouseDown (const juce::MouseEvent& e)
{
    // Set before the acceptance test, so the caption changes colour on a press the button
    // otherwise ignores.
    setCaptionColour (captionDownColour);

    if (isAcceptedClick (e.mods))
        juce::DrawableButton::mouseDown (e);
}

void KELDrawableButton::mouseDrag (const juce::MouseEvent& e)
{
    if (isAcceptedClick (e.mods))
        juce::DrawableButton::mouseDrag (e);
}

void KELDrawableButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isAcceptedClick (e.mods))
        return;

    // Sent before the framework's handling, which runs the click and its listeners; they may
    // delete the button, so no member is touched after that call.
    if (sendEvents)
        sendParamEvent (ParamEvent::clicked, false, 0);

    juce::DrawableButton::mouseUp (e);
}

void KELDrawableButton::focusGained (FocusChangeType cause)
{
    // A press the button ignores must not leave it looking pressed when it takes the focus
    // (the framework's handling would show it pressed while a mouse button is held).
    const auto heldButtons = juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers();

    if (cause == focusChangedByMouseClick && ! isAcceptedClick (heldButtons))
    {
        // The focus came from a click, so the pointer is on the button and the hover look fits.
        setState (buttonOver);
        repaint();
        return;
    }

    juce::DrawableButton::focusGained (cause);
}

void KELDrawableButton::clicked (const juce::ModifierKeys& modifiers)
{
    // Handling the click may destroy the button. This pointer then becomes null, and the timer is
    // not started on a dead object.
    juce::Component::SafePointer<KELDrawableButton> safeThis (this);

    // True for a right click and, on macOS, for a click with Ctrl held. The ordinary click
    // handling still follows after the menu.
    if (modifiers.isPopupMenu() && ! menuRecords.empty())
    {
        juce::PopupMenu menu;
        PopupMenuTables::buildPopupMenu (&menu, menuRecords, menuCommandManager);

        // A chosen command item is invoked by the menu itself; plain items need nothing here.
        DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (this), {});
    }

    juce::DrawableButton::clicked (modifiers);

    // The timer sees the menu (or a box a click opened) block the button, and the button come back.
    if (safeThis != nullptr)
        startTimer (100);
}

void KELDrawableButton::buttonStateChanged()
{
    // The framework goes first because it swaps in the picture for the new state and sets an
    // opacity of its own, which would overwrite ours if the order were reversed.
    juce::DrawableButton::buttonStateChanged();

    // A disabled button keeps the opacity the framework just gave it.
    if (! useOpacity || ! isEnabled())
        return;

    if (auto* picture = getCurrentImage())
    {
        const auto state = getState();
        const auto opacity = state == buttonDown ? opacityDown : (state == buttonOver ? opacityOver : opacityNormal);

        // Component::setAlpha repaints only when the alpha byte changes.
        picture->setAlpha (opacity);
    }
}

void KELDrawableButton::resized()
{
    juce::DrawableButton::resized();
    layoutCaption();
}

// Waits for the answer to differ from the last one stored. If the stored value is false and a
// click opens a dialog, the next tick finds true, stores it, stops the timer and refreshes the
// picture. While the answer stays the same the timer keeps running. The stored value is shared, so
// it is also what the other drawable buttons compare with next.
void KELDrawableButton::timerCallback()
{
    const auto blocked = isCurrentlyBlockedByAnotherModalComponent();

    if (blocked == modalBlockedState)
        return;

    modalBlockedState = blocked;
    stopTimer();
    // Enablement has not really changed; the call makes the framework work out the button state
    // afresh and choose the picture again.
    enablementChanged();
}

//==============================================================================
void KELDrawableButton::setCaptionColour (juce::Colour colour)
{
    if (captionLabel != nullptr)
        captionLabel->setColour (juce::Label::textColourId, colour);
}

void KELDrawableButton::layoutCaption()
{
    // An area with no width or no height counts as empty, so 0 by 20 also covers the whole button.
    // A changed captionArea takes effect at the next resize or when a new label is set.
    if (captionLabel != nullptr)
        captionLabel->setBounds (captionArea.isEmpty() ? getLocalBounds() : captionArea);
}
