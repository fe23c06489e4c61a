/*
 * Converts between the unit's reports, the pointer angle and the values given to the binding, and
 * paints the knob from that angle. Reports come in as a position and a text: the position becomes
 * angle, the text goes to the readout, and updateTooltip then reads it back from there. While the
 * player holds the knob, setDeviceValue parks the newest report in heldReport, and
 * showReportHeldBack applies it after the release. Going the other way, the angle's place between
 * minAngle and maxAngle yields the 16-bit and the normalised value. The setters for the name label
 * and the mix button also connect and disconnect the knob as their listener.
 */
#include "widgets/knobs/KELRotaryKnob.h"

#include "layout/ParamEvent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

KELRotaryKnob::KELRotaryKnob()
{
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

KELRotaryKnob::~KELRotaryKnob()
{
    // The setters unhook the knob from its children before these are destroyed.
    setGlobalMixButton (nullptr);
    setNameLabel (nullptr);
}

//==============================================================================
void KELRotaryKnob::updateValueText (const juce::String& text)
{
    if (disableOnMarker)
    {
        const bool shouldDisable = text.isNotEmpty() && text[0] == disableMarker;
        const bool wasDisabled = ! isEnabled();

        // The tooltips are swapped on a change of state alone. If a second marker text in a row
        // saved again, it would store disabledTooltip in savedTooltip and the knob's own tooltip
        // would be lost.
        if (shouldDisable != wasDisabled)
        {
            if (shouldDisable)
            {
                savedTooltip = getTooltip();
                setTooltip (disabledTooltip);
            }
            else
            {
                setTooltip (savedTooltip);
            }
        }

        setEnabled (! shouldDisable);
    }

    if (auto* readout = getReadout())
        readout->setText (text);
}

void KELRotaryKnob::createValueReadout (const KnobValueTextStyle& style)
{
    setReadout (nullptr, false);

    const auto& box = style.fieldRect;
    auto readout = std::make_unique<VarnexReadout> (box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::String(),
                                                    style.fieldImage, &style.fieldFont, style.fieldFontColor, style.fieldTextJustify,
                                                    style.fieldTextRect, style.fieldFontSize);
    readout->setMinimumHorizontalScale (style.fieldMinHorzScaling);
    readout->hideWhenNotEditing = style.fieldHide;
    readout->setBackgroundColour (style.fieldColor);
    setReadout (std::move (readout), ! style.fieldHide);
    // The local pointer was moved from in the line above, so the readout is reached through its
    // new owner.
    getReadout()->repaint();
}

void KELRotaryKnob::createValueReadout (juce::Rectangle<int> bounds, juce::Typeface::Ptr typeface, const juce::Font* font,
                                        juce::Colour textColour, int justification, juce::Rectangle<int> textArea,
                                        float fontHeight, float minimumHorizontalScale)
{
    KnobValueTextStyle style;
    style.fieldRect = bounds;

    // A given font wins over the typeface; with neither, the style's default font stays.
    if (font != nullptr)
        style.fieldFont = *font;
    else if (typeface != nullptr)
        style.fieldFont = juce::Font (typeface);

    style.fieldFontColor = textColour;
    style.fieldTextJustify = juce::Justification (justification);
    style.fieldTextRect = textArea;
    style.fieldFontSize = fontHeight;
    style.fieldMinHorzScaling = minimumHorizontalScale;
    createValueReadout (style);
}

void KELRotaryKnob::setRotaryRange (float degrees)
{
    // Dividing by 360 instead of 180 gives half the travel in radians: 270 degrees become 270 × π
    // / 360 = 2.356, a travel from -2.356 to 2.356.
    float half = degrees > 360.0f ? juce::MathConstants<float>::pi : degrees * juce::MathConstants<float>::pi / 360.0f;

    if (degrees < 0.0f)
        half = 0.0f;

    minAngle = -half;
    maxAngle = half;
}

void KELRotaryKnob::setAngle (float radians)
{
    angle = radians;
}

//==============================================================================
void KELRotaryKnob::updateTooltip()
{
    // The text is taken from the readout, so a caller has to update the readout before it calls
    // this.
    valueText = getReadout() != nullptr ? getReadout()->getText() : juce::String();
    KELEffectParam::updateTooltip();
}

void KELRotaryKnob::moveToPosition (uint16_t position)
{
    // Position 0 lands on minAngle and 127 on maxAngle; with the default travel, 64 gives about
    // 0.019, just right of straight up.
    const auto newAngle = minAngle + (maxAngle - minAngle) * fractionOfPosition (position);

    if (newAngle != angle)
    {
        setAngle (newAngle);
        repaint();
    }
}

void KELRotaryKnob::setValue16 (uint16_t position)
{
    // Unlike setDeviceValue, this moves the pointer even while the player holds the knob.
    moveToPosition (position);
}

float KELRotaryKnob::placeInTravel() const noexcept
{
    const auto travel = maxAngle - minAngle;
    // setAngle does not clamp, so the place is limited here, and an empty travel is caught before
    // the division. Angle 0 in a travel of ±2.356 gives 0.5.
    return travel != 0.0f ? juce::jlimit (0.0f, 1.0f, (angle - minAngle) / travel) : 0.0f;
}

uint16_t KELRotaryKnob::getValue16() const
{
    // The scale differs from that of setValue16, which takes 0..127: without steps, a centred
    // pointer gives 0.5 × 65534 = 32767.
    return value16Of (placeInTravel(), Steps::nearest);
}

void KELRotaryKnob::setValue2 (uint16_t value)
{
    // Without a notification buttonClicked is not called, so setting the state from here sends no
    // secondaryButton event.
    if (globalMixButton != nullptr)
        globalMixButton->setToggleState (value != 0, juce::dontSendNotification);
}

uint16_t KELRotaryKnob::getValue2() const
{
    return globalMixButton != nullptr && globalMixButton->getToggleState() ? 1 : 0;
}

float KELRotaryKnob::getFloatValue() const
{
    // Units and letters are dropped before parsing: "-6.5 dB" becomes "-6.5". A text without
    // digits gives 0.
    return getReadout() != nullptr ? getReadout()->getText().retainCharacters ("0123456789.-").getFloatValue() : 0.0f;
}

KELEffectParam::ChosenValue KELRotaryKnob::getChosenValue() const
{
    return { true, placeInTravel() };
}

void KELRotaryKnob::setDeviceValue (int32_t, uint16_t position, const juce::String& text)
{
    // A knob the player holds stays on the player's turn, pointer and text: a report of the value
    // from elsewhere (the front panel) is kept, and shown in both once the knob is let go.
    valueNotRead = false;

    if (isHeldByPlayer())
    {
        heldReport = { true, position, text };
    }
    else
    {
        // The report applied now is newer than a kept one, which would otherwise bring the older
        // value back at the next showReportHeldBack.
        heldReport = {};
        moveToPosition (position);
        updateValueText (text);
    }

    updateTooltip();
    repaint();
}

void KELRotaryKnob::showValueTakenFromTurn (int32_t value, uint16_t position, const juce::String& text)
{
    if (! isHeldByPlayer())
    {
        setDeviceValue (value, position, text);
        return;
    }

    // The newest report of all is what the knob shows once let go, whichever kind it was.
    valueNotRead = false;
    heldReport = { true, position, text };
    updateValueText (text);
    updateTooltip();
    repaint();
}

void KELRotaryKnob::showValueOnItsWay (const juce::String& text)
{
    valueNotRead = false;
    heldReport = {};
    updateValueText (text);
    updateTooltip();
    repaint();
}

void KELRotaryKnob::showValueNotRead()
{
    heldReport = {};
    valueNotRead = true;
    // An empty text never matches the marker, so with disableOnMarker set this also enables the
    // knob. The angle is kept: the pointer is hidden, but getValue16 still answers with its last
    // place.
    updateValueText ({});
    updateTooltip();
    repaint();
}

void KELRotaryKnob::showReportHeldBack()
{
    // After a drag ends the value entry may still be open; the report then stays kept for a later
    // call.
    if (! heldReport.valid || isHeldByPlayer())
        return;

    // Copied first, because clearing heldReport also empties its text.
    const auto report = heldReport;
    heldReport = {};
    moveToPosition (report.position);
    updateValueText (report.text);
    updateTooltip();
}

bool KELRotaryKnob::isHeldByPlayer() const
{
    return ! isModifierEnabled() && (dragging || userEditing);
}

KELEffectParam* KELRotaryKnob::getSecondaryBinding()
{
    return globalMixButton.get();
}

juce::Component* KELRotaryKnob::getEventComponent()
{
    return nameLabel.get();
}

void KELRotaryKnob::modifierEnabledChanged()
{
    KELEffectParam_Impl::modifierEnabledChanged();
    repaint();
}

void KELRotaryKnob::modifiableChanged()
{
    KELEffectParam_Impl::modifiableChanged();
    repaint();
}

void KELRotaryKnob::nameChanged()
{
    if (nameLabel != nullptr)
        nameLabel->setText (getName(), juce::dontSendNotification);
}

void KELRotaryKnob::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
    applyScaleToParts ({ getReadout(), nameLabel.get(), globalMixButton.get() }, applyTransform);
}

