/*
 * Builds a control for each row of a table, puts it into the row's state, paints it and collects
 * the pictures on one captioned sheet saved as a PNG. A row holds a caption, the type number given
 * to the control factory rig and a function that sets the state. The automatic checks are coarse:
 * the control could be built, it painted something and the sheet was written. How the controls
 * look is left to whoever opens the picture.
 */
#include "controls/ControlFactoryRig.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"
#include "widgets/buttons/MoxPaintedButton.h"
#include "widgets/readouts/MoxReadoutCtrl.h"
#include "widgets/knobs/MoxSliderComponent.h"
#include "widgets/buttons/MoxToggleCtrl.h"
#include "WidgetTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // Each row is built against this one block, whatever its control type.
    constexpr uint16_t reverbBlock = 66;

    /** One state of one control: its caption and what sets it up. */
    struct Shot
    {
        const char* caption;
        int type;
        // Both arguments are the same object seen through two of its bases: the loop casts the
        // binding to a component and passes the two on, so a state can mix component and parameter
        // calls.
        std::function<void (juce::Component&, KELEffectParam&)> setUp;
    };

    void disable (juce::Component& c, KELEffectParam&) { c.setEnabled (false); }

    void withModifier (KELEffectParam& b, bool enabled)
    {
        // Set in both cases, so "modifier off" means a parameter that could have a modifier but
        // has it switched off. Rows that skip this helper show the control without that setting.
        b.setModifiable (true);
        b.setModifierEnabled (enabled);
    }

    template <typename Control>
    Control& as (juce::Component& c) { return dynamic_cast<Control&> (c); }
}

