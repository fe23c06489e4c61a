/*
 * Reads a skin element into a style, builds the placement control from it and turns drags of its
 * marker into two values from 0 to 1. The marker is a child component whose mouse events reach the
 * control through a mouse listener, so each handler first checks where the event came from. Values
 * and pixels are converted by one pair of helpers, both measured against travelBounds. A drag
 * stores both values before it sends its event, so the receiver can read them from the control.
 */
#include "widgets/knobs/KinecabControl.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "layout/ParamEvent.h"
#include "widgets/buttons/RectTextButton.h"

#include <cmath>

void KinecabControl::parseProps (const SkinManager* skin, const juce::XmlElement* element, KinecabStyle& style)
{
    style = KinecabStyle();

    if (element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    style.bounds = parseSkinRectangle (getText (*element, "bounds"));

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "imageSpeaker")
        {
            const auto& image = getText (*child, "image");

            // Without a skin, or with any other file ending, the picture stays as the reset left
            // it. PNG pictures are looked up by the 64-bit hash of their name.
            if (skin != nullptr && image.endsWithIgnoreCase (".svg"))
            {
                style.speakerImage = skin->createDrawableCopy (image);
            }
            else if (skin != nullptr && image.endsWithIgnoreCase (".png"))
            {
                auto picture = std::make_unique<juce::DrawableImage>();
                picture->setImage (skin->getImage (image.hashCode64()));
                style.speakerImage = std::move (picture);
            }

            style.speakerPlacement = parseSkinRectangle (getText (*child, "imagePlacement"));
        }
        else if (name == "mic")
        {
            style.micTravelBounds = parseSkinRectangle (getText (*child, "travel_bounds"));
            style.micColour = parseSkinColour (getText (*child, "color"));
            style.ringDiameter = readInt (*child, "diameter_ring", 0);
            style.centreDiameter = readInt (*child, "diameter_center", 0);
            style.topIsZero = readBool (*child, "topIsZero", false);
        }
    }
}

std::unique_ptr<KinecabControl> KinecabControl::create (const KinecabStyle& style)
{
    auto control = std::make_unique<KinecabControl>();
    control->setBounds (style.bounds);
    control->imagePlacement = style.speakerPlacement;

    // The style is const and can serve several controls, so each control owns a copy of the
    // picture.
    if (style.speakerImage != nullptr)
        control->speakerImage = style.speakerImage->createCopy();

    control->topIsZero = style.topIsZero;
    control->travelBounds = style.micTravelBounds;

    // Two extra pixels leave room for the ring's outline: a diameter of 12 gives a size of 14,
    // with the ring running from 1 to 13.
    const auto size = style.ringDiameter + 2;
    control->marker = std::make_unique<RectTextButton> (juce::String());
    control->marker->setBounds (0, 0, size, size);
    // The flag true includes events from the marker's own children. The marker does not own its
    // listener, so the destructor unregisters it.
    control->marker->addMouseListener (control.get(), true);

    const auto centre = juce::Point<float> ((float) size / 2.0f, (float) size / 2.0f);
    auto circle = [&centre] (int diameter)
    {
        const auto d = (float) diameter;
        return juce::Rectangle<float> (d, d).withCentre (centre);
    };

    RectTextButton::Shape dot;
    dot.type = RectTextButton::filledEllipse;
    dot.colour = style.micColour;
    dot.rectangle = circle (style.centreDiameter);

    RectTextButton::Shape ring;
    ring.type = RectTextButton::outlinedEllipse;
    ring.colour = style.micColour;
    ring.lineThickness = 1.0f;
    ring.rectangle = circle (style.ringDiameter);

    // All three states get the same dot and ring, so the marker looks alike in each of them.
    for (int state = 0; state < 3; ++state)
    {
        control->marker->addShape (state, dot);
        control->marker->addShape (state, ring);
    }

    control->addAndMakeVisible (*control->marker);
    // Comes after travelBounds and topIsZero are set, because both decide where the values (0, 0)
    // lie.
    control->placeMarker (0.0f, 0.0f);
    return control;
}

