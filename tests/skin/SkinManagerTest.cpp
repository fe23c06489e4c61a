/*
 * Exercises a skin's life from header check to resource lookup, on archives built in memory and on
 * files in temporary folders. A component file names its archive; loading sorts the archive's
 * members into images, drawables and fonts, which are then looked up by path, or by path hash for
 * images. The tests state what each lookup gives for a missing or broken member, which archives a
 * file may name, and which totals end a load with nothing kept. Later tests measure the cost of
 * SVG drawings, because a drawing over its bound is left out while a skin over its budget is
 * refused. Each test makes its own managers.
 */
#include <gtest/gtest.h>

#include "skin/OstraSkinManager.h"
#include "skin/SkinManager.h"
#include "skin/SkinResourceChecks.h"
#include "support/CostProbe.h"
#include "support/RecordingDialogService.h"
#include "skin/TestSkinArchive.h"
#include "support/TempUserFolders.h"

#include <cstring>
#include <zlib.h>
#include <utility>
#include <vector>

namespace
{
    using Members = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

    // The archive name matters to the tests that load from disk: one of them writes its archive
    // beside the file as resources.zip.
    const char* const validHeader = "<SKIN name=\"Test\" skinEngineVersion=\"2.0\" skin=\"resources.zip\"><GridUnitSkin/></SKIN>";

    juce::MemoryBlock textBlock (const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the block holds exactly the text.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    juce::MemoryBlock encode (juce::ImageFileFormat&& format, int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);

        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        format.writeImageToStream (image, out);
        // Flushing trims the block to the bytes written; before that it may be longer than the
        // encoded picture.
        out.flush();
        return block;
    }

    juce::MemoryBlock pngOf (int width, int height, juce::Colour colour = juce::Colours::red)
    {
        return encode (juce::PNGImageFormat(), width, height, colour);
    }

    // The smallest GIF: one transparent pixel.
    juce::MemoryBlock onePixelGif()
    {
        static const unsigned char bytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff,
                                               0, 0, 0, '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                               2, 2, 'D', 1, 0, ';' };
        return { bytes, sizeof (bytes) };
    }

    // Gives an empty block on a machine without a TrueType font in that folder. The test that uses
    // it then fails with a message saying so.
    juce::MemoryBlock systemFontFile()
    {
        const auto fonts = juce::File ("/usr/share/fonts").findChildFiles (juce::File::findFiles, true, "*.ttf");
        juce::MemoryBlock block;

        if (! fonts.isEmpty())
            fonts.getFirst().loadFileAsData (block);

        return block;
    }

    const char* const boxSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                               "<rect x=\"0\" y=\"0\" width=\"30\" height=\"12\" fill=\"#ff0000\"/></svg>";

    juce::MemoryBlock zipOf (const Members& members)
    {
        juce::ZipFile::Builder builder;

        // The builder takes ownership of the stream, and the stream copies the member's bytes, so
        // the list need not outlive the builder. The fixed time keeps the archive the same from
        // run to run. Names are not checked for duplicates, which the test of a path held twice
        // relies on.
        for (const auto& member : members)
            builder.addEntry (new juce::MemoryInputStream (member.second, true), 9, member.first, juce::Time (2024, 0, 1, 0, 0));

        juce::MemoryBlock archive;
        juce::MemoryOutputStream out (archive, false);
        builder.writeToStream (out, nullptr);
        out.flush();
        return archive;
    }

    juce::Result load (SkinManager& skin, const Members& members)
    {
        // The archive exists only during this call, so whatever the skin serves afterwards must
        // not point into it.
        const auto archive = zipOf (members);
        return skin.loadSkinArchive (archive.getData(), archive.getSize());
    }

    /** A PNG of the size, one bit per pixel, all black: a few kilobytes that decode to width * height pixels. */
    juce::MemoryBlock blankPng (int width, int height)
    {
        juce::MemoryOutputStream png;
        // Writes one PNG chunk: the data length, the type, the data and a checksum. The checksum
        // covers type and data but not the length, which is why the two are joined before it is
        // computed.
        const auto chunk = [&png] (const char* type, const juce::MemoryBlock& data)
        {
            png.writeIntBigEndian ((int) data.getSize());
            juce::MemoryBlock typed (type, 4);
            typed.append (data.getData(), data.getSize());
            png.write (typed.getData(), typed.getSize());
            png.writeIntBigEndian ((int) crc32 (0, static_cast<const Bytef*> (typed.getData()), (uInt) typed.getSize()));
        };

        png.write ("\x89PNG\r\n\x1a\n", 8);

        juce::MemoryOutputStream header;
        header.writeIntBigEndian (width);
        header.writeIntBigEndian (height);
        header.writeByte (1); // bit depth
        header.writeByte (0); // grey
        header.writeShort (0);
        header.writeByte (0);
        chunk ("IHDR", header.getMemoryBlock());

        // Each row is one filter byte and then one bit per pixel, rounded up to whole bytes. A
        // width of 4096 takes 1 + 512 = 513 bytes, so 4096 rows are 2,101,248 zero bytes, which
        // compress to very little. Zero means no filter and black pixels.
        const juce::MemoryBlock rows ((size_t) height * (size_t) (1 + (width + 7) / 8), true);
        std::vector<Bytef> packed (compressBound ((uLong) rows.getSize()));
        // Goes into compress2 as the capacity of the buffer and comes back as the number of bytes
        // used, so only that many are put in the chunk.
        auto packedSize = (uLongf) packed.size();
        compress2 (packed.data(), &packedSize, static_cast<const Bytef*> (rows.getData()), (uLong) rows.getSize(), 9);
        chunk ("IDAT", juce::MemoryBlock (packed.data(), packedSize));
        chunk ("IEND", {});
        return png.getMemoryBlock();
    }

