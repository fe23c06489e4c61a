#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    The one way the editor turns outside XML text (skin component files, SVG drawings, layout
    files, the language file) into a juce::XmlElement.

    The framework's XML parser trusts its input in a few places: it expands entities recursively and
    without limit, recurses once per nested element, loops for ever on a processing instruction
    followed by text inside an element, and asserts on names that XML does not allow. So the text is
    first walked the way the parser will walk it and refused, with the line where the walk stopped,
    when it holds anything outside plain XML: any document type declaration (but see Limits), entity
    references other than the five predefined ones and numeric character references to valid
    characters, processing instructions inside elements, text or character data outside the root
    element, names that do not start with a letter or hold characters that names may not hold,
    elements nested deeper than the caller's limit. Whatever the walk accepts the parser reads with
    the same element structure, so the depth limit bounds the parser's recursion. What follows the
    root element is not read.

    Refusals come with a one-line reason for the caller's log or message: "it is empty", "it is
    larger than 64 MiB", "it holds a zero byte, so it is not text", "it is not UTF-8 text", or
    "it is not well-formed XML (line 3: an unterminated attribute value)".

    Keeps no state; any thread may call it.
*/
namespace SafeXmlParser
{
    /** What one kind of file may hold beyond the common rules. */
    struct Limits
    {
        /** Text longer than this many bytes of UTF-8 (a byte-order mark included) is refused. */
        size_t maxBytes;

        /** Elements nested deeper than this are refused. */
        int maxDepth;

        /**
            Whether one document type declaration that names an external definition only, as SVG
            files carry (<!DOCTYPE svg PUBLIC "..." "...">), may stand before the root element. One
            with an internal subset ("[") is refused all the same, since that is where entities are
            declared; the framework never loads the external definition.
        */
        bool allowExternalDocumentType = false;
    };

    /**
        Parses a whole document held as text that the caller has already decoded (the skin decodes
        its members as the framework reads a text file: UTF-16 by its byte-order mark, else UTF-8,
        else Windows-1252). Returns the root element, or nullptr with the reason in *reason (when
        given); *reason is cleared on success.
    */
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits, juce::String* reason = nullptr);

    /**
        parseText of raw file bytes, which must be UTF-8 text (a leading byte-order mark is skipped)
        without zero bytes, at most limits.maxBytes long.
    */
    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, const Limits& limits, juce::String* reason = nullptr);
} // namespace SafeXmlParser
