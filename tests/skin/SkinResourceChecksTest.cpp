/*
 * Builds small typefaces, SVG texts and images in memory and asserts which ones SkinResourceChecks
 * accepts and which it refuses. Sound input comes from the framework's own writers or from plain
 * markup; bad input is made by writing fields by hand, changing bytes or cutting data short. The
 * helpers in the anonymous namespace turn each sample into bytes or parsed XML, and the tests then
 * look only at the verdict. No state is shared, so the tests can run in any order. The last test
 * also measures how the cost of a check grows with its input.
 */
#include <gtest/gtest.h>

#include "skin/SkinResourceChecks.h"
#include "support/CostProbe.h"

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::MemoryBlock encode (juce::ImageFileFormat&& format, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        format.writeImageToStream (image, out);
        // Flushing trims the block to the bytes written. The stream is still alive when the block
        // is returned, so without this the result could carry spare capacity at its end.
        out.flush();
        return block;
    }

    // Runs the caller's writer into a plain buffer, then compresses that buffer in one go, so a
    // test can describe a broken typeface field by field and still hand over a valid compressed
    // stream.
    juce::MemoryBlock compressedTypeface (const std::function<void (juce::MemoryOutputStream&)>& writeBody)
    {
        juce::MemoryBlock block;
        {
            // The inner scope matters: leaving it destroys the compressor first, which writes its
            // final data into raw, and then raw, which trims the block. Returning from inside the
            // scope would give an incomplete stream.
            juce::MemoryOutputStream raw (block, false);
            juce::GZIPCompressorOutputStream zipped (raw);
            juce::MemoryOutputStream body;
            writeBody (body);
            zipped.write (body.getData(), body.getDataSize());
        }
        return block;
    }

    // Writes the fields in the order the framework's typeface reader takes them: name, bold,
    // italic, ascent, default character, glyph count. The count is only a claim; the caller must
    // write the matching glyphs and then the kerning pair count.
    void writeTypefaceHeader (juce::MemoryOutputStream& out, int numGlyphs)
    {
        out.writeString ("Face");
        out.writeBool (false);
        out.writeBool (false);
        out.writeFloat (0.8f);
        out.writeShort (' ');
        out.writeInt (numGlyphs);
    }

    std::unique_ptr<juce::XmlElement> parseSvg (const char* text)
    {
        return SafeXmlParser::parseText (text, SkinResourceChecks::svgXml);
    }

    // Text that fails to parse also counts as unsafe. A case meant to show a refusal by the check
    // therefore needs well-formed XML, or it passes without reaching the check.
    bool isSvgSafe (const char* text)
    {
        const auto svg = parseSvg (text);
        return svg != nullptr && SkinResourceChecks::isSvgSafe (*svg);
    }
}

TEST (SkinResourceChecks, serialisedTypefacesMustEndWhereTheirCountsSay)
{
    // Two glyphs and a kerning pair leave neither the glyph list nor the kerning list empty, so
    // the sound case goes through both.
    juce::CustomTypeface face;
    face.setCharacteristics ("Face", 0.8f, false, false, ' ');
    juce::Path glyph;
    glyph.addTriangle (0.0f, 0.0f, 0.5f, -0.7f, 0.6f, 0.0f);
    face.addGlyph ('A', glyph, 0.6f);
    face.addGlyph ('B', glyph, 0.6f);
    face.addKerningPair ('A', 'B', -0.1f);

    juce::MemoryBlock written;
    {
        // The stream has to be destroyed before the block's size is read, as that is when the
        // block shrinks to what was written.
        juce::MemoryOutputStream out (written, false);
        face.writeToStream (out);
    }
    EXPECT_TRUE (SkinResourceChecks::isSerialisedTypefaceSound (written.getData(), written.getSize()));

    // Two billion glyphs in a few bytes: the framework's reader would loop over them all.
    const auto endless = compressedTypeface ([] (auto& out) { writeTypefaceHeader (out, 0x7fffffff); });
    EXPECT_FALSE (SkinResourceChecks::isSerialisedTypefaceSound (endless.getData(), endless.getSize()));

    // One glyph is promised, but the data stops right after the path's move marker, with no
    // coordinates and no end marker.
    const auto unendedPath = compressedTypeface ([] (auto& out)
                                                 {
                                                     writeTypefaceHeader (out, 1);
                                                     out.writeShort ('A');
                                                     out.writeFloat (0.5f);
                                                     out.writeByte ('m');
                                                 });
    EXPECT_FALSE (SkinResourceChecks::isSerialisedTypefaceSound (unendedPath.getData(), unendedPath.getSize()));

    // Everything here is complete, with an empty path and zero kerning pairs, so the infinite
    // width is the only reason left to refuse it.
    const auto infiniteWidth = compressedTypeface ([] (auto& out)
                                                   {
                                                       writeTypefaceHeader (out, 1);
                                                       out.writeShort ('A');
                                                       out.writeFloat (std::numeric_limits<float>::infinity());
                                                       out.writeByte ('e');
                                                       out.writeInt (0);
                                                   });
    EXPECT_FALSE (SkinResourceChecks::isSerialisedTypefaceSound (infiniteWidth.getData(), infiniteWidth.getSize()));

    const auto garbage = juce::String ("not compressed at all");
    EXPECT_FALSE (SkinResourceChecks::isSerialisedTypefaceSound (garbage.toRawUTF8(), garbage.getNumBytesAsUTF8()));
}