    // Images are looked up by the hash of their path and not by the path itself, so the tests hash
    // exactly as the caller of getImage must.
    juce::int64 hashOf (const char* path)
    {
        return juce::String (path).hashCode64();
    }
}

//==============================================================================
TEST (SkinManager, headerCheckAcceptsOnlyASkinRootOfEngineVersionTwoNamingAnArchive)
{
    struct Case
    {
        const char* text;
        const char* expectedError; // nullptr: passes
    };

    // The version is compared as a number, so "2", "2.0" and "2.00" are equal, and a missing one
    // counts as 0. It is checked before the archive name: version 2.5 with an empty name reports
    // the version. The root may be SKIN or skin.
    const Case cases[] = {
        { "", "Not a valid Skin file" },
        { "this is not XML", "Not a valid Skin file" },
        { "<SKIN skinEngineVersion=\"2.0\" skin=\"r.zip\">", "Not a valid Skin file" },
        { "<LOOK skinEngineVersion=\"2.0\" skin=\"r.zip\"/>", "Not a valid Skin file" },
        { "<SKIN skinEngineVersion=\"2.0\" skin=\"r.zip\"/>", nullptr },
        { "<skin skinEngineVersion=\"2.0\" skin=\"r.zip\"/>", nullptr },
        { "<?xml version=\"1.0\"?><SKIN skinEngineVersion=\"2\" skin=\"r.zip\"/>", nullptr },
        { "<SKIN skinEngineVersion=\"2.00\" skin=\"r.zip\"/>", nullptr },
        { "<SKIN skin=\"r.zip\"/>", "Wrong Skin Engine Version; 0 != 2" },
        { "<SKIN skinEngineVersion=\"1.5\" skin=\"r.zip\"/>", "Wrong Skin Engine Version; 1.5 != 2" },
        { "<SKIN skinEngineVersion=\"3.0\" skin=\"r.zip\"/>", "Wrong Skin Engine Version; 3 != 2" },
        { "<SKIN skinEngineVersion=\"2.5\" skin=\"\"/>", "Wrong Skin Engine Version; 2.5 != 2" },
        { "<SKIN skinEngineVersion=\"2.0\" skin=\"\"/>", "Not a valid Skin file" },
        { "<SKIN skinEngineVersion=\"2.0\"/>", "Not a valid Skin file" },
        // Entity declarations are refused: the framework would expand this one for ever.
        // Text that is not UTF-8 is read as Windows-1252 rather than as broken UTF-8.
        { "<SKIN author=\"Ren\xe9\" skinEngineVersion=\"2.0\" skin=\"r.zip\"/>", nullptr },
        { "<SKIN skinEngineVersion=\"2.0\" skin=\"r.zip\"><a b=\"\xff\xff\xff\"/></SKIN>", nullptr },
        { "<!DOCTYPE SKIN [<!ENTITY loop \"&loop;\">]><SKIN skinEngineVersion=\"2.0\" skin=\"&loop;\"/>", "Not a valid Skin file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A fresh manager for each row, so a tree or a valid flag from an earlier row cannot
        // influence this one.
        SkinManager skin;
        // The bytes are taken as written, without passing through a String, because some rows are
        // deliberately not UTF-8. The empty text gives an empty block, which is a different case
        // from a null one.
        const juce::MemoryBlock block (c.text, std::strlen (c.text));
        const auto result = skin.checkSkinHeader (&block);

        if (c.expectedError == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (skin.isHeaderValid());
            // The tree and the valid flag go together: after a header check either both are there
            // or neither is.
            EXPECT_NE (skin.getComponentTree(), nullptr);
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), juce::String (c.expectedError));
            EXPECT_FALSE (skin.isHeaderValid());
            EXPECT_EQ (skin.getComponentTree(), nullptr);
        }
    }
}

TEST (SkinManager, aFailedHeaderCheckDropsTheTreeOfAnEarlierSuccess)
{
    SkinManager skin;
    const auto good = textBlock (validHeader);
    const auto bad = textBlock ("<SKIN skinEngineVersion=\"2.0\" skin=\"\"/>");

    ASSERT_TRUE (skin.checkSkinHeader (&good).wasOk());
    EXPECT_EQ (skin.getSkinArchiveName(), "resources.zip");
    EXPECT_NE (skin.getComponentTree()->getChildByName ("GridUnitSkin"), nullptr);

    // The same manager is used again on purpose. The second header is well-formed and of the right
    // version and fails only on its empty archive name, and even then the first tree must be gone.
    EXPECT_TRUE (skin.checkSkinHeader (&bad).failed());
    EXPECT_FALSE (skin.isHeaderValid());
    EXPECT_EQ (skin.getComponentTree(), nullptr);
    EXPECT_TRUE (skin.checkSkinHeader (nullptr).failed());
}

