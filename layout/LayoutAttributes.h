#pragma once

#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/**
    How the layout files' attribute texts are read. Every reader here turns any text into a value
    and never fails: a malformed number reads as far as it goes, a missing attribute is empty text.

    Single values are read with the skin's attribute parsers (skin/SkinAttributeValues.h), whose
    rules the layout files share: integers with parseSkinInt, numbers with parseSkinFloat, a
    placement with parseSkinFloatRectangle, a colour that may be named with parseSkinColour. What
    stays here is what only the layout files have: lists, pairs, hexadecimal-only colours, flags
    that a present but empty attribute turns off, and tag matching for any element name.

    Element (tag) names match without regard to case, attribute names exactly, and the first
    attribute of a name counts.

    None of these keeps state; any thread may call them.
*/
namespace LayoutAttributes
{
    /** The text of the first attribute with exactly this name, or the empty text when there is none. */
    using SkinWidgetAttributes::getText;

    /** True when the element has an attribute of exactly this name, even an empty one. */
    bool isPresent (const juce::XmlElement& element, const char* attributeName) noexcept;

    /** True when the element's tag equals the name without regard to case. */
    bool hasTag (const juce::XmlElement& element, const char* tagName) noexcept;

    /** The first child element with the tag (ignoring case), or nullptr. */
    const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tagName) noexcept;

    /** Every child element with the tag (ignoring case), in document order. */
    std::vector<const juce::XmlElement*> getChildren (const juce::XmlElement& parent, const char* tagName);

    /**
        The flag of the attribute: true when its first non-blank character is 1, t, T, y or Y; the
        default only when the element has no attribute of that name. Unlike a skin widget's flag
        (SkinWidgetAttributes::readBool), a present but empty attribute reads as false.
    */
    bool readBoolean (const juce::XmlElement& element, const char* attributeName, bool defaultValue) noexcept;

    /**
        Cuts the text at every one of the given characters, each ending one piece, so that two in a row
        enclose an empty piece and a trailing one leaves an empty last piece. The empty text gives no
        piece. The pieces are not trimmed.
    */
    juce::StringArray cutAt (const juce::String& text, const char* separators);

    /**
        The first two integers of a pair such as "x,y" or "major,minor", cut and read as the first two
        numbers of parseSkinRectangle: leading white space skipped, the rest cut at comma, semicolon,
        blank, tab, CR and LF; a missing or empty piece gives 0. Thus "6" is 6,0, "2,03" is 2,3 and
        "6, 1" is 6,0 (the blank after the comma ends an empty piece).
    */
    juce::Point<int> readIntegerPair (const juce::String& text);

    /**
        A colour written as hexadecimal ARGB only (a Field's strokeColor), read as parseSkinColour
        reads text that is not a colour name: every hexadecimal digit shifts the value left by four
        bits and adds itself, every other character is skipped, so only the last eight digits count.
        Colour names are not known here: "black" reads as 0x00000BAC. The empty text gives 0x00000000.
    */
    uint32_t readHexColour (const juce::String& text);

    /**
        The integers of a list attribute: the text cut at every one of the separators, each piece
        trimmed of white space and read as parseSkinInt. An empty piece is left out with
        skipEmptyPieces, else it gives 0 ("1,,2" gives 1, 0, 2).
    */
    std::vector<int32_t> readIntegerList (const juce::String& text, const char* separators, bool skipEmptyPieces);

    /** Narrows to 32 bits, saturating at the limits; for sums and products of values read from files. */
    constexpr int32_t saturateToInt32 (int64_t value) noexcept
    {
        return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : static_cast<int32_t> (value));
    }
} // namespace LayoutAttributes
