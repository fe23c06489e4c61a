#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    The one way the editor turns outside XML text (skin component files, SVG drawings, layout
    files, the language file, the settings file) into a juce::XmlElement.

    The text is read by expat, an XML parser built to take hostile input, and the element tree
    is built from its events; the framework's own XML parser, which trusts its input in several
    places (it recurses once per nested element, loops for ever on some processing instructions,
    and expands entities without limit), never sees outside text. Entities are off: a document
    type declaration with an internal subset (where entities are declared) is refused, as is any
    reference to an entity other than the five predefined ones; numeric character references to
    valid characters are read. Processing instructions and comments are skipped. Text between
    elements becomes text elements, as the framework's parser makes them (text that is only
    white space is dropped). What follows the root element is not read.

    Every count is bounded: the size of the text, the nesting depth, the attributes of one
    element, the elements, texts and attributes of the whole document, and the distinct names
    it uses (names are pooled for the program's lifetime).

    Refusals come with a one-line reason for the caller's log or message: "it is empty", "it is
    larger than 64 MiB", "it holds a zero byte, so it is not text", "it is not UTF-8 text",
    "it is not well-formed XML (line 3: mismatched tag)", or, for a document beyond a count, which
    one: "it nests elements more than 16 deep (line 3)", "it holds more than 20000 elements, texts
    and attributes (line 9)".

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

        /** The most attributes one element may have. */
        int maxAttributesPerElement = 256;

        /** The most elements, texts and attributes the whole document may hold together. */
        int maxNodes = 500000;
    };

    /** The most distinct element and attribute names one document may use. */
    constexpr int maxDistinctNames = 4096;

    /**
        Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
        U+10FFFF, no sequence cut short. Only such bytes may be made into a juce::String (the
        framework walks past the end of some others). Zero bytes are allowed.
    */
    bool isWellFormedUtf8 (const void* data, size_t size) noexcept;

    /**
        Parses a whole document held as text that the caller has already decoded (the skin decodes
        its members as the framework reads a text file: UTF-16 by its byte-order mark, else UTF-8,
        else Windows-1252); an encoding the text declares is ignored. Returns the root element, or nullptr with the reason in *reason (when
        given); *reason is cleared on success.
    */
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits, juce::String* reason = nullptr);

    /**
        parseText of raw file bytes, which must be UTF-8 text (a leading byte-order mark is skipped)
        without zero bytes, at most limits.maxBytes long.
    */
    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, const Limits& limits, juce::String* reason = nullptr);
} // namespace SafeXmlParser
