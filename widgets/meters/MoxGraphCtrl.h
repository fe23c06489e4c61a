#pragma once

#include "layout/GraphStyle.h"
#include "layout/KELEffectParam_Impl.h"
#include "skin/KELResizableComponent.h"
#include "widgets/meters/KELGraphDisplay.h"

#include <array>
#include <memory>

class SkinManager;

/**
    Curves computed by the unit on a device page (equaliser and filter responses, LFO and envelope
    shapes, cabinet responses, compressor curves): a framed background with grid lines, up to four
    curves drawn by a KELGraphDisplay with an optional value cursor, axis labels and two shaded
    marker bands.

    The block editor asks the unit for curve data and hands the points to setGraphData; it keeps the
    state of its requests in the four curve records. The graph takes no keyboard focus.

    Built by the control manager with create; owned by its page; owns its display, labels and
    bands. Message thread only.
*/
class MoxGraphCtrl : public juce::Component,
                     public KELEffectParam_Impl,
                     public KELResizableComponent
{
public:
    /** One outstanding kind of request of a curve: the block editor sends no new one while it holds. */
    struct RequestHold
    {
        bool outstanding = false;
        juce::int64 setAtMilliseconds = 0;
        int32_t first = 0;
        int32_t second = 0;
        juce::int64 holdMilliseconds = 3000;
        int32_t extra = 0;
        juce::String text1, text2;
    };

    /** One of the four curves as the factory sets it up and the block editor requests it. */
    struct Curve
    {
        bool enabled = false;                  ///< the layout item lists this curve
        int32_t curveValue = -1;               ///< the value the unit last reported for the curve
        uint16_t effectId = 0xFFFF;            ///< block whose state places this curve's cursor
        uint16_t paramId = 0xFFFF;             ///< parameter of the layout item
        uint16_t markerXParamId = 0xFFFF;      ///< the layout's marker parameters
        uint16_t markerYParamId = 0xFFFF;
        RequestHold holdA, holdB, holdC;       ///< A: the curve's value asked; B: the effect's state asked
    };

    /**
        Resets style; when the element is given, reads "bounds", the first "GraphProperties" child's
        graph, background, divider and cursor attributes, then the "Label" children as axis labels in
        order. Labels beyond the record's 20 are ignored.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, GraphStyle& style);

    /** A new graph (never nullptr) built from the style; owned by the caller. */
    static std::unique_ptr<MoxGraphCtrl> create (const GraphStyle& style);

    MoxGraphCtrl();
    ~MoxGraphCtrl() override;

    /**
        Gives curve its values: curves 0-3 take the style's colour and thickness of that curve
        (others a default look), and as fill value the curve's reported value when fillFromCurveValue
        is set, else -1 (all values drawn). A null pointer or a count of 0 clears the values, a
        negative count keeps them; values that are not finite are drawn as 0. Repaints the display.
    */
    void setGraphData (int curve, const float* values, int count);

    /** Makes sure the curve exists and sets its flag (its marked point); does not repaint. */
    static void setCurveFlag (KELGraphDisplay& display, int curve, bool flag);

    /** Makes sure the curve exists and puts its cursor at the fraction 0..1 of its values; repaints when it moved. */
    static void setCursorPosition (KELGraphDisplay& display, int curve, float fraction);

    /** Shades the background area left of the fraction 0..1 of its width. */
    void setMarkerA (float fraction);

    /** Shades the background area right of the fraction 0..1 of its width. */
    void setMarkerB (float fraction);

    std::array<Curve, GraphStyle::numCurves> curves;
    bool oscilloscope = false;

    /** The fill value of each curve is its reported value (the layout item's flag). */
    bool fillFromCurveValue = false;

    /** The page applies a value reported for one curve to all four ("graph_filter"). */
    bool linkedCurves = false;

    KELGraphDisplay& getDisplay() noexcept { return *display; }
    const GraphStyle& getStyle() const noexcept { return style; }
    juce::Component* getMarkerBandA() const noexcept { return markerA.get(); }
    juce::Component* getMarkerBandB() const noexcept { return markerB.get(); }

    void nameChanged() override {}
    void applyScale (bool applyTransform) override;

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    juce::Component& bandFor (std::unique_ptr<juce::Component>& band);

    GraphStyle style;
    std::unique_ptr<KELGraphDisplay> display;
    juce::OwnedArray<juce::Component> axisLabels;
    std::unique_ptr<juce::Component> markerA, markerB;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxGraphCtrl)
};
