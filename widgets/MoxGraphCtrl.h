#pragma once

#include "layout/GraphStyle.h"
#include "layout/KELEffectParam_Impl.h"
#include "widgets/KELGraphDisplay.h"

#include <array>
#include <memory>

class SkinManager;

/**
    The device-page graph, built from a GraphStyle: a background with dividers, axis labels and a
    KELGraphDisplay with up to four curves that the page fills from the unit's graph data.

    This is the least graph the control factory needs; the attribute precedence, cursor, grid lines
    and marker bands come with the graph's own work. Owned by its page; message thread only.
*/
class MoxGraphCtrl : public juce::Component,
                     public KELEffectParam_Impl
{
public:
    /** One of the four curves as the factory sets it up. */
    struct Curve
    {
        bool enabled = false;
        uint16_t markerXParamId = 0xFFFF;
        uint16_t markerYParamId = 0xFFFF;
    };

    /**
        Resets style; when the element is given, reads "bounds", the first "GraphProperties" child's
        graph, background, divider and cursor attributes, then the "Label" children as axis labels in
        order. Labels beyond the record's 20 are ignored.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, GraphStyle& style);

    /** A new graph (never nullptr) built from the style; owned by the caller. */
    static std::unique_ptr<MoxGraphCtrl> create (const GraphStyle& style);

    explicit MoxGraphCtrl (const GraphStyle& style);
    ~MoxGraphCtrl() override;

    std::array<Curve, GraphStyle::numCurves> curves;
    bool oscilloscope = false;

    /** The page applies a data change of one curve to all four and requests every enabled curve again. */
    bool linkedCurves = false;

    KELGraphDisplay& getDisplay() noexcept { return display; }

    void paint (juce::Graphics& g) override;
    void nameChanged() override {}

private:
    const GraphStyle style;
    KELGraphDisplay display;
    juce::OwnedArray<juce::Component> axisLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxGraphCtrl)
};
