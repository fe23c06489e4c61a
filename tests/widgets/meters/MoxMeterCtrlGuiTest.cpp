/*
 * Tests a meter control that combines a bar with a readout, a caption and a marker. setDbRange and
 * setLevel decide what bar and readout show, the marker is painted from markerLevel, and
 * brightness changes the lit colours without touching the zones. Some tests build the meter from a
 * hand-made style; others go through the control factory, where narrow columns force short
 * readouts and squeezed captions. Those look at painted pixels as well as at text, because text
 * that was cut off would still read back whole.
 */
#include "widgets/meters/MoxMeterCtrl.h"

#include "controls/ControlFactoryRig.h"
#include "layout/ControlTypes.h"
#include "layout/ParamEvent.h"
#include "layout/ShippedLayouts.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{
    /** A 60 by 260 meter with a 20 by 230 bar at (20, 10) of the meter and a readout below it. */
    MeterStyle meterStyle (MeterType type)
    {
        MeterStyle style;
        style.bounds = { 0, 0, 60, 270 };
        style.meter.bounds = { 20, 10, 20, 230 };
        style.meter.type = type;
        style.meter.colourOn = juce::Colour (0xff2080ff);
        style.meter.colourOff = juce::Colour (0xff102030);
        style.meter.colourOnPreClip = juce::Colour (0xffffcc00);
        style.meter.colourOffPreClip = juce::Colour (0xff302810);
        style.meter.colourOnClip = juce::Colour (0xffff3030);
        style.meter.colourOffClip = juce::Colour (0xff301010);
        style.meter.preClipPosition = 0.8f;
        // A vu bar replaces this clip position once it gets a dB range and a level.
        style.meter.clipPosition = 0.9f;
        style.readout.bounds = { 0, 248, 60, 18 };
        style.readout.fontColour = juce::Colours::white;
        style.readout.fontSize = 11.0f;
        style.readout.justification = juce::Justification::centred;
        style.readout.editable = false;
        style.slot.bounds = { 18.0f, 8.0f, 24.0f, 234.0f };
        style.slot.fillColour = juce::Colour (0xff0b0c0e);
        return style;
    }

    /** The rows of the image (in the column x) whose pixels are close to the colour. */
    std::vector<int> rowsOf (const juce::Image& image, int x, juce::Colour colour)
    {
        // Rows are gathered from the top down, so the result compares directly with an expected
        // list. The tolerance of 4 allows for small differences in the painted colour.
        std::vector<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            if (isNear (image.getPixelAt (x, y), colour, 4))
                rows.push_back (y);

        return rows;
    }
}

