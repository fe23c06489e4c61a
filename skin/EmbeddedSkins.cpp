/*
 * Hands out the two compiled-in archives as a pointer and a size, and opens streams over them.
 */
#include "skin/EmbeddedSkins.h"

#include <SkinBinaryData.h>

std::unique_ptr<juce::MemoryInputStream> EmbeddedSkins::Archive::createInputStream() const
{
    // The false keeps the stream from making its own copy.
    return std::make_unique<juce::MemoryInputStream> (data, size, false);
}

EmbeddedSkins::Archive EmbeddedSkins::getEditorSkinArchive() noexcept
{
    return { SkinBinaryData::EditorSkin_zip, (size_t) SkinBinaryData::EditorSkin_zipSize };
}

EmbeddedSkins::Archive EmbeddedSkins::getUtilitySkinArchive() noexcept
{
    return { SkinBinaryData::UtilitySkin_zip, (size_t) SkinBinaryData::UtilitySkin_zipSize };
}
