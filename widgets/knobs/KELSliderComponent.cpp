#include "widgets/knobs/KELSliderComponent.h"

#include "layout/ParamEvent.h"
#include "skin/SharedDrawing.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/KELWidgets.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

namespace
{
    constexpr uint16_t highestPosition = 127;
    constexpr float largestRawValue = 65534.0f;
}

KELSliderComponent::KELSliderComponent()
{
    juce::Component::setName ("Slider");
}

KELSliderComponent::~KELSliderComponent()
{
    thumb.reset();
    setValueField (nullptr);
}

//==============================================================================
void KELSliderComponent::setNormalisedPosition (float p)
{
    position = juce::jlimit (0.0f, 1.0f, p);

    if (thumb != nullptr)
    {
        const auto offset = position * (float) (travelMaximum - travelMinimum);

        // Round to the closest integer, ties to even.
        if (vertical)
            thumb->setTopLeftPosition (thumb->getX(), (int) std::nearbyint ((float) travelMaximum - offset));
        else
            thumb->setTopLeftPosition ((int) std::nearbyint ((float) travelMinimum + offset), thumb->getY());
    }

    repaint();
}

bool KELSliderComponent::setPositionFromPixel (int coordinate)
{
    if (! isModifierEditable())
        return false;

    const int half = thumb == nullptr ? 0 : (vertical ? thumb->getHeight() : thumb->getWidth()) / 2;
    const int lo = travelMinimum + half;
    const int hi = travelMaximum + half;
    const int c = juce::jlimit (juce::jmin (lo, hi), juce::jmax (lo, hi), coordinate);
    const int d = vertical ? hi - c : c - lo;
    const float p = hi - lo < 1 ? 0.0f : (float) d / (float) (hi - lo);

    const auto before = thumb != nullptr ? thumb->getPosition() : juce::Point<int>();
    setNormalisedPosition (p);
    return thumb != nullptr && thumb->getPosition() != before;
}

void KELSliderComponent::handleClick (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const bool inBackground = backgroundRectangle.contains (point);
    const bool inThumb = thumb != nullptr && thumb->getBounds().contains (point);

    if (e.mods.isPopupMenu())
    {
        sendEvent (menuClickEditsModifier && isModifiable() ? ParamEvent::editModifier : ParamEvent::contextMenu);
        return;
    }

    const int clicks = e.getNumberOfClicks();

    if (clicks == 1 && (inBackground || inThumb))
    {
        if (setPositionFromPixel (vertical ? point.y : point.x))
            sendEvent (ParamEvent::valueChanged);
    }
    else if (clicks >= 2)
    {
        sendEvent (ParamEvent::doubleClick);
    }
}

void KELSliderComponent::createThumb()
{
    if (thumb != nullptr)
    {
        removeChildComponent (thumb.get());
        thumb.reset();
    }

    if (thumbImage == nullptr)
        return;

    thumb = std::make_unique<KELSliderButton> (this, vertical);
    const auto normal = SharedDrawing::standInFor (thumbImage);
    const auto pressed = SharedDrawing::standInFor (thumbPressedImage);
    thumb->setImages (normal.get(), nullptr, pressed.get(), normal.get());
    thumb->setWantsKeyboardFocus (false);
    thumb->setBounds (thumbRectangle);
    addAndMakeVisible (*thumb);
}

void KELSliderComponent::setValueField (std::unique_ptr<VarnexReadout> field)
{
    if (valueField != nullptr)
    {
        valueField->removeChangeListener (this);
        removeChildComponent (valueField.get());
        valueField.reset();
    }

    valueField = std::move (field);

    if (valueField == nullptr)
        return;

    valueField->addChangeListener (this);
    valueField->setInputRestrictions (100, "0123456789.-");
    addAndMakeVisible (*valueField);
}

bool KELSliderComponent::isDragging() const noexcept
{
    return thumb != nullptr && thumb->isDragging();
}

//==============================================================================
void KELSliderComponent::setValue16 (uint16_t value)
{
    setNormalisedPosition ((float) juce::jmin (value, highestPosition) / (float) highestPosition);
}

uint16_t KELSliderComponent::getValue16() const
{
    const auto travel = travelMaximum - travelMinimum;
    float p = 0.0f;

    if (thumb != nullptr && travel >= 1)
    {
        const auto along = vertical ? (float) (travelMaximum - thumb->getY()) : (float) (thumb->getX() - travelMinimum);
        p = juce::jlimit (0.0f, 1.0f, along / (float) travel);
    }

    const auto low = getDisplayMin();
    const auto high = getDisplayMax();

    if (valueKind == 1 && ! (low == 0.0f && high == 0.0f))
    {
        // Each step owns an equal share of the travel; full travel lands on the last step, not past it,
        // since the value goes to the unit.
        const auto steps = juce::jmax (0.0f, high - low);
        const auto span = (steps + 1.0f) * p;
        const auto value = low < 0.0f ? juce::jmin (steps, span + 0.5f) : juce::jmin (high, low + span + 0.5f);
        return (uint16_t) juce::jlimit (0, 65535, (int) value);
    }

    return (uint16_t) (int) (p * largestRawValue);
}

float KELSliderComponent::getFloatValue() const
{
    return typedValue;
}

KELEffectParam::ChosenValue KELSliderComponent::getChosenValue() const
{
    return { true, position };
}

void KELSliderComponent::setDeviceValue (int32_t, uint16_t newPosition, const juce::String& text)
{
    if (! isDragging() && ! userEditing)
        setNormalisedPosition ((float) juce::jmin (newPosition, highestPosition) / (float) highestPosition);

    if (valueField != nullptr)
    {
        typedValue = text.getFloatValue();
        valueField->setText (text);
    }

    updateTooltip();
}

