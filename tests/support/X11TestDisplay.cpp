#include "support/X11TestDisplay.h"

#include <juce_core/juce_core.h>

bool ensureWindowManagerAtoms()
{
    static const bool done = []
    {
        static juce::DynamicLibrary x11;

        if (! x11.open ("libX11.so.6"))
            return false;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (x11.getFunction ("XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr)
            return false;

        // Kept for the whole run (the atoms live as long as a connection that made them), and held
        // in a static so that the leak checker sees it as reachable.
        static void* display = nullptr;
        display = openDisplay (nullptr);

        if (display == nullptr)
            return false;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
                            "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_MOTIF_WM_HINTS" })
            internAtom (display, name, 0);

        return true;
    }();

    return done;
}

