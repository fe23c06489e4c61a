#pragma once

#include <juce_core/juce_core.h>

/**
    Opens folders and documents in the desktop's default application without a shell: the
    launcher ("xdg-open" on Linux) is started with an argument list, and nothing the player or a
    server supplied is ever executed itself. Tests put a recording launcher in force.

    Message thread only.
*/
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;

    /** Opens an existing folder in the file manager; false when it is no folder or could not be started. */
    virtual bool openFolder (const juce::File& folder) = 0;

    /** The launcher in force: the replacement set for testing, else the system's. */
    static DesktopLauncher& getInstance();

    /** Puts a replacement in force (not owned), or restores the system's with nullptr. */
    static void setImplementationForTesting (DesktopLauncher* replacement);
};

/** The system's launcher: "xdg-open" with the folder's full path as its only argument. */
class SystemDesktopLauncher final : public DesktopLauncher
{
public:
    bool openFolder (const juce::File& folder) override;
};
