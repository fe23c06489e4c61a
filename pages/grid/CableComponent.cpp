/*
 * Shapes, draws and hit-tests a cable as a stroked Bezier curve. setEndPoints derives the bounds
 * and two outlines in local coordinates, one that paintButton fills and one that hitTest queries,
 * so it must run again whenever the ends or the thickness change. A double click sets a flag under
 * the lock and then notifies the listeners, who can read it through getDisconnectRequest.
 */
#include "pages/grid/CableComponent.h"

#include <cmath>

CableComponent::CableComponent()
    : juce::Button ("CableComponent")
{
}

CableComponent::~CableComponent() = default;

void CableComponent::setEndPoints (int x1, int y1, int x2, int y2)
{
    // Room for the stroke above and below the curve, without which a level cable would have no
    // height. With thickness 4, half is 2, so ends at y 100 and 140 give top 96 and height 48.
    const auto half = (int) std::nearbyint (cableThickness * 0.5f);
    const auto left = juce::jmin (x1, x2);
    const auto top = juce::jmin (y1, y2) - 2 * half;
    const auto width = std::abs (x2 - x1);
    const auto height = juce::jmax (0, std::abs (y2 - y1) + 4 * half);
    const juce::Rectangle<int> area (left, top, width, height);

    if (area != getBounds())
        setBounds (area);

    const auto ax = (float) (x1 - left), ay = (float) (y1 - top);
    const auto bx = (float) (x2 - left), by = (float) (y2 - top);
    // Half the horizontal span in whole pixels, 30 for a span of 61. Control points level with
    // their ends make the curve leave and arrive horizontally.
    const auto d = (float) ((x2 - left - (x1 - left)) / 2);

    path.clear();
    path.startNewSubPath (ax, ay);
    path.cubicTo (ax + d, ay, bx - d, by, bx, by);

    // Must be stroked while path is still the centre line; further down path becomes the visible
    // outline.
    const juce::PathStrokeType hitStroke (8.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    hitStroke.createStrokedPath (hitPath, path);

    juce::Path stroked;
    juce::PathStrokeType (cableThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, path);
    path = stroked;
}

uint32_t CableComponent::getDisconnectRequest() const
{
    const juce::ScopedLock scope (lock);
    return disconnectRequest;
}

void CableComponent::paintButton (juce::Graphics& g, bool, bool)
{
    if (path.isEmpty())
        return;

    g.setColour (getToggleState() ? cableColorSelected : cableColor);
    g.fillPath (path);
}

bool CableComponent::hitTest (int x, int y)
{
    if (! hitPath.contains ((float) x, (float) y))
        return false;

    // The end points are in the parent's coordinates, so the local position is converted first.
    // Distances lose their fraction: with endRadius 10, a click 10.9 away still counts as inside
    // the end zone and misses the cable.
    const auto onPage = getPosition() + juce::Point<int> (x, y);
    const auto fromStart = (int) onPage.getDistanceFrom (startPoint);
    const auto fromEnd = (int) onPage.getDistanceFrom (endPoint);
    return fromStart > endRadius && fromEnd > endRadius;
}

void CableComponent::mouseDown (const juce::MouseEvent& event)
{
    juce::Button::mouseDown (event);

    if (event.getNumberOfClicks() >= 2)
    {
        {
            const juce::ScopedLock scope (lock);
            disconnectRequest = 1;
        }

        // Sent after the flag is set and the lock released; JUCE delivers it later on the message
        // thread.
        sendChangeMessage();
    }
}

void CableComponent::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
    setEndPoints (startPoint.x, startPoint.y, endPoint.x, endPoint.y);
    repaint();
}
