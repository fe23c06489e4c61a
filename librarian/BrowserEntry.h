#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One item of the librarian's browser pane: a preset, an impulse response or one channel of a WAV
    file, found by the folder scan (BrowserWorkerThread). The scan makes it; the folder-scan dialog
    and then the browser pane own it.

    Types: 1 preset, 2 user-cab IR (.syx), 3 DeepRes IR (.syx), 4 .ir file, 5 DeepRes .ir file,
    6 mono WAV, 7 left and 8 right channel of a stereo WAV, 9 a profile.
*/
struct BrowserEntry
{
    enum Type : int32_t
    {
        preset = 1,
        userCabSysEx = 2,
        deepResSysEx = 3,
        irFile = 4,
        deepResIrFile = 5,
        monoWav = 6,
        leftWav = 7,
        rightWav = 8,
        profile = 9
    };

    juce::String path;          ///< the file the entry came from
    juce::String name;          ///< the name shown, searched and sorted by
    juce::MemoryBlock data;     ///< the item's bytes as read (empty for WAV entries and those read on use)
    int32_t type = 0;
    uint32_t id = 0;            ///< the scan's running number: the cell id and the "order added" key
    bool favorite = false;
    int32_t number = 0;         ///< 1-based position in its list at the last refresh
    bool visible = true;        ///< passed the search and favourites filters at the last refresh

    /**
        The scan listed the item from its file's two ends alone: the item is the whole file at path,
        read when it is used (BrowserWorkerThread::readEntryBytes), and data stays empty.
    */
    bool readOnUse = false;

    JUCE_LEAK_DETECTOR (BrowserEntry)
};