TEST (SkinManager, nestingBeyondTheLimitIsRefusedRatherThanExhaustingTheStack)
{
    // The SKIN root adds one level, so the accepted text is 101 elements deep.
    const auto nested = [] (int depth)
    {
        return "<SKIN skinEngineVersion=\"2.0\" skin=\"r.zip\">" + juce::String::repeatedString ("<a>", depth)
             + juce::String::repeatedString ("</a>", depth) + "</SKIN>";
    };

    SkinManager skin;
    const auto shallow = textBlock (nested (100));
    const auto deep = textBlock (nested (5000));

    EXPECT_TRUE (skin.checkSkinHeader (&shallow).wasOk());
    EXPECT_EQ (skin.checkSkinHeader (&deep).getErrorMessage(), "Not a valid Skin file");
}

TEST (SkinManager, anArchiveWithoutComponentFileOrMembersIsNotASkin)
{
    SkinManager skin;
    // The archive holds a good image, so what is missing is the component file. Loading through
    // loadSkinArchive needs that file inside the archive, while loadResources does not ask for it.
    EXPECT_EQ (load (skin, { { "img/a.png", pngOf (2, 2) } }).getErrorMessage(), "Not a valid Skin file");
    EXPECT_EQ (skin.loadSkinArchive (nullptr, 0).getErrorMessage(), "Not a valid Skin file");

    const auto noMembers = zipOf ({});
    // The zip owns its stream, but the stream only refers to noMembers, which therefore has to be
    // declared first and outlive both.
    juce::ZipFile emptyArchive (new juce::MemoryInputStream (noMembers, false), true);
    EXPECT_EQ (skin.loadResources (emptyArchive).getErrorMessage(), "Not a valid Skin file");

    // The component file's name is matched exactly.
    EXPECT_TRUE (load (skin, { { "__COMPONENTS.XML", textBlock (validHeader) } }).failed());
}

//==============================================================================
TEST (SkinManager, membersAreImagesByContentAndDrawablesOrFontsByExtension)
{
    SkinManager skin;
    // Content is looked at before the name: PNG data stored under ".svg" becomes an image, and a
    // JPEG named ".dat" is found as well. The broken drawing, the text file and the layout file do
    // not make the load fail.
    const auto result = load (skin, {
                                        { "__components.xml", textBlock (validHeader) },
                                        { "img/plain.png", pngOf (4, 3) },
                                        { "img/disguised.svg", pngOf (5, 5) },
                                        { "img/photo.dat", encode (juce::JPEGImageFormat(), 6, 2, juce::Colours::blue) },
                                        { "img/dot.gif", onePixelGif() },
                                        { "svg/box.svg", textBlock (boxSvg) },
                                        { "svg/BOX2.SVG", textBlock (boxSvg) },
                                        { "svg/broken.svg", textBlock ("<svg><rect") },
                                        { "fonts/face.stf", TestSkinArchive::typefaceNamed ("SkinTestFace") },
                                        { "fonts/system.ttf", systemFontFile() },
                                        { "notes/readme.txt", textBlock ("not a resource") },
                                        { "__block_layout.xml", textBlock ("<LAYOUT/>") },
                                    });
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (skin.getImage (hashOf ("img/plain.png")).getBounds(), juce::Rectangle<int> (4, 3));
    EXPECT_EQ (skin.getImage (hashOf ("img/disguised.svg")).getBounds(), juce::Rectangle<int> (5, 5));
    EXPECT_EQ (skin.getImage (hashOf ("img/photo.dat")).getBounds(), juce::Rectangle<int> (6, 2));
    EXPECT_EQ (skin.getImage (hashOf ("img/dot.gif")).getBounds(), juce::Rectangle<int> (1, 1));
    // The exact count shows that no other member, such as an SVG, was taken for an image.
    EXPECT_EQ (skin.getNumImages(), 4);

    // A PNG stored under ".svg" is an image and only an image.
    EXPECT_EQ (skin.getDrawable ("img/disguised.svg", false), nullptr);
    // A drawable's name is listed even when its content could not be read, so a listed name may
    // still give a null drawable, as svg/broken.svg does below. The extension is matched in either
    // case.
    EXPECT_EQ (skin.getDrawableNames(), juce::StringArray ({ "svg/box.svg", "svg/BOX2.SVG", "svg/broken.svg" }));
    EXPECT_NE (skin.getDrawable ("svg/box.svg", false), nullptr);
    EXPECT_NE (skin.getDrawable ("svg/BOX2.SVG", false), nullptr);
    EXPECT_EQ (skin.getDrawable ("svg/broken.svg", false), nullptr);

    EXPECT_EQ (skin.getFontNames(), juce::StringArray ({ "fonts/face.stf", "fonts/system.ttf" }));
    // Fatal, because the next line dereferences the font.
    ASSERT_NE (skin.getFont ("fonts/face.stf"), nullptr);
    EXPECT_EQ (skin.getFont ("fonts/face.stf")->getName(), "SkinTestFace");
    ASSERT_NE (skin.getFont ("fonts/system.ttf"), nullptr) << "no TrueType font under /usr/share/fonts";
    EXPECT_TRUE (skin.getFont ("fonts/system.ttf")->getName().isNotEmpty());
}

