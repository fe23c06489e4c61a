#pragma once

#include <juce_core/juce_core.h>

/**
    Opens folders, documents and web pages in the desktop's default application without a shell:
    the launcher ("xdg-open" on Linux) is started with an argument list, and nothing the player or a
    server supplied is ever executed itself. Web pages are opened only for http and https addresses.
    Tests put a recording launcher in force.

    Message thread only.
*/
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;

    /** Opens an existing folder in the file manager; false when it is no folder or could not be started. */
    virtual bool openFolder (const juce::File& folder) = 0;

    /** Opens a web page in the browser when it is an http or https address; false when refused or not started. A launcher that opens no pages answers false. */
    virtual bool openWebPage (const juce::URL& address);

    /**
        Opens a document (a log) in the desktop's application for its type: only a regular file
        that nobody may execute, so that opening it never runs it. False when refused or not
        started; a launcher that opens no documents answers false.
    */
    virtual bool openDocument (const juce::File& document);

    /** Whether openDocument opens the file: a regular file without any execute permission. */
    static bool isOpenableDocument (const juce::File& document);

    /** Whether the address is one that openWebPage opens: an http or https address with a host. */
    static bool isWebAddress (const juce::URL& address);

    /** The launcher in force: the replacement set for testing, else the system's. */
    static DesktopLauncher& getInstance();

    /** Puts a replacement in force (not owned), or restores the system's with nullptr. */
    static void setImplementationForTesting (DesktopLauncher* replacement);

    /** Puts a replacement in force (not owned) for the lifetime of this object, then restores the previous one. */
    class ScopedReplacement
    {
    public:
        explicit ScopedReplacement (DesktopLauncher& replacement);
        ~ScopedReplacement();

    private:
        DesktopLauncher* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedReplacement)
    };
};

/** The system's launcher: "xdg-open" with the folder's full path or the page's address as its only argument. */
class SystemDesktopLauncher final : public DesktopLauncher
{
public:
    bool openFolder (const juce::File& folder) override;
    bool openWebPage (const juce::URL& address) override;
    bool openDocument (const juce::File& document) override;
};
