/*
 * Runs XML text and raw bytes through SafeXmlParser under different limits and checks the tree
 * that comes back or the wording of the refusal. The helper outcome folds both results of a parse,
 * the root and the reason, into one string, so that a table of inputs can be compared case by
 * case, while nested builds documents of a chosen depth. Limits come from plainXml, from a test's
 * own values or from the skin's settings in SkinResourceChecks. Reasons are compared as whole
 * strings, so rewording one in the parser means changing it here too.
 */
#include <gtest/gtest.h>

#include "core/SafeXmlParser.h"
#include "skin/SkinResourceChecks.h"

namespace
{
    // One mebibyte of input, elements at most 8 deep and no document type declaration. The two
    // limits left out, on attributes and on the total of elements, texts and attributes, keep
    // their defaults.
    constexpr SafeXmlParser::Limits plainXml{ 1024 * 1024, 8, false };

    // Writes depth opening tags and then as many closing ones, so the innermost element lies depth
    // levels down. The closing tag is fixed, so open has to start an element named a, with or
    // without attributes.
    juce::String nested (int depth, const char* open)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString ("</a>", depth);
    }

    /** The reason the text is refused for, or "accepted". */
    juce::String outcome (const juce::String& text, const SafeXmlParser::Limits& limits)
    {
        // A value no parse gives, so a reason left untouched shows up: a success would then read
        // "accepted with a reason: stale".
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
        // Markup inside a comment or a CDATA section opens no element, and the built-in entities
        // need no declaration.
        EXPECT_NE (SafeXmlParser::parseText ("<a x=\"&lt;&amp;\"><b/><!-- <c> --><![CDATA[<d>]]></a>", *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText ("<!DOCTYPE a [<!entity e \"x\">]><a>&e;</a>", *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText ("no markup", *limits), nullptr);

        // The limit itself is accepted and one level more is refused, which pins the boundary for
        // both sets of limits.
        EXPECT_NE (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting, "<a>"), *limits), nullptr);
        EXPECT_EQ (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting + 1, "<a>"), *limits), nullptr);

        // A quoted ">" or "/>" inside a tag neither ends it nor closes it.
        EXPECT_EQ (SafeXmlParser::parseText (nested (SkinResourceChecks::maxXmlNesting + 1, "<a v=\"/>\">"), *limits), nullptr);
    }

    EXPECT_EQ (outcome (nested (9, "<a>"), plainXml), "it nests elements more than 8 deep (line 1)");
}

