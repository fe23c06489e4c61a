#pragma once

#include "skin/ColoredMenuItem.h"
#include "skin/BLOCK_IMAGES.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The pictures and cursors that every block cell of the preset grid shares, loaded once from
    the skin and kept here for the life of the program.

    The grid page fills it when it is built: the four drag cursors and one image set per kind
    of block, then calls assignBlockIds() once. From then on it is only read. The singleton
    container creates it empty and deletes it, with everything it owns, at shutdown.

    Message thread only.
*/
class ImageDepot
{
public:
    ImageDepot() = default;
    virtual ~ImageDepot() = default;

    /** Gives every image set the block ids its name stands for on the unit (appended, not replaced). */
    virtual void assignBlockIds() = 0;

    /**
        The image set of a block: the first set, in list order, whose ids contain it; nullptr
        when no set does.
    */
    BLOCK_IMAGES* findImageSet (juce::uint16 blockId) const;

    /** Shown while a block is moved ("Move" of the skin's "MouseCursors"); none until set. */
    std::unique_ptr<juce::MouseCursor> moveCursor;

    /** Shown while two blocks are swapped ("Swap"). */
    std::unique_ptr<juce::MouseCursor> swapCursor;

    /** Shown while a block is copied ("Copy"). */
    std::unique_ptr<juce::MouseCursor> copyCursor;

    /** Shown where a block cannot be dropped ("NotAllowed"). */
    std::unique_ptr<juce::MouseCursor> notAllowedCursor;

    /** The image sets, in the order the grid page added them; owned. */
    juce::OwnedArray<BLOCK_IMAGES> blockImageSets;

    //==============================================================================
    // Menu resources the main content reads from the skin when it is built, for the menus and
    // pickers that share them.

    /** The width of the cabinet picker's resolution icons ("CabPickerIcons" "iconWidth"). */
    int32_t cabPickerIconWidth = 0;

    /** The cabinet picker's icons for standard, high and full resolution; none until the skin names them. */
    std::unique_ptr<juce::Drawable> cabIconStandard;
    std::unique_ptr<juce::Drawable> cabIconHighResolution;
    std::unique_ptr<juce::Drawable> cabIconFullResolution;

    /** The block-library menu's pictures of a whole block and of one channel ("BlockLibraryMenu"). */
    std::unique_ptr<juce::Drawable> blockLibraryMenuBlockImage;
    std::unique_ptr<juce::Drawable> blockLibraryMenuChannelImage;

    /** The size of one item of the colour-filter menu ("ColorFilterMenu" "width" and "height"). */
    int32_t colourFilterItemWidth = 0;
    int32_t colourFilterItemHeight = 0;

    /** The colour-filter menu's items, in the skin's order; owned. */
    juce::OwnedArray<ColoredMenuItem> colourFilterItems;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDepot)
};
