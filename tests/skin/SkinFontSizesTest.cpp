#include <gtest/gtest.h>

#include "skin/CheckBoxDesc.h"
#include "skin/LabelDesc.h"
#include "skin/SkinAttributeValues.h"
#include "skin/TestSkinArchive.h"
#include "skin/TextFieldBuilder.h"
#include "support/PaintRecorder.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"

// A font size from a skin is cut to what a window can show, so no painter meets text taller than
// the screen (which took seconds to paint, or overflowed the framework's rectangle drawing).

TEST (SkinFontSizes, everyFontSizeReadFromASkinIsCutToWhatAWindowCanShow)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();

    for (const auto* size : { "32768", "2147483647", "1e30", "99999999999999999999999", "-5", "nan" })
    {
        SCOPED_TRACE (size);
        const auto text = juce::String (size);

        CheckBoxDesc checkBox;
        checkBox.parse (&skin, xmlOf (("<Widget bounds=\"0,0,300,40\" text=\"Read the names\" font=\"fonts/test.stf\" fontSize=\"" + text + "\"/>").toRawUTF8()).get());
        EXPECT_GE (checkBox.fontSize, 0);
        EXPECT_LE ((float) checkBox.fontSize, maxSkinFontSize);

        LabelDesc label;
        label.parse (&skin, xmlOf (("<Widget bounds=\"0,0,300,200\" text=\"one two three four five six\" font=\"fonts/test.stf\" fontSize=\"" + text + "\"/>").toRawUTF8()).get());
        EXPECT_GE (label.fontSize, 0.0f);
        EXPECT_LE (label.fontSize, maxSkinFontSize);

        const auto field = TextFieldDesc::read (skin, *xmlOf (("<Widget fontSize=\"" + text + "\" multiline=\"1\"/>").toRawUTF8()));
        EXPECT_LE (field.fontSize, maxSkinFontSize);
        EXPECT_LE (field.font.getHeight(), maxSkinFontSize);

        // Each paints with no font taller than the cut (the check box at 32,768 took over a second).
        auto box = KELCheckBox::create (checkBox);
        ASSERT_NE (box, nullptr);
        box->setBounds (0, 0, 300, 40);
        EXPECT_LE (recordPaint (*box).tallestFont, maxSkinFontSize);

        auto multiLine = KELLabelComponent::create (label);
        ASSERT_NE (multiLine, nullptr);
        multiLine->setBounds (0, 0, 300, 200);
        EXPECT_LE (recordPaint (*multiLine).tallestFont, maxSkinFontSize);
    }

    EXPECT_EQ (limitFontSize (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (limitFontSize (12.5f), 12.5f);
}
