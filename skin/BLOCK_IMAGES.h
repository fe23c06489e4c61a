#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The pictures of one kind of block, made by the block grid page for each "BlockIcon"
    element of the skin's "BlockIcons" section (as its subclass MOXBLOCK_IMAGES) and handed to
    the image depot, which owns it, deletes it through the virtual destructor and fills
    blockIds from the name.

    Block cells search blockIds for their own block id and paint bgNormal or bgBypassed.
    Message thread only.
*/
struct BLOCK_IMAGES
{
    BLOCK_IMAGES() = default;
    virtual ~BLOCK_IMAGES() = default;

    /** The "name" of the "BlockIcon" element: the key by which the image depot gives block ids. */
    juce::String name;

    /** The block ids whose cells use these pictures; empty until the image depot fills it. */
    juce::Array<juce::uint16> blockIds;

    /** Cell background of an engaged block ("bgNormal"). */
    juce::Image bgNormal;

    /** Cell background of a bypassed block (the skin's "bgBypasssed"). */
    juce::Image bgBypassed;

    /** Small icon of the block type ("iconMenu"). */
    juce::Image iconMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BLOCK_IMAGES)
};
