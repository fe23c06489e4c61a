/*
 * Checks a two-dimensional control in which dragging a marker inside a travel rectangle sets two
 * values between 0 and 1. A control is made from a style, added to a test host and dragged with
 * simulated mouse input; the tests then compare the dragged values, the marker's centre and the
 * last event code. Positions are written in the control's own coordinates and shifted to the
 * host's by a helper. Further tests cover empty travel rectangles and reading the style from XML.
 */
#include "widgets/knobs/KinecabControl.h"

#include "layout/ParamEvent.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** The travel of the shipped Kinecab view: (124, 92, 118, 84), a 12-pixel ring. */
    KinecabStyle kinecabStyle (bool topIsZero, juce::Rectangle<int> travel = { 124, 92, 118, 84 })
    {
        // The ring's size is not set here and stays at the style's own default.
        KinecabStyle style;
        style.bounds = { 0, 0, 249, 184 };
        style.micTravelBounds = travel;
        style.micColour = juce::Colours::yellow;
        style.topIsZero = topIsZero;
        return style;
    }

    std::unique_ptr<KinecabControl> makeControl (WidgetTestHost& host, const KinecabStyle& style)
    {
        auto control = KinecabControl::create (style);
        control->setTopLeftPosition (10, 10);
        host.addAndMakeVisible (*control);
        return control;
    }

    // Adds the (10, 10) at which makeControl places the control; the two have to change together.
    juce::Point<float> at (int x, int y) { return { 10.0f + (float) x, 10.0f + (float) y }; }
}

TEST (KinecabControl, draggingTheMarkerGivesBothValuesAndMovesIt)
{
    WidgetTestHost host;

    // The target and the expected centre are in the control's coordinates, and the target may lie
    // outside the travel.
    struct Case
    {
        const char* what;
        bool topIsZero;
        juce::Point<int> to;
        float x, y;
        juce::Point<int> centre;
    };

    // The travel runs from x 124 to 242 and from y 92 to 176. The middle is (183 - 124) / 118 =
    // 0.5 and (134 - 92) / 84 = 0.5. Targets outside are held at the nearest edge, and with the
    // bottom as zero y = 176 gives 0 and y = 92 gives 1.
    const Case cases[] = {
        { "the middle", true, { 183, 134 }, 0.5f, 0.5f, { 183, 134 } },
        { "beyond the right bottom corner", true, { 300, 250 }, 1.0f, 1.0f, { 242, 176 } },
        { "the bottom edge, bottom is zero", false, { 150, 176 }, 26.0f / 118.0f, 0.0f, { 150, 176 } },
        { "above the top, bottom is zero", false, { 124, 10 }, 0.0f, 1.0f, { 124, 92 } },
    };

    for (const auto& c : cases)
    {
        // Each pass makes its own control, which leaves the host when it is destroyed at the end
        // of the pass. The recorder is declared later and so ends first.
        auto control = makeControl (host, kinecabStyle (c.topIsZero));
        auto* marker = control->getMarker();
        ASSERT_NE (marker, nullptr);
        EXPECT_EQ (marker->getBounds().getCentre(), juce::Point<int> (124, c.topIsZero ? 92 : 176)) << c.what << ": placed at (0, 0)";
        BindingEventRecorder recorder (*control);

        // The message loop stays still while the button is held.
        host.pressOn (*marker);
        EXPECT_TRUE (control->dragging);
        host.dragTo (at (c.to.x, c.to.y));
        EXPECT_NEAR (control->draggedX, c.x, 0.0001f) << c.what;
        EXPECT_NEAR (control->draggedY, c.y, 0.0001f) << c.what;
        EXPECT_EQ (marker->getBounds().getCentre(), c.centre) << c.what;
        host.release();
        EXPECT_FALSE (control->dragging);
        EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::valueChanged)) << c.what;
    }
}

TEST (KinecabControl, onlyTheMarkerStartsADragAndADoubleClickIsReported)
{
    WidgetTestHost host;
    auto control = makeControl (host, kinecabStyle (true));
    BindingEventRecorder recorder (*control);

    // The press lands far from the marker, which rests at (124, 92), so the drag that follows
    // changes no value and reports nothing.
    host.pressAt (at (20, 20));
    host.dragTo (at (200, 150));
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    EXPECT_FLOAT_EQ (control->draggedX, 0.0f);
    EXPECT_FALSE (control->dragging);

    host.doubleClickAt (host.centreOf (*control->getMarker()));
    // The second press of a double click also starts a drag, which lasts until the release.
    EXPECT_TRUE (control->dragging);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::doubleClick));

    // The unit's values place the marker by the same rule; the page finds the control for its second parameter.
    control->placeMarker (0.25f, 2.0f);
    EXPECT_EQ (control->getMarker()->getBounds().getCentre(), juce::Point<int> (124 + 30, 176)); // 29.5 goes to 30, the even one
    EXPECT_EQ (control->getSecondaryBinding(), control.get());
}

TEST (KinecabControl, aTravelWithoutWidthOrHeightHoldsTheValuesAtZero)
{
    WidgetTestHost host;

    // Dividing the mouse offset by a side of 0 would give infinity or NaN, so a side without
    // length has to yield 0. The three rectangles lack width, height and both.
    for (const auto travel : { juce::Rectangle<int> (100, 50, 0, 80), juce::Rectangle<int> (100, 50, 80, 0), juce::Rectangle<int> (100, 50, 0, 0) })
    {
        auto control = makeControl (host, kinecabStyle (false, travel));
        host.pressOn (*control->getMarker());
        host.dragTo (at (170, 150));
        host.release();
        EXPECT_TRUE (std::isfinite (control->draggedX) && std::isfinite (control->draggedY)) << travel.toString();

        if (travel.getWidth() == 0)
        {
            EXPECT_FLOAT_EQ (control->draggedX, 0.0f) << travel.toString();
        }

        if (travel.getHeight() == 0)
        {
            EXPECT_FLOAT_EQ (control->draggedY, 0.0f) << travel.toString();
        }

        // A JUCE rectangle does not contain points on its right or bottom edge, and an empty one
        // contains none. One pixel more on each side lets a marker on the edge count as inside.
        EXPECT_TRUE (travel.expanded (1).contains (control->getMarker()->getBounds().getCentre())) << travel.toString();
    }
}

TEST (KinecabControl, theStyleReadsItsChildrenAndTopIsZeroDefaultsToFalseWhenMissing)
{
    const auto element = juce::parseXML (R"(<Widget name="kineCabControl" bounds="0,0,249,184">
        <Widget name="imageSpeaker" image="none.gif" imagePlacement="0,0,249,184"/>
        <Widget name="mic" travel_bounds="124,92,118,84" color="ffffff00" diameter_ring="12"/>
        <Widget name="other" travel_bounds="1,1,1,1"/></Widget>)");
    KinecabStyle style;
    // The children are told apart by name: the last one also has travel_bounds, and its values
    // must not replace those of "mic". The placement is read although the image itself is not
    // loaded.
    KinecabControl::parseProps (nullptr, element.get(), style);
    EXPECT_EQ (style.micTravelBounds, juce::Rectangle<int> (124, 92, 118, 84));
    EXPECT_EQ (style.ringDiameter, 12);
    EXPECT_EQ (style.centreDiameter, 0);
    EXPECT_FALSE (style.topIsZero);
    EXPECT_EQ (style.speakerImage, nullptr) << "neither .svg nor .png";
    EXPECT_EQ (style.speakerPlacement, juce::Rectangle<int> (0, 0, 249, 184));
}
