#include "layout/LayoutFiles.h"

#include "app/DialogService.h"
#include "layout/BlockIdNameTable.h"
#include "layout/EffectLayoutManager.h"
#include "layout/LayoutAttributes.h"
#include "layout/LayoutNames.h"

#include <cstring>

namespace
{
    constexpr const char* applicationName = "Ostra-Edit";
    constexpr int32_t layoutFileVersion = 1;
    constexpr int32_t ostraModel = 18;
    constexpr int32_t layoutMajorVersion = 3;

    //==============================================================================
    /** Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
    bool isWellFormedUtf8 (const uint8_t* bytes, size_t size) noexcept
    {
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
                return false;
            }

            if (size - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const uint8_t next = bytes[i + k];

                if ((next & 0xC0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }

            if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            i += extra + 1;
        }

        return true;
    }

    //==============================================================================
    /**
        A screen run before the XML parser: it walks the text as the parser will and refuses, with the
        line where it stopped, anything outside the plain XML that layout files are written in. Whatever
        it accepts the parser reads with the same element structure, so its depth count bounds the
        parser's recursion.
    */
    class StructureScreen
    {
    public:
        StructureScreen (const char* utf8Text, int maximumDepth) noexcept
            : start (utf8Text), p (utf8Text), maxDepth (maximumDepth)
        {
        }

        /** Empty when the text passes, else the reason. */
        juce::String run()
        {
            int depth = 0;
            bool rootSeen = false;

            for (;;)
            {
                if (rootSeen && depth == 0)
                    return {}; // what follows the root element is not read

                const char c = *p;

                if (c == 0)
                    return rootSeen ? fail ("the text ends inside an element") : fail ("there is no root element");

                if (c == '&')
                {
                    if (depth == 0)
                        return fail ("text outside the root element");

                    if (! skipReference())
                        return fail ("malformed entity or character reference");

                    continue;
                }

                if (c != '<')
                {
                    if (depth == 0 && ! isBlank (c))
                        return fail ("text outside the root element");

                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return fail ("unterminated comment");

                    continue;
                }

                if (startsWith ("<?"))
                {
                    // The parser loops for ever on a processing instruction followed by text
                    // inside an element; layout files have one only before the root.
                    if (depth > 0)
                        return fail ("a processing instruction inside an element");

                    if (! skipPast (2, "?>"))
                        return fail ("unterminated processing instruction");

                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    if (depth == 0)
                        return fail ("character data outside the root element");

                    if (! skipPast (9, "]]>"))
                        return fail ("unterminated character data");

                    continue;
                }

                if (startsWith ("<!DOCTYPE"))
                    return fail ("document type declarations are not accepted");

                if (startsWith ("<!"))
                    return fail ("unexpected markup");

                if (p[1] == '/')
                {
                    if (depth == 0)
                        return fail ("a closing tag without an open element");

                    const char* end = std::strchr (p, '>');

                    if (end == nullptr)
                        return fail ("unterminated closing tag");

                    p = end + 1;
                    --depth;
                    continue;
                }

                bool selfClosing = false;
                const auto tagError = skipStartTag (selfClosing);

                if (tagError.isNotEmpty())
                    return tagError;

                rootSeen = true;

                if (! selfClosing && ++depth > maxDepth)
                    return fail ("elements nested more than " + juce::String (maxDepth) + " deep");
            }
        }

    private:
        static bool isBlank (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
        }

        /** Letters, "_" and ":" start a name (as XML has it); digits, "-" and "." may only follow. */
        static bool isNameStart (char c) noexcept
        {
            const auto u = static_cast<unsigned char> (c);
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
        }

        static bool isNameCharacter (char c) noexcept
        {
            return c != 0 && ! isBlank (c) && std::strchr ("<>/=\"'&!?", c) == nullptr;
        }

        bool startsWith (const char* prefix) const noexcept
        {
            return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
        }

        bool skipPast (size_t openingLength, const char* terminator) noexcept
        {
            const char* end = std::strstr (p + openingLength, terminator);

            if (end == nullptr)
                return false;

            p = end + std::strlen (terminator);
            return true;
        }

