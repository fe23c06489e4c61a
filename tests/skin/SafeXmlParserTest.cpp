/*
 * Pins down which XML text SafeXmlParser turns into a tree and which it refuses, with the exact
 * wording of the refusal. Two local helpers build deeply nested input and reduce a parse to one
 * comparable string, so a case can be written as a text and its expected outcome. The same texts
 * run under different Limits, since the answer depends on the caller's limits as well as on the
 * text.
 */
#include <gtest/gtest.h>

#include "skin/SafeXmlParser.h"
#include "skin/SkinResourceChecks.h"

namespace
{
    // Eight levels let the nesting test cross the limit with nine short tags, far below the
    // mebibyte of text allowed.
    constexpr SafeXmlParser::Limits plainXml{ 1024 * 1024, 8, false };

    // The closing tags are fixed, so open must be a start tag of an element named a, with or
    // without attributes.
    juce::String nested (int depth, const char* open)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString ("</a>", depth);
    }

    /** The reason the text is refused for, or "accepted". */
    juce::String outcome (const juce::String& text, const SafeXmlParser::Limits& limits)
    {
        // A successful parse has to clear the reason. If it did not, the outcome would read
        // "accepted with a reason: stale" and match no expectation.
        juce::String reason ("stale");
        const auto root = SafeXmlParser::parseText (text, limits, &reason);

        if (root != nullptr)
            return reason.isEmpty() ? "accepted" : "accepted with a reason: " + reason;

        return reason;
    }
} // namespace

TEST (SafeXmlParser, entitiesAndRunawayNestingAreRefusedWithinTheSkinsLimits)
{
    for (const auto* limits : { &SkinResourceChecks::componentFileXml, &SkinResourceChecks::svgXml })
    {
        // Markup characters inside a comment or a CDATA section are text: they neither open
        // elements nor cause a refusal.
        EXPECT_NE (SafeXmlParser::parseText ("<a x=\"&lt;&amp;\"><b/><!-- <c> --><![CDATA[<d>]]></a>", *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText ("<!DOCTYPE a [<!entity e \"x\">]><a>&e;</a>", *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText ("no markup", *limits), nullptr);

        // The limit is inclusive: exactly maxXmlNesting elements pass and one more is refused.
        EXPECT_NE (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting, "<a>"), *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting + 1, "<a>"), *limits), nullptr);

        // A quoted ">" or "/>" inside a tag neither ends it nor closes it.
        EXPECT_EQ (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting + 1, "<a v=\"/>\">"), *limits), nullptr);
    }

    EXPECT_EQ (outcome (nested (9, "<a>"), plainXml), "it is not well-formed XML (line 1: elements nested more than 8 deep)");
}

TEST (SafeXmlParser, onlyAnSvgMayNameAnExternalDocumentTypeAndNeverDeclareEntities)
{
    struct Case
    {
        const char* text;
        const char* plain;
        const char* svg;
    };

    constexpr const char* refused = "it is not well-formed XML (line 1: document type declarations are not accepted)";

    // Only the first two rows hold nothing but an external identifier, so only they pass as SVG.
    // Brackets are refused even when empty, and so is a second declaration or one inside the root.
    // The lower-case spelling is not taken for a declaration at all and gets the general message
    // under both limits.
    const Case cases[] = {
        { "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\"><svg/>", refused, "accepted" },
        { "<?xml version=\"1.0\"?><!-- drawn --><!DOCTYPE svg SYSTEM \"svg.dtd\"><!-- x --><svg/>", refused, "accepted" },
        { "<!DOCTYPE svg [<!ENTITY e \"x\">]><svg>&e;</svg>", refused, refused },
        { "<!DOCTYPE svg [ ]><svg/>", refused, refused },
        { "<!DOCTYPE svg \"<\"><svg/>", refused, refused },
        { "<!DOCTYPE svg><!DOCTYPE svg><svg/>", refused, refused },
        { "<svg><!DOCTYPE svg></svg>", refused, refused },
        { "<!DOCTYPE svg", refused, refused },
        { "<!doctype svg><svg/>", "it is not well-formed XML (line 1: unexpected markup)", "it is not well-formed XML (line 1: unexpected markup)" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (outcome (c.text, SkinResourceChecks::componentFileXml), c.plain) << c.text;
        EXPECT_EQ (outcome (c.text, SkinResourceChecks::svgXml), c.svg) << c.text;
    }
}

TEST (SafeXmlParser, namesHoldOnlyCharactersThatXmlAllowsInNames)
{
    // The framework asserts on such a name whenever the C library's locale calls the character a letter.
    constexpr const char* badStart = "it is not well-formed XML (line 1: a name that does not start with a letter)";
    constexpr const char* badCharacter = "it is not well-formed XML (line 1: a name with a character that names may not hold)";

    // The escapes are UTF-8 bytes, so the loop converts them with fromUTF8; the String constructor
    // for plain characters expects ASCII.
    const std::pair<const char*, const char*> cases[] = {
        { "<a\xC2\xB2/>", badCharacter },         // superscript two
        { "<a b\xC2\xB5=\"1\"/>", badCharacter }, // micro sign
        { "<\xC2\xAA/>", badStart },              // feminine ordinal
        { "<\xCC\x80/>", badStart },              // a combining accent may follow, not start
        { "<a \xE2\x80\xBF=\"1\"/>", badStart },  // an undertie likewise
        { "<1a/>", badStart },
    };

    for (const auto& [text, reason] : cases)
        EXPECT_EQ (outcome (juce::String::fromUTF8 (text), plainXml), reason) << text;

    EXPECT_EQ (outcome ("<a-b.c_d:e f.g-h=\"1\"/>", plainXml), "accepted");
}

TEST (SafeXmlParser, rawBytesMustBeUtf8TextWithinTheCallersLimit)
{
    constexpr SafeXmlParser::Limits tiny{ 20, 8, false };
    const std::string withMark ("\xEF\xBB\xBF<a b=\"caf\xC3\xA9\"/>"); // 17 bytes
    const std::string tooLong ("<a b=\"cafe\"/>        ");             // 21 bytes
    const std::string latin1 ("<a b=\"caf\xE9\"/>");
    juce::String reason;

    EXPECT_NE (SafeXmlParser::parseData (withMark.data(), withMark.size(), tiny, &reason), nullptr) << reason;
    EXPECT_TRUE (reason.isEmpty());

    // The trailing spaces count: the element alone is 13 bytes, and the eight spaces after it
    // bring the text over 20.
    EXPECT_EQ (SafeXmlParser::parseData (tooLong.data(), tooLong.size(), tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is larger than 20 bytes");

    EXPECT_EQ (SafeXmlParser::parseText (tooLong, tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is larger than 20 bytes");

    // At 13 bytes the size is no obstacle; the lone E9 is followed by a quote instead of the
    // continuation bytes UTF-8 requires.
    EXPECT_EQ (SafeXmlParser::parseData (latin1.data(), latin1.size(), tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is not UTF-8 text");

    EXPECT_EQ (SafeXmlParser::parseData (nullptr, 0, tiny), nullptr);
}
