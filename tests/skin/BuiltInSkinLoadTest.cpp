/*
 * Loads each skin embedded in the program through SkinManager and checks the result against a
 * second walk over the same archive bytes. The walk tells images by their content, and drawings
 * and fonts by their extension. Its totals must then equal what the manager reports, so an entry
 * that was skipped or failed to decode shows up as a difference. A row added to the table of skins
 * gets the same checks.
 */
#include <gtest/gtest.h>

#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"

#include <set>

namespace
{
    struct BuiltInSkin
    {
        const char* label;
        EmbeddedSkins::Archive (*get)();
    };

    const BuiltInSkin builtInSkins[] = {
        { "editor", &EmbeddedSkins::getEditorSkinArchive },
        { "utility", &EmbeddedSkins::getUtilitySkinArchive },
    };

    // Goes by the entry's first 64 bytes and not by its name, so an image counts whatever its
    // extension. An entry that gives no stream leaves the block empty, which matches no format.
    bool startsLikeAnImage (juce::ZipFile& archive, int index)
    {
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));
        juce::MemoryBlock head;

        if (stream != nullptr)
            stream->readIntoMemoryBlock (head, 64);

        // The stream reads from head without copying it, so head must outlive it.
        juce::MemoryInputStream headStream (head, false);
        return juce::ImageFileFormat::findImageFormatForStream (headStream) != nullptr;
    }
}

TEST (BuiltInSkins, loadWithEveryImageDrawingAndFontDecoded)
{
    for (const auto& builtIn : builtInSkins)
    {
        SCOPED_TRACE (builtIn.label);
        const auto bytes = builtIn.get();
        SkinManager skin;
        const auto result = skin.loadSkinArchive (bytes.data, bytes.size);

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_TRUE (skin.isHeaderValid());
        ASSERT_NE (skin.getComponentTree(), nullptr);

        juce::ZipFile archive (bytes.createInputStream().release(), true);
        std::set<juce::String> imagePaths;
        int numDrawings = 0, numFonts = 0;

        for (int i = 0; i < archive.getNumEntries(); ++i)
        {
            const auto path = archive.getEntry (i)->filename;
            SCOPED_TRACE (path);

            // Content is tested before the extensions: an entry holding image data counts as an
            // image even if its name ends in .svg.
            if (startsLikeAnImage (archive, i))
            {
                imagePaths.insert (path);
            }
            else if (path.endsWithIgnoreCase (".svg"))
            {
                ++numDrawings;
                EXPECT_NE (skin.getDrawable (path, false), nullptr);
            }
            else if (path.endsWithIgnoreCase (".stf") || path.endsWithIgnoreCase (".ttf") || path.endsWithIgnoreCase (".otf"))
            {
                ++numFonts;
                // Stops the test here on a null font, because the next line dereferences it.
                ASSERT_NE (skin.getFont (path), nullptr);
                EXPECT_TRUE (skin.getFont (path)->getName().isNotEmpty());
            }
        }

        // Every image member decoded: one image per path, none fell back to the placeholder.
        EXPECT_EQ (skin.getNumImages(), (int) imagePaths.size());
        // Without a lower bound, a skin in which both sides found no images would pass as 0 == 0.
        EXPECT_GT (skin.getNumImages(), 0);
        EXPECT_TRUE (skin.getImage (juce::String (SkinManager::missingImagePath).hashCode64()).isValid());
        EXPECT_EQ (skin.getDrawableNames().size(), numDrawings);
        EXPECT_EQ (skin.getFontNames().size(), numFonts);
        EXPECT_GT (numFonts, 0);

        // Neither skin carries a stand-in font, so a font it lacks gives none.
        EXPECT_EQ (skin.getFont ("no-such-font.ttf"), nullptr);
    }
}
