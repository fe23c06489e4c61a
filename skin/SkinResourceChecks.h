#pragma once

#include "core/SafeXmlParser.h"

#include <juce_core/juce_core.h>

/*  Checks that a skin's members pass before they reach the framework's decoders.

    A skin archive may come from a file the user chose, so its members are outside data. The
    framework's decoders trust their input in a few places: a serialised typeface may declare
    billions of glyphs, a font file may lack what the font loader takes for granted, and an SVG
    may reference itself or embed a damaged image. These functions find such input first, so
    that the loader can treat it as a member that did not decode. (Images go through
    SkinImageDecoder; XML goes through SafeXmlParser with the limits below.)

    None of them keeps state; any thread may call them.
*/
namespace SkinResourceChecks
{
    /** The largest member (after decompression) that the loader reads whole. */
    constexpr size_t maxMemberBytes = 32 * 1024 * 1024;

    /** The deepest nesting of elements that an XML text may have. */
    constexpr int maxXmlNesting = 256;

    /** How the component file ("__components.xml") is parsed: plain XML, no document type. */
    inline constexpr SafeXmlParser::Limits componentFileXml { maxMemberBytes, maxXmlNesting, false };

    /**
        The most elements, texts and attributes one SVG member may hold: the framework's drawing
        parser takes time that grows faster than the elements of a group (each child added looks
        at all the others), so a drawing is held to what a skin's pictures need many times over
        (ours hold a few dozen).
    */
    constexpr int maxSvgNodes = 30000;

    /**
        How an SVG member is parsed: as the component file, except that it may start with the
        document type declaration that names the SVG definition, as drawing programs write it,
        and holds at most maxSvgNodes nodes.
    */
    inline constexpr SafeXmlParser::Limits svgXml { maxMemberBytes, maxXmlNesting, true, 256, maxSvgNodes };

    /**
        What the framework's drawing parser would spend on an SVG, counted on its element tree
        before that parser sees it. The parser's time is not proportional to the elements: a
        group measures all the children it holds each time it takes one more (so a group of n
        children costs about n squared over two steps), every style it looks up climbs from the
        element to the root, and every internal reference searches the whole document. A step is
        one child measured; the other weights are what the parser was seen to spend on each thing
        counted, in such steps.
    */
    struct SvgCost
    {
        static constexpr juce::int64 elementSteps = 512; // a drawable made, its styles read
        static constexpr juce::int64 levelSteps = 16;    // per element, per level above it
        static constexpr juce::int64 tokenSteps = 8;     // a path command or number, a point, a character of text

        juce::int64 elements = 0;
        juce::int64 deepest = 0;
        juce::int64 widestGroup = 0;
        juce::int64 pathTokens = 0;
        juce::int64 strokeSteps = 0; // measureStrokes
        juce::int64 steps = 0;
    };

    /** Counts an SVG's cost; visits each element, attribute and text once, without recursion. */
    SvgCost measureSvg (const juce::XmlElement& svg);

    /**
        The steps the outlines of an SVG's shapes cost the drawing parser, at their worst: each is
        flattened into straight pieces (a curve into more the larger any transform or view box may
        draw it) and, where the drawing names a dash pattern, walked one dash at a time. A drawing
        whose outlines cannot be walked in single precision (a dash shorter than the precision of an
        outline's length, which would never end, or coordinates beyond it) costs more than any bound.
        Part of measureSvg's steps.
    */
    juce::int64 measureStrokes (const juce::XmlElement& svg);

    /**
        Path data as the framework's path reader can take it: that reader steps past the end of data
        that ends in a horizontal or vertical line command ("H", "v") without its number. Such a
        command draws nothing, so it is left out; all other data is returned unchanged.
    */
    juce::String pathDataForReader (const juce::String& data);

    /** Every path of the drawing given its data as pathDataForReader makes it, before the drawing is built. */
    void mendPathData (juce::XmlElement& svg);

    /**
        The most steps (SvgCost::steps) one SVG member may cost: what the drawing parser of a
        Debug build on a loaded machine gets through in about a second (a twentieth of the
        skin's load budget), and hundreds of times what a skin's pictures need (ours hold a few
        dozen elements).
    */
    constexpr juce::int64 maxSvgSteps = 4000000;

    /** The longest chain of internal references (use, clip-path) that an SVG may have. */
    constexpr int maxSvgReferenceDepth = 32;

    /** The most glyphs and kerning pairs that a serialised typeface may declare. */
    constexpr int maxTypefaceGlyphs = 65536;
    constexpr int maxTypefaceKerningPairs = 1 << 20;

    /**
        Appends the rest of the stream to the block. Returns false, leaving the block as it was,
        when the stream holds more than maxBytes (so a claimed or real size never leads to a
        huge allocation).
    */
    bool readRemaining (juce::InputStream& stream, juce::MemoryBlock& destination, size_t maxBytes);

    /**
        Whether the data is a complete serialised typeface in the framework's format (zlib
        compressed): every glyph path ends, every count is within bounds and every number is
        finite, so that juce::CustomTypeface reads it without running past its end.
    */
    bool isSerialisedTypefaceSound (const void* data, size_t size);

    /**
        Whether FreeType opens the TrueType or OpenType data as a face with at least one
        character map. The framework's font loader assumes both without checking and crashes on
        data that is neither.
    */
    bool isFontFileLoadable (const void* data, size_t size);

    /**
        Whether the framework's SVG parser can turn this document into a drawable without
        running away: its internal references (use and clip-path) form no cycle and no chain
        longer than maxSvgReferenceDepth, and each embedded image is a data URL that decodes
        cleanly (no image is read from a file, and no GIF reaches the framework's GIF reader).
    */
    bool isSvgSafe (const juce::XmlElement& svg);
}
