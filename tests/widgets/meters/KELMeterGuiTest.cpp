/*
 * Follows a level meter from layout attributes through the MeterDesc and create to the painted
 * bar. The parsing tests read the descriptor back, and the level tests compare the returned dB
 * value and the stored position. The painting tests give the zones distinct colours and sample ten
 * points, so an expected list reads like the bar itself. levelToPosition does more than convert:
 * it stores the position, and for the vu types it also rewrites zone positions in the descriptor.
 */
#include <gtest/gtest.h>

#include "skin/TestSkinArchive.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/meters/KELMeter.h"

#include <cmath>
#include <limits>

namespace
{
    MeterDesc meterFrom (const char* xml)
    {
        MeterDesc desc;
        KELMeter::createFromLayout (xmlOf (xml).get(), desc);
        return desc;
    }

    std::unique_ptr<KELMeter> meterOfType (MeterType type)
    {
        MeterDesc desc;
        desc.type = type;
        desc.bounds = { 0, 0, 100, 10 };
        return KELMeter::create (desc);
    }

    // ARGB values with a full FF alpha, so a painted pixel can be compared for equality. The six
    // differ, which lets one sample tell both the zone and whether it is lit.
    constexpr juce::uint32 offColour = 0xFF202020, offPreClipColour = 0xFF404000, offClipColour = 0xFF400000;
    constexpr juce::uint32 onColour = 0xFF00FF00, onPreClipColour = 0xFFFFFF00, onClipColour = 0xFFFF0000;

    /** A 100 by 10 horizontal (or 10 by 100 vertical) meter with zones from 0.5 and 0.8. */
    std::unique_ptr<KELMeter> colouredMeter (bool horizontal)
    {
        MeterDesc desc;
        desc.bounds = horizontal ? juce::Rectangle<int> (0, 0, 100, 10) : juce::Rectangle<int> (0, 0, 10, 100);
        desc.horizontal = horizontal;
        desc.colourOff = juce::Colour (offColour);
        desc.colourOffPreClip = juce::Colour (offPreClipColour);
        desc.colourOffClip = juce::Colour (offClipColour);
        desc.colourOn = juce::Colour (onColour);
        desc.colourOnPreClip = juce::Colour (onPreClipColour);
        desc.colourOnClip = juce::Colour (onClipColour);
        desc.preClipPosition = 0.5f;
        desc.clipPosition = 0.8f;
        return KELMeter::create (desc);
    }

    /** The colour of each tenth of the bar, from its start (left, or bottom for a vertical bar). */
    std::vector<juce::uint32> tenths (KELMeter& meter)
    {
        const auto image = paintedImageOf (meter);
        const auto horizontal = meter.getDesc().horizontal;
        std::vector<juce::uint32> colours;

        for (int i = 0; i < 10; ++i)
        {
            // Samples the middle of each tenth: i = 3 gives 35. Image rows count from the top, so
            // for a vertical bar that becomes row 99 - 35 = 64.
            const auto along = i * 10 + 5;
            colours.push_back (horizontal ? image.getPixelAt (along, 5).getARGB()
                                          : image.getPixelAt (5, 99 - along).getARGB());
        }

        return colours;
    }
}

//==============================================================================
TEST (KELMeter, createFromLayoutReadsTheElement)
{
    const auto desc = meterFrom ("<Widget bounds=\"5,6,10,120\" clipAt=\"0.9\" preclipAt=\"0.75\" fillColorOn=\"ff00ff00\""
                                 " fillColorOff=\"ff202020\" fillColorOnClip=\"ffff0000\" fillColorOffPreClip=\"ff404000\""
                                 " mode=\"HORIZONTAL\" type=\"Vu_Internal\"/>");

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (5, 6, 10, 120));
    EXPECT_FLOAT_EQ (desc.clipPosition, 0.9f);
    EXPECT_FLOAT_EQ (desc.preClipPosition, 0.75f);
    EXPECT_EQ (desc.colourOn.getARGB(), 0xFF00FF00u);
    EXPECT_EQ (desc.colourOnPreClip.getARGB(), 0xFF00FF00u);   // taken from "fillColorOn"
    EXPECT_EQ (desc.colourOnClip.getARGB(), 0xFFFF0000u);
    EXPECT_EQ (desc.colourOff.getARGB(), 0xFF202020u);
    EXPECT_EQ (desc.colourOffPreClip.getARGB(), 0xFF404000u);  // its own attribute wins
    // The fallback does not reach this field: fillColorOff is given, yet the off colour of the
    // clip zone stays at 0, fully transparent.
    EXPECT_EQ (desc.colourOffClip.getARGB(), 0u);
    EXPECT_TRUE (desc.horizontal);
    EXPECT_EQ (desc.type, MeterType::vuInternal);
}