TEST (MoxMeterCtrl, levelsShowAsDbOrAsAFractionByTheBarsType)
{
    struct Case
    {
        const char* what;
        MeterType type;
        float level;
        float position;
        const char* text;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();

    // gain counts 20 x log10, so -12 dB is 48 / 60 = 0.8; vu counts 10 x log10, so 0.001 is -30
    // dB, halfway. Both replace the given text with a dB text of their own. Type none uses the
    // level itself as the position, limited to 0 to 1 with NaN as 0, and shows the given text
    // unchanged.
    const Case cases[] = {
        { "gain: -12 dB", MeterType::gain, std::pow (10.0f, -12.0f / 20.0f), 48.0f / 60.0f, "-12.0 dB" },
        { "gain: silence clamps to the range", MeterType::gain, 0.0f, 0.0f, "-60.0 dB" },
        { "vu: -30 dB", MeterType::vu, 0.001f, 0.5f, "-30.0 dB" },
        { "linear: within", MeterType::none, 0.25f, 0.25f, "quarter" },
        { "linear: above", MeterType::none, 3.0f, 1.0f, "quarter" },
        { "linear: below", MeterType::none, -1.0f, 0.0f, "quarter" },
        { "linear: not a number", MeterType::none, nan, 0.0f, "quarter" },
    };

    for (const auto& c : cases)
    {
        auto meter = MoxMeterCtrl::create (meterStyle (c.type));
        meter->setDbRange (-60.0f, 0.0f);
        meter->setLevel ("quarter", c.level);
        EXPECT_NEAR (meter->getMeter()->getLevelPosition(), c.position, 0.001f) << c.what;
        EXPECT_EQ (meter->getReadout()->getText(), c.text) << c.what;
    }
}

TEST (MoxMeterCtrl, theMarkerRowSitsAtItsLevelAndSticksOutOfTheBar)
{
    auto meter = MoxMeterCtrl::create (meterStyle (MeterType::none));
    const auto marker = juce::Colour (0xff00ff00);
    meter->setFlags (true, marker);

    struct Case
    {
        float level;
        // The row is 240 - level x 230, truncated: 0.5 gives 125, 0.001 gives 239.77 and so 239,
        // and 1.0 gives 10, the bar's top row. Level 0 would fall on row 240, just below the bar,
        // and shows no marker at all.
        std::vector<int> rows;
    };

    // The bar runs from y 10 to 240 (230 pixels).
    const Case cases[] = {
        { 0.0f, {} },
        { 0.001f, { 239 } },
        { 0.5f, { 125 } },
        { 1.0f, { 10 } },
    };

    for (const auto& c : cases)
    {
        meter->markerLevel = c.level;
        const auto image = paintedImageOf (*meter);
        EXPECT_EQ (rowsOf (image, 5, marker), c.rows) << c.level << ": 15 pixels left of the bar";
        EXPECT_EQ (rowsOf (image, 54, marker), c.rows) << c.level << ": 15 pixels right of the bar";
        EXPECT_TRUE (rowsOf (image, 3, marker).empty()) << "but no further";
    }

    meter->setFlags (false, marker);
    meter->markerLevel = 0.5f;
    EXPECT_TRUE (rowsOf (paintedImageOf (*meter), 5, marker).empty()) << "a hidden marker";
}

TEST (MoxMeterCtrl, brightnessDimsOnlyTheLitColours)
{
    auto meter = MoxMeterCtrl::create (meterStyle (MeterType::vu));
    meter->setDbRange (-60.0f, 12.0f);
    meter->setLevel ({}, 1.0f);
    // A copy taken after the level has placed the vu clip zone: 0 dB on -60 to 12 is 60 / 72,
    // about 0.833, instead of the style's 0.9. Applying the brightness must not bring the style's
    // value back.
    const auto zones = meter->getMeter()->getDesc();

    meter->setBrightness (0.5f);
    const auto& half = meter->getMeter()->getDesc();
    EXPECT_EQ (half.colourOn.getAlpha(), 128);
    EXPECT_EQ (half.colourOnPreClip.getAlpha(), 128);
    EXPECT_EQ (half.colourOnClip.getAlpha(), 128);
    EXPECT_EQ (half.colourOff.getAlpha(), 255);
    EXPECT_EQ (half.colourOffClip.getAlpha(), 255);
    EXPECT_FLOAT_EQ (half.clipPosition, zones.clipPosition) << "the dB scale's zones stay";

    // A negative brightness is limited to 0, which makes the lit colours fully transparent.
    meter->setBrightness (-1.0f);
    EXPECT_EQ (meter->getMeter()->getDesc().colourOn.getAlpha(), 0);
    EXPECT_FLOAT_EQ (meter->getBrightness(), 0.0f);
}

TEST (MoxMeterCtrl, focusByClickOrTabSelectsAndTheFactoryPreparesTheBar)
{
    auto meter = MoxMeterCtrl::create (meterStyle (MeterType::gain));
    BindingEventRecorder recorder (*meter);
    // Focus moved directly by code sends nothing, so the program can focus the meter without
    // selecting it.
    meter->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    meter->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    // Readout codes other than select and valueEntered stay with the readout.
    meter->getReadout()->sendParamEvent (ParamEvent::none, true, 0);
    // takeLastCode also clears the record, so nullopt here means that nothing was sent since the
    // select above.
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    meter->getReadout()->sendParamEvent (ParamEvent::select, true, 0);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    ControlFactoryRig rig;
    auto item = ControlFactoryRig::itemOf (65, 2, "Gain");
    item.minimumDb = -40.0f;
    item.maximumDb = 0.0f;
    item.useMarker = true;
    item.markerColour = 0xff00ff00;
    auto* built = dynamic_cast<MoxMeterCtrl*> (rig.build (item, 66));
    ASSERT_NE (built, nullptr);
    EXPECT_FLOAT_EQ (built->getMinimumDb(), -40.0f);
    EXPECT_TRUE (built->isUsingMarker());
    EXPECT_EQ (built->getLabel()->getText(), "Gain");
    // 0.1 is -20 dB for gain. The wider readout of meterStyle would show "-20.0 dB"; here the
    // decimal and the unit are dropped to fit.
    built->setLevel ({}, 0.1f);
    EXPECT_EQ (built->getReadout()->getText(), "-20") << "the shipped readout is as narrow as its bar";
}

TEST (MoxMeterCtrl, aReadoutAsNarrowAsItsBarShowsItsWholeNumberUnsqueezedAndUncut)
{
    ControlFactoryRig rig;
    auto item = ControlFactoryRig::itemOf (65, 2, "Gain Reduction");
    item.minimumDb = -40.0f;
    item.maximumDb = 0.0f;
    auto* meter = dynamic_cast<MoxMeterCtrl*> (rig.build (item, 66));
    ASSERT_NE (meter, nullptr);
    auto* readout = meter->getReadout();
    ASSERT_NE (readout, nullptr);
    ScreenshotSheet sheet;

    // The levels include the bottom of the range, a value halfway between two whole numbers and
    // one, -0.4, that rounds to zero.
    for (const auto db : { -12.3f, -40.0f, -9.5f, -0.4f, -27.0f })
    {
        meter->setLevel ({}, std::pow (10.0f, db / 20.0f));
        const auto text = readout->getText();
        const auto what = juce::String (db, 1) + " dB shown as \"" + text + "\"";

        // The number a player reads is the level, its sign included.
        EXPECT_NEAR (text.getDoubleValue(), (double) db, 0.5) << what;
        // Between -0.5 and 0 the number rounds to zero, where a sign is not required.
        EXPECT_TRUE (db > -0.5f || text.startsWithChar ('-')) << what;

        // Drawn at its natural width within the frame, in a font still readable.
        const auto font = readout->getFontFor (text);
        EXPECT_LE (font.getStringWidthFloat (text), readout->getRoomForText()) << what;
        EXPECT_GE (font.getHeight(), 7.0f) << what;

        // What is painted: the text's pixels (lighter than the field and its frame) stay inside the frame.
        const auto image = paintedImageOf (*readout);
        // Nothing painted would leave these two crossed over, so the check that right is not less
        // than left fails for an empty picture.
        int left = image.getWidth(), right = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }

        // Two columns on each side are kept free of text: in an image 20 wide it must stay within
        // columns 2 to 17.
        EXPECT_GE (left, 2) << what << ": nothing of the text on or outside the frame at the left";
        EXPECT_LE (right, image.getWidth() - 3) << what << ": nor at the right";
        EXPECT_GE (right, left) << what << ": the text is painted";

        const auto scaled = juce::Image (meter->createComponentSnapshot (meter->getLocalBounds(), true, 4.0f));
        sheet.add (what, scaled);
    }

    sheet.save ("meter-readout-narrow.png");
}

