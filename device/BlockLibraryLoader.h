#pragma once

#include <juce_core/juce_core.h>

/**
    The block library as the device job that loads it sees it: the job starts a load, which reads the
    files on the library's own thread (so a large library never holds up the unit's other jobs);
    beginLoad and loadBlockFile are its steps, for a caller that reads the files itself. The block
    library manager implements it.

    Called on the device job thread; the implementation guards what it shares with the message thread.
*/
class BlockLibraryLoader
{
public:
    virtual ~BlockLibraryLoader() = default;

    /** Forgets what an earlier load read and starts walking the library's folders again. */
    virtual void beginLoad() = 0;

    /** beginLoad, then reads every file on the library's own thread; returns at once. */
    virtual void startLoading() = 0;

    /**
        Reads the next block file: path receives its path and code the outcome of reading it.
        Returns false once no file is left.
    */
    virtual bool loadBlockFile (juce::String& path, int& code) = 0;
};
