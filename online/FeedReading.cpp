/*
 * Turns what an online feed delivers into values the program can use: the body into an XML tree,
 * attributes into numbers, flags, sizes and digests, release notes into text to show, and a
 * fetch's outcome into a reason for failure. The functions keep no state between calls. Attributes
 * that are missing or malformed give a plain fallback value instead of an error, so callers
 * compare with that value.
 */
#include "online/FeedReading.h"

#include "core/NameUtilities.h"

const SafeXmlParser::Limits& FeedReading::feedLimits()
{
    static const SafeXmlParser::Limits limits{ 512 * 1024, 16, false, 64, 20000 };
    return limits;
}

std::unique_ptr<juce::XmlElement> FeedReading::parseFeed (const juce::MemoryBlock& body)
{
    if (body.isEmpty())
        return nullptr;

    return SafeXmlParser::parseData (body.getData(), body.getSize(), feedLimits());
}

// Looks at direct children only and returns the first match, which still belongs to the parent.
// Accepting a null parent lets lookups be chained, with one check for null at the end.
const juce::XmlElement* FeedReading::findChild (const juce::XmlElement* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;

    for (auto* child : parent->getChildIterator())
        if (child->isTextElement() == false && child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// Each digit moves the value up one decimal place, so "12" gives 1 * 10 + 2. The value stays 0
// when there are no digits.
uint32_t FeedReading::readInteger (const juce::XmlElement& element, const juce::String& attribute)
{
    // Digits beyond 32 bits wrap, as an unsigned reader's do.
    uint32_t value = 0;
    const auto negative = readLeadingDigits (element.getStringAttribute (attribute), [&value] (int digit)
                                             { value = value * 10u + (uint32_t) digit; });

    // Negating in unsigned arithmetic wraps by definition: -5 gives 4294967291.
    return negative ? 0u - value : value;
}

bool FeedReading::readFlag (const juce::XmlElement& element, const juce::String& attribute)
{
    // Only the first character after blanks counts, so "yes", "True" and "1" are set while "on" is
    // not. An empty text gives a zero character here and reads as false.
    const auto first = element.getStringAttribute (attribute).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool FeedReading::hasText (const juce::XmlElement& element, const juce::String& attribute)
{
    return element.getStringAttribute (attribute).isNotEmpty();
}

juce::String FeedReading::notesText (const juce::String& fetchedText, bool addressWasEmpty, const juce::String& fixedText)
{
    // A text with "<html" in it is a web page and not plain notes, so the fixed text takes its
    // place.
    if (addressWasEmpty || fetchedText.contains ("<html"))
        return fixedText;

    return fetchedText;
}

juce::String FeedReading::readDigest (const juce::XmlElement& element, const juce::String& attribute)
{
    const auto text = element.getStringAttribute (attribute).trim().toLowerCase();

    // A SHA-256 digest is 32 bytes, hence 64 hex digits; anything else gives the empty text that
    // DownloadThread::Expected takes as not given.
    if (text.length() != 64 || ! text.containsOnly ("0123456789abcdef"))
        return {};

    return text;
}

int64_t FeedReading::readSize (const juce::XmlElement& element, const juce::String& attribute)
{
    const auto text = element.getStringAttribute (attribute).trim();

    // Fifteen digits always fit an int64, and allowing digits only rules out a sign. The -1 is
    // what DownloadThread::Expected takes as no size given, whereas "0" is a real size of zero.
    if (text.isEmpty() || text.length() > 15 || ! text.containsOnly ("0123456789"))
        return -1;

    return text.getLargeIntValue();
}

juce::String FeedReading::fetchNotes (const OnlineFetch::Fetcher& fetcher, const juce::String& notesAddress,
                                      const juce::String& fixedText, int timeoutMs)
{
    if (notesAddress.isEmpty())
        return fixedText;

    // Notes that could not be fetched say so: a blank pane would read as notes that say nothing.
    const auto fetched = fetcher (juce::URL (notesAddress), { maxNotesBytes, timeoutMs });

    if (! fetched.isComplete())
        return notesNotFetchedText;

    const auto text = OnlineFetch::asText (fetched.data);

    if (text.trim().isEmpty())
        return fixedText;

    // Passes false because an empty address has already returned above.
    return notesText (text, false, fixedText);
}

FeedReading::Failure FeedReading::failureOf (const OnlineFetch::Result& fetched) noexcept
{
    using Outcome = OnlineFetch::Outcome;

    switch (fetched.outcome)
    {
        case Outcome::timedOut:
            return Failure::timedOut;

        case Outcome::cancelled:
            return Failure::cancelled;

        // A status of 404 gives unreadable; without a status of 300 or more the server counts as
        // unreachable.
        case Outcome::noConnection:
            // An error status comes from a server that was reached.
            return fetched.statusCode >= 300 ? Failure::unreadable : Failure::serverUnreachable;

        case Outcome::refusedAddress:
        case Outcome::refusedRedirect:
        case Outcome::tooManyRedirects:
            return Failure::serverUnreachable;

        // A complete fetch is unreadable here because the transfer itself went well, which leaves
        // only its content to have failed.
        case Outcome::complete:
        case Outcome::tooLarge:
        case Outcome::cutShort:
        default:
            return Failure::unreadable;
    }
}