TEST (KELMeter, modeAndTypeTextsThatMatchNothingGiveAVerticalMeterWithoutScale)
{
    // A type matches as a whole whatever its case, so "GAIN" is gain while "vu-internal" with a
    // hyphen is none. Mode is compared whole too: "horizontally" begins with a valid mode and
    // still leaves the meter vertical.
    const struct
    {
        const char* type;
        MeterType expected;
    } cases[] = { { "gain", MeterType::gain }, { "GAIN", MeterType::gain }, { "vu", MeterType::vu },
                  { "vu_internal", MeterType::vuInternal }, { "vu-internal", MeterType::none }, { "", MeterType::none } };

    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<Widget mode=\"horizontally\" type=\"") + c.type + "\"/>";
        const auto desc = meterFrom (xml.toRawUTF8());
        EXPECT_EQ (desc.type, c.expected) << c.type;
        EXPECT_FALSE (desc.horizontal);
    }

    // The fields get other values first, so the checks below show that a null element resets the
    // descriptor instead of leaving it as it was.
    MeterDesc desc;
    desc.horizontal = true;
    desc.clipPosition = 0.5f;
    KELMeter::createFromLayout (nullptr, desc);
    EXPECT_FALSE (desc.horizontal);
    EXPECT_FLOAT_EQ (desc.clipPosition, 0.0f);
    EXPECT_EQ (desc.colourOn.getARGB(), 0u);
}

TEST (KELMeter, createClampsTheClipPositionButNotThePreClipPosition)
{
    // Of two equal values the clip position is brought into 0 to 1 and the pre-clip position
    // passes through, so painting has to cope with a zone that begins beyond the bar.
    const auto meter = KELMeter::create (meterFrom ("<Widget bounds=\"1,2,30,40\" clipAt=\"1.5\" preclipAt=\"1.5\"/>"));
    EXPECT_FLOAT_EQ (meter->getDesc().clipPosition, 1.0f);
    EXPECT_FLOAT_EQ (meter->getDesc().preClipPosition, 1.5f);
    EXPECT_FLOAT_EQ (meter->getLevelPosition(), 0.0f);
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (1, 2, 30, 40));

    const auto below = KELMeter::create (meterFrom ("<Widget clipAt=\"-2\"/>"));
    EXPECT_FLOAT_EQ (below->getDesc().clipPosition, 0.0f);
}

//==============================================================================
TEST (KELMeter, levelsMapOntoTheGainAndVuScales)
{
    // Position is (dB - minDb) / (maxDb - minDb), with dB limited to the range. gain takes 20 x
    // log10 of the level, so 0.1 is -20 dB and 40 / 60 = 2/3; vu takes 10 x log10, so 0.1 is -10
    // dB and 10 / 40 = 0.25. Level 0 has no logarithm: gain falls to minDb, but vuInternal gives
    // -50 dB here, hence 10 / 80 = 0.125. NaN counts as silence, infinity as the maximum, and type
    // none returns 0 with an empty bar.
    const struct
    {
        MeterType type;
        float level, minDb, maxDb;
        float expectedDb, expectedPosition;
    } cases[] = {
        { MeterType::vuInternal, 1.0f,  -60.0f, 20.0f, 0.0f,    0.75f },
        { MeterType::vuInternal, 0.0f,  -60.0f, 20.0f, -50.0f,  0.125f },
        { MeterType::vu,         0.1f,  -20.0f, 20.0f, -10.0f,  0.25f },
        { MeterType::gain,       0.0f,  -60.0f, 0.0f,  -60.0f,  0.0f },
        { MeterType::gain,       2.0f,  -60.0f, 0.0f,  0.0f,    1.0f },
        { MeterType::gain,       0.1f,  -60.0f, 0.0f,  -20.0f,  2.0f / 3.0f },
        { MeterType::gain,       std::numeric_limits<float>::quiet_NaN(), -60.0f, 0.0f, -60.0f, 0.0f },
        { MeterType::gain,       std::numeric_limits<float>::infinity(),  -60.0f, 0.0f, 0.0f,   1.0f },
        { MeterType::none,       1.0f,  -60.0f, 20.0f, 0.0f,    0.0f },
    };

    for (const auto& c : cases)
    {
        const auto meter = meterOfType (c.type);
        // Starts from a position that none of the cases expects, so a call that returned without
        // storing one would fail.
        meter->setLevelPosition (0.5f);
        EXPECT_NEAR (meter->levelToPosition (c.level, c.minDb, c.maxDb), c.expectedDb, 0.01f) << c.level;
        EXPECT_NEAR (meter->getLevelPosition(), c.expectedPosition, 0.0001f) << c.level;
    }
}

