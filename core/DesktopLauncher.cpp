/*
 * Starts "xdg-open" for a folder, page or document once a check on the argument has passed, and
 * keeps track of which launcher is in force. Callers go through getInstance(), which prefers the
 * replacement pointer to a system launcher built on first use. The base class refuses pages and
 * documents, so a launcher that overrides only openFolder() still answers false for them.
 */
#include "core/DesktopLauncher.h"

#include <filesystem>

namespace
{
    DesktopLauncher* replacementLauncher = nullptr;

    /** An argument list, not a command line: the argument is never read by a shell. The launcher is
        left to run on its own; the child process object only starts it. */
    bool startOpener (const juce::String& argument)
    {
        juce::ChildProcess launcher;
        // The flags 0 ask for none of the child's output. True says that the launcher was started,
        // not that anything opened.
        return launcher.start (juce::StringArray { "xdg-open", argument }, 0);
    }
} // namespace

bool DesktopLauncher::openWebPage (const juce::URL&)
{
    return false;
}

bool DesktopLauncher::openDocument (const juce::File&)
{
    return false;
}

bool DesktopLauncher::isOpenableDocument (const juce::File& document)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status (document.getFullPathName().toStdString(), error);

    // A missing file sets the error. Links are followed, so a link to a script is judged by the
    // script's permissions.
    if (error || ! fs::is_regular_file (status))
        return false;

    constexpr auto anyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (status.permissions() & anyExecute) == fs::perms::none;
}

bool DesktopLauncher::isWebAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    return (scheme == "https" || scheme == "http") && address.getDomain().isNotEmpty();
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

DesktopLauncher::ScopedReplacement::ScopedReplacement (DesktopLauncher& replacement)
    : previous (replacementLauncher)
{
    replacementLauncher = &replacement;
}

DesktopLauncher::ScopedReplacement::~ScopedReplacement()
{
    // Nested replacements must end in reverse order, or an older pointer comes back into force.
    replacementLauncher = previous;
}

bool SystemDesktopLauncher::openFolder (const juce::File& folder)
{
    return folder.isDirectory() && startOpener (folder.getFullPathName());
}

bool SystemDesktopLauncher::openWebPage (const juce::URL& address)
{
    return isWebAddress (address) && startOpener (address.toString (true));
}

bool SystemDesktopLauncher::openDocument (const juce::File& document)
{
    return isOpenableDocument (document) && startOpener (document.getFullPathName());
}
