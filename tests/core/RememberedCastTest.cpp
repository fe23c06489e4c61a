#include "core/RememberedCast.h"

#include <gtest/gtest.h>

namespace
{
    // A widget-like tree: a shared virtual base, two bases side by side, a class below them.
    struct Broadcaster
    {
        virtual ~Broadcaster() = default;
        int listeners = 0;
    };

    struct Widget
    {
        virtual ~Widget() = default;
        int width = 1;
    };

    struct Binding : virtual Broadcaster
    {
        int param = 2;
    };

    struct Knob : Widget, Binding
    {
        int angle = 3;
    };

    struct FancyKnob : Knob
    {
        int glow = 4;
    };

    struct Label : Widget, virtual Broadcaster
    {
        int text = 5;
    };
} // namespace

TEST (RememberedCast, givesWhatDynamicCastGivesForEveryClassTimeAfterTime)
{
    Knob knob;
    FancyKnob fancy;
    Label label;
    Widget plain;
    Widget* widgets[] = { &knob, &fancy, &label, &plain, &fancy, &knob };

    // Asked several times, so that the later answers come from what was remembered.
    for (int round = 0; round < 3; ++round)
    {
        for (auto* widget : widgets)
        {
            EXPECT_EQ (rememberedCast<Binding> (widget), dynamic_cast<Binding*> (widget));
            EXPECT_EQ (rememberedCast<Broadcaster> (widget), dynamic_cast<Broadcaster*> (widget));
            EXPECT_EQ (rememberedCast<Knob> (widget), dynamic_cast<Knob*> (widget));

            const Widget* constant = widget;
            EXPECT_EQ (rememberedCast<const FancyKnob> (constant), dynamic_cast<const FancyKnob*> (constant));
        }

        // Across the tree, from the shared virtual base up to the class and over to the other base.
        Broadcaster* fromBase = static_cast<Binding*> (&fancy);
        EXPECT_EQ (rememberedCast<Widget> (fromBase), static_cast<Widget*> (&fancy));
        EXPECT_EQ (rememberedCast<Widget> (static_cast<Broadcaster*> (&label)), static_cast<Widget*> (&label));
    }

    EXPECT_EQ (rememberedCast<Binding> (static_cast<Widget*> (nullptr)), nullptr);
}

namespace
{
    // A class that holds one base twice, reached along two paths; the target lies beside them.
    struct Part
    {
        virtual ~Part() = default;
        int part = 6;
    };

    struct LeftPart : Part
    {
        int left = 7;
    };

    struct RightPart : Part
    {
        int right = 8;
    };

    struct Twice : LeftPart, RightPart, Widget
    {
        int twice = 9;
    };
} // namespace

TEST (RememberedCast, eachOfABaseHeldTwiceCastsToWhatDynamicCastGives)
{
    Twice twice;
    Part* parts[] = { static_cast<LeftPart*> (&twice), static_cast<RightPart*> (&twice) };
    ASSERT_NE (parts[0], parts[1]);

    for (int round = 0; round < 3; ++round)
    {
        for (auto* part : parts)
        {
            EXPECT_EQ (rememberedCast<Widget> (part), dynamic_cast<Widget*> (part));
            EXPECT_EQ (rememberedCast<Twice> (part), &twice);
            EXPECT_EQ (rememberedCast<RightPart> (part), static_cast<RightPart*> (&twice));
        }

        // Back from the other side: which of the two parts is wanted is ambiguous, so neither.
        EXPECT_EQ (rememberedCast<Part> (static_cast<Widget*> (&twice)), dynamic_cast<Part*> (static_cast<Widget*> (&twice)));
    }
}

namespace
{
    struct Base
    {
        virtual ~Base() = default;
    };

    struct Other
    {
        virtual ~Other() = default;
        int value = 7;
    };

    // Two classes of their own for each N, each cast twice, then the same for N - 1.
    template <int N>
    void castClassesOfTheirOwn()
    {
        struct Both : Base, Other
        {
        };

        struct Alone : Base
        {
        };

        Both both;
        Alone alone;

        for (int round = 0; round < 2; ++round)
        {
            EXPECT_EQ (rememberedCast<Other> (static_cast<Base*> (&both)), static_cast<Other*> (&both)) << N;
            EXPECT_EQ (rememberedCast<Other> (static_cast<Base*> (&alone)), nullptr) << N;
        }

        if constexpr (N > 0)
            castClassesOfTheirOwn<N - 1>();
    }
} // namespace

TEST (RememberedCast, moreClassesThanItRemembersAreStillCast)
{
    // Forty-two classes: past those it remembers, it casts as dynamic_cast does.
    castClassesOfTheirOwn<20>();
}
