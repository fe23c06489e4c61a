#pragma once

#include "core/DataFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*  Small helpers for names and typed numbers (whole-file writes are in DataFiles.h). None of them keeps state;
    any thread may call them (the device job threads do).
*/

/** The number of bytes of a name field in the unit's data: 7-bit characters padded with blanks, no terminator. */
constexpr int nameFieldSize = 32;

/**
    Compares two texts in natural order: runs of digits by their value, letters without
    regard to case (juce::String::compareNatural). Returns 0 when either pointer is nullptr.

    Shaped for sorting arrays of strings with std::qsort.
*/
int compareNaturalOrder (const juce::String* first, const juce::String* second);

/**
    Whether typed text is an acceptable number: digits, optionally one leading "+" or "-" when
    a sign is allowed, and at most one "." anywhere when a decimal point is allowed. The empty
    text is never valid; a lone sign or a lone point is, when allowed.
*/
bool isValidNumberText (const juce::String& text, bool signAllowed, bool pointAllowed);

/**
    Walks the decimal number a text starts with, as a decimal reader takes it: leading blanks and one
    sign skipped, then each digit up to the first other character handed to addDigit (0 to 9) in
    turn. Returns whether the sign was a minus; what the digits add up to, and how it stays within
    its range, is the caller's.
*/
template <typename AddDigit>
bool readLeadingDigits (const juce::String& text, AddDigit&& addDigit)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    for (; *p >= '0' && *p <= '9'; ++p)
        addDigit ((int) (*p - '0'));

    return negative;
}

/**
    The integer a text starts with, as atoi reads it: leading blanks and one sign taken, the digits
    up to the first other character ("12 dB" gives 12), 0 when there are none; values beyond the
    32-bit range saturate.
*/
int readLeadingInteger (const juce::String& text);

/**
    Fills a name field of the unit's data: the name without trailing white space, at most
    nameFieldSize characters, each masked to its low 7 bits, the rest blanks. A character whose
    low 7 bits make a control code (U+0100 gives 0) becomes a blank. Does nothing when field
    is nullptr.
*/
void padName (const juce::String& name, uint8_t* field);

/** The characters the unit shows in a name: the 95 printable ASCII characters, blank to tilde. */
const juce::String& printableAsciiCharacters();

/** A control code, which the unit refuses in every name: below 0x20, DEL (0x7F) and 0x80 to 0x9F. */
bool isControlCharacter (juce::juce_wchar character) noexcept;

/** Whether a name read from outside may stand in a list: it holds more than blanks and no control code. */
bool isAcceptableName (const juce::String& name);

/** What the unit keeps of a name the player typed (checkTypedName). */
struct TypedName
{
    juce::String stored;  ///< what is stored: the characters kept, no blanks at either end, at most the length held
    juce::String leftOut; ///< each character the unit cannot show, once, in the order typed
    bool cut = false;     ///< the name was longer than the unit holds
};

/**
    What the unit keeps of a typed name: the characters of allowedCharacters (every character but
    the control codes when it is empty), with the blanks at both ends removed, then at most
    maxLength of them (0 or less: no limit). So the blanks a name begins with never cost one of its
    characters: "  Lead Boost!" keeps "Lead Boost!" in 11.
*/
TypedName checkTypedName (const juce::String& typed, int maxLength, const juce::String& allowedCharacters);

/**
    What the player is told of a typed name before it is stored, a sentence a line: the characters
    the unit cannot show, that the unit keeps at most maxLength characters, and what will be
    stored; or, when nothing is left of it and keptName is not blank, that keptName stays. Empty
    when nothing was left out and nothing is kept instead.
*/
juce::String describeTypedName (const TypedName& name, int maxLength, const juce::String& keptName);

/**
    Makes the path of a file that does not exist yet in the folder: the base name made legal,
    then "_YYYYMMDD_HHMMSS" (local time) when addTimeStamp is set, then the extension (with its
    dot); when that file exists, the framework's next free variant: "(2)", "(3)" ... added to the name.

    Returns false, leaving result untouched, when both the base name and the extension are
    empty or the folder is not an absolute path.
*/
bool makeUniqueFileName (const juce::String& folder, const juce::String& baseName, const juce::String& extension,
                         bool addTimeStamp, juce::String& result);

/**
    Appends count names prefix + number + suffix to the list, numbering from first, each number
    padded with leading zeros to the digits of count ("Preset 001" .. "Preset 128"). Appends
    nothing when count is 0 or less; the list is not cleared first.
*/
void makeNumberedNames (int first, int count, const juce::String& prefix, const juce::String& suffix,
                        juce::StringArray& names);

/**
    Copies count bytes, each byte of 0x80 or above becoming a blank, so that names stay plain
    ASCII. Writes no terminator; does nothing when a pointer is nullptr or count is below 1.
*/
void copyAsciiOnly (const uint8_t* source, uint8_t* destination, int count);
