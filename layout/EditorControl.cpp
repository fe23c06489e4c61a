/*
 * Works out where a layout item sits on its page, from a fixed point or from the section's grid.
 */
#include "layout/EditorControl.h"

#include "layout/LayoutAttributes.h"
#include "layout/PageLayout.h"

juce::Point<int> EditorControl::computePosition (const PageLayout* pageLayout, bool inMixerSection) const noexcept
{
    if (hasExactPosition)
        return exactPosition;

    // Summing in 64 bits and clamping only at the end lets a negative offset bring an overlarge
    // sum back into range.
    int64_t x = 0;
    int64_t y = 0;

    if (pageLayout != nullptr)
    {
        const auto origin = inMixerSection ? pageLayout->mixerOrigin : pageLayout->parametersOrigin;
        const auto spacing = inMixerSection ? pageLayout->mixerSpacing : pageLayout->parametersSpacing;

        // With origin 100 and spacing 80, column 2 gives 260; an unset column, -1, gives 20, one
        // step before the origin.
        x = static_cast<int64_t> (origin.x) + static_cast<int64_t> (column) * spacing.x;
        y = static_cast<int64_t> (origin.y) + static_cast<int64_t> (row) * spacing.y;
    }

    if (hasXOffset)
        x += xOffset;

    if (hasYOffset)
        y += yOffset;

    return { LayoutAttributes::saturateToInt32 (x), LayoutAttributes::saturateToInt32 (y) };
}
