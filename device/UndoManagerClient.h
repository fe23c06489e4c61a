#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    A page or dialog that keeps an undo history of the parameter changes made on it. It owns a
    framework undo manager with the framework's default limits (at most 30000 units, at least 30
    transactions kept); the page's edits are recorded into it, and the application's Undo and Redo
    act on the client that holds the keyboard focus (MainContentComponent::findFocusedPanel).

    A mix-in: the page derives from it beside its component base and owns the manager through it.
    Message thread only.
*/
class UndoManagerClient
{
public:
    UndoManagerClient() = default;
    virtual ~UndoManagerClient() = default;

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

protected:
    juce::UndoManager undoManager;

private:
    JUCE_DECLARE_NON_COPYABLE (UndoManagerClient)
};
