/*
 * Turns UTF-8 XML text into a tree of framework elements, using expat and refusing input beyond
 * the given limits. parseText() measures a string and hands its bytes to parseData(), which
 * rejects unsuitable bytes before a TreeBuilder, made for that one parse, sees them. expat's
 * callbacks fill the builder's stack of open elements and its text buffer. The first refusal is
 * recorded and stops the parser; parse() then returns either the finished root or a reason.
 */
#include "core/SafeXmlParser.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
    //==============================================================================
    /** Builds the element tree from expat's events, refusing what the limits do not allow. */
    class TreeBuilder
    {
    public:
        // Naming the encoding here makes expat read the bytes as UTF-8 whatever the document's own
        // declaration says.
        TreeBuilder (const SafeXmlParser::Limits& limitsToUse)
            : limits (limitsToUse), parser (XML_ParserCreate ("UTF-8"))
        {
            if (parser == nullptr)
                return;

            // The static callbacks cast this pointer back to the builder, so the builder must stay
            // at one address while it parses.
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characterData);
            XML_SetStartDoctypeDeclHandler (parser, startDocumentType);
            XML_SetEntityDeclHandler (parser, entityDeclaration);
            // With an external document type that is not read, expat cannot tell that an entity is
            // undeclared and reports the reference as skipped. Without this handler it would drop
            // out of the text unnoticed.
            XML_SetSkippedEntityHandler (parser, skippedEntity);
            XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        }

        ~TreeBuilder()
        {
            if (parser != nullptr)
                XML_ParserFree (parser);
        }

        /** The root element, or nullptr with the reason. */
        std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t size, juce::String& reason)
        {
            if (parser == nullptr)
            {
                reason = "there is not enough memory to read it";
                return nullptr;
            }

            // The whole document goes in as one final piece. The cast relies on parseData() having
            // refused sizes beyond the int range.
            const auto status = XML_Parse (parser, utf8, static_cast<int> (size), XML_TRUE);

            // Stopping once the root element has closed is how what follows it is left unread.
            if (root != nullptr && (status != XML_STATUS_ERROR || (refusal.isEmpty() && XML_GetErrorCode (parser) == XML_ERROR_ABORTED)))
                return std::move (root);

            // A document beyond a limit may be well-formed: it says which limit, not that it is broken.
            if (refusal.isNotEmpty() && refusalIsLimit)
                reason = refusal + " (line " + juce::String (refusalLine) + ")";
            else if (refusal.isNotEmpty())
                reason = "it is not well-formed XML (line " + juce::String (refusalLine) + ": " + refusal + ")";
            else if (status == XML_STATUS_ERROR)
                reason = "it is not well-formed XML (line " + juce::String (static_cast<juce::uint64> (XML_GetCurrentLineNumber (parser))) + ": " + juce::String (XML_ErrorString (XML_GetErrorCode (parser))) + ")";
            else
                reason = "it is not well-formed XML (there is no root element)";

            return nullptr;
        }

    private:
        // An element whose end tag has not come yet. Its children wait in the vector in document
        // order and are attached when it closes.
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        // Keeps the first reason and its line, since expat may still deliver an event after being
        // stopped and that one could refuse again. parse() prefers this reason to expat's own,
        // which after a stop says only that parsing was aborted.
        void refuse (const juce::String& why, bool isLimit = false)
        {
            if (refusal.isEmpty())
            {
                refusal = why;
                refusalIsLimit = isLimit;
                refusalLine = static_cast<juce::uint64> (XML_GetCurrentLineNumber (parser));
            }

            XML_StopParser (parser, XML_FALSE);
        }

        /** Refuses a document that holds more than the limits let through, saying which limit. */
        void refuseLimit (const juce::String& why) { refuse (why, true); }

        // The event handlers that build the tree test this first, because a stop does not hold
        // back every pending event: an empty element such as <a/> can still report its end.
        bool isStopped() const noexcept { return refusal.isNotEmpty() || root != nullptr; }

        bool countNode()
        {
            // Elements, attributes and non-blank texts share this one count. With a limit of 100
            // the hundredth passes and the next is refused.
            if (++numNodes <= limits.maxNodes)
                return true;

            refuseLimit ("it holds more than " + juce::String (limits.maxNodes) + " elements, texts and attributes");
            return false;
        }

        /** Whether the name may be given to the framework; new names are counted. */
        bool acceptName (const char* name)
        {
            // expat has checked the name against XML's rules; the framework asserts on a few
            // characters those rules allow and its own do not.
            if (! juce::XmlElement::isValidXmlName (juce::CharPointer_UTF8 (name)))
            {
                refuse ("a name with a character that names may not hold");
                return false;
            }

            // Once the set is full, names already in it are still accepted; only a new one is
            // refused.
            if (names.size() >= static_cast<size_t> (SafeXmlParser::maxDistinctNames) && names.count (name) == 0)
            {
                refuseLimit ("it uses more than " + juce::String (SafeXmlParser::maxDistinctNames) + " different names");
                return false;
            }

            names.emplace (name);
            return true;
        }

        /** Turns the text gathered since the last tag into a text element of the innermost open element. */
        void flushText()
        {
            if (text.empty())
                return;

            // Text made only of XML white space, such as the indentation between tags, is dropped.
            // Other text keeps its outer blanks.
            const auto isBlank = std::all_of (text.begin(), text.end(), [] (char c)
                                              { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });

            // countNode() comes last, so only text that would become an element uses up the limit.
            if (! isBlank && ! open.empty() && countNode())
                open.back().children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))));

            text.clear();
        }

        void onStartElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (isStopped())
                return;

            // Must come before the new element is pushed: in <a>x<b/></a> the "x" belongs to a and
            // has to stand before b.
            flushText();

            // The stack does not hold the new element yet. With a limit of 2, a third nested
            // element finds two open and is refused.
            if (static_cast<int> (open.size()) >= limits.maxDepth)
                return refuseLimit ("it nests elements more than " + juce::String (limits.maxDepth) + " deep");

            if (! countNode() || ! acceptName (name))
                return;

            // Stays local until its attributes have passed, so an early return discards the
            // half-built element.
            OpenElement entry;
            entry.element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

            int numAttributes = 0;

            // expat gives names and values in turn, ended by a null pointer, hence the step of
            // two.
            for (auto** attribute = attributes; attribute[0] != nullptr; attribute += 2)
            {
                if (++numAttributes > limits.maxAttributesPerElement)
                    return refuseLimit ("it has an element with more than " + juce::String (limits.maxAttributesPerElement) + " attributes");

                if (! countNode() || ! acceptName (attribute[0]))
                    return;

                entry.element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])), juce::String::fromUTF8 (attribute[1]));
            }

            open.push_back (std::move (entry));
        }

        void onEndElement()
        {
            if (isStopped() || open.empty())
                return;

            // Done while the closing element is still on the stack, so its last text becomes its
            // own child and not its parent's.
            flushText();

            // Moved out first, because pop_back() destroys the entry.
            auto finished = std::move (open.back());
            open.pop_back();

            // Prepended from the last, so that no child is added by walking the list to its end.
            for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
                finished.element->prependChildElement (child->release());

            if (! open.empty())
            {
                open.back().children.push_back (std::move (finished.element));
                return;
            }

            // The outermost element has closed. Setting root before the stop, with no refusal
            // recorded, is how parse() tells this stop from a failed one.
            root = std::move (finished.element);
            XML_StopParser (parser, XML_FALSE);
        }

        void onCharacterData (const XML_Char* data, int length)
        {
            if (isStopped() || open.empty() || length <= 0)
                return;

            // expat may deliver one run of text in several pieces, for example around line ends or
            // character references, so they are joined here until the next tag.
            text.append (data, static_cast<size_t> (length));
        }

        void onStartDocumentType (int hasInternalSubset)
        {
            // An internal subset is refused even when external document types are allowed:
            // <!DOCTYPE a SYSTEM "a.dtd"> can pass, <!DOCTYPE a [ ]> cannot.
            if (! limits.allowExternalDocumentType || hasInternalSubset != 0)
                refuse ("document type declarations are not accepted");
        }

        // expat is a C library and calls plain functions, so these static functions pass its
        // events on to the object given as user data.
        static void XMLCALL startElement (void* self, const XML_Char* name, const XML_Char** attributes)
        {
            static_cast<TreeBuilder*> (self)->onStartElement (name, attributes);
        }

        static void XMLCALL endElement (void* self, const XML_Char*)
        {
            static_cast<TreeBuilder*> (self)->onEndElement();
        }

        static void XMLCALL characterData (void* self, const XML_Char* data, int length)
        {
            static_cast<TreeBuilder*> (self)->onCharacterData (data, length);
        }

        static void XMLCALL startDocumentType (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset)
        {
            static_cast<TreeBuilder*> (self)->onStartDocumentType (hasInternalSubset);
        }

        static void XMLCALL entityDeclaration (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                               const XML_Char*, const XML_Char*, const XML_Char*)
        {
            static_cast<TreeBuilder*> (self)->refuse ("entity declarations are not accepted");
        }

        static void XMLCALL skippedEntity (void* self, const XML_Char*, int)
        {
            static_cast<TreeBuilder*> (self)->refuse ("a reference to an undeclared entity");
        }

        // A reference, so the limits must outlive the builder.
        const SafeXmlParser::Limits& limits;
        XML_Parser parser;
        // The innermost open element is at the back.
        std::vector<OpenElement> open;
        std::unique_ptr<juce::XmlElement> root;
        std::string text;
        std::unordered_set<std::string> names;
        int numNodes = 0;
        // Empty stands for "nothing refused", which isStopped() relies on, so a reason passed to
        // refuse() must not be empty.
        juce::String refusal;
        bool refusalIsLimit = false;
        juce::uint64 refusalLine = 0;

        JUCE_DECLARE_NON_COPYABLE (TreeBuilder)
    };

    bool isBlankText (const uint8_t* bytes, size_t size) noexcept
    {
        // Also takes vertical tab and form feed, which XML does not count as white space, so a
        // file of nothing else is reported as empty. No bytes at all count as blank too.
        return std::all_of (bytes, bytes + size, [] (uint8_t c)
                            { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; });
    }

    juce::String tooLargeReason (size_t maxBytes)
    {
        constexpr size_t mebibyte = 1024 * 1024;

        // Whole mebibytes are shown as such: 4194304 reads "4 MiB", while 1500 reads "1500 bytes".
        if (maxBytes % mebibyte == 0)
            return "it is larger than " + juce::String (static_cast<juce::uint64> (maxBytes / mebibyte)) + " MiB";

        return "it is larger than " + juce::String (static_cast<juce::uint64> (maxBytes)) + " bytes";
    }

    // Returns nullptr so that a caller can set the optional reason and leave in one statement.
    std::unique_ptr<juce::XmlElement> refuse (juce::String* reason, const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;

        return nullptr;
    }
} // namespace

