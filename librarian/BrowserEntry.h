#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One file item of the librarian's browser pane: a preset, cabinet or impulse-response file found
    by a folder scan, or a file dropped on the memory list from the desktop. The window imports it
    into a slot (VarnManageDialog::importEntryToSlot) and auditions it from its bytes.

    A plain record owned by whoever made it (the scan's worker, the browser pane once it took it
    over, or the window for the length of a drop). Message thread once handed over.
*/
struct BrowserEntry
{
    /** The kinds of file an entry holds. */
    enum Type : int32_t
    {
        typeNone = 0,
        typePreset = 1,          ///< one preset, the unit's SysEx messages
        typeCabSysEx = 2,        ///< one user cab IR as SysEx
        typeDeepResSysEx = 3,    ///< one DeepRes cab IR as SysEx
        typeIrFile = 4,          ///< an ".ir" file
        typeDeepResIrFile = 5,   ///< a DeepRes ".ir" file
        typeMonoWav = 6,         ///< a mono WAV file
        typeLeftWav = 7,         ///< the left channel of a stereo WAV file
        typeRightWav = 8,        ///< the right channel of a stereo WAV file
        typeProfile = 9          ///< a profile
    };

    /** Full path of the file the entry came from. */
    juce::String path;

    /** The preset or cab name the pane shows. */
    juce::String name;

    /** The file's bytes as they were read (empty for WAV entries, which are read from path when used). */
    juce::MemoryBlock data;

    int32_t type = typeNone;

    /** The running number the scan gave the entry: the id of its list cell. */
    uint32_t id = 0;

    uint8_t favorite = 0;

    /** The 1-based position in its list at the last refresh; 0 when made. */
    int32_t number = 0;

    /** Whether it passed the search and favourites filters at the last refresh. */
    uint8_t visible = 1;
};
