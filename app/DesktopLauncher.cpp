#include "app/DesktopLauncher.h"

namespace
{
    DesktopLauncher* replacementLauncher = nullptr;
}

DesktopLauncher& DesktopLauncher::getInstance()
{
    if (replacementLauncher != nullptr)
        return *replacementLauncher;

    static SystemDesktopLauncher systemLauncher;
    return systemLauncher;
}

void DesktopLauncher::setImplementationForTesting (DesktopLauncher* replacement)
{
    replacementLauncher = replacement;
}

bool SystemDesktopLauncher::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    // An argument list, not a command line: the path is never read by a shell. The launcher is
    // left to run on its own; the child process object only starts it.
    juce::ChildProcess launcher;
    return launcher.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0);
}