TEST (KELMeter, vuTypesPlaceTheirZonesOnTheRange)
{
    const auto internal = meterOfType (MeterType::vuInternal);
    // The zones come from the range: pre-clip sits at 0 dB, 60 / 80 = 0.75, and clip at 72 / 80 =
    // 0.9, which is +12 dB on this scale.
    internal->levelToPosition (1.0f, -60.0f, 20.0f);
    EXPECT_FLOAT_EQ (internal->getDesc().preClipPosition, 0.75f);
    EXPECT_FLOAT_EQ (internal->getDesc().clipPosition, 0.9f);

    const auto vu = meterOfType (MeterType::vu);
    // For vu it is the clip zone that starts at 0 dB, 30 / 40 = 0.75, and the pre-clip position
    // stays 0. gain leaves its clip position alone with the same range.
    vu->levelToPosition (1.0f, -30.0f, 10.0f);
    EXPECT_FLOAT_EQ (vu->getDesc().clipPosition, 0.75f);
    EXPECT_FLOAT_EQ (vu->getDesc().preClipPosition, 0.0f);

    const auto gain = meterOfType (MeterType::gain);
    gain->levelToPosition (1.0f, -30.0f, 10.0f);
    EXPECT_FLOAT_EQ (gain->getDesc().clipPosition, 0.0f);
}

TEST (KELMeter, aRangeWithoutWidthEmptiesTheBarAndLeavesTheZonesAlone)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        // None of these ranges has a positive, finite width to divide by. The call then returns
        // minDb, or 0 when minDb is not finite; the reversed range 10 to -10 thus gives 10.
        float minDb, maxDb, expected;
    } ranges[] = { { 0.0f, 0.0f, 0.0f }, { -12.0f, -12.0f, -12.0f }, { 10.0f, -10.0f, 10.0f },
                   { -inf, 0.0f, 0.0f }, { nan, nan, 0.0f } };

    for (auto type : { MeterType::gain, MeterType::vu, MeterType::vuInternal, MeterType::none })
    {
        for (const auto& r : ranges)
        {
            const auto meter = meterOfType (type);
            // A usable range first gives the vu types real zones and, except for type none, a bar
            // that is not empty. The second call must clear the one and keep the other.
            meter->levelToPosition (1.0f, -60.0f, 20.0f);
            const auto zones = meter->getDesc();

            EXPECT_FLOAT_EQ (meter->levelToPosition (1.0f, r.minDb, r.maxDb), r.expected);
            EXPECT_FLOAT_EQ (meter->getLevelPosition(), 0.0f);
            EXPECT_FLOAT_EQ (meter->getDesc().preClipPosition, zones.preClipPosition);
            EXPECT_FLOAT_EQ (meter->getDesc().clipPosition, zones.clipPosition);
            EXPECT_TRUE (std::isfinite (meter->getDesc().clipPosition));
        }
    }
}