//==============================================================================
void KELRotaryKnob::buttonClicked (juce::Button* button)
{
    // The null check matters when there is no mix button: a null argument would otherwise equal
    // the empty pointer and send an event.
    if (button != nullptr && button == globalMixButton.get())
        sendEvent (ParamEvent::secondaryButton);
}

void KELRotaryKnob::setNameLabel (std::unique_ptr<KELLabelComponent> newLabel)
{
    if (nameLabel != nullptr)
    {
        // The old label is disconnected while it still exists; the assignment below destroys it.
        nameLabel->removeMouseListener (this);
        removeChildComponent (nameLabel.get());
    }

    nameLabel = std::move (newLabel);

    if (nameLabel != nullptr)
    {
        // Presses on the label reach the knob's own mouseDown, which recognises them by their
        // event component. With false, components nested in the label are not listened to.
        nameLabel->addMouseListener (this, false);
        addAndMakeVisible (*nameLabel);
    }
}

void KELRotaryKnob::setGlobalMixButton (std::unique_ptr<KELDrawableButton> newButton)
{
    if (globalMixButton != nullptr)
    {
        globalMixButton->removeListener (this);
        removeChildComponent (globalMixButton.get());
    }

    globalMixButton = std::move (newButton);

    if (globalMixButton != nullptr)
    {
        globalMixButton->addListener (this);
        addAndMakeVisible (*globalMixButton);
    }
}