TEST (SkinResourceChecks, svgsThatWouldReferThemselvesForEverAreRefused)
{
    struct Case
    {
        const char* svg;
        bool safe;
    };

    // The safe cases sit close to the refused ones. Using the same rectangle twice is repetition,
    // not a cycle, and a fill may name a gradient inside its own element. Refused are an element
    // using itself, two groups using each other, a clip path lying inside the group that names it,
    // whether by attribute, by style with odd spacing or by class, and an image that points to a
    // file instead of carrying its data.
    const Case cases[] = {
        { "<svg><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
          "<rect width=\"4\" height=\"4\" fill=\"url(#g)\"/></svg>",
          true },
        { "<svg fill=\"url(#g)\"><linearGradient id=\"g\"/><rect width=\"4\" height=\"4\"/></svg>", true },
        { "<svg><rect id=\"r\" width=\"4\" height=\"4\"/><use xlink:href=\"#r\"/><use xlink:href=\"#r\"/></svg>", true },
        { "<svg><clipPath id=\"c\"><rect width=\"4\" height=\"4\"/></clipPath><g clip-path=\"url(#c)\"><rect/></g></svg>", true },
        { "<svg><use id=\"a\" xlink:href=\"#a\"/></svg>", false },
        { "<svg><g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g></svg>", false },
        { "<svg><g clip-path=\"url(#c)\"><clipPath id=\"c\"><g><rect/></g></clipPath></g></svg>", false },
        { "<svg><g style=\"clip-path: url( # c )\"><clipPath id=\"c\"><g><rect/></g></clipPath></g></svg>", false },
        { "<svg><style>.k { clip-path: url(#c) }</style><g class=\"k\"><clipPath id=\"c\"><g/></clipPath></g></svg>", false },
        { "<svg><image xlink:href=\"/etc/hostname\" width=\"4\" height=\"4\"/></svg>", false },
        // The framework's XML reader looped for ever on this one; the safe parser skips the instruction.
        { "<svg><?pi x?>text</svg>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.svg);
        EXPECT_EQ (isSvgSafe (c.svg), c.safe);

        // What is judged safe must really parse.
        if (c.safe)
        {
            // The text is parsed afresh, and the temporary element lives until the end of this
            // statement, long enough for the drawable to be built from it.
            EXPECT_NE (juce::Drawable::createFromSVG (*parseSvg (c.svg)), nullptr);
        }
    }

    // This chain has no cycle, so only its length can refuse it. Each group uses the one before:
    // with a limit of 3 the loop would make n1 to n4, and n4 would need four steps to reach n0,
    // one too many.
    juce::String chain ("<svg><rect id=\"n0\"/>");

    for (int i = 1; i <= SkinResourceChecks::maxSvgReferenceDepth + 1; ++i)
        chain << "<g id=\"n" << i << "\"><use xlink:href=\"#n" << (i - 1) << "\"/></g>";

    EXPECT_FALSE (isSvgSafe ((chain + "</svg>").toRawUTF8()));
}

TEST (SkinResourceChecks, svgImagesMustBeEmbeddedAndDecodeCleanly)
{
    // Each sample gets the same PNG label, whatever its bytes are, so differing verdicts can only
    // come from the data itself.
    const auto imageElement = [] (const juce::MemoryBlock& image)
    {
        return "<svg><image width=\"4\" height=\"4\" xlink:href=\"data:image/png;base64,"
             + juce::Base64::toBase64 (image.getData(), image.getSize()) + "\"/></svg>";
    };

    const auto png = encode (juce::PNGImageFormat(), 4, 4);
    auto hugePng = png;
    // In a PNG the width is a big-endian number starting at byte 16. Changing its top byte turns 4
    // into 0x7f000004, over two billion pixels, while the data stays tiny.
    hugePng[16] = 0x7f;
    auto damagedPng = png;
    // The closing chunk of a PNG takes 12 bytes, so cutting 20 also removes the last 8 bytes of
    // the chunk before it.
    damagedPng.setSize (png.getSize() - 20);
    static const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';' };

    EXPECT_TRUE (isSvgSafe (imageElement (png).toRawUTF8()));
    EXPECT_FALSE (isSvgSafe (imageElement (hugePng).toRawUTF8()));
    EXPECT_FALSE (isSvgSafe (imageElement (damagedPng).toRawUTF8()));
    EXPECT_FALSE (isSvgSafe (imageElement (juce::MemoryBlock (gif, sizeof (gif))).toRawUTF8()));
    // Data that is no image at all is accepted, unlike the damaged PNG and the GIF above.
    EXPECT_TRUE (isSvgSafe (imageElement (juce::MemoryBlock ("plain text", 10)).toRawUTF8()));
}

