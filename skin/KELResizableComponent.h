#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/**
    The mix-in that makes a component scalable: every scalable widget, page and dialog derives
    from it beside juce::Component.

    It remembers the bounds the component was laid out with (its design rectangle, recorded the
    first time it is scaled) and the current scale factor. The component keeps its design
    bounds and is shown scaled by a transform, so its children follow without being touched.

    The mix-in holds no pointer to its component: each class implements applyScale() and hands
    its own component part to applyScaleToComponent(), then adds whatever placement its own
    layout needs.

    Message thread only.
*/
class KELResizableComponent
{
public:
    KELResizableComponent() = default;
    virtual ~KELResizableComponent() = default;

    /** Stores the factor and applies it with the transform (applyScale (true)). */
    void setScale (double newScaleFactor)
    {
        scaleFactor = newScaleFactor;
        applyScale (true);
    }

    /**
        Applies the stored factor. With applyTransform true the component is shown scaled; with
        false (a scaled parent hosting this component inside itself) only the design rectangle
        is recorded. Implementations call applyScaleToComponent() first.
    */
    virtual void applyScale (bool applyTransform) = 0;

    /**
        Stores the factor without applying it: a parent copies its factor into a part this way
        before calling the part's applyScale().
    */
    void setScaleFactor (double newScaleFactor) noexcept { scaleFactor = newScaleFactor; }

    /** The factor last stored; 1.0 until then. */
    double getScaleFactor() const noexcept { return scaleFactor; }

    /** The bounds relative to the parent that the component had when first scaled; empty until then. */
    juce::Rectangle<int> getDesignRectangle() const noexcept { return designRectangle; }

protected:
    /**
        The two steps every applyScale() takes first: record the component's bounds as the
        design rectangle while that rectangle is still empty (width or height below 1), then,
        when applyTransform is set, give the component a uniform scale by the factor about its
        parent's origin.
    */
    void applyScaleToComponent (juce::Component& component, bool applyTransform);

    /**
        Hands this component's factor to each of its parts that exists (a null one is skipped) and
        applies it there, with or without the transform as given.
    */
    void applyScaleToParts (std::initializer_list<KELResizableComponent*> parts, bool applyTransform);

    double scaleFactor = 1.0;
    juce::Rectangle<int> designRectangle;

private:
    JUCE_DECLARE_NON_COPYABLE (KELResizableComponent)
};

/**
    Draws the outline of the rectangle dashed, 3 units on and 3 off, as a stroke of the given
    thickness (mitred joints, butt ends) filled in the colour. Pages use it for drop-target
    highlights. Message thread.
*/
void drawDashedRectangle (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float thickness);
