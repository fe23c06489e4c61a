/*
 * Checks that PxLayoutData and its parts behave as plain values: defaults, reset, independent
 * copies, index limits and array assignment. filledLayout() makes a record that differs from a new
 * one in every switch, and expectDefault() checks field by field that nothing of it is left. A
 * field added to the record needs a line in both helpers, or a reset that misses it can go
 * unnoticed.
 */
#include <gtest/gtest.h>

#include "device/PxLayoutData.h"

namespace
{
    PxLayoutData filledLayout()
    {
        PxLayoutData layout;
        layout.valid = 1;
        layout.name = "Live Set";

        for (int i = 0; i < PxLayoutData::numSwitches; ++i)
        {
            // The pointer is used unchecked because i stays below numSwitches; getSwitch() returns
            // null outside that range.
            auto& sw = *layout.getSwitch (i);
            sw.tap.valid = 1;
            sw.tap.category = 4;
            sw.tap.function = 1;
            sw.tap.displayFunc = 2;
            sw.tap.displayCustom = "Tap " + juce::String (i);
            // The values include negative numbers down to -32768, the lowest a signed 16-bit
            // integer holds, so a lost sign would show.
            sw.tap.values = { 10, -2, 3, 4, 5, -32768 };
            sw.tap.ringColor = 7;
            sw.tap.linkLayout = { 1, 2, 3 };
            sw.tap.linkView = { 1, 2, 1 };
            // Hold starts as a copy of tap and then gets its own colour and text, so that mixing
            // up the two functions can be noticed.
            sw.hold = sw.tap;
            sw.hold.ringColor = 0;
            sw.hold.displayCustom = "Hold " + juce::String (i);
            // Switch 0 gets override 0, which is a real value; -1 is the one that means none.
            sw.perPresetOverride = i;
        }

        return layout;
    }

    // Compares with literal values rather than with a new record, so a wrong default cannot
    // confirm itself.
    void expectDefault (const PxLayoutData& layout)
    {
        EXPECT_EQ (layout.valid, 0);
        EXPECT_TRUE (layout.name.isEmpty());

        for (const auto& sw : layout.switches)
        {
            EXPECT_EQ (sw.perPresetOverride, -1);

            for (const auto* function : { &sw.tap, &sw.hold })
            {
                EXPECT_EQ (function->valid, 0);
                EXPECT_EQ (function->category, 0);
                EXPECT_EQ (function->function, 0);
                EXPECT_EQ (function->displayFunc, 0);
                EXPECT_TRUE (function->displayCustom.isEmpty());
                EXPECT_EQ (function->ringColor, 0);

                for (auto v : function->values)
                    EXPECT_EQ (v, 0);

                for (int link = 0; link < PxSwitchFunction::numLinks; ++link)
                {
                    EXPECT_EQ (function->linkLayout[(size_t) link], 0);
                    EXPECT_EQ (function->linkView[(size_t) link], 0);
                }
            }
        }
    }
}

TEST (PxLayoutData, aNewRecordHasTwelveSwitchesWithNoOverrideAndEveryFunctionInvalid)
{
    PxLayoutData layout;
    EXPECT_EQ (layout.switches.size(), 12u);
    expectDefault (layout);
}

TEST (PxLayoutData, resetReturnsAFilledRecordToItsNewState)
{
    auto layout = filledLayout();
    layout.reset();
    expectDefault (layout);
    EXPECT_EQ (layout, PxLayoutData());
}

TEST (PxLayoutData, aCopyIsIndependentOfItsSourceIncludingTheTexts)
{
    const auto source = filledLayout();
    auto copy = source;
    EXPECT_EQ (copy, source);

    // One text, one number and the record's name are changed, to cover each level at which a copy
    // could still share data with its source.
    copy.getSwitch (3)->tap.displayCustom = "Changed";
    copy.getSwitch (3)->hold.values[5] = 1;
    copy.name = "Other";

    EXPECT_EQ (source.getSwitch (3)->tap.displayCustom, "Tap 3");
    EXPECT_EQ (source.getSwitch (3)->hold.values[5], -32768);
    EXPECT_EQ (source.name, "Live Set");
    EXPECT_NE (copy, source);
}

TEST (PxLayoutData, accessorsRefuseIndicesOutsideTheRecord)
{
    auto layout = filledLayout();
    EXPECT_EQ (layout.getSwitch (0), &layout.switches[0]);
    // With twelve switches 11 is the last valid index and 12 the first refused one.
    EXPECT_EQ (layout.getSwitch (11), &layout.switches[11]);
    EXPECT_EQ (layout.getSwitch (12), nullptr);
    EXPECT_EQ (layout.getSwitch (-1), nullptr);

    const auto& constLayout = layout;
    EXPECT_EQ (constLayout.getSwitch (12), nullptr);

    auto& tap = layout.getSwitch (0)->tap;
    EXPECT_EQ (tap.getValue (0), 10);
    EXPECT_EQ (tap.getValue (5), -32768);
    // Outside 0 to 5 the answer is 0, which a stored value can also be, so a caller cannot detect
    // a bad index from the result.
    EXPECT_EQ (tap.getValue (6), 0);
    EXPECT_EQ (tap.getValue (-1), 0);

    // The snapshot shows that a write outside the range is dropped and does not land in a
    // neighbouring field.
    const auto before = tap;
    tap.setValue (6, 99);
    tap.setValue (-1, 99);
    EXPECT_EQ (tap, before);

    tap.setValue (1, 42);
    EXPECT_EQ (tap.values[1], 42);
}

TEST (PxLayoutData, aSwitchResetsToNoOverrideWithBothFunctionsInvalid)
{
    // auto makes a copy of the switch, so it stays valid after the temporary layout is gone.
    auto sw = filledLayout().switches[4];
    sw.reset();
    EXPECT_EQ (sw, PxLayoutSwitch());
    EXPECT_EQ (sw.perPresetOverride, PxLayoutSwitch::noOverride);
    EXPECT_EQ (sw.tap.valid, 0);
    EXPECT_TRUE (sw.hold.displayCustom.isEmpty());
}

TEST (PxLayoutDataArray, addClearAndAssignCopyRecordByRecord)
{
    PxLayoutDataArray layouts;
    auto layout = filledLayout();
    layouts.add (layout);
    // The same local record is renamed and added again; had add() not copied it, both entries
    // would end up with the last name.
    layout.name = "Second";
    layouts.add (layout);
    layout.name = "Changed after adding";

    ASSERT_EQ (layouts.size(), 2);
    EXPECT_EQ (layouts[0].name, "Live Set");
    EXPECT_EQ (layouts[1].name, "Second");

    // Starts with three records, more than the source, so assign() has to shrink the array and not
    // just overwrite its front.
    PxLayoutDataArray other;
    other.add (PxLayoutData());
    other.add (PxLayoutData());
    other.add (PxLayoutData());
    other.assign (layouts);
    ASSERT_EQ (other.size(), 2);
    EXPECT_EQ (other[1], layouts[1]);

    other.getReference (0).name = "Edited copy";
    EXPECT_EQ (layouts[0].name, "Live Set");

    // Assigning an array to itself must keep its records; clearing the target before copying would
    // lose them.
    other.assign (other);
    EXPECT_EQ (other.size(), 2);

    layouts.clear();
    EXPECT_TRUE (layouts.isEmpty());
    EXPECT_EQ (other.size(), 2);
}
