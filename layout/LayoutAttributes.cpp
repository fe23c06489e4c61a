/*
 * Turns XML attribute text and child elements into plain values for the layout readers. Both child
 * searches go through hasTag and so share its case-blind match, while the list reader cuts with
 * cutAt and hands each piece to the skin's integer parser. Returned element pointers point into
 * the caller's tree and last only as long as it does.
 */
#include "layout/LayoutAttributes.h"

namespace LayoutAttributes
{
    bool isPresent (const juce::XmlElement& element, const char* attributeName) noexcept
    {
        return element.hasAttribute (juce::StringRef (attributeName));
    }

    bool hasTag (const juce::XmlElement& element, const char* tagName) noexcept
    {
        // Compared here rather than with XmlElement::hasTagName, which asserts on a case mismatch
        // that the layout files are allowed to have.
        return element.getTagName().equalsIgnoreCase (tagName);
    }

    const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tagName) noexcept
    {
        // Only direct children are visited, so a matching tag deeper down is not found.
        for (auto* child : parent.getChildIterator())
            if (hasTag (*child, tagName))
                return child;

        return nullptr;
    }

    std::vector<const juce::XmlElement*> getChildren (const juce::XmlElement& parent, const char* tagName)
    {
        std::vector<const juce::XmlElement*> children;

        for (auto* child : parent.getChildIterator())
            if (hasTag (*child, tagName))
                children.push_back (child);

        return children;
    }

    bool readBoolean (const juce::XmlElement& element, const char* attributeName, bool defaultValue) noexcept
    {
        // The framework's flag rule is the layout files' rule, default included.
        return element.getBoolAttribute (juce::StringRef (attributeName), defaultValue);
    }

    juce::StringArray cutAt (const juce::String& text, const char* separators)
    {
        // The empty last argument means no quote characters, so a separator between quotation
        // marks still cuts.
        return juce::StringArray::fromTokens (text, separators, "");
    }

    std::vector<int32_t> readIntegerList (const juce::String& text, const char* separators, bool skipEmptyPieces)
    {
        std::vector<int32_t> values;

        for (const auto& piece : cutAt (text, separators))
        {
            const auto trimmed = piece.trim();

            // Tested after trimming, so blanks alone count as empty: "1, ,2" cut at commas gives
            // 1, 2 when skipping and 1, 0, 2 otherwise.
            if (trimmed.isEmpty() && skipEmptyPieces)
                continue;

            values.push_back (parseSkinInt (trimmed));
        }

        return values;
    }

    juce::Point<int> readIntegerPair (const juce::String& text)
    {
        // The pair is the rectangle's x and y; further numbers in the text are dropped.
        return parseSkinRectangle (text).getPosition();
    }

    uint32_t readHexColour (const juce::String& text)
    {
        // Alpha is the top byte, so "102030" gives 0x00102030, which is fully transparent.
        return juce::Colour::fromString (text).getARGB();
    }
} // namespace LayoutAttributes