KinecabControl::KinecabControl() = default;

KinecabControl::~KinecabControl()
{
    if (marker != nullptr)
        marker->removeMouseListener (this);
}

namespace
{
    /** Where a value 0..1 falls along a travel of the given length: the closest pixel, halves to the even one. */
    int pixelsAlong (float value, int length)
    {
        // Half of a length of 5 is 2.5 and gives 2; half of 7 is 3.5 and gives 4.
        return (int) std::nearbyint (juce::jlimit (0.0f, 1.0f, value) * (float) length);
    }

    /** A pointer coordinate as a value 0..1 of a travel; a travel of no length holds the value at 0. */
    float valueAlong (int coordinate, int start, int length)
    {
        // Also prevents a division by zero.
        if (length <= 0)
            return 0.0f;

        // With start 10 and length 200, coordinate 60 gives 50 / 200 = 0.25, and coordinate 250 is
        // held at 210 and gives 1.
        return (float) (juce::jlimit (start, start + length, coordinate) - start) / (float) length;
    }
}

void KinecabControl::moveMarkerHorizontally (float h)
{
    // The current vertical centre is passed back in, so the two axes can be moved independently.
    if (marker != nullptr)
        marker->setCentrePosition (travelBounds.getX() + pixelsAlong (h, travelBounds.getWidth()), marker->getBounds().getCentreY());
}

void KinecabControl::moveMarkerVertically (float v)
{
    if (marker == nullptr)
        return;

    const auto along = pixelsAlong (v, travelBounds.getHeight());
    // With the top at 20, a height of 100 and v = 0.25, the centre goes to 45 when the top is
    // zero, otherwise to 120 - 25 = 95.
    const auto y = topIsZero ? travelBounds.getY() + along : travelBounds.getBottom() - along;
    marker->setCentrePosition (marker->getBounds().getCentreX(), y);
}

void KinecabControl::placeMarker (float h, float v)
{
    moveMarkerHorizontally (h);
    moveMarkerVertically (v);
}

bool KinecabControl::isOnMarker (const juce::MouseEvent& e) const
{
    // The control also receives its own mouse events, and those must not start or move a drag.
    return marker != nullptr && (e.eventComponent == marker.get() || marker->isParentOf (e.eventComponent));
}

void KinecabControl::mouseDown (const juce::MouseEvent& e)
{
    if (! isOnMarker (e))
        return;

    dragging = true;

    if (e.getNumberOfClicks() >= 2)
        sendParamEvent (ParamEvent::doubleClick, false, 0);
}

void KinecabControl::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE reports a component as disabled when a parent is, so disabling the control stops the
    // drag as well.
    if (! isOnMarker (e) || ! marker->isEnabled())
        return;

    // The event's coordinates are relative to the marker, which moves during the drag;
    // travelBounds is in control coordinates.
    const auto position = e.getEventRelativeTo (this).getPosition();

    draggedX = valueAlong (position.x, travelBounds.getX(), travelBounds.getWidth());
    moveMarkerHorizontally (draggedX);

    const auto v = valueAlong (position.y, travelBounds.getY(), travelBounds.getHeight());
    // Turned round when zero is at the bottom, so 0.25 down from the top becomes 0.75. Without
    // height v is 0 and must stay so, as the subtraction would report 1.
    draggedY = topIsZero || travelBounds.getHeight() <= 0 ? v : 1.0f - v;
    moveMarkerVertically (draggedY);

    // One event covers both axes, so the receiver has to read both stored values.
    sendParamEvent (ParamEvent::valueChanged, false, 0);
}

void KinecabControl::mouseUp (const juce::MouseEvent& e)
{
    if (isOnMarker (e))
        dragging = false;
}

void KinecabControl::paint (juce::Graphics& g)
{
    if (speakerImage != nullptr)
        speakerImage->drawWithin (g, imagePlacement.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());
}

void KinecabControl::enablementChanged()
{
    // Like every skinned parameter widget, dimmed while it or a parent is disabled.
    setAlpha (isEnabled() ? enabledAlpha : disabledAlpha);
}