TEST (SkinManager, imagesAreFoundByTheHashOfTheirExactPathElseThePlaceholder)
{
    SkinManager withPlaceholder, withoutPlaceholder;
    const Members members = { { "__components.xml", textBlock (validHeader) },
                              { "blocks/bg/shunt-bg.png", pngOf (8, 4) } };
    auto withMissing = members;
    // The placeholder is an ordinary member stored under a path the manager knows. It is 2 pixels
    // wide and the real image 8, so the width tells which one a lookup returned.
    withMissing.push_back ({ SkinManager::missingImagePath, pngOf (2, 2) });

    ASSERT_TRUE (load (withPlaceholder, withMissing).wasOk());
    ASSERT_TRUE (load (withoutPlaceholder, members).wasOk());

    EXPECT_EQ (withPlaceholder.getImage (hashOf ("blocks/bg/shunt-bg.png")).getWidth(), 8);
    // A path that differs only in the case of one letter has another hash, so it counts as
    // missing.
    EXPECT_EQ (withPlaceholder.getImage (hashOf ("blocks/bg/Shunt-bg.png")).getWidth(), 2);
    EXPECT_EQ (withPlaceholder.getImage (hashOf ("no/such.png")).getWidth(), 2);
    EXPECT_FALSE (withoutPlaceholder.getImage (hashOf ("no/such.png")).isValid());
}

TEST (SkinManager, twoSkinsHoldingTheSamePathEachServeTheirOwnImage)
{
    OstraSkinManager editor;
    SkinManager utility;

    // Both skins are loaded before either is read. If images were kept in storage shared by path,
    // the second load would replace the first skin's 10-pixel image or be ignored in its favour.
    ASSERT_TRUE (load (editor, { { "__components.xml", textBlock (validHeader) },
                                 { "dropdown.png", pngOf (10, 10, juce::Colours::red) } })
                     .wasOk());
    ASSERT_TRUE (load (utility, { { "__components.xml", textBlock (validHeader) },
                                  { "dropdown.png", pngOf (7, 7, juce::Colours::green) } })
                     .wasOk());

    EXPECT_EQ (editor.getImage (hashOf ("dropdown.png")).getWidth(), 10);
    EXPECT_EQ (utility.getImage (hashOf ("dropdown.png")).getWidth(), 7);
    EXPECT_EQ (utility.getImage (hashOf ("dropdown.png")).getPixelAt (3, 3), juce::Colours::green);
}

TEST (SkinManager, drawablesAreSharedUnlessACopyIsAskedFor)
{
    SkinManager skin;
    ASSERT_TRUE (load (skin, { { "__components.xml", textBlock (validHeader) }, { "svg/box.svg", textBlock (boxSvg) } }).wasOk());

    // With false the skin keeps ownership, so this pointer is not deleted here. With true the
    // caller receives a copy of its own, which is why the two below go straight into unique_ptr.
    auto* shared = skin.getDrawable ("svg/box.svg", false);
    EXPECT_EQ (skin.getDrawable ("svg/box.svg", false), shared);
    EXPECT_EQ (skin.getDrawable ("SVG/box.svg", false), nullptr);

    std::unique_ptr<juce::Drawable> first (skin.getDrawable ("svg/box.svg", true));
    std::unique_ptr<juce::Drawable> second (skin.getDrawable ("svg/box.svg", true));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), shared);
    EXPECT_NE (first.get(), second.get());

    const auto originalBounds = shared->getDrawableBounds();
    // Stretching one copy must leave both the shared drawable and the other copy as they were,
    // otherwise one widget's layout would move another widget's picture.
    first->setTransformToFit ({ 0.0f, 0.0f, 300.0f, 300.0f }, juce::RectanglePlacement::stretchToFit);
    EXPECT_EQ (shared->getDrawableBounds(), originalBounds);
    EXPECT_EQ (shared->getTransform(), second->getTransform());

    EXPECT_EQ (skin.getDrawable ("svg/none.svg", true), nullptr);
    EXPECT_EQ (skin.createDrawableCopy ("svg/none.svg"), nullptr);
}

