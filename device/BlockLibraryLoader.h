#pragma once

#include <juce_core/juce_core.h>

/**
    The block library as the device job that loads it sees it: the job begins a load, then reads one
    block file per call until none is left. The block library manager implements it.

    Called on the device job thread; the implementation guards what it shares with the message thread.
*/
class BlockLibraryLoader
{
public:
    virtual ~BlockLibraryLoader() = default;

    /** Forgets what an earlier load read and starts walking the library's folders again. */
    virtual void beginLoad() = 0;

    /**
        Reads the next block file: path receives its path and code the outcome of reading it.
        Returns false once no file is left.
    */
    virtual bool loadBlockFile (juce::String& path, int& code) = 0;
};
