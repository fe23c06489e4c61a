#pragma once

#include "widgets/LineDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    A straight line between two points of the component, solid or dashed, used as a fixed
    decoration of skinned pages (header rules, the level mark over a meter).

    Built from a LineDesc by create(); it owns its copy of the dash pattern. Message thread only.
*/
class KELLine : public juce::Component
{
public:
    /**
        Resets desc (bounds and points 0, no dashes, opaque black, thickness 1) and, when both
        skin and element are given, reads "bounds" (only when given), "color" (transparent
        black when absent), "lineThickness", "ptStartX", "ptStartY", "ptStopX", "ptStopY" (0
        when absent) and "dashLengths": a list cut at every ",", ";" and blank, each piece
        trimmed and read as a number. Pieces that are not above 0 (an empty piece between two
        separators, a zero, a negative length) are left out, so "4, 2" is the pattern 4, 2.
        Reports nothing.
    */
    static void createFromLayout (const SkinManager* skin, const juce::XmlElement* element, LineDesc& desc);

    /**
        A new line, owned by the caller, with the description's points, colour, thickness and
        dash pattern (lengths not above 0 left out), placed at the description's bounds.
    */
    static std::unique_ptr<KELLine> create (const LineDesc& desc);

    KELLine();
    ~KELLine() override;

    /** Where the line starts, in the component's coordinates. */
    juce::Point<float> getStart() const noexcept { return start; }

    /** Where the line stops, in the component's coordinates. */
    juce::Point<float> getStop() const noexcept { return stop; }

    /** The dash pattern (every length above 0); empty for a solid line. */
    const std::vector<float>& getDashLengths() const noexcept { return dashLengths; }

    /** The line's colour: opaque black until create() sets it. */
    juce::Colour getColour() const noexcept { return colour; }

    /** The line's thickness: 1 until create() sets it. */
    float getLineThickness() const noexcept { return lineThickness; }

    /**
        Draws the line between the two points in the colour: solid without dash lengths,
        else walking from the start point through the pattern (drawn, gap, drawn, ... the
        pattern repeating) with each dash cut at the stop point. A dashed line shorter than
        0.1 draws nothing; a pattern too fine to show (more dashes than pixels can hold) is
        drawn solid, so that no pattern can keep the painter busy.

        @internal
    */
    void paint (juce::Graphics& g) override;

    /** The most dashes one line draws; a finer pattern is drawn solid. */
    static constexpr int maxDashes = 20000;

private:
    void drawSegment (juce::Graphics& g, juce::Line<float> segment) const;

    juce::Point<float> start;
    juce::Point<float> stop;
    std::vector<float> dashLengths;
    juce::Colour colour { 0xFF000000 };
    float lineThickness = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELLine)
};
