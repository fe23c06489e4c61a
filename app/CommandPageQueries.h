#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What the command target asks of the pages and panels of the main content when it decides
    which commands are enabled and ticked: the main window implements it once the main content
    exists and hands it to the command target (CorvaCommandTarget::setPageQueries). Until then
    the command target treats every panel as hidden and nothing as selected.

    Message thread.
*/
class CommandPageQueries
{
public:
    virtual ~CommandPageQueries() = default;

    /** Whether any of the main content's floating panels is shown (the performance-controls panel is not one). */
    virtual bool isAnyFloatingPanelVisible() const = 0;
    /** Whether the preset and cab manager window is shown. */
    virtual bool isManagerWindowVisible() const = 0;
    /** Whether the performance-controls panel is shown. */
    virtual bool isPerformancePanelVisible() const = 0;
    /** Whether the sequencer dialog is shown. */
    virtual bool isSequencerVisible() const = 0;

    /** The block the block editor shows: 0 none, 2 the Controllers block. */
    virtual uint16_t getEditorBlockId() const = 0;
    /** The block editor's name for a channel (0-5) of a block; may be empty. */
    virtual juce::String getEditorChannelName (uint16_t blockId, int channel) const = 0;
    /** Whether the block editor's library list has a selected entry. */
    virtual bool hasLibrarySelection() const = 0;

    /** The grid's selected cell: true with row 0-5 and column 0-13 when one is selected. */
    virtual bool getSelectedCell (int& row, int& column) const = 0;
    /** Whether the grid reports a connection at that cell. */
    virtual bool hasConnectionAt (int row, int column) const = 0;

    /** The manager window's browser list: its entry count, selected count and flags. */
    virtual int getBrowserEntryCount() const = 0;
    virtual int getBrowserSelectedCount() const = 0;
    virtual bool isBrowserShowingFavouritesOnly() const = 0;
    virtual bool isBrowserAuditioningAutomatically() const = 0;
    /** The scratchpad (0-15) the browser list auditions cabinets to. */
    virtual int getBrowserAuditionScratchpad() const = 0;

    /** Whether the undo manager of the focused floating panel can undo, and redo. */
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
};
