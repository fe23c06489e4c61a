#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    The two skin archives built into the program: the editor's and the firmware utility's.

    Both are ZIP archives made at build time from the sources under resources/ and compiled into
    the program, so their bytes live, unchanged, for as long as the program runs. Callers read them
    in place (a juce::MemoryInputStream over the bytes, no copy) and open them with juce::ZipFile.

    Any thread may call these; nothing here has state.
*/
class EmbeddedSkins
{
public:
    /** The bytes of one built-in archive. */
    struct Archive
    {
        const void* data = nullptr;
        size_t size = 0;

        /** A stream over the bytes that does not copy them; the archive outlives every stream. */
        std::unique_ptr<juce::MemoryInputStream> createInputStream() const;
    };

    /** The editor's skin: "__components.xml", its images, drawings and fonts. */
    static Archive getEditorSkinArchive() noexcept;

    /** The firmware utility's skin, loaded into a skin manager of its own. */
    static Archive getUtilitySkinArchive() noexcept;

    EmbeddedSkins() = delete;
};