//==============================================================================
void KELRotaryKnob::enablementChanged()
{
    const bool enabled = isEnabled();

    auto* readout = getReadout();

    // A readout without value entry is left alone, so that enabling the knob does not make it
    // editable.
    if (readout != nullptr && valueEntryEnabled)
        readout->setEditable (enabled);

    setAlpha (enabled ? enabledAlpha : disabledAlpha);

    // A component's alpha also applies to its children, so the disabled readout is already dimmed
    // by the knob: with disabledAlpha 0.4 and enabledAlpha 1, it shows at 0.4.
    if (readoutFollowsAlpha && readout != nullptr)
        readout->setAlpha (enabled ? readoutAlpha : enabledAlpha);

    repaint();
}

void KELRotaryKnob::drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (! image.isValid() || g.getClipBounds().isEmpty())
        return;

    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

void KELRotaryKnob::drawRotated (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area,
                                 float radians, float opacity)
{
    const auto own = drawable.getDrawableBounds();

    // Empty bounds would make the scale below divide by zero.
    if (own.isEmpty())
        return;

    // Rotation comes first, about the drawable's own centre; then its corner moves to the origin,
    // it is scaled, and moved into area. For bounds of 100 × 100 at (10, 10) and an area of 50 ×
    // 50 at (5, 5), the centre goes from (60, 60) over (50, 50) and (25, 25) to (30, 30), the
    // centre of area.
    const auto transform = juce::AffineTransform::rotation (radians, own.getCentreX(), own.getCentreY())
                               .translated (-own.getX(), -own.getY())
                               .scaled (area.getWidth() / own.getWidth(), area.getHeight() / own.getHeight())
                               .translated (area.getX(), area.getY());
    drawable.draw (g, opacity, transform);
}

void KELRotaryKnob::paint (juce::Graphics& g)
{
    if (! backgroundColour.isTransparent())
        g.fillAll (backgroundColour);

    drawStretched (g, backgroundImage, backgroundArea);

    // A value not read from the unit has no place on the knob's scale, unless the player turns it.
    const bool showPointer = (isEnabled() || ! hidePointerWhenDisabled) && (! valueNotRead || dragging);

    if (isModifiable())
    {
        drawStretched (g, isModifierEnabled() ? modifierOnImage : modifierOffImage, modifierArea.toFloat());

        if (showPointer && pointerImage.isValid())
        {
            // An image's bounds start at (0, 0), so the move to the origin that drawRotated needs
            // is left out here.
            const auto own = pointerImage.getBounds().toFloat();
            const auto transform = juce::AffineTransform::rotation (angle, own.getCentreX(), own.getCentreY())
                                       .scaled (topArea.getWidth() / own.getWidth(), topArea.getHeight() / own.getHeight())
                                       .translated (topArea.getX(), topArea.getY());
            g.drawImageTransformed (pointerImage, transform);
        }
    }
    else
    {
        const auto opacity = getAlpha();

        if (bodyDrawable != nullptr)
            bodyDrawable->drawWithin (g, bodyArea, juce::RectanglePlacement::stretchToFit, opacity);

        if (showPointer && topDrawable != nullptr)
            drawRotated (g, *topDrawable, topArea, angle, opacity);
    }

    // Child components are painted after this method, so the readout, name label and mix button
    // lie above the overlay.
    drawStretched (g, overlayImage, overlayArea);
}
