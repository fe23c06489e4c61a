#pragma once

#include "skin/BLOCK_IMAGES.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The pictures of one kind of block for the third-generation grid tiles: the images of
    BLOCK_IMAGES and two vector overlays, the pictogram of an engaged block ("svgNormal") and the
    mark of a bypassed one ("svgBypassed").

    The overlays are the skin manager's own drawings (not owned, never deleted here; null when the
    skin has none): a tile takes its own copies of them. Message thread only.
*/
struct MOXBLOCK_IMAGES : public BLOCK_IMAGES
{
    MOXBLOCK_IMAGES() = default;

    /** The pictogram of an engaged block; owned by the skin manager. */
    juce::DrawableComposite* svgNormal = nullptr;

    /** Drawn over the pictogram of a bypassed block; owned by the skin manager. */
    juce::DrawableComposite* svgBypassed = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MOXBLOCK_IMAGES)
};
