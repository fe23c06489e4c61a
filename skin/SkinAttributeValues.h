#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/*  The parsers that turn the attribute texts of the skin and layout XML files into values:
    rectangles, colours, justifications and single numbers.

    None of them reports an error: any text yields a value, malformed text by the rules given
    with each function. Whether an empty attribute is parsed at all is the caller's decision
    (the skin widget descriptions parse colours and rectangles only when their text is not empty).

    "White space" below is any character the C library classifies as a space
    (juce::CharacterFunctions::isWhitespace), the text being decoded from UTF-8 first.

    They keep no state; any thread may call them.
*/

/** A colour name that the skins may write instead of hexadecimal text, with its ARGB value. */
struct SkinColourName
{
    const char* name;
    uint32_t argb;
};

/** The colour names parseSkinColour knows, compared exactly (case matters). */
inline constexpr SkinColourName skinColourNames[] =
{
    { "kelYellow",         0xFFFFBC00 },
    { "kelYellowDim",      0xFFA47C16 },
    { "kelYellowPlugin",   0xFFECB300 },
    { "kelUniversalBlue",  0xFF00CCFF },
    { "kelUniversalValue", 0xFFFFFFFF },
    { "kelAqua",           0xFF00FFFF },
    { "black",             0xFF000000 },
    { "white",             0xFFFFFFFF },
};

/** A justification name that the skins may write instead of the flag bits, with its juce::Justification flags. */
struct SkinJustificationName
{
    const char* name;
    int flags;
};

/** The justification names parseSkinJustification knows, compared exactly (case matters). */
inline constexpr SkinJustificationName skinJustificationNames[] =
{
    { "left",                  1 },
    { "right",                 2 },
    { "horizontallyCentred",   4 },
    { "top",                   8 },
    { "bottom",                16 },
    { "verticallyCentred",     32 },
    { "horizontallyJustified", 64 },
    { "centred",               36 },
    { "centredLeft",           33 },
    { "centredRight",          34 },
    { "centredTop",            12 },
    { "centredBottom",         20 },
    { "topLeft",               9 },
    { "topRight",              10 },
    { "bottomLeft",            17 },
    { "bottomRight",           18 },
};

/**
    The largest magnitude of a coordinate, size, radius, thickness or font size that a skin may
    give: the rectangle readers and the skin widgets' number readers (SkinWidgetAttributes) cut
    larger values to it, so that no painter meets a size the framework's drawing cannot take.
*/
inline constexpr int maxSkinCoordinate = 32768;

/**
    The largest font size a skin may give. No window shows taller text, and the painters' cost
    grows with the size (a check box at 32,768 took a second to paint; a label far larger made
    the framework's rectangle drawing overflow), so every font size read from a skin is cut to it.
*/
inline constexpr float maxSkinFontSize = 1024.0f;

/** A font size cut to 0 .. maxSkinFontSize; anything that is not a finite number gives 0. */
float limitFontSize (float size) noexcept;

/**
    One integer as the C library's atoi reads it: leading white space skipped, an optional "+"
    or "-", then decimal digits up to the first other character; 0 when there are no digits
    ("12px" gives 12, "x" gives 0). A value beyond the 32-bit range saturates at its limit.
*/
int32_t parseSkinInt (const juce::String& text) noexcept;

/**
    One decimal number: leading white space skipped, an optional sign, digits with an optional
    decimal point, an optional exponent; reading stops at the first other character ("1.5"
    gives 1.5, "2e1" gives 20, "abc" gives 0). Any number of digits, in the number or its
    exponent, is read without overflow (the framework's reader overflows on long exponents).

    Text that names no number ("nan", "inf") and numbers beyond the double range read as 0.
*/
double parseSkinDouble (const juce::String& text) noexcept;

/**
    parseSkinDouble narrowed to single precision. Numbers beyond the float range read as 0, so
    that no caller ever lays out with an infinite or undefined size, and the rest are cut to
    plus or minus maxSkinCoordinate.
*/
float parseSkinFloat (const juce::String& text) noexcept;

/**
    A rectangle of four integers x, y, width, height.

    Leading white space is skipped; the rest is cut into tokens at every comma, semicolon,
    blank, tab, CR and LF, each of these ending one token, so two in a row enclose an empty
    token. Tokens 0 to 3 are x, y, width and height, each read with parseSkinInt; a missing
    or empty token reads as 0 and tokens after the fourth are ignored. So "0 23 81 15" and
    "0,23,81,15" agree, "10,20" gives 10, 20, 0, 0 and "10, 20, 30, 40" gives 10, 0, 20, 0.
    Each value is cut to plus or minus maxSkinCoordinate.
*/
juce::Rectangle<int> parseSkinRectangle (const juce::String& text);

/** A rectangle of four numbers x, y, width, height: cut as parseSkinRectangle cuts, each token read with parseSkinFloat. */
juce::Rectangle<float> parseSkinFloatRectangle (const juce::String& text);

/**
    A colour: one of skinColourNames when the text equals a name; otherwise hexadecimal ARGB as
    juce::Colour::fromString reads it: every hexadecimal digit shifts the value left by four
    bits and adds itself, every other character is skipped, and only the last eight digits
    count. So "ff888888" and "0xFF888888" agree, "#ff0000" is a transparent red (0x00FF0000),
    "Black" (wrong case) is 0x00000BAC, and the empty text is transparent black.
*/
juce::Colour parseSkinColour (const juce::String& text);

/**
    A justification: the flags of one of skinJustificationNames when the text equals a name;
    otherwise the integer parseSkinInt reads, so that "36" and "centred" agree and any other
    text ("Centred", "centredLLeft") is usually 0, the top left.
*/
juce::Justification parseSkinJustification (const juce::String& text);
