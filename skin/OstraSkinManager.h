#pragma once

#include "skin/SkinManager.h"

/**
    The editor's skin manager: the one instance that the singleton container creates first
    among the long-lived services and into which the editor's built-in skin is loaded once at
    start-up. Apart from loading that skin it behaves exactly as SkinManager.

    Message thread only.
*/
class OstraSkinManager : public SkinManager
{
public:
    OstraSkinManager() = default;

    /**
        Loads the editor's built-in skin archive. When it does not load, shows the warning box
        "Unable to load application resources." (titled "Ostra-Edit") and returns the failure;
        the editor cannot run without its skin, so the caller then quits.
    */
    juce::Result loadEditorSkin();

    /** The same for the given archive bytes (read during the call). */
    juce::Result loadEditorSkin (const void* archiveData, size_t archiveSize);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraSkinManager)
};