TEST (SkinManager, fontsFallBackToTheMissingFontFaceElseNone)
{
    SkinManager plain, withFallback;
    const Members members = { { "__components.xml", textBlock (validHeader) },
                              { "_fdn_regular.stf", TestSkinArchive::typefaceNamed ("Narrow") },
                              { "broken.stf", textBlock ("not a typeface") },
                              { "broken.ttf", textBlock ("not a font file") } };
    // Two managers get the same members and differ only in the fallback face, so any difference
    // between them comes from it.
    auto withMissing = members;
    withMissing.push_back ({ SkinManager::missingFontPath, TestSkinArchive::typefaceNamed ("MissingFace") });

    ASSERT_TRUE (load (plain, members).wasOk());
    ASSERT_TRUE (load (withFallback, withMissing).wasOk());

    EXPECT_EQ (plain.getFont ("_fdn_regular.stf")->getName(), "Narrow");
    EXPECT_EQ (plain.getFont ("_FDN_regular.stf"), nullptr);
    EXPECT_EQ (plain.getFont ("broken.stf"), nullptr);
    EXPECT_EQ (plain.getFont ("broken.ttf"), nullptr);
    // The count includes the two broken fonts: a font's name is listed whether or not the font
    // could be read.
    EXPECT_EQ (plain.getFontNames().size(), 3);

    // A font that is not in the skin and one that is there but unreadable are treated alike,
    // whichever extension it has.
    for (const auto* path : { "unknown.ttf", "broken.stf", "broken.ttf" })
    {
        SCOPED_TRACE (path);
        ASSERT_NE (withFallback.getFont (path), nullptr);
        EXPECT_EQ (withFallback.getFont (path)->getName(), "MissingFace");
    }

    // The fallback must not take the place of a font that did load.
    EXPECT_EQ (withFallback.getFont ("_fdn_regular.stf")->getName(), "Narrow");
}

TEST (SkinManager, aPathHeldTwiceKeepsItsFirstMember)
{
    SkinManager skin;
    // The two images have different sizes, so the width shows which one was kept: 3 for the first,
    // 9 for the second.
    ASSERT_TRUE (load (skin, { { "__components.xml", textBlock (validHeader) },
                               { "a.png", pngOf (3, 3) },
                               { "a.png", pngOf (9, 9) } })
                     .wasOk());

    EXPECT_EQ (skin.getImage (hashOf ("a.png")).getWidth(), 3);
}

//==============================================================================
TEST (SkinManager, loadsASkinFileWhoseArchiveLiesBesideIt)
{
    TempFolder folder;
    const auto componentFile = folder.getFolder().getChildFile ("skin.xml");
    ASSERT_TRUE (componentFile.replaceWithText (validHeader));

    // This archive needs no component file inside, because the skin file on disk takes that part.
    const auto archive = zipOf ({ { "img/a.png", pngOf (3, 2) } });
    ASSERT_TRUE (folder.getFolder().getChildFile ("resources.zip").replaceWithData (archive.getData(), archive.getSize()));

    SkinManager skin;
    const auto result = skin.loadDocument (componentFile);

    // Loading works even though this manager never ran checkSkinHeader, so isHeaderValid says
    // nothing about whether a skin has been loaded.
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (skin.getImage (hashOf ("img/a.png")).getWidth(), 3);
    EXPECT_NE (skin.getComponentTree(), nullptr);
    EXPECT_FALSE (skin.isHeaderValid()); // only a header check sets it
}

TEST (SkinManager, aSkinFileCannotReachAnArchiveOutsideItsFolder)
{
    TempFolder folder;
    const auto skinFolder = folder.getFolder().getChildFile ("skins");
    ASSERT_TRUE (skinFolder.createDirectory().wasOk());

    // The archive is a good one and does exist, so only its place, one folder above the skin file,
    // can make the load fail.
    const auto archive = zipOf ({ { "img/a.png", pngOf (3, 2) } });
    ASSERT_TRUE (folder.getFolder().getChildFile ("outside.zip").replaceWithData (archive.getData(), archive.getSize()));

    // Covers both ways of naming a file elsewhere: climbing up with ".." and giving a full path.
    for (const auto& archiveName : { juce::String ("../outside.zip"), folder.getFolder().getChildFile ("outside.zip").getFullPathName() })
    {
        SCOPED_TRACE (archiveName);
        const auto componentFile = skinFolder.getChildFile ("skin.xml");
        ASSERT_TRUE (componentFile.replaceWithText ("<SKIN skinEngineVersion=\"2.0\" skin=\"" + archiveName + "\"/>"));

        SkinManager skin;
        EXPECT_EQ (skin.loadDocument (componentFile).getErrorMessage(), "Not a valid Skin file");
        EXPECT_EQ (skin.getNumImages(), 0);
    }
}

