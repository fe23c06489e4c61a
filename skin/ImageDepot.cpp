/*
 * Finds a block's pictures by a linear search, skipping null entries.
 */
#include "skin/ImageDepot.h"

BLOCK_IMAGES* ImageDepot::findImageSet (juce::uint16 blockId) const
{
    for (auto* set : blockImageSets)
        if (set != nullptr && set->blockIds.contains (blockId))
            return set;

    return nullptr;
}
