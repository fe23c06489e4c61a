#pragma once

#include "core/SafeXmlParser.h"
#include "online/OnlineFetch.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The reading rules the maker's XML feeds share: elements found by name without regard to letter
    case (the first of that name), attributes by their exact name, integers and flags read leniently
    the way the feeds have always been written. Every feed document goes through SafeXmlParser with
    the limits below. Keeps no state; any thread.
*/
namespace FeedReading
{
    /** A feed document is small: at most 512 KiB, nested at most 16 deep, 20000 nodes. */
    const SafeXmlParser::Limits& feedLimits();

    /** Parses a feed body; nullptr when it is not a well-formed document within the limits. */
    std::unique_ptr<juce::XmlElement> parseFeed (const juce::MemoryBlock& body);

    /** The first child element of parent whose tag equals name without regard to case; nullptr when none. */
    const juce::XmlElement* findChild (const juce::XmlElement* parent, const juce::String& name);

    /**
        An integer attribute: leading blanks skipped, an optional sign and the decimal digits after it
        (the rest ignored); no digits or a missing attribute gives 0. Values beyond 32 bits keep
        their low 32 bits, as an unsigned number read from such text would.
    */
    uint32_t readInteger (const juce::XmlElement& element, const juce::String& attribute);

    /** A flag attribute: true when its first non-blank character is 1, t, T, y or Y. */
    bool readFlag (const juce::XmlElement& element, const juce::String& attribute);

    /** Whether the attribute is present with non-empty text. */
    bool hasText (const juce::XmlElement& element, const juce::String& attribute);

    /** The notes text that a feed names: the fetched text, or the fixed text when the address is empty or the text is HTML. */
    juce::String notesText (const juce::String& fetchedText, bool addressWasEmpty, const juce::String& fixedText);

    /** What stands in place of notes whose fetch did not complete. */
    constexpr const char* notesNotFetchedText = "The notes could not be fetched from the update server. Please try again later.";

    /**
        Fetches the notes document a feed names (at most maxNotesBytes, within timeoutMs) and gives
        its notesText: the fixed text when the address is empty, the text is HTML or holds nothing
        (or is no UTF-8 text), notesNotFetchedText when the fetch did not complete.
    */
    juce::String fetchNotes (const OnlineFetch::Fetcher& fetcher, const juce::String& notesAddress,
                             const juce::String& fixedText, int timeoutMs);

    /** A SHA-256 digest as 64 lower-case hexadecimal digits, or empty text when the attribute holds anything else. */
    juce::String readDigest (const juce::XmlElement& element, const juce::String& attribute);

    /** A byte count from a size attribute: -1 when missing, not a plain decimal number, or negative. */
    int64_t readSize (const juce::XmlElement& element, const juce::String& attribute);

    /** Why a feed could not be read. */
    enum class Failure
    {
        timedOut,          ///< the server did not answer within the time-out and deadline
        cancelled,         ///< the player stopped the check
        serverUnreachable, ///< no connection, or the address or a redirect was refused
        unreadable         ///< the server answered with an error status, too much, too little, or no feed
    };

    /** Why a feed whose fetch ended so could not be read (a fetch that completed brought no feed). */
    Failure failureOf (const OnlineFetch::Result& fetched) noexcept;

    /** Bounds of the notes documents a feed names. */
    constexpr int64_t maxNotesBytes = 256 * 1024;
} // namespace FeedReading
