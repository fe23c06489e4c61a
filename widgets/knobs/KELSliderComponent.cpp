/*
 * Draws a fader with a movable thumb, an optional value readout and a level indicator, and
 * converts between pixels, a position from 0 to 1 and 16-bit values. Presses on the fader or its
 * thumb meet in handleClick, which places the thumb through setPositionFromPixel and reports a
 * change only if it moved. Answers from the unit arrive in setDeviceValue and move the thumb
 * without an event. The travel limits describe the thumb's top or left edge, so they, the
 * orientation and the images must be set before createThumb and the first positioning.
 */
#include "widgets/knobs/KELSliderComponent.h"

#include "layout/ParamEvent.h"
#include "skin/SharedDrawing.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/KELWidgets.h"
#include "widgets/readouts/VarnexReadout.h"

#include <cmath>

KELSliderComponent::KELSliderComponent()
{
    juce::Component::setName ("Slider");
}

KELSliderComponent::~KELSliderComponent()
{
    thumb.reset();
}

//==============================================================================
void KELSliderComponent::setNormalisedPosition (float p)
{
    position = juce::jlimit (0.0f, 1.0f, p);

    if (thumb != nullptr)
    {
        // With a travel of 10 to 110 and a position of 0.25 the offset is 25. A horizontal thumb
        // then has its left edge at 35, a vertical one its top at 85, because vertical travel
        // counts upwards from the bottom.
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

    // Half the thumb's size shifts the travel from its edge to its centre, so the thumb centres on
    // the pointer. With a vertical travel of 10 to 110 and a height of 20, the centre runs from 20
    // to 120; a pointer at 45 gives 0.75, which puts the top at 35 and the centre back at 45.
    const int half = thumb == nullptr ? 0 : (vertical ? thumb->getHeight() : thumb->getWidth()) / 2;
    const int lo = travelMinimum + half;
    const int hi = travelMaximum + half;
    const int c = juce::jlimit (juce::jmin (lo, hi), juce::jmax (lo, hi), coordinate);
    const int d = vertical ? hi - c : c - lo;
    // A travel of less than one pixel gives 0 and avoids dividing by zero.
    const float p = hi - lo < 1 ? 0.0f : (float) d / (float) (hi - lo);

    const auto before = thumb != nullptr ? thumb->getPosition() : juce::Point<int>();
    setNormalisedPosition (p);
    // Callers send valueChanged on true, so a move too small to shift the thumb by a pixel is
    // stored but not reported.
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

    // A single press counts only on the background or the thumb, while a double-click is reported
    // wherever it lands on the fader.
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

    // Without an image there is no thumb: the position is still stored and drawn by the indicator,
    // but getValue16 then works from 0.
    if (thumbImage == nullptr)
        return;

    thumb = std::make_unique<KELSliderButton> (this, vertical);
    const auto normal = SharedDrawing::standInFor (thumbImage);
    const auto pressed = SharedDrawing::standInFor (thumbPressedImage);
    // The button makes its own copies of the drawables, so the local ones may go out of scope. The
    // normal image also serves the disabled state.
    thumb->setImages (normal.get(), nullptr, pressed.get(), normal.get());
    thumb->setWantsKeyboardFocus (false);
    thumb->setBounds (thumbRectangle);
    addAndMakeVisible (*thumb);
}

void KELSliderComponent::setValueField (std::unique_ptr<VarnexReadout> field)
{
    setReadout (std::move (field), true);
}

bool KELSliderComponent::isDragging() const noexcept
{
    return thumb != nullptr && thumb->isDragging();
}

//==============================================================================
void KELSliderComponent::setValue16 (uint16_t value)
{
    setNormalisedPosition (fractionOfPosition (value));
}

uint16_t KELSliderComponent::getValue16() const
{
    const auto travel = travelMaximum - travelMinimum;
    float p = 0.0f;

    if (thumb != nullptr && travel >= 1)
    {
        // The value is read back from the thumb's pixel position and so moves in whole-pixel
        // steps, while getChosenValue returns the unrounded position. With a vertical travel of 10
        // to 110, a top at 35 gives 0.75.
        const auto along = vertical ? (float) (travelMaximum - thumb->getY()) : (float) (thumb->getX() - travelMinimum);
        p = juce::jlimit (0.0f, 1.0f, along / (float) travel);
    }

    return value16Of (p, Steps::equalShares);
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
    // The thumb stays where the user has it during a drag or an edit; the text and tooltip are
    // still refreshed.
    if (! isDragging() && ! userEditing)
        setNormalisedPosition (fractionOfPosition (newPosition));

    if (auto* field = getValueField())
    {
        typedValue = text.getFloatValue();
        field->setText (text);
    }

    updateTooltip();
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
    // The readout's text is copied first so that valueText is current when the base class updates
    // the tooltip.
    if (auto* field = getValueField(); field != nullptr && field->getText() != valueText)
        valueText = field->getText();

    KELEffectParam::updateTooltip();
}

void KELSliderComponent::modifierEnabledChanged()
{
    repaint();
}

void KELSliderComponent::modifiableChanged()
{
    repaint();
}

void KELSliderComponent::nameChanged()
{
    repaint();
}

void KELSliderComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    applyScaleToParts ({ getValueField(), thumb.get() }, applyTransform);
}

//==============================================================================
void KELSliderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        handleClick (e);
}

void KELSliderComponent::enablementChanged()
{
    const bool enabled = isEnabled();

    if (auto* field = getValueField())
        field->setEnabled (enabled);

    const auto alpha = enabled ? enabledAlpha : disabledAlpha;

    // The comparison avoids a repaint when the fader already has the right alpha.
    if (alpha != getAlpha())
    {
        setAlpha (alpha);
        repaint();
    }
}

//==============================================================================
juce::Rectangle<float> KELSliderComponent::indicatorArea (int mode, float p, float c, juce::Rectangle<float> area)
{
    p = juce::jlimit (0.0f, 1.0f, p);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Modes 0 and 1 fill from the top and 2 and 3 from the left, the odd ones shrinking as p
    // grows. Modes 4 and 5 span the gap between the centre c and p, across and upwards. In mode 5,
    // with a height of 100, c at 0.5 and p at 0.75, the bar starts 25 below the top and is 25
    // high. Another mode gives an empty area, which paint skips.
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
        // The name may wrap onto two lines, but the scale of 1 keeps its letters from being
        // squeezed.
        g.drawFittedText (getName(), labelRectangle, labelJustification, 2, 1.0f);
    }
}