namespace SafeXmlParser
{
    bool isWellFormedUtf8 (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        size_t i = 0;

        while (i < size)
        {
            const uint8_t lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            uint32_t codePoint = 0;
            // The smallest code point that needs this many bytes. It catches overlong forms: C0 AF
            // decodes to 0x2F, below 0x80, and is refused.
            uint32_t minimum = 0;

            if ((lead & 0xE0) == 0xC0)
            {
                extra = 1;
                codePoint = lead & 0x1Fu;
                minimum = 0x80;
            }
            else if ((lead & 0xF0) == 0xE0)
            {
                extra = 2;
                codePoint = lead & 0x0Fu;
                minimum = 0x800;
            }
            else if ((lead & 0xF8) == 0xF0)
            {
                extra = 3;
                codePoint = lead & 0x07u;
                minimum = 0x10000;
            }
            else
            {
                // A continuation byte where a character should start, or a lead byte of 0xF8 or
                // above.
                return false;
            }

            // The remaining size includes the lead byte, so it must exceed extra; otherwise the
            // loop below would read past the end.
            if (size - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const uint8_t next = bytes[i + k];

                if ((next & 0xC0) != 0x80)
                    return false;

                // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }

            // Besides overlong forms, this refuses surrogates and values beyond the last Unicode
            // code point.
            if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            i += extra + 1;
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits, juce::String* reason)
    {
        const auto numBytes = text.getNumBytesAsUTF8();

        if (numBytes > limits.maxBytes)
            return refuse (reason, tooLargeReason (limits.maxBytes));

        return parseData (text.toRawUTF8(), numBytes, limits, reason);
    }

    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, const Limits& limits, juce::String* reason)
    {
        if (data == nullptr || size == 0)
            return refuse (reason, "it is empty");

        // The second test keeps the size within the int that expat's parse call takes, however
        // large maxBytes is.
        if (size > limits.maxBytes || size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return refuse (reason, tooLargeReason (limits.maxBytes));

        auto bytes = static_cast<const uint8_t*> (data);

        // The byte order mark is removed after the size check, so it counts towards maxBytes, and
        // before the blank check, so a file holding only the mark is reported as empty.
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        {
            bytes += 3;
            size -= 3;
        }

        if (isBlankText (bytes, size))
            return refuse (reason, "it is empty");

        // Needs its own test, since a zero byte is well-formed UTF-8 and would pass the next one.
        if (std::memchr (bytes, 0, size) != nullptr)
            return refuse (reason, "it holds a zero byte, so it is not text");

        if (! isWellFormedUtf8 (bytes, size))
            return refuse (reason, "it is not UTF-8 text");

        juce::String why;
        auto root = TreeBuilder (limits).parse (reinterpret_cast<const char*> (bytes), size, why);

        if (root == nullptr)
            return refuse (reason, why);

        // Clears whatever the caller's string held, so after a success no old reason is left in
        // it.
        if (reason != nullptr)
            reason->clear();

        return root;
    }
} // namespace SafeXmlParser