TEST (SkinManager, aLinkOutOfTheFolderOrAFolderIsNotAnArchive)
{
    TempFolder folder;
    const auto skinFolder = folder.getFolder().getChildFile ("skins");
    ASSERT_TRUE (skinFolder.getChildFile ("sub").createDirectory().wasOk());

    const auto archive = zipOf ({ { "img/a.png", pngOf (3, 2) } });
    const auto outside = folder.getFolder().getChildFile ("outside.zip");
    const auto inside = skinFolder.getChildFile ("inside.zip");
    ASSERT_TRUE (outside.replaceWithData (archive.getData(), archive.getSize()));
    // Both archives hold the same bytes, so the results below depend on where a link leads and not
    // on what it leads to.
    ASSERT_TRUE (inside.replaceWithData (archive.getData(), archive.getSize()));
    ASSERT_TRUE (outside.createSymbolicLink (skinFolder.getChildFile ("out.zip"), false));
    ASSERT_TRUE (inside.createSymbolicLink (skinFolder.getChildFile ("in.zip"), false));

    // A link is judged by its target: the one ending inside the skin's folder loads and the one
    // leaving it does not. A subfolder and "." exist inside the folder but are not files, so they
    // are refused too.
    const std::pair<const char*, bool> cases[] = { { "out.zip", false }, { "sub", false }, { ".", false }, { "in.zip", true } };

    for (const auto& [archiveName, loads] : cases)
    {
        SCOPED_TRACE (archiveName);
        const auto componentFile = skinFolder.getChildFile ("skin.xml");
        ASSERT_TRUE (componentFile.replaceWithText (juce::String ("<SKIN skinEngineVersion=\"2.0\" skin=\"") + archiveName + "\"/>"));

        SkinManager skin;
        const auto result = skin.loadDocument (componentFile);
        EXPECT_EQ (result.wasOk(), loads) << result.getErrorMessage();
        EXPECT_EQ (skin.getNumImages(), loads ? 1 : 0);
    }
}

TEST (SkinManager, aLongExponentInTheEngineVersionIsAWrongVersion)
{
    SkinManager skin;
    // The exponent does not fit an integer. The number reads as 0, which the message then shows as
    // the version found.
    const auto header = textBlock ("<SKIN skinEngineVersion=\"2e99999999999\" skin=\"resources.zip\"/>");

    EXPECT_EQ (skin.checkSkinHeader (&header).getErrorMessage(), "Wrong Skin Engine Version; 0 != 2");

    // The opposite case: long digits and a long exponent that still come to 0.2 times ten, which
    // is 2, so the version is right.
    const auto close = textBlock ("<SKIN skinEngineVersion=\"0.2000000000000000000000e0000000000000001\" skin=\"resources.zip\"/>");
    EXPECT_TRUE (skin.checkSkinHeader (&close).wasOk());
}

TEST (SkinManager, aSkinBeyondTheLoadBudgetIsRefusedAndLeavesNothingLoaded)
{
    // Loads a fresh skin and returns the refusal's text. The check inside is what the test's name
    // promises: members handled before the budget ran out must not stay behind in a refused skin.
    const auto refusal = [] (const Members& members)
    {
        SkinManager skin;
        const auto archive = zipOf (members);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        const auto result = skin.loadResources (zip);
        EXPECT_EQ (skin.getNumImages() + skin.getDrawableNames().size(), 0);
        return result.getErrorMessage();
    };

    // Too many members, however small.
    Members many { { "img/a.png", pngOf (3, 2) } };

    // With the image already in the list, maxMembers text files bring it to one more than allowed.
    for (int i = 0; i < SkinManager::LoadBudget::maxMembers; ++i)
        many.push_back ({ "notes/" + juce::String (i) + ".txt", textBlock ("x") });

    EXPECT_EQ (refusal (many), "The skin is too large to load: it has more than 4096 members");

    // Members that unpack to more bytes than the budget, each within the limit of one member.
    const juce::MemoryBlock blanks ((size_t) 22 * 1024 * 1024, true);
    Members unpacked;

    // Three members of 22 MiB unpack to 66 MiB, over the 64 allowed, while two would stay at 44.
    // The zeros compress well, so the archive itself stays small.
    for (int i = 0; i < 3; ++i)
        unpacked.push_back ({ "fonts/" + juce::String (i) + ".ttf", blanks });

    EXPECT_EQ (refusal (unpacked), "The skin is too large to load: its members unpack to more than 64 MiB");

    // Images that each pass but together hold more pixels than the budget.
    const auto large = blankPng (4096, 4096);
    // One picture of 4096 by 4096 has 16,777,216 pixels and fits the budget of 25,165,824; two
    // have 33,554,432. Their bytes are few, so neither the member count nor the unpacked size is
    // reached first.
    EXPECT_EQ (refusal ({ { "img/a.png", large }, { "img/b.png", large } }),
               "The skin is too large to load: its images hold more than 25165824 pixels");
}

