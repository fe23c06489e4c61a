#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The mix-in of the pages that record parameter changes for undo (the block editor, the sequencer):
    it holds the page's undo manager, built with the framework's default limits (at most 30000 units,
    at least 30 kept transactions). The main content finds the focused page through it for Undo and
    Redo. Message thread only.
*/
class UndoManagerClient
{
public:
    UndoManagerClient() = default;
    virtual ~UndoManagerClient() = default;

    /** The page's undo history; the parameter mixin records the page's changes into it. */
    juce::UndoManager undoManager { 30000, 30 };

private:
    JUCE_DECLARE_NON_COPYABLE (UndoManagerClient)
};
