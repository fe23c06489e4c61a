#pragma once

#include <juce_core/juce_core.h>

/**
    Points every per-user folder (settings, caches, logs, the player's library) at a fresh
    temporary folder for the lifetime of this object, and deletes the folder afterwards.
*/
class TempUserFolders
{
public:
    TempUserFolders();
    ~TempUserFolders();

    /** The temporary root. */
    const juce::File& getRoot() const noexcept { return root; }

private:
    juce::File previousRoot;
    juce::File root;

    JUCE_DECLARE_NON_COPYABLE (TempUserFolders)
};

/** A temporary folder deleted with this object. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