TEST (SkinManager, skinFilesFailAsTheHeaderCheckDoesAndAreNeverSaved)
{
    TempFolder folder;
    const auto componentFile = folder.getFolder().getChildFile ("skin.xml");
    SkinManager skin;

    // One manager goes through several failures in turn, so each load has to give its own message
    // and not one left over from the load before.
    ASSERT_TRUE (componentFile.replaceWithText ("<SKIN skinEngineVersion=\"1.5\" skin=\"r.zip\"/>"));
    EXPECT_EQ (skin.loadDocument (componentFile).getErrorMessage(), "Wrong Skin Engine Version; 1.5 != 2");
    EXPECT_EQ (skin.getComponentTree(), nullptr);

    ASSERT_TRUE (componentFile.replaceWithText ("<OTHER/>"));
    EXPECT_EQ (skin.loadDocument (componentFile).getErrorMessage(), "Not a valid Skin file");
    EXPECT_EQ (skin.loadDocument (folder.getFolder().getChildFile ("absent.xml")).getErrorMessage(), "Not a valid Skin file");

    // The archive it names does not exist: an archive without members.
    ASSERT_TRUE (componentFile.replaceWithText (validHeader));
    EXPECT_EQ (skin.loadDocument (componentFile).getErrorMessage(), "Not a valid Skin file");

    // Saving always fails here, even with a path that could be written, and after these loads
    // neither a document title nor a last opened file has been recorded.
    EXPECT_EQ (skin.saveDocument (componentFile).getErrorMessage(), "Couldn't create Skin file.");
    EXPECT_EQ (skin.getDocumentTitle(), "Unnamed");
    EXPECT_EQ (skin.getLastDocumentOpened(), juce::File());
}

//==============================================================================
TEST (OstraSkinManager, aSkinThatDoesNotLoadIsReportedAsUnableToLoadResources)
{
    RecordingDialogService dialogs;
    // Puts the recorder in place of the real dialogs for this scope. It is declared after the
    // recorder, so it is destroyed first and the recorder outlives its use.
    const DialogService::ScopedReplacement replacement (dialogs);
    const auto notASkin = zipOf ({ { "img/a.png", pngOf (2, 2) } });

    OstraSkinManager skin;
    // The archive has an image but no component file, so the load fails for the same reason as in
    // the archive test above, and here the user is told.
    EXPECT_TRUE (skin.loadEditorSkin (notASkin.getData(), notASkin.getSize()).failed());

    // Fatal, since the lines below read the first message box. Exactly one is expected, so a
    // failure reported twice would fail too.
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Unable to load application resources.");
}