TEST (DeviceControls, screenshotSheetOfEveryControlInEachState)
{
    ControlFactoryRig rig;
    ASSERT_TRUE (rig.loaded);

    const juce::StringArray choices { "Room", "Hall", "Plate", "Spring" };

    // Faders take their position from the second argument of setDeviceValue, where 95 for "3/4"
    // fits a full scale of 127; toggles take on or off from the first. The text is given
    // separately and is not derived from the number.
    const Shot shots[] = {
        { "fader at 0", 10, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 0, "-60.0 dB"); } },
        { "fader at 3/4, modifier on", 10, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 95, "-6.0 dB"); withModifier (b, true); } },
        { "fader disabled, modifier off", 10, [] (juce::Component& c, KELEffectParam& b) { b.setDeviceValue (0, 64, "-12.0 dB"); withModifier (b, false); disable (c, b); } },
        { "mini fader A", 11, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 40, "3.5"); } },
        { "horizontal fader", 14, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 90, "70 %"); } },
        { "toggle off", 16, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 0, {}); } },
        { "toggle on, modifier on", 16, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (1, 0, {}); withModifier (b, true); } },
        { "toggle on, disabled", 16, [] (juce::Component& c, KELEffectParam& b) { b.setDeviceValue (1, 0, {}); disable (c, b); } },
        { "looper record toggle", 20, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (1, 0, {}); } },
        { "drop-down", 34, [choices] (juce::Component& c, KELEffectParam&)
          { as<MoxDropDownCtrl> (c).attachSource (nullptr, {}, choices, { 0, 1, 2, 3 }, {}, 1); } },
        { "drop-down, modifier off", 34, [choices] (juce::Component& c, KELEffectParam& b)
          { as<MoxDropDownCtrl> (c).attachSource (nullptr, {}, choices, { 0, 1, 2, 3 }, {}, 2); withModifier (b, false); } },
        { "drop-down disabled", 34, [choices] (juce::Component& c, KELEffectParam& b)
          { as<MoxDropDownCtrl> (c).attachSource (nullptr, {}, choices, { 0, 1, 2, 3 }, {}, 0); disable (c, b); } },
        { "readout", 101, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 0, "250 ms"); } },
        { "readout disabled", 101, [] (juce::Component& c, KELEffectParam& b) { b.setDeviceValue (0, 0, "250 ms"); disable (c, b); } },
        { "name readout", 106, [] (juce::Component&, KELEffectParam& b) { b.setDeviceValue (0, 0, "Lead Tone"); } },
        { "gain meter -12 dB, marker", 65, [] (juce::Component& c, KELEffectParam&)
          {
              auto& meter = as<MoxMeterCtrl> (c);
              meter.setDbRange (-40.0f, 0.0f);
              meter.setFlags (true, juce::Colours::white);
              meter.markerLevel = 0.9f;
              // The level is a linear gain, so -12 dB is converted first: 10^(-12/20) is about
              // 0.25. On the range of -40 to 0 dB that lies 28/40, or 70 %, of the way up.
              meter.setLevel ({}, std::pow (10.0f, -12.0f / 20.0f));
          } },
        { "VU meter near clip, dim", 64, [] (juce::Component& c, KELEffectParam&)
          {
              auto& meter = as<MoxMeterCtrl> (c);
              meter.setDbRange (-60.0f, 6.0f);
              // A gain of 0.9 is about -0.9 dB, close to the 0 dB point but still below the +6 dB
              // top of this range.
              meter.setLevel ({}, 0.9f);
              meter.setBrightness (0.5f);
          } },
        { "relative meter", 63, [] (juce::Component& c, KELEffectParam&) { as<MoxMeterCtrl> (c).setLevel ("40 %", 0.4f); } },
        { "EQ graph, cursor, bands", 80, [] (juce::Component& c, KELEffectParam&)
          {
              auto& graph = as<MoxGraphCtrl> (c);
              std::vector<float> curve;

              // The angle runs from 0 to about 9.9 radians, a little over one and a half waves,
              // and the values stay between 0.2 and 0.8, clear of 0 and 1.
              for (int i = 0; i < 120; ++i)
                  curve.push_back (0.5f + 0.3f * std::sin ((float) i / 12.0f));

              graph.setGraphData (0, curve.data(), (int) curve.size());
              MoxGraphCtrl::setCurveFlag (graph.getDisplay(), 0, true);
              MoxGraphCtrl::setCursorPosition (graph.getDisplay(), 0, 0.4f);
              graph.setMarkerA (0.15f);
              graph.setMarkerB (0.85f);
          } },
        { "bypass button off", 30, [] (juce::Component&, KELEffectParam&) {} },
        { "bypass button on, modifier on", 30, [] (juce::Component& c, KELEffectParam& b)
          { as<juce::Button> (c).setToggleState (true, juce::dontSendNotification); withModifier (b, true); } },
        { "bypass button, modifier off", 30, [] (juce::Component&, KELEffectParam& b) { withModifier (b, false); } },
        { "Kinecab at (0.3, 0.6)", 111, [] (juce::Component& c, KELEffectParam&) { as<KinecabControl> (c).placeMarker (0.3f, 0.6f); } },
        { "Kinecab disabled", 111, [] (juce::Component& c, KELEffectParam& b) { as<KinecabControl> (c).placeMarker (1.0f, 0.0f); disable (c, b); } },
    };

    ScreenshotSheet sheet;
    juce::Component parent; // gives disabled controls a parent to be disabled with, and the others one that is not

    for (const auto& shot : shots)
    {
        // Asks the rig for a control again in each row, also when the type repeats, so that a
        // state set up for one row is not carried on to the next.
        auto* binding = rig.build (ControlFactoryRig::itemOf (shot.type, 2, "Decay"), reverbBlock);
        // Stops the whole test at the first type that cannot be built, in which case no sheet is
        // saved.
        ASSERT_NE (binding, nullptr) << shot.caption;
        auto& component = dynamic_cast<juce::Component&> (*binding);
        // Comes before the set-up, so that enabling and disabling already happen under the parent.
        parent.addAndMakeVisible (component);
        shot.setUp (component, *binding);

        const auto picture = paintedImageOf (component);
        // Catches only a fully transparent picture; a single painted pixel is enough to pass.
        EXPECT_GT (maxAlpha (picture, picture.getBounds()), 0) << shot.caption << " draws something";
        sheet.add (shot.caption, picture);
    }

    const auto file = sheet.save ("device-controls.png");
    EXPECT_TRUE (file.existsAsFile());
}
