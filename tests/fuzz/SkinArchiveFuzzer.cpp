// A skin may come from a file the user chose, so every byte of it is outside data. Whatever the
// bytes, loading them as a whole archive, as the component file, or as a member of each kind must
// stay within them, end, and leave a manager whose look-ups answer.

#include "skin/SkinManager.h"

#include <cstddef>
#include <cstdint>

namespace
{
    void useEverything (const SkinManager& skin)
    {
        for (const auto& path : skin.getDrawableNames())
            std::unique_ptr<juce::Drawable> (skin.getDrawable (path, true));

        for (const auto& path : skin.getFontNames())
            if (auto* typeface = skin.getFont (path))
                juce::ignoreUnused (typeface->getStringWidth ("Ab1"));

        juce::ignoreUnused (skin.getImage (juce::String ("a").hashCode64()));
    }

    /** The bytes as the one member of each kind in a stored archive that also holds a valid header. */
    juce::MemoryBlock archiveHolding (const juce::MemoryBlock& bytes)
    {
        // A date the ZIP format can hold (its years start at 1980).
        static const juce::Time stamp (2024, 0, 1, 0, 0);
        static const juce::String header ("<SKIN skinEngineVersion=\"2.0\" skin=\"r.zip\"/>");
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (header.toRawUTF8(), header.getNumBytesAsUTF8(), true), 0,
                          SkinManager::componentFileName, stamp);

        for (const auto* path : { "m.svg", "m.stf", "m.ttf" })
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, path, stamp);

        juce::MemoryBlock archive;
        juce::MemoryOutputStream out (archive, false);
        builder.writeToStream (out, nullptr);
        out.flush();
        return archive;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never shut down: the framework's shutdown list is a static of its own, which the exit handlers
    // may already have destroyed by the time a static initialiser here would run its destructor.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    const auto bytes = size > 0 ? juce::MemoryBlock (data, size) : juce::MemoryBlock();

    {
        SkinManager skin;
        juce::ignoreUnused (skin.loadSkinArchive (data, size));
        useEverything (skin);

        juce::ZipFile archive (new juce::MemoryInputStream (bytes, false), true);
        juce::ignoreUnused (skin.loadResources (archive));
        useEverything (skin);
    }

    {
        SkinManager skin;

        if (skin.checkSkinHeader (&bytes).wasOk() != skin.isHeaderValid()
            || skin.isHeaderValid() != (skin.getComponentTree() != nullptr))
            __builtin_trap();
    }

    // (The framework's stream copies an empty block with a null memcpy; there is nothing to wrap anyway.)
    if (size > 0)
    {
        SkinManager skin;
        const auto archive = archiveHolding (bytes);

        if (skin.loadSkinArchive (archive.getData(), archive.getSize()).failed())
            __builtin_trap();

        useEverything (skin);
    }

    return 0;
}