        void skipBlanks() noexcept
        {
            while (isBlank (*p))
                ++p;
        }

        /** At "&": steps over a predefined entity or a character reference to a valid character. */
        bool skipReference() noexcept
        {
            for (const char* entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            {
                if (startsWith (entity))
                {
                    p += std::strlen (entity);
                    return true;
                }
            }

            if (p[1] != '#')
                return false;

            const bool hex = (p[2] == 'x' || p[2] == 'X');
            const char* q = p + (hex ? 3 : 2);
            uint32_t codePoint = 0;
            int digits = 0;

            for (; *q != ';'; ++q)
            {
                const int value = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (*q)))
                                      : ((*q >= '0' && *q <= '9') ? *q - '0' : -1);

                if (value < 0 || ++digits > (hex ? 6 : 7))
                    return false;

                codePoint = codePoint * (hex ? 16u : 10u) + static_cast<uint32_t> (value);
            }

            if (digits == 0 || codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            p = q + 1;
            return true;
        }

        /** At "<" of a start tag: steps over the tag and its attributes, or answers why it cannot. */
        juce::String skipStartTag (bool& selfClosing)
        {
            ++p;
            skipBlanks();

            if (! isNameCharacter (*p))
                return fail ("a tag without a name");

            if (! isNameStart (*p))
                return fail ("a name that does not start with a letter");

            while (isNameCharacter (*p))
                ++p;

            for (;;)
            {
                skipBlanks();

                if (p[0] == '/' && p[1] == '>')
                {
                    p += 2;
                    selfClosing = true;
                    return {};
                }

                if (*p == '>')
                {
                    ++p;
                    selfClosing = false;
                    return {};
                }

                if (! isNameCharacter (*p))
                    return *p == 0 ? fail ("the text ends inside a tag") : fail ("an illegal character in a tag");

                if (! isNameStart (*p))
                    return fail ("a name that does not start with a letter");

                while (isNameCharacter (*p))
                    ++p;

                skipBlanks();

                if (*p != '=')
                    return fail ("an attribute without a value");

                ++p;
                skipBlanks();

                const char quote = *p;

                if (quote != '"' && quote != '\'')
                    return fail ("an attribute value without quotes");

                ++p;

                while (*p != quote)
                {
                    if (*p == 0)
                        return fail ("an unterminated attribute value");

                    if (*p == '&')
                    {
                        if (! skipReference())
                            return fail ("malformed entity or character reference");
                    }
                    else
                    {
                        ++p;
                    }
                }

                ++p;
            }
        }

        juce::String fail (const juce::String& what) const
        {
            int line = 1;

            for (const char* q = start; q < p; ++q)
                if (*q == '\n')
                    ++line;

            return "line " + juce::String (line) + ": " + what;
        }

        const char* start;
        const char* p;
        int maxDepth;
    };

    juce::String unreadableMessage (const juce::String& memberName, const juce::String& reason)
    {
        return "The layout file " + memberName + " could not be read: " + reason;
    }
} // namespace

namespace LayoutFiles
{
    void registerNames (EffectLayoutManager& manager)
    {
        for (const auto& entry : LayoutEffectTypeNames)
            manager.registerEffectTypeName (entry.name, entry.id);

        for (int i = 0; i < numBlockIdNames; ++i)
            manager.registerBlockIdName (BlockIdNameTable[i].text, BlockIdNameTable[i].id);

        for (const auto& entry : LayoutKindNames)
            manager.registerLayoutKind (entry.name, entry.id);
    }