bool KELSliderComponent::isValueEditorOpen() const
{
    return valueField != nullptr && valueField->isValueEditorOpen();
}

void KELSliderComponent::closeValueEditor()
{
    if (valueField == nullptr)
        return;

    valueField->endEditing();
    valueField->repaint();
}

juce::Component* KELSliderComponent::getEventComponent()
{
    return nullptr;
}

bool KELSliderComponent::isEventFromSelf (const juce::MouseEvent& event)
{
    return labelRectangle.contains (event.getEventRelativeTo (this).getPosition());
}

void KELSliderComponent::updateTooltip()
{
    if (valueField != nullptr && valueField->getText() != valueText)
        valueText = valueField->getText();

    KELEffectParam::updateTooltip();
}

void KELSliderComponent::modifierEnabledChanged()
{
    repaint();
}

void KELSliderComponent::unitChanged()
{
    if (valueField != nullptr)
    {
        valueField->setUnitByName (getUnitText());
        valueField->unitChanged(); // a unit text the field does not know still makes it numeric
    }

    repaint();
}

void KELSliderComponent::displayRangeChanged()
{
    if (valueField == nullptr)
        return;

    valueField->takeNumericRange (displayRangeSet, getDisplayMin(), getDisplayMax());
}

void KELSliderComponent::modifiableChanged()
{
    repaint();
}

void KELSliderComponent::nameChanged()
{
    repaint();
}

void KELSliderComponent::modifierEditableChanged()
{
    if (valueField != nullptr && valueField->isModifierEditable() != isModifierEditable())
        valueField->setModifierEditable (isModifierEditable());
}

void KELSliderComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    applyScaleToParts ({ valueField.get(), thumb.get() }, applyTransform);
}

//==============================================================================
void KELSliderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        handleClick (e);
}

void KELSliderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The value field hands its wheel on to the fader: one wheel event steps once. A purely sideways
    // scroll names no direction and steps nothing.
    if (e.eventTime != lastWheelTime)
    {
        lastWheelTime = e.eventTime;

        if (isEnabled() && isWheelEnabled() && wheel.deltaY != 0.0f)
            sendEvent (stepEventCode (wheelStepsUp (wheel.deltaY), e.mods));
    }

    juce::Component::mouseWheelMove (e, wheel);
}

bool KELSliderComponent::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        sendEvent (stepEventCode (code == juce::KeyPress::upKey, key.getModifiers()));
        return true;
    }

    if (const auto used = handleModifierEditKey (key, false))
        return *used;

    if (code == juce::KeyPress::returnKey && valueField != nullptr)
    {
        if (valueField->hideWhenNotEditing)
            valueField->setVisible (true);

        valueField->beginEditing();
        return true;
    }

    return false;
}

void KELSliderComponent::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick || cause == focusChangedByTabKey)
        sendEvent (ParamEvent::select);
}

void KELSliderComponent::enablementChanged()
{
    const bool enabled = isEnabled();

    if (valueField != nullptr)
        valueField->setEnabled (enabled);

    const auto alpha = enabled ? enabledAlpha : disabledAlpha;

    if (alpha != getAlpha())
    {
        setAlpha (alpha);
        repaint();
    }
}

std::unique_ptr<juce::AccessibilityHandler> KELSliderComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider);
}

void KELSliderComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (valueField == nullptr || source != static_cast<juce::ChangeBroadcaster*> (valueField.get()))
        return;

    const auto code = valueField->getEventCode();

    if (code == ParamEvent::valueEntered)
        typedValue = valueField->getFloatValue();

    if (code == ParamEvent::select || code == ParamEvent::valueEntered)
        sendEvent (code);
}

//==============================================================================
juce::Rectangle<float> KELSliderComponent::indicatorArea (int mode, float p, float c, juce::Rectangle<float> area)
{
    p = juce::jlimit (0.0f, 1.0f, p);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    switch (mode)
    {
        case 0: return { x, y, w, p * h };
        case 1: return { x, y, w, (1.0f - p) * h };
        case 2: return { x, y, p * w, h };
        case 3: return { x, y, (1.0f - p) * w, h };
        case 4: return p < c ? juce::Rectangle<float> { x + p * w, y, (c - p) * w, h }
                             : juce::Rectangle<float> { x + c * w, y, (p - c) * w, h };
        case 5: return p < c ? juce::Rectangle<float> { x, y + (1.0f - c) * h, w, (c - p) * h }
                             : juce::Rectangle<float> { x, y + (1.0f - p) * h, w, (p - c) * h };
        default: return {};
    }
}

void KELSliderComponent::paint (juce::Graphics& g)
{
    const auto opacity = getAlpha();

    if (backgroundImage.isValid() && ! g.getClipBounds().isEmpty())
    {
        g.setOpacity (opacity);
        g.drawImage (backgroundImage, backgroundRectangle.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    if (slotImage != nullptr)
        slotImage->drawWithin (g, slotRectangle.toFloat(), juce::RectanglePlacement::stretchToFit, opacity);

    const auto indicatorAlpha = isEnabled() ? 1.0f : indicatorDisabledAlpha;
    const auto bar = indicatorArea (indicatorMode, position, indicatorCentre, indicatorRectangle);

    if (! bar.isEmpty())
    {
        g.setColour (indicatorColour.withAlpha (KELWidgets::alphaByte (indicatorAlpha)));
        g.fillRoundedRectangle (bar, indicatorCornerSize);
    }

    if (getName().isNotEmpty() && ! labelRectangle.isEmpty())
    {
        g.setFont (labelFont.withHeight (labelFontSize));
        g.setColour (labelColour);
        g.drawFittedText (getName(), labelRectangle, labelJustification, 2, 1.0f);
    }
}
