#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/**
    How the layout files' attribute texts are read. Every reader here turns any text into a value
    and never fails: a malformed number reads as far as it goes, a missing attribute is empty text.

    Element (tag) names match without regard to case, attribute names exactly, and the first
    attribute of a name counts.

    None of these keeps state; any thread may call them.
*/
namespace LayoutAttributes
{
    /** The text of the first attribute with exactly this name, or the empty text when there is none. */
    const juce::String& getText (const juce::XmlElement& element, const char* attributeName) noexcept;

    /** True when the element has an attribute of exactly this name, even an empty one. */
    bool isPresent (const juce::XmlElement& element, const char* attributeName) noexcept;

    /** True when the element's tag equals the name without regard to case. */
    bool hasTag (const juce::XmlElement& element, const char* tagName) noexcept;

    /** The first child element with the tag (ignoring case), or nullptr. */
    const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tagName) noexcept;

    /** Every child element with the tag (ignoring case), in document order. */
    std::vector<const juce::XmlElement*> getChildren (const juce::XmlElement& parent, const char* tagName);

    /**
        A leading decimal integer, as the C library's atoi reads it: white space skipped, an optional
        sign, digits up to the first other character; 0 when there are no digits. A value beyond the
        32-bit range saturates instead of overflowing.
    */
    int32_t readInteger (const juce::String& text) noexcept;

    /**
        A leading decimal number with optional sign, fraction and exponent (reading stops at the first
        character that does not fit); 0 when there is no number. A value that does not fit a float
        (infinite, not a number, or beyond the float range) also reads as 0, so that no later
        conversion can go wrong.
    */
    float readNumber (const juce::String& text) noexcept;

    /** True when the first non-blank character is 1, t, T, y or Y. */
    bool readBoolean (const juce::String& text) noexcept;

    /** readBoolean of the attribute, or the default when the element has no attribute of that name. */
    bool readBoolean (const juce::XmlElement& element, const char* attributeName, bool defaultValue) noexcept;

    /**
        Cuts the text at every one of the given characters, each ending one piece, so that two in a row
        enclose an empty piece and a trailing one leaves an empty last piece. The empty text gives no
        piece. The pieces are not trimmed.
    */
    juce::StringArray cutAt (const juce::String& text, const char* separators);

    /**
        The first two integers of a pair such as "x,y" or "major,minor": leading white space skipped,
        the rest cut at comma, semicolon, blank, tab, CR and LF; a missing or empty piece gives 0.
        Thus "6" is 6,0, "2,03" is 2,3 and "6, 1" is 6,0 (the blank after the comma ends an empty piece).
    */
    juce::Point<int> readIntegerPair (const juce::String& text);

    /** Four numbers x, y, width, height, cut as readIntegerPair cuts and each read as readNumber. */
    juce::Rectangle<float> readNumberRectangle (const juce::String& text);

    /**
        A colour written as hexadecimal ARGB: every hexadecimal digit shifts the value left by four
        bits and adds itself, every other character is skipped, so only the last eight digits count.
        The empty text gives 0x00000000.
    */
    uint32_t readHexColour (const juce::String& text) noexcept;

    /**
        A colour as the skin writes it: one of the names "kelYellow", "kelYellowDim", "kelYellowPlugin",
        "kelUniversalBlue", "kelUniversalValue", "kelAqua", "black" and "white" (matched with regard to
        case), or else readHexColour of the text.
    */
    uint32_t readSkinColour (const juce::String& text) noexcept;

    /**
        The integers of a list attribute: the text cut at every one of the separators, each piece
        trimmed of white space and read as readInteger. An empty piece is left out with
        skipEmptyPieces, else it gives 0 ("1,,2" gives 1, 0, 2).
    */
    std::vector<int32_t> readIntegerList (const juce::String& text, const char* separators, bool skipEmptyPieces);

    /** Narrows to 32 bits, saturating at the limits; for sums and products of values read from files. */
    constexpr int32_t saturateToInt32 (int64_t value) noexcept
    {
        return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : static_cast<int32_t> (value));
    }
} // namespace LayoutAttributes
