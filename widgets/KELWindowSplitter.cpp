/*
 * Moves a strip along one axis inside a rectangle of its parent and tells listeners about it.
 * Drags, double clicks and setPosition() move the component itself, and announce() stores the
 * change type before it posts the message. getFreeLength() gives the travel limit for both placing
 * and dragging. A new rectangle or orientation only repaints, so the owner must call setPosition()
 * afterwards to bring the strip to its new place.
 */
#include "widgets/KELWindowSplitter.h"

#include <cmath>

KELWindowSplitter::KELWindowSplitter() = default;

KELWindowSplitter::~KELWindowSplitter() = default;

//==============================================================================
void KELWindowSplitter::setVertical (bool shouldBeVertical)
{
    if (vertical != shouldBeVertical)
    {
        vertical = shouldBeVertical;
        repaint();
    }
}

void KELWindowSplitter::setWindowRectangle (juce::Rectangle<int> newArea)
{
    if (area != newArea)
    {
        area = newArea;
        repaint();
    }
}

void KELWindowSplitter::setCenterStripeWidth (int newWidth)
{
    if (stripeWidth != newWidth)
    {
        stripeWidth = newWidth;
        repaint();
    }
}

void KELWindowSplitter::setCenterDotSize (int newWidth, int newHeight)
{
    if (dotWidth != newWidth || dotHeight != newHeight)
    {
        dotWidth = newWidth;
        dotHeight = newHeight;
        repaint();
    }
}

void KELWindowSplitter::setDefaultPosition (double proportion)
{
    // A NaN would pass through jlimit unchanged, because its comparisons are all false, and
    // setPosition() could then no longer fall back on a usable default.
    defaultPosition = std::isnan (proportion) ? 0.0 : juce::jlimit (0.0, 1.0, proportion);
}

void KELWindowSplitter::setColours (juce::Colour newBackground, juce::Colour newStripe, juce::Colour newDot)
{
    if (backgroundColour != newBackground || stripeColour != newStripe || dotColour != newDot)
    {
        backgroundColour = newBackground;
        stripeColour = newStripe;
        dotColour = newDot;
        repaint();
    }
}

void KELWindowSplitter::setResizeCursorShown (bool shouldShow)
{
    resizeCursor = shouldShow;
    updateMouseCursor();
}

//==============================================================================
int KELWindowSplitter::getFreeLength() const noexcept
{
    const auto free = vertical ? area.getWidth() - getWidth() : area.getHeight() - getHeight();
    // An area 400 wide with a strip 10 wide leaves 390. The floor of 0 also keeps the upper limit
    // in mouseDrag() from dropping below the lower one.
    return juce::jmax (0, free);
}

// Values outside the range are not clamped: 1.2 selects the default position, not the far end. The
// default is itself held within 0..1, so the result needs no second check.
void KELWindowSplitter::setPosition (double proportion, bool notify)
{
    // A NaN fails both range tests, so it is caught explicitly.
    if (std::isnan (proportion) || proportion < 0.0 || proportion > 1.0)
        proportion = defaultPosition;

    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto offset = (int) std::nearbyint (proportion * (double) getFreeLength());

    // With a free length of 390, an area starting at x = 20 and a proportion of 0.5, the offset is
    // 195 and the strip goes to x = 215.
    if (vertical)
        setTopLeftPosition (area.getX() + offset, getY());
    else
        setTopLeftPosition (getX(), area.getY() + offset);

    if (notify)
        announce (atRest);
}

int32_t KELWindowSplitter::getChangeType() const
{
    const juce::ScopedLock lock (changeLock);
    return changeType;
}

void KELWindowSplitter::announce (ChangeType type)
{
    {
        // The lock covers only the store and is released before the message is posted. Pending
        // change messages are merged, so several drag steps may reach a listener as one callback,
        // which then reads the newest type.
        const juce::ScopedLock lock (changeLock);
        changeType = type;
    }

    sendChangeMessage();
}

//==============================================================================
void KELWindowSplitter::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);
}

void KELWindowSplitter::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    updateMouseCursor();
}

void KELWindowSplitter::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    updateMouseCursor();
}

void KELWindowSplitter::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The second press of a double click does not set draggingNow, so moving with the button still
    // held has no effect and the release announces nothing more.
    if (e.getNumberOfClicks() >= 2)
    {
        setPosition (defaultPosition, true);
    }
    else if (! draggingNow)
    {
        grabPoint = e.getPosition();
        draggingNow = true;
    }
}

void KELWindowSplitter::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingNow)
        return;

    // Event positions are in the splitter's own (unscaled) coordinates, measured where it is
    // now, so the distance from the grab point is how far it must move; this holds whatever
    // scale the splitter is shown at.
    const auto moved = getPosition() + (e.getPosition() - grabPoint);
    const auto free = getFreeLength();

    // The position is clamped to the area: with a start of 20 and a free length of 390, a drag to
    // 450 stops at 410. The other coordinate is set to the area's start on each step.
    if (vertical)
        setTopLeftPosition (juce::jlimit (area.getX(), area.getX() + free, moved.x), area.getY());
    else
        setTopLeftPosition (area.getX(), juce::jlimit (area.getY(), area.getY() + free, moved.y));

    announce (dragging);
}

void KELWindowSplitter::mouseUp (const juce::MouseEvent&)
{
    updateMouseCursor();

    // A press and release without movement still announces atRest. The flag is cleared first, so
    // isDragging() is already false when the listeners are called.
    if (draggingNow)
    {
        draggingNow = false;
        announce (atRest);
    }
}

juce::MouseCursor KELWindowSplitter::getMouseCursor()
{
    if (mouseOver && isEnabled() && resizeCursor)
        return vertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;

    return juce::Component::getMouseCursor();
}

void KELWindowSplitter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Sizes from a skin may be negative; such a stripe or dot is simply not drawn.
    const auto t = juce::jmax (0, stripeWidth);
    const auto dw = juce::jmax (0, dotWidth);
    const auto dh = juce::jmax (0, dotHeight);

    g.fillAll (backgroundColour);

    g.setColour (stripeColour);

    // The two halves are cut to whole pixels separately: a stripe of 5 in a strip of 11 starts at
    // 5 - 2 = 3 and leaves 3 pixels on each side. A stripe at least as wide as the strip covers it
    // completely.
    if (vertical)
        g.fillRect (t < w ? juce::Rectangle<int> (w / 2 - t / 2, 0, t, h) : getLocalBounds());
    else
        g.fillRect (t < h ? juce::Rectangle<int> (0, h / 2 - t / 2, w, t) : getLocalBounds());

    if (dw > 0 && dh > 0)
    {
        g.setColour (dotColour);
        // A dot larger than the strip starts at 0 instead of a negative position, so only its
        // right or bottom part is cut off.
        g.fillEllipse ((float) juce::jmax (0, w / 2 - dw / 2), (float) juce::jmax (0, h / 2 - dh / 2), (float) dw, (float) dh);
    }
}