TEST (MoxMeterCtrl, theCaptionOfEveryVerticalMeterOfTheShippedPagesShowsWhole)
{
    RegisteredLayoutManager manager;
    ShippedLayouts::load (manager);
    // The caption is the key, so a caption used on several pages is checked once, with the type
    // met last.
    std::map<juce::String, int32_t> meters; // caption -> control type

    // Walks down to three item lists per page and keeps the items whose type name starts with
    // "meter" and lacks "Horz"; both comparisons mind upper and lower case.
    for (const auto& layout : manager.getEffectLayouts())
        for (const auto& variant : layout->variants)
            for (const auto& page : variant->pages)
                for (const auto* items : { &page->pageItems, &page->parameterItems, &page->mixerItems })
                    for (const auto& item : *items)
                        if (const juce::String kind (getControlTypeName (item->controlType)); kind.startsWith ("meter") && ! kind.contains ("Horz"))
                            meters[item->name] = item->controlType;

    // Without this an empty collection would let the loop below pass without having checked a
    // single meter.
    ASSERT_TRUE (meters.count ("Gain Reduction") != 0) << "the compressor's meter";
    ControlFactoryRig rig;
    ScreenshotSheet sheet;

    for (const auto& [caption, type] : meters)
    {
        auto* meter = dynamic_cast<MoxMeterCtrl*> (rig.build (ControlFactoryRig::itemOf (type, 2, caption), 66));
        ASSERT_NE (meter, nullptr) << caption;
        auto* label = meter->getLabel();
        ASSERT_NE (label, nullptr) << caption;
        EXPECT_EQ (label->getText(), caption);

        // The whole caption fits the label at the narrowest the label draws text, so no "..." stands for it.
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        // A label may squeeze its text down to the minimum scale, so the natural width times that
        // scale is the least room the caption needs. A natural width of 60 at a scale of 0.7, for
        // example, needs 42 pixels.
        const auto needed = label->getFont().getStringWidthFloat (caption) * label->getMinimumHorizontalScale();
        EXPECT_LE (needed, (float) room) << caption << " (" << getControlTypeName (type) << ")";

        // What is painted spans most of the caption's width, not three dots.
        const auto image = paintedImageOf (*label);
        int left = image.getWidth(), right = -1;

        // Transparent pixels are left out by their alpha and dark ones by their brightness, so it
        // is the bright text that gets measured.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0x80 && image.getPixelAt (x, y).getBrightness() > 0.4f)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }

        // Four fifths of the squeezed width leaves some tolerance for blank space at the ends of
        // the text: 42 needed pixels ask for a span of at least 34.
        EXPECT_GE (right - left, juce::roundToInt (needed * 0.8f)) << caption << ": the painted caption is " << right - left + 1 << " pixels wide";
        EXPECT_GE (left, 0);
        EXPECT_LT (right, image.getWidth());
        sheet.add (caption, juce::Image (meter->createComponentSnapshot (meter->getLocalBounds(), true, 2.0f)));
    }

    sheet.save ("meter-captions.png");
}