TEST (KELMeter, setLevelPositionClampsToTheBar)
{
    const auto meter = meterOfType (MeterType::none);

    const struct
    {
        float given, expected;
    } cases[] = { { 0.4f, 0.4f }, { 1.5f, 1.0f }, { -0.5f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto& c : cases)
    {
        // Puts the bar at 0.7 before each case, so an expected 0 comes from the call under test
        // and is not a leftover.
        meter->setLevelPosition (0.7f);
        meter->setLevelPosition (c.given);
        EXPECT_FLOAT_EQ (meter->getLevelPosition(), c.expected) << c.given;
    }
}

//==============================================================================
TEST (KELMeter, aHorizontalBarLightsItsZonesUpToTheLevel)
{
    const auto meter = colouredMeter (true);

    meter->setLevelPosition (0.0f);
    EXPECT_EQ (tenths (*meter), (std::vector<juce::uint32> { offColour, offColour, offColour, offColour, offColour,
                                                             offPreClipColour, offPreClipColour, offPreClipColour,
                                                             offClipColour, offClipColour }));

    // The lit part ends at pixel 30, between samples 25 and 35; beyond it each zone keeps its own
    // off colour.
    meter->setLevelPosition (0.3f);
    EXPECT_EQ (tenths (*meter), (std::vector<juce::uint32> { onColour, onColour, onColour, offColour, offColour,
                                                             offPreClipColour, offPreClipColour, offPreClipColour,
                                                             offClipColour, offClipColour }));

    meter->setLevelPosition (0.9f);
    EXPECT_EQ (tenths (*meter), (std::vector<juce::uint32> { onColour, onColour, onColour, onColour, onColour,
                                                             onPreClipColour, onPreClipColour, onPreClipColour,
                                                             onClipColour, offClipColour }));

    // The lit part ends at level x width + 0.5, truncated.
    meter->setLevelPosition (0.374f);
    const auto image = paintedImageOf (*meter);
    // 0.374 x 100 + 0.5 is 37.9, which truncates to 37 lit columns, 0 to 36.
    EXPECT_EQ (image.getPixelAt (36, 5).getARGB(), onColour);
    EXPECT_EQ (image.getPixelAt (37, 5).getARGB(), offColour);
}

TEST (KELMeter, aVerticalBarFillsFromTheBottom)
{
    const auto meter = colouredMeter (false);

    meter->setLevelPosition (0.3f);
    EXPECT_EQ (tenths (*meter), (std::vector<juce::uint32> { onColour, onColour, onColour, offColour, offColour,
                                                             offPreClipColour, offPreClipColour, offPreClipColour,
                                                             offClipColour, offClipColour }));

    meter->setLevelPosition (1.0f);
    EXPECT_EQ (tenths (*meter), (std::vector<juce::uint32> { onColour, onColour, onColour, onColour, onColour,
                                                             onPreClipColour, onPreClipColour, onPreClipColour,
                                                             onClipColour, onClipColour }));
}

TEST (KELMeter, fillColorOnAloneLightsTheWholeBarInThatColour)
{
    for (auto mode : { "horizontal", "vertical" })
    {
        const auto xml = juce::String ("<Widget bounds=\"0,0,100,100\" fillColorOn=\"ff00ff00\" preclipAt=\"0.5\" clipAt=\"0.8\" mode=\"") + mode + "\"/>";
        const auto meter = KELMeter::create (meterFrom (xml.toRawUTF8()));
        meter->setLevelPosition (1.0f);

        for (auto colour : tenths (*meter))
            EXPECT_EQ (colour, onColour) << mode;

        // Tenth 5 lies above the level in the pre-clip zone, and with no off colours in the layout
        // it stays transparent.
        meter->setLevelPosition (0.2f);
        EXPECT_EQ (tenths (*meter)[5], 0u) << mode;
    }
}

TEST (KELMeter, aPreClipPositionBeyondTheBarNeverShows)
{
    const auto meter = colouredMeter (true);
    auto desc = meter->getDesc();
    desc.preClipPosition = 1.5f;
    desc.clipPosition = 1.5f;
    meter->setDesc (desc);
    meter->setLevelPosition (1.0f);

    for (auto colour : tenths (*meter))
        EXPECT_EQ (colour, onColour);

    // Times the width this is far beyond the range of an int, so it must be limited before it
    // becomes a pixel position. The level is not set again: it stays at 1 through setDesc.
    desc.preClipPosition = 1.0e30f;
    meter->setDesc (desc);
    EXPECT_EQ (tenths (*meter).back(), onColour);
}

//==============================================================================
TEST (KELMeter, savesAPictureOfItsLooksForReview)
{
    ScreenshotSheet sheet;

    auto horizontal = meterFrom ("<Widget bounds=\"0,0,200,14\" mode=\"horizontal\" type=\"vu_internal\" fillColorOn=\"ff00c040\""
                                 " fillColorOff=\"ff203020\" fillColorOnPreClip=\"kelYellow\" fillColorOffPreClip=\"ff403010\""
                                 " fillColorOnClip=\"ffff2020\" fillColorOffClip=\"ff401010\"/>");
    const auto bar = KELMeter::create (horizontal);
    // 10 to the power 1.6 is +16 dB on the vu scale, so the position is 76 / 80 = 0.95 and the bar
    // reaches into the clip zone, which starts at 0.9.
    bar->levelToPosition (std::pow (10.0f, 1.6f), -60.0f, 20.0f);
    sheet.add ("vu_internal at +16 dB", paintedImageOf (*bar));

    auto vertical = horizontal;
    vertical.horizontal = false;
    vertical.bounds = { 0, 0, 14, 120 };
    vertical.type = MeterType::gain;
    // gain does not place zones by itself, so they are set here. A level of 0.5 is about -6.02 dB,
    // position 0.8997, just short of the clip zone.
    vertical.preClipPosition = 0.7f;
    vertical.clipPosition = 0.9f;
    const auto column = KELMeter::create (vertical);
    column->levelToPosition (0.5f, -60.0f, 0.0f);
    sheet.add ("gain at -6 dB", paintedImageOf (*column));

    EXPECT_TRUE (sheet.save ("KELMeter.png").existsAsFile());
}
