#include "layout/LayoutAttributes.h"

#include <cfloat>
#include <cmath>

namespace
{
    /** The characters that cut pairs, rectangles and number lists into pieces. */
    constexpr const char* numberListSeparators = ",; \t\r\n";

    struct NamedColour
    {
        const char* name;
        uint32_t argb;
    };

    constexpr NamedColour namedColours[] = {
        { "kelYellow", 0xFFFFBC00u },
        { "kelYellowDim", 0xFFA47C16u },
        { "kelYellowPlugin", 0xFFECB300u },
        { "kelUniversalBlue", 0xFF00CCFFu },
        { "kelUniversalValue", 0xFFFFFFFFu },
        { "kelAqua", 0xFF00FFFFu },
        { "black", 0xFF000000u },
        { "white", 0xFFFFFFFFu },
    };

    juce::StringArray cutNumberList (const juce::String& text)
    {
        return LayoutAttributes::cutAt (text.trimStart(), numberListSeparators);
    }
} // namespace

namespace LayoutAttributes
{
    const juce::String& getText (const juce::XmlElement& element, const char* attributeName) noexcept
    {
        return element.getStringAttribute (juce::StringRef (attributeName));
    }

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

    int32_t readInteger (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        int64_t magnitude = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        {
            // Stop growing once past the 32-bit range; the sign then picks the limit.
            if (magnitude <= static_cast<int64_t> (INT32_MAX) + 1)
                magnitude = magnitude * 10 + (c - '0');
        }

        return saturateToInt32 (negative ? -magnitude : magnitude);
    }

    float readNumber (const juce::String& text) noexcept
    {
        const double value = text.getDoubleValue();

        if (! std::isfinite (value) || std::abs (value) > static_cast<double> (FLT_MAX))
            return 0.0f;

        return static_cast<float> (value);
    }

    bool readBoolean (const juce::String& text) noexcept
    {
        switch (*text.getCharPointer().findEndOfWhitespace())
        {
            case '1':
            case 't':
            case 'T':
            case 'y':
            case 'Y':
                return true;
            default:
                return false;
        }
    }

    bool readBoolean (const juce::XmlElement& element, const char* attributeName, bool defaultValue) noexcept
    {
        if (! isPresent (element, attributeName))
            return defaultValue;

        return readBoolean (getText (element, attributeName));
    }

    juce::StringArray cutAt (const juce::String& text, const char* separators)
    {
        return juce::StringArray::fromTokens (text, separators, "");
    }

    std::vector<int32_t> readIntegerList (const juce::String& text, const char* separators, bool skipEmptyPieces)
    {
        std::vector<int32_t> values;

        for (const auto& piece : cutAt (text, separators))
        {
            const auto trimmed = piece.trim();

            if (trimmed.isEmpty() && skipEmptyPieces)
                continue;

            values.push_back (readInteger (trimmed));
        }

        return values;
    }

    juce::Point<int> readIntegerPair (const juce::String& text)
    {
        const auto pieces = cutNumberList (text);
        return { readInteger (pieces[0]), readInteger (pieces[1]) };
    }

    juce::Rectangle<float> readNumberRectangle (const juce::String& text)
    {
        const auto pieces = cutNumberList (text);
        return { readNumber (pieces[0]), readNumber (pieces[1]), readNumber (pieces[2]), readNumber (pieces[3]) };
    }

    uint32_t readHexColour (const juce::String& text) noexcept
    {
        uint32_t argb = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p);

            if (digit >= 0)
                argb = (argb << 4) | static_cast<uint32_t> (digit);
        }

        return argb;
    }

    uint32_t readSkinColour (const juce::String& text) noexcept
    {
        for (const auto& named : namedColours)
            if (text == named.name)
                return named.argb;

        return readHexColour (text);
    }
} // namespace LayoutAttributes