TEST (SafeXmlParser, onlyAnSvgMayNameAnExternalDocumentTypeAndNeverDeclareEntities)
{
    struct Case
    {
        const char* text;
        // The outcome expected under componentFileXml, which takes no document type at all.
        const char* plain;
        // The outcome expected under svgXml, which takes a document type as long as it has no part
        // in square brackets, not even an empty one.
        const char* svg;
    };

    constexpr const char* refused = "it is not well-formed XML (line 1: document type declarations are not accepted)";
    constexpr const char* syntaxError = "it is not well-formed XML (line 1: syntax error)";

    // With two declarations the limits stop at different places: the component limits refuse the
    // first, while the svg limits take it and meet a syntax error at the second.
    const Case cases[] = {
        { "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\"><svg/>", refused, "accepted" },
        { "<?xml version=\"1.0\"?><!-- drawn --><!DOCTYPE svg SYSTEM \"svg.dtd\"><!-- x --><svg/>", refused, "accepted" },
        { "<!DOCTYPE svg [<!ENTITY e \"x\">]><svg>&e;</svg>", refused, refused },
        { "<!DOCTYPE svg [ ]><svg/>", refused, refused },
        { "<!DOCTYPE svg \"<\"><svg/>", syntaxError, syntaxError },
        { "<!DOCTYPE svg><!DOCTYPE svg><svg/>", refused, syntaxError },
        { "<svg><!DOCTYPE svg></svg>", "it is not well-formed XML (line 1: not well-formed (invalid token))", "it is not well-formed XML (line 1: not well-formed (invalid token))" },
        { "<!DOCTYPE svg", "it is not well-formed XML (line 1: no element found)", "it is not well-formed XML (line 1: no element found)" },
        { "<!doctype svg><svg/>", syntaxError, syntaxError },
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
    constexpr const char* invalid = "it is not well-formed XML (line 1: not well-formed (invalid token))";

    const char* const cases[] = {
        "<a\xC2\xB2/>",         // superscript two
        "<a b\xC2\xB5=\"1\"/>", // micro sign
        "<\xC2\xAA/>",          // feminine ordinal
        "<\xCC\x80/>",          // a combining accent may follow, not start
        "<a \xE2\x80\xBF=\"1\"/>",  // an undertie likewise
        "<1a/>",
        "<a n$x=\"1\"/>",
    };

    // Decoding as UTF-8 turns the bytes C2 B2 into the single character U+00B2; taken byte by byte
    // they would test other characters.
    for (const auto* text : cases)
        EXPECT_EQ (outcome (juce::String::fromUTF8 (text), plainXml), invalid) << text;

    // Hyphen, dot, underscore and colon are allowed after the first character, so a check that
    // took letters alone would fail here.
    EXPECT_EQ (outcome ("<a-b.c_d:e f.g-h=\"1\"/>", plainXml), "accepted");
}

TEST (SafeXmlParser, rawBytesMustBeUtf8TextWithinTheCallersLimit)
{
    // The first number is the size limit in bytes, set between the 17 bytes that pass and the 21
    // that do not.
    constexpr SafeXmlParser::Limits tiny{ 20, 8, false };
    const std::string withMark ("\xEF\xBB\xBF<a b=\"caf\xC3\xA9\"/>"); // 17 bytes
    const std::string tooLong ("<a b=\"cafe\"/>        ");             // 21 bytes
    // Only 13 bytes, so size is not what refuses it: E9 opens a three-byte UTF-8 sequence, but a
    // quote follows.
    const std::string latin1 ("<a b=\"caf\xE9\"/>");
    juce::String reason;

    EXPECT_NE (SafeXmlParser::parseData (withMark.data(), withMark.size(), tiny, &reason), nullptr) << reason;
    EXPECT_TRUE (reason.isEmpty());

    EXPECT_EQ (SafeXmlParser::parseData (tooLong.data(), tooLong.size(), tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is larger than 20 bytes");

    // The same limit holds for text that is already a string, with the same reason.
    EXPECT_EQ (SafeXmlParser::parseText (tooLong, tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is larger than 20 bytes");

    EXPECT_EQ (SafeXmlParser::parseData (latin1.data(), latin1.size(), tiny, &reason), nullptr);
    EXPECT_EQ (reason, "it is not UTF-8 text");

    // Null data of length zero gives null, and the reason may be left out.
    EXPECT_EQ (SafeXmlParser::parseData (nullptr, 0, tiny), nullptr);
}

TEST (SafeXmlParser, inputsThatOnceHungTheFrameworksReaderGetAnAnswer)
{
    // A name character the framework's reader does not take made it re-read an attribute value
    // as content and loop on the processing instruction inside it.
    EXPECT_EQ (outcome ("<CONFIG name=\"Ostra-Edit\" version=\"1\"><a n$x=\"<?p?>t\"/></CONFIG>", plainXml),
               "it is not well-formed XML (line 1: not well-formed (invalid token))");

    // A processing instruction followed by text inside an element is skipped; the text stays.
    const auto root = SafeXmlParser::parseText ("<PROPERTIES><VALUE name=\"A\" val=\"1\"/><?pi data?>t</PROPERTIES>", plainXml);
    // Asserted rather than expected, because the lines below dereference the root.
    ASSERT_NE (root, nullptr);
    // VALUE and the text are the two children; the processing instruction adds none.
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (1)->getText(), "t");

    // Entities declared in the document are never expanded, however they nest.
    EXPECT_EQ (outcome ("<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>", plainXml),
               "it is not well-formed XML (line 1: document type declarations are not accepted)");
    // The external document type is accepted under these limits, but a reference that it might
    // have declared is still refused rather than skipped.
    EXPECT_EQ (outcome ("<!DOCTYPE svg SYSTEM \"svg.dtd\"><svg>&undeclared;</svg>", SkinResourceChecks::svgXml),
               "it is not well-formed XML (line 1: a reference to an undeclared entity)");
}

TEST (SafeXmlParser, theTreeHoldsElementsAttributesAndTextAsTheFrameworkBuildsThem)
{
    // The declared encoding does not stop text that is already decoded, and the unfinished tag
    // after the root's end is not refused.
    const auto root = SafeXmlParser::parseText ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a x=\"&lt;1&#x41;\" y='2'>\n"
                                                "  one<!-- c --> &amp; more<b/>\n  <![CDATA[<two>]]>\n</a>\n<junk",
                                                plainXml);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "a");
    EXPECT_EQ (root->getStringAttribute ("x"), "<1A");
    EXPECT_EQ (root->getStringAttribute ("y"), "2");
    // Text, then b, then text: the comment does not split the first text in two.
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getText(), "\n  one & more");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "b");
    // The CDATA content joins the white space on both sides of it into one text element, with its
    // brackets kept as characters.
    EXPECT_EQ (root->getChildElement (2)->getText(), "\n  <two>\n");
}

TEST (SafeXmlParser, everyCountOfTheDocumentIsBounded)
{
    // The last two numbers allow 4 attributes on an element and 20 elements, texts and attributes
    // in the whole document.
    constexpr SafeXmlParser::Limits small{ 1024 * 1024, 8, false, 4, 20 };

    EXPECT_EQ (outcome ("<a b='1' c='2' d='3' e='4'/>", small), "accepted");
    EXPECT_EQ (outcome ("<a b='1' c='2' d='3' e='4' f='5'/>", small), "it has an element with more than 4 attributes (line 1)");
    // The root counts too: 1 + 19 makes exactly 20, and one more child makes 21.
    EXPECT_EQ (outcome ("<a>" + juce::String::repeatedString ("<b/>", 19) + "</a>", small), "accepted");
    EXPECT_EQ (outcome ("<a>" + juce::String::repeatedString ("<b/>", 20) + "</a>", small),
               "it holds more than 20 elements, texts and attributes (line 1)");

    juce::String manyNames ("<a>");

    // The loop runs to the limit inclusive, giving 4097 names from n0 to n4096, with the root's
    // name on top.
    for (int i = 0; i <= SafeXmlParser::maxDistinctNames; ++i)
        manyNames << "<n" << i << "/>";

    EXPECT_EQ (outcome (manyNames + "</a>", plainXml),
               "it uses more than 4096 different names (line 1)");
}