TEST (SkinResourceChecks, readingStopsAtTheLimitInsteadOfTrustingAClaimedLength)
{
    juce::MemoryBlock source (1000, true);
    // Two bytes are already present, which shows that reading appends and that the limit counts
    // only the bytes read: 2 + 1000 gives 1002, even with a limit of 1000.
    juce::MemoryBlock destination ("ab", 2);

    juce::MemoryInputStream exact (source, false);
    EXPECT_TRUE (SkinResourceChecks::readRemaining (exact, destination, 1000));
    EXPECT_EQ (destination.getSize(), 1002u);

    juce::MemoryInputStream tooLong (source, false);
    // One byte over the limit fails the call and leaves the destination at its earlier 1002 bytes,
    // with no partial data added.
    EXPECT_FALSE (SkinResourceChecks::readRemaining (tooLong, destination, 999));
    EXPECT_EQ (destination.getSize(), 1002u);
}

TEST (SkinResourceChecks, theSvgCheckCostsTimeInProportionToTheDrawing)
{
    // A clip path on the root is read for every id below it: each id once, not every id per id.
    const auto drawingWith = [] (int ids)
    {
        juce::MemoryOutputStream svg;
        // No element has this id, so looking it up can never end early on a match.
        svg << "<svg clip-path=\"url(#elsewhere)\">";

        for (int i = 0; i < ids; ++i)
            svg << "<g id=\"c" << i << "\"><rect/></g>";

        svg << "</svg>";
        return SafeXmlParser::parseText (svg.toString(), SafeXmlParser::Limits { 64 * 1024 * 1024, 256, false, 256, 5000000 });
    };

    // It took 29 s for 8,000 ids; eight times the ids now take about eight times as long, not sixty-four.
    const auto growth = CostProbe::measureGrowth ([&drawingWith] (int ids)
                                                  {
                                                      // Building and parsing happen here, before the
                                                      // returned function is called, so that function
                                                      // holds nothing but the check. The shared pointer
                                                      // keeps the drawing alive and lets the lambda be
                                                      // copied, which a captured unique pointer would not.
                                                      std::shared_ptr<juce::XmlElement> svg = drawingWith (ids);
                                                      EXPECT_NE (svg, nullptr);
                                                      return [svg] { EXPECT_TRUE (svg != nullptr && SkinResourceChecks::isSvgSafe (*svg)); };
                                                  },
                                                  500, 200000);
    EXPECT_TRUE (growth.isInProportion()) << growth.describe();

    // A long chain of nested groups, each naming the next in its clip path, is still found.
    juce::String nested ("<svg>");

    // Groups are opened here and closed by the second loop, so n0 holds n1, which holds n2, down
    // to n100. Each clip path thus names the group's own direct child.
    for (int i = 0; i < 100; ++i)
        nested << "<g id=\"n" << i << "\" clip-path=\"url(#n" << (i + 1) << ")\">";

    nested << "<g id=\"n100\"/>";

    for (int i = 0; i < 100; ++i)
        nested << "</g>";

    EXPECT_FALSE (isSvgSafe ((nested + "</svg>").toRawUTF8()));
}
