#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    How a grid cell is drawn: one record for an empty cell and one for a cell with a block, read
    from the skin's "BlockProperty" elements "empty-block" and "effect-block" (BlockComponent::loadSkin).

    The four border pairs are the plain look (neither selected, hovered nor bypassed), "Over" (a
    hovered cell, also a cell marked as a drop or cable target), "Down" (the selected or pressed
    cell, also the cells of a row or column being moved) and "Bypassed". A width or colour of 0
    leaves that border out. A plain value; message thread.
*/
struct BlockCellStyle
{
    int32_t borderWidth = 0;
    juce::Colour borderColour;
    int32_t borderWidthOver = 0;
    juce::Colour borderColourOver;
    int32_t borderWidthDown = 0;
    juce::Colour borderColourDown;
    int32_t borderWidthBypassed = 0;
    juce::Colour borderColourBypassed;
    float borderRadius = 0.0f;
    juce::Colour fillColour;

    /** The opacity of the cell's pictures, normally and while a row or column is being moved. */
    float opacityNormal = 1.0f;
    float opacityMoving = 0.6f;

    /** Whether "font" named a font of the skin; font holds it, at fontSize. */
    bool hasFont = false;
    juce::Font font;
    int32_t fontSize = 0;
    juce::Colour fontColour;
    juce::Colour secondFontColour;
    juce::Justification justification{ juce::Justification::centred };

    /** The widest of the four borders. */
    int32_t getWidestBorder() const noexcept
    {
        return juce::jmax (juce::jmax (borderWidth, borderWidthOver), juce::jmax (borderWidthDown, borderWidthBypassed));
    }
};