TEST (OstraSkinManager, theBuiltInEditorSkinLoadsWithoutAWarning)
{
    RecordingDialogService dialogs;
    const DialogService::ScopedReplacement replacement (dialogs);

    OstraSkinManager skin;
    const auto result = skin.loadEditorSkin();

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Unlike loadDocument, which leaves the flag unset, loading the editor's skin does mark the
    // header as valid.
    EXPECT_TRUE (skin.isHeaderValid());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST (SkinManager, oneLargeDrawingCannotSpendTheLoadBudgetUnseen)
{
    // 200,000 elements in one group took the framework's drawing parser minutes; a drawing holds
    // a bounded number of nodes, so the member costs about as much as its bytes.
    juce::MemoryOutputStream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g>";

    for (int i = 0; i < 200000; ++i)
        svg << "<rect width=\"1\" height=\"1\"/>";

    svg << "</g></svg>";

    SkinManager skin;
    // The picture comes after the large drawing, so finding it later shows that loading went on
    // past the drawing.
    const auto archive = zipOf ({ { "svg/huge.svg", textBlock (svg.toString()) }, { "img/a.png", pngOf (3, 2) } });
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    const auto cost = CostProbe::measure ([&] { EXPECT_TRUE (skin.loadResources (zip).wasOk()); });

    // Ten seconds is meant to separate a bounded load from one that runs for minutes, with room
    // for a slow machine; it is not a performance target.
    EXPECT_LT (cost.seconds, 10.0);
    EXPECT_EQ (skin.getDrawable ("svg/huge.svg", false), nullptr) << "a drawing beyond the bound counts as one that did not decode";
    EXPECT_EQ (skin.getNumImages(), 1);
}

namespace
{
    /** An SVG whose root holds count copies of the element, in groups of perGroup (0: all in the root). */
    juce::String drawingOf (const juce::String& element, int count, int perGroup = 0)
    {
        juce::MemoryOutputStream svg;
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";

        for (int i = 0; i < count; ++i)
        {
            // A group is closed and the next one opened at each multiple of perGroup. With count
            // 120 and perGroup 50 the groups hold 50, 50 and 20 elements.
            if (perGroup > 0 && i % perGroup == 0)
                svg << (i > 0 ? "</g><g>" : "<g>");

            svg << element;
        }

        // The last group is still open here, provided there was one; without elements no group was
        // ever opened.
        svg << (perGroup > 0 && count > 0 ? "</g></svg>" : "</svg>");
        return svg.toString();
    }

    /** What a drawing counts, whatever its size (a skin's parser refuses the largest before counting). */
    SkinResourceChecks::SvgCost costOf (const juce::String& svg)
    {
        constexpr SafeXmlParser::Limits anySize { SkinResourceChecks::maxMemberBytes, SkinResourceChecks::maxXmlNesting, true, 256, 10000000 };
        const auto xml = SafeXmlParser::parseText (svg, anySize);
        // Text the parser refuses gives a default cost, so a caller has to check that elements
        // were counted before trusting the steps.
        return xml != nullptr ? SkinResourceChecks::measureSvg (*xml) : SkinResourceChecks::SvgCost {};
    }

    /** Whether a skin of the drawing and a picture loads, and whether the drawing was built. */
    std::pair<juce::Result, bool> loadDrawing (const juce::String& svg)
    {
        SkinManager skin;
        const auto archive = zipOf ({ { "svg/d.svg", textBlock (svg) }, { "img/a.png", pngOf (3, 2) } });
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        const auto result = skin.loadResources (zip);
        // The skin goes out of scope on return, so the drawable is reduced to whether it was there
        // and the pointer is not passed on.
        return { result, skin.getDrawable ("svg/d.svg", false) != nullptr };
    }
} // namespace

TEST (SkinManager, aDrawingIsCountedBeforeItIsBuiltAndOneBeyondItsBoundIsNeverBuilt)
{
    // The counting visits each element once, however the drawing is shaped; what it counts grows
    // as the framework's drawing parser would spend (a group's children with their square).
    for (int count = 250; count <= 32000; count *= 2)
    {
        SCOPED_TRACE (count);
        const auto flat = costOf (drawingOf ("<g/>", count));
        // The root counts as an element. In the flat shape the root is also the widest group, so
        // 250 children must cost at least 250 * 250 / 2 = 31,250 steps.
        EXPECT_EQ (flat.elements, count + 1);
        EXPECT_EQ (flat.widestGroup, count);
        EXPECT_GE (flat.steps, (juce::int64) count * count / 2);

        const auto grouped = costOf (drawingOf ("<rect width=\"1\" height=\"1\"/>", count, 50));
        // The division rounds up to the number of groups. For 250 elements that is 5, and with the
        // root the total is 250 + 5 + 1 = 256.
        EXPECT_EQ (grouped.elements, count + (count + 49) / 50 + 1);
        // The root holds the groups themselves and becomes the widest once there are more than 50:
        // at 32,000 elements it has 640 children.
        EXPECT_EQ (grouped.widestGroup, std::max (50, (count + 49) / 50));
        EXPECT_LT (grouped.steps, (juce::int64) grouped.elements * 1024); // linear: no group is wide
    }

    // The drawings that kept the loader busy for a minute, and their smaller kin, are refused
    // before they are built; the skin loads without them.
    const struct
    {
        juce::String svg;
        // Expected twice for each drawing: of the count, as steps within maxSvgSteps, and of a
        // real load, as a drawable that exists. Agreement between the two shows that the loader
        // follows the count. The rows with 6,000 grouped and 9,900 flat elements show that shape
        // matters as well as number.
        bool built;
    } cases[] = {
        { drawingOf ("<g/>", 29000), false },
        { drawingOf ("<g/>", 16000), false },
        { drawingOf ("<rect width=\"1\" height=\"1\"/>", 9900), false },
        { drawingOf ("<rect width=\"1\" height=\"1\"/>", 1000), true },
        { drawingOf ("<rect width=\"1\" height=\"1\"/>", 6000, 50), true },
        { drawingOf ("<rect width=\"1\" height=\"1\"/>", 9000, 50), false },
    };

    for (const auto& c : cases)
    {
        const auto cost = costOf (c.svg);
        SCOPED_TRACE (juce::String (cost.elements) + " elements, " + juce::String (cost.steps) + " steps");
        // A text the parser refused would leave default counts, and the comparison of steps below
        // would then say nothing about this drawing.
        ASSERT_GT (cost.elements, 0);
        EXPECT_EQ (cost.steps <= SkinResourceChecks::maxSvgSteps, c.built);

        const auto [result, built] = loadDrawing (c.svg);
        // A drawing over its own bound is only left out; the skin around it still loads.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (built, c.built);
    }
}

TEST (SkinManager, drawingsThatTogetherCostMoreThanTheBudgetRefuseTheSkin)
{
    // Each within the bound of one member; five of them past the bound of a skin.
    const auto svg = drawingOf ("<rect width=\"1\" height=\"1\"/>", 6500, 50);
    const auto steps = costOf (svg).steps;
    // These two assertions check the test's own premise. If either bound is changed so that one
    // drawing is too costly, or five are not, the test stops here instead of failing on a
    // misleading message.
    ASSERT_LE (steps, SkinResourceChecks::maxSvgSteps);
    ASSERT_GT (5 * steps, SkinManager::LoadBudget::maxDrawingSteps);

    Members members { { "img/a.png", pngOf (3, 2) } };

    // Each copy gets its own path, because a path held twice keeps only its first member and the
    // others might not be counted.
    for (int i = 0; i < 5; ++i)
        members.push_back ({ "svg/" + juce::String (i) + ".svg", textBlock (svg) });

    SkinManager skin;
    const auto archive = zipOf (members);
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    EXPECT_EQ (skin.loadResources (zip).getErrorMessage(), "The skin is too large to load: its drawings take more than 16000000 steps to build");
    // The picture stood before the drawings in the archive, yet it is gone as well: running over
    // the budget clears everything.
    EXPECT_EQ (skin.getNumImages() + skin.getDrawableNames().size(), 0);
}
