/*
 * Checks KELResizableComponent, which scales a component by a transform and remembers its design
 * rectangle, and the helper that draws dashed rectangles. setScale takes the factor and leads to
 * the component's applyScale, which calls applyScaleToComponent. Two small components stand in for
 * real ones: a plain box, and a control that passes its factor on to a child.
 */
#include <gtest/gtest.h>

#include "skin/KELResizableComponent.h"

namespace
{
    /** The plainest scalable component: the two common steps and nothing else. */
    struct ScalableBox : public juce::Component,
                         public KELResizableComponent
    {
        void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    };

    /** A control that owns a scalable part and hands its factor on. */
    struct ScalableControl : public ScalableBox
    {
        ScalableControl() { addAndMakeVisible (part); }

        // The part gets the factor but no transform of its own, because the parent's transform
        // already enlarges its children. With a factor of 3, a second transform would show the
        // part nine times as large.
        void applyScale (bool applyTransform) override
        {
            applyScaleToComponent (*this, applyTransform);
            part.setScaleFactor (scaleFactor);
            part.applyScale (false);
        }

        ScalableBox part;
    };

    // Counts a pixel with even slight alpha, so a result of zero means nothing was drawn.
    int countOpaquePixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++count;

        return count;
    }
}

TEST (KELResizableComponent, scalingShowsTheDesignRectangleTimesTheFactor)
{
    juce::Component parent;
    ScalableBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (10, 20, 100, 50);

    EXPECT_EQ (box.getScaleFactor(), 1.0);
    EXPECT_TRUE (box.getDesignRectangle().isEmpty());

    box.setScale (2.0);

    // The component's own bounds stay in design units. Only the transform changes, and it scales
    // the position too: 10, 20, 100, 50 appears in the parent as 20, 40, 200, 100.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (10, 20, 100, 50));
    EXPECT_EQ (box.getBoundsInParent(), juce::Rectangle<int> (20, 40, 200, 100));
    EXPECT_EQ (box.getDesignRectangle(), juce::Rectangle<int> (10, 20, 100, 50));

    // Later bounds do not replace the recorded design; the factor follows every resize.
    box.setBounds (0, 0, 30, 30);
    // The factors do not multiply up: 30 at 0.5 shows as 15, with no trace of the earlier 2.
    box.setScale (0.5);
    EXPECT_EQ (box.getDesignRectangle(), juce::Rectangle<int> (10, 20, 100, 50));
    EXPECT_EQ (box.getBoundsInParent(), juce::Rectangle<int> (0, 0, 15, 15));
}

TEST (KELResizableComponent, aComponentNotYetLaidOutIsRecordedOnALaterCall)
{
    ScalableBox box;
    // Bounds are still empty here, and an empty rectangle is not recorded, so the design stays
    // open.
    box.setScale (1.5);
    EXPECT_TRUE (box.getDesignRectangle().isEmpty());

    box.setBounds (5, 6, 70, 80);
    // The factor is the same as before, yet the call must still record the bounds.
    box.setScale (1.5);
    EXPECT_EQ (box.getDesignRectangle(), juce::Rectangle<int> (5, 6, 70, 80));
}

TEST (KELResizableComponent, applyingWithoutTheTransformOnlyRecordsTheDesign)
{
    ScalableControl control;
    control.setBounds (0, 0, 200, 100);
    control.part.setBounds (10, 10, 40, 20);

    control.setScale (3.0);

    EXPECT_EQ (control.part.getScaleFactor(), 3.0);
    EXPECT_EQ (control.part.getDesignRectangle(), juce::Rectangle<int> (10, 10, 40, 20));
    // The factor was stored and the design recorded, but no scaling was applied to the part
    // itself.
    EXPECT_TRUE (control.part.getTransform().isIdentity());
    EXPECT_EQ (control.getTransform(), juce::AffineTransform::scale (3.0f));
}

TEST (KELResizableComponent, dashedRectanglesDrawDashesAndEmptyOnesNothing)
{
    // The last argument clears the image, so any alpha found later comes from the drawing.
    juce::Image image (juce::Image::ARGB, 40, 40, true);

    {
        // The block ends the Graphics object before pixels are read, so its drawing is finished by
        // then.
        juce::Graphics g (image);
        drawDashedRectangle (g, {}, juce::Colours::white, 1.0f);
        // Zero width alone makes a rectangle empty, even with a height of 10.
        drawDashedRectangle (g, { 20, 5, 0, 10 }, juce::Colours::white, 1.0f);
    }

    EXPECT_EQ (countOpaquePixels (image), 0);

    {
        juce::Graphics g (image);
        drawDashedRectangle (g, { 4, 4, 30, 30 }, juce::Colour (0xffffcc00), 2.0f);
    }

    // Along the top edge: ink in the first dash, none in the gap that follows it.
    EXPECT_EQ (image.getPixelAt (5, 4).getAlpha(), 0xff);
    EXPECT_EQ (image.getPixelAt (5, 4).withAlpha ((juce::uint8) 0xff), juce::Colour (0xffffcc00));
    // Measured from the left edge at 4, the samples lie at offsets 1, 4 and 7: dash, gap, next
    // dash.
    EXPECT_EQ (image.getPixelAt (8, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 4).getAlpha(), 0xff);
    // The inside stays clear, since only the outline is drawn.
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
}
