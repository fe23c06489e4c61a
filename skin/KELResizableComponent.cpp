/*
 * Scales components with an affine transform and draws dashed outlines. A component's applyScale()
 * uses applyScaleToComponent() for itself, and applyScaleToParts() passes the same factor one
 * level down, to parts that apply it in their own way. The dashed outline is a free function and
 * shares no state with the scaling.
 */
#include "skin/KELResizableComponent.h"

void KELResizableComponent::applyScaleToComponent (juce::Component& component, bool applyTransform)
{
    // A component not laid out yet has nothing to remember; a later call records it.
    if (designRectangle.getWidth() < 1 || designRectangle.getHeight() < 1)
        designRectangle = component.getBounds();

    if (applyTransform)
    {
        const auto factor = (float) scaleFactor;
        // At factor 1.5 a corner laid out at (100, 40) shows at (150, 60): position and size grow
        // together, while getBounds() keeps the design values.
        component.setTransform (juce::AffineTransform (factor, 0.0f, 0.0f, 0.0f, factor, 0.0f));
    }
}

void KELResizableComponent::applyScaleToParts (std::initializer_list<KELResizableComponent*> parts, bool applyTransform)
{
    for (auto* part : parts)
    {
        if (part != nullptr)
        {
            // Stored first, so that the part's applyScale() already finds the new factor.
            part->setScaleFactor (scaleFactor);
            part->applyScale (applyTransform);
        }
    }
}

void drawDashedRectangle (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float thickness)
{
    if (area.isEmpty())
        return;

    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto right = (float) area.getRight();
    const auto bottom = (float) area.getBottom();

    juce::Path outline;
    outline.startNewSubPath (x, y);
    outline.lineTo (right, y);
    outline.lineTo (right, bottom);
    outline.lineTo (x, bottom);
    outline.lineTo (x, y);
    outline.closeSubPath();

    const float dashLengths[] = { 3.0f, 3.0f };
    juce::Path dashed;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, dashLengths, 2, juce::AffineTransform());

    g.setColour (colour);
    g.fillPath (dashed);
}
