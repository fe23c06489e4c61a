#pragma once

#include <juce_core/juce_core.h>

/**
    Opens web pages in the user's browser, never through a shell: only http and https addresses,
    handed to the desktop's opener ("xdg-open") as one argument of its own.

    Everything in the program that opens a web page goes through getInstance(), so that tests can
    put a recording implementation in place and nothing is launched. Message thread only.
*/
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;

    /** Opens the page when it is an http or https address; false when refused or not started. */
    virtual bool openWebPage (const juce::URL& address) = 0;

    /** Whether the address is one this launcher opens: an http or https address with a host. */
    static bool isWebAddress (const juce::URL& address);

    /** The launcher in force: the replacement set for testing, else the desktop's. */
    static DesktopLauncher& getInstance();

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