    juce::Result checkHeader (const juce::XmlElement& root)
    {
        using namespace LayoutAttributes;

        if (getText (root, "name") != applicationName)
            return juce::Result::fail ("Invalid application name.");

        if (! isPresent (root, "version") || readInteger (getText (root, "version")) != layoutFileVersion)
            return juce::Result::fail ("Invalid application version.");

        for (const auto* device : getChildren (root, "Device"))
        {
            if (readInteger (getText (*device, "model")) != ostraModel)
                return juce::Result::fail ("Invalid firmware model.");

            if (! isPresent (*device, "majorVersion") || readInteger (getText (*device, "majorVersion")) != layoutMajorVersion)
                return juce::Result::fail ("Invalid firmware version.");
        }

        return juce::Result::ok();
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String& error)
    {
        if (text.getNumBytesAsUTF8() > maxFileBytes)
        {
            error = "it is larger than " + juce::String (static_cast<int> (maxFileBytes / (1024 * 1024))) + " MiB";
            return nullptr;
        }

        if (text.trim().isEmpty())
        {
            error = "it is empty";
            return nullptr;
        }

        const auto screenError = StructureScreen (text.toRawUTF8(), maxElementDepth).run();

        if (screenError.isNotEmpty())
        {
            error = "it is not well-formed XML (" + screenError + ")";
            return nullptr;
        }

        juce::XmlDocument document (text);
        auto root = document.getDocumentElement();

        if (root == nullptr)
        {
            const auto parseError = document.getLastParseError();
            error = "it is not well-formed XML (" + (parseError.isNotEmpty() ? parseError : juce::String ("no root element")) + ")";
            return nullptr;
        }

        error.clear();
        return root;
    }

    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, juce::String& error)
    {
        if (data == nullptr || size == 0)
        {
            error = "it is empty";
            return nullptr;
        }

        if (size > maxFileBytes)
        {
            error = "it is larger than " + juce::String (static_cast<int> (maxFileBytes / (1024 * 1024))) + " MiB";
            return nullptr;
        }

        auto bytes = static_cast<const uint8_t*> (data);

        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        {
            bytes += 3;
            size -= 3;
        }

        if (std::memchr (bytes, 0, size) != nullptr)
        {
            error = "it holds a zero byte, so it is not text";
            return nullptr;
        }

        if (! isWellFormedUtf8 (bytes, size))
        {
            error = "it is not UTF-8 text";
            return nullptr;
        }

        return parseText (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), static_cast<int> (size)), error);
    }

    LayoutFileOutcome loadDocument (EffectLayoutManager& manager, const juce::String& memberName, const juce::XmlElement& root)
    {
        LayoutFileOutcome outcome;
        outcome.memberName = memberName;

        const auto header = checkHeader (root);

        if (header.failed())
        {
            outcome.status = LayoutFileOutcome::Status::rejected;
            outcome.message = warningPrefix + memberName + ": " + header.getErrorMessage();
            return outcome;
        }

        manager.loadLayouts (root);
        outcome.status = LayoutFileOutcome::Status::loaded;
        return outcome;
    }

    LayoutFileOutcome loadData (EffectLayoutManager& manager, const juce::String& memberName, const void* data, size_t size)
    {
        juce::String error;
        auto root = parseData (data, size, error);

        if (root == nullptr)
        {
            LayoutFileOutcome outcome;
            outcome.memberName = memberName;
            outcome.status = LayoutFileOutcome::Status::unreadable;
            outcome.message = unreadableMessage (memberName, error);
            return outcome;
        }

        return loadDocument (manager, memberName, *root);
    }

    std::vector<LayoutFileOutcome> loadLayoutFiles (EffectLayoutManager& manager, const MemberReader& readMember)
    {
        std::vector<LayoutFileOutcome> outcomes;

        for (const char* name : memberNames)
        {
            const juce::String memberName (name);
            std::optional<juce::MemoryBlock> member;

            if (readMember != nullptr)
                member = readMember (memberName);

            if (! member.has_value())
            {
                LayoutFileOutcome outcome;
                outcome.memberName = memberName;
                outcome.status = LayoutFileOutcome::Status::missing;
                outcome.message = unreadableMessage (memberName, "the skin has no such file");
                outcomes.push_back (outcome);
                continue;
            }

            auto outcome = loadData (manager, memberName, member->getData(), member->getSize());

            if (outcome.status == LayoutFileOutcome::Status::rejected)
                showWarningLater (outcome.message);

            outcomes.push_back (std::move (outcome));
        }

        return outcomes;
    }

    void showWarningLater (const juce::String& text)
    {
        juce::MessageManager::callAsync ([text]
                                         { DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                                                                        warningTitle, text); });
    }
} // namespace LayoutFiles
