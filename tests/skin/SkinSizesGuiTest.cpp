#include <gtest/gtest.h>

#include "skin/CheckBoxDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/SkinRoundedRectDesc.h"
#include "TestSkinArchive.h"

namespace
{
    /** Paints the component into a small picture, as a window shows a corner of it. */
    juce::Image paintCorner (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, 64, 48, true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }
}

// Sizes from a skin once reached the painters as they stood: a label rectangle of 99999999999
// crashed the framework's edge table, a rounded shape of 1e20 took nearly a minute to fill, and
// a check box font size of 99999999999 overflowed a conversion to int.
TEST (SkinSizes, widgetsOfAHostileSkinPaintWithBoundedSizes)
{
    TestSkinArchive archive;
    const char* const huge = "<Widget bounds=\"-99999999999 0 99999999999 99999999999\" text=\"Huge\" fontSize=\"99999999999\""
                             " bgField=\"1\" bgFieldRadius=\"1e20\" groupLinesWidth=\"1e20\" textColor=\"ff000000\"/>";

    LabelDesc label;
    label.parse (&archive.getSkin(), xmlOf (huge).get());
    EXPECT_EQ (label.bounds, juce::Rectangle<int> (-maxSkinCoordinate, 0, maxSkinCoordinate, maxSkinCoordinate));
    EXPECT_LE (label.fontSize, maxSkinFontSize);
    EXPECT_LE (label.bgFieldRadius, (float) maxSkinCoordinate);

    const auto labelComponent = KELLabelComponent::create (label);
    EXPECT_TRUE (paintCorner (*labelComponent).isValid());

    CheckBoxDesc checkBox;
    checkBox.parse (&archive.getSkin(), xmlOf (huge).get());
    EXPECT_EQ (checkBox.fontSize, (int) maxSkinFontSize); // a font size is cut to what a window can show

    const auto checkBoxComponent = KELCheckBox::create (checkBox);
    EXPECT_TRUE (paintCorner (*checkBoxComponent).isValid());

    for (const auto* radius : { "1e20", "4" })
    {
        SkinRoundedRectDesc shape;
        parseSkinRoundedRect (xmlOf ((juce::String ("<Widget bounds=\"0 0 1e20 1e14\" fillColor=\"ff00ff00\" radius=\"") + radius + "\"/>").toRawUTF8()).get(), shape);
        EXPECT_EQ (shape.bounds, juce::Rectangle<float> (0.0f, 0.0f, (float) maxSkinCoordinate, (float) maxSkinCoordinate));
        EXPECT_LE (shape.radius, (float) maxSkinCoordinate);

        juce::Image image (juce::Image::ARGB, 64, 48, true);
        {
            juce::Graphics g (image);
            fillSkinShape (g, shape);
        }

        // The ellipse that a radius as large as the shape gives leaves the corner empty.
        EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), shape.radius > 4.0f ? 0u : 0xff00ff00u) << radius;
    }
}
