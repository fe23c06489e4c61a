#pragma once

#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The draggable divider between two panes: a strip that moves along one axis only, inside a
    fixed area of its parent (its window rectangle), and jumps back to a default position on a
    double click.

    The owner lays the panes out around it: it listens to the splitter's change broadcasts,
    reads getChangeType() (dragging or at rest) and the splitter's bounds, and places it itself
    with setPosition(). A change message goes out only while someone listens, asynchronously.

    A vertical splitter is a vertical strip that moves left and right; a horizontal one moves
    up and down. When the window rectangle is shorter along the axis of travel than the strip,
    there is no room to move: the strip stays at the rectangle's start.

    Message thread only; getChangeType() takes the splitter's own lock, so a listener may read
    it from its change callback (or any other thread).
*/
class KELWindowSplitter : public juce::Component,
                          public KELResizableComponent,
                          public juce::ChangeBroadcaster
{
public:
    /** What the last change message announces. */
    enum ChangeType : int32_t
    {
        noChange = 0, ///< nothing has been announced yet
        dragging = 1, ///< the user is dragging the splitter
        atRest = 2    ///< released, reset by a double click, or placed with notification
    };

    /** A vertical splitter with no bounds, an empty window rectangle and the default look. */
    KELWindowSplitter();
    ~KELWindowSplitter() override;

    //==============================================================================
    /** Vertical (moves left and right) or horizontal (moves up and down); repaints when it changes. */
    void setVertical (bool shouldBeVertical);
    bool isVertical() const noexcept { return vertical; }

    /** The rectangle of the parent within which the splitter moves; repaints when it changes. */
    void setWindowRectangle (juce::Rectangle<int> newArea);
    juce::Rectangle<int> getWindowRectangle() const noexcept { return area; }

    /** The width of the stripe drawn along the middle of the strip; repaints when it changes. */
    void setCenterStripeWidth (int newWidth);
    int getCenterStripeWidth() const noexcept { return stripeWidth; }

    /** The size of the dot drawn at the strip's centre; repaints when it changes. */
    void setCenterDotSize (int newWidth, int newHeight);
    int getCenterDotWidth() const noexcept { return dotWidth; }
    int getCenterDotHeight() const noexcept { return dotHeight; }

    /** The proportion a double click returns to; stored clamped to 0..1 (text that is no number gives 0). */
    void setDefaultPosition (double proportion);
    double getDefaultPosition() const noexcept { return defaultPosition; }

    /** The strip's background, stripe and dot colours; repaints when any changes. */
    void setColours (juce::Colour newBackground, juce::Colour newStripe, juce::Colour newDot);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getStripeColour() const noexcept { return stripeColour; }
    juce::Colour getDotColour() const noexcept { return dotColour; }

    /** Whether the pointer shows the resize cursor over the splitter (true until changed). */
    void setResizeCursorShown (bool shouldShow);
    bool isResizeCursorShown() const noexcept { return resizeCursor; }

    /** True between a single press and its release. */
    bool isDragging() const noexcept { return draggingNow; }

    //==============================================================================
    /**
        Places the splitter at a proportion of the free length of its window rectangle (the
        rectangle's length along the axis of travel less the strip's own): its leading edge
        goes to the rectangle's start plus proportion times the free length, rounded to the
        nearest pixel (halves to even). The other axis and the size stay as they are. A
        proportion outside 0..1 (or no number) means the default position. With notify, the
        change code becomes atRest and a change message is sent.
    */
    void setPosition (double proportion, bool notify);

    /** The code of the last change message (a ChangeType), read under the splitter's lock. Any thread. */
    int32_t getChangeType() const;

    //==============================================================================
    /** Records the design bounds while none are recorded and, when asked, shows the splitter scaled by the stored factor. */
    void applyScale (bool applyTransform) override;

    /** @internal */
    void mouseEnter (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseExit (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDown (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** @internal */
    void mouseUp (const juce::MouseEvent& e) override;
    /** @internal */
    juce::MouseCursor getMouseCursor() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    /** The free length along the axis of travel: never negative, so that a cramped strip stays at the start. */
    int getFreeLength() const noexcept;

    void announce (ChangeType type);

    juce::Rectangle<int> area;
    bool vertical = true;
    juce::Colour backgroundColour{ 0xff808080 };
    juce::Colour stripeColour{ 0xffffffff };
    juce::Colour dotColour{ 0xff808080 };
    int stripeWidth = 5;
    int dotWidth = 5;
    int dotHeight = 5;
    double defaultPosition = 0.0;

    bool mouseOver = false;
    bool resizeCursor = true;
    bool draggingNow = false;
    juce::Point<int> grabPoint;

    juce::CriticalSection changeLock;
    int32_t changeType = noChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELWindowSplitter)
};
